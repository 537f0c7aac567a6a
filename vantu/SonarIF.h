#pragma once
// The facade through which Vantu's pages and modules read and change the
// live sonar settings; the SonarController behind it keeps them and sends
// them. Subsystem indices outside 0 … 3 are taken as 3.

#include "vantu/SonarController.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantu {

class NetworkLinks;
class OverallConfig;

class SonarIF {
public:
    // A facade over `links` (tests, the sub-bottom program); the
    // configuration type comes from `config` (null: Vantu's).
    explicit SonarIF(NetworkLinks& links, const OverallConfig* config = nullptr);
    virtual ~SonarIF();
    SonarIF(const SonarIF&) = delete;
    SonarIF& operator=(const SonarIF&) = delete;

    // Vantu's facade over NetworkLinks::Instance and OverallConfig::Instance;
    // makes the controller on the first call.
    static SonarIF& Instance();

    // Once: marks started and loads the settings unless loaded.
    void Start();
    // The configuration type steers the number of subsystems and their
    // defaults; without one, the overall configuration's type.
    void LoadSettings(int configurationType);
    void LoadSettings();
    void SaveSettings();

    // Read by the hub threads (the channel table) as well.
    int GetNumSonars() const { return numSonars_.load(); }
    void SetNumSonars(int n);

    SubsystemSettings GetSettings(int n) const { return controller_->GetSettings(n); }
    // A change of SonarOn first tells the sonar-on listener (the storage
    // returns to the live sonar as its source).
    void SetSettings(const SubsystemSettings& settings, int n);
    void SetSonarOnListener(std::function<void()> listener) { sonarOnListener_ = std::move(listener); }
    void GetQcSettings(QcSettings& settings, int n) const;
    void SetQcSettings(const QcSettings& settings, int n) { controller_->SetQcSettings(settings, n); }
    SonarSerialSettings GetSerialSensorSettings() const { return controller_->GetSerialSettings(); }
    void SetSerialSensorSettings(const SonarSerialSettings& s) { controller_->SetSerialSettings(s); }
    SonarStorageSettings GetSonarStorageSettings() const { return controller_->GetStorageSettings(); }
    void SetSonarStorageSettings(const SonarStorageSettings& s) { controller_->SetStorageSettings(s); }
    void GetPulseNames(std::vector<std::string>& names, int n) const { names = controller_->GetPulseNames(n); }

    int GetReplyCount() const { return controller_->GetReplyCount(); }
    int GetSettingsChangeCount() const { return controller_->GetSettingsChangeCount(); }
    int GetReceivedReplyCount() const { return controller_->GetReceivedReplyCount(); }
    std::array<std::uint8_t, 100> GetSonarStatus() const { return controller_->GetSonarStatus(); }
    BottleStorageStatus GetBottleStorageStatus() const { return controller_->GetBottleStorageStatus(); }
    std::string FormatRateText(int n) const;

    virtual void Update();

    SonarController& Controller() { return *controller_; }

private:
    enum Flags { Started = 1, Loaded = 2 };

    const OverallConfig* config_;
    std::function<void()> sonarOnListener_;
    std::unique_ptr<SonarController> controller_;
    std::atomic<int> numSonars_{3};
    std::array<int, SonarController::MaxSubsystems> loaded_{};
    int flags_ = 0;
    int configurationType_ = 0;
};

// The channel base (SubsystemChannelOffset) of the first of the four
// subsystem entries of Vantu's sonar interface with this subsystem number.
std::optional<int> SonarChannelBase(int subsystem);

} // namespace vantu
