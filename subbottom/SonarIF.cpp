/*
 * Passes calls on to one SonarController and adds the loading state that decides when settings may
 * be saved. Loading reads the storage, serial and subsystem records and hands them to the
 * controller; saving takes them back from it, and does nothing until a load has happened. Setters
 * leave new values in the controller, and Update gives it its turn to act on them.
 */
#include "subbottom/SonarIF.h"

#include "core/SettingsSection.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/ModuleSeams.h"
#include "subbottom/SubBottomLinks.h"

namespace subbottom {

using namespace nerivade;

SonarIF& SonarIF::Instance()
{
    // The static local is built on the first call, once even when threads race for it.
    static SonarIF face([] {
        SonarController::Ports ports;
        ports.send = [](const void* payload, int size, int type, int channel, int commandType, int subsystem) {
            return Links().SendCommand(payload, size, type, channel, commandType, subsystem,
                                       vantu::NetworkLinks::OwnCommandSource);
        };
        ports.commandLinkCounter = [] { return CommandLinkCounter(Links()); };
        ports.waterSoundSpeed = [] { return GeneralSettings::Instance().GetWaterSoundSpeed(); };
        auto controller = std::make_unique<SonarController>(std::move(ports));
        // The hub gets a raw pointer. Returning the unique_ptr moves the ownership but not the
        // controller, so the observed address stays right.
        Links().CommandHub().AddObserver(controller.get());
        return controller;
    }());
    return face;
}

SonarIF::SonarIF(std::unique_ptr<SonarController> controller) : controller_(std::move(controller)) {}

SonarIF::~SonarIF() = default;

void SonarIF::Start()
{
    if (flags_ & Started)
        return;
    flags_ |= Started;
    // Settings loaded before Start are kept; a second load would replace changes made since.
    if (!(flags_ & Loaded))
        LoadSettings();
}

void SonarIF::LoadSettings()
{
    SonarStorageSettings storage;
    storage.Load();
    SonarSerialSettings serial;
    serial.Load();
    SubsystemSettings settings;
    settings.Load();
    controller_->SetStorageSettings(storage);
    controller_->SetSerialSettings(serial);
    controller_->SetSettings(settings);
    numSonars_ = 1;
    // SaveSettings writes the subsystem settings only for a state above 1, so this 2 enables it.
    loadState_ = 2;
    flags_ |= Loaded;
}

void SonarIF::SaveSettings()
{
    // Without this test a save before any load would write unloaded values over the stored ones.
    if (!(flags_ & Loaded))
        return;
    controller_->GetStorageSettings().Save();
    controller_->GetSerialSettings().Save();
    SettingsSection s;
    SettingsOpenSection(s, "Sonar");
    SettingsWriteInt(s, "NumSonars", numSonars_);
    if (loadState_ > 1)
        controller_->GetSettings().Save();
}

SubsystemSettings SonarIF::GetSettings() const { return controller_->GetSettings(); }

void SonarIF::SetSettings(const SubsystemSettings& settings)
{
    controller_->SetSettings(settings);
    // The test looks at the new value, not at a change from off to on, so storing settings with
    // the sonar already on also ends playback in mode 1.
    if (settings.SonarOn != 0 && Storage().GetAcquireMode() == 1)
        Storage().EndPlayback();
}

SonarSerialSettings SonarIF::GetSerialSensorSettings() const { return controller_->GetSerialSettings(); }
void SonarIF::SetSerialSensorSettings(const SonarSerialSettings& s) { controller_->SetSerialSettings(s); }
SonarStorageSettings SonarIF::GetSonarStorageSettings() const { return controller_->GetStorageSettings(); }
std::vector<std::string> SonarIF::GetPulseNames() const { return controller_->GetPulseNames(); }
std::vector<std::uint8_t> SonarIF::GetPulseList() const { return controller_->GetPulseList(); }
int SonarIF::GetSettingsChangeCount() const { return controller_->GetSettingsChangeCount(); }
int SonarIF::GetSonarStorageChangeCount() const { return controller_->GetStorageChangeCount(); }
int SonarIF::GetReplyChangeCount() const { return controller_->GetReplyChangeCount(); }
// This getter and GetGainProbeReply accept a null controller, answering 0 and -1; the other
// forwards need one.
int SonarIF::GetReplyCount() const { return controller_ ? controller_->GetReplyCount() : 0; }
double SonarIF::GetPingRateReply() const { return controller_->GetPingRateReply(); }
int SonarIF::GetGainProbeReply() const { return controller_ ? controller_->GetGainProbeReply() : -1; }
std::optional<std::vector<std::uint8_t>> SonarIF::GetFreshStatus() const { return controller_->GetFreshStatus(); }
void SonarIF::SendReflectionCoef(int value) { controller_->SendReflectionCoef(value); }
void SonarIF::Update() { controller_->Update(); }

} // namespace subbottom
