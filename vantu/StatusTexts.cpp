/*
 * Turns sonar headers, the status snapshot and the operator's labels into the texts shown on
 * screen. The status line takes position, time, speed and attitude ready-made from the snapshot,
 * while the cursor readout formats them from the header of the line under the cursor. Both choose
 * items by the same flag bits, end each item with " | " and send custom values through the same
 * label reader. The status line has no length limit of its own; the cursor readout stops at the
 * first item that does not fit. The functions keep no state between calls.
 */
#include "vantu/StatusTexts.h"

#include "core/LittleEndian.h"
#include "core/SonarDataHeader.h"
#include "display/waterfall/CoordinateText.h"
#include "display/waterfall/SonarDataCache.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantu {

using nerivade::SonarDataHeader;

namespace {

// Formats with one of this file's own literal formats.
__attribute__((format(printf, 1, 2))) std::string Fmt(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return {};
    // vsnprintf returns the length that the full text would need, which can exceed the buffer. A
    // 300-character result is therefore returned as its first 255 characters, not read past the
    // end.
    return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}

void CutTo(std::string& s, std::size_t size)
{
    // The size counts a terminating null as a C buffer would: 80 keeps 79 characters. Zero is
    // handled apart because size - 1 would wrap to a huge value.
    const std::size_t max = size > 0 ? size - 1 : 0;
    if (s.size() > max)
        s.resize(max);
}

// One number of the label's head; nothing when it is not a finite number.
std::optional<double> ParseNumber(std::string_view text)
{
    // strtod needs a null-terminated string, which a string_view does not promise, hence the copy.
    std::string s(text);
    const char* begin = s.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // end == begin means that no number was found. Text after a number is ignored, so "2x" gives
    // 2, while "inf", "nan" and overflowing numbers are refused.
    if (end == begin || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int ClampDigits(double v)
{
    // The bounds are tested before the cast, because converting a double that does not fit an int
    // is undefined. Fractions are dropped: 3.7 gives 3.
    if (v < 0)
        return 0;
    if (v > 10)
        return 10;
    return static_cast<int>(v);
}

// Days before each month, with leap years in the second row. The last entry is the length of the
// year and serves as the upper limit for a valid day.
constexpr int MonthStart[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Widened to 64 bits because peak * 1000 overflows 32 bits above 2147483. A peak of 16384 gives
// 500, and 32767 gives 1000.
int SignalPermille(std::int32_t peak) { return static_cast<int>(static_cast<std::int64_t>(peak) * 1000 / 32767); }

} // namespace

std::optional<std::int32_t> ReadCustomField(std::span<const std::uint8_t> header, int field)
{
    if (field < 0 || field >= static_cast<int>(SonarDataHeader::Size))
        return std::nullopt;
    // Bit 0 of the field number only selects the width: 44 reads four bytes at 44, and 45 reads
    // two bytes at 44.
    const std::size_t at = static_cast<std::size_t>(field & ~1);
    const std::size_t bytes = (field & 1) ? 2 : 4;
    // The span may be shorter than a full header, so the end is checked against both sizes.
    if (at + bytes > SonarDataHeader::Size || at + bytes > header.size())
        return std::nullopt;
    if (bytes == 2) {
        // memcpy avoids an unaligned read. The signed type matters: bytes FF FF come back as -1,
        // not 65535.
        std::int16_t v;
        std::memcpy(&v, header.data() + at, 2);
        return v;
    }
    std::int32_t v;
    std::memcpy(&v, header.data() + at, 4);
    return v;
}

std::string FormatCustomValue(std::int32_t value, std::string_view label, std::size_t size)
{
    const std::size_t bar = label.substr(0, 100).find('|');
    if (bar == std::string_view::npos || bar + 1 >= label.size())
        return {};
    const std::string_view head = label.substr(0, bar);
    const std::string_view text = label.substr(bar + 1);

    std::vector<std::optional<double>> numbers;
    for (std::size_t start = 0; numbers.size() < 4;) {
        const std::size_t comma = head.find(',', start);
        // An unreadable number still takes its slot, so those after it keep their meaning. The
        // head ",,3,1" leaves scale 1 and offset 0 and sets width 3 and one decimal.
        numbers.push_back(ParseNumber(head.substr(start, comma == std::string_view::npos ? head.size() - start : comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    double scale = 1, offset = 0;
    int width = 2, decimals = 0;
    auto at = [&](std::size_t i) { return i < numbers.size() ? numbers[i] : std::nullopt; };
    if (at(0))
        scale = *at(0);
    // The count of slots, filled or not, selects the form. With three, "0.1,5,1|T %f" has no
    // offset, and a value of 234 reads "T  23.4": 23.4 padded to width 5.
    if (numbers.size() >= 4) {
        if (at(1))
            offset = *at(1);
        if (at(2))
            width = ClampDigits(*at(2));
        if (at(3))
            decimals = ClampDigits(*at(3));
    } else {
        if (at(1))
            width = ClampDigits(*at(1));
        if (at(2))
            decimals = ClampDigits(*at(2));
    }
    const double scaled = static_cast<double>(value) * scale + offset;
    const std::string number = Fmt("%*.*f", width, decimals, scaled);

    std::string out;
    const std::size_t max = size > 0 ? size - 1 : 0;
    for (std::size_t i = 0; i < text.size() && out.size() < max; ++i) {
        const char c = text[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // '\0' marks a '%' at the very end of the text; it falls to the last branch and becomes
        // the number alone.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == '%') {
            out += '%';
        } else if (next == 'f' || next == 'F') {
            out += number;
        } else if (next == 'x') {
            out += Fmt("%x", static_cast<unsigned>(value));
        } else if (next == 'X') {
            out += Fmt("%X", static_cast<unsigned>(value));
        } else {
            // The character after the '%' is kept: with the number 12, "% m" becomes "12 m".
            out += number;
            if (next != '\0')
                out += next;
        }
        // Skips the character already handled with the '%', which would otherwise be printed
        // twice.
        if (next != '\0')
            ++i;
    }
    // The loop tests the length only before each step, so an inserted number can run past the
    // limit and is cut here.
    CutTo(out, size);
    return out;
}

std::string FormatPositionText(const SonarDataHeader& header, int dLat, int dLon)
{
    // Added in 64 bits so that an offset cannot overflow a coordinate near the 32-bit limit.
    const std::int64_t y = static_cast<std::int64_t>(header.GroupCoordY) + dLat;
    const std::int64_t x = static_cast<std::int64_t>(header.GroupCoordX) + dLon;
    return FormatMinutes(y, 'N', 'S') + " " + FormatMinutes(x, 'E', 'W');
}

std::string FormatTimeText(const SonarDataHeader& header)
{
    // A year of zero selects the header's own clock fields, and the date is left out.
    if (header.NMEAYear == 0)
        return Fmt("(%02d:%02d:%02d)", header.Hour, header.Minute, header.Second);
    const int leap = header.NMEAYear % 4 == 0 ? 1 : 0;
    int month = 0, day = 0;
    if (header.NMEADay >= 1 && header.NMEADay <= MonthStart[leap][12]) {
        month = 1;
        // Finds the month whose range holds the day of the year. Day 60 of 2024 stops at month 2,
        // and 60 - 31 gives 29 February; in 2023 it passes 59 and gives 1 March. A day outside the
        // year skips this and prints 00/00.
        while (month < 12 && header.NMEADay > MonthStart[leap][month])
            ++month;
        day = header.NMEADay - MonthStart[leap][month - 1];
    }
    return Fmt("(%02d:%02d:%02d %02d/%02d/%02d)", header.NMEAHour, header.NMEAMinute, header.NMEASecond, month, day,
               header.NMEAYear % 100);
}

std::string FormatSpeedText(const SonarDataHeader& header)
{
    return Fmt("(%3.1fkt %dd)", header.NMEASpeed / 10.0, header.NMEACourse);
}

std::string FormatAttitudeText(const SonarDataHeader& header, int waterSoundSpeed)
{
    if (!(header.ValidityFlags & nerivade::ValidityGroundRangeAltitude))
        return "No Pitch Roll";
    double heave = 0;
    if (header.SampleIntervalInNS > 0) {
        // Turns the sample count into time and then into a one-way distance. An interval of 20000
        // ns is 50000 samples a second, so 100 samples last 0.002 s, which at 1500 m/s and halved
        // is 1.5 m. A non-positive interval leaves heave at 0.
        const double rate = 1e9 / header.SampleIntervalInNS;
        heave = waterSoundSpeed * 0.5 * (header.HeaveCompensationSamples / rate);
    }
    // Pitch and roll count 32768 as 180 degrees, so 8192 prints as 45.00. Heading is in hundredths
    // of a degree.
    return Fmt("P %5.2f R %5.2f H %6.3f C %2.1f", header.Pitch * 180.0 / 32768.0, header.Roll * 180.0 / 32768.0, heave,
               header.Heading100Degrees / 100.0);
}

std::string FormatAlertText(std::uint32_t alerts)
{
    // Names appear in table order, not bit order. AlertAudible has no row, so on its own it adds
    // no name.
    static constexpr struct {
        std::uint32_t bit;
        const char* name;
    } Names[] = {
        {AlertRoll, " ROLL"},       {AlertPitch, " PITCH"},         {AlertAltitude, " ALT"},
        {AlertHot, " HOT"},         {AlertLeak, " LEAK"},           {AlertDisk, " DISK"},
        {AlertNav, " NAV"},         {AlertAdcClip, " ADCCLIP"},     {AlertOverflow, " OVERFLOW"},
        {AlertNoPitchRoll, " NOPITCHROLL"}, {AlertNoSoundSpeed, " NOSVS"}, {AlertNoPressure, " NOPRESSURE"},
    };
    std::string out = "ALERTS: ";
    bool any = false;
    for (const auto& n : Names) {
        if (alerts & n.bit) {
            out += n.name;
            any = true;
        }
    }
    if (!any)
        out += " No Alerts";
    return out;
}

std::string UpdateAlertPane(std::uint32_t alerts) { return alerts ? FormatAlertText(alerts) : std::string(); }

SonarStatusFields ReadSonarStatusRecord(std::span<const std::uint8_t> record)
{
    constexpr std::size_t OverflowsAt = 0, BottleAt = 44, AmbientAt = 48, SupplyAt = 52;
    SonarStatusFields f;
    // Supply is the last field read, so this one test for 56 bytes covers the other offsets too.
    if (record.size() < SupplyAt + 4)
        return f;
    f.Overflows = nerivade::LeReadI32(record, OverflowsAt);
    f.BottomMilliDegC = nerivade::LeReadI32(record, BottleAt);
    f.AmbientMilliDegC = nerivade::LeReadI32(record, AmbientAt);
    f.SupplyMilliVolts = nerivade::LeReadI32(record, SupplyAt);
    return f;
}

std::string FormatStatusLine(const SonarStatusSnapshot& s, const StatusCustomBlock& custom, const StatusLineContext& c)
{
    const std::uint32_t flags = static_cast<std::uint32_t>(custom.Flags);
    // Channel numbers come from the context and index the snapshot's arrays, so each is checked
    // before use.
    auto channelOk = [](int ch) { return ch >= 0 && ch < SonarStatusSnapshot::Channels; };
    std::string out;
    if (flags & ItemPosition)
        out += s.PositionText + " | ";
    if (flags & ItemSpeed)
        out += s.SpeedText + " | ";
    if (flags & ItemTime)
        out += s.TimeText + " | ";
    static constexpr const char* PingNames[3] = {"SB %d | ", "SL %d | ", "SH %d | "};
    static constexpr const char* SignalNames[3] = {"SBS ", "SLS ", "SHS "};
    for (int e = 0; e < 3; ++e) {
        const std::vector<int>& channels = c.SubsystemChannels[static_cast<std::size_t>(e)];
        // The shift moves to the next subsystem's bit: e = 2 tests bit 15. Only the first channel
        // of the subsystem supplies the ping number.
        if ((flags & (ItemPing0 << e)) && !channels.empty() && channelOk(channels[0]))
            out += Fmt(PingNames[e], static_cast<int>(s.PingNumber[static_cast<std::size_t>(channels[0])]));
    }
    for (int e = 0; e < 3; ++e) {
        if (!(flags & (ItemSignal0 << e)))
            continue;
        out += SignalNames[e];
        for (int ch : c.SubsystemChannels[static_cast<std::size_t>(e)]) {
            if (!channelOk(ch))
                continue;
            // Full scale reads "MAX" instead of 1000, which keeps the usual reading at three
            // digits: a peak of 16384 prints "500 ".
            const int permille = SignalPermille(s.ADCMax[static_cast<std::size_t>(ch)]);
            out += permille >= 1000 ? std::string("MAX ") : Fmt("%03d ", permille);
        }
        out += "| ";
    }
    if ((flags & ItemGain) && !c.SubsystemChannels[0].empty() && channelOk(c.SubsystemChannels[0][0]))
        out += Fmt("SBG %d | ", s.ADCGain[static_cast<std::size_t>(c.SubsystemChannels[0][0])]);
    if (flags & ItemAttitude)
        out += s.AttitudeText + " | ";
    if (flags & ItemGaps)
        out += Fmt("OF:%d | ", s.GapCount);
    if (flags & ItemMark)
        out += Fmt("M %d | ", s.MarkNumber);
    if (flags & ItemDepth)
        out += Fmt("%4.1f M | ", s.DepthmM / 1000.0);
    // Depth is divided by 1000 before the range in metres is added: 12000 with a range of 30 gives
    // "42.0 MT". Without a range, the depth stands alone.
    if (flags & ItemDepthPlusRange)
        out += Fmt("%4.1f MT | ", s.DepthmM / 1000.0 + c.Display0RangeM.value_or(0.0));
    if (flags & ItemPressure)
        out += Fmt("%4.1f PSI | ", s.PressurePSI1000 / 1000.0);
    if (flags & ItemCtd) {
        using S = SonarStatusSnapshot;
        // The mark changes after every 25 counts, so 0 to 24 show "x" and 25 to 49 show "+". A
        // mark that stops changing shows that the count stands still.
        out += (s.CtdCount / 25) % 2 ? "+ " : "x ";
        // Each bit of the CTD flags admits one reading, so a value whose bit is clear is left out
        // instead of shown as zero.
        const std::int32_t ctdFlags = s.CtdValue(S::CtdFlags);
        if (ctdFlags & 1)
            out += Fmt("PSI %4.1f ", s.CtdValue(S::CtdPressure) / 1000.0);
        if (ctdFlags & 2)
            out += Fmt("degC %4.1f ", s.CtdValue(S::CtdTemperature) / 1000.0);
        if (ctdFlags & 16)
            out += Fmt("SVS %4d ", s.CtdValue(S::CtdSoundSpeed) / 1000);
        if (ctdFlags & 4)
            out += Fmt("SAL %4.1f ", s.CtdValue(S::CtdSalinity) / 1000.0);
        if (ctdFlags & 8)
            out += Fmt("CON %4.1f ", s.CtdValue(S::CtdConductivity) / 1000.0);
        out += "| ";
    }
    if (flags & ItemSoundSpeed)
        out += Fmt("%d M/S | ", s.SoundSpeed);
    if (flags & ItemTemperature)
        out += Fmt("%4.1f C | ", s.Temperature10 / 10.0);
    if (flags & ItemReflection)
        out += Fmt("RC %5.2f | ", static_cast<double>(c.ReflectionCoefficient));
    if (flags & ItemBottleTemperature)
        out += Fmt("%4.1f BC | ", s.BottleTemperature10 / 10.0);
    // Values and field settings are matched by index: entry i of the snapshot is printed with
    // label i. The channel setting is not consulted here.
    for (int i = 0; i < StatusCustomBlock::Fields; ++i) {
        const StatusCustomField& f = custom.Custom[static_cast<std::size_t>(i)];
        if (f.Enable)
            out += FormatCustomValue(s.CustomValue[static_cast<std::size_t>(i)], f.Label) + " | ";
    }
    if (flags & ItemSonarStatus)
        out += Fmt("OF=%d 48V=%3.1f AMB=%3.1fC BOT=%3.1fC | ", c.Sonar.Overflows, c.Sonar.SupplyMilliVolts / 1000.0,
                   c.Sonar.AmbientMilliDegC / 1000.0, c.Sonar.BottomMilliDegC / 1000.0);
    if (out.empty())
        return "NO SELECTED STATUS";
    return out;
}

std::string FormatCursorReadout(std::size_t size, const SonarDataCacheElement* line, const StatusCustomBlock& custom,
                                const CursorReadoutContext& c)
{
    std::string out;
    if (!line) {
        out = "NO DATA";
        CutTo(out, size);
        return out;
    }
    SonarDataHeader h;
    h.Read(line->header);
    const std::uint32_t flags = static_cast<std::uint32_t>(custom.Flags);
    const std::size_t max = size > 0 ? size - 1 : 0;
    bool full = false;
    // Items go in whole or not at all. With a size of 80 the limit is 79, so after 70 characters
    // an item of 12 is dropped. From then on full also blocks shorter items, so the readout never
    // has a gap in the middle.
    auto add = [&](const std::string& item) {
        if (full)
            return;
        if (out.size() + item.size() > max) {
            full = true;
            return;
        }
        out += item;
    };
    const double rate = h.SampleIntervalInNS > 0 ? 1e9 / h.SampleIntervalInNS : 0.0;
    if (flags & ItemPosition) {
        int dLat = 0, dLon = 0;
        // The correction is optional, and calling an empty std::function would throw. Without it
        // the position is printed uncorrected.
        if (c.AntennaOffset)
            c.AntennaOffset(line->header, dLat, dLon);
        add(FormatPositionText(h, dLat, dLon) + " | ");
    }
    if (flags & ItemSpeed)
        add(FormatSpeedText(h) + " | ");
    if (flags & ItemTime)
        add(FormatTimeText(h) + " | ");
    // The line belongs to a single channel, so any of the three subsystem bits brings up its one
    // ping number.
    if (flags & (ItemPing0 | ItemPing0 << 1 | ItemPing0 << 2))
        add(Fmt("Ping %u | ", h.PingNumber));
    if (flags & (ItemSignal0 | ItemSignal0 << 1 | ItemSignal0 << 2)) {
        const int permille = SignalPermille(h.ADCMax);
        add(permille >= 1000 ? std::string("Signal MAX | ") : Fmt("Signal %03d | ", permille));
    }
    if (flags & ItemPulseId)
        add(Fmt("ID %d | ", h.PulseID));
    if ((flags & ItemGain) && h.ChannelNumber == 0)
        add(Fmt("Gain %d | ", h.ADCGain));
    if (flags & ItemAttitude)
        add(FormatAttitudeText(h, c.WaterSoundSpeed) + " | ");
    if (flags & ItemMark)
        add(Fmt("Mark %u | ", h.MarkNumber20()));
    if (flags & ItemDepth)
        add(Fmt("%4.1f M | ", h.DepthmM / 1000.0));
    if (flags & ItemDepthPlusRange) {
        // The bottom sample becomes a range through half the two-way travel time: sample 4000 at
        // 50000 a second is 0.08 s, or 60 m at 1500 m/s. A rate of 0 stands for an unusable
        // interval and avoids the division.
        const double range = rate > 0 ? line->bottomSample / rate * c.WaterSoundSpeed * 0.5 : 0.0;
        add(Fmt("%4.1f MT | ", h.DepthmM / 1000.0 + range));
    }
    if (flags & ItemPressure)
        add(Fmt("%4.1f PSI | ", h.PressurePSI1000 / 1000.0));
    // lround has no defined result for NaN or infinity, so such a speed is shown as 0.
    if (flags & ItemSoundSpeed)
        add(Fmt("%d M/S | ", static_cast<int>(std::lround(std::isfinite(h.SoundSpeed) ? h.SoundSpeed : 0.0f))));
    if (flags & ItemTemperature)
        add(Fmt("%4.1f C | ", h.Temperature10DegC / 10.0));
    if (flags & ItemReflection)
        add(Fmt("RC %5.2f | ", static_cast<double>(line->reflectionCoefficient)));
    for (const StatusCustomField& f : custom.Custom) {
        // A channel of -1 lets the field appear on lines of every channel; otherwise it shows only
        // on lines of its own.
        if (!f.Enable || (f.Channel != -1 && f.Channel != h.ChannelNumber))
            continue;
        // The value is read from this line's header, not from the snapshot, so it belongs to the
        // ping under the cursor. A field outside the header adds no item.
        if (auto v = ReadCustomField(line->header, f.Field))
            add(FormatCustomValue(*v, f.Label) + " | ");
    }
    return out;
}

} // namespace vantu
