#pragma once
// The facade of the live sonar settings: the one way pages, dialogs and the
// topside command link reach the sonar. A changer takes a copy with
// GetSettings, changes fields, stores it with SetSettings and calls Update,
// which sends whatever changed. The records live in the SonarController,
// created with the facade; loading and saving the current settings file are
// here.
//
// A slot index outside 0 … 2 is taken as 2 everywhere.

#include "core/PulseTable.h"
#include "core/ResponderSettings.h"
#include "core/SonarController.h"
#include "core/SonarSerialSettings.h"
#include "core/SubsystemSettings.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

namespace nerivade {

class SonarCommandLink;
class SonarControlHost;

class SonarIF {
public:
    SonarIF();
    virtual ~SonarIF();
    SonarIF(const SonarIF&) = delete;
    SonarIF& operator=(const SonarIF&) = delete;

    // The program's facade: its controller listens on the command hub of the
    // program's NetworkLinks, sends through them, and is the data context of
    // the sonar data normalisation. The host is registered at start-up.
    static SonarIF& Instance();

    // The program's modules (null for none).
    void SetHost(SonarControlHost* host) { controller_->SetHost(host); }
    void SetLink(SonarCommandLink* link) { controller_->SetLink(link); }

    SubsystemSettings& GetSettings(SubsystemSettings& out, int slot) const;
    SubsystemSettings GetSettings(int slot) const { return controller_->GetSettings(slot); }
    // The live record, shared: it never changes under the holder.
    std::shared_ptr<const SubsystemSettings> GetSettingsPointer(int slot) const
    {
        return controller_->GetSettingsPointer(slot);
    }
    void SetSettings(const SubsystemSettings& settings, int slot) { controller_->StoreSettings(settings, slot); }
    // Sends what changed since the last send.
    virtual void Update();

    // Start-up step: loads the settings unless a load-all did.
    void Start();
    void LoadSettings();
    void SaveSettings();

    int GetNumSonars() const { return numSonars_.load(); }
    void SetNumSonars(int count);

    ResponderSettings GetResponderSettings() const { return controller_->GetResponderSettings(); }
    void SetResponderSettings(const ResponderSettings& s) { controller_->SetResponderSettings(s); }
    SonarSerialSettings GetSerialSensorSettings() const { return controller_->GetSerialSettings(); }
    void SetSerialSensorSettings(const SonarSerialSettings& s) { controller_->SetSerialSettings(s); }
    int GetSettingsChangeCount() const { return controller_->GetSettingsChangeCount(); }

    // What the sonar replied (SonarController).
    std::shared_ptr<const PulseTable> GetPulseTable(int slot) const { return controller_->GetPulseTable(slot); }
    int GetPulseTableVersion(int slot) const { return controller_->GetPulseTableVersion(slot); }
    int GetReplyCount() const { return controller_->GetReplyCount(); }
    int GetChannelScale(int slot, int channel) const { return controller_->GetChannelScale(slot, channel); }
    std::array<std::uint8_t, 100> GetLastType40Reply() const { return controller_->GetLastType40Block(); }
    std::array<std::uint8_t, 5856> GetLastType2042Reply() const { return controller_->GetLastType2042Reply(); }
    void RunDiagnostic(int test, int subsystem, int channel) { controller_->RunDiagnostic(test, subsystem, channel); }
    int GetDiagnosticResult(int test, int slot, int channel) const
    {
        return controller_->GetDiagnosticResult(test, slot, channel);
    }
    std::string FormatRateText(int slot) const { return controller_->FormatRateText(slot); }

    SonarController& Controller() { return *controller_; }
    const SonarController& Controller() const { return *controller_; }

private:
    enum Flags { Started = 1, Loaded = 2 };

    std::unique_ptr<SonarController> controller_;
    std::atomic<int> numSonars_{3};
    std::array<int, SubsystemSettings::Slots> loadState_{};
    std::atomic<int> flags_{0};
};

} // namespace nerivade
