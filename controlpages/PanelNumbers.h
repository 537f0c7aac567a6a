#pragma once
// Number entry and display of the panels and pages: a typed value is read as
// one "%f" number (no "nan", "inf" or hexadecimal floats), brought into the
// control's range, and the stored value is written back with the control's
// format. A spin notification steps by the sign of its delta: the up arrow
// gives a negative delta and raises the value.

#include <optional>
#include <string>
#include <string_view>

namespace nerivade {

// The number of a typed text; nothing when the text holds none (hexadecimal
// floats included).
std::optional<double> ReadTypedNumber(std::string_view text);

// The value brought into low..high.
double ClampTo(double value, double low, double high);

// +1 for a raise (negative delta), -1 for a lowering (positive delta), 0 for none.
int SpinDirection(int delta);

// A value written with a printf format of one floating conversion.
std::string FormatNumber(const char* format, double value);

}  // namespace nerivade
