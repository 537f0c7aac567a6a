#pragma once
// The exchange routines of the settings pages: each moves one value between
// one control of a page (by id) and one variable, in the direction given
// (1 variable to control, 0 control to variable; any other direction does
// nothing and returns 0), with range checks and change counting. A routine
// that counts adds 1 to the context's changeCount; the return value is what
// the call itself counted (or, writing an integer, 1 when the variable had
// to be clamped). Text is rewritten only when it differs, so that the caret
// of an unchanged edit stays put.
//
// Text that does not parse never reaches the variable: the routine counts,
// keeps the variable, and the reload that follows a counted exchange puts
// the last good value back. Numbers are read with the C conversion rules of
// the settings store (the longest numeric prefix: "12abc" reads as 12).
//
//   ExchangeContext cx{0, this};
//   PageExchangeCheckBool(cx, toControls, 1038, &s.SonarOn);
//   PageExchangeFloat(cx, toControls, 1041, 0.01f, 2000.0f, &s.PingRate, 2);
//   PageExchangeValue(cx, toControls, 1424, kTriggers, &s.Trigger);
//   if (cx.changeCount) { sonar.SetSettings(s, index); DoIO(1); }

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

namespace platform::ui {
class Dialog;
}

namespace vantu {

struct ExchangeContext {
    int changeCount = 0;
    platform::ui::Dialog* page = nullptr;
};

// Integer edit formats; hexadecimal and octal are unsigned. A value is read
// in the one format it is shown in (hexadecimal before octal before
// unsigned before signed).
enum PageIntFormat : int { PageSigned = 0, PageHex = 1, PageUnsigned = 2, PageOctal = 4 };

// A combo box entry; a null label ends a table.
struct PageChoice {
    std::int32_t value = 0;
    const char* label = nullptr;
};
constexpr int PageValueMaxEntries = 600;
constexpr int PageValueBasicMaxEntries = 50;

// Edits of whole numbers: the variable is clamped into min … max (only when
// max ≥ min; compared unsigned in the unsigned formats).
int PageExchangeInt(ExchangeContext& cx, int toControls, int id, std::int32_t min, std::int32_t max,
                    std::int32_t* value, int format = PageSigned);
// The 16-bit forms; the variable is written back only when the call counted.
int PageExchangeShort(ExchangeContext& cx, int toControls, int id, std::int32_t min, std::int32_t max,
                      std::int16_t* value, int format = PageSigned);
int PageExchangeUShort(ExchangeContext& cx, int toControls, int id, std::int32_t min, std::int32_t max,
                       std::uint16_t* value, int format = PageUnsigned);
// An integer shown as value / 10^decimals ("%<decimals+2>.<decimals>f", at
// most 10 decimals); read as a number scaled back and rounded half away from
// zero.
int PageExchangeScaled(ExchangeContext& cx, int toControls, int id, std::int32_t min, std::int32_t max,
                       std::int32_t* value, int decimals);
// A float shown with "%2.<decimals>f"; writing clamps (and counts). Reading
// stores only when the value differs at the shown precision, and stores it
// rounded to that precision.
int PageExchangeFloat(ExchangeContext& cx, int toControls, int id, float min, float max, float* value,
                      int decimals);
// Text of at most size - 2 characters (size clamped to 2 … 398).
int PageExchangeString(ExchangeContext& cx, int toControls, int id, std::string& value, int size);
// Text without a length of its own.
int PageExchangeText(ExchangeContext& cx, int toControls, int id, std::string& value);

// A list of names the sonar reports (its pulses) with the stored name chosen
// in it; the first `emptyEntries` entries stand for an empty name
// ("Disabled"). Writing selects the stored name, nothing when the list does
// not hold it; reading takes the chosen entry and leaves the name alone
// while nothing is chosen, so a name the sonar has not listed (yet) is kept
// rather than blanked and sent to it.
int PageExchangeListedName(ExchangeContext& cx, int toControls, int id, std::string& name, int emptyEntries = 0);

// Combo boxes of a table (item data = value). Writing refills the list when
// the entry count or any label differs (the basic form: when the count
// differs) and selects the entry of the variable's value (none when absent).
// Reading stores the selected entry's value when it differs; no selection
// leaves the variable alone.
int PageExchangeValue(ExchangeContext& cx, int toControls, int id, std::span<const PageChoice> table,
                      std::int32_t* value);
int PageExchangeValueBasic(ExchangeContext& cx, int toControls, int id, std::span<const PageChoice> table,
                           std::int32_t* value);
int PageExchangeValueShort(ExchangeContext& cx, int toControls, int id, std::span<const PageChoice> table,
                           std::int16_t* value);
int PageExchangeValueShort(ExchangeContext& cx, int toControls, int id, std::span<const PageChoice> table,
                           std::int8_t* value);

// Check boxes: one bit of a flag word (an indeterminate box reads as
// checked), or a 0/1 value (negative shows unchecked, above 1 checked).
int PageExchangeCheckBit(ExchangeContext& cx, int toControls, int id, std::uint32_t* flags, int bit);
int PageExchangeCheckBit(ExchangeContext& cx, int toControls, int id, std::int32_t* flags, int bit);
int PageExchangeCheckBitShort(ExchangeContext& cx, int toControls, int id, std::uint16_t* flags, int bit);
int PageExchangeCheckBitShort(ExchangeContext& cx, int toControls, int id, std::uint8_t* flags, int bit);
int PageExchangeCheckBool(ExchangeContext& cx, int toControls, int id, std::int32_t* value);
int PageExchangeCheckBool(ExchangeContext& cx, int toControls, int id, std::int16_t* value);
int PageExchangeCheckBool(ExchangeContext& cx, int toControls, int id, std::int8_t* value);

// No control: a shown copy (a radio index) against the variable, both kept
// in 0 … max. Writing counts a clamp in the return value only.
int PageExchangeClampedInt(ExchangeContext& cx, int toControls, std::int32_t* shown, std::int32_t max,
                           std::int32_t* value);

// Two numbers in one edit. Reading: text that does not parse counts and
// keeps the pair; a parsed pair is put in ascending order except for a
// position and the unsorted kind.
enum class PagePair {
    Ints,         // "%d %d"
    UnsortedInts, // "%d %d", kept in the order typed
    Scaled,       // two scaled numbers; `scale` is the number of decimals
    Latitudes,    // two latitudes; `scale` is the units per minute
    Longitudes,   // two longitudes
    Position,     // a latitude, then a longitude
};
int PageExchangeTypedValue(ExchangeContext& cx, int toControls, int id, PagePair kind, std::int32_t* first,
                           std::int32_t* second, int scale = 0);

// Latitude and longitude texts. unitsPerMinute 1: thousandths shown as
// value / 1000 ("%9.3f"); otherwise (below 1000 taken as 10000) degrees and
// minutes with the hemisphere letter: "2:03.4567 S ".
std::string FormatThousandths(std::int32_t value, int unitsPerMinute);
std::string FormatThousandthsTo(std::int32_t value, int unitsPerMinute);
// Reads "%d:%f%1s %d:%f%1s" (S, W, s or w make a value negative); nothing
// when a field is missing, the minutes are not below 60 or a value does not
// fit. With unitsPerMinute 1, two plain numbers in thousandths.
std::optional<std::pair<std::int32_t, std::int32_t>> ParseLatLongPair(std::string_view text, int unitsPerMinute);

// Bit n mod 8 of byte n / 8 (n below 0: no bit).
int BitTest(const std::uint8_t* bytes, int n);
void BitSetTo(std::uint8_t* bytes, int n, int on);

// The n-th item of a list, counted from 0; a shorter list throws.
template <class List>
auto& PageListItemAt(List& list, int n)
{
    if (n >= 0) {
        for (auto& item : list)
            if (n-- == 0)
                return item;
    }
    throw std::out_of_range("page list item");
}

// What a chosen file becomes in an edit: made relative when it lies under
// the working folder (compared without regard to case, either separator),
// and without its extension when `cutExtension` is set and the name ends
// with "." and the extension (any case).
std::string BrowsePathResult(const std::string& chosen, const std::string& workingFolder,
                             const std::string& extension, bool cutExtension);

} // namespace vantu
