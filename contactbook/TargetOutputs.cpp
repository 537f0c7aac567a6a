/*
 * Turns a saved target into its output files: log lines in ASCII and Excel form, an HTML page, a
 * JPEG, a TIFF cut-out, and an export record with a matching NMEA style sentence. The text writers
 * take the navigation from the target's key line through ReadKey, and its units code decides
 * between metric and angle texts. The picture comes from the picture_ callback, and failures of
 * the append-only logs go to report_. WriteExportImage must run before WriteExportRecord, because
 * it sets the magnification and the image flag that the record reads.
 */
#include "contactbook/TargetOutputs.h"

#include "contactbook/ContactbookSettings.h"
#include "contactbook/Target.h"
#include "contactbook/TargetGeometry.h"
#include "contactbook/TargetReception.h"
#include "core/LittleEndian.h"
#include "navigation/NmeaOutput.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/profile/WindowsPath.h"
#include "recording/clock/ClockKeeping.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace contactbook {

namespace {

// Attitude is a signed 16-bit value whose full scale is 180 degrees, so 16384 reads as 90.
constexpr double kAttitudeUnit = 180.0 / 32768.0;

// Formats into the stack buffer first and goes to the heap only when the text does not fit. A
// format error gives an empty string.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second try needs its own copy. That copy must be
    // ended on every path out.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(again);
        return out;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        // One byte more for the terminating zero vsnprintf writes; the resize after it takes that
        // byte off again.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

// The key line's fields the writers read.
struct KeyFields {
    bool port = false;
    std::int32_t ping = 0, x = 0, y = 0, altitudeMm = 0;
    std::int16_t units = 0, year = 0, day = 0, pitch = 0, roll = 0;
    std::uint16_t heading = 0;
    std::int16_t fixHour = 0, fixMinute = 0, fixSecond = 0, course = 0, speed = 0, fixDay = 0, fixYear = 0;
};

// Picks the fields from fixed little-endian offsets of the line's data header. The values stay
// raw: x and y are scaled by the units code, speed is in tenths and heading in hundredths, and
// each writer does its own scaling.
KeyFields ReadKey(const SonarLine& key)
{
    using namespace nerivade;
    const auto& d = key.dataHeader;
    KeyFields k;
    k.port = key.Channel() == 0;
    k.ping = LeReadI32(d, 8);
    k.x = LeReadI32(d, 80);
    k.y = LeReadI32(d, 84);
    k.units = LeReadI16(d, 88);
    k.altitudeMm = LeReadI32(d, 144);
    k.year = LeReadI16(d, 156);
    k.day = LeReadI16(d, 158);
    k.heading = LeRead16(d, 172);
    k.pitch = LeReadI16(d, 174);
    k.roll = LeReadI16(d, 176);
    k.fixHour = LeReadI16(d, 186);
    k.fixMinute = LeReadI16(d, 188);
    k.fixSecond = LeReadI16(d, 190);
    k.course = LeReadI16(d, 192);
    k.speed = LeReadI16(d, 194);
    k.fixDay = LeReadI16(d, 196);
    k.fixYear = LeReadI16(d, 198);
    return k;
}

// Codes 1 and 3 are metric; the position helpers here treat other codes as angles.
bool Metric(int units) { return units == 1 || units == 3; }
// Call it for metric codes only. An x of 123456 is 123.456 under code 1 and 12345.6 under code 3.
double KeyDivisor(int units) { return units == 1 ? 1000.0 : 10.0; }

using Angle = AngleParts;
Angle SplitTarget(double v) { return SplitTargetAngle(v); }
Angle SplitKey(std::int32_t v) { return SplitKeyAngle(v); }

// The west form of a key line gives the degrees four places instead of three, so that text is one
// character wider than the target's.
std::string LogLon(Angle a, bool keyLine)
{
    if (!a.negative)
        return Format("%3d:%07.4f E", a.degrees, a.minutes);
    return keyLine ? Format("%4d:%07.4f W", a.degrees, a.minutes) : Format("%3d:%07.4f W", a.degrees, a.minutes);
}

std::string LogLat(Angle a) { return Format(a.negative ? "%3d:%07.4f S" : "%3d:%07.4f N", a.degrees, a.minutes); }

// Degrees and minutes run together as in NMEA: 12 degrees 5.5 minutes south becomes 1205.5000,S,
// with the comma included.
std::string ExportLat(Angle a) { return Format(a.negative ? "%02d%07.4f,S," : "%02d%07.4f,N,", a.degrees, a.minutes); }
std::string ExportLon(Angle a) { return Format(a.negative ? "%03d%07.4f,W," : "%03d%07.4f,E,", a.degrees, a.minutes); }

struct PositionTexts {
    std::string x, y;  // X or longitude, Y or latitude
};

// The target's metric position is printed undivided, unlike the key line's, which needs
// KeyDivisor. The Excel form is signed decimal degrees: -45000000 / 600000 gives -75.00000.
PositionTexts TargetLogTexts(const target& t, int units, bool excel)
{
    if (Metric(units))
        return {Format(" % 10.2f", t.positionX), Format(" % 11.2f", t.positionY)};
    if (excel)
        return {Format("%10.5f", t.positionX / 600000.0), Format("%10.5f", t.positionY / 600000.0)};
    return {LogLon(SplitTarget(t.positionX), false), LogLat(SplitTarget(t.positionY))};
}

PositionTexts KeyLogTexts(const KeyFields& k, bool excel)
{
    if (Metric(k.units))
        return {Format(" % 10.2f", k.x / KeyDivisor(k.units)), Format(" % 11.2f", k.y / KeyDivisor(k.units))};
    // The division is done in single precision, which holds 24 bits: 45000001 becomes 45000000
    // before it is divided.
    if (excel)
        return {Format("%10.5f", static_cast<double>(static_cast<float>(k.x) / 600000.0f)),
                Format("%10.5f", static_cast<double>(static_cast<float>(k.y) / 600000.0f))};
    return {LogLon(SplitKey(k.x), true), LogLat(SplitKey(k.y))};
}

// Latitude text then longitude text, export form.
std::string TargetExportTexts(const target& t, int units)
{
    // Each part ends with its own comma, so the formats that insert this text put none behind it.
    if (Metric(units))
        return Format("%.2f,Y,", t.positionY) + Format("%.2f,X,", t.positionX);
    return ExportLat(SplitTarget(t.positionY)) + ExportLon(SplitTarget(t.positionX));
}

std::string KeyExportTexts(const KeyFields& k)
{
    if (Metric(k.units))
        return Format("%.2f,Y,", k.y / KeyDivisor(k.units)) + Format("%.2f,X,", k.x / KeyDivisor(k.units));
    return ExportLat(SplitKey(k.y)) + ExportLon(SplitKey(k.x));
}

// Day, month and year of the key line's computer clock, or zeros.
struct Date {
    int day = 0, month = 0, year = 0;
};
// A day below 1 or a year up to 1990 counts as no date, and the record then shows zeros.
Date KeyDate(const KeyFields& k)
{
    Date d;
    if (k.day >= 1 && k.year > 1990) {
        // Returns the month and fills in the day of the month through the last argument.
        d.month = nerivade::TimeDayOfYearToMonthDay(k.day, k.year, d.day);
        d.year = k.year;
    }
    return d;
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Line ends inside a one-line field become blanks.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// Reads a fixed-size field that need not be terminated: it stops at the first zero or at the size,
// whichever comes first.
std::string Cut(const char* text, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && text[n])
        ++n;
    return std::string(text, n);
}

std::string ExportName(const target& t) { return Cut(t.exportBlock.name.data(), t.exportBlock.name.size()); }

// The mode should be a binary one, as the callers' bytes already hold their line ends.
bool WriteWhole(const std::string& path, const std::string& bytes, const char* mode)
{
    MakeFolderFor(path);
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close is tested first so that it runs even after a short write. It also flushes the
    // buffer, so a full disk may show up only here.
    return std::fclose(f) == 0 && ok;
}

// Expects bare line feeds; a text that already has CR LF would get a second CR.
std::string Crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

double AltitudeOf(const target& t) { return TargetAltitude(t); }

// Source 1 prints the course as a whole number; otherwise the heading is in hundredths, so 12345
// prints as 123.45.
std::string HeadingLogText(const KeyFields& k, int headingSource)
{
    return headingSource == 1 ? Format(" % 7i,", static_cast<int>(k.course)) : Format(" % 7.2f,", k.heading / 100.0);
}

} // namespace

// A target value (double) split into degrees and minutes.
AngleParts SplitTargetAngle(double v)
{
    // A positive value keeps its fraction, while a negative one is first cut to whole units.
    // 45123456.5 gives 75 degrees 12.34565 minutes; the same value below zero gives 75 degrees
    // 12.3456 minutes, marked negative.
    AngleParts a;
    if (v >= 0) {
        a.degrees = static_cast<int>(v / 600000.0);
        a.minutes = (v - a.degrees * 600000.0) / 10000.0;
    } else {
        a.negative = true;
        const double u = std::fabs(v);
        // Converting a double that does not fit into long long is undefined, so such a value
        // becomes 0. NaN also fails both comparisons and ends up here.
        const long long whole = u < 9e18 ? static_cast<long long>(u) : 0;
        a.degrees = static_cast<int>(whole / 600000);
        a.minutes = static_cast<double>(whole % 600000) / 10000.0;
    }
    return a;
}

// A key line value (integer) split by the integer rule.
AngleParts SplitKeyAngle(std::int32_t v)
{
    AngleParts a;
    // The sign is kept apart because the degrees alone can lose it: -300000 is 0 degrees 30
    // minutes, negative.
    a.negative = v < 0;
    // Widened first, since the lowest 32-bit value has no positive counterpart in 32 bits.
    const long long u = std::llabs(static_cast<long long>(v));
    a.degrees = static_cast<int>(u / 600000);
    a.minutes = static_cast<double>(u % 600000) / 10000.0;
    return a;
}

// Quotes are escaped too, because the result is also used inside a quoted attribute. One pass over
// the source text keeps the ampersands it adds from being escaped again.
std::string EscapeHtml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Text without a comma, quote or line end is returned as it is. Otherwise it is wrapped in quotes
// and inner quotes are doubled: 5" pipe becomes "5"" pipe".
std::string QuoteField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

TargetOutputs::TargetOutputs(ContactbookSettings& settings, std::function<PictureState()> picture)
    : settings_(settings), picture_(std::move(picture))
{
}

// The titles must keep the order and the conditions of the fields in FormatLogRecord, since
// nothing else ties the two together. A new column has to be added in both.
std::string TargetOutputs::FormatLogHeader(const target& t) const
{
    const SonarLine* key = t.KeyLine();
    // Without a key line the X and Y titles are used.
    const bool angles = key && ReadKey(*key).units == 2;
    const ContactbookSettings& s = settings_;
    std::string h = angles ? "\r\n Tgt ID,    Target Lon,    Target Lat,  Date & Time,"
                           : "\r\n Tgt ID,    Target X,     Target Y,  Date & Time,";
    h += " System Type,";
    if (s.ChannelOutput == 1) h += "   Channel,";
    if (s.LogLength == 1) h += "   Length,";
    if (s.LogWidth == 1) h += "    Width,";
    if (s.LogArea == 1) h += "     Area,";
    if (s.LogHeight == 1) h += "   Height,";
    if (s.LogShadowLength == 1) h += " Shdw Len,";
    if (s.LogShadowRange == 1) h += " Shdw Rng,";
    if (s.LogAltitude == 1) h += " Altitude,";
    if (s.LogGroundRange == 1) h += " G Range,";
    if (s.LogHeading == 1) h += " Heading,";
    if (s.LogSpeed == 1) h += "   Speed,";
    if (s.LogSonarPosition == 1)
        h += angles ? "        Nav Lon,       Nav Lat," : "       Nav X,        Nav Y,";
    if (s.LogSlantRange == 1) h += " S Range,";
    if (s.LogPingNumber == 1) h += " Ping Num,";
    if (s.LogWaterSpeed == 1) h += " W spd,";
    if (s.LogPitch == 1) h += "  Pitch,";
    if (s.LogRoll == 1) h += "   Roll,";
    if (s.LogNavigationOffsets == 1) h += " Hd Off,  P Off,  R Off, Aft Off, Stb Off,";
    if (s.LogFilename == 1) h += "  File Name,";
    if (s.LogRemarks == 1) h += "  Remarks,";
    return h + "\r\n";
}

// Returns an empty string for a target without a key line, because units, time and navigation come
// from there.
std::string TargetOutputs::FormatLogRecord(const target& t, bool excel) const
{
    const SonarLine* keyLine = t.KeyLine();
    if (!keyLine)
        return {};
    const KeyFields k = ReadKey(*keyLine);
    const ContactbookSettings& s = settings_;
    const bool sub = IsSubBottom(t);
    const PositionTexts tp = TargetLogTexts(t, k.units, excel);
    // The time is one run of year, day of the year, hour and minute: day 45 of 2021 at 09:07
    // prints as 20210450907.
    std::string r = Format("% 7d, %s, %s,  %04i%03i%02i%02i,%12s,", t.targetNumber, tp.x.c_str(), tp.y.c_str(),
                           k.fixYear, k.fixDay, k.fixHour, k.fixMinute, sub ? "Sub-Bottom" : "SideScan");
    const auto& m = t.measurements;
    // Ranges to port are written as negative numbers in the log.
    const double sign = k.port ? -1.0 : 1.0;
    if (s.ChannelOutput == 1) r += sub ? Blanks(11) : (k.port ? "      Port," : " Starboard,");
    if (s.LogLength == 1) r += Format("  % 7.2f,", m.length);
    if (s.LogWidth == 1) r += Format("  % 7.2f,", m.width);
    if (s.LogArea == 1) r += Format("  % 7.2f,", m.area);
    if (s.LogHeight == 1) r += sub ? Blanks(10) : Format("  % 7.2f,", m.height);
    if (s.LogShadowLength == 1) r += sub ? Blanks(10) : Format("  % 7.2f,", m.shadowLength);
    if (s.LogShadowRange == 1) r += sub ? Blanks(10) : Format("  % 7.2f,", m.shadowRange);
    if (s.LogAltitude == 1) r += Format("  % 7.1f,", AltitudeOf(t));
    if (s.LogGroundRange == 1) r += sub ? Blanks(10) : Format(" % 7.1f,", sign * t.groundRange);
    if (s.LogHeading == 1) r += HeadingLogText(k, s.HeadingSource);
    if (s.LogSpeed == 1) r += Format(" % 7.1f,", k.speed / 10.0);
    if (s.LogSonarPosition == 1) {
        const PositionTexts kp = KeyLogTexts(k, excel);
        r += Format(" %s, %s,", kp.x.c_str(), kp.y.c_str());
    }
    if (s.LogSlantRange == 1) r += sub ? Blanks(10) : Format(" % 7.1f,", sign * t.slantRange);
    // The ping is read as signed but printed as unsigned, so -1 shows as 4294967295.
    if (s.LogPingNumber == 1) r += Format(" % 8lld,", static_cast<long long>(static_cast<std::uint32_t>(k.ping)));
    if (s.LogWaterSpeed == 1) r += Format(" % 5d,", t.soundSpeed);
    if (s.LogPitch == 1) r += Format(" % 6.1f,", k.pitch * kAttitudeUnit);
    if (s.LogRoll == 1) r += Format(" % 6.1f,", k.roll * kAttitudeUnit);
    if (s.LogNavigationOffsets == 1) {
        const auto& n = t.navigation;
        r += Format(" % 6.2f, % 6.2f, % 6.2f, %7.2f, %7.2f,", static_cast<double>(n.HeadingOffset),
                    static_cast<double>(n.PitchOffset), static_cast<double>(n.RollOffset),
                    static_cast<double>(n.AftOffset), static_cast<double>(n.StarboardOffset));
    }
    // A line end inside a field would split the record: the Excel log quotes
    // the field, the ASCII log turns it into blanks. A quoted field begins
    // with its quote, or readers take the quotes as text and split the
    // field at its commas.
    auto field = [&](const std::string& text) { return excel ? QuoteField(text) : " " + OneLine(text); };
    if (s.LogFilename == 1) r += field(t.DataFileName()) + ",";
    if (s.LogRemarks == 1) r += field(t.Remarks()) + ",";
    return r + "\r\n";
}

void TargetOutputs::WriteLog(const target& t, bool excel)
{
    if (!t.KeyLine())
        return;
    const std::string path = platform::profile::NativePath(settings_.TargetLogFile(excel));
    std::error_code ec;
    // Must be asked before the file is opened, because opening for append creates it.
    const bool exists = std::filesystem::exists(path, ec);
    if (!exists)
        MakeFolderFor(path);
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
        if (report_)
            report_(excel ? "Excel Log Error" : "ASCII Log Error", "Can't create file");
        return;
    }
    std::string text;
    // One flag for each kind of log. It is cleared after the first record even when headers are
    // switched off.
    bool& headerDue = headerDue_[excel ? 1 : 0];
    if ((!exists || headerDue) && settings_.LogHeaders == 1)
        text = FormatLogHeader(t);
    headerDue = false;
    text += FormatLogRecord(t, excel);
    // Header and record go out in a single write, so both fall under the same test.
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) {
        if (report_)
            report_(excel ? "Excel Log Error" : "ASCII Log Error", "Can't write file");
    }
}

void TargetOutputs::WriteAsciiLog(const target& t, const std::string&) { WriteLog(t, false); }
void TargetOutputs::WriteExcelLog(const target& t, const std::string&) { WriteLog(t, true); }

// Builds the page with bare line feeds and turns them into CR LF at the end. Without a key line
// the table stays empty.
std::string TargetOutputs::HtmlReport(const target& t, const std::string& targetName, const PictureState& p) const
{
    const std::string name = EscapeHtml(targetName);
    std::string h;
    h += "<HTML>\n<HEAD>\n";
    h += "<TITLE>" + name + "</TITLE>\n</HEAD>\n";
    h += "<BODY  leftmargin=\"0\" topmargin=\"0\" marginheight=\"0\" marginwidth=\"0\" bgcolor=\"#dfdfdf\" "
         "link=\"#01A9B5\" alink=\"#01A9B5\" vlink=\"#829899\">\n";
    h += "<P>&nbsp;</P>\n";
    h += "<B><P ALIGN=\"CENTER\">" + name + "</P></B>\n";
    // The link has no folder: WriteTargetJpeg puts its picture under the same name beside the
    // page.
    h += "<P ALIGN=\"CENTER\"><IMG SRC=\"" + name + Format(".jpg\" WIDTH=%d HEIGHT=%d></P>\n", p.width, p.height);
    h += "<FONT SIZE=2>\n</FONT>\n";
    h += "<P ALIGN=\"CENTER\">" + EscapeHtml(t.Remarks()) + "</P>\n";
    h += "<P><TABLE ALIGN=\"CENTER\" BORDER=\"0\" CELLSPACING=\"5\" CELLPADDING=\"1\">\n";
    if (const SonarLine* keyLine = t.KeyLine()) {
        const KeyFields k = ReadKey(*keyLine);
        const bool sub = IsSubBottom(t);
        if (Metric(k.units)) {
            h += Format("<tr COLSPAN=\"2\"><td>Target X:</td><td> % 10.2f</td>\n", t.positionX);
            h += Format("<td>Target Y:</td><td> % 10.2f</td></tr>\n", t.positionY);
        } else if (k.units == 2) {
            const Angle lat = SplitTarget(t.positionY), lon = SplitTarget(t.positionX);
            h += Format(lat.negative ? "<tr COLSPAN=\"2\"><td>Target Latitude:</td><td>%3d:%07.4f S</td>\n"
                                     : "<tr COLSPAN=\"2\"><td>Target Latitude:</td><td>%3d:%07.4f N</td>\n",
                        lat.degrees, lat.minutes);
            h += Format(lon.negative ? "<td>Target Longitude:</td><td>%3d:%07.4f W</td></tr>\n"
                                     : "<td>Target Longitude:</td><td>%3d:%07.4f E</td></tr>\n",
                        lon.degrees, lon.minutes);
        }
        h += "<tr COLSPAN=\"2\">\n";
        h += settings_.HeadingSource == 1
                 ? Format("<td>Heading:</td><td> %7i Degrees</td>\n", static_cast<int>(k.course))
                 : Format("<td>Heading:</td><td> %7.2f Degrees</td>\n", k.heading / 100.0);
        if (!sub)
            h += Format(k.port ? "<td>Ground Range:</td><td> %7.1f Meters to Port</td>\n"
                               : "<td>Ground Range:</td><td> %7.1f Meters to Starboard</td>\n",
                        t.groundRange);
        h += "</tr><tr COLSPAN=\"2\">\n";
        h += Format("<td>Speed:</td><td> %7.1f Knots</td>\n", k.speed / 10.0);
        const std::string file = t.DataFileName();
        h += file.empty() ? std::string("<td>File:</td><td> Unknown</td>\n")
                          : "<td>File:</td><td> " + EscapeHtml(file) + "</td>\n";
        h += "</tr><tr COLSPAN=\"2\">\n";
        const auto& m = t.measurements;
        // Counts the cells in the current row so that a row holds at most two measurements. With
        // length, width and height present, height starts a new row and area goes beside it.
        // Values of zero or less leave no cell.
        int cells = 0;
        if (m.length > 0) {
            h += Format("<td>Length:</td><td> %8.2f Meters</td>\n", m.length);
            cells = 1;
        }
        if (m.width > 0) {
            h += Format("<td>Width:</td><td> %8.2f Meters</td>\n", m.width);
            ++cells;
        }
        if (!sub && m.height > 0) {
            if (cells == 2) {
                h += "</tr><tr COLSPAN=\"2\">\n";
                cells = 0;
            }
            h += Format("<td>Height:</td><td> %8.2f Meters</td>\n", m.height);
            ++cells;
        }
        if (m.area > 0) {
            if (cells == 2)
                h += "</tr><tr COLSPAN=\"2\">\n";
            h += Format("<td>Area:</td><td> %8.2f Meters</td>\n", m.area);
        }
        h += "</tr>\n";
    }
    h += "</TABLE></P>\n";
    h += "<div align=\"center\"><center>";
    h += "<table border=\"0\" cellpadding=\"2\"><TBODY><tr>";
    h += "<td><FONT SIZE=1>Nerivade Contact Book</FONT></td>";
    h += "</TBODY></table></center></div>";
    h += "</BODY>\n</HTML>\n";
    return Crlf(h);
}

void TargetOutputs::WriteHtmlReport(const target& t, const std::string& targetName)
{
    const PictureState p = picture_ ? picture_() : PictureState{};
    // No page is written without a picture, since its image link would lead nowhere.
    if (!p.rgb)
        return;
    const std::string path = platform::profile::NativePath(JoinWindowsPath(settings_.targetPath, targetName + ".htm"));
    if (!WriteWhole(path, HtmlReport(t, targetName, p), "wb")) {
        // The overload with an error code does not throw when there is no file to remove.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
}

// Draws into the given pixels, three bytes each with rows from the top. For a target at column 100
// the side arms cover columns 79 to 93 and 106 to 120, on the rows just above and below it.
void DrawTargetMarker(std::vector<std::uint8_t>& rgb, int w, int h, int x, int y)
{
    auto red = [&](int col, int row) {
        // The arm tests below are coarse, so each pixel is also checked against the picture and
        // the buffer.
        if (col < 0 || row < 0 || col >= w || row >= h)
            return;
        const std::size_t at = (static_cast<std::size_t>(row) * w + col) * 3;
        if (at + 2 >= rgb.size())
            return;
        rgb[at] = 255;
        rgb[at + 1] = 0;
        rgb[at + 2] = 0;
    };
    // Two double lines each way, leaving the target's own pixels free; an
    // arm that has no room at the picture's edge is left out.
    const bool rowRoom = y >= 1 && y < h - 1 && h > 4;
    if (x > 25 && rowRoom)
        for (int c = x - 21; c <= x - 7; ++c) {
            red(c, y - 1);
            red(c, y + 1);
        }
    if (x < w - 25 && rowRoom)
        for (int c = x + 6; c <= x + 20; ++c) {
            red(c, y - 1);
            red(c, y + 1);
        }
    // Both vertical arms are drawn or neither, while the left and right arms are decided
    // separately.
    if (x > 4 && x < w - 4 && y > 20 && y < h - 20 && h > 50)
        for (int r = 0; r < 15; ++r) {
            for (int c : {x - 1, x + 1}) {
                red(c, y - 21 + r);
                red(c, y + 6 + r);
            }
        }
}

void TargetOutputs::WriteTargetJpeg(const target&, const std::string& targetName)
{
    const PictureState p = picture_ ? picture_() : PictureState{};
    // The pixel buffer must hold the full width times height, or the encoder would read past its
    // end.
    if (!p.rgb || p.width <= 0 || p.height <= 0 ||
        p.rgb->size() < static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3)
        return;
    // The marker goes on a copy: the picture on screen stays as it is.
    std::vector<std::uint8_t> pixels = *p.rgb;
    DrawTargetMarker(pixels, p.width, p.height, p.TargetX(), p.TargetY());
    platform::jpeg::Properties j;
    if (platform::jpeg::Init(j) != platform::jpeg::kOk)
        return;
    // Points into the local copy, which therefore has to live until Write returns.
    j.dibBytes = pixels.data();
    j.dibWidth = p.width;
    j.dibHeight = -p.height;  // first row at the top
    j.dibColour = platform::jpeg::ColourSpace::Rgb;
    j.jpegFile = platform::profile::NativePath(JoinWindowsPath(settings_.targetPath, targetName + ".jpg"));
    j.jpegWidth = p.width;
    j.jpegHeight = p.height;
    j.jpegColour = platform::jpeg::ColourSpace::Rgb;
    // Colour is kept at full resolution; with subsampling the one-pixel red lines would smear into
    // their neighbours.
    j.subsampling = platform::jpeg::Subsampling::None;
    j.quality = 100;
    platform::jpeg::Write(j);  // a failed write leaves no file
    platform::jpeg::Free(j);
}

// Picks the smallest magnification whose source window fits around the target. In a picture of 300
// by 300 with the target at 60, 150, factor 1 needs 100 pixels to the left and fails; factor 2
// needs 50 and is taken.
ExportWindow ChooseExportWindow(int x, int y, int w, int h)
{
    // The window of 200 / f pixels around the target lies in the picture.
    for (int f : {1, 2, 4})
        if (x >= 100 / f && x <= w - 100 / f && y >= 100 / f && y <= h - 100 / f && h >= 200 / f && w >= 200 / f)
            return {f, true};
    // At factor 8 the window is 25 pixels, whose half is not whole, hence margins of 13 and 12.
    // The factor is returned even when the window does not fit.
    return {8, x >= 13 && x <= w - 13 && y >= 12 && y <= h - 12 && h >= 25 && w >= 25};
}

// The palette holds 256 reds, then 256 greens, then 256 blues. Only an exact match counts and the
// first of equal colours wins; a colour not in the palette gives index 0.
int PaletteIndexOf(const std::array<std::uint8_t, 768>& palette, const std::uint8_t* rgb)
{
    for (int i = 0; i < 256; ++i)
        if (palette[static_cast<std::size_t>(i)] == rgb[0] && palette[256 + static_cast<std::size_t>(i)] == rgb[1] &&
            palette[512 + static_cast<std::size_t>(i)] == rgb[2])
            return i;
    return 0;
}

// Builds a 200 by 200 palette image in memory: 8 bytes of header, 40000 index bytes, the directory
// at 40008 and the colour map at 40158. Each source pixel is repeated f times in both directions.
std::vector<std::uint8_t> BuildExportTiff(const std::array<std::uint8_t, 768>& palette, const PictureState& p,
                                          int f)
{
    constexpr int N = 200;
    constexpr std::size_t kDirectory = 8 + N * N;
    constexpr std::size_t kColourMap = kDirectory + 2 + 12 * 12 + 4;
    // Filled with zeros, which also supplies the four bytes after the last entry that say no
    // further directory follows.
    std::vector<std::uint8_t> out(kColourMap + 1536, 0);
    // High byte first, to agree with the MM mark at the start of the file.
    auto put16 = [&](std::size_t at, unsigned v) {
        out[at] = static_cast<std::uint8_t>(v >> 8);
        out[at + 1] = static_cast<std::uint8_t>(v);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v >> 16);
        put16(at + 2, v & 0xFFFF);
    };
    out[0] = 'M';
    out[1] = 'M';
    put16(2, 42);
    put32(4, kDirectory);
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) {
            // With f 4 and the target on row 50, output rows 0 to 199 read source rows 25 to 74,
            // and output row 100 falls on the target.
            const int row = (f * p.TargetY() - 100 + r) / f;
            const int col = (f * p.TargetX() - 100 + c) / f;
            std::uint8_t index = 0;
            // Positions outside the picture keep index 0. This can happen at factor 8: with the
            // target 12 rows above the bottom, the last output rows fall just below the picture.
            if (p.rgb && row >= 0 && col >= 0 && row < p.height && col < p.width)
                index = static_cast<std::uint8_t>(
                    PaletteIndexOf(palette, p.rgb->data() + (static_cast<std::size_t>(row) * p.width + col) * 3));
            out[8 + static_cast<std::size_t>(r) * N + c] = index;
        }
    }
    put16(kDirectory, 12);
    struct Entry {
        unsigned tag, type;
        std::uint32_t count, value;
    };
    constexpr unsigned SHORT = 3, LONG = 4;
    // TIFF wants the tags in ascending order. The values at 273, 279 and 320 are the place of the
    // pixels, their byte count and the place of the colour map, so they must follow the layout
    // above.
    const Entry entries[12] = {{256, SHORT, 1, 200}, {257, SHORT, 1, 200}, {258, SHORT, 1, 8},
                               {259, SHORT, 1, 1},   {262, SHORT, 1, 3},   {273, LONG, 1, 8},
                               {274, SHORT, 1, 1},   {277, SHORT, 1, 1},   {278, LONG, 1, 200},
                               {279, LONG, 1, N * N}, {284, SHORT, 1, 1},  {320, SHORT, 768, kColourMap}};
    for (std::size_t i = 0; i < 12; ++i) {
        const std::size_t at = kDirectory + 2 + 12 * i;
        put16(at, entries[i].tag);
        put16(at + 2, entries[i].type);
        put32(at + 4, entries[i].count);
        // A single SHORT sits in the first two of the four value bytes. Written as 32 bits, 200
        // would put zeros there and be read as 0. The colour map's 768 values do not fit, so its
        // field holds an offset.
        if (entries[i].type == SHORT && entries[i].count == 1)
            put16(at + 8, entries[i].value);
        else
            put32(at + 8, entries[i].value);
    }
    // The palette already has the order TIFF expects, red then green then blue, so it is copied
    // straight through.
    for (std::size_t i = 0; i < 768; ++i)
        put16(kColourMap + 2 * i, static_cast<unsigned>(palette[i]) * 257);  // 0..255 to 0..65535
    return out;
}

void TargetOutputs::WriteExportImage(const target& t)
{
    // Cleared before the early returns, so that a save without an image does not name the one from
    // an earlier target.
    exportImageWritten_ = false;
    const PictureState p = picture_ ? picture_() : PictureState{};
    if (!p.rgb || settings_.sorbaImageFilename.empty())
        return;
    const ExportWindow window = ChooseExportWindow(p.TargetX(), p.TargetY(), p.width, p.height);
    // Stored before the window is refused, because ExportRecord uses the factor for its scale even
    // without an image.
    magnification_ = window.factor;
    if (!window.make)
        return;
    const std::string path = platform::profile::NativePath(settings_.sorbaImageFilename);
    std::error_code ec;
    // The old image goes first, so a failed write cannot leave an earlier target's picture behind.
    std::filesystem::remove(path, ec);
    const std::vector<std::uint8_t> tiff = BuildExportTiff(t.palette, p, window.factor);
    if (!WriteWhole(path, std::string(tiff.begin(), tiff.end()), "wb"))
        std::filesystem::remove(path, ec);
    else
        exportImageWritten_ = true;
}

// Reads magnification_ and exportImageWritten_ as WriteExportImage left them. Returns an empty
// string without a key line.
std::string TargetOutputs::ExportRecord(const target& t, double currentScale) const
{
    const SonarLine* keyLine = t.KeyLine();
    if (!keyLine)
        return {};
    const KeyFields k = ReadKey(*keyLine);
    const Date d = KeyDate(k);
    float exportScale = 0;
    int exportWidth = 0;
    // At zero speed scale and width stay 0. Otherwise, with magnification 2 and a current scale of
    // 0.5, the scale is 1.0 and the width 200.
    if (k.speed != 0) {
        exportScale = static_cast<float>(magnification_) * static_cast<float>(currentScale);
        exportWidth = static_cast<int>(exportScale * 200.0f);
    }
    // The heading brings its own comma, like the position texts, so the format below has none
    // after it.
    const std::string heading = settings_.HeadingSource == 1 ? Format("%i,", static_cast<int>(k.course))
                                                              : Format("%.2f,", k.heading / 100.0);
    const auto& v = t.exportBlock.values;
    // The export image is named only when this save wrote one.
    return Format("%s,%d,%02i/%02i/%4i,%i:%i:%i,%s%.1f,%s%s,%s,%.3f,%d,%s%.1f,%.1f,%.1f,%.1f,%s%.1f",
                  QuoteField(ExportName(t)).c_str(), t.targetNumber, d.day, d.month, d.year, k.fixHour, k.fixMinute,
                  k.fixSecond, TargetExportTexts(t, k.units).c_str(), std::fabs(t.groundRange),
                  k.port ? "PORT," : "STARBOARD,", QuoteField(t.Remarks()).c_str(),
                  exportImageWritten_ ? "target.tiff" : "", static_cast<double>(exportScale),
                  exportWidth, KeyExportTexts(k).c_str(), static_cast<double>(v[0]), static_cast<double>(v[1]),
                  static_cast<double>(v[2]), AltitudeOf(t), heading.c_str(), k.speed / 10.0) +
           "\r\n";
}

// Carries much of the export record's data as a sentence with a checksum. Here the side is the
// sign of the range, negative to port, where the record writes it as a word.
std::string TargetOutputs::TargetSentence(const target& t) const
{
    const SonarLine* keyLine = t.KeyLine();
    if (!keyLine)
        return {};
    const KeyFields k = ReadKey(*keyLine);
    const Date d = KeyDate(k);
    const std::string heading = settings_.HeadingSource == 1 ? Format("%i.0,", static_cast<int>(k.course))
                                                              : Format("%.2f,", k.heading / 100.0);
    // The name may hold neither a field separator nor the checksum mark.
    std::string name = ExportName(t);
    for (char& c : name)
        if (c == ',' || c == '*' || c == '$' || c < 32 || c > 126)
            c = ' ';
    const std::string body =
        Format("$QGTRG,%s,%s%d,%.1f,%.1f,%s%.1f,%02d%02d%02d.0,%02d,%02d,%4d", name.c_str(),
               TargetExportTexts(t, k.units).c_str(), t.targetNumber, (k.port ? -1.0 : 1.0) * t.groundRange,
               AltitudeOf(t), heading.c_str(), k.speed / 10.0, k.fixHour, k.fixMinute, k.fixSecond, d.day, d.month,
               d.year);
    return nerivade::WithChecksumTail(body.c_str());
}

void TargetOutputs::WriteExportRecord(const target& t)
{
    if (!t.KeyLine())
        return;
    // Only the scale of the picture is used, so the record is written even when there are no
    // pixels.
    const PictureState p = picture_ ? picture_() : PictureState{};
    const std::string path = platform::profile::NativePath(settings_.sorbaTargetLogName);
    MakeFolderFor(path);
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
        if (report_)
            report_("ASCII Log Error", "Can't create file");
        return;
    }
    const std::string record = ExportRecord(t, p.scale);
    const bool ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
    if (std::fclose(f) != 0 || !ok) {
        if (report_)
            report_("ASCII Log Error", "Can't write file");
    }
    // The sentence is posted even if the write failed, but not when the file could not be opened.
    if (post_)
        post_(TargetSentence(t));
}

} // namespace contactbook
