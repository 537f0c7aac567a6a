#pragma once
// Positions as text, for the status lines and the image capture's labels.

#include <cstdint>
#include <string>

namespace vantu {

// "%d:%07.4f %c" of a position in 1/10000 minute: degrees, minutes and the
// hemisphere letter of its sign.
std::string FormatMinutes(std::int64_t value, char positive, char negative);
// units 1 metres, 2 1/10000 minute, 3 decimetres.
std::string FormatCoordinates(int units, int y, int x, bool showY, bool showX);

} // namespace vantu
