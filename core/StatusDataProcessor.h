#pragma once
// Status processing on the data hub: per input channel statistics of the
// sonar data messages (last ping number, ADC maximum, sample rate, smoothed
// ping interval, missed pings), and, when the user interface has asked for
// the statistics since the last check, a check of the towfish's depth, roll,
// pitch and temperature, the free recording disk and the navigation input
// against the AlertSettings. The check sets the alert flags and the audible
// alarm.

#include "core/AlertSettings.h"
#include "core/MessageObserver.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace nerivade {

class SonarIF;
class StatusHost;
class StatusSettingsStore;
struct SonarDataHeader;

// The statistics block handed out as one copy.
struct ChannelStatus {
    static constexpr int Channels = 64;
    std::array<std::uint32_t, Channels> PingNumber{};
    std::array<std::int32_t, Channels> ADCMax{};
    std::array<float, Channels> SampleRate{};     // samples per second
    std::array<float, Channels> PingInterval{};   // smoothed, ms
    std::int32_t GapCount = 0;                     // pings that did not follow their predecessor
};
static_assert(sizeof(ChannelStatus) == 1028);

// Alert flags.
inline constexpr int AlertRoll = 0x01;
inline constexpr int AlertPitch = 0x02;
inline constexpr int AlertAltitude = 0x04; // the main frame's own
inline constexpr int AlertTemperature = 0x08;
inline constexpr int AlertDepth = 0x10;
inline constexpr int AlertDiskSpace = 0x20;
inline constexpr int AlertNavigation = 0x40;

class StatusDataProcessor : public MessageObserver {
public:
    // `sonar` names the subsystems of the input channels (the program's
    // facade when null).
    StatusDataProcessor(StatusSettingsStore& store, SonarIF* sonar = nullptr);

    void OnMessage(SonarMessage* message, int source, int value) override;

    void SetHost(StatusHost* host) { host_.store(host); }
    // Where the check's alarm goes (the program's Alerter by default).
    void SetAlarmSink(std::function<void(bool)> sink);

    int GetAlertFlags() const { return alertFlags_.load(); }
    ChannelStatus GetStatistics() const;
    float GetSampleRate(int channel) const;
    void RequestCheck() { ++checkRequests_; }
    void SetExternalAlarm(bool on) { externalAlarm_ = on; }
    // Copies the store's settings (registration).
    void TakeSettings(const AlertSettings& settings);

private:
    void Check(const SonarDataHeader& header);

    StatusSettingsStore& store_;
    SonarIF* sonar_;
    std::atomic<StatusHost*> host_{nullptr};
    mutable std::mutex lock_; // the statistics and the sink
    ChannelStatus status_;
    std::array<std::uint32_t, ChannelStatus::Channels> lastMilliseconds_{};
    AlertSettings settings_;
    std::function<void(bool)> alarmSink_;
    std::atomic<int> alertFlags_{0};
    std::atomic<bool> externalAlarm_{false};
    std::atomic<int> checkRequests_{0};
    int checksDone_ = 0;
};

} // namespace nerivade
