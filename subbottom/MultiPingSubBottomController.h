#pragma once
// Keeps several sub-bottom pulses in the water: from the altitude of the
// live sub-bottom pings (subsystem 0, channel 0) it works out, once per
// update interval and from at least three altitudes, how many pulses fit
// between the transducer and the recorded depth, and sets the ping rate and
// acquisition window through the sonar face, which sends them. In bottom
// location mode it sets a fixed slow rate with an open window instead.
// Everything runs on the data hub's thread; the status is read from others.

#include "core/MessageObserver.h"
#include "subbottom/MultiPingSubBottomSettings.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace subbottom {

class MultiPingSubBottomController : public nerivade::MessageObserver {
public:
    static constexpr int PlaybackSource = 5;
    static constexpr std::int32_t MinIntervalMs = 1000;
    static constexpr int MaxTries = 20;

    MultiPingSubBottomController(MultiPingSubBottomSettings& owner, MultiPingSubBottomSettings::Services services);

    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;
    MultiPingResults GetStatus() const;
    // The pulse length value in use (-1 while none was found).
    std::int32_t PulseLength() const { return pulseLength_; }

private:
    void TakeSettings();
    void AddSample(std::int32_t altitudeMm);
    void Compute();
    void ComputeMultiPing();
    void ComputeBottomLocation();
    void LookUpPulseLength();

    MultiPingSubBottomSettings& owner_;
    MultiPingSubBottomSettings::Services services_;
    MultiPingSettingsRecord copy_;
    std::int32_t intervalMs_ = 5000;
    mutable std::mutex statusLock_;
    MultiPingResults status_;
    std::uint32_t computedAt_ = 0;
    int lastChangeCount_ = -1;
    float lastEstimatedAltitude_ = 0.0f;
    std::int32_t pulseId_ = -1;
    std::int32_t pulseLength_ = -1;
    double sum_ = 0.0;
    int count_ = 0;
};

} // namespace subbottom
