/*
 * Moves single values between page controls and variables, one call per control, with direction 1
 * writing the control and 0 reading it; other directions do nothing. A read compares the control
 * with the variable, stores a difference and raises the context's change count, and the same
 * number is returned to the caller. Text that can't be parsed as a number counts as a change too,
 * although the variable keeps its value, so a caller that reloads on a nonzero result puts the old
 * text back. Text is shown through one helper that marks the page as being filled.
 */
#include "core/windows/pages/PageExchange.h"

#include "core/windows/pages/DoIOHandler.h"

#include "platform/profile/CScan.h"
#include "platform/ui/Dialog.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vantu {

namespace scan = platform::profile;

namespace {

constexpr int kMaxDecimals = 10;
constexpr int kStringMin = 2;
constexpr int kStringMax = 398;

bool BadDirection(int toControls) { return toControls != 0 && toControls != 1; }

std::string ReadText(ExchangeContext& cx, int id) { return cx.page ? cx.page->GetDlgItemText(id) : std::string(); }

void ShowText(ExchangeContext& cx, int id, const std::string& text)
{
    // Setting a text raises a change notification even when the text is the same, so equal text is
    // left alone and a real write runs under a PageFill.
    if (cx.page && cx.page->GetDlgItemText(id) != text) {
        const PageFill fill(cx.page);
        cx.page->SetDlgItemText(id, text);
    }
}

double Power10(int decimals) { return std::pow(10.0, std::clamp(decimals, 0, kMaxDecimals)); }

template <class... Args>
std::string Printf(const char* format, Args... args)
{
    // Longer output is cut to 127 characters and the terminating zero.
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A double into 32 bits, clamped at the ends (no undefined conversion).
std::int32_t ToInt32(double v)
{
    // Only NaN differs from itself; clamp would pass it through and the cast of NaN to an integer
    // is undefined.
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(v, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

bool IsUnsignedFormat(int format) { return (format & (PageHex | PageOctal | PageUnsigned)) != 0; }

// Clamps into min … max when max ≥ min, compared as the format says.
std::int32_t ClampInt(std::int32_t v, std::int32_t min, std::int32_t max, int format)
{
    if (IsUnsignedFormat(format)) {
        // The same bits order differently here: min 0 and max -1 mean 0 to 4294967295 and clamp
        // nothing away, while the signed branch would see max below min and skip the limit.
        const auto u = static_cast<std::uint32_t>(v), lo = static_cast<std::uint32_t>(min),
                   hi = static_cast<std::uint32_t>(max);
        return hi >= lo ? static_cast<std::int32_t>(std::clamp(u, lo, hi)) : v;
    }
    return max >= min ? std::clamp(v, min, max) : v;
}

std::string FormatInt(std::int32_t v, int format)
{
    const auto u = static_cast<std::uint32_t>(v);
    // With several format bits set hex wins, then octal, then unsigned; ParseInt tests them in the
    // same order, so shown text reads back in the same base.
    if (format & PageHex)
        return Printf("%x", u);
    if (format & PageOctal)
        return Printf("%o", u);
    if (format & PageUnsigned)
        return Printf("%u", u);
    return Printf("%d", v);
}

std::optional<std::uint32_t> ScanOctal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint64_t v = 0;
    std::size_t digits = 0;
    // Capping after each digit keeps v within 32 bits, so v * 8 + 7 can't overflow 64. Reading
    // stops at the first other character: "178" gives 1 * 8 + 7 = 15.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '7'; ++i, ++digits)
        v = std::min<std::uint64_t>(v * 8 + std::uint64_t(text[i] - '0'), 0xFFFFFFFFull);
    if (digits == 0)
        return std::nullopt;
    // A minus sign wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
    return static_cast<std::uint32_t>(negative ? 0u - v : v);
}

// A number typed in the edit's format; numbers beyond 32 bits clamp.
std::optional<std::int32_t> ParseInt(const std::string& text, int format)
{
    if (format & PageHex) {
        auto v = scan::ScanHex(text);
        if (!v)
            return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::min<unsigned long long>(*v, 0xFFFFFFFFull)));
    }
    if (format & PageOctal) {
        auto v = ScanOctal(text);
        return v ? std::optional<std::int32_t>(static_cast<std::int32_t>(*v)) : std::nullopt;
    }
    auto v = scan::ScanDecimal(text);
    if (!v)
        return std::nullopt;
    if (format & PageUnsigned) {
        // As the C library reads "%u": a minus sign wraps.
        const long long c = std::clamp<long long>(*v, std::numeric_limits<std::int32_t>::min(), 0xFFFFFFFFll);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(c));
    }
    return static_cast<std::int32_t>(std::clamp<long long>(*v, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
}

// Fills the combo from the table when `refill` says the list is stale,
// then selects or reads as PageExchangeValue does.
template <class T>
int ExchangeCombo(ExchangeContext& cx, int toControls, int id, std::span<const PageChoice> table, T* value,
                  int maxEntries, bool compareLabels)
{
    if (BadDirection(toControls) || !cx.page || !value)
        return 0;
    platform::ui::ComboBoxCtrl combo = cx.page->GetComboBox(id);
    std::size_t n = 0;
    // The table ends at its first null label, at maxEntries or at its own size, whichever comes
    // first.
    while (n < table.size() && n < std::size_t(maxEntries) && table[n].label)
        ++n;
    if (toControls == 1) {
        // A refill is decided by the number of rows and, if asked for, by their labels; the values
        // behind the rows are not compared.
        bool stale = combo.GetCount() != int(n);
        for (std::size_t i = 0; !stale && compareLabels && i < n; ++i)
            stale = combo.GetLBText(int(i)) != table[i].label;
        if (stale) {
            combo.ResetContent();
            for (std::size_t i = 0; i < n; ++i) {
                // Index -1 appends without sorting, which keeps the table's order. The value
                // travels as item data, so selecting and reading don't depend on the row's
                // position.
                const int at = combo.InsertString(-1, table[i].label);
                combo.SetItemData(at, table[i].value);
            }
        }
        const int at = combo.FindItemData(static_cast<std::intptr_t>(*value));
        if (combo.GetCurSel() != at)
            combo.SetCurSel(at);
        return 0;
    }
    const int sel = combo.GetCurSel();
    // With nothing selected the variable keeps its value and no change is counted.
    if (sel < 0)
        return 0;
    // Both sides are compared as signed 32-bit numbers, so a negative value in a narrow variable
    // matches its table entry.
    const auto chosen = static_cast<std::int32_t>(combo.GetItemData(sel));
    if (chosen == static_cast<std::int32_t>(*value))
        return 0;
    *value = static_cast<T>(chosen);
    ++cx.changeCount;
    return 1;
}

template <class T>
int ExchangeBit(ExchangeContext& cx, int toControls, int id, T* flags, int bit)
{
    // The bound on bit follows the width of T, 0 to 7 for a byte, and has to hold before the shift
    // below.
    if (BadDirection(toControls) || !cx.page || !flags || bit < 0 || bit >= int(sizeof(T) * 8))
        return 0;
    const T mask = static_cast<T>(T(1) << bit);
    platform::ui::ButtonCtrl box = cx.page->GetButton(id);
    const bool set = (*flags & mask) != 0;
    if (toControls == 1) {
        const int state = set ? platform::ui::BST_CHECKED : platform::ui::BST_UNCHECKED;
        if (box.GetCheck() != state)
            box.SetCheck(state);
        return 0;
    }
    // A dialog without this box leaves the flag as it is instead of clearing it.
    if (!box.Exists())
        return 0;
    // A box in the third, indeterminate state counts as checked.
    const bool checked = box.GetCheck() != platform::ui::BST_UNCHECKED;
    // Past this test the box and the bit differ, so flipping the bit is the same as assigning it,
    // and the other bits stay: 0x05 with bit 1 newly checked becomes 0x07.
    if (checked == set)
        return 0;
    *flags = static_cast<T>(*flags ^ mask);
    ++cx.changeCount;
    return 1;
}

template <class T>
int ExchangeBool(ExchangeContext& cx, int toControls, int id, T* value)
{
    if (BadDirection(toControls) || !cx.page || !value)
        return 0;
    platform::ui::ButtonCtrl box = cx.page->GetButton(id);
    if (toControls == 1) {
        // Zero and negative values show as unchecked.
        const int state = *value > 0 ? platform::ui::BST_CHECKED : platform::ui::BST_UNCHECKED;
        if (box.GetCheck() != state)
            box.SetCheck(state);
        return 0;
    }
    if (!box.Exists())
        return 0;
    const T checked = box.GetCheck() != platform::ui::BST_UNCHECKED ? 1 : 0;
    // Compares truth, not numbers: a variable holding 5 under a checked box is no change and stays
    // 5. A real change stores exactly 1 or 0.
    if (checked == (*value > 0 ? 1 : 0))
        return 0;
    *value = checked;
    ++cx.changeCount;
    return 1;
}

// Reads one "%d:%f%1s" field at `at`; advances past it.
std::optional<std::int64_t> ReadLatLong(std::string_view text, std::size_t& at, double unitsPerMinute)
{
    auto skip = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    };
    skip();
    long long degrees = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over by hand here and
    // before the minutes.
    if (at < text.size() && text[at] == '+')
        ++at;
    auto [p, ec] = std::from_chars(text.data() + at, text.data() + text.size(), degrees);
    // from_chars does accept a minus sign; negative degrees are refused because the hemisphere
    // letter gives the sign.
    if (ec != std::errc() || degrees < 0)
        return std::nullopt;
    at = std::size_t(p - text.data());
    if (at >= text.size() || text[at] != ':')
        return std::nullopt;
    ++at;
    skip();
    if (at < text.size() && text[at] == '+')
        ++at;
    // Refuses a sign as well as "inf" and "nan", which from_chars would take as a floating-point
    // number.
    if (at >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.'))
        return std::nullopt;
    double minutes = 0;
    auto [q, ec2] = std::from_chars(text.data() + at, text.data() + text.size(), minutes, std::chars_format::general);
    if (ec2 != std::errc() || !(minutes >= 0 && minutes < 60))
        return std::nullopt;
    at = std::size_t(q - text.data());
    skip();
    if (at >= text.size())
        return std::nullopt;
    const char letter = text[at++];
    // At 10000 units per minute, 12:30.5 becomes (12 * 60 + 30.5) * 10000 = 7505000.
    const double magnitude = std::round((double(degrees) * 60.0 + minutes) * unitsPerMinute);
    // Too large a position is refused, not clamped; the negated comparison would catch NaN as
    // well.
    if (!(magnitude <= double(std::numeric_limits<std::int32_t>::max())))
        return std::nullopt;
    const bool negative = letter == 'S' || letter == 'W' || letter == 's' || letter == 'w';
    return negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
}

std::string FormatLatLong(std::int32_t value, int unitsPerMinute, char positive, char negative)
{
    // One unit per minute selects plain numbers in thousandths without a letter: 12345 shows as
    // 12.345, padded to nine characters.
    if (unitsPerMinute == 1)
        return Printf("%9.3f", value / 1000.0);
    // Other scales below 1000 are taken as 10000 units per minute; ParseLatLongPair applies the
    // same rule, so both directions agree.
    const std::int64_t units = unitsPerMinute < 1000 ? 10000 : unitsPerMinute;
    // Widened to 64 bits before the sign changes, since the smallest 32-bit number has no positive
    // counterpart.
    const std::int64_t magnitude = value < 0 ? -std::int64_t(value) : std::int64_t(value);
    const std::int64_t perDegree = units * 60;
    const auto degrees = static_cast<int>(magnitude / perDegree);
    // With 10000 units, -7505000 leaves a remainder of 305000 after 12 degrees, so 30.5 minutes
    // and the text "12:30.5000 S ". The largest remainder, 599999, is 59.9999 minutes, so four
    // decimals can't round up to 60.
    const double minutes = double(magnitude % perDegree) / double(units);
    const char letter = value < 0 ? negative : positive;
    // The trailing blank parts the two halves when PageExchangeTypedValue joins them.
    return Printf(units <= 10000 ? "%d:%07.4f %c " : "%d:%08.5f %c ", degrees, minutes, letter);
}

bool SameFolderChar(char a, char b)
{
    // Lets paths match regardless of case and slash direction; the cast keeps negative chars out
    // of tolower, where they are undefined.
    auto fold = [](char c) { return c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c))); };
    return fold(a) == fold(b);
}

} // namespace

int PageExchangeInt(ExchangeContext& cx, int toControls, int id, std::int32_t min, std::int32_t max,
                    std::int32_t* value, int format)
{
    if (BadDirection(toControls) || !value)
        return 0;
    const std::int32_t clamped = ClampInt(*value, min, max, format);
    if (toControls == 1) {
        // A correction made while showing is returned to the caller but not added to
        // cx.changeCount.
        const int corrected = clamped != *value ? 1 : 0;
        *value = clamped;
        ShowText(cx, id, FormatInt(clamped, format));
        return corrected;
    }
    std::optional<std::int32_t> typed = ParseInt(ReadText(cx, id), format);
    if (!typed) {
        ++cx.changeCount;
        return 1;
    }
    int counted = 0;
    // Clamping and changing count separately. With a range of 0 to 100 and a value of 50, typing
    // 250 stores 100 and counts 2; if the value was 100 already it counts 1, which still tells the
    // caller that the edit shows something else.
    const std::int32_t inRange = ClampInt(*typed, min, max, format);
    if (inRange != *typed)
        ++counted;
    if (inRange != clamped) {
        *value = inRange;
        ++counted;
    }
    cx.changeCount += counted;
    return counted;
}

int PageExchangeShort(ExchangeContext& cx, int toControls, int id, std::int32_t min, std::int32_t max,
                      std::int16_t* value, int format)
{
    if (!value)
        return 0;
    // The range never leaves the variable's own.
    const std::int32_t lo = std::max<std::int32_t>(min, std::numeric_limits<std::int16_t>::min());
    // A max of 100000 becomes 32767 here, so the 32-bit routine can't hand back a number that the
    // short would cut.
    const std::int32_t hi = std::min<std::int32_t>(max, std::numeric_limits<std::int16_t>::max());
    std::int32_t v = *value;
    const int r = PageExchangeInt(cx, toControls, id, lo, hi, &v, format);
    // With max below min no limit applies inside PageExchangeInt, so the result is clamped once
    // more before it is narrowed: a typed 40000 is stored as 32767.
    if (r != 0)
        *value = static_cast<std::int16_t>(std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                                     std::numeric_limits<std::int16_t>::max()));
    return r;
}

int PageExchangeUShort(ExchangeContext& cx, int toControls, int id, std::int32_t min, std::int32_t max,
                       std::uint16_t* value, int format)
{
    if (!value)
        return 0;
    const std::int32_t lo = std::clamp<std::int32_t>(min, 0, 0xFFFF);
    const std::int32_t hi = std::clamp<std::int32_t>(max, 0, 0xFFFF);
    std::int32_t v = *value;
    // Unless hex or octal is asked for, the number is shown and read as unsigned. A typed "-1"
    // then wraps to 4294967295 and is clamped to the upper limit.
    const int r = PageExchangeInt(cx, toControls, id, lo, hi, &v, (format & (PageHex | PageOctal)) ? format : format | PageUnsigned);
    if (r != 0)
        *value = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(static_cast<std::uint32_t>(v), 0, 0xFFFF));
    return r;
}

int PageExchangeScaled(ExchangeContext& cx, int toControls, int id, std::int32_t min, std::int32_t max,
                       std::int32_t* value, int decimals)
{
    if (BadDirection(toControls) || !value)
        return 0;
    // The same clamped count feeds both the power of ten and the printed precision, so the two
    // can't disagree.
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    const double scale = Power10(decimals);
    const std::int32_t clamped = ClampInt(*value, min, max, PageSigned);
    if (toControls == 1) {
        const int corrected = clamped != *value ? 1 : 0;
        *value = clamped;
        // The variable holds whole steps of the last decimal: 1250 with two decimals shows as
        // 12.50.
        ShowText(cx, id, Printf("%*.*f", decimals + 2, decimals, clamped / scale));
        return corrected;
    }
    std::optional<double> typed = scan::ScanFloat(ReadText(cx, id));
    if (!typed) {
        ++cx.changeCount;
        return 1;
    }
    int counted = 0;
    // Rounds because the product may fall just short: 0.29 * 100 is slightly below 29 in binary
    // and would be cut to 28.
    double scaled = std::round(*typed * scale);
    // The limits are tested while the number is still a double, so a huge entry is clamped before
    // the conversion. With max below min, ToInt32 alone bounds it.
    if (max >= min && (scaled < min || scaled > max)) {
        scaled = std::clamp(scaled, double(min), double(max));
        ++counted;
    }
    const std::int32_t inRange = ToInt32(scaled);
    if (inRange != clamped) {
        *value = inRange;
        ++counted;
    }
    cx.changeCount += counted;
    return counted;
}

int PageExchangeFloat(ExchangeContext& cx, int toControls, int id, float min, float max, float* value, int decimals)
{
    if (BadDirection(toControls) || !value)
        return 0;
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    const double scale = Power10(decimals);
    auto clampFloat = [&](float v) {
        // NaN has no place in a range and becomes min, whether or not the range is in use.
        if (!(v == v))
            return min;
        return max >= min ? std::clamp(v, min, max) : v;
    };
    if (toControls == 1) {
        int counted = 0;
        const float c = clampFloat(*value);
        if (c != *value || !(*value == *value)) {
            *value = c;
            ++counted;
            // A correction made while showing raises the shared count here as well as the result,
            // unlike in the integer routines.
            ++cx.changeCount;
        }
        ShowText(cx, id, Printf("%2.*f", decimals, double(*value)));
        return counted;
    }
    std::optional<double> typed = scan::ScanFloat(ReadText(cx, id));
    if (!typed) {
        ++cx.changeCount;
        return 1;
    }
    int counted = 0;
    // Converting a double beyond float's range is undefined, so it is first brought within that
    // range.
    const float asFloat = static_cast<float>(std::clamp(*typed, -double(std::numeric_limits<float>::max()),
                                                        double(std::numeric_limits<float>::max())));
    const float inRange = clampFloat(asFloat);
    if (inRange != asFloat)
        ++counted;
    // Old and new are compared at the shown precision, so reading back an untouched edit loses
    // nothing: 1.23456 shows as 1.23 with two decimals, both round to 123, and the variable keeps
    // its full value. A changed entry is stored rounded, 1.239 as 1.24.
    const double shown = std::round(double(inRange) * scale);
    if (shown != std::round(double(clampFloat(*value)) * scale) || !(*value == *value)) {
        *value = static_cast<float>(shown / scale);
        ++counted;
    }
    cx.changeCount += counted;
    return counted;
}

int PageExchangeString(ExchangeContext& cx, int toControls, int id, std::string& value, int size)
{
    if (BadDirection(toControls))
        return 0;
    // The longest text kept is two less than size: size 10 keeps 8 characters, sizes of 2 and
    // below keep none, and 398 and above keep 396. The limit applies to reading; a longer value is
    // still shown whole.
    const auto keep = std::size_t(std::clamp(size, kStringMin, kStringMax) - 2);
    if (toControls == 1) {
        ShowText(cx, id, value);
        return 0;
    }
    // Without this check a missing edit could be taken for an emptied one and wipe the value.
    if (!cx.page || !cx.page->GetDlgItem(id).Exists())
        return 0;
    std::string typed = ReadText(cx, id);
    if (typed.size() > keep)
        typed.resize(keep);
    if (typed == value)
        return 0;
    value = std::move(typed);
    ++cx.changeCount;
    return 1;
}

// Works as PageExchangeString does but sets no limit on the length.
int PageExchangeText(ExchangeContext& cx, int toControls, int id, std::string& value)
{
    if (BadDirection(toControls))
        return 0;
    if (toControls == 1) {
        ShowText(cx, id, value);
        return 0;
    }
    if (!cx.page || !cx.page->GetDlgItem(id).Exists())
        return 0;
    std::string typed = ReadText(cx, id);
    if (typed == value)
        return 0;
    value = std::move(typed);
    ++cx.changeCount;
    return 1;
}

int PageExchangeListedName(ExchangeContext& cx, int toControls, int id, std::string& name, int emptyEntries)
{
    if (BadDirection(toControls) || !cx.page || !cx.page->GetDlgItem(id).Exists())
        return 0;
    platform::ui::ComboBoxCtrl list = cx.page->GetComboBox(id);
    if (toControls == 1) {
        // The first emptyEntries rows stand for the empty name. The search begins after the index
        // it is given, so emptyEntries - 1 starts at the first real name, and -1 at the top of the
        // list when there are no such rows.
        const int at = name.empty() && emptyEntries > 0 ? 0 : list.FindStringExact(emptyEntries - 1, name);
        if (list.GetCurSel() != at)
            list.SetCurSel(at);
        return 0;
    }
    const int sel = list.GetCurSel();
    if (sel < 0)
        return 0;
    // The label of a leading row is not read as a name; picking one stores an empty string.
    std::string chosen = sel < emptyEntries ? std::string() : list.GetLBText(sel);
    if (chosen == name)
        return 0;
    name = std::move(chosen);
    ++cx.changeCount;
    return 1;
}

int PageExchangeValue(ExchangeContext& cx, int toControls, int id, std::span<const PageChoice> table,
                      std::int32_t* value)
{
    return ExchangeCombo(cx, toControls, id, table, value, PageValueMaxEntries, true);
}

// The label check is off here: the combo is refilled when its row count differs from the table's,
// not when a label does.
int PageExchangeValueBasic(ExchangeContext& cx, int toControls, int id, std::span<const PageChoice> table,
                           std::int32_t* value)
{
    return ExchangeCombo(cx, toControls, id, table, value, PageValueBasicMaxEntries, false);
}

int PageExchangeValueShort(ExchangeContext& cx, int toControls, int id, std::span<const PageChoice> table,
                           std::int16_t* value)
{
    return ExchangeCombo(cx, toControls, id, table, value, PageValueMaxEntries, true);
}

int PageExchangeValueShort(ExchangeContext& cx, int toControls, int id, std::span<const PageChoice> table,
                           std::int8_t* value)
{
    return ExchangeCombo(cx, toControls, id, table, value, PageValueMaxEntries, true);
}

int PageExchangeCheckBit(ExchangeContext& cx, int toControls, int id, std::uint32_t* flags, int bit)
{
    return ExchangeBit(cx, toControls, id, flags, bit);
}

int PageExchangeCheckBit(ExchangeContext& cx, int toControls, int id, std::int32_t* flags, int bit)
{
    // Tested here because the copy below reads through the pointer before ExchangeBit can check
    // it.
    if (!flags)
        return 0;
    // Works on an unsigned copy so that bit 31 is an ordinary bit and not the sign.
    auto u = static_cast<std::uint32_t>(*flags);
    const int r = ExchangeBit(cx, toControls, id, &u, bit);
    *flags = static_cast<std::int32_t>(u);
    return r;
}

int PageExchangeCheckBitShort(ExchangeContext& cx, int toControls, int id, std::uint16_t* flags, int bit)
{
    return ExchangeBit(cx, toControls, id, flags, bit);
}

int PageExchangeCheckBitShort(ExchangeContext& cx, int toControls, int id, std::uint8_t* flags, int bit)
{
    return ExchangeBit(cx, toControls, id, flags, bit);
}

int PageExchangeCheckBool(ExchangeContext& cx, int toControls, int id, std::int32_t* value)
{
    return ExchangeBool(cx, toControls, id, value);
}

int PageExchangeCheckBool(ExchangeContext& cx, int toControls, int id, std::int16_t* value)
{
    return ExchangeBool(cx, toControls, id, value);
}

int PageExchangeCheckBool(ExchangeContext& cx, int toControls, int id, std::int8_t* value)
{
    return ExchangeBool(cx, toControls, id, value);
}

// Exchanges two variables instead of a control and a variable: shown stands in for the control,
// and the context serves just for the count.
int PageExchangeClampedInt(ExchangeContext& cx, int toControls, std::int32_t* shown, std::int32_t max,
                           std::int32_t* value)
{
    if (BadDirection(toControls) || !shown || !value)
        return 0;
    // The range starts at 0, and a negative max shrinks it to 0 alone, which keeps clamp's bounds
    // in order.
    const std::int32_t top = std::max(max, 0);
    if (toControls == 1) {
        const std::int32_t c = std::clamp(*value, 0, top);
        const int corrected = c != *value ? 1 : 0;
        *value = c;
        *shown = c;
        return corrected;
    }
    // The clamped number goes into value; shown keeps what it held until the next call with
    // direction 1.
    const std::int32_t c = std::clamp(*shown, 0, top);
    if (c == *value)
        return 0;
    *value = c;
    ++cx.changeCount;
    return 1;
}

// Uses N and S, its counterpart below E and W; with one unit per minute neither writes a letter
// and both give the same text.
std::string FormatThousandths(std::int32_t value, int unitsPerMinute)
{
    return FormatLatLong(value, unitsPerMinute, 'N', 'S');
}

std::string FormatThousandthsTo(std::int32_t value, int unitsPerMinute)
{
    return FormatLatLong(value, unitsPerMinute, 'E', 'W');
}

std::optional<std::pair<std::int32_t, std::int32_t>> ParseLatLongPair(std::string_view text, int unitsPerMinute)
{
    if (unitsPerMinute == 1) {
        std::string s(text);
        double a = 0, b = 0;
        int used = 0;
        // %n is not part of sscanf's result, so 2 means both numbers were read. The scan also
        // accepts "inf" and "nan", hence the finite tests.
        if (std::sscanf(s.c_str(), "%lf %lf%n", &a, &b, &used) != 2 || !std::isfinite(a) || !std::isfinite(b))
            return std::nullopt;
        const double x = std::round(a * 1000), y = std::round(b * 1000);
        // Beyond 2147483.647 either way the pair is refused, where the integer exchanges would
        // clamp.
        if (std::fabs(x) > double(std::numeric_limits<std::int32_t>::max())
            || std::fabs(y) > double(std::numeric_limits<std::int32_t>::max()))
            return std::nullopt;
        return std::pair{std::int32_t(x), std::int32_t(y)};
    }
    const double units = unitsPerMinute < 1000 ? 10000 : unitsPerMinute;
    // The position is shared by both reads, so the second field starts right after the first one's
    // letter. Text behind the second field is not looked at.
    std::size_t at = 0;
    auto a = ReadLatLong(text, at, units);
    if (!a)
        return std::nullopt;
    auto b = ReadLatLong(text, at, units);
    if (!b)
        return std::nullopt;
    return std::pair{std::int32_t(*a), std::int32_t(*b)};
}

int PageExchangeTypedValue(ExchangeContext& cx, int toControls, int id, PagePair kind, std::int32_t* first,
                           std::int32_t* second, int scale)
{
    if (BadDirection(toControls) || !first || !second)
        return 0;
    // scale has two meanings: the number of decimals for Scaled, and the units per minute for the
    // three kinds of positions, which ignore decimals and power.
    const int decimals = std::clamp(scale, 0, kMaxDecimals);
    const double power = Power10(decimals);
    if (toControls == 1) {
        std::string text;
        switch (kind) {
        case PagePair::Ints:
        case PagePair::UnsortedInts:
            text = Printf("%d %d", *first, *second);
            break;
        case PagePair::Scaled:
            text = Printf("%*.*f %*.*f", decimals + 2, decimals, *first / power, decimals + 2, decimals, *second / power);
            break;
        case PagePair::Latitudes:
            text = FormatThousandths(*first, scale) + FormatThousandths(*second, scale);
            break;
        case PagePair::Longitudes:
            text = FormatThousandthsTo(*first, scale) + FormatThousandthsTo(*second, scale);
            break;
        case PagePair::Position:
            text = FormatThousandths(*first, scale) + FormatThousandthsTo(*second, scale);
            break;
        }
        ShowText(cx, id, text);
        return 0;
    }
    if (!cx.page || !cx.page->GetDlgItem(id).Exists())
        return 0;
    const std::string text = ReadText(cx, id);
    std::optional<std::pair<std::int32_t, std::int32_t>> pair;
    if (kind == PagePair::Ints || kind == PagePair::UnsortedInts) {
        long long x = 0, y = 0;
        // Goes through double so that ToInt32 can clamp: 5000000000 becomes 2147483647.
        if (std::sscanf(text.c_str(), "%lld %lld", &x, &y) == 2)
            pair = std::pair{ToInt32(double(x)), ToInt32(double(y))};
    } else if (kind == PagePair::Scaled) {
        double a = 0, b = 0;
        if (std::sscanf(text.c_str(), "%lf %lf", &a, &b) == 2 && std::isfinite(a) && std::isfinite(b))
            pair = std::pair{ToInt32(std::round(a * power)), ToInt32(std::round(b * power))};
    } else {
        pair = ParseLatLongPair(text, scale);
    }
    // A half-typed pair changes neither variable but is counted.
    if (!pair) {
        ++cx.changeCount;
        return 1;
    }
    // Ranges are stored with the smaller number first, so "20 10" becomes 10 and 20. A Position
    // must keep its order because its halves are a latitude and a longitude, and UnsortedInts
    // keeps the order as typed.
    if (kind != PagePair::Position && kind != PagePair::UnsortedInts && pair->first > pair->second)
        std::swap(pair->first, pair->second);
    if (pair->first == *first && pair->second == *second)
        return 0;
    *first = pair->first;
    *second = pair->second;
    ++cx.changeCount;
    return 1;
}

int BitTest(const std::uint8_t* bytes, int n)
{
    if (!bytes || n < 0)
        return 0;
    // Bits count from the lowest of each byte: number 10 is bit 2 of byte 1. The caller must make
    // sure the array reaches byte n / 8.
    return (bytes[n / 8] >> (n % 8)) & 1;
}

void BitSetTo(std::uint8_t* bytes, int n, int on)
{
    if (!bytes || n < 0)
        return;
    const auto mask = static_cast<std::uint8_t>(1u << (n % 8));
    // Clears the bit first and sets it again when on is nonzero, so the other seven keep their
    // state.
    bytes[n / 8] = static_cast<std::uint8_t>(bytes[n / 8] & ~mask);
    if (on)
        bytes[n / 8] = static_cast<std::uint8_t>(bytes[n / 8] | mask);
}

std::string BrowsePathResult(const std::string& chosen, const std::string& workingFolder,
                             const std::string& extension, bool cutExtension)
{
    std::string result = chosen;
    std::string folder = workingFolder;
    // Trailing separators go, so that the folder's length marks where the separator must stand in
    // the path; a lone "/" is kept.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    // Demanding a separator right after the folder keeps "C:\work2\a.ini" from counting as under
    // "C:\work". The size test comes first because it guards the index and leaves at least one
    // character after the cut. "C:\Work\cfg\a.ini" under "c:/work" gives "cfg\a.ini".
    if (!folder.empty() && result.size() > folder.size() + 1
        && (result[folder.size()] == '/' || result[folder.size()] == '\\')
        && std::equal(folder.begin(), folder.end(), result.begin(), SameFolderChar))
        result.erase(0, folder.size() + 1);
    const std::string ending = "." + extension;
    // The path must be longer than the ending, so a file named just ".ini" keeps its name and the
    // iterator can't step before the start. Case is ignored: "a.INI" with extension "ini" becomes
    // "a".
    if (cutExtension && !extension.empty() && result.size() > ending.size()
        && std::equal(ending.begin(), ending.end(), result.end() - std::ptrdiff_t(ending.size()), SameFolderChar))
        result.resize(result.size() - ending.size());
    return result;
}

} // namespace vantu
