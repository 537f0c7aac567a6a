/*
 * Moves the sonar settings between the settings file and the controller, and passes the sonar
 * count along with each update. Loading fills serial, responder, count and then one record per
 * slot, marking each slot it stored. Saving writes the same groups back, but of the slots only
 * those marked.
 */
#include "core/SonarIF.h"

#include "core/CompactMessage.h"
#include "core/NetworkCommandLink.h"
#include "core/NetworkLinks.h"
#include "core/SettingsSection.h"

#include <algorithm>

namespace nerivade {

SonarIF::SonarIF() : controller_(std::make_unique<SonarController>()) {}

SonarIF::~SonarIF() = default;

SonarIF& SonarIF::Instance()
{
    static SonarIF* instance = [] {
        // Lives to the end of the program: the hubs may still call the
        // controller while other globals are destroyed.
        auto* created = new SonarIF();
        static NetworkCommandLink road(NetworkLinks::Instance());
        created->SetLink(&road);
        SonarMessageSetDataContext(&created->Controller());
        return created;
    }();
    return *instance;
}

SubsystemSettings& SonarIF::GetSettings(SubsystemSettings& out, int slot) const
{
    out = controller_->GetSettings(slot);
    return out;
}

void SonarIF::Update() { controller_->Update(numSonars_.load()); }

// A count of -1 is stored as 0; the controller gets the new count at the next Update.
void SonarIF::SetNumSonars(int count) { numSonars_ = std::clamp(count, 0, SubsystemSettings::Slots); }

void SonarIF::Start()
{
    // fetch_or returns the flags from before the call, so a second Start finds Started set and
    // leaves, even when two threads call at once.
    if (flags_.fetch_or(Started) & Started)
        return;
    if (!(flags_.load() & Loaded))
        LoadSettings();
}

void SonarIF::LoadSettings()
{
    SonarSerialSettings serial;
    serial.Load();
    controller_->SetSerialSettings(serial);

    ResponderSettings responder = controller_->GetResponderSettings();
    responder.Load();
    controller_->SetResponderSettings(responder);

    SettingsSection sonar;
    SettingsOpenSection(sonar, "Sonar");
    numSonars_ = SettingsReadInt(sonar, "NumSonars", 3);

    const int systemType = controller_->SystemType();
    for (int slot = 0; slot < SubsystemSettings::Slots; ++slot) {
        SubsystemSettings record;
        record.Load(slot, systemType);
        controller_->StoreSettings(record, slot);
        loadState_[static_cast<std::size_t>(slot)] = 2;
    }
    flags_ |= Loaded;
}

void SonarIF::SaveSettings()
{
    controller_->GetSerialSettings().Save();
    controller_->GetResponderSettings().Save();

    SettingsSection sonar;
    SettingsOpenSection(sonar, "Sonar");
    SettingsWriteInt(sonar, "NumSonars", numSonars_.load());

    // A slot not yet loaded still has state 0 and is skipped, so saving before a load writes no
    // default record for it.
    for (int slot = 0; slot < SubsystemSettings::Slots; ++slot)
        if (loadState_[static_cast<std::size_t>(slot)] == 2)
            controller_->GetSettingsPointer(slot)->Save(slot);
}

} // namespace nerivade
