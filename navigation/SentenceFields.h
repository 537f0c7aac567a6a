#pragma once
// The comma-separated fields of one sentence, read in place (nothing is
// allocated), with the number conversions the sentence formats use.

#include "navigation/SensorBlock.h"

#include <cstddef>
#include <string_view>

namespace nerivade {

// Checks a sentence's framing and cuts out its body: the text after "$" up to
// the checksum "*hh" or the line end. A checksum that is present must be two
// hexadecimal digits matching the exclusive-or of the body; line noise that
// happens to look like a sentence is refused that way.
enum class SentenceCheck { NotASentence, NoChecksum, ChecksumGood, ChecksumBad };
SentenceCheck CheckSentence(std::string_view text, std::string_view& body);

// Copies the characters up to the next comma or the end into `field` (at most
// 50 characters, NUL-terminated) and returns the characters consumed including
// the comma; 0 at the end of the text. A longer field ends after 51
// characters consumed, the rest of it counting as the next field.
std::size_t SplitField(std::string_view text, char (&field)[51]);

class SentenceFields {
public:
    static constexpr int MaxFields = 48;
    // Fields longer than this do not read as numbers, times or characters.
    static constexpr std::size_t MaxFieldLength = 50;

    // Splits a body; field 0 is the address ("GPGGA"). A comma that is the
    // body's last character counts as a missing field, not an empty one.
    void Split(std::string_view body);

    int Count() const { return count_; }
    std::string_view operator[](int i) const { return i >= 0 && i < count_ ? fields_[i] : std::string_view(); }
    bool Present(int i) const { return i >= 0 && i < count_; }
    bool NonEmpty(int i) const { return !(*this)[i].empty(); }

    // Conversions as the C scan conversions read them: leading blanks are
    // skipped and the longest numeric prefix is taken; false when no number
    // starts the field. Infinities and not-a-number never read.
    bool Int(int i, std::int32_t& out) const;
    bool Double(int i, double& out) const;
    bool Char(int i, char& out) const;
    // hhmmss.ss: a two-digit hour, a two-digit minute and a decimal second
    // (unsigned, at most nine whole digits). Reading does not check ranges.
    bool Time(int i, SentenceTimeOfDay& out) const;
    // An NMEA angle ddmm.mmmm or dddmm.mmmm in 1/10000 minute, exact from the
    // digits (rounded half away from zero); false unless the minutes are
    // below 60 and the angle is at most `maxDegrees`.
    bool NmeaAngle(int i, std::int32_t maxDegrees, std::int32_t& units) const;
    // Signed decimal degrees in 1/10000 minute, exact from the digits (half
    // away from zero); false beyond ±maxDegrees.
    bool DecimalDegrees(int i, std::int32_t maxDegrees, std::int32_t& units) const;

private:
    std::string_view fields_[MaxFields];
    int count_ = 0;
};

// Whole-field number scanning shared with the other line formats.
bool ScanDouble(std::string_view text, double& out);
bool ScanInt(std::string_view text, std::int32_t& out);
bool ScanNmeaAngle(std::string_view text, std::int32_t maxDegrees, std::int32_t& units);
bool ScanDecimalDegrees(std::string_view text, std::int32_t maxDegrees, std::int32_t& units);

// An angle in 1/10000 minute (as NmeaAngle gives it) in whole seconds of
// arc, truncated toward zero, exactly.
inline std::int32_t ArcSecondsOfUnits(std::int32_t units) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(units) * 60 / 10000);
}

// A two-digit year of a date field: 90..99 are 1990..1999, 00..89 2000..2089.
inline std::int32_t YearOfTwoDigits(std::int32_t yy) { return yy < 90 ? 2000 + yy : 1900 + yy; }

// Hour 0..24, minute 0..60, second 0 up to (not including) 60.
bool TimeInRange(const SentenceTimeOfDay& t);
// Month 1..12 and a day that its month has (29 February only in leap years).
bool DateInRange(std::int32_t year, std::int32_t month, std::int32_t day);

}  // namespace nerivade
