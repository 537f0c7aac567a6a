/*
 * Turns header values and settings into the short texts shown to the operator. Small formatters
 * each build one piece, and two assemblers join the selected pieces with " | ": FormatStatusBar
 * works from a snapshot whose position, speed, time and attitude are already text, while
 * FormatPingStatus formats those straight from a ping's header. The two treat lack of room
 * differently: the status bar is built whole and then cut, whereas the ping read-out stops at the
 * first item that does not fit. Nothing here keeps state between calls.
 */
#include "subbottom/StatusTexts.h"

#include "core/FormatText.h"
#include "core/LittleEndian.h"
#include "core/SonarDataHeader.h"
#include "recording/clock/ClockKeeping.h"
#include "subbottom/DisplayRecord.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace subbottom {

using nerivade::FormatText;
using nerivade::SonarDataHeader;

namespace {

// Degrees for one count of a signed 16-bit angle: 16384 counts are 90 degrees.
constexpr double AngleUnit = 180.0 / 32768.0;
constexpr std::int32_t UnitsPerDegree = 600000; // 1/10000 minute
// The '|' that ends a custom label's head is sought only within this many characters.
constexpr std::size_t LabelScan = 100;
// Passed to FormatCustomField by both assemblers, so a custom item is at most 39 characters before
// its separator.
constexpr std::size_t CustomCapacity = 40;
// Highest field number a custom field may name; ReadCustomField still checks that the whole value
// fits.
constexpr int LastFieldOffset = 239;
constexpr const char* Separator = " | ";
constexpr const char* MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Lays the header out as bytes again, so that custom fields and the annotation can be read by
// offset.
std::array<std::uint8_t, SonarDataHeader::Size> Bytes(const SonarDataHeader& header)
{
    std::array<std::uint8_t, SonarDataHeader::Size> bytes{};
    header.Write(bytes);
    return bytes;
}

// The magnitude must not be negative; the sign comes apart from it because a corrected position
// may lie on the other side of zero from its hemisphere letter. 25530000 units are 42 whole
// degrees with 330000 left over, so the text is "(N 42:33.0000)".
std::string Angle(char positive, char negative, bool isNegative, std::int64_t magnitude)
{
    const auto degrees = static_cast<int>(magnitude / UnitsPerDegree);
    const double minutes = static_cast<double>(magnitude % UnitsPerDegree) * 0.0001;
    return FormatText("(%c %d:%07.4f)", isNegative ? negative : positive, degrees, minutes);
}

std::string LatitudeLongitude(std::int64_t y, std::int64_t x, bool south, bool west)
{
    // The absolute value is taken in 64 bits, where even the lowest 32-bit coordinate has a
    // positive counterpart.
    return Angle('N', 'S', south, std::llabs(y)) + Angle('E', 'W', west, std::llabs(x));
}

// The frequency item of the status line and the read-out.
std::string PulseInfo(int start, int end, int sweep)
{
    // Frequencies count 10 Hz, so 100 is one kHz. The start alone picks the form: 400 and 2400
    // give "4 - 24 kHz", 450 and 2400 give "4.5 - 24.0 kHz".
    if (start % 100 == 0)
        return FormatText("%d - %d kHz %d ms | ", start / 100, end / 100, sweep);
    return FormatText("%3.1f - %3.1f kHz %d ms | ", start * 0.01, end * 0.01, sweep);
}

// Scales a peak to thousandths of 32767: 16384 gives 500 and 32767 gives 1000, which both
// assemblers print as MAX. The product is formed in 64 bits so that a large peak cannot overflow
// it.
int Signal(int peak) { return static_cast<int>(static_cast<std::int64_t>(peak) * 1000 / 32767); }

// A number of the label's head, as "%f" or "%d" reads it; false when none.
bool ReadNumber(const char*& at, double& value)
{
    char* end = nullptr;
    const double v = std::strtod(at, &end);
    // strtod leaves the end at the start when it finds no number; the value then keeps the default
    // the caller put there.
    if (end == at)
        return false;
    value = v;
    at = end;
    return true;
}

} // namespace

std::string FormatPositionText(int units, std::int32_t y, std::int32_t x)
{
    switch (units) {
    case 2:
        return LatitudeLongitude(y, x, y < 0, x < 0);
    case 1:
        // x is printed first although y comes first in the parameters.
        return FormatText("(X: %.3f Y: %.3f)", x * 0.001, y * 0.001);
    case 3:
        return FormatText("(X: %.1f Y: %.1f)", x * 0.1, y * 0.1);
    default:
        return "(No Nav)";
    }
}

std::string FormatPingPositionText(const SonarDataHeader& header, const AntennaCorrection& correction)
{
    // The correction is in minutes of arc, so it applies to latitude and longitude only; metric
    // positions and calls without a correction print the header's values unchanged.
    if (header.CoordUnits != 2 || !correction)
        return FormatPositionText(header.CoordUnits, header.GroupCoordY, header.GroupCoordX);
    double dLat = 0.0, dLon = 0.0;
    correction(header, dLat, dLon);
    // The clamp keeps the conversion to an integer within range however large the correction; the
    // fraction is dropped towards zero.
    auto trunc = [](double v) { return static_cast<std::int64_t>(std::clamp(v, -4e12, 4e12)); };
    const std::int64_t y = trunc(header.GroupCoordY + dLat);
    // The longitude correction is subtracted while the latitude correction is added, a sign
    // convention that a correction function has to follow.
    const std::int64_t x = trunc(header.GroupCoordX - dLon);
    // The hemispheres are those of the uncorrected position.
    return LatitudeLongitude(y, x, header.GroupCoordY < 0, header.GroupCoordX < 0);
}

int DayOfYearToMonth(int dayOfYear, int year, int& dayOfMonth)
{
    return nerivade::TimeDayOfYearToMonthDay(dayOfYear, year, dayOfMonth);
}

std::string FormatDateTimeText(const SonarDataHeader& header, int timeSource)
{
    int year = header.Year, day = header.Day;
    int hour = header.Hour, minute = header.Minute, second = header.Second;
    // Time and date are chosen separately: the navigation time is taken whatever it holds, but its
    // date only with a nonzero year, since otherwise the sonar computer's date stays.
    if (timeSource != 1) {
        hour = header.NMEAHour;
        minute = header.NMEAMinute;
        second = header.NMEASecond;
        if (header.NMEAYear != 0) {
            year = header.NMEAYear;
            day = header.NMEADay;
        }
    }
    int dayOfMonth = 0;
    const int month = DayOfYearToMonth(day, year, dayOfMonth);
    // Keeps the index into MonthNames within 0..11 and gives an impossible date a fixed text.
    if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31)
        return "(inv 00 00  00:00:00)";
    return FormatText("(%s %02d, %02d  %02d:%02d:%02d)", MonthNames[month - 1], dayOfMonth, year % 100, hour, minute,
                      second);
}

std::string FormatSpeedText(const SonarDataHeader& header)
{
    // Only both values at zero count as no data; a zero speed with a nonzero course is still
    // printed.
    if (header.NMEASpeed == 0 && header.NMEACourse == 0)
        return "(No Speed)";
    return FormatText("(%3.1fkt %dd)", header.NMEASpeed * 0.1, static_cast<int>(header.NMEACourse));
}

std::string FormatAttitudeText(const SonarDataHeader& header)
{
    // The value is taken as signed 16 bits, so a stored 65036 reads as -500 and prints as -0.50.
    const auto heave = static_cast<std::int16_t>(header.HeaveCompensationSamples);
    return FormatText("P %5.2f R %5.2f H %5.2f C %2.1f", header.Pitch * AngleUnit, header.Roll * AngleUnit,
                      heave * 0.001, header.Heading100Degrees * 0.01);
}

bool AppendBounded(std::string& buffer, std::string_view text, std::size_t capacity)
{
    // The length must stay below the capacity, not equal it: with a capacity of 8, seven
    // characters fit into an empty buffer and eight do not.
    if (buffer.size() + text.size() >= capacity)
        return false;
    buffer += text;
    return true;
}

void AppendAnnotationText(std::string& buffer, std::string_view annotation)
{
    buffer += "A ";
    const std::string_view shown = annotation.substr(0, std::min(annotation.size(), SonarStatusSnapshot::AnnotationMax));
    buffer += shown.empty() ? std::string_view("-") : shown;
    buffer += Separator;
}

// With raw 234 the label "0.1,0,5,1|Temp % C" gives 234 * 0.1 + 0 = 23.4, printed five wide with
// one decimal as " 23.4", so the text is "Temp  23.4 C".
std::string FormatCustomField(std::int32_t raw, std::string_view label, std::size_t capacity)
{
    const std::size_t scan = std::min(label.size(), LabelScan);
    const std::size_t bar = label.substr(0, scan).find('|');
    // Without a bar there is no text part to show, and a capacity of zero would make capacity - 1
    // wrap round below.
    if (bar == std::string_view::npos || capacity == 0)
        return {};
    // The head: scale, offset, width, decimals, each after a comma; the
    // first that is missing ends the reading.
    const std::string head(label.substr(0, bar));
    // Defaults for scale, offset, width and decimals. The head "2" changes only the scale, and an
    // empty head shows the raw number.
    double numbers[4] = {1.0, 0.0, 2.0, 0.0};
    const char* at = head.c_str();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*at != ',')
                break;
            ++at;
        }
        // An empty place ends the reading too: in "2,,5" the scale is 2, while offset, width and
        // decimals keep their defaults.
        if (!ReadNumber(at, numbers[i]))
            break;
        if (i >= 2)
            numbers[i] = std::trunc(numbers[i]);
    }
    // Width and decimals come from the operator's label, so both are held to 0..10 to bound the
    // length of the number.
    const int width = static_cast<int>(std::clamp(numbers[2], 0.0, 10.0));
    const int decimals = static_cast<int>(std::clamp(numbers[3], 0.0, 10.0));
    const double value = raw * numbers[0] + numbers[1];
    const std::string shown = FormatText("%*.*f", width, decimals, value);
    std::string out;
    const std::string_view text = label.substr(bar + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            out += text[i];
        else if (i + 1 < text.size() && text[i + 1] == '%')
            out += '%', ++i;
        else
            out += shown;
    }
    if (out.size() > capacity - 1)
        out.resize(capacity - 1);
    return out;
}

std::optional<std::int32_t> ReadCustomField(std::span<const std::uint8_t> header, int field)
{
    if (field < 0 || field > LastFieldOffset)
        return std::nullopt;
    // The lowest bit of the field number is the width flag and the rest is the offset: 91 reads
    // bytes 90 and 91, 90 reads bytes 90 to 93.
    const auto at = static_cast<std::size_t>(field & ~1);
    const std::size_t width = (field & 1) ? 2 : 4;
    const std::size_t room = std::min(header.size(), SonarDataHeader::Size);
    if (at + width > room)
        return std::nullopt;
    if (field & 1)
        return nerivade::LeReadI16(header, at);
    return nerivade::LeReadI32(header, at);
}

std::string HeaderAnnotation(std::span<const std::uint8_t> header)
{
    constexpr std::size_t At = 90;
    if (header.size() < At)
        return {};
    // The search for the closing zero stops at the end of the span, so a text that fills its room
    // needs no terminator. A span of exactly 90 bytes gives an empty text.
    const std::size_t room = std::min(SonarStatusSnapshot::AnnotationMax, header.size() - At);
    const auto* text = reinterpret_cast<const char*>(header.data() + At);
    return std::string(text, strnlen(text, room));
}

std::string FormatStatusBar(const SonarStatusSnapshot& s, const StatusSettings& settings,
                            const StatusLineContext& context, std::size_t size)
{
    std::string out;
    const int flags = settings.SUBFlags;
    const int first = context.SubsystemChannelOffset;
    // Ping number and gain index the snapshot's arrays with this channel, so both items are left
    // out when the offset is outside them.
    const bool firstValid = first >= 0 && first < SonarStatusSnapshot::Channels;
    auto item = [&out](const std::string& text) { out += text + Separator; };
    if (settings.LatLong)
        item(s.PositionText);
    if (settings.CourseSpeed)
        item(s.CourseSpeedText);
    if (settings.Time)
        item(s.DateTimeText);
    if (flags & ItemPulseId)
        out += FormatText("SBID %d | ", s.PulseId);
    if (flags & ItemPulseInfo)
        out += PulseInfo(s.StartFrequency, s.EndFrequency, s.SweepLength);
    if ((flags & ItemPingNumber) && firstValid)
        out += FormatText("SB %d | ", s.PingNumber[static_cast<std::size_t>(first)]);
    if (settings.KP)
        out += FormatText("KP: %7.3f KM | ", static_cast<double>(s.KP));
    if (flags & ItemSignal) {
        out += "SBS ";
        for (int k = 0; k < context.InputChannels && k < SonarStatusSnapshot::Channels; ++k) {
            // A channel outside the arrays is skipped rather than ending the loop, so an offset of
            // -1 still shows channel 0 at k = 1.
            const int c = first + k;
            if (c < 0 || c >= SonarStatusSnapshot::Channels)
                continue;
            const int signal = Signal(s.ConverterPeak[static_cast<std::size_t>(c)]);
            out += signal >= 1000 ? std::string("MAX ") : FormatText("%03d ", signal);
        }
        out += "| ";
    }
    if ((flags & ItemGain) && firstValid)
        out += FormatText("SBG %d | ", s.ConverterGain[static_cast<std::size_t>(first)]);
    if (settings.PitchRoll)
        item(s.AttitudeText);
    if (settings.Overflow)
        out += FormatText("OF:%d | ", s.MissedPings);
    if (settings.Mark)
        out += FormatText("M %d | ", s.MarkNumber);
    if (settings.Annotation)
        AppendAnnotationText(out, s.MarkAnnotation);
    if (settings.DepthEstimate)
        out += FormatText("%4.1f M | ", s.Depth * 0.001);
    if (settings.Pressure)
        out += FormatText("%4.1f PSI | ", s.Pressure * 0.001);
    if (settings.ReflectionCoef)
        out += FormatText("RC %4.1f | ", static_cast<double>(context.ReflectionCoefficient));
    if (settings.Temperature)
        out += FormatText("%4.1f C | ", s.Temperature * 0.1);
    for (int n = 0; n < StatusSettings::CustomFields; ++n) {
        const StatusCustomField& f = settings.Custom[static_cast<std::size_t>(n)];
        if (f.Enable)
            item(FormatCustomField(s.CustomValue[static_cast<std::size_t>(n)], f.Label, CustomCapacity));
    }
    // Tested before the cut, so that the notice is cut to size like any other text.
    if (out.empty())
        out = "NO SELECTED STATUS";
    // Returning here keeps size - 1 from wrapping round.
    if (size == 0)
        return {};
    if (out.size() > size - 1)
        out.resize(size - 1);
    return out;
}

std::string FormatPingStatus(std::size_t capacity, const DisplayRecord* ping, const DisplayRecord* mark,
                             const StatusSettings& settings, const AntennaCorrection& correction)
{
    std::string out;
    if (!ping) {
        // Needs a capacity of at least 8; with less the read-out is empty.
        AppendBounded(out, "NO DATA", capacity);
        return out;
    }
    const SonarDataHeader& h = ping->header;
    const auto bytes = Bytes(h);
    const int flags = settings.SUBFlags;
    // Multiplying an item's bit by this repeats it in the three low bytes: ItemSignal, 4, becomes
    // 0x040404, so the bit set in any of those bytes selects the item.
    constexpr int Any = 0x010101;
    // Each item in turn; the first that does not fit ends the read-out.
    auto add = [&](const std::string& text) { return AppendBounded(out, text, capacity); };
    auto with = [](std::string text) { return text + Separator; };
    // The pattern of the items below: one that is not selected is passed over, while a selected
    // one that does not fit returns what has been gathered so far.
    if (settings.LatLong && !add(with(FormatPingPositionText(h, correction))))
        return out;
    if (settings.CourseSpeed && !add(with(FormatSpeedText(h))))
        return out;
    if (settings.Time && !add(with(FormatDateTimeText(h, settings.TimeSource))))
        return out;
    if ((flags & ItemPulseId) && !add(FormatText("SBID %d | ", static_cast<int>(h.PulseID))))
        return out;
    if ((flags & (ItemPulseInfo * Any)) && !add(PulseInfo(h.StartFreq10Hz, h.EndFreq10Hz, h.SweepLengthMS)))
        return out;
    if ((flags & (ItemPingNumber * Any)) && !add(FormatText("Ping %u | ", h.PingNumber)))
        return out;
    if (settings.KP && !add(FormatText("KP: %7.3f KM | ", static_cast<double>(h.KP))))
        return out;
    if (flags & (ItemSignal * Any)) {
        const int signal = Signal(h.ADCMax);
        if (!add(signal >= 1000 ? std::string("Signal MAX | ") : FormatText("Signal %03d | ", signal)))
            return out;
    }
    if ((flags & ItemPingNumber) && h.ChannelNumber == 0 && !add(FormatText("Gain %d | ", static_cast<int>(h.ADCGain))))
        return out;
    if (settings.PitchRoll && !add(with(FormatAttitudeText(h))))
        return out;
    if (mark) {
        if (settings.Mark && !add(FormatText("M %d | ", static_cast<int>(mark->header.MarkNumber))))
            return out;
        if (settings.Annotation) {
            // Built apart first, because AppendAnnotationText checks no capacity; the item then
            // goes in whole or not at all.
            std::string annotation;
            AppendAnnotationText(annotation, HeaderAnnotation(Bytes(mark->header)));
            if (!add(annotation))
                return out;
        }
    }
    if (settings.DepthEstimate && !add(FormatText("%4.1f M | ", h.DepthmM * 0.001)))
        return out;
    if (settings.ReflectionCoef && !add(FormatText("RC %4.1f | ", static_cast<double>(ping->reflectionCoefDb))))
        return out;
    if (settings.Pressure && !add(FormatText("%4.1f PSI | ", h.PressurePSI1000 * 0.001)))
        return out;
    if (settings.Temperature && !add(FormatText("%4.1f C | ", h.Temperature10DegC * 0.1)))
        return out;
    for (const StatusCustomField& f : settings.Custom) {
        // A field belongs to one channel, or to every channel when its number is -1.
        if (!f.Enable || (f.Channel != h.ChannelNumber && f.Channel != -1))
            continue;
        const std::optional<std::int32_t> value = ReadCustomField(bytes, f.Field);
        // A field number outside the header only drops this item, and the later ones still follow.
        if (value && !add(with(FormatCustomField(*value, f.Label, CustomCapacity))))
            return out;
    }
    return out;
}

} // namespace subbottom
