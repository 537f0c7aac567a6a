/*
 * Reads a number from the start of a text in the manner of the C library: leading blanks and a
 * sign are skipped, the longest valid run is used and whatever follows is ignored. A text without
 * digits gives nothing, while a value out of range is clamped instead of refused. The integer
 * scanners gather an unsigned magnitude first and apply the sign last. ScanFloat only finds where
 * the number ends and leaves the conversion to std::from_chars.
 */
#include "platform/profile/CScan.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>

namespace platform::profile {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Larger than every base in use, so a single comparison with the base also rejects characters
    // that are no digits.
    return 99;
}

// Position after leading blanks and an optional sign; sets negative.
std::size_t SkipBlanksAndSign(std::string_view text, bool& negative)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

// Needs a hex digit after the x. In "0x" or "0xg" there is no prefix, and the number read is the
// lone 0.
bool HasHexPrefix(std::string_view text, std::size_t i)
{
    return i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
           DigitValue(text[i + 2]) < 16;
}

// Accumulates the digits of the given base from position i; saturates at the
// largest unsigned value. Returns false when there is no digit at all.
bool AccumulateDigits(std::string_view text, std::size_t i, int base, unsigned long long& value,
                      bool& overflow)
{
    value = 0;
    overflow = false;
    const std::size_t start = i;
    constexpr unsigned long long kMax = std::numeric_limits<unsigned long long>::max();
    while (i < text.size() && DigitValue(text[i]) < base) {
        const auto d = static_cast<unsigned long long>(DigitValue(text[i]));
        // Tests before multiplying, so nothing wraps. In base 10, 1844674407370955161 may still
        // take a 5, which gives the maximum, but not a 6.
        if (value > (kMax - d) / static_cast<unsigned long long>(base)) {
            // The digits after this are still consumed, and the flag stays set. Callers must check
            // it before they use the value.
            overflow = true;
        } else {
            value = value * static_cast<unsigned long long>(base) + d;
        }
        ++i;
    }
    return i > start;
}

std::optional<long long> ToSigned(unsigned long long magnitude, bool overflow, bool negative)
{
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (negative) {
        if (overflow || magnitude > kMax) {
            return std::numeric_limits<long long>::min(); // clamps, and keeps the exact minimum
        }
        return -static_cast<long long>(magnitude);
    }
    if (overflow || magnitude > kMax) {
        return std::numeric_limits<long long>::max();
    }
    return static_cast<long long>(magnitude);
}

} // namespace

// The prefix picks the base: "0x1F" gives 31, "017" gives 15, and "09" gives 0 because 9 is no
// octal digit.
std::optional<long long> ScanInt(std::string_view text)
{
    bool negative = false;
    std::size_t i = SkipBlanksAndSign(text, negative);
    int base = 10;
    if (HasHexPrefix(text, i)) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        // The zero is not skipped, so a plain "0" still counts as having a digit.
        base = 8;
    }
    unsigned long long magnitude = 0;
    bool overflow = false;
    if (!AccumulateDigits(text, i, base, magnitude, overflow)) {
        return std::nullopt;
    }
    return ToSigned(magnitude, overflow, negative);
}

std::optional<long long> ScanDecimal(std::string_view text)
{
    bool negative = false;
    const std::size_t i = SkipBlanksAndSign(text, negative);
    unsigned long long magnitude = 0;
    bool overflow = false;
    if (!AccumulateDigits(text, i, 10, magnitude, overflow)) {
        return std::nullopt;
    }
    return ToSigned(magnitude, overflow, negative);
}

std::optional<unsigned long long> ScanHex(std::string_view text)
{
    bool negative = false;
    std::size_t i = SkipBlanksAndSign(text, negative);
    if (HasHexPrefix(text, i)) {
        i += 2;
    }
    unsigned long long value = 0;
    bool overflow = false;
    if (!AccumulateDigits(text, i, 16, value, overflow)) {
        return std::nullopt;
    }
    // Checked before the sign, so a negative text that overflows gives the maximum too.
    if (overflow) {
        return std::numeric_limits<unsigned long long>::max();
    }
    // A minus wraps around as in unsigned arithmetic: "-1" gives the largest value.
    return negative ? 0ULL - value : value;
}

std::optional<double> ScanFloat(std::string_view text)
{
    bool negative = false;
    std::size_t i = SkipBlanksAndSign(text, negative);
    // The copy starts after the sign because from_chars accepts no leading plus; the sign is
    // applied at the end.
    const std::size_t start = i;
    std::size_t digits = 0;
    bool seenSignificant = false;
    bool seenPoint = false;
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDecimalDigit(c)) {
            ++digits;
            if (!seenPoint) {
                if (seenSignificant || c != '0') {
                    // Zeros before the first significant digit do not count: "0012.5" has two
                    // integer digits.
                    ++integerDigits;
                }
            } else if (!seenSignificant && c == '0') {
                ++leadingFractionZeros;
            }
            seenSignificant = seenSignificant || c != '0';
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    std::size_t end = i;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        bool expNegative = false;
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            ++j;
        }
        unsigned long long expMagnitude = 0;
        bool expOverflow = false;
        // An exponent without digits is left out of the number, so "2e+" reads as 2.
        if (AccumulateDigits(text, j, 10, expMagnitude, expOverflow)) {
            // AccumulateDigits moves its own copy of the position, so the end of the exponent is
            // found again here.
            while (j < text.size() && IsDecimalDigit(text[j])) {
                ++j;
            }
            end = j;
            // The cap keeps the sum in leadExponent far from overflowing.
            constexpr unsigned long long kExpCap = 1'000'000'000ULL;
            const auto capped = static_cast<long long>(expOverflow || expMagnitude > kExpCap ? kExpCap
                                                                                             : expMagnitude);
            exponent = expNegative ? -capped : capped;
        }
    }
    // A zero stays zero whatever its exponent, and keeps its sign.
    if (!seenSignificant) {
        return negative ? -0.0 : 0.0;
    }
    // Where the first significant digit sits relative to the decimal point,
    // used only to tell an overflow from an underflow.
    const long long leadExponent = (integerDigits > 0 ? integerDigits : -leadingFractionZeros) + exponent;

    const std::string number(text.substr(start, end - start));
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars reports both directions with the same error. "1e400" has a leadExponent of
        // 401 and becomes the largest double; "1e-400" has -399 and becomes zero.
        value = leadExponent > 0 ? std::numeric_limits<double>::max() : 0.0;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace platform::profile
