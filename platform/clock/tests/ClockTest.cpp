/*
 * Exercises the clock functions first against the real clock and then under a ScopedTestClock,
 * which each later test creates locally so that its destructor puts the previous clock back before
 * the next test runs. The tests read time through the free functions and move it through the test
 * clock object, so they also prove that the two are connected.
 */
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pc = platform::clock;

TEST(Clock, RealClockIsMonotonicAndWallTimeIsCurrent)
{
    const uint64_t t0 = pc::TickCount64();
    const int64_t c0 = pc::PerformanceCounter();
    EXPECT_GT(pc::PerformanceFrequency(), 0);
    EXPECT_GE(pc::TickCount64(), t0);
    EXPECT_GE(pc::PerformanceCounter(), c0);

    // Somewhere after 2020 and before 2200.
    const pc::WallTime w = pc::WallNow();
    EXPECT_GT(w.seconds, 1'600'000'000);
    EXPECT_LT(w.seconds, 7'258'118'400);
    EXPECT_GE(w.milliseconds, 0);
    EXPECT_LE(w.milliseconds, 999);
}

TEST(Clock, TestClockMovesTicksCounterAndWallTimeTogether)
{
    pc::ScopedTestClock clock(1'000'000'000'500, 5'000);
    EXPECT_EQ(pc::TickCount(), 5'000u);
    EXPECT_EQ(pc::WallTimeMilliseconds(), 1'000'000'000'500);
    EXPECT_EQ(pc::WallTimeSeconds(), 1'000'000'000);
    const int64_t counter0 = pc::PerformanceCounter();

    // Sixteen seconds must show as 16,000 ticks, 16,000 ms of wall time and 16 times the counter
    // frequency.
    clock.AdvanceMs(16'000);
    EXPECT_EQ(pc::TickCount(), 21'000u);
    EXPECT_EQ(pc::WallTimeMilliseconds(), 1'000'000'016'500);
    EXPECT_EQ(pc::PerformanceCounter() - counter0, 16 * pc::PerformanceFrequency());

    // Time is kept in microseconds, so parts of a millisecond add up: 999 leaves the tick at
    // 21,000 and one more makes 21,001.
    clock.AdvanceUs(999);
    EXPECT_EQ(pc::TickCount(), 21'000u);
    clock.AdvanceUs(1);
    EXPECT_EQ(pc::TickCount(), 21'001u);

    clock.AdvanceMs(-5);  // ignored: the tick never goes back
    EXPECT_EQ(pc::TickCount(), 21'001u);

    const pc::WallTime w = pc::WallNow();
    EXPECT_EQ(w.seconds, 1'000'000'016);
    EXPECT_EQ(w.milliseconds, 501);
}

TEST(Clock, TickCountWrapsAt32Bits)
{
    pc::ScopedTestClock clock;
    clock.SetTickCount(0xFFFF'FFF0ull);
    const uint32_t before = pc::TickCount();
    // 0xFFFFFFF0 + 0x20 is 0x100000010. The 32-bit tick keeps 0x10, yet the unsigned difference
    // from before is still 0x20.
    clock.AdvanceMs(0x20);
    EXPECT_EQ(pc::TickCount(), 0x10u);
    EXPECT_EQ(pc::TickCount64(), 0x1'0000'0010ull);
    EXPECT_EQ(static_cast<uint32_t>(pc::TickCount() - before), 0x20u);
}

TEST(Clock, WallTimeBefore1970SplitsIntoWholeSecondsAndPositiveMilliseconds)
{
    pc::ScopedTestClock clock(-1'500);
    const pc::WallTime w = pc::WallNow();
    // The split rounds down, not towards zero: -1,500 ms is -2 s plus 500 ms, which keeps the
    // milliseconds in 0 to 999.
    EXPECT_EQ(w.seconds, -2);
    EXPECT_EQ(w.milliseconds, 500);
}

TEST(Clock, SettingTimeGoesToTheTestClockAndCanBeRefused)
{
    pc::ScopedTestClock clock;
    std::string error;
    EXPECT_TRUE(pc::SetWallTime(1'234'567'890'123, &error));
    EXPECT_EQ(pc::WallTimeMilliseconds(), 1'234'567'890'123);

    clock.SetRefuseSettingTime(true);
    // A refused request leaves wall time as it was but still counts as a call, hence the 2 below.
    EXPECT_FALSE(pc::SetWallTime(42'000, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(pc::WallTimeMilliseconds(), 1'234'567'890'123);
    EXPECT_EQ(clock.SetWallTimeCalls(), 2);
}

TEST(Clock, PerformanceCounterCanBeMissing)
{
    pc::ScopedTestClock clock;
    clock.SetPerformanceCounterAvailable(false);
    EXPECT_EQ(pc::PerformanceFrequency(), 0);
    EXPECT_EQ(pc::PerformanceCounter(), 0);
}

TEST(Clock, TestClocksNestAndRestoreTheRealClock)
{
    {
        pc::ScopedTestClock outer(0, 100);
        {
            pc::ScopedTestClock inner(0, 200);
            EXPECT_EQ(pc::TickCount(), 200u);
        }
        EXPECT_EQ(pc::TickCount(), 100u);
    }
    EXPECT_GT(pc::WallTimeSeconds(), 1'600'000'000);
}

TEST(Clock, TestClockCanBeAdvancedWhileOtherThreadsRead)
{
    pc::ScopedTestClock clock(0, 0);
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([] {
            uint64_t last = 0;
            for (int n = 0; n < 20'000; ++n) {
                const uint64_t now = pc::TickCount64();
                // In a reader thread a failed ASSERT ends only this lambda, so the joins below
                // still complete.
                ASSERT_GE(now, last);
                last = now;
            }
        });
    }
    for (int n = 0; n < 20'000; ++n) {
        clock.AdvanceMs(1);
    }
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(pc::TickCount64(), 20'000u);
}
