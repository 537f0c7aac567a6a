/*
 * Moves the "Storage" section to and from one settings record through two key tables, and shares
 * that record between threads behind a lock and a change count. Readers get a copy, loaded from
 * the section on first need. SetSettings replaces the whole record after fitting Mode and
 * AcquireMode to each other, then raises the count that the recorder polls. The file status
 * travels the other way, from the recorder to the pages, and leaves the count alone.
 */
#include "vantu/StorageSettings.h"

#include "core/SettingsSection.h"

#include <mutex>

namespace vantu {

using namespace nerivade;
using S = StorageSettings;

namespace {

// Load and Save walk the same rows, so one new row makes a setting both read and written.
struct IntKey {
    const char* key;
    std::int32_t S::*field;
    int loadDefault;
};
struct TextKey {
    const char* key;
    std::string S::*field;
    const char* loadDefault;
};

constexpr IntKey IntKeys[] = {
    {"Mode", &S::Mode, S::Stopped},
    {"SegyOnly", &S::SegyOnly, 1},
    {"SaveBathyData", &S::SaveBathyData, 0},
    {"MaxRecordSize", &S::MaxRecordSize, 0},
    {"PlaybackRate", &S::PlaybackRate, 50},
    {"Diagnostics", &S::Diagnostics, 0},
    {"Flags", &S::Flags, 1},
    {"MarkFileStart", &S::MarkFileStart, 0},
    {"AcquireMode", &S::AcquireMode, 0},
    {"PlaybackRangeType", &S::PlaybackRangeType, 0},
    {"PlaybackRange0", &S::PlaybackRange0, 0},
    {"PlaybackRange1", &S::PlaybackRange1, 0},
};

constexpr TextKey TextKeys[] = {
    {"RecordDir", &S::RecordDir, "C:"},
    {"PlaybackDir", &S::PlaybackDir, "C:"},
    {"RecordFile", &S::RecordFile, "SonarData"},
    {"PlaybackFile", &S::PlaybackFile, "SonarData"},
};

} // namespace

void S::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, "Storage");
    for (const IntKey& k : IntKeys)
        this->*k.field = SettingsReadInt(s, k.key, k.loadDefault);
    for (const TextKey& k : TextKeys)
        this->*k.field = SettingsReadString(s, k.key, k.loadDefault);
    // Loading never starts a recording or a playback.
    Mode = Stopped;
    if (PlaybackRate < 1)
        PlaybackRate = 1;
}

void S::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, "Storage");
    for (const IntKey& k : IntKeys)
        SettingsWriteInt(s, k.key, this->*k.field);
    for (const TextKey& k : TextKeys)
        SettingsWriteString(s, k.key, this->*k.field);
}

StorageSettingsStore::StorageSettingsStore() = default;

void StorageSettingsStore::Start()
{
    // fetch_or returns the flags as they were, so of several callers just the one that set the bit
    // goes on.
    if (flags_.fetch_or(Started) & Started)
        return;
    if (!(flags_.load() & Loaded))
        LoadSettings();
}

void StorageSettingsStore::LoadSettings()
{
    StorageSettings s;
    s.Load();
    SetSettings(s);
}

void StorageSettingsStore::SaveSettings()
{
    // Before a load the record holds its built-in defaults, and saving those would overwrite the
    // operator's values.
    if (!(flags_.load() & Loaded))
        return;
    std::lock_guard l(lock_);
    settings_.Save();
}

StorageSettings StorageSettingsStore::GetSettings()
{
    // Loaded before the lock is taken, because LoadSettings ends in SetSettings, which takes the
    // lock itself.
    if (!(flags_.load() & Loaded))
        LoadSettings();
    std::lock_guard l(lock_);
    return settings_;
}

void StorageSettingsStore::SetSettings(const StorageSettings& settings)
{
    bool attachNow = false;
    {
        std::lock_guard l(lock_);
        StorageSettings s = settings;
        const StorageSettings& old = settings_;
        if (s.Mode == old.Mode && s.AcquireMode != old.AcquireMode) {
            // A change of source stops what the other source was doing.
            if ((s.AcquireMode == 1 && s.Mode == S::Record)
                || (s.AcquireMode == 0 && (s.Mode == S::Playback || s.Mode == S::PlaybackPaused)))
                s.Mode = S::Stopped;
        } else if (s.Mode != old.Mode && (s.Mode == S::Record || s.Mode == S::Playback)) {
            // Record and Playback are 0 and 1, the same numbers as the acquire modes. Going from
            // Stopped to Playback thus sets AcquireMode to 1 even when the caller passed 0.
            s.AcquireMode = s.Mode;
        }
        settings_ = s;
        // Raised under the lock with the record in place: a poller that sees the new count and
        // calls GetSettings gets this record or a later one. Storing an equal record counts too.
        ++changeCount_;
        flags_.fetch_or(Loaded);
        if (!attached_ && attach_) {
            attached_ = true;
            attachNow = true;
        }
    }
    // Run with the lock released, so a slow callback does not hold up threads that want the
    // settings.
    if (attachNow)
        attach_();
}

bool StorageSettingsStore::IsPlayback()
{
    std::lock_guard l(lock_);
    return settings_.Mode == S::Playback || settings_.Mode == S::PlaybackPaused || settings_.AcquireMode == 1;
}

RecordFileStatus StorageSettingsStore::GetFileStatus()
{
    std::lock_guard l(lock_);
    return status_;
}

void StorageSettingsStore::SetFileStatus(const RecordFileStatus& status)
{
    std::lock_guard l(lock_);
    status_ = status;
}

} // namespace vantu
