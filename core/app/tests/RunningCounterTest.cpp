/*
 * Checks that a pause on the running counter ends through the counter and not through its time
 * limit. It first tries the two simple cases on one thread, then lets two workers pause for an
 * hour, wakes them through an unrelated counter, and finally through their own. The order matters,
 * as the last step ends both workers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/app/ApplicationModules.h"

namespace nerivade {
namespace {

using namespace std::chrono_literals;

TEST(RunningCounter, APauseEndsWhenTheCounterIsSetToZeroNotWhenItsTimeIsUp)
{
    ApplicationModules modules;
    modules.SetRunningCounter(1);
    // The temporary counter lives until the end of the full expression, which covers the whole
    // call.
    EXPECT_FALSE(ApplicationModules::PauseWhileRunning(std::atomic<int>{0}, 3'600'000)) << "stopped: at once";
    EXPECT_TRUE(ApplicationModules::PauseWhileRunning(modules.RunningCounter(), 1)) << "running: the pause ran out";

    // Two workers pause for an hour; setting the counter to 0 wakes both.
    std::atomic<int> started{0};
    auto pause = [&] {
        ++started;
        return ApplicationModules::PauseWhileRunning(modules.RunningCounter(), 3'600'000);
    };
    auto a = std::async(std::launch::async, pause);
    auto b = std::async(std::launch::async, pause);
    // `started` shows that both workers have begun, not that they are asleep yet; the short sleep
    // after the loop gives them time to reach the wait.
    while (started.load() < 2)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(a.wait_for(0s), std::future_status::timeout);

    // Another holder's counter going to 0 only wakes them to look again.
    ApplicationModules other;
    // This notifies the condition variable shared by the whole process, but the workers' predicate
    // reads the counter of `modules`, still 1, so they go back to sleep.
    other.SetRunningCounter(0);
    EXPECT_EQ(b.wait_for(20ms), std::future_status::timeout);

    modules.SetRunningCounter(0);
    // 30 seconds is generous for a slow machine yet far below the hour, so a ready result can only
    // come from the wake.
    ASSERT_EQ(a.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(b.wait_for(30s), std::future_status::ready);
    // False means stopped; a pause that had run out with the counter at 1 would have returned
    // true.
    EXPECT_FALSE(a.get());
    EXPECT_FALSE(b.get());
}

} // namespace
} // namespace nerivade
