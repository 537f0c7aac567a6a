#pragma once
// The time-synchronisation estimators of the program and their status text.
// Which clock is the master is the setting "TimeSyncSource": 0 disabled,
// 1 GPS time from the navigation sentences, 2 a topside master over the
// topside command link, 3 the sonar electronics. One estimator follows the
// sonar link (fed by the sonar link's handler), one the GPS time (fed by the
// navigation merge); the topside master exchange only counts.
//
// The computer's clock is set (rather than slewed) only while
// "TimeSetAllowed" is on; it is off until the settings say otherwise.
// All members are safe to call from any thread.

#include "recording/clock/ClockKeeping.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace nerivade {

// The time-bearing sentences of one navigation port, as the navigation input
// keeps them: for each source the reception stamp of its last accepted
// sentence (seconds since 1970 by the computer's clock, 0 before the first)
// and its time of day; sources 0 (ZDA), 1 (RMC) and 5 (the proprietary date
// and time sentence) also carry a date.
struct GpsTimeSources {
    static constexpr int Count = 8; // ZDA, RMC, GLL, GGA, PIXSE TIME, proprietary, GXY, GGU
    struct Source {
        std::int32_t stamp = 0;
        int hour = 0;
        int minute = 0;
        float seconds = 0;
        int day = 0;
        int month = 0;
        int year = 0;           // four digits; RMC's two digits as received
        bool dateValid = false; // source 5: both validity flags set
    };
    std::array<Source, Count> sources{};
};

class TimeSyncStatistics {
public:
    static constexpr std::int32_t ClocksTooFarApart = 2147483647;
    static constexpr int NoSource = 255;

    TimeSyncStatistics();

    // The one instance of the program.
    static TimeSyncStatistics& Instance();

    void Reset();

    // Round trip in ms, the sonar's time and the local time it is compared
    // with → correction in ms for the sonar: 0 none, ClocksTooFarApart when
    // the sonar's clock must be set.
    std::int32_t NoteSonarTime(std::int32_t roundTripMs, const TimeValue& sonarTime, const TimeValue& localTime);

    // One step of the GPS estimator with the sentences of the port whose
    // sentence arrived at `reception`. Only while the source is 1.
    void CheckGpsTime(bool enabled, const GpsTimeSources& port, const TimeValue& reception);

    // Topside master counters.
    void CountTimeRequest();
    std::int32_t NoteTimeSet(const TimeValue& received); // → received - local, ms
    void NoteTimeAdjust(std::int32_t ms);

    void SetTimeSetAllowed(bool allowed);
    bool IsTimeSetAllowed() const;
    // Whether setting the computer's clock to the current time succeeds.
    bool CanSetClock() const;

    // "TimeSyncSource" of the general settings, handed over when they load.
    void SetTimeSyncSource(int source);
    int GetTimeSyncSource() const;

    std::string GetStatusText();

    // A copy of the counters for the status dialog and the tests.
    struct Counters {
        std::int32_t gpsCorrections = 0;
        std::int32_t gpsIntervalLast = 0, gpsIntervalMin = 0, gpsIntervalMax = 0;
        std::int32_t gpsOffsetLast = 0, gpsOffsetMin = 0, gpsOffsetMax = 0;
        std::int32_t sonarCorrections = 0;
        std::int32_t sonarRoundTripLast = 0, sonarRoundTripMin = 0, sonarRoundTripMax = 0;
        std::int32_t sonarOffsetLast = 0, sonarOffsetMin = 0, sonarOffsetMax = 0;
        std::int32_t topsideRequests = 0, topsideSets = 0, topsideSetOffset = 0;
        std::int32_t topsideAdjustments = 0, topsideLastAdjustment = 0;
        std::int32_t sonarMasterOffset = 0;
        std::int32_t gpsLastOffset = 0;
        std::int32_t gpsLastStamp = 0;
        int gpsLastSource = NoSource;
    };
    Counters GetCounters() const;

private:
    struct Estimator {
        float smoothed = 0;
        float fraction = 0;
        void Clear() { smoothed = fraction = 0; }
        std::int32_t Step(std::int32_t offsetMs);
    };
    static void Keep(std::int32_t value, std::int32_t& last, std::int32_t& min, std::int32_t& max);

    mutable std::mutex lock_;
    Counters c_;
    int source_ = 0;
    bool timeSetAllowed_ = false;
    Estimator sonar_;
    Estimator gps_;
    int gpsSourceChecks_ = 0;
    std::array<std::int32_t, GpsTimeSources::Count> gpsSourceStamps_{};
    bool clockUnsettable_ = false;
    bool havePreviousReception_ = false;
    TimeValue previousReception_;
};

} // namespace nerivade
