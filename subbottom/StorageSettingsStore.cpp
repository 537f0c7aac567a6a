/*
 * Holds the program's one shared copy of the storage settings and hands out copies of it under a
 * lock. Changes, including the first load, go through SetSettings, which reconciles the playback
 * and acquire modes, turns the sonar off when playback takes over, and raises the change count.
 * The sonar and the manager are optional pointers set from outside, and a null one is skipped.
 */
#include "subbottom/StorageSettingsStore.h"

#include "platform/process/MessageBox.h"
#include "subbottom/SonarIF.h"
#include "subbottom/StorageManager.h"

namespace subbottom {

StorageSettingsStore& StorageSettingsStore::Instance()
{
    static StorageSettingsStore store;
    return store;
}

void StorageSettingsStore::Lock()
{
    // The depth is raised after the lock is taken and lowered before it is released, so the
    // counter changes under the lock it counts.
    lock_.lock();
    ++depth_;
}

void StorageSettingsStore::Unlock()
{
    if (depth_ <= 0) {
        // Leaving a lock this thread does not hold would break it for all.
        platform::process::MessageBox("Storage Data Lock Error", "Lock Error");
        return;
    }
    --depth_;
    lock_.unlock();
}

StorageSettings StorageSettingsStore::GetSettings()
{
    if (!(flags_.load() & Loaded))
        LoadSettings();
    Lock();
    StorageSettings copy = settings_;
    Unlock();
    return copy;
}

void StorageSettingsStore::SwitchSonarOff()
{
    SonarIF* sonar = sonar_.load();
    if (!sonar)
        return;
    SubsystemSettings s = sonar->GetSettings();
    if (s.SonarOn != 0) {
        s.SonarOn = 0;
        sonar->SetSettings(s);
    }
}

// A playback mode change outranks an acquire mode change in the same call. Going from stopped to
// Play with AcquireMode 0 stores AcquireMode 1, while going from Play to stopped leaves
// AcquireMode as passed, so with 1 IsPlaybackActive stays true.
void StorageSettingsStore::SetSettings(const StorageSettings& settings)
{
    StorageSettings s = settings;
    Lock();
    if (s.PlaybackMode != settings_.PlaybackMode) {
        if (s.PlaybackMode == StorageSettings::Play) {
            s.AcquireMode = 1;
            SwitchSonarOff();
        }
    } else if (s.AcquireMode != settings_.AcquireMode) {
        if (s.AcquireMode == 0) {
            if (s.PlaybackMode == StorageSettings::Play || s.PlaybackMode == StorageSettings::Pause)
                s.PlaybackMode = StorageSettings::PlaybackStopped;
        } else if (s.AcquireMode == 1) {
            s.PlaybackMode = StorageSettings::PlaybackStopped;
            SwitchSonarOff();
        }
    }
    settings_ = s;
    ++changeCount_;
    flags_ |= Loaded;
    // Runs on every change and relies on Register to observe the hub just once.
    if (StorageManager* m = manager_.load())
        m->Register();
    Unlock();
}

void StorageSettingsStore::LoadSettings()
{
    StorageSettings s;
    s.Load();
    SetSettings(s);
    flags_ |= Loaded;
    ++changeCount_;
}

void StorageSettingsStore::SaveSettings()
{
    // Without a load or a set, settings_ holds only initial values, and saving those would
    // overwrite the profile.
    if (!(flags_.load() & Loaded))
        return;
    Lock();
    settings_.Save();
    Unlock();
}

void StorageSettingsStore::Start()
{
    // fetch_or returns the flags from before the call, so only the first caller gets past this
    // line.
    if (flags_.fetch_or(Started) & Started)
        return;
    if (!(flags_.load() & Loaded))
        LoadSettings();
}

bool StorageSettingsStore::IsPlaybackActive()
{
    Lock();
    const bool active = settings_.PlaybackMode == StorageSettings::Play ||
                        settings_.PlaybackMode == StorageSettings::Pause || settings_.AcquireMode == 1;
    Unlock();
    return active;
}

void StorageSettingsStore::SetSonar(SonarIF* sonar) { sonar_.store(sonar); }
void StorageSettingsStore::SetManager(StorageManager* manager) { manager_.store(manager); }

} // namespace subbottom
