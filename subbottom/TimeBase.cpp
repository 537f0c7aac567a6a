/*
 * Turns the processor's time-stamp counter into a clock and installs it as one of the selectable
 * time sources. The first call for the time calibrates the counter against the performance
 * counter, which takes at least 500 ms; threads that call meanwhile wait for it. The outcome is
 * kept in three shared atomics and decides whether later calls read the counter or fall back to
 * the performance counter for good.
 */
#include "subbottom/TimeBase.h"

#include "recording/clock/ClockKeeping.h"

#include <atomic>
#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace subbottom {

namespace {

enum { NotCalibrated = 0, Calibrating = 1, Ready = 2, Failed = 3 };

std::atomic<int> state{NotCalibrated};
std::atomic<std::uint64_t> base{0};
std::atomic<std::int64_t> countsPerTenth{0};

bool HasTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (d & (1u << 4)) != 0;
#else
    return false;
#endif
}

std::uint64_t ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}

} // namespace

std::int64_t CalibrateTimeStampCounter(const CalibrationReads& reads)
{
    if (!reads.hasCounter())
        return 0;
    // Accepts a counter reading only when the source showed the same tenth before and after it, so
    // a long thread switch between the reads cannot skew the pair.
    auto pair = [&reads](std::int64_t& t, std::uint64_t& s) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::int64_t before = reads.sourceTenths();
            s = reads.counter();
            t = reads.sourceTenths();
            if (t == before)
                return true;
        }
        return false;
    };
    std::int64_t t1 = 0, t2 = 0;
    std::uint64_t s1 = 0, s2 = 0;
    if (!pair(t1, s1))
        return 0;
    reads.wait500ms();
    if (!pair(t2, s2) || t2 <= t1 || s2 <= s1)
        return 0;
    // Rounded down to a multiple of 10: 1,500,000,000 counts over 5000 tenths give 30000 x 10 =
    // 300000 per tenth. Fewer than 10 counts per tenth give 0, which the caller takes as failure.
    return static_cast<std::int64_t>((s2 - s1) / static_cast<std::uint64_t>((t2 - t1) * 10)) * 10;
}

std::int64_t TimeStampCounterTime(bool tenths)
{
    int s = state.load();
    if (s == NotCalibrated && state.compare_exchange_strong(s, Calibrating)) {
        const CalibrationReads reads{HasTimeStampCounter, [] { return nerivade::PerformanceCounterTime(true); },
                                     ReadTimeStampCounter,
                                     [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }};
        const std::int64_t counts = CalibrateTimeStampCounter(reads);
        if (counts > 0) {
            countsPerTenth = counts;
            base = ReadTimeStampCounter();
            // Set last: a thread that sees Ready must find the scale and base already stored.
            state = Ready;
        } else {
            state = Failed;
        }
    }
    while (state.load() == Calibrating)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (state.load() != Ready)
        return nerivade::PerformanceCounterTime(tenths);
    const std::uint64_t elapsed = ReadTimeStampCounter() - base.load();
    return static_cast<std::int64_t>(elapsed / static_cast<std::uint64_t>(countsPerTenth.load() * (tenths ? 1 : 10)));
}

void SelectTimeSource(int timerSource)
{
    if (timerSource < 0 || timerSource > 3)
        return;
    nerivade::ClockSetCounterSource(&TimeStampCounterTime);
    nerivade::ClockSelectSource(timerSource);
}

} // namespace subbottom
