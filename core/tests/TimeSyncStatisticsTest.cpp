/*
 * Checks how measured time offsets become clock corrections, using a test clock so that
 * differences can be compared to the exact millisecond. Offsets reach the statistics from sonar
 * replies, GPS sentences or topside requests, and the selected source decides whether one is
 * returned as a correction, moves the program's own clock or is only counted. The smoothed sonar
 * correction builds up inside the statistics object from call to call, so the order of calls
 * within a test matters. The program's clock is shared state outside that object and is reset
 * before each test.
 */
#include "core/TimeSyncStatistics.h"
#include "core/UtcCalendar.h"
#include "platform/clock/Clock.h"
#include "recording/clock/ClockKeeping.h"

#include <gtest/gtest.h>

namespace nerivade {
namespace {

// The sum is formed in 64 bits, so a large offset cannot overflow before it is split into seconds
// and milliseconds.
TimeValue Plus(TimeValue t, std::int32_t ms)
{
    TimeNormalize(t, t.seconds, static_cast<std::int64_t>(t.milliseconds) + ms);
    return t;
}

class TimeSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test clock member already exists when SetUp runs. The reset comes first so that no
        // correction from an earlier test remains, then the clock takes up the test time.
        ClockResetForTest();
        ClockResynchronise(); // the clock shows the (test) computer clock
    }
    platform::clock::ScopedTestClock clock;
    TimeSyncStatistics sync;
};

TEST_F(TimeSyncTest, SonarMeasurementsAreTrustedByTheirRoundTrip)
{
    struct Case { int source; std::int32_t roundTrip; std::int32_t offset; std::int32_t result; };
    for (auto c : {Case{1, 60, 100, 0},                                   // 100 <= 2 x 60: not trusted
                   Case{1, 60, 900, 4},                                   // 0.05 x 90
                   Case{1, -5, 900, 0},                                   // negative round trip
                   Case{1, 10, 1001, TimeSyncStatistics::ClocksTooFarApart},
                   Case{2, 60, 5000, TimeSyncStatistics::ClocksTooFarApart},
                   Case{3, 60, 900, 0},                                   // the sonar is the master
                   Case{0, 10, 900, 0}}) {
        // A fresh object for each case, because smoothing carries over: 900 gives 0.1 x 900 = 90
        // and then 4.5, cut to 4, only as the first measurement.
        TimeSyncStatistics s;
        s.SetTimeSyncSource(c.source);
        const TimeValue local = ClockNow();
        EXPECT_EQ(s.NoteSonarTime(c.roundTrip, Plus(local, c.offset), local), c.result)
            << c.source << " " << c.roundTrip << " " << c.offset;
        // The raw offset is recorded even when the measurement is not trusted or yields no
        // correction.
        EXPECT_EQ(s.GetCounters().sonarOffsetLast, c.offset);
    }
}

TEST_F(TimeSyncTest, SteadyOffsetIsCorrectedOnceTheFractionReachesAWholeMillisecond)
{
    sync.SetTimeSyncSource(1);
    const TimeValue local = ClockNow();
    int steps = 0;
    std::int32_t c = 0;
    // Calls return 0 while the correction is below one millisecond. The limit of 50 ends the loop
    // should it never get there.
    while (c == 0 && steps < 50) {
        c = sync.NoteSonarTime(10, Plus(local, 100), local);
        ++steps;
    }
    EXPECT_EQ(c, 1);
    EXPECT_GT(steps, 3); // 0.1 ms, then a little more each step
    // The calls that returned 0 are not counted as corrections.
    EXPECT_EQ(sync.GetCounters().sonarCorrections, 1);
}

TEST_F(TimeSyncTest, SonarMasterMovesOurClock)
{
    sync.SetTimeSyncSource(3);
    const TimeValue before = ClockNow();
    // Within a second: slewed by the smoothed correction (0.05 x 0.1 x 900 = 4 ms).
    EXPECT_EQ(sync.NoteSonarTime(10, Plus(before, 900), before), 0);
    // With the sonar as master the call returns 0, and the correction shows in our own clock
    // instead.
    EXPECT_EQ(TimeDifferenceMs(ClockNow(), before), 4);
    // Far apart: set only while allowed.
    const TimeValue now = ClockNow();
    sync.NoteSonarTime(10, Plus(now, 100000), now);
    // Rules out the 100 s jump without demanding that the clock stand still.
    EXPECT_LT(TimeDifferenceMs(ClockNow(), now), 1000);
    sync.SetTimeSetAllowed(true);
    sync.NoteSonarTime(10, Plus(now, 100000), now);
    EXPECT_EQ(TimeDifferenceMs(ClockNow(), now), 100000);
    EXPECT_EQ(sync.GetCounters().sonarMasterOffset, 100000);
}

TEST_F(TimeSyncTest, GpsTimeSetsOrSlewsTheClockAndSkipsMidnight)
{
    sync.SetTimeSyncSource(1);
    sync.SetTimeSetAllowed(true);
    const TimeValue now = ClockNow();
    // The seconds are widened before the multiplication, since present-day seconds times 1000 do
    // not fit in 32 bits.
    const UtcFields f = UtcFieldsOf(static_cast<std::int64_t>(now.seconds) * 1000);
    GpsTimeSources port;
    auto& rmc = port.sources[1];
    rmc.stamp = now.seconds;
    rmc.hour = f.hour;
    rmc.minute = f.minute;
    rmc.seconds = static_cast<float>(f.second) + 5.0f; // 5 s ahead of us
    rmc.year = f.year - 2000;
    int dayOfMonth = 0;
    // The call also writes dayOfMonth, so it has to come before the day is stored.
    rmc.month = TimeDayOfYearToMonthDay(f.dayOfYear, f.year, dayOfMonth);
    rmc.day = dayOfMonth;

    sync.CheckGpsTime(true, port, now);
    // Five seconds is too far to slew; the clock is set in one step, which SetTimeSetAllowed above
    // permits.
    EXPECT_EQ(TimeDifferenceMs(ClockNow(), now), 5000);
    EXPECT_EQ(sync.GetCounters().gpsCorrections, 1);
    EXPECT_EQ(sync.GetCounters().gpsLastSource, 1);

    // The same sentence again changes nothing; another source disabled changes nothing.
    sync.CheckGpsTime(true, port, ClockNow());
    EXPECT_EQ(sync.GetCounters().gpsCorrections, 1);

    // At 23:59 only the stamp is taken.
    rmc.stamp += 1;
    // The stamp was raised first: with the old one the sentence would be skipped as a repeat and
    // the midnight rule would go untested.
    rmc.hour = 23;
    rmc.minute = 59;
    const TimeValue t = ClockNow();
    sync.CheckGpsTime(true, port, t);
    EXPECT_EQ(TimeDifferenceMs(ClockNow(), t), 0);
    EXPECT_EQ(sync.GetCounters().gpsCorrections, 1);

    // With another source of time synchronisation the GPS check does nothing.
    sync.SetTimeSyncSource(2);
    rmc.stamp += 1;
    // A new stamp and an hour away from midnight leave the selected source as the only reason for
    // no correction.
    rmc.hour = 12;
    sync.CheckGpsTime(true, port, ClockNow());
    EXPECT_EQ(sync.GetCounters().gpsCorrections, 1);
}

TEST_F(TimeSyncTest, StatusTextsAndTopsideCounters)
{
    EXPECT_EQ(sync.GetStatusText(), "Time Sync Disabled");
    sync.SetTimeSyncSource(2);
    sync.CountTimeRequest();
    sync.CountTimeRequest();
    EXPECT_EQ(sync.NoteTimeSet(Plus(ClockNow(), 1500)), 1500);
    sync.NoteTimeAdjust(-7);
    // g counts the two requests, s the one time set and d the one adjustment.
    EXPECT_EQ(sync.GetStatusText(), "TOP: g:2 s:1 d:1 S:0ms");
    sync.SetTimeSyncSource(1);
    const TimeValue local = ClockNow();
    // 130 exceeds twice the round trip of 60, so it is trusted, but 0.05 x 13 = 0.65 ms is still
    // too small to correct.
    sync.NoteSonarTime(60, Plus(local, 130), local);
    EXPECT_EQ(sync.GetStatusText(), "GPS:0ms S:130ms L:60ms");
    sync.SetTimeSyncSource(3);
    // Changing the source keeps the measurements; only the text's form differs.
    EXPECT_EQ(sync.GetStatusText(), "SONAR:130ms L:60ms");
    sync.Reset();
    EXPECT_EQ(sync.GetCounters().topsideRequests, 0);
    // The minimum starts at the largest 32-bit value so that the first offset measured replaces
    // it.
    EXPECT_EQ(sync.GetCounters().sonarOffsetMin, 2147483647);
}

} // namespace
} // namespace nerivade
