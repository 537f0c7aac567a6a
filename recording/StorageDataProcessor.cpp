/*
 * Records hub messages, drives playback and feeds the SEG-Y and XTF writers according to one
 * working copy of the settings. OnMessage first lets SettingsChangeCheck refresh that copy and
 * open or close files. PreviewMessage records when SegyOnly is 0, OnMessage when it is 1 or more,
 * so a message takes one of the two paths. A null message in OnMessage is the idle call, which
 * checks the disk, writes due blocks and paces playback. Pending flags and change counters decide
 * when WritePendingStartRecords puts configuration, offsets and array data ahead of the messages.
 * DiskCheck publishes the shared status_.
 */
#include "recording/StorageDataProcessor.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/PingCounts.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "platform/profile/WindowsPath.h"
#include "recording/SegyExport.h"
#include "recording/StorageDataServices.h"
#include "recording/StoragePlayback.h"
#include "recording/XtfExport.h"

namespace nerivade {
namespace {

constexpr std::uint32_t kDiskCheckIntervalMs = 2000;
constexpr const char* kDefaultDataDir = "C:\\Quorvane\\Data";

// Keeps messages of subsystems 40 and 41 out of the raw recording and out of the last branch of
// RecordBathymetric. RecordAfterProcessing does not ask, so there they are recorded like others.
bool IsStave(const SonarMessageHeader& h) { return h.subsystem == 40 || h.subsystem == 41; }

}  // namespace

StorageDataProcessor::StorageDataProcessor(StorageSettingsStore& store, MessageProcessor* hub,
                                           StorageDataServices& services, std::size_t recordBlockBytes,
                                           std::uint32_t recordBlockMs)
    : store_(store),
      hub_(hub),
      services_(services),
      files_(*this, recordBlockBytes, recordBlockMs),
      playback_(std::make_unique<StoragePlayback>(*this)),
      xtf_(std::make_unique<XtfExport>(*this)),
      segy_(std::make_unique<SegyExport>(*this)) {
  // Done in the body, when all members exist, because Register() uses playback_ and segy_ and can
  // be reached through this pointer from here on.
  store_.SetRegistrant(this);
}

StorageDataProcessor::~StorageDataProcessor() {
  // Both registrations are withdrawn before the members are destroyed. The observer is removed if
  // Register() had run, since that is where it was added.
  store_.SetRegistrant(nullptr);
  if (registered_ && hub_ != nullptr) hub_->RemoveObserver(this);
}

int StorageDataProcessor::SystemType() const { return services_.SystemType(); }

void StorageDataProcessor::Register() {
  if (registered_) return;
  registered_ = true;
  if (hub_ != nullptr) hub_->AddObserver(this);
  segy_->ResetTraceCounter();
  playback_->ResetKind();
  DiskCheck();
}

void StorageDataProcessor::DiskCheck() {
  playback_->RefreshFileSize(status_);
  // The default goes into the working copy, not into the store, so each fresh copy with an empty
  // folder needs it again. SettingsChangeCheck ends with this call for that reason among others.
  if (settings_.RecordDir.empty()) settings_.RecordDir = kDefaultDataDir;
  std::error_code error;
  const auto space = std::filesystem::space(platform::profile::NativePath(settings_.RecordDir), error);
  // The overload with an error code does not throw; a missing folder or drive shows up as 0 free
  // bytes.
  status_.FreeDiskBytes = error ? 0 : space.available;
  store_.SetFileStatus(status_);
}

std::string StorageDataProcessor::MatchedName() const {
  const StorageSettings& s = settings_;
  // An empty result means there is no name to match: matching is off, nothing plays, the list
  // index is out of range, its entry is empty, or sonar 1 or 2 is on.
  if (s.MatchNames != 1 || s.PlaybackMode != kPlay) return {};
  if (s.PlayListIndex < 0 || s.PlayListIndex >= StorageSettings::kPlaybackListSize) return {};
  const std::string& entry = s.PlaybackList[static_cast<std::size_t>(s.PlayListIndex)];
  if (entry.empty() || services_.SonarOn(1) || services_.SonarOn(2)) return {};
  // Cuts the extension at the last dot. Without a dot find_last_of gives npos, the minimum picks
  // the full size and the name stays whole.
  std::string name = entry.substr(0, std::min(entry.size(), entry.find_last_of('.')));
  // The search resumes where the text was erased, so adjacent copies go too:
  // "LineStaveStave.001.qdx" first becomes "LineStaveStave.001" and then "Line.001".
  for (std::size_t at = name.find("Stave"); at != std::string::npos; at = name.find("Stave", at)) name.erase(at, 5);
  return name;
}

// Makes all three start records due again, so that each new file set carries its own copies.
// WritePendingStartRecords clears the flags.
void StorageDataProcessor::OnFileSetOpening() {
  configurationPending_ = true;
  offsetsPending_ = true;
  arrayPending_ = true;
}

void StorageDataProcessor::SettingsChangeCheck() {
  const std::int32_t counter = store_.ChangeCounter();
  if (counter == storeCountSeen_) return;
  storeCountSeen_ = counter;
  // wasPaused and fileChanged compare against the old settings, so both must be worked out before
  // settings_ is replaced below.
  const bool wasPaused = settings_.PlaybackMode == kPaused;
  StorageSettings fresh = store_.GetSettings();
  const bool fileChanged = fresh.PlaybackMode == kPlay && fresh.PlaybackFile != settings_.PlaybackFile;
  settings_ = std::move(fresh);
  if (fileChanged || settings_.PlaybackMode != lastPlaybackMode_ || settings_.PlaybackActive != lastPlaybackActive_) {
    lastPlaybackMode_ = settings_.PlaybackMode;
    lastPlaybackActive_ = settings_.PlaybackActive;
    // Pausing, and playing the same file again after a pause, leave the file open at its position.
    // Play after pause with another file name is no resume: the old file is closed and the new one
    // opened from its start.
    const bool resume = settings_.PlaybackMode == kPaused || (settings_.PlaybackMode == kPlay && wasPaused && !fileChanged);
    if (!resume) {
      playback_->Close();
      // A read error stays reported until the operator plays or stops again.
      if (!(settings_.PlaybackMode == kEndOfFile && status_.PlaybackStatus == 3)) status_.PlaybackStatus = 5;
      status_.PlaybackFileName.clear();
      // Does nothing unless the new mode is kPlay, so a stop ends with the file closed and the
      // status set above.
      playback_->Open();
    }
  }
  if (settings_.RecordMode != lastRecordMode_) {
    lastRecordMode_ = settings_.RecordMode;
    // Files are closed before StartRecording() opens others, and the status leaves 0, the value
    // the write paths test for, until recording has started anew. A change of other settings with
    // the same RecordMode does not restart the files.
    files_.CloseAll();
    status_.RecordStatus = 4;
    status_.RecordBaseName.clear();
    files_.StartRecording();
  }
  DiskCheck();
}

void StorageDataProcessor::PreviewMessage(SonarMessage* message, int source, int /*value*/) {
  if (message == nullptr) return;
  SonarMessageHeader h = SonarMessageGetHeader(message);
  if (h.messageType == MessageTypeKeepAlive) return;
  // The recording before processing. SegyOnly of 1 or more leaves the message to OnMessage
  // instead, so it is not written twice.
  if (status_.RecordStatus == 0 && settings_.SegyOnly == 0 && settings_.SlotEnable[kSlotQdx] && !IsStave(h)) {
    // One main file takes the message: processed if enabled, else binned, else plain QDX. The
    // stave file gets an extra copy.
    WriteMessage(message, settings_.SlotEnable[kSlotProcessed] ? kSlotProcessed
                          : settings_.SlotEnable[kSlotBinned]  ? kSlotBinned
                                                               : kSlotQdx);
    if (settings_.SlotEnable[kSlotStave]) WriteMessage(message, kSlotStave);
  }
  // During playback live sonar data must reach no observer as data.
  if (settings_.PlaybackActive != 0 && source == MessageSourceDataLink) {
    // Comes after the recording above, which therefore stores the message with its own type.
    // OnMessage and ProcessMessage leave keep-alive messages alone, so the relabelled message goes
    // no further here.
    h.messageType = MessageTypeKeepAlive;
    SonarMessageSetHeader(message, h);
  }
}

void StorageDataProcessor::ProcessMessage(SonarMessage* message, int source, int /*value*/) {
  // Covers live sonar data while a file is playing, judged by PlaybackStatus, where PreviewMessage
  // judges by the PlaybackActive setting.
  if (message == nullptr || source != MessageSourceDataLink || status_.PlaybackStatus != 1) return;
  SonarMessageHeader h = SonarMessageGetHeader(message);
  if (h.messageType != MessageTypeSonarData) return;
  h.messageType = MessageTypeKeepAlive;
  SonarMessageSetHeader(message, h);
}

void StorageDataProcessor::OnMessage(SonarMessage* message, int source, int /*value*/) {
  SettingsChangeCheck();
  if (message == nullptr) {
    const std::uint32_t now = platform::clock::TickCount();
    // A tick count below the remembered one, as after the 32-bit counter wraps, triggers a check
    // at once; otherwise more than 2000 ms must have passed.
    if (now < diskCheckTime_ || now - diskCheckTime_ > kDiskCheckIntervalMs) {
      DiskCheck();
      diskCheckTime_ = now;
    }
    // Without this idle write a partly filled block would wait for the next message, however late
    // that comes.
    files_.WriteDueBlocks();
    playback_->Pace();
    return;
  }
  const SonarMessageHeader h = SonarMessageGetHeader(message);
  if (h.messageType == MessageTypeKeepAlive) return;
  // Playback stamps its messages with the list index. Those still queued from the previous list
  // entry carry the old index and are dropped, so they do not land in the files of the next one.
  if (settings_.PlayListActive == 1 && settings_.MatchNames == 1 && h.sequence != settings_.PlayListIndex) return;
  if (status_.RecordStatus != 0) return;
  const int type = SystemType();
  switch (type) {
    case 5:
    case 48:
    case 49:
      if (settings_.SlotEnable[kSlotSegy]) WriteSegyTrace(message);
      RecordAfterProcessing(message, source);
      return;
    // Types 17 and 19 get a SEG-Y trace here but no recording after processing.
    case 17:
    case 19:
      if (settings_.SlotEnable[kSlotSegy]) WriteSegyTrace(message);
      return;
    default:
      if (IsBathymetricSystemType(type)) {
        RecordBathymetric(message, source);
      } else {
        RecordAfterProcessing(message, source);
      }
  }
}

bool StorageDataProcessor::SonarOnOrLocal(int source) const {
  return services_.SonarOn(0) || services_.SonarOn(1) || services_.SonarOn(2) || source == MessageSourceSerialInput;
}

void StorageDataProcessor::RecordAfterProcessing(const SonarMessage* message, int source) {
  if (settings_.SegyOnly < 1 || !settings_.SlotEnable[kSlotQdx] || !SonarOnOrLocal(source)) return;
  // The start records go first, so that a reader of the file meets the configuration before the
  // data it describes.
  WritePendingStartRecords(true);
  WriteMessage(message, kSlotQdx);
}

void StorageDataProcessor::RecordBathymetric(SonarMessage* message, int source) {
  const bool processed = settings_.SlotEnable[kSlotProcessed] != 0;
  const bool binned = settings_.SlotEnable[kSlotBinned] != 0;
  if ((!processed && !binned) || settings_.SegyOnly < 1 || !SonarOnOrLocal(source)) return;
  WritePendingStartRecords(true);
  const SonarMessageHeader h = SonarMessageGetHeader(message);
  const int type = h.messageType;
  // While recorded data is being reprocessed, the old results of types 3000 to 3004 in the
  // playback file are left out, as new ones take their place.
  const bool reprocessed = source == MessageSourceRecording && services_.ReprocessSwitch();
  if (type == MessageTypeBathy1047) {
    if (settings_.MatchNames == 1) {
      // StoragePlayback posts this message at each open, so with matched names a new file set
      // starts per played file. Closing and advancing share one lock, so a holder of FileLock()
      // finds no half-changed set.
      std::lock_guard lock(files_.FileLock());
      files_.CloseAll();
      files_.NextFileSet();
    }
  } else if (type == MessageTypeArrayInformation || type == MessageTypeArrayCalibration) {
    // The main file gets array data as start records from WritePendingStartRecords; this adds the
    // message to the stave file alone.
    if (settings_.SlotEnable[kSlotStave]) WriteMessage(message, kSlotStave);
  } else if (type == MessageTypeBathyFirst3000) {
    if (reprocessed) return;
    // With the processed slot on, this type is taken from all sources but the binning; with only
    // the binned slot on, from the binning alone. One file thus does not mix the two forms.
    if (processed) {
      if (source != MessageSourceBinnedBathymetry) WriteMessage(message, kSlotProcessed);
    } else if (source == MessageSourceBinnedBathymetry) {
      WriteMessage(message, kSlotBinned);
    }
  } else if (type > MessageTypeBathyFirst3000 && type <= MessageTypeBathyLast3004) {
    if (reprocessed) return;
    WriteMessage(message, processed ? kSlotProcessed : kSlotBinned);
  } else if (!IsStave(h)) {
    WriteMessage(message, processed ? kSlotProcessed : binned ? kSlotBinned : kSlotQdx);
    if (settings_.SlotEnable[kSlotStave]) WriteMessage(message, kSlotStave);
  }
}

void StorageDataProcessor::WriteMessage(const SonarMessage* message, int slot) {
  // A block that lacks part of the payload its header announces would leave
  // a recording whose framing is broken from there on.
  if (!SonarMessageIsComplete(message)) return;
  const auto bytes = SonarMessageBytes(message);
  const std::size_t length = SonarMessageHeader::Size + SonarMessagePayload(message).size();
  // A ping counts once its block is in its main file (not again as a stave copy).
  const SonarMessageHeader h = SonarMessageGetHeader(message);
  // The key -1 means not counted. Stave copies get it because the same ping is already counted in
  // its main file.
  const int pingKey =
      slot != kSlotStave && h.messageType == MessageTypeSonarData ? PingCountKey(h.subsystem, h.channel) : -1;
  files_.Write(bytes.data(), length, slot, true, pingKey);
}

void StorageDataProcessor::WriteStartRecord(std::uint16_t type, std::span<const std::uint8_t> payload,
                                            bool slotOneOnly) {
  SonarMessageHeader h = SonarMessageHeader::Make(type, CommandTypeReply, 0, 0,
                                                  static_cast<std::uint32_t>(payload.size()));
  // The list index is cut to 8 bits, as the header field holds no more: -1 is stored as 255.
  h.sequence = static_cast<std::uint8_t>(settings_.PlayListIndex);
  std::vector<std::uint8_t> record(SonarMessageHeader::Size + payload.size());
  h.Write(record);
  if (!payload.empty()) std::memcpy(record.data() + SonarMessageHeader::Size, payload.data(), payload.size());
  if (slotOneOnly) {
    files_.Write(record.data(), record.size(), kSlotQdx, true);
    return;
  }
  // Same choice of main file as in PreviewMessage, plus the stave file below, so both can be read
  // on their own.
  const int slot = settings_.SlotEnable[kSlotProcessed] ? kSlotProcessed
                   : settings_.SlotEnable[kSlotBinned]  ? kSlotBinned
                                                        : kSlotQdx;
  files_.Write(record.data(), record.size(), slot, true);
  if (settings_.SlotEnable[kSlotStave]) files_.Write(record.data(), record.size(), kSlotStave, true);
}

void StorageDataProcessor::WritePendingStartRecords(bool arrays) {
  // The counter is read before the message is fetched. A change that falls between the two leaves
  // an older count remembered, and the next call writes the record again.
  const std::uint32_t configurationCount = services_.SystemConfigurationCounter();
  if (configurationPending_ || configurationCount != configurationCountSeen_) {
    const bool playing = settings_.PlaybackMode != kPlaybackStopped;
    const std::vector<std::uint8_t> configuration = services_.SystemConfigurationMessage(playing);
    if (configuration.size() >= SonarMessageHeader::Size) {
      // The header is cut off because WriteStartRecord builds a new one with the current list
      // index.
      const std::span<const std::uint8_t> payload(configuration.data() + SonarMessageHeader::Size,
                                                  configuration.size() - SonarMessageHeader::Size);
      WriteStartRecord(MessageTypeSystemConfiguration, payload, false);
    }
    // Cleared even when no configuration was available; the next attempt comes with a new file set
    // or a changed counter.
    configurationPending_ = false;
    configurationCountSeen_ = configurationCount;
  }
  const std::uint32_t offsetsCount = services_.NavigationCounter();
  if (offsetsPending_ || offsetsCount != offsetsCountSeen_) {
    const auto offsets = services_.NavigationOffsets();
    WriteStartRecord(181, offsets, false);
    offsetsPending_ = false;
    offsetsCountSeen_ = offsetsCount;
  }
  if (arrays && arrayPending_) {
    const std::vector<std::uint8_t> info = services_.ArrayInformation();
    // Fewer than 128 bytes, or a zero float at byte 80, means no array record is written.
    if (info.size() >= 128 && LeReadFloat(info, 80) != 0.0f)
      WriteStartRecord(MessageTypeArrayInformation, std::span<const std::uint8_t>(info.data(), 128), false);
    for (int side = 0; side < 2; ++side) {
      const std::vector<std::uint8_t> calibration = services_.ArrayCalibrationMessage(side);
      // A message of header size or less has no calibration to store; the two sides are judged
      // separately.
      if (calibration.size() > SonarMessageHeader::Size)
        WriteStartRecord(MessageTypeArrayCalibration,
                         std::span<const std::uint8_t>(calibration).subspan(SonarMessageHeader::Size), false);
    }
    arrayPending_ = false;
  }
}

void StorageDataProcessor::StorageWriteXtfDualLine(std::span<const std::uint8_t> headerA,
                                                   std::span<const std::uint8_t> samplesA,
                                                   std::span<const std::uint8_t> headerB,
                                                   std::span<const std::uint8_t> samplesB) {
  xtf_->WriteDualLine(headerA, samplesA, headerB, samplesB);
}

void StorageDataProcessor::StorageWriteXtfSingleLine(std::span<const std::uint8_t> header,
                                                     std::span<const std::uint8_t> samples) {
  xtf_->WriteSingleLine(header, samples);
}

void StorageDataProcessor::StorageWriteXtfProcessedLine(std::span<const std::uint8_t> header,
                                                        std::span<const float> samples) {
  xtf_->WriteProcessedLine(header, samples);
}

// Does not look at the kSlotSegy setting itself; OnMessage tests it before calling, and other
// callers of this public method must know that.
void StorageDataProcessor::WriteSegyTrace(const SonarMessage* message) { segy_->WriteTrace(message); }

}  // namespace nerivade
