/*
 * Turns one snapshot of readings into the two text lines of the status display. The item functions
 * format single values and put a fallback text where a value is unknown. BuildStatusLines gathers
 * them, picks a layout from the system type and the kind of coordinates, and joins the chosen
 * items with fixed runs of blanks. StatusLines keeps the last pair of lines under a key made from
 * the inputs, so the formatting runs again only when that key differs. That cache is the only
 * state kept between calls.
 */
#include "mainframe/StatusText.h"

#include <bit>
#include <initializer_list>
#include <vector>

namespace nerivade {

namespace {

constexpr double kAngleUnit = 0.0054931640625;  // degrees per count (180 / 32768)

bool In(int t, std::initializer_list<int> list)
{
    for (int x : list)
        if (x == t)
            return true;
    return false;
}

bool Bathymetric(int t) { return In(t, {27, 33}) || (t >= 41 && t <= 46) || (t >= 50 && t <= 53); }

// Negative types are not caught here; Ping tests for them itself.
bool Unsupported(int t) { return In(t, {2, 3, 7, 8, 9, 11, 21, 23, 24, 25, 31, 35, 36}) || t > 53; }

// The items joined with runs of blanks; the line starts with one blank.
std::string Join(std::initializer_list<std::pair<int, const std::string*>> parts)
{
    // The leading blank comes on top of the first item's own count, and an empty text still adds
    // its blanks: {0, "A"}, {3, ""}, {3, "B"} gives one blank, A, six blanks, B.
    std::string line = " ";
    for (const auto& [blanks, text] : parts) {
        line.append(static_cast<std::size_t>(blanks), ' ');
        line += *text;
    }
    return line;
}

}  // namespace

namespace status_item {

// The pair is north first in each mode; BuildStatusLines swaps the two for grid coordinates. Each
// branch sets grid, so the caller's initial value does not matter.
std::pair<std::string, std::string> NorthEast(const StatusReadings& r, bool& grid)
{
    switch (r.coordinateMode) {
    case 1:
        grid = true;
        return {Printf("Y: %ld mm", static_cast<long>(r.northFine)), Printf("X: %ld mm", static_cast<long>(r.eastFine))};
    case 2:
        grid = false;
        return {"Lat: " + FormatAngle(r.northFine, 'N', 'S'), "Lon: " + FormatAngle(r.eastFine, 'E', 'W')};
    case 3:
        grid = true;
        // Mode 3 counts tenths of a metre: 1234 prints as 123.4 M.
        return {Printf("Y: %.1f M", r.northFine / 10.0), Printf("X: %.1f M", r.eastFine / 10.0)};
    default:
        grid = false;
        return {"Lat: NA", "Lon: NA"};
    }
}

std::string Date(const StatusReadings& r)
{
    const std::string date = FormatDate(r);
    return date.empty() ? "Date: NA" : "Date: " + date;
}

std::string Time(const StatusReadings& r)
{
    if (r.hour < 0 || r.minute < 0 || r.second < 0)
        return "Time: NA";
    return Printf("Time: %2d:%02d:%02d", r.hour, r.minute, r.second);
}

std::string Disk(std::uint64_t freeBytes)
{
    if (freeBytes == 0)
        return "Record Dir: Not Found";
    // Whole megabytes, rounded down: 1 to 1048575 bytes print as 0 MB, while exactly 0 has already
    // been taken as a missing directory.
    return Printf("Free Space: %u MB", static_cast<unsigned>(static_cast<std::uint32_t>(freeBytes >> 20)));
}

// The tests run in order and the last line takes what is left: a type from 0 to 53 that no earlier
// test names prints the SSL and SSH pair, and a type above 53 gives an empty text.
std::string Ping(int t, const std::array<std::uint32_t, 3>& p)
{
    if (In(t, {1, 10, 12, 16, 18, 27, 30, 33}))
        return Printf("Ping: %8u", p[1]);
    if (In(t, {5, 17, 19, 48, 49}))
        return Printf("Ping: %8u", p[0]);
    if (t == 6)
        return Printf("SB: %8u  SSL: %8u  SSH: %8u", p[0], p[1], p[2]);
    if (t == 29)
        return Printf("SB: %u  SSL: %u  SSH: %u", p[0], p[1], p[2]);
    if (Unsupported(t) || t < 0)
        return {};
    return Printf("SSL: %u  SSH: %u", p[1], p[2]);
}

std::string Altitude(const StatusReadings& r)
{
    // Zero counts as unknown just like the initial -1; 12345 mm prints as 12.3.
    if (r.altitudeMm < 1)
        return "Altitude: NA";
    return Printf("Altitude: %6.1f", r.altitudeMm / 1000.0);
}

std::string Heading(const StatusReadings& r)
{
    // In hundredths of a degree: 36000 still prints as 360.0, and the default 36001 is the first
    // value that reads as unknown.
    if (r.heading > 36000)
        return "Heading: NA";
    return Printf("Heading: %5.1f", r.heading / 100.0);
}

std::string Depth(int t, const StatusReadings& r)
{
    // These types go by depthValid alone. For the others pressureSource decides what is shown, and
    // source 0 leaves the item empty.
    if (Bathymetric(t))
        return r.depthValid == 1 ? Printf("Depth: %7.1f", static_cast<double>(r.depth)) : "Depth: NA";
    switch (r.pressureSource) {
    case 0:
        return {};
    case 1:
        return Printf("Pressure: %8.3f", r.pressure / 1000.0);
    case 2:
        return Printf("Depth: %7.1f", static_cast<double>(r.depth));
    default:
        return "Depth: NA";
    }
}

std::string Signal(const StatusReadings& r)
{
    if (r.signalLevel < 0)
        return "Signal: NA";
    // Percent of 32000, rounded to nearest: adding 160, half of one percent, makes 159 give 0 and
    // 160 give 1. The product is taken in 64 bits because a large 32-bit level times 100 would
    // overflow.
    const std::int64_t v = (static_cast<std::int64_t>(r.signalLevel) + 160) * 100 / 32000;
    return Printf("Signal: %lld", static_cast<long long>(v));
}

}  // namespace status_item

std::pair<std::string, std::string> BuildStatusLines(int t, const StatusLineInputs& in)
{
    namespace item = status_item;
    const StatusReadings& r = in.readings;
    bool grid = false;
    // This call also sets grid, so it has to come before the layout is chosen.
    const auto [north, east] = item::NorthEast(r, grid);
    const std::string course = Printf("Course: %.2f", static_cast<double>(r.course));
    const std::string speed = Printf("Speed:  %.2f", static_cast<double>(r.speed));
    const std::string atd = Printf("ATD:  %.2f", static_cast<double>(r.atd));
    const std::string date = item::Date(r), time = item::Time(r), disk = item::Disk(in.freeDiskBytes);
    const std::string cursor = r.cursorView && r.cursorPing >= 1
                                   ? Printf("Cursor:  Ping: %8u", static_cast<unsigned>(r.cursorPing))
                                   : std::string();
    const std::string mark = Printf("Mark: %6u", r.markNumber);
    const std::string ping = item::Ping(t, in.pings);
    const std::string altitude = item::Altitude(r), heading = item::Heading(r);
    // Signed counts: 16384 gives 90.0 and -16384 gives -90.0.
    const std::string pitch = Printf("Pitch: %6.1f", r.pitch * kAngleUnit);
    const std::string roll = Printf("Roll: %6.1f", r.roll * kAngleUnit);
    const std::string depth = item::Depth(t, r);
    const std::string kp = r.kpValid == 1 ? Printf("KP: % 8.3f", static_cast<double>(r.kp)) : std::string(" ");
    const std::string sv = Printf("SV: % 5.0f", static_cast<double>(r.soundSpeed));
    const std::string signal = item::Signal(r);

    // The lowest bit of the layout says grid or not and the rest is the type group, so the added
    // numbers must stay even. Type 17 on a grid gives 1 + 2 = 3, which puts X before Y.
    int layout = grid ? 1 : 0;
    if (In(t, {5, 17, 19}))
        layout += 2;
    else if (In(t, {16, 18}))
        layout += 8;
    else if (t == 29)
        layout += 10;

    const std::string& first = layout % 2 == 1 ? east : north;
    const std::string& second = layout % 2 == 1 ? north : east;
    switch (layout) {
    case 0:
        return {Join({{0, &ping}, {3, &north}, {3, &east}, {3, &course}, {3, &speed}, {3, &atd}, {3, &heading},
                      {3, &pitch}, {3, &roll}, {3, &altitude}, {3, &depth}, {3, &kp}, {3, &sv}}),
                Join({{0, &cursor}, {4, &mark}, {4, &date}, {4, &time}, {7, &disk}})};
    case 1:
        return {Join({{0, &ping}, {3, &east}, {3, &north}, {3, &course}, {3, &speed}, {3, &atd}, {3, &heading},
                      {3, &pitch}, {3, &roll}, {3, &altitude}, {3, &depth}, {3, &kp}}),
                Join({{0, &cursor}, {3, &mark}, {3, &date}, {3, &time}, {6, &disk}})};
    case 2:
    case 3:
        return {Join({{0, &ping}, {3, &first}, {3, &second}, {3, &course}, {3, &speed}, {3, &atd}, {3, &altitude},
                      {3, &signal}}),
                Join({{0, &mark}, {3, &date}, {3, &time}, {6, &disk}})};
    case 8:
    case 9: {
        // All three values are in feet. With offsets of 0, a depth of 30 m is 98.4 and an altitude
        // of 25000 mm is 82.0, which leaves a draft of 16.4.
        const float clearance = static_cast<float>(r.altitudeMm / 1000.0 * 3.28084 - r.arrayOffset);
        const float iceDepth = static_cast<float>(r.depth * 3.28084 - r.pressureSensorOffset);
        const float draft = iceDepth - clearance;
        const std::string d = iceDepth > 0 ? Printf("Depth: %7.1f", static_cast<double>(iceDepth)) : "Depth: NA";
        const std::string c =
            clearance >= 0 ? Printf("Clearance: %7.1f", static_cast<double>(clearance)) : "Clearance: NA";
        const std::string i = draft >= 0 ? Printf("Ice Draft: %7.1f", static_cast<double>(draft)) : "Ice Draft: NA";
        return {Join({{0, &ping}, {5, &date}, {5, &time}, {5, &heading}, {5, &pitch}, {5, &roll}, {5, &d}, {5, &c},
                      {5, &i}}),
                Join({{0, &cursor}, {5, &mark}, {6, &disk}})};
    }
    default:  // 10, 11
        return {Join({{0, &ping}, {3, &first}, {3, &second}, {3, &course}, {3, &speed}, {3, &atd}, {3, &heading},
                      {3, &pitch}, {3, &roll}, {3, &depth}, {3, &kp}}),
                Join({{0, &mark}, {3, &date}, {3, &time}})};
    }
}

// The size check trips when the struct grows. A small field that fits into existing padding leaves
// the size at 120, so it has to be added here without that reminder.
StatusLines::Key StatusLines::KeyOf(int t, const StatusLineInputs& in)
{
    // A field added to the readings must be added here too.
    static_assert(sizeof(StatusReadings) == 120, "StatusLines::KeyOf lists every reading");
    const StatusReadings& r = in.readings;
    auto u = [](auto v) { return static_cast<std::uint32_t>(v); };
    // Comparing bits also lets a NaN equal itself; compared as a float it would force a rebuild on
    // each call.
    auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    // Changes below one megabyte do not alter the text and so do not alter the key. The last
    // element separates 0 bytes from less than one megabyte, since both give 0 here but print
    // differently.
    const std::uint64_t megabytes = in.freeDiskBytes >> 20;
    return Key{u(t),
               u(r.coordinateMode), u(r.northFine), u(r.eastFine), u(r.positionValid),
               f(r.course), f(r.speed), f(r.atd),
               u(r.dateFormat), u(r.year), u(r.dayOfYear), u(r.hour), u(r.minute), u(r.second),
               u(r.heading), u(r.pitch), u(r.roll),
               u(r.altitudeMm), u(r.pressure), f(r.depth), u(r.depthValid), f(r.kp), u(r.kpValid),
               f(r.soundSpeed), u(r.signalLevel), u(r.cursorPing), u(r.cursorView),
               u(r.markNumber), u(r.pressureSource), f(r.arrayOffset), f(r.pressureSensorOffset), f(r.depthOffset),
               u(in.pings[0]), u(in.pings[1]), u(in.pings[2]),
               u(megabytes), u(megabytes >> 32), u(in.freeDiskBytes == 0)};
}

// The returned reference is to the cached member, so a later call may change the text behind it.
const std::pair<std::string, std::string>& StatusLines::Build(int systemType, const StatusLineInputs& in)
{
    const Key key = KeyOf(systemType, in);
    // An empty key_ differs from any key, so the first call builds. The key is stored after the
    // lines, so if building throws, the next call tries again.
    if (key_ != key) {
        lines_ = BuildStatusLines(systemType, in);
        key_ = key;
    }
    return lines_;
}

}  // namespace nerivade
