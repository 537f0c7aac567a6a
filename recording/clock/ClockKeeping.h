// Clock keeping: the one millisecond clock behind every time stamp of the
// program, the date conversions of the data paths, setting the computer's
// clock, and the offset estimators that keep the clock with a time master.
//
// The clock keeps a reference (seconds since 1970 UTC paired with the counter
// value at which that second began) and derives the current time from the
// free-running millisecond counter. Corrections write the next slot of a ring
// of four references and then make it current; a sequence count lets a reader
// on any thread retry instead of ever seeing a half-written reference.
//
// Inside, counter values and differences are 64-bit, so the clock stays right
// however long the program runs (the 32-bit counter wraps every 49.7 days);
// the 32-bit values in the interface are the low bits of the same counter.
//
// Every reading goes through platform/clock, so tests drive this module with a
// platform::clock::ScopedTestClock and never touch the machine's clock.
//
// Thread-safe: ClockNow and the readers from any thread; writers are
// serialised; the estimators guard their statistics with a lock.
#pragma once

#include <cstdint>

namespace nerivade {

// A time: seconds since 1970 (UTC) and milliseconds 0 ... 999. The pair
// carried in time-synchronisation messages.
struct TimeValue {
    int32_t seconds = 0;
    int32_t milliseconds = 0;
};

// UTC calendar fields of a time.
struct CalendarTime {
    int32_t year = 0;
    int32_t month = 0;      // 1 ... 12
    int32_t dayOfWeek = 0;  // 0 Sunday ... 6 Saturday
    int32_t day = 0;        // 1 ... 31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t milliseconds = 0;
};

// A reference of the clock: the clock showed `seconds`.000 when the counter
// showed `counter`.
struct ClockReference {
    int32_t seconds = 0;
    uint32_t counter = 0;
};

// One record per time master: 0 a topside master, 1 ... 3 other sources.
struct ClockStatistics {
    float fraction = 0;        // correction not yet applied (below 1 ms)
    float smoothedOffset = 0;  // ms
    int32_t lastCorrection = 0;
    int32_t lastOffset = 0;
    int32_t clockSettings = 0;  // offsets too large to slew: the clock was set
    int32_t corrections = 0;
    int32_t minOffset = 0;
    int32_t maxOffset = 0;
    int32_t minCorrection = 0;
    int32_t maxCorrection = 0;
    int32_t rejectedMeasurements = 0;
    int32_t measurements = 0;
    int32_t smallOffsets = 0;
};

constexpr int kClockStatisticsRecords = 4;
constexpr int32_t kClockSetRequired = 4096;        // result: offset too large, clock set
constexpr int32_t kEarliestSystemTime = 315'360'000;  // seconds; the end of 1979

// --- Date conversions ---

// Day of year (1 = 1 January) of a date; 0 for a month outside 1 ... 12.
int TimeMonthDayToDayOfYear(int month, int day, int year);

// Month 1 ... 12 of a day of year, with its day in `dayOfMonth`; a day of
// year up to 31 (also 0 or less) is January. 0 (and dayOfMonth 0) when the
// day lies beyond the year's last day.
int TimeDayOfYearToMonthDay(int dayOfYear, int year, int& dayOfMonth);

// (a - b) in milliseconds, saturated to +-2,147,483,647.
int32_t TimeDifferenceMs(const TimeValue& a, const TimeValue& b);

// out = (seconds + milliseconds / 1000, remainder), a negative remainder
// borrowing one second so that out.milliseconds is 0 ... 999.
void TimeNormalize(TimeValue& out, int64_t seconds, int64_t milliseconds);

// UTC calendar fields of a time in seconds since 1970 (years 1970 ... 3000).
// On failure fields.second is 0 and false is returned.
bool TimeToCalendar(int64_t seconds, CalendarTime& fields);

// --- Counter and clock ---

// Chooses the counter: 0 the tick count, 1 the performance counter, 2 the
// tick count, 3 the computer's clock in milliseconds; other values change
// nothing. Call once at start-up before the first use.
void ClockSelectSource(int choice);

// The counter that choice 2 reads (milliseconds, or 0.1 ms when tenths is
// set), for a program with a counter of its own; null: the tick count.
void ClockSetCounterSource(int64_t (*source)(bool tenths));

// The counter in milliseconds (32 bits, wrapping).
uint32_t ClockMilliseconds();

// The performance counter in milliseconds, or in 0.1 ms when tenths is set;
// the tick count (x 10 for tenths) when the machine has no such counter.
int64_t PerformanceCounterTime(bool tenths);

// The computer's clock in milliseconds since 1970, and as a time value.
int64_t SystemTimeMilliseconds();
void ClockReadSystemTime(TimeValue& out);

// The current time.
void ClockNow(TimeValue& out);
TimeValue ClockNow();

void ClockGetReference(ClockReference& out);

// The counter value at which the clock shows `time`.
uint32_t ClockTimeToTick(const TimeValue& time);

// A raw reading of the counter source less the counter base (the computer's
// clock reading taken on first use when that is the source; 0 otherwise).
uint32_t ClockTickFromRaw(int64_t raw);

// The clock shows `time` now.
void ClockSetReference(const TimeValue& time);

// (seconds, counter) becomes the current reference; counter is taken as the
// counter value nearest to now with those low 32 bits.
void ClockPushReference(int32_t seconds, uint32_t counter);

// The clock goes back by ms (forward for a negative value).
void ClockApplyCorrection(int32_t ms);

// Sets the computer's clock to `time`: 1 set; 0 the computer's clock could not
// be set, so the clock carries the time in software from now on (and every
// later call only moves the reference); -1 rejected (before 1980), nothing
// changes. A time that cannot be converted to a date is replaced by
// 316,000,000 s, also in `time`.
int ClockSetSystemTime(TimeValue& time);

// Whether setting the computer's clock succeeded (no lower limit, no fallback).
bool ClockSetSystemTime32(const TimeValue& time);

// The clock shows `time` now and keeps it: used where the computer's clock
// may not be set from that time source. Later resynchronisations leave the
// reference alone until the computer's clock is set (ClockSetSystemTime).
void ClockHoldReference(const TimeValue& time);

// Realigns the reference with the computer's clock after it was set (nothing
// while the clock runs in software or holds a reference).
void ClockResynchronise();

// --- Estimators ---

// A time measurement against source `record` (1 ... 3): round trip in ms,
// the remote time and the local time it was compared with. Returns the
// correction to pass to ClockApplyCorrection, kClockSetRequired when the two
// are too far apart (the caller sets the clock), or 0.
int32_t ClockEstimateOffset(int32_t roundTripMs, const TimeValue& remote, const TimeValue& local,
                            int record);

// A topside master's time `master` in answer to a request sent at local time
// `request`. Slews the clock (or sets it, or only its reference when
// referenceOnly, for offsets beyond 5 s). Mode 3 ignores offsets below
// 250 ms. Returns the correction applied (negated), kClockSetRequired when
// the clock was set, or 0.
int32_t ClockSyncToMaster(const TimeValue& master, const TimeValue& request, int mode,
                          bool referenceOnly);

void ClockResetStatistics();

// Copies record 0 ... 3; false (nothing copied) for another record.
bool ClockGetStatistics(int record, ClockStatistics& out);

// --- Tests ---

// Puts the whole module back to its state at program start: no source chosen,
// no first use, a ring of zero references, the computer's clock settable,
// statistics cleared. A test that installs a ScopedTestClock and relies on
// this module's time calls it after installing the clock and again at its
// end, so that no reference or counter base crosses from one clock to the
// other.
void ClockResetForTest();

}  // namespace nerivade
