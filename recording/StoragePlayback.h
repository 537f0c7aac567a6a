#pragma once
// Playback of recorded files into the data hub, as if the sonar were sending:
// QDX files message by message, SEG-Y files trace by trace as sonar data
// messages. Paced by the hub's idle calls; part of the storage data processor
// and run on the data hub's thread.
//
// Damaged files are read defensively: a header whose marker or length is not
// believable is skipped by searching for the next marker, a data message
// whose samples do not fit its payload is dropped, and a message cut short by
// the end of the file ends the playback with a read error. Nothing damaged is
// ever posted; every skip is counted and described in Diagnostic().

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "recording/SegyFileLayout.h"

namespace nerivade {

class StorageDataProcessor;
struct RecordingStatus;
struct SonarMessage;

class StoragePlayback {
 public:
  enum Kind : std::int32_t { kQdx = 0, kXtf = 1, kSegy = 3 };
  // Largest payload a played message may carry.
  static constexpr std::uint32_t kMaxPayloadBytes = 1000000;
  static constexpr std::uint32_t kMaxMessagesPerRound = 600;
  static constexpr std::uint32_t kStallMs = 5000;
  static constexpr std::uint32_t kMatchNamesPauseMs = 5000;

  explicit StoragePlayback(StorageDataProcessor& processor);
  ~StoragePlayback();
  StoragePlayback(const StoragePlayback&) = delete;
  StoragePlayback& operator=(const StoragePlayback&) = delete;

  // Opens the playback file of the working settings (PlaybackMode 1, none open).
  void Open();
  void Close();
  // One pacing round; called on the hub's idle calls.
  void Pace();
  // Plays one record: 1 when a message was posted (or refused by the hub), 0 otherwise.
  int Step();

  void ResetKind() { kind_ = kQdx; }
  void RefreshFileSize(RecordingStatus& status) const;
  bool IsOpen() const { return file_ != nullptr; }
  Kind FileKind() const { return kind_; }

  // What was skipped in the files played so far.
  std::uint64_t SkippedBytes() const { return skippedBytes_; }
  std::uint32_t SkippedRecords() const { return skippedRecords_; }
  const std::string& Diagnostic() const { return diagnostic_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const;
  };

  int StepQdx();
  int StepSegy();
  int SegyFileStart();
  int SegySearchStep();
  bool SegyHeadersAt(std::uint64_t offset, bool cardCheck, std::string& why);
  int AcceptSegyHeaders();
  // Stops the file where it stands: nothing more of it plays, and the
  // operator is told why.
  void Refuse(const std::string& why);
  void NothingPlayed();
  // Measures the open file; the measure is kept in fileBytes_.
  std::uint64_t FileBytes();
  bool Read(void* buffer, std::size_t byteCount);
  bool ReadSynchronisedHeader(std::uint8_t* header);
  int EndOfFile(bool qdx);
  void ReadError();
  bool HubBusy(int fraction) const;
  void Post(SonarMessage* message);
  void PostPlayedFileName();
  void ApplyMarks(SonarMessage* message);
  void Skip(std::uint64_t bytes, const std::string& why);
  void UpdatePosition();

  StorageDataProcessor& processor_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  Kind kind_ = kQdx;
  std::int32_t formatState_ = -1;  // -1 unchecked, 0 not playable, 1 playable
  bool segyOtherWriter_ = false;
  std::int32_t segySampleCode_ = 0;
  std::int32_t segySampleSize_ = 0;
  std::array<std::uint8_t, 3200> textHeader_{};
  std::array<std::uint8_t, 400> binaryHeader_{};
  std::array<std::uint8_t, 240> traceHeader_{};
  SegyFileLayout segyLayout_;
  bool segyOwnFile_ = false;  // written by this program's recorder
  // A file whose start is no SEG-Y header is searched for one, a block a
  // step, so the hub serves its observers between the blocks.
  bool segySearching_ = false;
  std::uint64_t segySearchFrom_ = 0;
  std::string segyStartProblem_;
  std::vector<std::uint8_t> searchBlock_;
  std::vector<std::uint8_t> rawSamples_;
  std::vector<float> values_;
  std::uint32_t playedFromFile_ = 0;
  std::uint64_t fileBytes_ = 0;
  std::uint32_t paceBase_ = 0;
  std::uint32_t playedCount_ = 0;
  std::uint32_t markBits_ = 0;
  bool firstMessage_ = false;
  SonarMessage* held_ = nullptr;  // first message of a matched-name file, held for the pause
  std::uint32_t heldSince_ = 0;
  std::uint64_t skippedBytes_ = 0;
  std::uint32_t skippedRecords_ = 0;
  std::string diagnostic_;
};

}  // namespace nerivade
