/*
 * Checks the text of the status lines at three levels: single items, the position taken from a
 * ping header, and whole lines for several layout types. Readings are scaled integers and floats;
 * an item turns one into fixed-width text, or into NA when the value is out of range or unknown.
 * BuildStatusLines joins the items of a layout into two lines. StatusLines gives the same result
 * while keeping text from its last inputs, so the last test compares it with a fresh build after
 * each change.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "display/windows/CSubBottomData.h"
#include "display/windows/tests/DisplayWindowTestSupport.h"
#include "mainframe/StatusReadings.h"
#include "mainframe/StatusText.h"

namespace nerivade {
namespace {

namespace item = status_item;

TEST(StatusText, Items)
{
    StatusReadings r;
    bool grid = true;
    // In degree mode the unit is 1/10000 of a minute, 600000 to the degree. -30000000 is 50
    // degrees south; 1234567 is 2 degrees with 34567 left over, which is 3.4567 minutes east.
    r.northFine = -30000000;
    r.eastFine = 1234567;
    EXPECT_EQ(item::NorthEast(r, grid).first, "Lat:   50 : 00.0000 S");
    EXPECT_FALSE(grid);
    EXPECT_EQ(item::NorthEast(r, grid).second, "Lon:    2 : 03.4567 E");
    // Mode 3 reads the same integer as tenths of a metre, so -30000000 becomes -3000000.0 M. The
    // grid flag is an output: it turns true for X and Y, and false for latitude and longitude.
    r.coordinateMode = 3;
    EXPECT_EQ(item::NorthEast(r, grid).first, "Y: -3000000.0 M");
    EXPECT_TRUE(grid);
    r.coordinateMode = 7;
    EXPECT_EQ(item::NorthEast(r, grid).second, "Lon: NA");

    struct DateCase { int format, year, day; const char* text; };
    // Day 60 is 29 February in the leap year 2012 (31 + 29) but 1 March in 2013. Format 2 puts the
    // month first and format 4 the day. Day 0, the year 1990 and the unknown format 9 each give
    // NA.
    const DateCase dates[] = {
        {1, 2012, 60, "Date: Feb. 29, 2012"}, {1, 2012, 367, "Date:  00, 2012"}, {3, 2012, 366, "Date: 2012/12/31"},
        {2, 2013, 60, "Date:  3/01/2013"},    {4, 2013, 60, "Date:  1/03/2013"}, {1, 1990, 60, "Date: NA"},
        {1, 2012, 0, "Date: NA"},             {9, 2012, 60, "Date: NA"},
    };
    for (const DateCase& d : dates) {
        r.dateFormat = d.format;
        r.year = d.year;
        r.dayOfYear = d.day;
        EXPECT_EQ(item::Date(r), d.text) << d.format << " " << d.year << " " << d.day;
    }
    struct Case { std::uint16_t heading; const char* text; };
    // Headings are hundredths of a degree. 36000 is still shown as 360.0, and one step more is out
    // of range.
    for (const Case c : {Case{36000, "Heading: 360.0"}, Case{36001, "Heading: NA"}, Case{0, "Heading:   0.0"}}) {
        r.heading = c.heading;
        EXPECT_EQ(item::Heading(r), c.text);
    }
    r.altitudeMm = 0;
    EXPECT_EQ(item::Altitude(r), "Altitude: NA");
    // Zero means no altitude, while 1 mm is a real reading that merely rounds to 0.0 m.
    r.altitudeMm = 1;
    EXPECT_EQ(item::Altitude(r), "Altitude:    0.0");
    EXPECT_EQ(item::Disk(1u << 20), "Free Space: 1 MB");
    // Zero free bytes stands for a record directory that was not found, so it does not read as 0
    // MB.
    EXPECT_EQ(item::Disk(0), "Record Dir: Not Found");
    r.signalLevel = 0;
    EXPECT_EQ(item::Signal(r), "Signal: 0");
    r.signalLevel = 31840;
    EXPECT_EQ(item::Signal(r), "Signal: 100");
    r.signalLevel = -1;
    EXPECT_EQ(item::Signal(r), "Signal: NA");
    r.hour = -1;
    EXPECT_EQ(item::Time(r), "Time: NA");
    const std::array<std::uint32_t, 3> pings{1, 22, 333};
    // Type 6 pads the counts to a fixed width and type 29 does not; type 4 leaves out the first
    // count, and type 31 shows no ping item at all.
    EXPECT_EQ(item::Ping(6, pings), "SB:        1  SSL:       22  SSH:      333");
    EXPECT_EQ(item::Ping(29, pings), "SB: 1  SSL: 22  SSH: 333");
    EXPECT_EQ(item::Ping(4, pings), "SSL: 22  SSH: 333");
    EXPECT_EQ(item::Ping(31, pings), "");
    r.depthValid = 0;
    EXPECT_EQ(item::Depth(27, r), "Depth: NA");
    // Without a pressure source, type 4 drops the depth item altogether, which differs from the NA
    // of an invalid depth.
    r.pressureSource = 0;
    EXPECT_EQ(item::Depth(4, r), "");
}

// The position a ping's header carries, as the status readings show it.
TEST(StatusText, PositionFromThePingHeader)
{
    struct Case {
        std::int16_t units;
        // The group pair carries the fine position and the source pair a coarser one, in whole arc
        // seconds or metres. In the second row 7407 arc seconds would give only 3.45 minutes; the
        // expected 3.4567 can come only from the group value 1234567.
        std::int32_t groupY, groupX, sourceY, sourceX;
        const char* north;
        const char* east;
    };
    const Case cases[] = {
        // 59 deg 30.5' N, 10 deg 15.5' W as the navigation merge writes it.
        {2, 35705000, -6155000, 214230, -36930, "Lat:   59 : 30.5000 N", "Lon:   10 : 15.5000 W"},
        {2, -30000000, 1234567, -180000, 7407, "Lat:   50 : 00.0000 S", "Lon:    2 : 03.4567 E"},
        {1, 6543210, 123456789, 6543, 123457, "Y: 6543210 mm", "X: 123456789 mm"},
        {3, 65432, 1234567, 6543, 123457, "Y: 6543.2 M", "X: 123456.7 M"},
    };
    test::WindowHost host(4);
    CSubBottomData data(host);
    std::uint32_t ping = 1;
    // All rows go through the same data object, so the readings must follow the message just added
    // and not an earlier one.
    for (const Case& c : cases) {
        DisplayMessage* m = test::SideLine(2, ping++, std::vector<std::uint8_t>(16, 10));
        m->header.CoordUnits = c.units;
        m->header.GroupCoordY = c.groupY;
        m->header.GroupCoordX = c.groupX;
        m->header.SourceCoordY = c.sourceY;
        m->header.SourceCoordX = c.sourceX;
        data.AddDisplayMessage(m);
        bool grid = false;
        const auto [north, east] = status_item::NorthEast(ReadingsOf(data, nullptr), grid);
        EXPECT_EQ(north, c.north) << c.groupY;
        EXPECT_EQ(east, c.east) << c.groupX;
    }
}

TEST(StatusText, LinesByLayout)
{
    StatusLineInputs in;
    // r refers into in, so each change to r below also changes the inputs of the next build.
    StatusReadings& r = in.readings;
    r.coordinateMode = 2;
    r.heading = 9000;
    r.altitudeMm = 2000;
    r.depth = 10.0f;
    r.pressureSource = 2;
    r.markNumber = 12;
    in.freeDiskBytes = 5ull << 20;
    in.pings = {1, 2, 3};
    const auto [a0, b0] = BuildStatusLines(4, in);
    EXPECT_EQ(a0, " SSL: 2  SSH: 3   Lat:    0 : 00.0000 N   Lon:    0 : 00.0000 E   Course: 0.00   Speed:  0.00   "
                  "ATD:  0.00   Heading:  90.0   Pitch:    0.0   Roll:    0.0   Altitude:    2.0   Depth:    10.0       "
                  "SV:  1500");
    EXPECT_EQ(b0, "     Mark:     12    Date: NA    Time: NA       Free Space: 5 MB");

    // Mode 1 shows whole millimetres and puts X, the east value, before Y, whereas degree mode
    // starts with the latitude.
    r.coordinateMode = 1;
    r.northFine = 7;
    r.eastFine = 8;
    const auto [a1, b1] = BuildStatusLines(5, in);
    EXPECT_EQ(a1, " Ping:        1   X: 8 mm   Y: 7 mm   Course: 0.00   Speed:  0.00   ATD:  0.00   Altitude:    2.0   "
                  "Signal: NA");
    EXPECT_EQ(b1, " Mark:     12   Date: NA   Time: NA      Free Space: 5 MB");

    // The ice layout in feet.
    const auto [ice, iceB] = BuildStatusLines(18, in);
    // A depth of 10 m is 32.8 ft and the altitude of 2 m is a clearance of 6.6 ft. The ice draft
    // is their difference, 8 m or 26.2 ft.
    EXPECT_NE(ice.find("     Depth:    32.8     Clearance:     6.6     Ice Draft:    26.2"), std::string::npos) << ice;
    EXPECT_EQ(iceB, "      Mark:     12      Free Space: 5 MB");

    const auto [a29, b29] = BuildStatusLines(29, in);
    EXPECT_EQ(b29, " Mark:     12   Date: NA   Time: NA");
    // A search with rfind from position 0 can match only at the start, so this checks the prefix
    // of the line.
    EXPECT_EQ(a29.rfind(" SB: 1  SSL: 2  SSH: 3   X: 8 mm   Y: 7 mm", 0), 0u) << a29;
}

// The lines kept from the last inputs are those built anew, whatever changes:
// each step changes one reading (or nothing) and compares the two.
TEST(StatusText, LinesKeptFromTheLastInputsAreThoseBuiltAnew)
{
    // Every reading known, so that a change of any one shows.
    StatusLineInputs in;
    StatusReadings& r = in.readings;
    // This is 59 degrees and 0.1234 minutes, so adding 1 in a step below alters the last digit
    // shown.
    r.northFine = 600000 * 59 + 1234;
    r.eastFine = -8;
    r.year = 2026;
    r.dayOfYear = 40;
    r.hour = 10;
    r.minute = 5;
    r.second = 59;
    r.heading = 9000;
    r.altitudeMm = 2000;
    r.pressureSource = 2;
    r.depth = 10.5f;
    r.depthValid = 1;
    r.kpValid = 1;
    r.signalLevel = 1000;
    r.cursorView = true;
    r.cursorPing = 44;
    in.freeDiskBytes = 5ull << 20;
    // The steps add up, each working on what the earlier ones left. The course goes to -0.0f and
    // back because the two zeros compare equal but can print with a different sign, so an equality
    // test could keep stale text. The extra 1000 bytes change the input but not the megabytes
    // shown.
    const std::vector<std::function<void()>> steps = {
        [] {},
        [&] { r.northFine += 1; }, [&] { r.eastFine -= 1; }, [&] { r.course = -0.0f; }, [&] { r.course = 0.0f; },
        [&] { r.speed = 1.25f; }, [&] { r.atd = 3.5f; },
        [&] { r.year = 2025; }, [&] { r.dayOfYear = 41; }, [&] { r.dateFormat = 3; },
        [&] { r.hour = 11; }, [&] { r.minute = 6; }, [&] { r.second = 58; },
        [&] { r.heading = 9010; }, [&] { r.pitch = 300; }, [&] { r.roll = -300; }, [&] { r.altitudeMm = 3000; },
        [&] { r.depth = 11.5f; }, [&] { r.depthValid = 0; }, [&] { r.kp = 2.5f; }, [&] { r.kpValid = 0; },
        [&] { r.soundSpeed = 1490.0f; }, [&] { r.signalLevel = 2000; }, [&] { r.cursorPing = 45; },
        [&] { r.cursorView = false; }, [&] { r.markNumber = 3; }, [&] { r.arrayOffset = 1.5f; },
        [&] { r.pressureSensorOffset = 2.5f; }, [&] { r.pressureSource = 1; }, [&] { r.pressure = 12345; },
        [&] { in.pings[0] = 9; }, [&] { in.pings[1] = 10; }, [&] { in.pings[2] = 11; },
        [&] { in.freeDiskBytes += 1000; },  // the same megabyte: the same text
        [&] { in.freeDiskBytes = 6ull << 20; }, [&] { in.freeDiskBytes = 0; },
        [&] { r.coordinateMode = 1; }, [&] { r.coordinateMode = 3; },
    };
    for (int type : {4, 5, 16, 18, 29, 41}) {
        StatusLines lines;
        // The steps change in through references, so it is copied here and put back by assignment;
        // each type then starts from the same readings and the references stay valid.
        StatusLineInputs start = in;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            steps[i]();
            EXPECT_EQ(lines.Build(type, in), BuildStatusLines(type, in)) << "type " << type << " step " << i;
            // The second, identical call has unchanged inputs, so it checks the kept text itself
            // after the call above has checked the update.
            EXPECT_EQ(lines.Build(type, in), BuildStatusLines(type, in)) << "type " << type << " step " << i;
        }
        in = start;
    }
}

}  // namespace
}  // namespace nerivade
