#pragma once
// The record files of a recording: thirteen slots opened together as a file
// set under one base name, numbered on rather than overwriting an existing
// file, split by size, and written in whole buffers.
//
// Each slot gathers the buffers written to it and writes them to its file in
// blocks (see GatheredWrites): when the next would not fit, at the first
// write or WriteDueBlocks call a set time after the block's first buffer,
// and before any file of the set is closed, reopened or split, and as the set
// is destroyed. Sizes, splits and the status text count a buffer as it is
// written here; a ping given with a count key counts as recorded once its
// block is in the file.
//
// A failure to create or write a file is reported in the owner's status
// (StatusText, RecordStatus 3) and closes the set; a short or failed block
// write is cut back so that the file ends with the last whole buffer, and the
// set does not move on to the next one until a recording starts again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "recording/GatheredWrites.h"
#include "recording/RecordingStatus.h"
#include "recording/StorageSettings.h"

namespace nerivade {

class RecordFileSet {
 public:
  class Owner {
   public:
    virtual ~Owner() = default;
    virtual const StorageSettings& WorkingSettings() const = 0;
    virtual RecordingStatus& WorkingStatus() = 0;
    // The base name taken from the played file, or empty when that rule does not apply.
    virtual std::string MatchedName() const = 0;
    // A new file set is opening: its start records are due again.
    virtual void OnFileSetOpening() = 0;
    // A size split opened the next file set before a message: its start
    // records go first, so that every file begins with them.
    virtual void WriteStartRecords() {}
    virtual void DiskCheck() = 0;
  };

  // Bytes after which a file is closed and opened again, so that its size on
  // disk stays current.
  static constexpr std::uint64_t kReopenBytes = 5000000;
  static constexpr std::uint64_t kMiB = 1048576;
  // Longest name built, and how often a taken name is numbered on.
  static constexpr std::size_t kMaxNameLength = 255;
  static constexpr int kMaxRenumbering = 2000;

  explicit RecordFileSet(Owner& owner, std::size_t blockBytes = GatheredWrites::DefaultBlockBytes,
                         std::uint32_t blockMs = GatheredWrites::DefaultBlockMs);
  ~RecordFileSet();
  RecordFileSet(const RecordFileSet&) = delete;
  RecordFileSet& operator=(const RecordFileSet&) = delete;

  // First base name of a recording, then the file set (RecordStatus 4 and RecordMode 0 only).
  void StartRecording();
  // The following base name (size split, range change, played-file change), then the file set.
  void NextFileSet();
  void CloseAll();
  // Writes a whole buffer to a slot's file (gathered, see above); a split may move it into the
  // next file set first (or, for the export slots, right after it). pingKey: the ping count key
  // of a data message to count as recorded, -1 for none. False when the slot is not open or a
  // write failed.
  bool Write(const void* buffer, std::size_t byteCount, int slot, bool countsTowardSplit, int pingKey = -1);
  // Writes the blocks whose time has come (the data hub's idle call).
  void WriteDueBlocks();

  bool IsOpen(int slot) const;
  bool HeaderPending(int slot) const;
  void ClearHeaderPending(int slot);
  std::uint64_t RecordingBytes() const { return recordingBytes_; }
  std::recursive_mutex& FileLock() { return fileLock_; }

  // A taken name numbered on: T -> T.001 -> T.002; T.999 -> T.999.001.
  static std::string NumberedName(const std::string& base);
  // The next explicit name: three or four digits after the last '.' count on.
  static std::string NextExplicitName(const std::string& base);
  // "<dir>\YYYYMMDDhhmmss" of the given UTC seconds.
  static std::string TimeStampName(const std::string& dir, std::int64_t secondsSince1970);

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const;
  };
  using File = std::unique_ptr<std::FILE, FileCloser>;

  void OpenFileSet(std::string baseName);
  // Writes what every slot gathered and closes the set; a failure (the given
  // one, or a failed last block) is reported, and the failed files, with
  // cutSlot's, are cut back to their whole buffers.
  void Close(const char* failure, int cutSlot);
  void Fail(const char* text) { Close(text, -1); }
  // A slot's block write failed: the set closes with the system's reason.
  void WriteFailed(int slot);
  bool Reopen(int slot);

  Owner& owner_;
  std::string baseName_;
  std::array<File, kRecordSlotCount> files_;
  std::array<std::string, kRecordSlotCount> nativeNames_;
  std::array<std::uint64_t, kRecordSlotCount> bytesAtReopen_{};
  std::array<std::uint64_t, kRecordSlotCount> bytesWritten_{};
  std::array<bool, kRecordSlotCount> headerPending_{};
  std::array<GatheredWrites, kRecordSlotCount> gathered_;
  bool writeFailed_ = false;  // since the recording started
  std::uint64_t recordingBytes_ = 0;
  std::string writtenText_;  // "N MB Written" of writtenTextMegabytes_
  unsigned writtenTextMegabytes_ = 0;
  std::recursive_mutex fileLock_;
};

}  // namespace nerivade
