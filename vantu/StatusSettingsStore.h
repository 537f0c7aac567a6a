#pragma once
// The program's status settings store: the custom-field and alert blocks of
// section "Status", and the status processor that it attaches to Vantu's data
// hub on start-up (with its beeper).

#include "navigation/NavigationLock.h"
#include "vantu/StatusDataProcessor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vantu {

// Process-wide, set by the network page's "Show Latency": while set, the
// status processing keeps each channel's latency.
std::atomic<int>& ShowLatencyFlag();

class StatusSettingsStore {
public:
    enum Flags { Started = 1, Loaded = 2 };

    StatusSettingsStore();
    ~StatusSettingsStore();
    StatusSettingsStore(const StatusSettingsStore&) = delete;
    StatusSettingsStore& operator=(const StatusSettingsStore&) = delete;

    static StatusSettingsStore& Instance();

    // The processor's view of the program and its registration on the data
    // hub; set before Start.
    void SetSources(StatusSources sources) { sources_ = std::move(sources); }
    void SetAttach(std::function<void(StatusDataProcessor&)> attach) { attach_ = std::move(attach); }
    void SetDetach(std::function<void(StatusDataProcessor&)> detach) { detach_ = std::move(detach); }

    // Once: loads unless loaded, creates and attaches the processor, hands it
    // both blocks and starts the beeper.
    void Start();
    // Stops the beeper and detaches the processor (program exit).
    void Stop();
    void LoadSettings();
    // Only once loaded.
    void SaveSettings();

    StatusCustomBlock GetCustomFields();
    // The custom block's change count, without copying the block.
    int GetCustomChangeCount();
    // Stores the block with change count = the given count + 1.
    void SetCustomFields(const StatusCustomBlock& block);
    StatusAlertBlock GetAlertSettings();
    void SetAlertSettings(const StatusAlertBlock& block);

    // Starts the store when needed and asks for a refresh.
    SonarStatusSnapshot GetStatusSnapshot();
    // Channels 0..7; others read channel 0.
    float GetChannelSampleRate(int channel);
    // 0 before the store is loaded.
    int GetGapCount();
    std::uint32_t GetAlertFlags();

    // Display 0's smoothed reflection coefficient (dB), published by the
    // display pipeline for the "RC" readouts.
    void SetReflectionCoefficient(float rc) { reflection_.store(rc); }
    float GetReflectionCoefficient() const { return reflection_.load(); }

    void Lock() { lock_.Lock(); }
    void Unlock() { lock_.Unlock(); }

    StatusDataProcessor* Processor() { return processor_.get(); }

private:
    std::atomic<float> reflection_{0};
    nerivade::NavigationLock lock_{"Status Data Lock Error"};
    StatusCustomBlock custom_;
    StatusAlertBlock alert_;
    std::atomic<unsigned> flags_{0};
    StatusSources sources_;
    std::function<void(StatusDataProcessor&)> attach_;
    std::function<void(StatusDataProcessor&)> detach_;
    std::unique_ptr<StatusDataProcessor> processor_;
    bool detached_ = false;
};

// The start of display n (0..9) as an absolute range in metres; nothing
// while its sample rate is not positive.
std::optional<double> DisplayStartRangeM(int display);

} // namespace vantu
