/*
 * Drives the clock module through its public functions and compares times as whole milliseconds,
 * so nearly every check becomes a 64-bit subtraction. The date conversions are pure and run as
 * plain tables. The other tests share a fixture that puts a frozen test clock under the module, so
 * time moves just when a test advances it or changes the wall time. The module keeps its state
 * between calls, so a reset has to separate one test, and in several tables one case, from the
 * next. The estimator tests first check single results against hand-worked numbers, then feed
 * corrections back into the clock to see it converge.
 */
#include "recording/clock/ClockKeeping.h"

#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace nerivade {
namespace {

namespace pc = platform::clock;

// Widens the seconds before multiplying: 1,700,000,000 s is 1,700,000,000,000 ms, far beyond 32
// bits.
int64_t Ms(const TimeValue& t)
{
    return int64_t{t.seconds} * 1000 + t.milliseconds;
}

// The inverse of Ms. It hands over the full millisecond count with zero seconds and lets
// TimeNormalize carry, so 1,700,000,000,250 becomes 1,700,000,000 s and 250 ms.
TimeValue FromMs(int64_t ms)
{
    TimeValue t;
    TimeNormalize(t, 0, ms);
    return t;
}

// Every test starts on a frozen test clock and a module as at program start.
class ClockKeepingTest : public ::testing::Test {
protected:
    // The 250 ms part makes a conversion that drops or misplaces the milliseconds show up in a
    // comparison.
    static constexpr int64_t kWallMs = 1'700'000'000'250;
    // Being a member, the test clock exists before SetUp and outlives TearDown, so both resets run
    // while it is installed and no reference taken from it reaches the next test. The second
    // argument is the starting counter value in milliseconds.
    pc::ScopedTestClock clock{kWallMs, 1'000'000};
    void SetUp() override { ClockResetForTest(); }
    void TearDown() override { ClockResetForTest(); }
};

// --- Date conversions ---

TEST(ClockDates, DayOfYearToMonthAndDay)
{
    // Day 60 separates the leap rules: in 2000, 31 + 29 = 60 is still 29 February, while 1900 is a
    // century year without a leap day, so January and February end at 59 and day 60 is 1 March.
    // Days 0 and -5 come back unchanged as days of January.
    struct Case {
        int dayOfYear, year, month, day;
    } cases[] = {
        {60, 2000, 2, 29}, {60, 1900, 3, 1}, {366, 2001, 0, 0}, {366, 2000, 12, 31},
        {365, 2001, 12, 31}, {1, 2001, 1, 1}, {31, 2001, 1, 31}, {32, 2001, 2, 1},
        {0, 2001, 1, 0},   {-5, 2001, 1, -5}, {367, 2000, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so the expected 0 for a day beyond the year's end
        // proves that the function wrote it.
        int day = 99;
        EXPECT_EQ(TimeDayOfYearToMonthDay(c.dayOfYear, c.year, day), c.month) << c.dayOfYear << "/" << c.year;
        EXPECT_EQ(day, c.day) << c.dayOfYear << "/" << c.year;
    }
}

TEST(ClockDates, MonthAndDayToDayOfYear)
{
    // 1 March shows whether the leap day is counted: 31 + 29 + 1 = 61 in 2000, but 60 in 2001 and
    // 1900. Months 0 and 13 lie just outside the range and give 0.
    struct Case {
        int month, day, year, dayOfYear;
    } cases[] = {
        {3, 1, 2000, 61}, {3, 1, 2001, 60}, {3, 1, 1900, 60}, {12, 31, 2000, 366},
        {1, 1, 2001, 1},  {0, 5, 2001, 0},  {13, 1, 2001, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeMonthDayToDayOfYear(c.month, c.day, c.year), c.dayOfYear)
            << c.month << "/" << c.day << "/" << c.year;
    }
    // Every day of a leap year, a common year and a century year survives the round trip.
    for (int year : {1900, 2000, 2023}) {
        // The day number of 31 December is the year's length, 366 for 2000 and 365 for the other
        // two, so the loop bound itself depends on the leap rule.
        const int days = TimeMonthDayToDayOfYear(12, 31, year);
        for (int n = 1; n <= days; ++n) {
            int day = 0;
            const int month = TimeDayOfYearToMonthDay(n, year, day);
            ASSERT_EQ(TimeMonthDayToDayOfYear(month, day, year), n) << year;
        }
    }
}

TEST(ClockDates, DifferenceSaturates)
{
    // 2,147,483 s and 647 ms is exactly the largest 32-bit value, and one millisecond more must
    // stay there. The limit is symmetric: -2,147,483,648 would fit in 32 bits but is still
    // expected as -2,147,483,647, so a result can be negated without overflow.
    struct Case {
        TimeValue a, b;
        int32_t ms;
    } cases[] = {
        {{10, 0}, {9, 999}, 1},
        {{0, 0}, {3'000'000, 0}, -2'147'483'647},
        {{3'000'000, 0}, {0, 0}, 2'147'483'647},
        {{5, 100}, {5, 600}, -500},
        {{2'147'483, 647}, {0, 0}, 2'147'483'647},
        {{2'147'483, 648}, {0, 0}, 2'147'483'647},
        {{-2'147'483, -648}, {0, 0}, -2'147'483'647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeDifferenceMs(c.a, c.b), c.ms) << c.a.seconds << "." << c.a.milliseconds;
    }
}

TEST(ClockDates, NormalizeBorrowsForNegativeMilliseconds)
{
    // For -1001 ms the division gives -1 s with -1 ms left; the remainder borrows another second,
    // so 100 becomes 98 s and 999 ms. For -1000 ms nothing is left and no borrow may happen, hence
    // 99 s and 0 ms. The last case has a millisecond count that does not fit in 32 bits.
    struct Case {
        int64_t seconds, ms;
        int32_t outSeconds, outMs;
    } cases[] = {
        {100, -1, 99, 999}, {100, 1500, 101, 500}, {100, -1000, 99, 0},
        {100, -1001, 98, 999}, {0, 999, 0, 999}, {0, 5'000'000'000, 5'000'000, 0},
    };
    for (const Case& c : cases) {
        TimeValue t;
        TimeNormalize(t, c.seconds, c.ms);
        EXPECT_EQ(t.seconds, c.outSeconds) << c.seconds << " " << c.ms;
        EXPECT_EQ(t.milliseconds, c.outMs) << c.seconds << " " << c.ms;
    }
}

TEST(ClockDates, CalendarFieldsInUtc)
{
    // 951,782,400 is midnight on 29 February 2000, and the added 3661 s are one hour, one minute
    // and one second. 315,360,000 is 3650 days; the leap days of 1972 and 1976 make it fall two
    // days short of 1980. The last accepted second ends the year 3000, and the next one fails.
    struct Case {
        int64_t seconds;
        bool ok;
        int year, month, day, dayOfWeek, hour, minute, second;
    } cases[] = {
        {0, true, 1970, 1, 1, 4, 0, 0, 0},
        {951'782'400 + 3661, true, 2000, 2, 29, 2, 1, 1, 1},
        {315'360'000, true, 1979, 12, 30, 0, 0, 0, 0},
        {2'147'483'647, true, 2038, 1, 19, 2, 3, 14, 7},
        {32'535'215'999, true, 3000, 12, 31, 3, 23, 59, 59},
        {32'535'216'000, false, 0, 0, 0, 0, 0, 0, 0},
        {-1, false, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CalendarTime f;
        // A failed conversion must set the seconds field to 0, which a zero-initialised field
        // could not show.
        f.second = 77;
        ASSERT_EQ(TimeToCalendar(c.seconds, f), c.ok) << c.seconds;
        EXPECT_EQ(f.second, c.second) << c.seconds;
        // After a failure just the seconds field has a defined value, so the others are compared
        // on success alone.
        if (c.ok) {
            EXPECT_EQ(f.year, c.year) << c.seconds;
            EXPECT_EQ(f.month, c.month) << c.seconds;
            EXPECT_EQ(f.day, c.day) << c.seconds;
            EXPECT_EQ(f.dayOfWeek, c.dayOfWeek) << c.seconds;
            EXPECT_EQ(f.hour, c.hour) << c.seconds;
            EXPECT_EQ(f.minute, c.minute) << c.seconds;
        }
    }
}

// --- Counter and reference ---

TEST_F(ClockKeepingTest, CounterSourceFollowsTheChoice)
{
    // Choice 9 is not a valid source and leaves the selection as it was after the reset, which is
    // expected to count like the tick count.
    struct Case {
        int choice;
        bool followsComputerClock;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {9, false}};
    for (const Case& c : cases) {
        // The counter base is taken on first use, so each case needs a module without one. The
        // wall time goes back as well, because the previous case left it 5 s ahead.
        ClockResetForTest();
        clock.SetWallTimeMs(kWallMs);
        ClockSelectSource(c.choice);
        const uint32_t first = ClockMilliseconds();
        if (c.followsComputerClock) {
            EXPECT_EQ(first, 0u) << "the computer's clock at first use is the base";
            // Converting a raw reading takes off the same base as the counter itself, so the
            // reading at first use gives 0.
            EXPECT_EQ(ClockTickFromRaw(SystemTimeMilliseconds()), first);
        } else {
            EXPECT_EQ(first, pc::TickCount()) << c.choice;
        }
        // The two clocks are moved by different amounts to tell the sources apart. The wall time
        // is then set absolutely, which discards the 40 ms there: a source on the computer's clock
        // gains 5,000, the others 40.
        clock.AdvanceMs(40);
        clock.SetWallTimeMs(kWallMs + 5'000);
        EXPECT_EQ(ClockMilliseconds() - first, c.followsComputerClock ? 5'000u : 40u) << c.choice;
    }
}

TEST_F(ClockKeepingTest, PerformanceCounterTimeInMillisecondsAndTenths)
{
    const int64_t ms = PerformanceCounterTime(false);
    const int64_t tenths = PerformanceCounterTime(true);
    EXPECT_EQ(tenths, ms * 10);
    // 250 us is 2.5 tenths and is cut to 2, not rounded. The further 750 us complete one
    // millisecond, so the total of 10 tenths shows that the dropped half was not lost from the
    // counter.
    clock.AdvanceUs(250);
    EXPECT_EQ(PerformanceCounterTime(false), ms);
    EXPECT_EQ(PerformanceCounterTime(true), tenths + 2);
    clock.AdvanceUs(750);
    EXPECT_EQ(PerformanceCounterTime(false), ms + 1);
    EXPECT_EQ(PerformanceCounterTime(true), tenths + 10);
}

TEST_F(ClockKeepingTest, WithoutAPerformanceCounterTheTickCountServes)
{
    // Must come before the first counter reading of the test, so that the module finds no
    // performance counter when it needs one.
    clock.SetPerformanceCounterAvailable(false);
    EXPECT_EQ(PerformanceCounterTime(false), static_cast<int64_t>(pc::TickCount64()));
    EXPECT_EQ(PerformanceCounterTime(true), static_cast<int64_t>(pc::TickCount64()) * 10);
    const uint32_t first = ClockMilliseconds();
    clock.AdvanceMs(16'000);
    EXPECT_EQ(ClockMilliseconds() - first, 16'000u);
}

TEST_F(ClockKeepingTest, SystemTimeIsTheComputersClock)
{
    EXPECT_EQ(SystemTimeMilliseconds(), kWallMs);
    TimeValue t;
    ClockReadSystemTime(t);
    EXPECT_EQ(Ms(t), kWallMs);
}

TEST_F(ClockKeepingTest, BeforeAnyReferenceTheClockShowsCounterSeconds)
{
    ClockSelectSource(0);
    // After a reset the reference is second 0 at counter 0, so the time shown is the counter
    // itself: a counter of 1,000,000 reads as 1,000 s.
    EXPECT_EQ(Ms(ClockNow()), static_cast<int64_t>(pc::TickCount64()));
}

TEST_F(ClockKeepingTest, ClockRunsFromItsReference)
{
    // A reference holds whole seconds, so the 250 ms go into its counter value, which is placed
    // 250 ms before now. That is why the distance to the reference is 16,250 after an advance of
    // 16,000.
    ClockSetReference({1'000'000'000, 250});
    EXPECT_EQ(Ms(ClockNow()), 1'000'000'000'250);
    clock.AdvanceMs(16'000);
    EXPECT_EQ(Ms(ClockNow()), 1'000'000'016'250);

    ClockReference r;
    ClockGetReference(r);
    EXPECT_EQ(r.seconds, 1'000'000'000);
    EXPECT_EQ(ClockMilliseconds() - r.counter, 16'250u);

    const TimeValue now = ClockNow();
    // ClockTimeToTick inverts ClockNow, also for times still to come. Both readings of the counter
    // agree because the test clock stands still between the calls.
    EXPECT_EQ(ClockTimeToTick(now), ClockMilliseconds());
    EXPECT_EQ(ClockTimeToTick(FromMs(Ms(now) + 2'500)), ClockMilliseconds() + 2'500);
    EXPECT_EQ(ClockTimeToTick({r.seconds, 0}), r.counter);
}

TEST_F(ClockKeepingTest, CorrectionMovesTheClock)
{
    ClockSetReference({1'500'000'000, 0});
    // A positive correction means the local clock is ahead and moves it back. The cases build on
    // one another without a reset, so each change is measured from a fresh reading.
    struct Case {
        int32_t correction;
        int64_t change;
    } cases[] = {{250, -250}, {-1'000, 1'000}, {0, 0}, {-100'000, 100'000}};
    for (const Case& c : cases) {
        const int64_t before = Ms(ClockNow());
        ClockApplyCorrection(c.correction);
        EXPECT_EQ(Ms(ClockNow()) - before, c.change) << c.correction;
    }
}

TEST_F(ClockKeepingTest, PushedReferenceBecomesCurrentAcrossTheCounterWrap)
{
    ClockSelectSource(0);
    // The counter is 16 past the wrap and the pushed value lies 16 before it. The nearest 64-bit
    // value with those low bits is therefore 32 ms ago, not almost 50 days ahead, and the clock
    // shows .032.
    clock.SetTickCount(0x1'0000'0010ull);  // the 32-bit counter just wrapped
    ClockPushReference(1'600'000'000, 0xFFFF'FFF0u);
    ClockReference r;
    ClockGetReference(r);
    EXPECT_EQ(r.seconds, 1'600'000'000);
    EXPECT_EQ(r.counter, 0xFFFF'FFF0u);
    EXPECT_EQ(Ms(ClockNow()), 1'600'000'000'032);
}

TEST_F(ClockKeepingTest, ClockStaysRightLongAfterItsReference)
{
    ClockSelectSource(0);
    // Starts 65,536 ms before the 32-bit wrap, so the first advance of 1,000 ms stays below it and
    // the later ones cross it. Thirty days exceed 2^31 ms, and fifty days exceed 2^32 ms.
    clock.SetTickCount(0xFFFF'0000ull);
    const TimeValue start{1'650'000'000, 500};
    ClockSetReference(start);
    // Past the wrap of the 32-bit counter, past 2^31 ms, past 2^32 ms.
    const int64_t day = 86'400'000;
    for (int64_t advance : {int64_t{1'000}, int64_t{0x8000'0000} + 5, 30 * day, 50 * day, 100 * day}) {
        // A nested clock with a higher counter stands in for the time gone by. The module must not
        // be reset here, because the reference made at the start is what has to survive.
        pc::ScopedTestClock later(kWallMs, 0xFFFF'0000ull + static_cast<uint64_t>(advance));
        EXPECT_EQ(Ms(ClockNow()) - Ms(start), advance) << advance;
    }
}

TEST_F(ClockKeepingTest, ReadersNeverSeeAHalfWrittenReference)
{
    // Two references that show the same time; a torn read mixes them and is
    // a thousand seconds off.
    ClockSetReference({1'700'000'000, 0});
    ClockReference a;
    ClockGetReference(a);
    // The test clock is frozen and both references lie on the same line of time, so this one value
    // holds for every whole reading, whichever reference is current.
    const int64_t expected = Ms(ClockNow());

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!done.load()) {
                // Readers count mismatches in an atomic, and the test judges the total after the
                // threads have ended.
                if (Ms(ClockNow()) != expected) {
                    ++wrong;
                }
            }
        });
    }
    for (int n = 0; n < 20'000; ++n) {
        // The second reference is 1,000 s and 1,000,000 ms earlier, so the two changes cancel. New
        // seconds with the old counter would show a time 1,000 s too early.
        if (n % 2) {
            ClockPushReference(a.seconds, a.counter);
        } else {
            ClockPushReference(a.seconds - 1'000, a.counter - 1'000'000);
        }
    }
    // The readers loop until this flag is set, so it must come before the joins. The joins in turn
    // must finish before the locals that the threads hold by reference go out of scope.
    done = true;
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// --- Setting the computer's clock ---

TEST_F(ClockKeepingTest, SetSystemTimeRejectsTimesBefore1980)
{
    ClockSetReference({1'700'000'000, 0});
    // One millisecond below the limit. The call counter shows that the time is turned down before
    // the computer's clock is even tried.
    TimeValue early{315'359'999, 999};
    EXPECT_EQ(ClockSetSystemTime(early), -1);
    EXPECT_EQ(clock.SetWallTimeCalls(), 0);
    EXPECT_EQ(SystemTimeMilliseconds(), kWallMs);
    EXPECT_EQ(Ms(ClockNow()), 1'700'000'000'000);

    TimeValue limit{315'360'000, 500};
    EXPECT_EQ(ClockSetSystemTime(limit), 1);
    EXPECT_EQ(SystemTimeMilliseconds(), 315'360'000'500);
    EXPECT_EQ(Ms(ClockNow()), 315'360'000'500) << "resynchronised with the computer's clock";
}

TEST_F(ClockKeepingTest, RefusedSettingFallsBackToTheSoftwareClockForGood)
{
    clock.SetRefuseSettingTime(true);
    TimeValue t{1'800'000'000, 125};
    // The first call falls back to software when the setting is refused. The refused attempt
    // counts as a call, so the count of 1 after the second ClockSetSystemTime means no further
    // attempt was made.
    EXPECT_EQ(ClockSetSystemTime(t), 0);
    EXPECT_EQ(Ms(ClockNow()), 1'800'000'000'125);
    EXPECT_EQ(SystemTimeMilliseconds(), kWallMs);
    clock.AdvanceMs(1'000);
    EXPECT_EQ(Ms(ClockNow()), 1'800'000'001'125);

    // Setting is allowed again, but the clock stays in software and the
    // computer's clock is not tried again.
    clock.SetRefuseSettingTime(false);
    TimeValue later{1'900'000'000, 0};
    EXPECT_EQ(ClockSetSystemTime(later), 0);
    EXPECT_EQ(clock.SetWallTimeCalls(), 1);
    EXPECT_EQ(Ms(ClockNow()), 1'900'000'000'000);

    // Resynchronising leaves a software clock alone.
    ClockResynchronise();
    EXPECT_EQ(Ms(ClockNow()), 1'900'000'000'000);
}

TEST_F(ClockKeepingTest, SetSystemTime32HasNoLimitAndNoFallback)
{
    // 100 s after the start of 1970 is far below the 1980 limit of ClockSetSystemTime, yet it is
    // accepted here and becomes 100,005 ms.
    EXPECT_TRUE(ClockSetSystemTime32({100, 5}));
    EXPECT_EQ(SystemTimeMilliseconds(), 100'005);
    clock.SetRefuseSettingTime(true);
    EXPECT_FALSE(ClockSetSystemTime32({1'800'000'000, 0}));
    EXPECT_EQ(SystemTimeMilliseconds(), 100'005);
}

TEST_F(ClockKeepingTest, ResynchroniseFollowsTheComputersClockBeyondHalfASecond)
{
    // The zero reference after a reset is decades away from the computer's clock, so the first
    // call aligns the two. The later wall times are measured from kWallMs, which the clock still
    // shows because nothing advances the counter.
    ClockResynchronise();
    EXPECT_EQ(Ms(ClockNow()), kWallMs);

    clock.SetWallTimeMs(kWallMs + 300);
    ClockResynchronise();
    EXPECT_EQ(Ms(ClockNow()), kWallMs) << "within 500 ms: kept";

    clock.SetWallTimeMs(kWallMs + 2'000);
    ClockResynchronise();
    EXPECT_EQ(Ms(ClockNow()), kWallMs + 2'000);
}

// --- Estimators ---

TEST_F(ClockKeepingTest, EstimateOffsetScreensItsMeasurements)
{
    const TimeValue local{1'700'000'000, 0};
    // The offset is remote less local. A difference of 2,000 ms in either direction already calls
    // for setting the clock, while records 0 and 4 return 0 whatever the measurement.
    struct Case {
        int record;
        int32_t roundTrip;
        int32_t offset;
        int32_t result;
    } cases[] = {
        {0, 10, 100, 0},      // topside record: not this estimator's
        {4, 10, 100, 0},      // no such record
        {1, 200, 100, 0},     // round trip too long: rejected
        {2, 10, 2'000, kClockSetRequired},
        {3, 10, -2'000, kClockSetRequired},
    };
    for (const Case& c : cases) {
        // Clears the averages so that no case is influenced by the one before. It also leaves
        // record 3 with the last case alone, which the checks after the loop rely on.
        ClockResetStatistics();
        EXPECT_EQ(ClockEstimateOffset(c.roundTrip, FromMs(Ms(local) + c.offset), local, c.record), c.result)
            << c.record << " " << c.roundTrip << " " << c.offset;
    }
    ClockStatistics s;
    ASSERT_TRUE(ClockGetStatistics(3, s));
    EXPECT_EQ(s.clockSettings, 1);
    // A required setting is recorded as a correction of 1000, although the value returned is
    // kClockSetRequired. It counts under clockSettings and not as a measurement.
    EXPECT_EQ(s.lastCorrection, 1000);
    EXPECT_EQ(s.lastOffset, -2'000);
    EXPECT_EQ(s.measurements, 0);
    EXPECT_FALSE(ClockGetStatistics(4, s));
    EXPECT_FALSE(ClockGetStatistics(-1, s));

    ClockResetStatistics();
    EXPECT_EQ(ClockEstimateOffset(200, FromMs(Ms(local) + 100), local, 1), 0);
    ASSERT_TRUE(ClockGetStatistics(1, s));
    EXPECT_EQ(s.rejectedMeasurements, 1);
    EXPECT_EQ(s.measurements, 0);
}

TEST_F(ClockKeepingTest, EstimateOffsetSmoothsASteadyOffset)
{
    const TimeValue local{1'700'000'000, 0};
    const TimeValue remote = FromMs(Ms(local) + 100);
    // s = 0.8 s + 0.2 x, step 0.3 s, whole milliseconds out, s reduced by them.
    for (int32_t expected : {-6, -9, -11}) {
        EXPECT_EQ(ClockEstimateOffset(20, remote, local, 1), expected);
    }
    ClockStatistics s;
    ASSERT_TRUE(ClockGetStatistics(1, s));
    EXPECT_EQ(s.measurements, 3);
    EXPECT_EQ(s.corrections, 3);
    // The statistics keep the correction with the sign of the offset, opposite to the value
    // returned.
    EXPECT_EQ(s.lastCorrection, 11);
    EXPECT_EQ(s.lastOffset, 100);
    EXPECT_EQ(s.minOffset, 100);
    EXPECT_EQ(s.maxOffset, 100);
    EXPECT_EQ(s.minCorrection, 6);
    EXPECT_EQ(s.maxCorrection, 11);
    EXPECT_NEAR(s.fraction, 0.688, 1e-3);
}

TEST_F(ClockKeepingTest, EstimateOffsetCorrectionsBringTheClocksTogether)
{
    // A closed loop: each returned correction is applied to the local clock.
    for (int32_t start : {1'500, -1'500, 40}) {
        // The smoothed offset left by the previous start would otherwise push the clock in the
        // wrong direction at first.
        ClockResetStatistics();
        ClockSetReference({1'700'000'000, 0});
        const int64_t remoteMs = Ms(ClockNow()) + start;
        for (int n = 0; n < 400; ++n) {
            const int32_t c = ClockEstimateOffset(20, FromMs(remoteMs), ClockNow(), 2);
            // Must precede the correction: kClockSetRequired is a code, and applying it would move
            // the clock back by 4,096 ms.
            ASSERT_NE(c, kClockSetRequired);
            ClockApplyCorrection(c);
        }
        EXPECT_LT(std::abs(remoteMs - Ms(ClockNow())), 20) << start;
    }
}

TEST_F(ClockKeepingTest, SyncToMasterScreensRoundTripsAndSmallOffsets)
{
    ClockSetReference({1'700'000'000, 0});
    const int64_t now = Ms(ClockNow());
    // Round trips from 0 to 2,000 ms are accepted, so -1 and 2,001 sit just outside. The offset is
    // not reduced by half the round trip: 100 ms after a trip of 2,000 ms still counts as small,
    // where a reduction would give -900. The size decides, not the sign, so -249 is small too.
    struct Case {
        int64_t requestAgo;  // ms before now
        int32_t offset;      // master - request
        int mode;
        int32_t result;
        int32_t rejected, smallOffsets;
    } cases[] = {
        {-1, 100, 0, 0, 1, 0},     // request in the future
        {2'001, 100, 0, 0, 1, 0},  // round trip too long
        {2'000, 100, 3, 0, 0, 1},  // mode 3 ignores offsets below 250 ms
        {10, -249, 3, 0, 0, 1},
    };
    for (const Case& c : cases) {
        ClockResetStatistics();
        const TimeValue request = FromMs(now - c.requestAgo);
        EXPECT_EQ(ClockSyncToMaster(FromMs(Ms(request) + c.offset), request, c.mode, false), c.result);
        ClockStatistics s;
        ASSERT_TRUE(ClockGetStatistics(0, s));
        EXPECT_EQ(s.rejectedMeasurements, c.rejected) << c.requestAgo;
        EXPECT_EQ(s.smallOffsets, c.smallOffsets) << c.requestAgo;
    }
    EXPECT_EQ(Ms(ClockNow()), now) << "none of these moved the clock";
}

TEST_F(ClockKeepingTest, SyncToMasterSlewsTheClock)
{
    ClockSetReference({1'700'000'000, 0});
    const TimeValue request = ClockNow();
    // x = 1000: s = 200, v = 0.3 s = 60.
    EXPECT_EQ(ClockSyncToMaster(FromMs(Ms(request) + 1'000), request, 0, false), -60);
    EXPECT_EQ(Ms(ClockNow()) - Ms(request), 60);
    ClockStatistics s;
    ASSERT_TRUE(ClockGetStatistics(0, s));
    EXPECT_EQ(s.measurements, 1);
    EXPECT_EQ(s.corrections, 1);
    EXPECT_EQ(s.lastCorrection, 60);
    EXPECT_EQ(s.lastOffset, 1'000);
    EXPECT_FLOAT_EQ(s.smoothedOffset, 140.0f);

    // Closed loop: a master 3 s ahead answers each request at once, 10 ms
    // after it was sent; the clock converges on the master's.
    const int64_t masterStart = Ms(ClockNow()) + 3'000;
    const uint64_t tickStart = pc::TickCount64();
    for (int n = 0; n < 400; ++n) {
        const TimeValue q = ClockNow();
        clock.AdvanceMs(10);
        // The master's time comes from the raw tick count and not from ClockNow, so it runs on
        // unaffected by the corrections made to the local clock.
        const TimeValue master = FromMs(masterStart + static_cast<int64_t>(pc::TickCount64() - tickStart));
        clock.AdvanceMs(10);
        ASSERT_NE(ClockSyncToMaster(master, q, 0, false), kClockSetRequired);
    }
    ASSERT_TRUE(ClockGetStatistics(0, s));
    // The master is read 10 ms after the request, so even two matching clocks would give an offset
    // of 10. The same 10 ms make the first offset 3,010, which the maximum keeps.
    EXPECT_LT(std::abs(s.lastOffset), 20);
    EXPECT_GT(s.maxOffset, 2'900);
}

TEST_F(ClockKeepingTest, SyncToMasterSetsTheClockForLargeOffsets)
{
    // An offset of 6,000 ms is beyond the 5 s limit for slewing. The wall time expected after a
    // setting is the master's time, and a refused attempt still counts as one call.
    struct Case {
        bool referenceOnly;
        bool refuse;
        int setCalls;
        int64_t wallAfter;
    } cases[] = {
        {true, false, 0, kWallMs},                       // only the reference moves
        {false, false, 1, 1'700'000'010'000 + 6'000},    // the computer's clock is set
        {false, true, 1, kWallMs},                       // refused: software clock
    };
    for (const Case& c : cases) {
        ClockResetForTest();
        pc::ScopedTestClock fresh(kWallMs, 1'000'000);
        fresh.SetRefuseSettingTime(c.refuse);
        ClockSetReference({1'700'000'010, 0});
        const TimeValue request = ClockNow();
        const TimeValue master = FromMs(Ms(request) + 6'000);
        EXPECT_EQ(ClockSyncToMaster(master, request, 0, c.referenceOnly), kClockSetRequired);
        EXPECT_EQ(Ms(ClockNow()), Ms(master));
        EXPECT_EQ(fresh.SetWallTimeCalls(), c.setCalls);
        EXPECT_EQ(SystemTimeMilliseconds(), c.wallAfter);
        ClockStatistics s;
        ASSERT_TRUE(ClockGetStatistics(0, s));
        EXPECT_EQ(s.clockSettings, 1);
        EXPECT_EQ(s.lastCorrection, 1000);
        EXPECT_EQ(s.lastOffset, 6'000);
    }
}

TEST_F(ClockKeepingTest, SoftwareClockTakesLargeOffsetsWhole)
{
    clock.SetRefuseSettingTime(true);
    TimeValue t{1'700'000'000, 0};
    ASSERT_EQ(ClockSetSystemTime(t), 0);
    const TimeValue request = ClockNow();
    // Once the clock runs in software, an offset beyond 5 s is applied as one correction and
    // returned negated, not reported as kClockSetRequired. Smoothing would have moved the clock by
    // just 0.3 x 0.2 x 8,000 = 480 ms.
    EXPECT_EQ(ClockSyncToMaster(FromMs(Ms(request) + 8'000), request, 0, false), -8'000);
    EXPECT_EQ(Ms(ClockNow()) - Ms(request), 8'000);
    EXPECT_EQ(clock.SetWallTimeCalls(), 1) << "the computer's clock is not tried again";
}

}  // namespace
}  // namespace nerivade
