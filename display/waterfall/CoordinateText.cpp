/*
 * Turns positions into label text, choosing the form by coordinate unit.
 */
#include "display/waterfall/CoordinateText.h"

#include <cstdio>

namespace vantu {

namespace {

std::string XY(const char* format, int x, int y)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, x, y);
    return buffer;
}

} // namespace

std::string FormatMinutes(std::int64_t value, char positive, char negative)
{
    const char hemisphere = value < 0 ? negative : positive;
    const std::int64_t a = value < 0 ? -value : value;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d:%07.4f %c", static_cast<int>(a / 600000),
                  static_cast<double>(a % 600000) / 10000.0, hemisphere);
    return buffer;
}

// showY and showX matter just for unit 2; units 1 and 3 print both values, cut to whole metres.
std::string FormatCoordinates(int units, int y, int x, bool showY, bool showX)
{
    switch (units) {
    case 2: {
        std::string out;
        if (showY)
            out += FormatMinutes(y, 'N', 'S') + " ";
        if (showX)
            out += FormatMinutes(x, 'E', 'W');
        return out;
    }
    case 1:
        return XY("(X %d Y %d)", x / 1000, y / 1000);
    case 3:
        return XY("(X %d Y %d)", x / 10, y / 10);
    default:
        return "(No Nav)";
    }
}

} // namespace vantu
