/*
 * Takes one line of text apart in three stages: CheckSentence frames it and yields the body, Split
 * cuts the body at its commas, and the conversions turn single fields into numbers, times and
 * angles. The member conversions look up a field by index and mostly pass it to the free scan
 * functions. Fields are views into the caller's text, which must outlive their use. Angles and
 * milliseconds are built in integers from the written digits, so no binary rounding enters them. A
 * conversion that returns false leaves its output argument untouched.
 */
#include "navigation/SentenceFields.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>

namespace nerivade {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view SkipBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of an unsigned decimal number at the start of a text, as the
// scan conversions take it (the rest of the text is ignored): a whole part of
// at most nine digits and the fraction digits as written.
struct DecimalDigits {
    std::int64_t whole = 0;
    std::string_view fraction;
};

// The fraction keeps its written form, so trailing zeros and digit count survive: "12.50x" gives
// whole 12 and fraction "50". It is a view into s and lives no longer than that text.
bool ReadDecimal(std::string_view s, DecimalDigits& d) {
    std::size_t n = 0;
    d.whole = 0;
    while (n < s.size() && IsDigit(s[n])) {
        // Refusing a tenth digit keeps whole below 10^9, which leaves room for the later scaling
        // in 64 bits.
        if (n == 9) return false;  // a digit run no field of a sentence has
        d.whole = d.whole * 10 + (s[n] - '0');
        ++n;
    }
    const std::size_t wholeDigits = n;
    d.fraction = {};
    if (n < s.size() && s[n] == '.') {
        const std::size_t first = ++n;
        while (n < s.size() && IsDigit(s[n])) ++n;
        d.fraction = s.substr(first, n - first);
    }
    // A digit on either side of the point is enough: "5." and ".5" read, "." alone does not.
    return wholeDigits > 0 || !d.fraction.empty();
}

// The first `places` fraction digits as an integer (missing digits are 0).
std::int64_t FractionDigits(std::string_view fraction, int places) {
    std::int64_t v = 0;
    for (int k = 0; k < places; ++k) {
        v = v * 10 + (static_cast<std::size_t>(k) < fraction.size() ? fraction[static_cast<std::size_t>(k)] - '0' : 0);
    }
    return v;
}

// The digits of `d` in 1/10^places of a unit, times `multiplier`, rounded half
// up: the digits beyond `places` are multiplied as written (up to 17 of them)
// and give the carry and the rounding.
std::int64_t ScaledRounded(const DecimalDigits& d, int places, std::int64_t multiplier) {
    // For 0.1234567 with 5 places and multiplier 6, base is 12345 and gives 74070; the rest "67"
    // adds 4.02, so the carry is 4 and the result 74074.
    std::int64_t base = d.whole;
    for (int k = 0; k < places; ++k) base *= 10;
    base += FractionDigits(d.fraction, places);
    const std::string_view rest =
        d.fraction.size() > static_cast<std::size_t>(places) ? d.fraction.substr(static_cast<std::size_t>(places))
                                                             : std::string_view();
    constexpr int kRestDigits = 17;
    constexpr std::int64_t kRestScale = 100000000000000000;  // 10^17
    // Fits in 64 bits for the multipliers used here: 6 times 10^17 is well below 9.2 times 10^18.
    const std::int64_t product = FractionDigits(rest, kRestDigits) * multiplier;
    const std::int64_t carry = product / kRestScale;
    const std::int64_t remainder = product % kRestScale;
    return base * multiplier + carry + (2 * remainder >= kRestScale ? 1 : 0);
}

}  // namespace

// The body is filled even when the checksum is refused, so callers must go by the result. "$AB*03"
// is good, since 0x41 xor 0x42 is 0x03.
SentenceCheck CheckSentence(std::string_view text, std::string_view& body) {
    if (text.empty() || text.front() != '$') return SentenceCheck::NotASentence;
    text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\0')) text.remove_suffix(1);
    const std::size_t star = text.find('*');
    if (star == std::string_view::npos) {
        body = text;
        return SentenceCheck::NoChecksum;
    }
    body = text.substr(0, star);
    std::string_view tail = text.substr(star + 1);
    while (!tail.empty() && tail.back() == ' ') tail.remove_suffix(1);
    if (tail.size() != 2) return SentenceCheck::ChecksumBad;
    const int high = HexDigit(tail[0]), low = HexDigit(tail[1]);
    if (high < 0 || low < 0) return SentenceCheck::ChecksumBad;
    unsigned sum = 0;
    // The cast stops bytes above 127 from being sign-extended, which would set bits beyond the two
    // hexadecimal digits.
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    return sum == static_cast<unsigned>(high * 16 + low) ? SentenceCheck::ChecksumGood : SentenceCheck::ChecksumBad;
}

// An empty field still returns 1 for its comma, which keeps it apart from the end of the text.
// "AB,C" gives "AB" and returns 3.
std::size_t SplitField(std::string_view text, char (&field)[51]) {
    std::size_t n = 0;
    while (n < text.size() && n < 50 && text[n] != ',' && text[n] != '\0') {
        field[n] = text[n];
        ++n;
    }
    field[n] = 0;
    if (n == 50) return 51 <= text.size() ? 51 : text.size();
    if (n < text.size() && text[n] == ',') return n + 1;
    return n;
}

void SentenceFields::Split(std::string_view body) {
    count_ = 0;
    std::size_t start = 0;
    // Fields beyond the 48th are dropped.
    while (count_ < MaxFields) {
        const std::size_t comma = body.find(',', start);
        if (comma == std::string_view::npos) {
            // "GPGGA,1," gives two fields; an empty body gives one empty field, so field 0 exists
            // after every split.
            if (start < body.size() || count_ == 0) fields_[count_++] = body.substr(start);
            return;
        }
        fields_[count_++] = body.substr(start, comma - start);
        start = comma + 1;
    }
}

bool ScanDouble(std::string_view s, double& out) {
    s = SkipBlanks(s);
    if (s.size() > SentenceFields::MaxFieldLength) return false;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" or a second minus sign, so a digit or a point is
    // demanded first.
    if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return false;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        return false;
    }
    if (ec != std::errc() || !std::isfinite(v)) return false;
    out = negative ? -v : v;
    return true;
}

bool ScanInt(std::string_view s, std::int32_t& out) {
    s = SkipBlanks(s);
    if (s.size() > SentenceFields::MaxFieldLength) return false;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc()) return false;
    out = v;
    return true;
}

bool SentenceFields::Int(int i, std::int32_t& out) const { return ScanInt((*this)[i], out); }

bool SentenceFields::Double(int i, double& out) const { return ScanDouble((*this)[i], out); }

bool SentenceFields::Char(int i, char& out) const {
    const std::string_view f = (*this)[i];
    // Blanks are not skipped as they are for numbers: a leading blank is itself the character
    // read.
    if (f.empty() || f.size() > MaxFieldLength) return false;
    out = f.front();
    return true;
}

bool SentenceFields::Time(int i, SentenceTimeOfDay& out) const {
    std::string_view f = SkipBlanks((*this)[i]);
    // Hour and minute take four characters and the second at least one; the indexing in twoDigits
    // relies on this.
    if (f.size() < 5 || f.size() > MaxFieldLength) return false;
    auto twoDigits = [](std::string_view s, std::int32_t& v) {
        if (!IsDigit(s[0]) || !IsDigit(s[1])) return false;
        v = (s[0] - '0') * 10 + (s[1] - '0');
        return true;
    };
    SentenceTimeOfDay t;
    DecimalDigits second;
    if (!twoDigits(f, t.hour) || !twoDigits(f.substr(2), t.minute) || !ReadDecimal(f.substr(4), second))
        return false;
    // Whole milliseconds from the digits; what lies below a millisecond is dropped.
    const std::int64_t ms = second.whole * 1000 + FractionDigits(second.fraction, 3);
    // Nine whole digits of seconds make nearly 10^12 ms, so the value is capped to fit;
    // TimeInRange then refuses it.
    t.milliseconds = static_cast<std::int32_t>(std::min<std::int64_t>(ms, INT32_MAX));
    double asWritten = 0;
    t.second = ScanDouble(f.substr(4), asWritten) ? static_cast<float>(asWritten) : static_cast<float>(ms) / 1000.0f;
    out = t;
    return true;
}

bool SentenceFields::NmeaAngle(int i, std::int32_t maxDegrees, std::int32_t& units) const {
    return ScanNmeaAngle((*this)[i], maxDegrees, units);
}

bool SentenceFields::DecimalDegrees(int i, std::int32_t maxDegrees, std::int32_t& units) const {
    return ScanDecimalDegrees((*this)[i], maxDegrees, units);
}

bool ScanNmeaAngle(std::string_view s, std::int32_t maxDegrees, std::int32_t& units) {
    s = SkipBlanks(s);
    DecimalDigits d;
    if (s.size() > SentenceFields::MaxFieldLength || !ReadDecimal(s, d)) return false;
    // The last two whole digits are minutes, the rest degrees: 4807.038 is 48 degrees and 7.038
    // minutes, so 28800000 + 70380 = 28870380 units.
    const std::int64_t degrees = d.whole / 100;
    const std::int64_t minutes = d.whole % 100;
    if (minutes >= 60) return false;
    // Minutes in 1/10000: the four decimals, rounded by the fifth and later ones.
    d.whole = minutes;
    const std::int64_t v = degrees * 600000 + ScaledRounded(d, 4, 1);
    if (v > static_cast<std::int64_t>(maxDegrees) * 600000) return false;
    units = static_cast<std::int32_t>(v);
    return true;
}

bool ScanDecimalDegrees(std::string_view s, std::int32_t maxDegrees, std::int32_t& units) {
    s = SkipBlanks(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    DecimalDigits d;
    if (s.size() > SentenceFields::MaxFieldLength || !ReadDecimal(s, d)) return false;
    // Degrees × 600000 = (degrees in 1/100000) × 6.
    const std::int64_t v = ScaledRounded(d, 5, 6);
    // v is still the magnitude here, so one test serves both signs, and halves round away from
    // zero once the sign is applied. 48.1173 gives 4811730 × 6 = 28870380.
    if (v > static_cast<std::int64_t>(maxDegrees) * 600000) return false;
    units = static_cast<std::int32_t>(negative ? -v : v);
    return true;
}

bool TimeInRange(const SentenceTimeOfDay& t) {
    return t.hour >= 0 && t.hour <= 24 && t.minute >= 0 && t.minute <= 60 && t.milliseconds >= 0 &&
           t.milliseconds < 60000;
}

bool DateInRange(std::int32_t year, std::int32_t month, std::int32_t day) {
    // February is listed with 29 days; the last line takes the 29th back in common years such as
    // 1900, while 2000 keeps it.
    static constexpr std::int32_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month != 2 || day <= 28 || leap;
}

}  // namespace nerivade
