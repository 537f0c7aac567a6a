#pragma once
// Vantu's recording and playback settings (section "Storage"), the record
// file status, and the lock-guarded global store through which the pages,
// the main frame and the recorder read and change them.

#include "navigation/NavigationLock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vantu {

struct StorageSettings {
    enum ModeValue : std::int32_t { Record = 0, Playback = 1, Stopped = 2, PlaybackPaused = 3 };

    std::int32_t Mode = Stopped;
    std::int32_t SegyOnly = 1;
    std::string RecordDir = "C:";
    std::string PlaybackDir = "C:";
    std::string RecordFile = "SonarData";
    std::int32_t SaveBathyData = 0;
    std::int32_t MaxRecordSize = 0;
    std::string PlaybackFile = "SonarData";
    std::int32_t PlaybackRate = 50;
    std::int32_t Diagnostics = 0;
    std::int32_t Flags = 1;
    std::int32_t MarkFileStart = 0;
    std::int32_t AcquireMode = 0;
    std::int32_t PlaybackRangeType = 0;
    std::int32_t PlaybackRange0 = 0;
    std::int32_t PlaybackRange1 = 0;

    // Mode always loads as 2; PlaybackRate below 1 as 1.
    void Load();
    void Save() const;
    bool operator==(const StorageSettings&) const = default;
};

struct RecordFileStatus {
    enum State : std::int32_t {
        Recording = 0,
        PlayingBack = 1,
        PlaybackEnded = 2,
        Failed = 3,
        IdleLive = 4,
        IdlePlayback = 5,
    };
    std::string FileName;
    std::int32_t FileSizeMiB = 0;
    std::int32_t State = IdleLive;
    std::int32_t Reserved = 0;
    std::int32_t FreeSpaceMB = -1;
    std::int32_t FileIndex = 0;
    // The store's change count whose settings the recorder has taken up
    // (-1 before the first): a state reported with a count at or past that
    // of a request is the state after the request.
    std::int32_t SettingsCount = -1;
    // Why the recorder refused the last playback file or ended it with
    // nothing played, with the file's name, for the operator; the count
    // moves with each new reason, so a page tells a new refusal from one it
    // has shown already.
    std::string PlaybackProblem;
    std::uint32_t PlaybackProblemCount = 0;
    bool operator==(const RecordFileStatus&) const = default;
};

class StorageSettingsStore {
public:
    enum Flags { Started = 1, Loaded = 2 };

    StorageSettingsStore();
    StorageSettingsStore(const StorageSettingsStore&) = delete;
    StorageSettingsStore& operator=(const StorageSettingsStore&) = delete;

    // The program's store; its recorder observes Vantu's data hub.
    static StorageSettingsStore& Instance();

    // Called once, by the first SetSettings: attaches the recorder.
    void SetAttach(std::function<void()> attach) { attach_ = std::move(attach); }

    void Start();
    void LoadSettings();
    void SaveSettings();
    StorageSettings GetSettings();
    // Stores the record with the mode rules; counts a change.
    void SetSettings(const StorageSettings& settings);
    bool IsPlayback();
    RecordFileStatus GetFileStatus();
    void SetFileStatus(const RecordFileStatus& status);
    int GetChangeCount() const { return changeCount_.load(); }

    void Lock() { lock_.Lock(); }
    void Unlock() { lock_.Unlock(); }

private:
    nerivade::NavigationLock lock_{"Storage Data Lock Error"};
    StorageSettings settings_;
    RecordFileStatus status_;
    std::atomic<unsigned> flags_{0};
    std::atomic<int> changeCount_{0};
    std::function<void()> attach_;
    bool attached_ = false;
};

} // namespace vantu
