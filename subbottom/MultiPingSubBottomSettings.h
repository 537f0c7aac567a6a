#pragma once
// The multi-ping extension of the sub-bottom program (section
// "MultipingSBIF"): how many pulses the controller may keep in the water and
// how deep it records per ping, or the fixed slow rate that finds the bottom.
// It owns the controller, which joins the data hub in start-up phase 1.
// Pages change the settings with SetSettings from the user-interface thread;
// the controller takes a copy on the data hub's thread.

#include "core/acquisition/VantuExtension.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace nerivade {
class MessageObserver;
}

namespace subbottom {

class MultiPingSubBottomController;
class SonarIF;

struct MultiPingSettingsRecord {
    std::int32_t Algorithm = 0; // 0 off, 1 multi-ping, 2 bottom location
    float BottomLocationPingRate = 0.5f;
    float WatercolumnDepthPerPing = 100.0f;
    float SBDepthPerPing = 100.0f;
    std::int32_t UpdateInterval = 5; // seconds
    std::int32_t MaxPulsesInWater = 4; // 0 or less: no limit
    float MPMaxPingRate = 50.0f;       // 0 or less: no limit
    std::int32_t ChangeCount = 0;
    bool operator==(const MultiPingSettingsRecord&) const = default;
};

// What the controller's last computation gave.
struct MultiPingResults {
    int pulsesInWater = 1;
    float meanAltitude = -1.0f;
    int resultCounter = 0;
};

class MultiPingSubBottomSettings : public vantu::VantuExtension {
public:
    struct Services {
        SonarIF* sonar = nullptr;
        // Joins the data hub as an observer.
        std::function<void(nerivade::MessageObserver*)> attach;
        std::function<int()> waterSoundSpeed;
        std::function<float()> estimatedAltitude;
    };

    explicit MultiPingSubBottomSettings(Services services);
    ~MultiPingSubBottomSettings() override;

    void LoadSettings() override;
    void SaveSettings() override;
    void OnStartupPhase(int phase) override;

    MultiPingSettingsRecord GetSettings() const;
    // Stores the record and raises the change counter.
    void SetSettings(const MultiPingSettingsRecord& settings);
    int GetChangeCount() const;
    MultiPingResults GetStatus() const;
    MultiPingSubBottomController* Controller() const { return controller_.get(); }

private:
    Services services_;
    mutable std::mutex lock_;
    MultiPingSettingsRecord settings_;
    std::unique_ptr<MultiPingSubBottomController> controller_;
    bool registered_ = false;
};

} // namespace subbottom
