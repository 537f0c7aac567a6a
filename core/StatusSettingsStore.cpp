/*
 * Owns the alert settings and the processor that checks them, and puts that processor on the data
 * hub. Start loads the settings and then registers; the hub may be set before or after it, since
 * SetDataHub registers by itself once Started is set. lock_ covers only the settings and
 * registrationLock_ the registration, so AddObserver is not called under lock_.
 */
#include "core/StatusSettingsStore.h"

#include "core/MessageProcessor.h"

namespace nerivade {

StatusSettingsStore& StatusSettingsStore::Instance()
{
    // Lives to the end of the program: the data hub may still call its processor.
    static StatusSettingsStore* store = new StatusSettingsStore();
    return *store;
}

StatusSettingsStore::StatusSettingsStore(SonarIF* sonar) : processor_(*this, sonar) {}

StatusSettingsStore::~StatusSettingsStore()
{
    // The processor dies with this object, so the hub must let go of it first.
    std::lock_guard<std::mutex> hold(registrationLock_);
    if (MessageProcessor* hub = hub_.load(); hub && registered_)
        hub->RemoveObserver(&processor_);
}

void StatusSettingsStore::SetDataHub(MessageProcessor* hub)
{
    std::lock_guard<std::mutex> hold(registrationLock_);
    MessageProcessor* old = hub_.exchange(hub);
    if (old == hub)
        return;
    if (old && registered_)
        old->RemoveObserver(&processor_);
    registered_ = false;
    if (flags_.load() & Started)
        RegisterLocked();
}

void StatusSettingsStore::Start()
{
    if (flags_.load() & Started)
        return;
    if (!(flags_.load() & Loaded))
        LoadAlertSettings();
    // Set before registering: a hub that arrives in between then finds the flag and registers
    // itself, and registered_ stops a second AddObserver.
    flags_ |= Started;
    Register();
}

void StatusSettingsStore::Register()
{
    std::lock_guard<std::mutex> hold(registrationLock_);
    RegisterLocked();
}

void StatusSettingsStore::RegisterLocked()
{
    MessageProcessor* hub = hub_.load();
    if (registered_ || !hub)
        return;
    // The processor has the settings before its first message.
    processor_.TakeSettings(GetAlertSettings());
    hub->AddObserver(&processor_);
    registered_ = true;
}

void StatusSettingsStore::LoadAlertSettings()
{
    std::lock_guard<std::mutex> hold(lock_);
    settings_.Load();
    ++settings_.ChangeCounter;
    flags_ |= Loaded;
}

void StatusSettingsStore::SaveAlertSettings()
{
    // Without a load, the file would be overwritten with values that never came from it.
    if (!(flags_.load() & Loaded))
        return;
    // Saves a copy, so the hub's thread does not wait on lock_ during the file access.
    GetAlertSettings().Save();
}

AlertSettings StatusSettingsStore::GetAlertSettings() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return settings_;
}

void StatusSettingsStore::SetAlertSettings(const AlertSettings& settings)
{
    std::lock_guard<std::mutex> hold(lock_);
    settings_ = settings;
    settings_.ChangeCounter = settings.ChangeCounter + 1;
}

int StatusSettingsStore::GetChangeCounter() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return settings_.ChangeCounter;
}

ChannelStatus StatusSettingsStore::GetChannelStatus()
{
    if (flags_.load() == 0)
        Start();
    // The check runs with a later message, so alert flags read right after this call may still be
    // from an earlier check.
    processor_.RequestCheck();
    return processor_.GetStatistics();
}

float StatusSettingsStore::GetChannelSampleRate(int channel)
{
    processor_.RequestCheck();
    return processor_.GetSampleRate(channel);
}

} // namespace nerivade
