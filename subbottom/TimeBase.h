#pragma once
// The program's own time-base sources: the processor's time-stamp counter,
// calibrated once against the performance-counter source at its first use,
// and the choice of source by "Main"/"TimerSource" (0 tick count, 1
// performance counter, 2 time-stamp counter, 3 system time; other values
// leave the time base as it is).

#include <cstdint>
#include <functional>

namespace subbottom {

// Counts of the time-stamp counter per 0.1 ms from two pairs of readings
// 500 ms apart, each pair a source reading in tenths, a counter reading and
// an equal source reading (at most 10 tries); 0 when it fails.
struct CalibrationReads {
    std::function<bool()> hasCounter;
    std::function<std::int64_t()> sourceTenths;
    std::function<std::uint64_t()> counter;
    std::function<void()> wait500ms;
};
std::int64_t CalibrateTimeStampCounter(const CalibrationReads& reads);

// The time-stamp-counter source in ms (or 0.1 ms when tenths is set). When
// the calibration fails, the performance-counter source answers instead.
std::int64_t TimeStampCounterTime(bool tenths);

// Applies "Main"/"TimerSource": 0..3 selects that source, others nothing.
void SelectTimeSource(int timerSource);

} // namespace subbottom
