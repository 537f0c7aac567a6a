#pragma once
// The live storage settings of the sub-bottom program behind one lock. The
// frame's commands, the pages, the sonar controller and the storage manager
// take a copy, change it and store it back; every store raises the change
// counter that the storage manager follows on the data hub's thread.
//
// Lock order: the store's lock, then the sonar controller's. Storing
// settings that start playback switches the sonar off while the store is
// held; the sonar controller never calls the storage while it holds its own
// lock (SonarIF ends playback only after its controller has let go).

#include "subbottom/StorageSettings.h"

#include <atomic>
#include <mutex>

namespace subbottom {

class SonarIF;
class StorageManager;

class StorageSettingsStore {
public:
    enum FlagBits { Started = 1, Loaded = 2 };

    static StorageSettingsStore& Instance();

    // The lock with its depth; an Unlock without a Lock is reported and
    // leaves the lock alone.
    void Lock();
    void Unlock();
    StorageSettings GetSettings();
    // Starting playback switches to playback acquisition and the sonar off;
    // live acquisition stops playback.
    void SetSettings(const StorageSettings& settings);
    void LoadSettings();
    void SaveSettings();
    void Start();
    bool IsPlaybackActive();
    int GetChangeCount() const { return changeCount_.load(); }
    int GetFlags() const { return flags_.load(); }

    // Whom a store reaches: the sonar switched off for playback, and the
    // manager that records and plays (null: none).
    void SetSonar(SonarIF* sonar);
    void SetManager(StorageManager* manager);

private:
    void SwitchSonarOff();

    std::recursive_mutex lock_;
    int depth_ = 0;
    StorageSettings settings_;
    std::atomic<int> flags_{0};
    std::atomic<int> changeCount_{0};
    std::atomic<SonarIF*> sonar_{nullptr};
    std::atomic<StorageManager*> manager_{nullptr};
};

} // namespace subbottom
