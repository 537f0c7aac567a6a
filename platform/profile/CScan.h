#pragma once

// Number scanning with the rules of the C library's scanf conversions, shared by
// the settings store and the windows' data exchange so both read a typed-in or
// stored number the same way.
//
// Every function skips leading blanks (space, tab, new line, vertical tab, form
// feed, carriage return), takes the longest numeric prefix and ignores what
// follows it; text with no numeric prefix gives nullopt. Nothing is locale
// dependent: the decimal point is always '.'.
//
// Overflow: integers clamp to the ends of the result type, as strtoll and
// strtoull do ("99999999999999999999" reads as the largest value, its negative
// as the smallest). Callers that keep a narrower type clamp again into it.

#include <optional>
#include <string_view>

namespace platform::profile {

// "%i": optional sign, then "0x"/"0X" hexadecimal, a leading "0" octal, or
// decimal. "0x" without a hexadecimal digit after it reads as 0, "08" as 0.
std::optional<long long> ScanInt(std::string_view text);

// "%d": optional sign and decimal digits only ("010" is ten).
std::optional<long long> ScanDecimal(std::string_view text);

// "%X": optional sign, optional "0x"/"0X" prefix, hexadecimal digits of either
// case. A '-' negates modulo 2^64, as strtoull does ("-1" is all ones).
// Overflow clamps to the largest value.
std::optional<unsigned long long> ScanHex(std::string_view text);

// "%f": optional sign, decimal digits with an optional '.', then an optional
// exponent ("e" or "E", optional sign, digits; an "e" without digits after it
// is not part of the number). "nan", "inf", "infinity" and hexadecimal floats
// are not numbers here ("0x1p3" reads as 0). A magnitude beyond the largest
// double clamps to the largest finite double of that sign; one below the
// smallest reads as zero of that sign. The result is always finite.
std::optional<double> ScanFloat(std::string_view text);

} // namespace platform::profile
