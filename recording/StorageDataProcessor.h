#pragma once
// The recording, playback and export engine: an observer of the data hub that
// records the message stream into QDX files, hands sonar data to the SEG-Y
// and XTF writers, plays recorded files back into the hub and publishes the
// RecordingStatus. Everything runs on the data hub's thread; the operator acts
// on it only through the StorageSettingsStore, whose change counter it checks
// at every OnMessage call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/MessageObserver.h"
#include "recording/RecordFileSet.h"
#include "recording/RecordingStatus.h"
#include "recording/StorageSettings.h"
#include "recording/StorageSettingsStore.h"

namespace nerivade {

class MessageProcessor;
class StorageDataServices;
class StoragePlayback;
class XtfExport;
class SegyExport;
struct SonarMessage;

class StorageDataProcessor : public MessageObserver,
                             public StorageSettingsStore::Registrant,
                             private RecordFileSet::Owner {
 public:
  // hub may be null (nothing is observed or played); services must outlive the processor.
  // Recorded buffers reach their files in blocks of up to recordBlockBytes, at the latest
  // recordBlockMs after the first of a block (at a write or the hub's idle call), and
  // before any file is closed, reopened or split (see RecordFileSet).
  StorageDataProcessor(StorageSettingsStore& store, MessageProcessor* hub, StorageDataServices& services,
                       std::size_t recordBlockBytes = GatheredWrites::DefaultBlockBytes,
                       std::uint32_t recordBlockMs = GatheredWrites::DefaultBlockMs);
  ~StorageDataProcessor() override;
  StorageDataProcessor(const StorageDataProcessor&) = delete;
  StorageDataProcessor& operator=(const StorageDataProcessor&) = delete;

  void PreviewMessage(SonarMessage* message, int source, int value) override;
  void ProcessMessage(SonarMessage* message, int source, int value) override;
  void OnMessage(SonarMessage* message, int source, int value) override;

  // First call only: observe the data hub, check the disk.
  void Register() override;

  // Export entry points of the display processing (on the data hub's thread).
  // Headers are 240-byte sonar data headers; samples in their data format.
  void StorageWriteXtfDualLine(std::span<const std::uint8_t> headerA, std::span<const std::uint8_t> samplesA,
                               std::span<const std::uint8_t> headerB, std::span<const std::uint8_t> samplesB);
  void StorageWriteXtfSingleLine(std::span<const std::uint8_t> header, std::span<const std::uint8_t> samples);
  void StorageWriteXtfProcessedLine(std::span<const std::uint8_t> header, std::span<const float> samples);
  void WriteSegyTrace(const SonarMessage* message);

  // Shared with the playback and export parts.
  const StorageSettings& WorkingSettings() const override { return settings_; }
  StorageSettings& MutableWorkingSettings() { return settings_; }
  RecordingStatus& WorkingStatus() override { return status_; }
  RecordFileSet& Files() { return files_; }
  StorageSettingsStore& Store() { return store_; }
  StorageDataServices& Services() { return services_; }
  MessageProcessor* Hub() { return hub_; }
  int SystemType() const;
  void DiskCheck() override;
  // Start records due: system configuration and navigation offsets, and,
  // with arrays, the bathymetry array records.
  void WritePendingStartRecords(bool arrays);
  StoragePlayback& Playback() { return *playback_; }

 private:
  std::string MatchedName() const override;
  void OnFileSetOpening() override;
  // Only a recording after processing has start records; a raw one keeps
  // the messages alone.
  void WriteStartRecords() override {
    if (settings_.SegyOnly >= 1) WritePendingStartRecords(true);
  }
  void SettingsChangeCheck();
  void RecordAfterProcessing(const SonarMessage* message, int source);
  void RecordBathymetric(SonarMessage* message, int source);
  void WriteMessage(const SonarMessage* message, int slot);
  void WriteStartRecord(std::uint16_t type, std::span<const std::uint8_t> payload, bool slotOneOnly);
  bool SonarOnOrLocal(int source) const;

  StorageSettingsStore& store_;
  MessageProcessor* hub_;
  StorageDataServices& services_;
  StorageSettings settings_;
  RecordingStatus status_;
  RecordFileSet files_;
  bool configurationPending_ = true;
  bool offsetsPending_ = true;
  bool arrayPending_ = true;
  std::uint32_t configurationCountSeen_ = 0;
  std::uint32_t offsetsCountSeen_ = 0;
  std::int32_t storeCountSeen_ = 0;
  bool registered_ = false;
  std::uint32_t diskCheckTime_ = 0;
  std::int32_t lastPlaybackMode_ = -1;
  std::int32_t lastPlaybackActive_ = 0;
  std::int32_t lastRecordMode_ = -1;
  std::unique_ptr<StoragePlayback> playback_;
  std::unique_ptr<XtfExport> xtf_;
  std::unique_ptr<SegyExport> segy_;
};

}  // namespace nerivade
