/*
 * Holds the multi-ping settings under a mutex and moves them to and from their section. Each load
 * or store raises ChangeCount, which the controller compares with its own copy to notice a change.
 * Start-up builds the controller once and attaches it in phase 1; before it exists, GetStatus
 * gives default results.
 */
#include "subbottom/MultiPingSubBottomSettings.h"

#include "core/SettingsSection.h"
#include "subbottom/MultiPingSubBottomController.h"

namespace subbottom {

using namespace nerivade;

MultiPingSubBottomSettings::MultiPingSubBottomSettings(Services services) : services_(std::move(services)) {}

// Defined here, where the controller's type is complete, as the unique_ptr needs it for deletion.
MultiPingSubBottomSettings::~MultiPingSubBottomSettings() = default;

void MultiPingSubBottomSettings::LoadSettings()
{
    SettingsSection s;
    SettingsOpenSection(s, "MultipingSBIF");
    const MultiPingSettingsRecord d;
    MultiPingSettingsRecord r;
    r.Algorithm = SettingsReadInt(s, "MultipingSubbottomAlgorithm", d.Algorithm);
    r.BottomLocationPingRate = SettingsReadFloat(s, "MultipingSubbottomBottomLocationPingRate", d.BottomLocationPingRate);
    r.WatercolumnDepthPerPing =
        SettingsReadFloat(s, "MultipingSubbottomWatercolumnDepthPerPing", d.WatercolumnDepthPerPing);
    r.SBDepthPerPing = SettingsReadFloat(s, "MultipingSubbottomSBDepthPerPing", d.SBDepthPerPing);
    r.UpdateInterval = SettingsReadInt(s, "UpdateInterval", d.UpdateInterval);
    r.MaxPulsesInWater = SettingsReadInt(s, "MaxPulsesInWater", d.MaxPulsesInWater);
    r.MPMaxPingRate = SettingsReadFloat(s, "MPMaxPingRate", d.MPMaxPingRate);
    // Locked after the reads, so other threads do not wait for the section. The count goes on from
    // the stored one; a restart at 0 could match the controller's copy and hide the load.
    std::lock_guard hold(lock_);
    r.ChangeCount = settings_.ChangeCount + 1;
    settings_ = r;
}

void MultiPingSubBottomSettings::SaveSettings()
{
    // Works on a copy, so the lock is not held during the writes. ChangeCount is not saved.
    const MultiPingSettingsRecord r = GetSettings();
    SettingsSection s;
    SettingsOpenSection(s, "MultipingSBIF");
    SettingsWriteInt(s, "MultipingSubbottomAlgorithm", r.Algorithm);
    SettingsWriteFloat(s, "MultipingSubbottomBottomLocationPingRate", r.BottomLocationPingRate);
    SettingsWriteFloat(s, "MultipingSubbottomWatercolumnDepthPerPing", r.WatercolumnDepthPerPing);
    SettingsWriteFloat(s, "MultipingSubbottomSBDepthPerPing", r.SBDepthPerPing);
    SettingsWriteInt(s, "UpdateInterval", r.UpdateInterval);
    SettingsWriteInt(s, "MaxPulsesInWater", r.MaxPulsesInWater);
    SettingsWriteFloat(s, "MPMaxPingRate", r.MPMaxPingRate);
}

void MultiPingSubBottomSettings::OnStartupPhase(int phase)
{
    if (!controller_)
        controller_ = std::make_unique<MultiPingSubBottomController>(*this, services_);
    if (phase == 1 && !registered_) {
        registered_ = true;
        // The hub gets a bare pointer while ownership stays here, so it must not use it after this
        // object is gone.
        if (services_.attach)
            services_.attach(controller_.get());
    }
}

MultiPingSettingsRecord MultiPingSubBottomSettings::GetSettings() const
{
    std::lock_guard hold(lock_);
    return settings_;
}

void MultiPingSubBottomSettings::SetSettings(const MultiPingSettingsRecord& settings)
{
    std::lock_guard hold(lock_);
    // The caller's count is ignored: a page that read the record at 7 and stores it when the count
    // is 9 makes it 10.
    const int count = settings_.ChangeCount;
    settings_ = settings;
    settings_.ChangeCount = count + 1;
}

int MultiPingSubBottomSettings::GetChangeCount() const
{
    std::lock_guard hold(lock_);
    return settings_.ChangeCount;
}

MultiPingResults MultiPingSubBottomSettings::GetStatus() const
{
    return controller_ ? controller_->GetStatus() : MultiPingResults{};
}

} // namespace subbottom
