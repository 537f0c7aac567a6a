#pragma once
// The sub-bottom status processing on the data hub: from every sonar data
// message it keeps the snapshot the status lines read (per channel ping
// numbers, missed pings, converter peak and gain, sample rate and smoothed
// ping interval, custom field values, the last mark) and checks the alert
// limits on every ping. The texts are rebuilt only when someone read the
// snapshot since the last rebuild. An alerts thread of its own beeps while
// alerts stand and logs every change of the pending set; Stop wakes and
// joins it.
//
// The snapshot and the settings copies are guarded by the processor's lock,
// and readers get whole copies.

#include "core/MessageObserver.h"
#include "subbottom/SonarStatusSnapshot.h"
#include "subbottom/StatusSettings.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace nerivade {
struct SonarDataHeader;
}

namespace subbottom {

class StatusAlertManager;

class StatusDataProcessor : public nerivade::MessageObserver {
public:
    static constexpr int MinSleepMs = 100;
    static constexpr int MaxBeepIntervalMs = 100000;
    // A beep blocks the alerts thread, and the shut-down waits for it.
    static constexpr int MaxBeepDurationMs = 10000;
    static constexpr std::uint32_t IntervalWindowMs = 20;

    // What the processing reads of the other modules.
    struct Sources {
        // The general settings' altitude source (0: none).
        std::function<int()> altitudeSource;
        // The absolute altitude in metres that display n's bottom tracker found.
        std::function<double(int display)> trackedAltitude;
        // The navigation input's state (2 valid).
        std::function<int()> navStatus;
        std::function<bool()> playbackActive;
        // Free megabytes of the record folder; negative when unknown.
        std::function<double()> freeDiskMb;
        // The computer's time of day in milliseconds (UTC).
        std::function<std::int64_t()> timeOfDayMs;
        std::function<void(const std::string&)> log;
        std::function<void(int frequencyHz, int durationMs)> beep;
    };

    StatusDataProcessor(StatusAlertManager& manager, Sources sources);
    ~StatusDataProcessor() override;
    StatusDataProcessor(const StatusDataProcessor&) = delete;
    StatusDataProcessor& operator=(const StatusDataProcessor&) = delete;

    // Once: joins the data hub through `attach`, copies both settings records
    // and starts the alerts thread.
    void Start(const std::function<void(nerivade::MessageObserver*)>& attach);
    // Wakes and joins the alerts thread (also at destruction).
    void Stop();
    bool IsStarted() const { return started_.load(); }
    bool AlertsThreadRunning() const { return thread_.joinable(); }

    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;
    // The alert set of one ping's header against the settings copy.
    int CheckAlerts(const nerivade::SonarDataHeader& header) const;

    // A copy of the snapshot; counted, so the next ping rebuilds the texts.
    SonarStatusSnapshot TakeSnapshot();
    // Counted as a read too, but copies the snapshot into `into` only when a
    // ping changed it since `version`, which it then moves on; true when it did.
    bool TakeSnapshotIfChanged(std::uint64_t& version, SonarStatusSnapshot& into);
    // The snapshot's altitude without counting a read.
    std::int32_t PeekAltitude() const;
    int GetAlertFlags() const { return pending_.load(); }

    // The clock offsets of the network page: while on, each channel's last
    // ping gives the computer's time of day less the ping's time of day.
    void SetClockOffsetDisplay(bool on) { clockOffsets_.store(on); }
    std::array<std::int32_t, SonarStatusSnapshot::Channels> GetClockOffsets() const;

    // The alerts thread's two steps, one loop apart: the beep while alerts
    // stand, and the log line when the pending set changed since `previous`.
    void BeepStep();
    void LogStep(int& previous);
    // How long the alerts thread sleeps between its steps.
    int SleepMs() const;

private:
    void RefreshSettings();
    void AlertsLoop();

    StatusAlertManager& manager_;
    Sources sources_;
    mutable std::mutex lock_;
    SonarStatusSnapshot snapshot_;
    std::uint64_t snapshotVersion_ = 1;  // raised with every change of the snapshot
    StatusSettings status_;
    AlertSettings alerts_;
    std::array<std::uint32_t, SonarStatusSnapshot::Channels> lastMsToday_{};
    std::array<std::int32_t, SonarStatusSnapshot::Channels> offsets_{};
    std::atomic<bool> clockOffsets_{false};
    std::atomic<int> pending_{0};
    std::atomic<int> readCount_{0};
    int formattedCount_ = 0;
    std::atomic<bool> started_{false};

    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool stop_ = false;
    int wakeups_ = 0;
    std::thread thread_;
};

} // namespace subbottom
