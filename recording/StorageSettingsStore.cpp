/*
 * Keeps the one shared record of storage settings, fills it from the "Storage" settings section
 * and writes it back there. Readers get a copy or a look under the lock, and the first read loads
 * the section if nothing has been stored yet. Whole-record writes pass through StoreLocked, which
 * reconciles playback and recording states, refreshes the lock-free mirrors and counts the change.
 * The system type decides which record slots a load may enable, so it has to be set before the
 * first load. The recording status shares the lock but is stored apart from the settings.
 */
#include "recording/StorageSettingsStore.h"

#include <algorithm>

#include "core/SettingsSection.h"

namespace nerivade {
namespace {

constexpr const char* kSection = "Storage";
constexpr const char* kDefaultDir = "C:\\Quorvane\\Data";

// Any non-zero number counts as set, so a stored 2 reads as true and is saved back as 1.
bool Flag(SettingsSection& s, const char* key, int defaultValue) { return SettingsReadInt(s, key, defaultValue) != 0; }

// How "XTFActive" enables the XTF slots: ".xtf", "A.xtf", "L.xtf", "H.xtf".
std::array<bool, 4> XtfSlotsOf(int systemType) {
  // The result follows the slot order 3 to 6, low before high, whereas XtfFormats keeps "H.xtf"
  // before "L.xtf". An unlisted type gets no XTF slot, whatever "XTFActive" says.
  switch (systemType) {
    case 0: case 4: case 11: case 13: case 14: case 15: case 20: case 22: case 26: case 28:
    case 32: case 34: case 37: case 38: case 39: case 40: case 47:
      return {false, false, true, true};
    case 1: case 10: case 12: case 16: case 18: case 30:
      return {true, false, false, false};
    case 5: case 48: case 49:
      return {true, true, false, false};
    case 6:
      return {true, false, true, true};
    default:
      return {false, false, false, false};
  }
}

// These are the same three types that XtfSlotsOf gives an "A.xtf" slot.
bool IsSubBottomSegyType(int systemType) { return systemType == 5 || systemType == 48 || systemType == 49; }

}  // namespace

StorageSettingsStore& StorageSettingsStore::Instance() {
  static StorageSettingsStore store;
  return store;
}

// Only remembers the type; slots already stored keep their state until the next LoadSettings.
void StorageSettingsStore::SetSystemType(int systemType) {
  std::lock_guard lock(lock_);
  systemType_ = systemType;
}

void StorageSettingsStore::SetRegistrant(Registrant* registrant) {
  std::lock_guard lock(lock_);
  registrant_ = registrant;
  // Clearing the registrant re-arms the one-time registration, so one set afterwards is registered
  // by the next store.
  if (registrant == nullptr) registered_ = false;
}

void StorageSettingsStore::Start() {
  // fetch_or returns the flags from before the call, so only the first caller gets past this line.
  if ((flags_.fetch_or(kStarted) & kStarted) != 0) return;
  if (!Loaded()) LoadSettings();
}

void StorageSettingsStore::LoadSettings() {
  int systemType = 0;
  {
    // The lock is held just for this read, because SetSettings at the end takes it again.
    std::lock_guard lock(lock_);
    systemType = systemType_;
  }
  const bool bathymetric = IsBathymetricSystemType(systemType);
  const bool subBottom = IsSubBottomSegyType(systemType);
  StorageSettings s;
  // The playback and record modes are not read from the section, so a load leaves both stopped.
  s.PlaybackMode = kPlaybackStopped;
  s.RecordMode = kRecordStopped;
  s.PlaybackActive = 0;
  s.PlaybackSpeed = 20;
  s.RecordFileName.clear();

  SettingsSection section;
  SettingsOpenSection(section, kSection);
  s.RecordDir = SettingsReadString(section, "RecordDir", kDefaultDir);
  s.PlaybackDir = SettingsReadString(section, "PlaybackDir", kDefaultDir);
  s.PlaybackFile = SettingsReadString(section, "PlaybackFile", "SonarData");
  // Caps the split size: a stored 5000 becomes 2000.
  s.MaxRecordSize = std::min(SettingsReadInt(section, "MaxRecordSize", 600), 2000);
  s.SegyOnly = SettingsReadInt(section, "SegyOnly", 1);
  s.MarkFileStart = SettingsReadInt(section, "MarkFileStart", 1);
  s.MatchNames = bathymetric ? 1 : Flag(section, "MatchNames", 0);
  s.LoopPlayback = Flag(section, "LoopPlayback", 0);
  s.SlotEnable[kSlotStave] = bathymetric ? Flag(section, "RecordStaves", 0) : 0;
  s.XTFGainSSL = SettingsReadFloat(section, "XTFGainSSL", 0.0f);
  s.XTFStarboardGainSSL = SettingsReadFloat(section, "XTFStarboardGainSSL", 0.0f);
  s.XTFLinkSSL = Flag(section, "XTFLinkSSL", 1);
  s.XTFGainSSH = SettingsReadFloat(section, "XTFGainSSH", 0.0f);
  s.XTFStarboardGainSSH = SettingsReadFloat(section, "XTFStarboardGainSSH", 0.0f);
  s.XTFLinkSSH = Flag(section, "XTFLinkSSH", 1);
  s.XTFSizeChange = Flag(section, "XTFSizeChange", 0);
  s.XtfRev18 = Flag(section, "XtfRev18", 0);
  const bool xtfActive = Flag(section, "XTFActive", 0);
  s.SegyFormat = SettingsReadInt(section, "SegyFormat", 1);
  s.SegyTextFormat = SettingsReadInt(section, "SegyTextFormat", 1);
  s.SegyChange = Flag(section, "SegyChange", 1);
  if (subBottom) {
    // For these types SegyChange also governs the XTF size change, overriding the "XTFSizeChange"
    // value read above.
    s.XTFSizeChange = s.SegyChange;
    s.XtfRev18 = 1;
    const bool segyActive = Flag(section, "SEGYActive", 0);
    s.SlotEnable[kSlotSegy] = segyActive;
    s.SlotEnable[kSlotSegyA] = segyActive;
  }
  if (bathymetric) {
    s.SlotEnable[kSlotProcessed] = 1;
  } else {
    s.SlotEnable[kSlotStave] = 0;
    s.SlotEnable[kSlotProcessed] = 0;
  }
  const std::array<bool, 4> xtf = XtfSlotsOf(systemType);
  // A slot needs both the system type and "XTFActive": type 6 with the flag set enables ".xtf",
  // "L.xtf" and "H.xtf" but not "A.xtf".
  s.SlotEnable[kSlotXtf] = xtf[0] && xtfActive;
  s.SlotEnable[kSlotXtfA] = xtf[1] && xtfActive;
  s.SlotEnable[kSlotXtfLow] = xtf[2] && xtfActive;
  s.SlotEnable[kSlotXtfHigh] = xtf[3] && xtfActive;
  SetSettings(std::move(s));
  flags_.fetch_or(kLoaded);
}

void StorageSettingsStore::SaveSettings() {
  // Without this check, a save before any load would overwrite the stored section with the
  // defaults in memory.
  if (!Loaded()) return;
  std::lock_guard lock(lock_);
  const StorageSettings& s = settings_;
  SettingsSection section;
  SettingsOpenSection(section, kSection);
  SettingsWriteString(section, "RecordDir", s.RecordDir);
  SettingsWriteString(section, "PlaybackDir", s.PlaybackDir);
  SettingsWriteString(section, "PlaybackFile", s.PlaybackFile);
  SettingsWriteInt(section, "SegyOnly", s.SegyOnly);
  SettingsWriteInt(section, "MaxRecordSize", s.MaxRecordSize);
  SettingsWriteInt(section, "MarkFileStart", s.MarkFileStart);
  SettingsWriteInt(section, "MatchNames", s.MatchNames);
  SettingsWriteInt(section, "LoopPlayback", s.LoopPlayback);
  SettingsWriteInt(section, "RecordStaves", s.SlotEnable[kSlotStave]);
  SettingsWriteFloat(section, "XTFGainSSL", s.XTFGainSSL);
  SettingsWriteFloat(section, "XTFStarboardGainSSL", s.XTFStarboardGainSSL);
  SettingsWriteInt(section, "XTFLinkSSL", s.XTFLinkSSL);
  SettingsWriteFloat(section, "XTFGainSSH", s.XTFGainSSH);
  SettingsWriteFloat(section, "XTFStarboardGainSSH", s.XTFStarboardGainSSH);
  SettingsWriteInt(section, "XTFLinkSSH", s.XTFLinkSSH);
  SettingsWriteInt(section, "XTFSizeChange", s.XTFSizeChange);
  SettingsWriteInt(section, "XtfRev18", s.XtfRev18);
  SettingsWriteInt(section, "SegyFormat", s.SegyFormat);
  SettingsWriteInt(section, "SegyTextFormat", s.SegyTextFormat);
  SettingsWriteInt(section, "SegyChange", s.SegyChange);
  // One flag stands for all XTF slots, so the choice between them is not kept: type 6 with only
  // ".xtf" enabled comes back with all three of its slots. "A.xtf" is left out because XtfSlotsOf
  // grants it only together with ".xtf".
  const bool xtfActive = s.SlotEnable[kSlotXtf] || s.SlotEnable[kSlotXtfLow] || s.SlotEnable[kSlotXtfHigh];
  SettingsWriteInt(section, "XTFActive", xtfActive ? 1 : 0);
  SettingsWriteInt(section, "SEGYActive", s.SlotEnable[kSlotSegy] ? 1 : 0);
}

void StorageSettingsStore::GetSettings(StorageSettings& out) {
  // Loading comes before locking because LoadSettings takes the lock itself.
  if (!Loaded()) LoadSettings();
  std::lock_guard lock(lock_);
  out = settings_;
}

// Saves the copy that GetSettings makes, but the callback runs under the lock and must not keep
// the reference after it returns.
void StorageSettingsStore::Read(const std::function<void(const StorageSettings&)>& read) {
  if (!Loaded()) LoadSettings();
  std::lock_guard lock(lock_);
  read(settings_);
}

StorageSettings StorageSettingsStore::GetSettings() {
  StorageSettings s;
  GetSettings(s);
  return s;
}

// The caller holds the lock. Returns the registrant when it still has to be registered, which the
// caller does after unlocking, and null otherwise.
StorageSettingsStore::Registrant* StorageSettingsStore::StoreLocked(StorageSettings s) {
  // A changed mode wins over PlaybackActive: going from kPlay to kPaused sets it to 0, whatever
  // the caller passed. Only with an unchanged mode does a changed PlaybackActive count: 1 to 0
  // during kPlay stops playback, and 0 to 1 stops a running recording.
  if (s.PlaybackMode != settings_.PlaybackMode) {
    s.PlaybackActive = s.PlaybackMode == kPlay ? 1 : 0;
  } else if (s.PlaybackActive != settings_.PlaybackActive) {
    if (s.PlaybackActive == 0 && (s.PlaybackMode == kPlay || s.PlaybackMode == kPaused)) s.PlaybackMode = kPlaybackStopped;
    if (s.PlaybackActive == 1 && s.RecordMode == kRecord) s.RecordMode = kRecordStopped;
  }
  settings_ = std::move(s);
  // These mirrors let IsActive answer without the lock.
  playbackMode_.store(settings_.PlaybackMode);
  playbackActive_.store(settings_.PlaybackActive);
  // Counts every store, even one that changes no value.
  changeCounter_.fetch_add(1);
  // A store counts as loading, so settings stored before the first read are not replaced by the
  // section's values.
  flags_.fetch_or(kLoaded);
  if (!registered_ && registrant_ != nullptr) {
    // Set under the lock, so two concurrent stores cannot both hand out the registrant.
    registered_ = true;
    return registrant_;
  }
  return nullptr;
}

void StorageSettingsStore::SetSettings(StorageSettings s) {
  Registrant* toRegister = nullptr;
  {
    std::lock_guard lock(lock_);
    toRegister = StoreLocked(std::move(s));
  }
  // Outside the lock: registering takes the hub's observer lock, and the hub's
  // thread takes this lock inside its observers.
  if (toRegister != nullptr) toRegister->Register();
}

void StorageSettingsStore::Change(const std::function<void(StorageSettings&)>& change) {
  if (!Loaded()) LoadSettings();
  Registrant* toRegister = nullptr;
  {
    std::lock_guard lock(lock_);
    // The callback edits a copy, so an exception from it leaves the stored settings untouched.
    // Holding the lock from copy to store keeps another thread's change from being lost in
    // between.
    StorageSettings s = settings_;
    if (change) change(s);
    toRegister = StoreLocked(std::move(s));
  }
  if (toRegister != nullptr) toRegister->Register();
}

void StorageSettingsStore::SetExportState(const std::array<std::int32_t, 4>& lastSampleCount,
                                          const std::array<XTFFormat, 3>& formats) {
  // Writes just these two fields in place, so a caller need not store a whole record that may be
  // out of date. StoreLocked is not needed, since no mode changes and the mirrors stay valid.
  std::lock_guard lock(lock_);
  settings_.LastSampleCount = lastSampleCount;
  settings_.XtfFormats = formats;
  changeCounter_.fetch_add(1);
}

void StorageSettingsStore::GetFileStatus(RecordingStatus& out) {
  std::lock_guard lock(lock_);
  out = fileStatus_;
}

RecordingStatus StorageSettingsStore::GetFileStatus() {
  RecordingStatus s;
  GetFileStatus(s);
  return s;
}

std::uint64_t StorageSettingsStore::GetFreeDiskBytes() {
  std::lock_guard lock(lock_);
  return fileStatus_.FreeDiskBytes;
}

// Leaves the change counter alone, as a new status is not a change of settings.
void StorageSettingsStore::SetFileStatus(RecordingStatus status) {
  std::lock_guard lock(lock_);
  fileStatus_ = std::move(status);
}

bool StorageSettingsStore::IsActive() const {
  const std::int32_t mode = playbackMode_.load();
  // Paused playback has PlaybackActive 0 after the mode change, so the mode is tested as well.
  return mode == kPlay || mode == kPaused || playbackActive_.load() == 1;
}

}  // namespace nerivade
