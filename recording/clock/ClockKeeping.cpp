/*
 * Keeps a clock as a running millisecond counter plus a reference, which pairs a second with the
 * counter value at which it began. The time shown is that second plus the counter's advance since
 * then, so setting or correcting the clock changes the reference and not the counter. Readers take
 * the reference without a lock and retry if a writer interfered; writers queue on a mutex. Two
 * estimators smooth measured offsets: ClockSyncToMaster applies its correction itself, while
 * ClockEstimateOffset leaves that to the caller. The counter source has to be chosen before the
 * first counter reading, which fixes the counter's base.
 */
#include "recording/clock/ClockKeeping.h"

#include "platform/clock/Clock.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace nerivade {

namespace pc = platform::clock;

namespace {

// --- Counter state ---

constexpr int kSourceUnchosen = 0;
// Has no case of its own in Counter64 and takes the default branch, the tick count.
constexpr int kSourceTick = 1;
constexpr int kSourcePerformanceCounter = 2;
constexpr int kSourceSystemTime = 3;
constexpr int kSourceTickAlt = 4;

enum CounterState { kNotTried = 0, kAvailable = 1, kUnavailable = 2 };

std::atomic<int> g_source{kSourceUnchosen};
// A program's own counter behind choice 2; none: the tick count.
std::atomic<int64_t (*)(bool)> g_counterSource{nullptr};
// Subtracted from raw readings. It is the start time for the system time source, so that counter
// begins near 0, and 0 for the others.
std::atomic<int64_t> g_counterBase{0};
std::atomic<bool> g_firstUseDone{false};
std::mutex g_firstUseMutex;
std::atomic<int> g_performanceCounterState{kNotTried};
std::atomic<int64_t> g_performanceFrequency{0};
// Set when the computer's clock could not be set. From then on the reference alone carries the
// right time, and ClockResynchronise must not overwrite it.
std::atomic<bool> g_softwareClock{false};
// The reference was taken from a time source the program may not pass to the
// computer's clock: a resynchronisation must not put the computer's time back.
std::atomic<bool> g_referenceHeld{false};

// --- Reference ring ---

struct Slot {
    std::atomic<int64_t> seconds{0};
    std::atomic<int64_t> counter{0};  // 64-bit counter domain
};
// A writer fills the slot after the current one, so a reader's slot stays intact until writers
// have gone round the ring; the sequence number catches that case.
Slot g_ring[4];
std::atomic<int> g_current{0};
// Odd while a writer changes the ring: readers retry rather than see a torn
// reference, however many writes overtake them.
std::atomic<uint32_t> g_sequence{0};
std::mutex g_writeMutex;

// `counter` can lie before the counter's start: setting a time with 700 ms at counter 200 gives
// -500, hence the signed type.
struct Reference {
    int64_t seconds;
    int64_t counter;
};

// --- Estimators ---

std::mutex g_statsMutex;
// Record 0 belongs to ClockSyncToMaster and records 1 to 3 to ClockEstimateOffset. g_statsMutex
// guards these and the two flag arrays.
ClockStatistics g_stats[kClockStatisticsRecords];
// Tells a first sample from later ones; without it the extremes would start at 0 and a minimum
// above 0 could not be recorded.
bool g_offsetSeen[kClockStatisticsRecords];
bool g_correctionSeen[kClockStatisticsRecords];

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// `monthIndex` counts from 0, and the leap day matters from March on: index 2 gives 60 in 2024 and
// 59 in 2023.
int DaysBefore(int monthIndex, int year)
{
    return kDaysBeforeMonth[monthIndex] + (monthIndex >= 2 && IsLeapYear(year) ? 1 : 0);
}

// The counter in 64 bits: ClockMilliseconds is its low half.
int64_t Counter64()
{
    // Later calls skip the mutex. This acquire load pairs with the release store below, so a
    // thread that sees the flag also sees the source and base.
    if (!g_firstUseDone.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(g_firstUseMutex);
        if (!g_firstUseDone.load(std::memory_order_relaxed)) {
            int source = g_source.load();
            if (source == kSourceUnchosen) {
                source = kSourcePerformanceCounter;
                g_source.store(source);
            }
            g_counterBase.store(source == kSourceSystemTime ? SystemTimeMilliseconds() : 0);
            g_firstUseDone.store(true, std::memory_order_release);
        }
    }
    switch (g_source.load(std::memory_order_relaxed)) {
    case kSourcePerformanceCounter:
        return PerformanceCounterTime(false);
    case kSourceSystemTime:
        return SystemTimeMilliseconds() - g_counterBase.load(std::memory_order_relaxed);
    case kSourceTickAlt:
        if (auto* own = g_counterSource.load(std::memory_order_acquire))
            return own(false) - g_counterBase.load(std::memory_order_relaxed);
        return static_cast<int64_t>(pc::TickCount64()) - g_counterBase.load(std::memory_order_relaxed);
    default:
        return static_cast<int64_t>(pc::TickCount64()) - g_counterBase.load(std::memory_order_relaxed);
    }
}

// A 32-bit counter value taken as the 64-bit one nearest to now.
int64_t ExtendCounter(uint32_t counter)
{
    // The unsigned difference wraps and is then read as signed: with now at 4294967312, the value
    // 0xFFFFFFF0 is 32 ms back, giving 4294967280. Right only within about 24.8 days of now.
    const int64_t now = Counter64();
    return now + static_cast<int32_t>(counter - static_cast<uint32_t>(now));
}

Reference ReadReference()
{
    for (;;) {
        const uint32_t before = g_sequence.load(std::memory_order_acquire);
        if (before & 1u) {
            std::this_thread::yield();
            continue;
        }
        // Acquire loads keep the second sequence read after them: a value a
        // writer stored shows up as a changed sequence.
        const Slot& slot = g_ring[g_current.load(std::memory_order_acquire)];
        const Reference r{slot.seconds.load(std::memory_order_acquire),
                          slot.counter.load(std::memory_order_acquire)};
        if (g_sequence.load(std::memory_order_relaxed) == before) {
            return r;
        }
    }
}

// Copies the current reference into the next slot, lets `change` alter it,
// then makes that slot current.
template <typename Change>
void WriteReference(Change change)
{
    std::lock_guard<std::mutex> g(g_writeMutex);
    const int current = g_current.load(std::memory_order_relaxed);
    Reference r{g_ring[current].seconds.load(std::memory_order_relaxed),
                g_ring[current].counter.load(std::memory_order_relaxed)};
    // Runs on a private copy while the sequence is still even, so a slow change does not hold up
    // readers. It must not write the reference itself, as the mutex is not recursive.
    change(r);
    const int next = (current + 1) % 4;
    const uint32_t seq = g_sequence.load(std::memory_order_relaxed);
    g_sequence.store(seq + 1, std::memory_order_relaxed);
    // Release stores publish the odd sequence before any of the new values.
    g_ring[next].seconds.store(r.seconds, std::memory_order_release);
    g_ring[next].counter.store(r.counter, std::memory_order_release);
    g_current.store(next, std::memory_order_release);
    // Even again but two higher, so a reader that began before this write sees a different number
    // and retries.
    g_sequence.store(seq + 2, std::memory_order_release);
}

// With reference second 1000 at counter 5000, counter 7250 shows 1002 s and 250 ms.
TimeValue Shows(const Reference& r, int64_t counter)
{
    TimeValue t;
    TimeNormalize(t, r.seconds, counter - r.counter);
    return t;
}

void KeepExtremes(bool& seen, int32_t& minimum, int32_t& maximum, int32_t x)
{
    if (!seen) {
        minimum = maximum = x;
        seen = true;
        return;
    }
    if (x < minimum) {
        minimum = x;
    }
    if (x > maximum) {
        maximum = x;
    }
}

}  // namespace

// --- Date conversions ---

int TimeMonthDayToDayOfYear(int month, int day, int year)
{
    if (month < 1 || month > 12) {
        return 0;
    }
    // `day` is not checked against the month's length. 1 March 2024 gives 1 + 60 = 61.
    return day + DaysBefore(month - 1, year);
}

int TimeDayOfYearToMonthDay(int dayOfYear, int year, int& dayOfMonth)
{
    if (dayOfYear > (IsLeapYear(year) ? 366 : 365)) {
        dayOfMonth = 0;
        return 0;
    }
    int month = 12;
    // Walks back from December to the month the day falls in. Day 60 of 2024 is not above the 60
    // days before March, so it is 29 February; in 2023 it is 1 March.
    while (month > 1 && dayOfYear <= DaysBefore(month - 1, year)) {
        --month;
    }
    dayOfMonth = dayOfYear - DaysBefore(month - 1, year);
    return month;
}

// Works in double, so the factor 1000 cannot overflow. Results beyond about 24.8 days are held at
// plus or minus 2147483647, which keeps std::abs on them defined.
int32_t TimeDifferenceMs(const TimeValue& a, const TimeValue& b)
{
    const double d = (static_cast<double>(a.milliseconds) - b.milliseconds) +
                     (static_cast<double>(a.seconds) - b.seconds) * 1000.0;
    if (d > 2147483647.0) {
        return 2147483647;
    }
    if (d < -2147483647.0) {
        return -2147483647;
    }
    return static_cast<int32_t>(d);
}

void TimeNormalize(TimeValue& out, int64_t seconds, int64_t milliseconds)
{
    int64_t s = seconds + milliseconds / 1000;
    int64_t ms = milliseconds % 1000;
    // The remainder takes the sign of the milliseconds, so a negative one borrows a second: 100 s
    // and -250 ms become 99 s and 750 ms.
    if (ms < 0) {
        ms += 1000;
        --s;
    }
    out.seconds = static_cast<int32_t>(s);
    out.milliseconds = static_cast<int32_t>(ms);
}

bool TimeToCalendar(int64_t seconds, CalendarTime& fields)
{
    constexpr int64_t kLastSecondOf3000 = 32'535'215'999;
    // On failure `second` is the only field written; the others keep what the caller had in them.
    if (seconds < 0 || seconds > kLastSecondOf3000) {
        fields.second = 0;
        return false;
    }
    const int64_t days = seconds / 86400;
    const int64_t rest = seconds % 86400;
    // Civil date from days since 1970 (proleptic Gregorian, eras of 400 years).
    const int64_t z = days + 719468;
    // The shift starts years on 1 March, which puts the leap day last. For 29 February 2024, day
    // 19782, era is 5, doe 8765, yoe 23, doy 365 and mp 11; January and February then add one to
    // the year.
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    fields.year = static_cast<int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    fields.month = static_cast<int32_t>(m);
    fields.day = static_cast<int32_t>(d);
    fields.dayOfWeek = static_cast<int32_t>((days + 4) % 7);  // 1970-01-01 was a Thursday
    fields.hour = static_cast<int32_t>(rest / 3600);
    fields.minute = static_cast<int32_t>(rest / 60 % 60);
    fields.second = static_cast<int32_t>(rest % 60);
    fields.milliseconds = 0;
    return true;
}

// --- Counter and clock ---

void ClockSelectSource(int choice)
{
    // Choice 1 means unchosen, which the first counter reading turns into the performance counter.
    // Choices outside 0 to 3 are ignored. The base is not taken again if the source changes later.
    static constexpr int kSourceOfChoice[4] = {kSourceTick, kSourceUnchosen, kSourceTickAlt,
                                               kSourceSystemTime};
    if (choice >= 0 && choice <= 3) {
        g_source.store(kSourceOfChoice[choice]);
    }
}

void ClockSetCounterSource(int64_t (*source)(bool tenths))
{
    // A null source brings back the tick count. The function is called on whichever thread reads
    // the clock, so it must stand concurrent calls.
    g_counterSource.store(source, std::memory_order_release);
}

uint32_t ClockMilliseconds()
{
    // Wraps after about 49.7 days; compare two values by their unsigned 32-bit difference.
    return static_cast<uint32_t>(Counter64());
}

int64_t PerformanceCounterTime(bool tenths)
{
    int state = g_performanceCounterState.load(std::memory_order_acquire);
    if (state == kNotTried) {
        const int64_t frequency = pc::PerformanceFrequency();
        g_performanceFrequency.store(frequency, std::memory_order_relaxed);
        state = frequency > 0 ? kAvailable : kUnavailable;
        // Stored after the frequency and with release order, so a thread that finds the counter
        // available also finds its frequency. Two threads may both probe on first use and store
        // the same result.
        g_performanceCounterState.store(state, std::memory_order_release);
    }
    if (state == kUnavailable) {
        const int64_t ticks = static_cast<int64_t>(pc::TickCount64());
        return tenths ? ticks * 10 : ticks;
    }
    const int64_t unit = tenths ? 10'000 : 1'000;
    const int64_t frequency = g_performanceFrequency.load(std::memory_order_relaxed);
    const int64_t counter = pc::PerformanceCounter();
    // Whole seconds and the rest are scaled apart, because counter * unit could overflow on a
    // long-running machine. At 10 MHz, 25000123 gives 2 * 1000 + 500 = 2500 ms.
    return (counter / frequency) * unit + (counter % frequency) * unit / frequency;
}

int64_t SystemTimeMilliseconds()
{
    // Both second readings agreeing shows the millisecond reading did not
    // straddle a change of second.
    int64_t ms = 0;
    // Gives up after ten tries and returns the last reading rather than blocking.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int64_t before = pc::WallTimeSeconds();
        ms = pc::WallTimeMilliseconds();
        if (pc::WallTimeSeconds() == before) {
            break;
        }
    }
    return ms;
}

void ClockReadSystemTime(TimeValue& out)
{
    TimeNormalize(out, 0, SystemTimeMilliseconds());
}

void ClockNow(TimeValue& out)
{
    // The computer's clock is not read here, so a jump in it stays invisible until the reference
    // is replaced.
    const Reference r = ReadReference();
    out = Shows(r, Counter64());
}

TimeValue ClockNow()
{
    TimeValue t;
    ClockNow(t);
    return t;
}

void ClockGetReference(ClockReference& out)
{
    const Reference r = ReadReference();
    out.seconds = static_cast<int32_t>(r.seconds);
    out.counter = static_cast<uint32_t>(r.counter);
}

uint32_t ClockTimeToTick(const TimeValue& time)
{
    const Reference r = ReadReference();
    // The inverse of Shows: 1002 s and 250 ms against second 1000 at counter 5000 gives 7250.
    return static_cast<uint32_t>(r.counter + (time.seconds - r.seconds) * 1000 + time.milliseconds);
}

uint32_t ClockTickFromRaw(int64_t raw)
{
    return static_cast<uint32_t>(raw - g_counterBase.load(std::memory_order_relaxed));
}

void ClockSetReference(const TimeValue& time)
{
    // Read before waiting for the write mutex, so that a delay there does not shift the time being
    // set. At counter 5250, a time with 250 ms puts the start of its second at 5000.
    const int64_t now = Counter64();
    WriteReference([&](Reference& r) {
        r.seconds = time.seconds;
        r.counter = now - time.milliseconds;
    });
}

void ClockPushReference(int32_t seconds, uint32_t counter)
{
    const int64_t counter64 = ExtendCounter(counter);
    WriteReference([&](Reference& r) {
        r.seconds = seconds;
        r.counter = counter64;
    });
}

void ClockApplyCorrection(int32_t ms)
{
    // A later reference means an earlier time shown: a positive value sets the clock back and a
    // negative one sets it forward.
    WriteReference([&](Reference& r) { r.counter += ms; });
}

// Returns -1 for a time that is too early, with nothing changed, 1 when the computer's clock was
// set, and 0 when the time is kept in the reference alone. After one failure the computer's clock
// is not tried again.
int ClockSetSystemTime(TimeValue& time)
{
    if (time.seconds < kEarliestSystemTime) {
        return -1;
    }
    if (!g_softwareClock.load()) {
        CalendarTime fields;
        if (!TimeToCalendar(time.seconds, fields)) {
            time.seconds = 316'000'000;
        }
        if (ClockSetSystemTime32(time)) {
            // Both flags have to be down before ClockResynchronise, which otherwise returns at
            // once and leaves the old reference in force.
            g_softwareClock.store(false);
            g_referenceHeld.store(false);
            ClockResynchronise();
            return 1;
        }
    }
    g_softwareClock.store(true);
    ClockSetReference(time);
    return 0;
}

bool ClockSetSystemTime32(const TimeValue& time)
{
    return pc::SetWallTime(static_cast<int64_t>(time.seconds) * 1000 + time.milliseconds);
}

void ClockHoldReference(const TimeValue& time)
{
    // Stays set until ClockSetSystemTime manages to set the computer's clock.
    g_referenceHeld.store(true);
    ClockSetReference(time);
}

void ClockResynchronise()
{
    if (g_softwareClock.load() || g_referenceHeld.load()) {
        return;
    }
    // A difference under 500 ms is left alone, which preserves finer corrections. The loop checks
    // its own result again, up to five times, on the private copy, so readers see just the final
    // reference.
    WriteReference([](Reference& r) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            TimeValue system;
            ClockReadSystemTime(system);
            if (std::abs(TimeDifferenceMs(system, Shows(r, Counter64()))) < 500) {
                break;
            }
            ClockReadSystemTime(system);
            r.seconds = system.seconds;
            r.counter = Counter64() - system.milliseconds;
        }
    });
}

// --- Estimators ---

int32_t ClockEstimateOffset(int32_t roundTripMs, const TimeValue& remote, const TimeValue& local,
                            int record)
{
    if (record < 1 || record > 3) {
        return 0;
    }
    std::lock_guard<std::mutex> g(g_statsMutex);
    ClockStatistics& s = g_stats[record];
    const int32_t x = TimeDifferenceMs(remote, local);
    // A slow answer makes the offset too uncertain: from 200 ms on it is counted as rejected and
    // the filter stays as it was.
    if (roundTripMs > 199) {
        ++s.rejectedMeasurements;
        return 0;
    }
    KeepExtremes(g_offsetSeen[record], s.minOffset, s.maxOffset, x);
    // Offsets of 2 s and more are not smoothed away. The filter restarts, and the caller has to
    // set the clock, which this function never touches.
    if (std::abs(x) > 1999) {
        ++s.clockSettings;
        s.smoothedOffset = 0;
        s.fraction = 0;
        s.measurements = 0;
        s.lastCorrection = 1000;
        s.lastOffset = x;
        return kClockSetRequired;
    }
    ++s.measurements;
    double smoothed = s.smoothedOffset;
    double step = 0;
    // The first nine measurements use larger gains to settle quickly. A first offset of 120 ms
    // gives smoothed 24 and step 7.2: 7 ms are corrected and 0.2 is carried over.
    if (s.measurements >= 10) {
        smoothed = 0.02 * x + 0.98 * smoothed;
        step = 0.03 * smoothed;
    } else {
        smoothed = 0.8 * smoothed + 0.2 * x;
        step = 0.3 * smoothed;
    }
    // Carries the part below a millisecond forward, so a slow drift still adds up to a whole
    // correction in time.
    double fraction = s.fraction + step;
    const int32_t c = static_cast<int32_t>(std::trunc(fraction));
    fraction -= c;
    s.fraction = static_cast<float>(fraction);
    KeepExtremes(g_correctionSeen[record], s.minCorrection, s.maxCorrection, c);
    s.lastOffset = x;
    if (c == 0) {
        ++s.smallOffsets;
        s.lastCorrection = 0;
        s.smoothedOffset = static_cast<float>(smoothed);
        return 0;
    }
    if (std::abs(c) < 2000) {
        s.lastCorrection = c;
        ++s.corrections;
        // Assumes the caller applies the returned value, which has the sign ClockApplyCorrection
        // expects, and so takes the correction off the remaining offset.
        s.smoothedOffset = static_cast<float>(smoothed - c);
        return -c;
    }
    s.smoothedOffset = static_cast<float>(smoothed);
    return 0;
}

int32_t ClockSyncToMaster(const TimeValue& master, const TimeValue& request, int mode,
                          bool referenceOnly)
{
    // Held while the reference is written, so the lock order is statistics first, then
    // g_writeMutex.
    std::lock_guard<std::mutex> g(g_statsMutex);
    ClockStatistics& s = g_stats[0];
    const int32_t roundTrip = TimeDifferenceMs(ClockNow(), request);
    // A negative round trip means the clock was set back after the request; that sample is as
    // useless as one more than 2 s old.
    if (roundTrip < 0 || roundTrip > 2000) {
        ++s.rejectedMeasurements;
        return 0;
    }
    const int32_t x = TimeDifferenceMs(master, request);
    KeepExtremes(g_offsetSeen[0], s.minOffset, s.maxOffset, x);

    // Too far off to smooth, so the clock is set in one step. In software mode this is skipped and
    // the whole offset is corrected below.
    if (std::abs(x) > 5000 && !g_softwareClock.load()) {
        if (referenceOnly) {
            ClockSetReference(master);
        } else {
            // A copy, because ClockSetSystemTime may alter its argument.
            TimeValue m = master;
            ClockSetSystemTime(m);
        }
        ++s.clockSettings;
        s.smoothedOffset = 0;
        s.fraction = 0;
        s.measurements = 0;
        s.lastOffset = x;
        s.lastCorrection = 1000;
        return kClockSetRequired;
    }
    // In mode 3 an offset under 250 ms is tolerated: the clock and the filter stay as they are.
    if (std::abs(x) < 250 && mode == 3) {
        ++s.smallOffsets;
        s.lastOffset = x;
        return 0;
    }
    ++s.measurements;
    double smoothed = s.smoothedOffset;
    double v = 0;
    if (std::abs(x) <= 5000) {
        // Same scheme as in ClockEstimateOffset: a first offset of 1010 ms gives smoothed 202 and
        // v 60.6, so the clock moves 60 ms, 0.6 is carried and 142 remains.
        if (s.measurements < 10) {
            smoothed = 0.8 * smoothed + 0.2 * x;
            v = 0.3 * smoothed + s.fraction;
        } else {
            smoothed = 0.98 * smoothed + 0.02 * x;
            v = 0.05 * smoothed + s.fraction;
        }
    } else {
        v = smoothed = x;  // running in software: take the offset whole
    }
    const int32_t c = static_cast<int32_t>(std::trunc(v));
    KeepExtremes(g_correctionSeen[0], s.minCorrection, s.maxCorrection, c);
    s.fraction = static_cast<float>(v - c);
    if (c != 0) {
        // Negated because a positive offset means the master is ahead and this clock must go
        // forward.
        ClockApplyCorrection(-c);
        ++s.corrections;
        s.lastCorrection = c;
        smoothed -= c;
    }
    s.smoothedOffset = static_cast<float>(smoothed);
    s.lastOffset = x;
    // Already applied above, so the caller must not apply it again.
    return -c;
}

void ClockResetStatistics()
{
    std::lock_guard<std::mutex> g(g_statsMutex);
    for (int i = 0; i < kClockStatisticsRecords; ++i) {
        g_stats[i] = ClockStatistics{};
        g_offsetSeen[i] = false;
        g_correctionSeen[i] = false;
    }
}

bool ClockGetStatistics(int record, ClockStatistics& out)
{
    if (record < 0 || record >= kClockStatisticsRecords) {
        return false;
    }
    std::lock_guard<std::mutex> g(g_statsMutex);
    out = g_stats[record];
    return true;
}

void ClockResetForTest()
{
    {
        std::lock_guard<std::mutex> g(g_firstUseMutex);
        g_source.store(kSourceUnchosen);
        g_counterBase.store(0);
        g_firstUseDone.store(false);
    }
    g_performanceCounterState.store(kNotTried);
    g_performanceFrequency.store(0);
    g_softwareClock.store(false);
    g_referenceHeld.store(false);
    {
        std::lock_guard<std::mutex> g(g_writeMutex);
        // The sequence goes on counting instead of returning to 0, so a reader caught in the
        // middle of the reset notices the change.
        const uint32_t seq = g_sequence.load();
        g_sequence.store(seq + 1);
        for (Slot& slot : g_ring) {
            slot.seconds.store(0);
            slot.counter.store(0);
        }
        g_current.store(0);
        g_sequence.store(seq + 2);
    }
    ClockResetStatistics();
}

}  // namespace nerivade
