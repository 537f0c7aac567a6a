/*
 * Keeps the two status blocks behind one lock and offers changes to the status processor once it
 * exists. Start builds that processor from the sources and passes it to the attach function, so
 * both have to be set beforehand. Stop silences and detaches the processor but keeps the object,
 * so later reads still reach it.
 */
#include "vantu/StatusSettingsStore.h"

#include <mutex>

namespace vantu {

StatusSettingsStore::StatusSettingsStore() = default;

// The hub may be gone at process end: only the beeper is stopped here.
StatusSettingsStore::~StatusSettingsStore()
{
    if (processor_)
        processor_->StopBeeper();
}

void StatusSettingsStore::Start()
{
    // fetch_or returns the bits from before the call, so a second call sees Started and leaves
    // without building another processor.
    if (flags_.fetch_or(Started) & Started)
        return;
    if (!(flags_.load() & Loaded))
        LoadSettings();
    {
        std::lock_guard l(lock_);
        processor_ = std::make_unique<StatusDataProcessor>(sources_);
        processor_->OfferCustomBlock(custom_);
        processor_->OfferAlertBlock(alert_);
    }
    if (attach_)
        attach_(*processor_);
    processor_->StartBeeper();
}

void StatusSettingsStore::Stop()
{
    if (!processor_)
        return;
    processor_->StopBeeper();
    // detached_ keeps a repeated Stop from calling the detach function twice.
    if (detach_ && !detached_)
        detach_(*processor_);
    detached_ = true;
}

void StatusSettingsStore::LoadSettings()
{
    // Starting from the current blocks carries their change counts through the load; the setters
    // below then raise each by 1.
    StatusCustomBlock custom = GetCustomFields();
    StatusAlertBlock alerts = GetAlertSettings();
    LoadStatusSettings(custom, alerts);
    flags_ |= Loaded;
    SetCustomFields(custom);
    SetAlertSettings(alerts);
}

void StatusSettingsStore::SaveSettings()
{
    // Saving before a load would write the built-in defaults over the stored settings.
    if (!(flags_.load() & Loaded))
        return;
    std::lock_guard l(lock_);
    SaveStatusSettings(custom_, alert_);
}

StatusCustomBlock StatusSettingsStore::GetCustomFields()
{
    std::lock_guard l(lock_);
    return custom_;
}

int StatusSettingsStore::GetCustomChangeCount()
{
    std::lock_guard l(lock_);
    return custom_.ChangeCount;
}

void StatusSettingsStore::SetCustomFields(const StatusCustomBlock& block)
{
    std::lock_guard l(lock_);
    custom_ = block;
    // The count continues from the caller's block, not the stored one: a block read at 5 is stored
    // as 6.
    custom_.ChangeCount = block.ChangeCount + 1;
    if (processor_)
        processor_->OfferCustomBlock(custom_);
}

StatusAlertBlock StatusSettingsStore::GetAlertSettings()
{
    std::lock_guard l(lock_);
    return alert_;
}

void StatusSettingsStore::SetAlertSettings(const StatusAlertBlock& block)
{
    std::lock_guard l(lock_);
    alert_ = block;
    alert_.ChangeCount = block.ChangeCount + 1;
    if (processor_)
        processor_->OfferAlertBlock(alert_);
}

SonarStatusSnapshot StatusSettingsStore::GetStatusSnapshot()
{
    // Start has to come first, since it creates the processor used below.
    Start();
    processor_->RequestRefresh();
    return processor_->GetSnapshot();
}

float StatusSettingsStore::GetChannelSampleRate(int channel)
{
    if (!processor_)
        return 0;
    processor_->RequestRefresh();
    return processor_->GetChannelSampleRate(channel);
}

int StatusSettingsStore::GetGapCount()
{
    if (!(flags_.load() & Loaded) || !processor_)
        return 0;
    return processor_->GetGapCount();
}

std::uint32_t StatusSettingsStore::GetAlertFlags() { return processor_ ? processor_->GetAlertFlags() : 0; }

} // namespace vantu
