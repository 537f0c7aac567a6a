#pragma once
// A measured value for a header's whole-number field (millimetres, gains):
// beyond +/-2,000,000,000 it is held there, and a value that is not a
// number becomes 0, instead of wrapping or being undefined.

namespace nerivade {

inline int SafeInt(double v)
{
    if (!(v > -2.0e9)) {
        return v < 0 ? -2000000000 : 0;
    }
    return v < 2.0e9 ? static_cast<int>(v) : 2000000000;
}

} // namespace nerivade
