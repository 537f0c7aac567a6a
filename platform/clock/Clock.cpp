/*
 * Gives the program its tick count, performance counter and wall time, from the system's steady
 * and real-time clocks or from a test clock while one is installed. Each reading first loads one
 * shared atomic pointer: null means the system clocks, otherwise the installed ScopedTestClock
 * answers. That object holds a monotonic and a wall count in microseconds, which its methods
 * advance together or set apart.
 */
#include "platform/clock/Clock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace platform::clock {

namespace {

std::atomic<ScopedTestClock*> g_testClock{nullptr};

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t SystemMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Floor division, so that times before 1970 still give milliseconds 0 ... 999.
int64_t FloorDiv(int64_t a, int64_t b)
{
    // Division truncates toward zero, so a negative inexact quotient is one too high: -1 / 1000
    // gives 0 and is lowered to -1.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

}  // namespace

uint64_t TickCount64()
{
    if (ScopedTestClock* t = g_testClock.load(std::memory_order_acquire)) {
        return t->Microseconds() / 1000;
    }
    return static_cast<uint64_t>(SteadyNanoseconds() / 1'000'000);
}

uint32_t TickCount()
{
    // Keeps the low 32 bits, so the count wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(TickCount64());
}

int64_t PerformanceCounter()
{
    if (ScopedTestClock* t = g_testClock.load(std::memory_order_acquire)) {
        // Microseconds times 1000 match the nanoseconds of the real counter. When unavailable,
        // counter and frequency both read 0, so check the frequency before dividing by it.
        return t->PerformanceCounterAvailable() ? static_cast<int64_t>(t->Microseconds() * 1000) : 0;
    }
    return SteadyNanoseconds();
}

int64_t PerformanceFrequency()
{
    if (ScopedTestClock* t = g_testClock.load(std::memory_order_acquire)) {
        return t->PerformanceCounterAvailable() ? ScopedTestClock::kCounterFrequency : 0;
    }
    return ScopedTestClock::kCounterFrequency;
}

int64_t WallTimeMilliseconds()
{
    if (ScopedTestClock* t = g_testClock.load(std::memory_order_acquire)) {
        return FloorDiv(t->WallMicroseconds(), 1000);
    }
    return FloorDiv(SystemMicroseconds(), 1000);
}

int64_t WallTimeSeconds()
{
    return FloorDiv(WallTimeMilliseconds(), 1000);
}

WallTime WallNow()
{
    // One reading feeds both fields, so they belong to the same instant; -1 ms becomes second -1
    // and millisecond 999.
    const int64_t ms = WallTimeMilliseconds();
    WallTime w;
    w.seconds = FloorDiv(ms, 1000);
    w.milliseconds = static_cast<int32_t>(ms - w.seconds * 1000);
    return w;
}

bool SetWallTime(int64_t millisecondsSince1970, std::string* error)
{
    if (ScopedTestClock* t = g_testClock.load(std::memory_order_acquire)) {
        const bool ok = t->TrySetWallTime(millisecondsSince1970);
        if (!ok && error) {
            *error = "Operation not permitted (test clock)";
        }
        return ok;
    }
    timespec ts{};
    const int64_t seconds = FloorDiv(millisecondsSince1970, 1000);
    ts.tv_sec = static_cast<time_t>(seconds);
    // The floored seconds keep tv_nsec within 0 to 999,999,999, as clock_settime requires, for
    // times before 1970 too.
    ts.tv_nsec = static_cast<long>((millisecondsSince1970 - seconds * 1000) * 1'000'000);
    if (clock_settime(CLOCK_REALTIME, &ts) == 0) {
        return true;
    }
    if (error) {
        *error = std::strerror(errno);
    }
    return false;
}

ScopedTestClock::ScopedTestClock(int64_t wallMs, uint64_t tickMs)
    : monotonicUs_(tickMs * 1000), wallUs_(wallMs * 1000)
{
    // Remembers the clock it replaces, so test clocks can nest; they must end in reverse order, or
    // a destructor would reinstall one already gone.
    previous_ = g_testClock.exchange(this, std::memory_order_acq_rel);
}

ScopedTestClock::~ScopedTestClock()
{
    g_testClock.store(previous_, std::memory_order_release);
}

void ScopedTestClock::AdvanceMs(int64_t ms)
{
    AdvanceUs(ms * 1000);
}

void ScopedTestClock::AdvanceUs(int64_t us)
{
    if (us <= 0) {
        return;  // the monotonic clock never goes back
    }
    monotonicUs_.fetch_add(static_cast<uint64_t>(us));
    wallUs_.fetch_add(us);
}

void ScopedTestClock::SetTickCount(uint64_t ms)
{
    // Moves only the monotonic count; the wall time stays.
    monotonicUs_.store(ms * 1000);
}

void ScopedTestClock::SetWallTimeMs(int64_t msSince1970)
{
    wallUs_.store(msSince1970 * 1000);
}

void ScopedTestClock::SetPerformanceCounterAvailable(bool available)
{
    counterAvailable_.store(available);
}

void ScopedTestClock::SetRefuseSettingTime(bool refuse)
{
    refuseSetting_.store(refuse);
}

bool ScopedTestClock::TrySetWallTime(int64_t msSince1970)
{
    // Counted before the refusal check, so refused attempts count too.
    setCalls_.fetch_add(1);
    if (refuseSetting_.load()) {
        return false;
    }
    SetWallTimeMs(msSince1970);
    return true;
}

}  // namespace platform::clock
