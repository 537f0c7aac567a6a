#include "controlpages/PanelNumbers.h"

#include <algorithm>
#include <cstdio>

#include "platform/profile/CScan.h"

namespace nerivade {

std::optional<double> ReadTypedNumber(std::string_view text)
{
    // A hexadecimal float is no number for an operator's entry (scanf would
    // read its leading 0 and store a value nobody typed).
    std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i != std::string_view::npos && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i != std::string_view::npos && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return std::nullopt;
    return platform::profile::ScanFloat(text);
}

double ClampTo(double value, double low, double high) { return std::min(std::max(value, low), high); }

int SpinDirection(int delta) { return delta < 0 ? 1 : delta > 0 ? -1 : 0; }

std::string FormatNumber(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace nerivade
