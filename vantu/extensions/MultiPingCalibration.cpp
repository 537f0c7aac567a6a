/*
 * Maps a raw calibration block to labelled text lines and back. CalibrationLayout ties each line
 * to byte offsets in the block, and CalibrationItemText prints the values found there. For an
 * edit, AcceptCalibrationEdit vets the typed line and ReadCalibrationItem stores its numbers; both
 * rely on ParseCalibrationValues and on the first colon ending the label, so a line with editable
 * values must have no earlier colon.
 */
#include "vantu/extensions/MultiPingCalibration.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace vantu {

// Joins two bytes, low byte first, into a signed value: F0 D8 gives -10000. An offset whose second
// byte would lie outside the block reads as 0.
std::int16_t MultiPingCalibrationBlock::Get(int offset) const
{
    if (offset < 0 || offset + 1 >= Bytes)
        return 0;
    return static_cast<std::int16_t>(bytes[std::size_t(offset)] | bytes[std::size_t(offset) + 1] << 8);
}

void MultiPingCalibrationBlock::Set(int offset, std::int16_t value)
{
    if (offset < 0 || offset + 1 >= Bytes)
        return;
    // Goes through the unsigned type so that the shift below works on the plain bit pattern of a
    // negative value.
    const auto v = static_cast<std::uint16_t>(value);
    bytes[std::size_t(offset)] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[std::size_t(offset) + 1] = static_cast<std::uint8_t>(v >> 8);
}

namespace {

std::string Letter(int i) { return std::string(1, char('A' + i)) + ":"; }

} // namespace

// Items come out in display order. An item added without fields is a heading or caption, and
// element 0 is the caption above the numbered elements of its row.
std::vector<CalibrationItem> CalibrationLayout(int pulses)
{
    const int rows = std::clamp(pulses, 0, MultiPingCalibrationBlock::MaxPulseRows);
    std::vector<CalibrationItem> items;
    auto add = [&](int group, int row, int element, std::string label, std::vector<CalibrationField> fields = {}) {
        CalibrationItem item;
        item.group = group;
        item.row = row;
        item.element = element;
        item.label = std::move(label);
        item.fields = std::move(fields);
        items.push_back(std::move(item));
        // The pointer holds only until the next push_back, which may move the items, so callers
        // use it at once.
        return &items.back();
    };
    add(1, 0, 0, "Statistics of Multi-Ping Data:")->header = true;
    add(1, 1, 0, "Multi-Ping Pulses In Water, Pings Of Statistics Collected:",
        {{MultiPingCalibrationBlock::PulsesOffset, "%d"}, {MultiPingCalibrationBlock::PingsOffset, "%d"}})
        ->combined = true;
    add(1, 2, 0, "Signal Meter Counts[0-32767] PORT_FORE STBD_FORE PORT_AFT STBD_AFT:",
        {{406, "  %05d"}, {408, "  %05d"}, {410, "  %05d"}, {412, "  %05d"}});
    add(1, 3, 0, "ADC SNR 10 * DB - One Line Per Pulse, Range Bins & Pulse Power Bin: PORT_FORE | STBD_FORE | "
                 "PORT_AFT | STBD_AFT:");
    for (int p = 1; p <= rows; ++p) {
        std::vector<CalibrationField> f;
        // Four 16-bit values per pulse: pulse 1 reads offsets 342 to 348, pulse 2 starts at 350.
        // Eight pulses would end just before the meter counts at 406.
        for (int q = 0; q < 4; ++q)
            f.push_back({334 + 8 * p + 2 * q, " %5d", " | ", true});
        add(1, 3, p, Letter(p - 1), f);
    }
    add(2, 0, 0, "Calibration Values of Multi-Ping Data:")->header = true;
    add(2, 1, 0, "Pulse Power Levels Where 1000 is Full Power [PORT STBD]:");
    // Two values per pulse, so pulse 1 reads 448 and 450, right after the single values at 444 and
    // 446.
    for (int p = 1; p <= rows; ++p)
        add(2, 1, p, Letter(p - 1), {{444 + 4 * p, "  %04d"}, {446 + 4 * p, "  %04d"}});
    add(2, 2, 0, "VGA Gains in Counts (0-32767) [ FORE AFT]:", {{480, "  %05d  "}, {482, "  %05d  "}});
    add(2, 3, 0, "ADC Gains in DB * 10 [PORT_FORE(4) STBD_FORE(4) PORT_AFT(4) STBD_AFT(4)]:");
    for (int q = 1; q <= 4; ++q) {
        std::vector<CalibrationField> f;
        for (int i = 0; i < 4; ++i)
            f.push_back({452 + 32 * q + 8 * i, " %04d"});
        add(2, 3, q, Letter(q - 1), f);
    }
    add(2, 4, 0, "Cal Ranges in MS * 10 [START END]:");
    add(2, 4, 1, "Pulse Power Range:", {{420, "  %04d"}, {422, "  %04d"}});
    add(2, 5, 0, "Misc Other Parameters:");
    add(2, 5, 1, "Blending Alpha * 1000:", {{416, "  %04d"}});
    add(2, 5, 2, "Blending Range in MS * 10:", {{418, "  %04d"}});
    add(2, 5, 3, "Max Pulse Attenuation in DB * 10:", {{440, "  %04d"}});
    add(2, 5, 4, "Max ADC Gain in DB * 10:", {{442, "  %04d"}});
    add(2, 5, 5, "VGA Gain Target Signal Meter Reading in Counts (0..32767):", {{444, "  %05d"}});
    add(2, 5, 6, "Range To Calibrate At in MS * 10:", {{446, "  %05d"}});
    return items;
}

std::string CalibrationItemText(const CalibrationItem& item, const MultiPingCalibrationBlock& block)
{
    std::string text = item.label;
    char buffer[64];
    // Combined items print their two values in a fixed wording and ignore the formats of their
    // fields.
    if (item.combined) {
        std::snprintf(buffer, sizeof buffer, "  Phases = %d  Pings = %d", block.Get(item.fields[0].offset),
                      block.Get(item.fields[1].offset));
        return text + buffer;
    }
    for (const CalibrationField& f : item.fields) {
        int v = block.Get(f.offset);
        // Keeps the number within the five characters of its column, so -12000 is shown as -9999;
        // the block is not changed.
        if (f.floorAt9999 && v < -9999)
            v = -9999;
        std::snprintf(buffer, sizeof buffer, f.format, v);
        text += buffer;
        text += f.after;
    }
    return text;
}

// Reads signed decimal numbers separated by spaces, as many as the item has fields: "  0500  0498"
// gives 500 and 498 for two fields. A wrong count gives nothing.
std::optional<std::vector<std::int16_t>> ParseCalibrationValues(const CalibrationItem& item, std::string_view text)
{
    std::vector<std::int16_t> values;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        if (at == text.size())
            break;
        std::size_t end = at;
        if (text[end] == '-')
            ++end;
        const std::size_t digits = end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        // Refuses a minus sign without digits, and a number that runs into another character, such
        // as "12a" or "12-3".
        if (end == digits || (end < text.size() && text[end] != ' '))
            return std::nullopt;
        // Long digit runs are limited like any other value out of range.
        long long v = 0;
        for (std::size_t i = digits; i < end; ++i)
            v = std::min(v * 10 + (text[i] - '0'), 1000000LL);
        if (text[at] == '-')
            v = -v;
        // Out-of-range numbers are limited, not refused: 40000 becomes 32767 and -40000 becomes
        // -32767.
        values.push_back(static_cast<std::int16_t>(std::clamp(v, -32767LL, 32767LL)));
        at = end;
    }
    if (values.size() != item.fields.size())
        return std::nullopt;
    return values;
}

// The block is written only after the whole line has parsed, so a refused line leaves it
// unchanged.
bool ReadCalibrationItem(const CalibrationItem& item, std::string_view itemText, MultiPingCalibrationBlock& block)
{
    const std::size_t colon = itemText.find(':');
    if (colon == std::string_view::npos || !item.Editable())
        return false;
    const auto values = ParseCalibrationValues(item, itemText.substr(colon + 1));
    if (!values)
        return false;
    for (std::size_t i = 0; i < values->size(); ++i)
        block.Set(item.fields[i].offset, (*values)[i]);
    return true;
}

// Gives the line to show after an edit, or nothing when the edit is refused or changes no value.
// The result holds the values as typed; limiting them happens when the line is read into a block.
std::optional<std::string> AcceptCalibrationEdit(const CalibrationItem& item, std::string_view oldText,
                                                 std::string_view newText)
{
    const std::size_t colon = oldText.find(':');
    if (colon == std::string_view::npos || !item.Editable())
        return std::nullopt;
    const std::size_t labelLength = colon + 1;
    const std::size_t newColon = newText.find(':');
    // The new text must still have a colon after at least one character, and be long enough for
    // the substr below, which would throw otherwise.
    if (newColon == std::string_view::npos || newColon == 0 || newText.size() < labelLength)
        return std::nullopt;
    const std::string_view oldValues = oldText.substr(labelLength);
    const std::string_view newValues = newText.substr(labelLength);
    if (newValues == oldValues)
        return std::nullopt;
    if (newValues.find_first_not_of("0123456789 -") != std::string_view::npos)
        return std::nullopt;
    // Every value must read whole: nothing half-read goes to the sonar.
    if (!ParseCalibrationValues(item, newValues))
        return std::nullopt;
    // The label is taken from the old text, so typing "B:  0800" over "A:  1000" gives "A:  0800".
    return std::string(oldText.substr(0, labelLength)) + std::string(newValues);
}

} // namespace vantu
