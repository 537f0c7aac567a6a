/*
 * Turns measured clock offsets into small corrections or clock sets and keeps statistics of them.
 * Sonar exchanges and GPS sentences run through separate estimators; a sonar result goes back to
 * the caller or to the computer's clock, depending on the source, while a GPS result goes to the
 * computer's clock. Topside calls merely update counters. One mutex guards the shared state; it is
 * not recursive, so a method holding it must not call another that locks.
 */
#include "core/TimeSyncStatistics.h"

#include "core/UtcCalendar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace nerivade {

namespace {

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

// Widened first because the magnitude of Int32Min, 2147483648, does not fit in 32 bits.
std::int64_t Magnitude(std::int32_t v) { return std::llabs(static_cast<std::int64_t>(v)); }

} // namespace

TimeSyncStatistics::TimeSyncStatistics()
{
    Reset();
    c_.gpsLastSource = NoSource;
}

TimeSyncStatistics& TimeSyncStatistics::Instance()
{
    static TimeSyncStatistics instance;
    return instance;
}

void TimeSyncStatistics::Reset()
{
    std::lock_guard lock(lock_);
    // Starting at the opposite extremes lets the first value passed to Keep become both minimum
    // and maximum. The last values, the estimators and the source survive a reset.
    c_.gpsIntervalMin = c_.gpsOffsetMin = c_.sonarRoundTripMin = c_.sonarOffsetMin = Int32Max;
    c_.gpsIntervalMax = c_.gpsOffsetMax = c_.sonarRoundTripMax = c_.sonarOffsetMax = Int32Min;
    c_.gpsCorrections = c_.sonarCorrections = 0;
    c_.topsideRequests = c_.topsideSets = c_.topsideAdjustments = 0;
}

void TimeSyncStatistics::Keep(std::int32_t value, std::int32_t& last, std::int32_t& min, std::int32_t& max)
{
    last = value;
    if (value < min)
        min = value;
    if (value > max)
        max = value;
}

// Smooths the offset, with weight 0.02 up to 200 ms and 0.1 beyond, and releases a twentieth of
// the result as whole milliseconds. The remainder waits in fraction, so small corrections add up
// instead of being lost. From a cleared state, 500 gives smoothed 50 and v 2.5: 2 is returned and
// 0.5 kept.
std::int32_t TimeSyncStatistics::Estimator::Step(std::int32_t x)
{
    const double s = Magnitude(x) <= 200 ? 0.02 * x + 0.98 * smoothed : 0.1 * x + 0.9 * smoothed;
    smoothed = static_cast<float>(s);
    const float v = 0.05f * smoothed + fraction;
    const auto c = static_cast<std::int32_t>(std::trunc(v));
    fraction = v - static_cast<float>(c);
    return c;
}

std::int32_t TimeSyncStatistics::NoteSonarTime(std::int32_t r, const TimeValue& sonarTime, const TimeValue& localTime)
{
    std::lock_guard lock(lock_);
    Keep(r, c_.sonarRoundTripLast, c_.sonarRoundTripMin, c_.sonarRoundTripMax);
    const std::int32_t x = TimeDifferenceMs(sonarTime, localTime);
    Keep(x, c_.sonarOffsetLast, c_.sonarOffsetMin, c_.sonarOffsetMax);

    // Round trips of 0 to 49 ms take the path below. At 80 ms, offsets up to 160 ms are dropped
    // before they reach the estimator, while 300 ms may still count.
    if (r > 49 || r < 0) {
        // A slow exchange measures nothing smaller than its own round trip.
        if (r < 0 || Magnitude(x) <= 2 * static_cast<std::int64_t>(r))
            return 0;
        // A slow exchange does not move our own clock, even with the sonar as master; the
        // statistics above are already updated.
        if (source_ == 3 || source_ == 0)
            return 0;
        if (Magnitude(x) > 1000) {
            ++c_.sonarCorrections;
            sonar_.Clear();
            return ClocksTooFarApart;
        }
        const std::int32_t c = sonar_.Step(x);
        if (c != 0)
            ++c_.sonarCorrections;
        return c;
    }

    bool tooFar = false;
    std::int32_t c = 0;
    if (Magnitude(x) > 1000) {
        // An average gathered before a jump this large would distort the steps that follow it.
        sonar_.Clear();
        tooFar = true;
    } else {
        c = sonar_.Step(x);
    }
    switch (source_) {
    case 3: { // the sonar is the master: move our own clock
        // If the clocks are too far apart and setting is not allowed, c is 0, so neither branch
        // runs and just the offset is recorded.
        if (tooFar && timeSetAllowed_) {
            TimeValue t = sonarTime;
            ClockSetSystemTime(t);
        } else if (c != 0) {
            ClockApplyCorrection(-c);
            // The part just applied is taken out of the average, or the next step would correct it
            // again.
            sonar_.smoothed -= static_cast<float>(c);
        }
        c_.sonarMasterOffset = x;
        return 0;
    }
    case 1:
    case 2:
        if (tooFar) {
            ++c_.sonarCorrections;
            return ClocksTooFarApart;
        }
        if (c != 0)
            ++c_.sonarCorrections;
        return c;
    default:
        return 0;
    }
}

void TimeSyncStatistics::CheckGpsTime(bool enabled, const GpsTimeSources& port, const TimeValue& reception)
{
    std::lock_guard lock(lock_);
    if (source_ != 1)
        return;

    int chosen = -1;
    for (int k = 0; k < GpsTimeSources::Count; ++k) {
        const auto& s = port.sources[static_cast<std::size_t>(k)];
        auto& seen = gpsSourceStamps_[static_cast<std::size_t>(k)];
        if (s.stamp == seen)
            continue;
        // Stamps are remembered even when the sentence is not chosen or enabled is false, so each
        // is weighed once. A fresh source 0 ends the loop and leaves the others for a later call.
        seen = s.stamp;
        ++gpsSourceChecks_;
        if (k == 0) {
            chosen = 0;
            break;
        }
        // A source passes if its number is not above the last one used, or after more than 30
        // checks without a usable sentence. NoSource, 255, lets any source pass at the start. Of
        // several that pass, the last in the loop is kept.
        if ((gpsSourceChecks_ > 30 || c_.gpsLastSource >= k) && (k != 5 || s.dateValid))
            chosen = k;
    }
    if (chosen < 0 || !enabled)
        return;
    const auto& s = port.sources[static_cast<std::size_t>(chosen)];
    if (s.stamp == 0 || (s.stamp == c_.gpsLastStamp && chosen == c_.gpsLastSource))
        return;

    // The sentence's time of day on its own date (ZDA, RMC, proprietary) or on
    // the date of its reception stamp; the fields are UTC.
    int year, dayOfYear;
    if (chosen == 0 || chosen == 1 || chosen == 5) {
        year = chosen == 1 ? s.year + 2000 : s.year;
        if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31)
            return;
        // The difference to 1 January is zero-based: 1 March 2024 gives 60, hence day 61.
        dayOfYear = static_cast<int>(UtcDaysFromCivil(year, static_cast<unsigned>(s.month), static_cast<unsigned>(s.day))
                                     - UtcDaysFromCivil(year, 1, 1)) + 1;
    } else {
        const UtcFields d = UtcFieldsOf(static_cast<std::int64_t>(s.stamp) * 1000);
        year = d.year;
        dayOfYear = d.dayOfYear;
    }
    const float wholeSeconds = std::trunc(s.seconds);
    TimeValue sentence;
    sentence.seconds = UtcSecondsOf(year, dayOfYear, s.hour, s.minute, static_cast<int>(wholeSeconds));
    sentence.milliseconds = static_cast<std::int32_t>((s.seconds - wholeSeconds) * 1000.0f);
    gpsSourceChecks_ = 0;

    // Near midnight the reception date may belong to the other day: 23:59:59 received at 00:00:01
    // would be dated a day late, an offset of almost 24 hours. Sentences in these two minutes are
    // marked as used without being measured.
    if ((s.hour == 23 && s.minute == 59) || (s.hour == 0 && s.minute == 0)) {
        c_.gpsLastStamp = s.stamp;
        c_.gpsLastSource = chosen;
        return;
    }

    const std::int32_t x = TimeDifferenceMs(sentence, reception);
    // An interval needs a predecessor, so the first measured sentence records none.
    if (havePreviousReception_) {
        std::int32_t interval = TimeDifferenceMs(reception, previousReception_);
        Keep(interval, c_.gpsIntervalLast, c_.gpsIntervalMin, c_.gpsIntervalMax);
    }
    previousReception_ = reception;
    havePreviousReception_ = true;
    Keep(x, c_.gpsOffsetLast, c_.gpsOffsetMin, c_.gpsOffsetMax);

    std::int32_t c = 0;
    if (Magnitude(x) > 1000) {
        if (!clockUnsettable_ && timeSetAllowed_) {
            TimeValue t = sentence;
            // One failed attempt sets the flag for good; later large offsets go to
            // ClockSetReference instead.
            if (ClockSetSystemTime(t) == 0)
                clockUnsettable_ = true;
            gps_.Clear();
            ++c_.gpsCorrections;
            c_.gpsLastOffset = x;
            // Stamps come from the computer's clock, which was just told to jump, so the
            // remembered one moves along: an offset of 5200 ms adds 5 s.
            c_.gpsLastStamp = s.stamp + x / 1000;
            c_.gpsLastSource = chosen;
            return;
        }
        ClockSetReference(sentence);
        gps_.Clear();
        ++c_.gpsCorrections;
    } else {
        c = gps_.Step(x);
        if (c != 0) {
            ClockApplyCorrection(-c);
            gps_.smoothed -= static_cast<float>(c);
            ++c_.gpsCorrections;
        }
    }
    c_.gpsLastOffset = x;
    c_.gpsLastStamp = s.stamp + (Magnitude(x) > 1000 ? x / 1000 : 0) + c;
    c_.gpsLastSource = chosen;
}

void TimeSyncStatistics::CountTimeRequest()
{
    std::lock_guard lock(lock_);
    ++c_.topsideRequests;
}

std::int32_t TimeSyncStatistics::NoteTimeSet(const TimeValue& received)
{
    // The clock is read before taking the lock, so waiting for it does not add to the offset.
    const std::int32_t offset = TimeDifferenceMs(received, ClockNow());
    std::lock_guard lock(lock_);
    ++c_.topsideSets;
    c_.topsideSetOffset = offset;
    return offset;
}

void TimeSyncStatistics::NoteTimeAdjust(std::int32_t ms)
{
    std::lock_guard lock(lock_);
    ++c_.topsideAdjustments;
    c_.topsideLastAdjustment = ms;
}

void TimeSyncStatistics::SetTimeSetAllowed(bool allowed)
{
    std::lock_guard lock(lock_);
    timeSetAllowed_ = allowed;
}

bool TimeSyncStatistics::IsTimeSetAllowed() const
{
    std::lock_guard lock(lock_);
    return timeSetAllowed_;
}

bool TimeSyncStatistics::CanSetClock() const
{
    // The test really sets the clock, to the time just read, and does not consult timeSetAllowed_.
    TimeValue now = ClockNow();
    return ClockSetSystemTime(now) == 1;
}

void TimeSyncStatistics::SetTimeSyncSource(int source)
{
    std::lock_guard lock(lock_);
    // The estimators keep their averages across a change of source.
    source_ = source;
}

int TimeSyncStatistics::GetTimeSyncSource() const
{
    std::lock_guard lock(lock_);
    return source_;
}

std::string TimeSyncStatistics::GetStatusText()
{
    std::lock_guard lock(lock_);
    char text[200];
    switch (source_) {
    case 1:
        std::snprintf(text, sizeof text, "GPS:%dms S:%dms L:%dms", c_.gpsLastOffset, c_.sonarOffsetLast,
                      c_.sonarRoundTripLast);
        break;
    case 2:
        std::snprintf(text, sizeof text, "TOP: g:%d s:%d d:%d S:%dms", c_.topsideRequests, c_.topsideSets,
                      c_.topsideAdjustments, c_.sonarOffsetLast);
        break;
    case 3:
        std::snprintf(text, sizeof text, "SONAR:%dms L:%dms", c_.sonarOffsetLast, c_.sonarRoundTripLast);
        break;
    default:
        std::snprintf(text, sizeof text, "Time Sync Disabled");
        break;
    }
    return text;
}

TimeSyncStatistics::Counters TimeSyncStatistics::GetCounters() const
{
    std::lock_guard lock(lock_);
    return c_;
}

} // namespace nerivade
