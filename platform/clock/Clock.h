// The process's one source of time.
//
// Every tick, performance-counter reading and wall-clock reading of the suite
// comes from here, so that a test can install a ScopedTestClock and move time
// by hand: a 16-second time-out is then tested in microseconds, and setting
// the computer's clock in a test never touches the machine.
//
// All functions are thread-safe. Without a test clock they read
// std::chrono::steady_clock (ticks and counter) and std::chrono::system_clock
// (wall time).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace platform::clock {

// Milliseconds since an arbitrary start, monotonic; wraps every 49.7 days as
// the Windows tick count does. Compare ticks by unsigned difference.
uint32_t TickCount();

// The same tick without the wrap.
uint64_t TickCount64();

// High-resolution monotonic counter and its frequency in counts per second.
// PerformanceFrequency() returns 0 when no such counter is available (a test
// clock can pretend so); PerformanceCounter() then returns 0.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

// Wall time (UTC).
struct WallTime {
    int64_t seconds = 0;       // since 1970-01-01 00:00:00 UTC
    int32_t milliseconds = 0;  // 0 ... 999
};
int64_t WallTimeMilliseconds();  // milliseconds since 1970 UTC
int64_t WallTimeSeconds();       // whole seconds since 1970 UTC (the seconds clock)
WallTime WallNow();

// Sets the computer's clock to the given milliseconds since 1970 UTC.
// Returns true when the clock was set. Without the privilege to set the clock
// (CAP_SYS_TIME) the request is refused and false is returned with the
// system's reason in *error; nothing here ever requires running as root.
// Under a test clock the request goes to the test clock instead.
bool SetWallTime(int64_t millisecondsSince1970, std::string* error = nullptr);

// A manual clock for tests. While an instance lives it replaces the real
// clock for the whole process; its destructor puts back whatever was
// installed before (instances nest, innermost wins). Create and destroy it on
// the test's thread while no other thread reads the clock; reading and
// advancing it are thread-safe.
//
// Ticks, the performance counter and wall time advance together through
// Advance...; SetWallTime... moves wall time alone (as setting the computer's
// clock does). SetWallTime() of the process goes to the test clock, which
// accepts it unless refusal was asked for.
class ScopedTestClock {
public:
    static constexpr int64_t kDefaultWallMs = 1'600'000'000'000;  // 2020-09-13
    static constexpr uint64_t kDefaultTickMs = 1'000'000;
    // The real counter's frequency, so that a frequency cached under one
    // clock still holds under the other.
    static constexpr int64_t kCounterFrequency = 1'000'000'000;

    explicit ScopedTestClock(int64_t wallMs = kDefaultWallMs, uint64_t tickMs = kDefaultTickMs);
    ~ScopedTestClock();
    ScopedTestClock(const ScopedTestClock&) = delete;
    ScopedTestClock& operator=(const ScopedTestClock&) = delete;

    void AdvanceMs(int64_t ms);  // ticks, counter and wall time; ms >= 0
    void AdvanceUs(int64_t us);  // the same in microseconds
    void SetTickCount(uint64_t ms);  // jump the tick (e.g. just before a wrap)
    void SetWallTimeMs(int64_t msSince1970);
    void SetPerformanceCounterAvailable(bool available);
    void SetRefuseSettingTime(bool refuse);  // SetWallTime() then fails

    int SetWallTimeCalls() const { return setCalls_.load(); }  // accepted or not

    // Used by the clock functions.
    uint64_t Microseconds() const { return monotonicUs_.load(); }
    int64_t WallMicroseconds() const { return wallUs_.load(); }
    bool PerformanceCounterAvailable() const { return counterAvailable_.load(); }
    bool TrySetWallTime(int64_t msSince1970);

private:
    std::atomic<uint64_t> monotonicUs_;
    std::atomic<int64_t> wallUs_;
    std::atomic<bool> counterAvailable_{true};
    std::atomic<bool> refuseSetting_{false};
    std::atomic<int> setCalls_{0};
    ScopedTestClock* previous_ = nullptr;
};

}  // namespace platform::clock
