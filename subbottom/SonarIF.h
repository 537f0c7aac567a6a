#pragma once
// The global face of the sub-bottom sonar controller: the main frame, the
// pages and the other modules read and change the subsystem's settings
// here, and the periodic update sends what changed.

#include "subbottom/SonarController.h"

#include <memory>

namespace subbottom {

class SonarIF {
public:
    // The program's controller, talking through Links() and observing the
    // command hub.
    static SonarIF& Instance();
    // A face over a controller of the caller's (tests).
    explicit SonarIF(std::unique_ptr<SonarController> controller);
    ~SonarIF();

    void Start();
    void LoadSettings();
    void SaveSettings();
    SubsystemSettings GetSettings() const;
    // Stores the settings; switching the sonar on ends playback.
    void SetSettings(const SubsystemSettings& settings);
    SonarSerialSettings GetSerialSensorSettings() const;
    void SetSerialSensorSettings(const SonarSerialSettings& settings);
    SonarStorageSettings GetSonarStorageSettings() const;
    std::vector<std::string> GetPulseNames() const;
    std::vector<std::uint8_t> GetPulseList() const;
    int GetSettingsChangeCount() const;
    int GetSonarStorageChangeCount() const;
    int GetReplyChangeCount() const;
    int GetReplyCount() const;
    int GetNumSonars() const { return numSonars_; }
    double GetPingRateReply() const;
    int GetGainProbeReply() const;
    std::optional<std::vector<std::uint8_t>> GetFreshStatus() const;
    void SendReflectionCoef(int value);
    void Update();
    SonarController* Controller() const { return controller_.get(); }

private:
    enum { Started = 1, Loaded = 2 };
    std::unique_ptr<SonarController> controller_;
    int numSonars_ = 0;
    int loadState_ = 0;
    int flags_ = 0;
};

} // namespace subbottom
