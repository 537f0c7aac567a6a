#pragma once
// The one live copy of the StorageSettings and the published RecordingStatus.
// Every reader takes a copy and every writer hands a whole changed copy back;
// the storage data processor notices changes through the change counter.
// All operations may be called from any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "recording/RecordingStatus.h"
#include "recording/StorageSettings.h"

namespace nerivade {

class StorageSettingsStore {
 public:
  // Told once, by the first SetSettings, to start observing the data hub.
  class Registrant {
   public:
    virtual ~Registrant() = default;
    virtual void Register() = 0;
  };

  // The program's store.
  static StorageSettingsStore& Instance();

  StorageSettingsStore() = default;
  StorageSettingsStore(const StorageSettingsStore&) = delete;
  StorageSettingsStore& operator=(const StorageSettingsStore&) = delete;

  void SetSystemType(int systemType);
  void SetRegistrant(Registrant* registrant);

  void Start();
  // Section "Storage" of the application profile, with the rules of the system type.
  void LoadSettings();
  void SaveSettings();

  void GetSettings(StorageSettings& out);
  StorageSettings GetSettings();
  // Reads fields of the live record under the store's lock without copying
  // the whole record (its names and lists), for readers that run per ping.
  void Read(const std::function<void(const StorageSettings&)>& read);
  void SetSettings(StorageSettings settings);
  // Changes fields of the live record under the store's lock: `change` gets
  // the record as it is now, so a change made elsewhere in between is kept.
  // The same rules as SetSettings apply to the result.
  void Change(const std::function<void(StorageSettings&)>& change);

  void GetFileStatus(RecordingStatus& out);
  RecordingStatus GetFileStatus();
  // The free disk space of the file status alone, without copying its names.
  std::uint64_t GetFreeDiskBytes();
  void SetFileStatus(RecordingStatus status);

  // True while playback is active (playing, paused or switched on); recording
  // alone does not count.
  bool IsActive() const;
  // The export writers' own state (samples per ping, XTF header state), set
  // without touching any other field; counts as a change.
  void SetExportState(const std::array<std::int32_t, 4>& lastSampleCount, const std::array<XTFFormat, 3>& formats);
  std::int32_t ChangeCounter() const { return changeCounter_.load(); }

 private:
  enum : std::uint32_t { kStarted = 1, kLoaded = 2 };

  bool Loaded() const { return (flags_.load() & kLoaded) != 0; }
  // Stores a record while the lock is held; returns whom to register after.
  Registrant* StoreLocked(StorageSettings s);

  mutable std::mutex lock_;
  StorageSettings settings_;
  std::atomic<std::uint32_t> flags_{0};
  std::atomic<std::int32_t> changeCounter_{0};
  RecordingStatus fileStatus_;
  int systemType_ = 0;
  Registrant* registrant_ = nullptr;
  bool registered_ = false;
  // Mirrors of the two mode words, readable without the lock.
  std::atomic<std::int32_t> playbackMode_{kPlaybackStopped};
  std::atomic<std::int32_t> playbackActive_{0};
};

}  // namespace nerivade
