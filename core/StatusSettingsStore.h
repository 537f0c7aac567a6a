#pragma once
// The status warning settings (section "Status") and the status processor
// that checks them on the data hub. Pages read and store the AlertSettings
// here; the main frame's periodic update reads the channel statistics and
// the alert flags and hands in its own altitude alarm.

#include "core/AlertSettings.h"
#include "core/StatusDataProcessor.h"

#include <atomic>
#include <mutex>

namespace nerivade {

class MessageProcessor;
class SonarIF;
class StatusHost;

class StatusSettingsStore {
public:
    static StatusSettingsStore& Instance();

    // `sonar`: the facade whose subsystems name the input channels (the
    // program's when null).
    explicit StatusSettingsStore(SonarIF* sonar = nullptr);
    ~StatusSettingsStore();
    StatusSettingsStore(const StatusSettingsStore&) = delete;
    StatusSettingsStore& operator=(const StatusSettingsStore&) = delete;

    // The hub the processor observes (it leaves the previous one), and the
    // program's modules.
    void SetDataHub(MessageProcessor* hub);
    void SetHost(StatusHost* host) { processor_.SetHost(host); }

    // Start-all step: loads unless loaded, registers the processor once.
    void Start();
    void LoadAlertSettings();
    // Only once loaded.
    void SaveAlertSettings();
    AlertSettings GetAlertSettings() const;
    // Takes every field; the counter becomes the given one + 1.
    void SetAlertSettings(const AlertSettings& settings);
    int GetChangeCounter() const;

    // The statistics; asks for a check with the next sonar data message.
    ChannelStatus GetChannelStatus();
    // Channel 0 for a channel outside 0 … 63.
    float GetChannelSampleRate(int channel);
    void SetExternalAlarm(int value) { processor_.SetExternalAlarm(value != 0); }

    StatusDataProcessor& Processor() { return processor_; }

private:
    enum Flags { Started = 1, Loaded = 2 };
    void Register();
    void RegisterLocked();

    // The settings. The hub's thread takes this lock inside its dispatch
    // (under the hub's observer lock), so it is never held while observers
    // are added or removed.
    mutable std::mutex lock_;
    AlertSettings settings_;
    std::atomic<int> flags_{0};
    // The hub and the registration on it; taken before a hub's observer lock
    // and never by the hub's thread.
    std::mutex registrationLock_;
    std::atomic<MessageProcessor*> hub_{nullptr};
    bool registered_ = false;
    StatusDataProcessor processor_;
};

} // namespace nerivade
