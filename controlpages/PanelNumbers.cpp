#include "controlpages/PanelNumbers.h"

#include <algorithm>
#include <cstdio>

#include "platform/profile/CScan.h"

namespace nerivade {

std::optional<double> ReadTypedNumber(std::string_view text) { return platform::profile::ScanFloat(text); }

double ClampTo(double value, double low, double high) { return std::min(std::max(value, low), high); }

int SpinDirection(int delta) { return delta < 0 ? 1 : delta > 0 ? -1 : 0; }

std::string FormatNumber(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace nerivade
