// The rules the panels and pages follow, without windows.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controlpages/DeferredPowerLevel.h"
#include "controlpages/DiagnosticRows.h"
#include "controlpages/PanelNumbers.h"
#include "controlpages/PingReadings.h"
#include "controlpages/PulseList.h"
#include "controlpages/ReadoutTexts.h"
#include "controlpages/StepRules.h"
#include "core/LittleEndian.h"
#include "core/PulseTable.h"

namespace nerivade {
namespace {

// The typed-number reader takes a leading number and ignores what follows it, but refuses
// hexadecimal, nan and infinity, which the C library's strtod would accept.
TEST(PanelNumbers, TypedTextsWithoutANumberGiveNothing)
{
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    // Blanks before the number are skipped and an exponent counts, so 1e2 is 100. The 0x prefix is
    // refused in either letter case, also behind a blank and a sign, instead of being read as the
    // 0 in front of the x.
    const Case cases[] = {
        {"12.5", true, 12.5}, {"  -3", true, -3}, {"7abc", true, 7}, {"1e2", true, 100}, {"", false, 0},
        {"abc", false, 0},    {"nan", false, 0},  {"inf", false, 0}, {"-infinity", false, 0}, {"0x1p3", false, 0}, {" -0X10", false, 0},
    };
    for (const Case& c : cases) {
        const auto v = ReadTypedNumber(c.text);
        EXPECT_EQ(v.has_value(), c.number) << c.text;
        // The value is compared only when both sides have a number, so a failed expectation above
        // never reads an empty optional.
        if (v && c.number) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
    // Only the sign of the spin delta counts, and it is reversed: -1 means up and gives +1, while
    // 3 means down and gives -1.
    EXPECT_EQ(SpinDirection(-1), 1);
    EXPECT_EQ(SpinDirection(3), -1);
    EXPECT_EQ(SpinDirection(0), 0);
    EXPECT_EQ(FormatNumber("%3.0f", 99.6), "100");
}

// Each row is one call of StepRange. The 0.1 margin keeps a range that already lies on a step from
// being found again as its own neighbour.
TEST(StepRules, RangeTables)
{
    struct Case {
        RangeSteps table;
        float range;
        int direction;
        bool truncate, extended;
        float expected;
    };
    using R = RangeSteps;
    // At the last step the range stays, so 250 moves on to 300 only with the extended steps. From
    // 3, both directions of the 5 to 1000 table raise the range: down finds nothing lower and
    // takes the first step 5, up takes 10. 109.36 is 100 m in yards. 100.9 is cut to 100 first, so
    // the limit is 99.9 and the step is 75; uncut, the limit of 100.8 would give 100. Direction 0
    // returns the range as it came.
    const Case cases[] = {
        {R::Steps25To250Or500, 250, 1, true, false, 250},
        {R::Steps25To250Or500, 250, 1, true, true, 300},
        {R::Steps25To250Or500, 300, 1, true, true, 400},
        {R::Steps25To250Or500, 400, 1, true, true, 500},
        {R::Steps5To1000, 7, 1, false, false, 10},
        {R::Steps5To1000, 7, -1, false, false, 5},
        {R::Steps5To1000, 3, -1, false, false, 5},
        {R::Steps5To1000, 3, 1, false, false, 10},
        {R::Steps5To1000, 250, 1, false, false, 300},
        {R::Steps5To1000, 600, 1, false, false, 1000},
        {R::Steps5To1000, 2000, -1, false, false, 1000},
        {R::Steps5To250, 250, 1, false, false, 250},
        {R::Steps5To300, 100, 1, false, false, 125},
        {R::Steps25To1500, 10, -1, false, false, 25},
        {R::Steps25To1500, 109.36f, 1, false, false, 125},
        {R::Steps25To1500, 100.9f, -1, true, false, 75},
        {R::Steps25To1500, 1500, 1, true, false, 1500},
        {R::Steps5To1000, 50, 0, false, false, 50},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(StepRange(c.table, c.range, c.direction, c.truncate, c.extended), c.expected)
            << static_cast<int>(c.table) << " " << c.range << " " << c.direction;
}

// Rates halve and double at the low end and move by 1 at the high end; delays move on a grid of 5.
TEST(StepRules, RatesAndDelays)
{
    struct Case {
        float rate;
        int direction;
        float low, high, expected;
    };
    // 0.8 goes up to 1 and not to 1.6, because the rates between 0.5 and 1 join the whole steps
    // there. 1.5 goes down by half to 0.75, since the loss of 1 begins above 2. 0.15 would halve
    // to 0.075 and is held at the low limit 0.1.
    const Case cases[] = {
        {0.2f, 1, 0.1f, 25, 0.4f},   {0.4f, 1, 0.1f, 25, 0.8f},   {0.8f, 1, 0.1f, 25, 1},
        {1.5f, -1, 0.1f, 25, 0.75f}, {25, 1, 0.1f, 25, 25},       {0.15f, -1, 0.1f, 25, 0.1f},
        {1.5f, -1, 0.125f, 5, 0.75f}, {0.75f, 1, 0.125f, 5, 1},   {0.125f, 1, 0.125f, 5, 0.25f},
        {5, -1, 0.125f, 5, 4},       {0.125f, -1, 0.125f, 5, 0.125f}, {4, 1, 0.125f, 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(StepRate(c.rate, c.direction, c.low, c.high), c.expected) << c.rate << " " << c.direction;
    // 17 is cut to 15 before the move, giving 20 up and 10 down.
    EXPECT_FLOAT_EQ(StepDelayBy5(17, 1), 20);
    EXPECT_FLOAT_EQ(StepDelayBy5(17, -1), 10);
    EXPECT_FLOAT_EQ(StepDelayBy5(298, 1), 300);
    EXPECT_FLOAT_EQ(StepDelayBy5(0, -1), 0);
    EXPECT_FLOAT_EQ(SnapDelayTo5(33.9), 30);
    // 1e30 does not fit an int, so the limit has to apply before any conversion to a whole number.
    // 33.9 above becomes 33 and then 30.
    EXPECT_FLOAT_EQ(SnapDelayTo5(1e30), 300);
    EXPECT_FLOAT_EQ(SnapDelayTo5(-12), 0);
}

// Power steps are collected and given out by Due as one value once a second has passed without a
// new step.
TEST(DeferredPowerLevel, StepsWithinASecondStoreOnceAlsoAcrossTheTickWrap)
{
    // The second start lies 512 ms before the 32-bit tick wraps. The step at 0xFFFFFF90 is
    // followed by a refresh at tick 88, and the elapsed time must still come out as 200 ms, which
    // needs an unsigned difference.
    for (std::uint32_t start : {1000u, 0xFFFFFE00u}) {
        DeferredPowerLevel level(50);
        std::uint32_t now = start;
        int stores = 0;
        float stored = -1;
        // The live level stays at 50 throughout, so a repeated store would show up in the count.
        auto refresh = [&] {
            if (auto v = level.Due(50, now)) {
                ++stores;
                stored = *v;
            }
        };
        for (int i = 0; i < 4; ++i) {
            level.Step(1, now);
            now += 200;
            refresh();
        }
        // The latest refresh came 800 ms after the first step, so nothing can be due yet.
        EXPECT_EQ(stores, 0) << start;
        // Eight more refreshes cover 1600 ms, past the due time, to show that the value is handed
        // out once: 50 plus four steps is 54.
        for (int i = 0; i < 8; ++i) {
            now += 200;
            refresh();
        }
        EXPECT_EQ(stores, 1) << start;
        EXPECT_FLOAT_EQ(stored, 54) << start;
    }
}

// The object keeps its own level, which follows the live one except while a step waits to be
// stored.
TEST(DeferredPowerLevel, FollowsTheLiveLevelWhenNoStepWaits)
{
    DeferredPowerLevel level(50);
    // With nothing waiting, Due adopts the live 30 and returns no value to store.
    EXPECT_FALSE(level.Due(30, 5000).has_value());  // changed elsewhere
    EXPECT_FLOAT_EQ(level.Own(), 30);
    EXPECT_FLOAT_EQ(level.Step(-1, 6000), 29);
    EXPECT_FLOAT_EQ(level.Step(0, 6100), 29);  // delta 0 changes nothing
    // The live level is still 30 here, but it must not replace the waiting 29, which the next call
    // hands out.
    EXPECT_FALSE(level.Due(30, 6500).has_value());
    EXPECT_EQ(level.Due(30, 7100), 29.0f);
    level.Typed(100);
    EXPECT_FLOAT_EQ(level.Step(1, 8000), 100);  // clamped at 100
}

// Builds one raw table entry: the name from byte 0 in a field of 80, the text from byte 288 in a
// field of 256. The zero fill ends shorter strings; a string as long as its field has no
// terminator.
std::vector<std::uint8_t> Entry(const std::string& name, const std::string& text, bool terminated = true)
{
    std::vector<std::uint8_t> e(PulseTable::EntrySize, 0);
    std::memcpy(e.data(), name.data(), std::min<std::size_t>(name.size(), 80));
    std::memcpy(e.data() + 288, text.data(), std::min<std::size_t>(text.size(), 256));
    // Fills the whole text field, so a reader that looks for a zero would run on into the bytes
    // behind it.
    if (!terminated)
        std::memset(e.data() + 288, 'T', 256);
    return e;
}

// Raw entries go through PulseTable into the list, which holds at most 30 of them.
TEST(PulseList, FillIsWalkedByTheEntryCountAndCut)
{
    std::vector<std::uint8_t> bytes;
    // Of the 35 entries, number 2 has a name that fills its field and number 3 a text without an
    // end. Both must be cut at the field width, and entry 4 must still be read from its own start.
    for (int i = 0; i < 35; ++i) {
        const std::string name = i == 2 ? std::string(80, 'N') : "P" + std::to_string(i);
        const auto e = Entry(name, "text " + std::to_string(i), i != 3);
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    const auto table = PulseTable::FromEntries(bytes);
    PulseListFill fill = FillPulseList(table.get(), "P5");
    ASSERT_EQ(fill.entries.size(), 30u);
    EXPECT_EQ(fill.selected, 5);
    EXPECT_EQ(fill.entries[2].name.size(), 80u);
    EXPECT_EQ(fill.entries[3].text.size(), 256u);
    EXPECT_EQ(fill.entries[4].text, "text 4");
    EXPECT_TRUE(FillPulseList(nullptr, "P5").entries.empty());

    // A choice returns a name only when it changes something: the index must be in the list and
    // the name neither empty nor the current one.
    EXPECT_EQ(ChoosePulse(fill.entries, 7, "P5"), std::optional<std::string>("P7"));
    EXPECT_FALSE(ChoosePulse(fill.entries, 5, "P5").has_value());   // in use
    EXPECT_FALSE(ChoosePulse(fill.entries, -1, "P5").has_value());  // no selection
    // 30 is the first index past the end of the list.
    EXPECT_FALSE(ChoosePulse(fill.entries, 30, "P5").has_value());
    std::vector<PulseChoice> unnamed{{"", "x"}};
    EXPECT_FALSE(ChoosePulse(unnamed, 0, "P5").has_value());
}

TEST(PulseList, ATowVehicleTakesItsOwnEntriesOnly)
{
    // 40 entries, every other one of vehicle 240: 30 of them are listed at
    // consecutive positions; two with the current name select the later.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 80; ++i) {
        auto e = Entry(i == 10 || i == 20 ? "X" : "P" + std::to_string(i), "t" + std::to_string(i));
        // The vehicle number is a 32-bit value at byte 544 of the entry.
        LeWriteI32(e, 544, i % 2 == 0 ? 240 : 241);
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    const auto table = PulseTable::FromEntries(bytes);
    const PulseListFill fill = FillPulseList(table.get(), "X", 240);
    // List positions count only the matching entries: entry 58 is at position 29, and the later X,
    // entry 20, is at position 10.
    ASSERT_EQ(fill.entries.size(), 30u);
    EXPECT_EQ(fill.entries[1].text, "t2");
    EXPECT_EQ(fill.entries[29].text, "t58");
    EXPECT_EQ(fill.selected, 10);
    EXPECT_TRUE(FillPulseList(table.get(), "X", 7).entries.empty());
    // Without a vehicle number nothing is filtered, so the first 30 of all 80 entries are listed
    // and position equals entry number.
    EXPECT_EQ(FillPulseList(table.get(), "X").entries.size(), 30u);
    EXPECT_EQ(FillPulseList(table.get(), "X").selected, 20);
}

// Altitudes come in millimetres and depths in metres; for type 18 the readouts are in feet.
TEST(ReadoutTexts, TextsAndWarnings)
{
    AlertSettings alerts;
    alerts.AltitudeWarningEnable = 1;
    alerts.AltitudeWarningLevel = 10;
    EXPECT_EQ(AltitudeReadout(0, 0, alerts, 4).text, "Altitude: NA");
    EXPECT_EQ(AltitudeReadout(12345, 0, alerts, 4).text, "Altitude:   12.3 Meters");
    // 9.9 m lies below the warning level of 10 m. The level itself does not warn, nor does a
    // negative altitude.
    EXPECT_TRUE(AltitudeReadout(9900, 0, alerts, 4).warning);
    EXPECT_FALSE(AltitudeReadout(10000, 0, alerts, 4).warning);
    EXPECT_FALSE(AltitudeReadout(-1, 0, alerts, 4).warning);
    // The third kind of input, the offset, is already in feet: 10000 mm is 32.8 ft, less 5 gives
    // 27.8, while less 40 would be negative and shows NA.
    EXPECT_EQ(AltitudeReadout(10000, 40, alerts, 18).text, "Ice Clearance: NA");
    EXPECT_EQ(AltitudeReadout(10000, 5, alerts, 18).text, "Ice Clearance:  27.8 Feet");
    EXPECT_EQ(AltitudeReadout(10000, 5, alerts, 18).caption, "Ice Clearance");
    // Draft is depth less altitude: 30 m less 10 m is 20 m, or 65.6 ft.
    EXPECT_EQ(IceDraftReadout(10000, 30, 0, 0).text, "Ice Draft:  65.6 Feet");
    EXPECT_EQ(IceDraftReadout(0, 30, 0, 0).text, "Ice Draft: NA");
    EXPECT_EQ(DepthReadout(-1, 0, alerts, 4).text, "Depth: NA");
    // A depth of 0 is a reading, unlike an altitude of 0; only the negative depth shows NA.
    EXPECT_EQ(DepthReadout(0, 0, alerts, 4).text, "Depth:    0.0 Meters");
    EXPECT_EQ(DepthReadout(30, 0, alerts, 18).text, "Depth (top of sail):  98.4 Feet");
    alerts.PitchWarningEnable = 1;
    alerts.PitchWarningLevel = 20;
    // The angle unit is 180 degrees over 32768, so -5000 gives -27.5. Its size is compared with
    // the level 20, so a negative pitch warns too.
    const PitchRollText pr = PitchRollReadout(-5000, 100, alerts);
    EXPECT_EQ(pr.pitch, " -27.5");
    EXPECT_TRUE(pr.pitchWarning);
    EXPECT_FALSE(pr.rollWarning);
    EXPECT_EQ(TemperatureReadout(-2000, alerts).text, "Temperature: NA");
    EXPECT_EQ(TemperatureReadout(12500, alerts).text, "Temperature:   12.5");
    // Water depth is the sum of both, 10 m and 30 m, and needs a vehicle depth above 0.
    EXPECT_EQ(WaterDepthReadout(10000, 30).text, "Water Depth:  40.0 Meters");
    EXPECT_EQ(WaterDepthReadout(10000, 0).text, "Water Depth: NA");
}

TEST(DiagnosticRows, ResultTexts)
{
    const DiagnosticRow& transducer = DiagnosticRows()[0];
    const DiagnosticRow& board = DiagnosticRows()[4];
    struct Case {
        const DiagnosticRow* row;
        int result;
        const char* text;
        int failed;
    };
    // Zero reads Run on the transducer row and Passed on the board row. A positive result is shown
    // in hexadecimal, 26 as 1A, and counts as failed. -1 gives no text and its own failed value
    // -1, while -7 reads Not Run.
    const Case cases[] = {
        {&transducer, 0, "Run", 0}, {&board, 0, "Passed", 0}, {&board, 26, "Failed:  1A", 1},
        {&board, -1, "", -1},       {&board, -7, "Not Run", 0},
    };
    for (const Case& c : cases) {
        const DiagnosticResultText r = DiagnosticResult(*c.row, c.result);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.failed, c.failed);
    }
}

// A good value is set first and a bad one after it, so the checks at the end show that the refused
// calls left it alone. Indexes 4 and 2 are one past the sizes given to the constructor.
TEST(PingReadings, OutOfRangeValuesAreIgnored)
{
    PingReadings r(4, 2);
    r.SetSignalLevel(1200, 0);
    r.SetSignalLevel(40000, 0);
    r.SetSignalLevel(5, 4);
    r.SetFrequencies(100, 110, 1);
    r.SetFrequencies(-1, 110, 1);
    r.SetPulseCount(3, 0);
    r.SetPulseCount(5, 0);
    r.SetPulseCount(2, 2);
    EXPECT_EQ(r.Meter(0), 1200);
    EXPECT_FLOAT_EQ(r.Start(1), 100);
    EXPECT_EQ(r.Pulses(0), 3);
}

}  // namespace
}  // namespace nerivade
