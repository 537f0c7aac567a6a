#pragma once
// Waiting in a test for what another thread, a child process or the event
// loop brings about: the one way the tests poll for an event.
//
// The tests run under the sanitizers, many processes at once, on a machine
// that others load with builds of their own: an event that takes a few
// milliseconds when the machine is idle can take seconds. A wait for an
// event is therefore bounded by kEventBound, which only a failing test ever
// reaches. A test that samples a while to see that something does NOT happen
// names its own short bound: that is a look at "nothing happened", not a wait.

#include <chrono>
#include <concepts>
#include <thread>

namespace platform::testing {

inline constexpr std::chrono::milliseconds kEventBound = std::chrono::seconds(30);

// Looks at `done` until it holds, running `between` after each look that
// found it false (a sleep, a turn of the event loop, a step of a clock);
// false when it still did not hold at a look begun once `bound` had passed
// (so the last look always comes after the bound, and a bound of zero looks
// once).
template <typename Done, typename Between>
    requires std::invocable<Between&>
bool WaitFor(Done&& done, std::chrono::milliseconds bound, Between&& between)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const bool late = std::chrono::steady_clock::now() >= end;
        if (done())
            return true;
        if (late)
            return false;
        between();
    }
}

// The same, sleeping `step` between looks (longer for a look that costs,
// such as running a tool or walking a folder).
template <typename Done>
bool WaitFor(Done&& done, std::chrono::milliseconds bound = kEventBound,
             std::chrono::milliseconds step = std::chrono::milliseconds(1))
{
    return WaitFor(done, bound, [step] { std::this_thread::sleep_for(step); });
}

} // namespace platform::testing
