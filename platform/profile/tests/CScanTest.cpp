/*
 * Checks the number scanners against tables of texts, comparing each result as an optional: the
 * number read from the start of the text, or nullopt when no usable digit is found there.
 * Characters after the number are ignored, and values too large for the type stop at its limits
 * instead of failing. A mismatch prints its text and the loop goes on, so one run shows every
 * failing row.
 */
#include "platform/profile/CScan.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

namespace platform::profile {
namespace {

constexpr long long kLMax = std::numeric_limits<long long>::max();
constexpr long long kLMin = std::numeric_limits<long long>::min();

struct IntCase {
    std::string_view text;
    std::optional<long long> asInt;     // "%i"
    std::optional<long long> asDecimal; // "%d"
};

TEST(CScan, IntegersFollowTheIAndDConversions)
{
    // A base prefix counts under "%i" alone: "0x1F" gives 31 there, while "%d" stops at the x and
    // gives 0. A sign must touch its digits, so "+ 5" is no number.
    const IntCase cases[] = {
        {"42", 42, 42},
        {"  \t-17xyz", -17, -17},
        {"+8", 8, 8},
        {"0x1F", 31, 0},
        {"0X1f rest", 31, 0},
        {"0x", 0, 0},         // "0" is the numeric prefix, the x is left over
        {"0xg", 0, 0},
        {"010", 8, 10},       // octal under "%i"
        {"08", 0, 8},         // '8' is not octal: the prefix is "0"
        {"-0x10", -16, 0},
        {"12.9", 12, 12},
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"+ 5", std::nullopt, std::nullopt},
        {"9223372036854775807", kLMax, kLMax},
        {"9223372036854775808", kLMax, kLMax},
        {"-9223372036854775808", kLMin, kLMin},
        {"-99999999999999999999999", kLMin, kLMin},
        {"0xFFFFFFFFFFFFFFFFFFFF", kLMax, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScanInt(c.text), c.asInt) << "'" << c.text << "'";
        EXPECT_EQ(ScanDecimal(c.text), c.asDecimal) << "'" << c.text << "'";
    }
}

TEST(CScan, HexFollowsTheXConversion)
{
    // A minus wraps as in unsigned arithmetic, so "-1" gives the largest value; 17 significant
    // digits do not fit the 16 of a 64-bit value and clamp to that same value.
    const struct {
        std::string_view text;
        std::optional<unsigned long long> value;
    } cases[] = {
        {"FF", 0xFFu},
        {" 0xdeadBEEF;", 0xDEADBEEFu},
        {"0X10", 0x10u},
        {"0x", 0u},
        {"10g", 0x10u},
        {"-1", std::numeric_limits<unsigned long long>::max()},
        {"11112222333344445", std::numeric_limits<unsigned long long>::max()},
        {"g", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScanHex(c.text), c.value) << "'" << c.text << "'";
    }
}

TEST(CScan, FloatsAreDecimalOnly)
{
    // A zero mantissa stays 0 whatever its exponent, and an exponent of fifteen digits must not
    // wrap round while it is read.
    const struct {
        std::string_view text;
        std::optional<double> value;
    } cases[] = {
        {"1.5", 1.5},
        {"  -2.25e2x", -225.0},
        {"+.5", 0.5},
        {"7.", 7.0},
        {"3e", 3.0},     // an exponent needs digits
        {"3e+", 3.0},
        {"1E-2", 0.01},
        {"0x1p3", 0.0},  // hexadecimal floats are not read as such
        {"1,5", 1.0},    // never the locale's decimal comma
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"", std::nullopt},
        {"1e999", std::numeric_limits<double>::max()},
        {"-1e999", -std::numeric_limits<double>::max()},
        {"1e-999", 0.0},
        {"123456789e-999999999999999", 0.0},
        {"0.000e99999", 0.0},
    };
    for (const auto& c : cases) {
        // The comparison has no tolerance: "1E-2" must give the very double that the literal 0.01
        // gives.
        EXPECT_EQ(ScanFloat(c.text), c.value) << "'" << c.text << "'";
    }
}

} // namespace
} // namespace platform::profile
