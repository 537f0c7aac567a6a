/*
 * Opens, fills, splits and closes a set of record files that share one base name. StartRecording
 * or NextFileSet picks the name, OpenFileSet creates a file for each enabled slot, and Write hands
 * each buffer to the slot's GatheredWrites, which puts blocks into the file. Write can itself
 * close the set and open the next one while holding fileLock_, which is why that lock is
 * recursive. Failed block writes and failed reopens end in Close, which sets writeFailed_;
 * NextFileSet then opens nothing until StartRecording clears it.
 */
#include "recording/RecordFileSet.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <span>
#include <system_error>

#include "platform/clock/Clock.h"
#include "platform/profile/WindowsPath.h"
#include "recording/clock/ClockKeeping.h"

namespace nerivade {
namespace {

enum class OpenOutcome { Fail, Renumber };

struct OpenError {
  OpenOutcome outcome;
  const char* text;
};

// What a failed create means for the recording.
OpenError ClassifyOpenError(int error) {
  // Only a name that already exists leads to another try; every other error ends the opening with
  // a text for StatusText. An errno still at 0 falls to the default.
  switch (error) {
    case EEXIST:
      return {OpenOutcome::Renumber, ""};
    case ENOENT:
    case ENOTDIR:
      return {OpenOutcome::Fail, "Path Not Found"};
    case ENOSPC:
    case EDQUOT:
      return {OpenOutcome::Fail, "Insuficient Space"};
    case ENAMETOOLONG:
      return {OpenOutcome::Fail, "File Name Too Long"};
    case ENODEV:
    case ENXIO:
      return {OpenOutcome::Fail, "Invalid Drive"};
    case EACCES:
    case EPERM:
    case EROFS:  // numbering on cannot help a write-protected medium
    case EISDIR:
    case EMFILE:
    case ENFILE:
      return {OpenOutcome::Fail, "File Open Failed"};
    default:
      return {OpenOutcome::Fail, "Record Error"};
  }
}

const char* WriteErrorText(int error) {
  return error == ENOSPC || error == EDQUOT ? "Insuficient Space" : "Record Error";
}

// Characters after the last '.', when it comes after the last folder separator.
bool SplitNumber(const std::string& base, std::string& head, std::string& digits) {
  const std::size_t dot = base.find_last_of('.');
  const std::size_t slash = base.find_last_of("\\/");
  // A dot inside a folder name does not start a number: in "C:\a.001\line" the last dot comes
  // before the last separator, so the result is false.
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return false;
  head = base.substr(0, dot + 1);
  digits = base.substr(dot + 1);
  // Without this test a name ending in a dot would pass the loop below with no digit at all.
  if (digits.empty()) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string WithNumber(const std::string& head, int width, int n) {
  // The callers pass a width of 3 or 4 and n below 1000, so the text fits; the padding turns 7
  // into "007".
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, n);
  return head + buffer;
}

}  // namespace

void RecordFileSet::FileCloser::operator()(std::FILE* f) const { std::fclose(f); }

RecordFileSet::RecordFileSet(Owner& owner, std::size_t blockBytes, std::uint32_t blockMs) : owner_(owner) {
  headerPending_.fill(true);
  gathered_.fill(GatheredWrites(blockBytes, blockMs));
}

RecordFileSet::~RecordFileSet() {
  // Only the files: the owner is already gone.
  for (int slot = 0; slot < kRecordSlotCount; ++slot) {
    File& f = files_[slot];
    // As in Close, a file whose last block failed is closed and then cut, but nothing is reported.
    if (!f || gathered_[slot].Write(f.get())) continue;
    f.reset();
    std::error_code ignored;
    std::filesystem::resize_file(nativeNames_[slot], gathered_[slot].BytesInFile(), ignored);
  }
  for (File& f : files_) f.reset();
}

std::string RecordFileSet::NumberedName(const std::string& base) {
  std::string head;
  std::string digits;
  if (SplitNumber(base, head, digits) && digits.size() == 3) {
    const int n = std::stoi(digits);
    if (n + 1 < 1000) return WithNumber(head, 3, n + 1);
  }
  return base + ".001";
}

std::string RecordFileSet::NextExplicitName(const std::string& base) {
  std::string head;
  std::string digits;
  if (SplitNumber(base, head, digits) && (digits.size() == 3 || digits.size() == 4)) {
    const int n = std::stoi(digits);
    // Four digits keep their width but also stop at 999: "L.0042" gives "L.0043", while "L.1500"
    // gives "L.1500.001".
    if (n + 1 < 1000) return WithNumber(head, static_cast<int>(digits.size()), n + 1);
  }
  return base + ".001";
}

std::string RecordFileSet::TimeStampName(const std::string& dir, std::int64_t secondsSince1970) {
  CalendarTime t;
  if (!TimeToCalendar(secondsSince1970, t)) TimeToCalendar(86400, t);  // a time that cannot be broken down
  char buffer[48];
  // Zero-padded fields with the largest unit first make the names sort by time.
  std::snprintf(buffer, sizeof buffer, "%04i%02i%02i%02i%02i%02i", static_cast<int>(t.year),
                static_cast<int>(t.month), static_cast<int>(t.day), static_cast<int>(t.hour),
                static_cast<int>(t.minute), static_cast<int>(t.second));
  return dir.empty() ? std::string(buffer) : dir + "\\" + buffer;
}

// A chosen file name wins over the matched name, and the time stamp serves when both are empty.
// This class sets RecordStatus only to 0 or 3, so the value 4 needed here must be restored
// elsewhere before another start.
void RecordFileSet::StartRecording() {
  const StorageSettings& s = owner_.WorkingSettings();
  if (owner_.WorkingStatus().RecordStatus != 4 || s.RecordMode != kRecord) return;
  std::string base;
  const std::string matched = owner_.MatchedName();
  if (!s.RecordFileName.empty()) {
    base = s.RecordDir.empty() ? s.RecordFileName : s.RecordDir + "\\" + s.RecordFileName;
  } else if (!matched.empty()) {
    base = s.RecordDir.empty() ? matched : s.RecordDir + "\\" + matched;
  } else {
    base = TimeStampName(s.RecordDir, platform::clock::WallTimeSeconds());
  }
  // Both values span the whole recording: the byte total runs on across splits, and a write
  // failure stays in force until this reset.
  recordingBytes_ = 0;
  writeFailed_ = false;
  OpenFileSet(base);
}

void RecordFileSet::NextFileSet() {
  const StorageSettings& s = owner_.WorkingSettings();
  // A set whose last blocks failed at its close stays closed, as after any failed write.
  if (s.RecordMode != kRecord || writeFailed_) return;
  std::string base;
  const std::string matched = owner_.MatchedName();
  if (!s.RecordFileName.empty()) {
    // Counts on from the last name OpenFileSet tried, including its renumbering. The other two
    // rules may yield the name just used; OpenFileSet then finds it taken and numbers it on.
    base = NextExplicitName(baseName_);
  } else if (!matched.empty()) {
    base = s.RecordDir.empty() ? matched : s.RecordDir + "\\" + matched;
  } else {
    base = TimeStampName(s.RecordDir, platform::clock::WallTimeSeconds());
  }
  OpenFileSet(base);
}

void RecordFileSet::OpenFileSet(std::string baseName) {
  std::lock_guard lock(fileLock_);
  const StorageSettings& s = owner_.WorkingSettings();
  RecordingStatus& status = owner_.WorkingStatus();
  if (s.RecordMode != kRecord) return;
  owner_.OnFileSetOpening();
  const char* error = nullptr;
  // Each pass tries one base name for all enabled slots. If one file exists, the slots opened so
  // far are closed and the next number is tried, so the files of a set keep the same number: "T",
  // then "T.001", then "T.002".
  for (int attempt = 0;; ++attempt) {
    // The length is that of the base name without the slot ending. Attempts 0 to 2000 may each try
    // a name; the next one gives up with the same text.
    if (baseName.size() > kMaxNameLength || attempt > kMaxRenumbering) {
      error = "File Name Too Long";
      break;
    }
    baseName_ = baseName;
    status.RecordBaseName = baseName;
    bool renumber = false;
    for (int slot = 0; slot < kRecordSlotCount && !renumber && !error; ++slot) {
      if (!s.SlotEnable[slot] || files_[slot]) continue;
      bytesAtReopen_[slot] = 0;
      bytesWritten_[slot] = 0;
      headerPending_[slot] = true;
      const std::string name = baseName + RecordSlotEnding(slot);
      const std::string native = platform::profile::NativePath(name);
      // The C standard does not require fopen to set errno, and a stale EEXIST would send the loop
      // renumbering.
      errno = 0;
      // Exclusive create: an existing recording is never overwritten.
      std::FILE* f = std::fopen(native.c_str(), "wbx");
      if (f != nullptr) {
        std::setvbuf(f, nullptr, _IONBF, 0);  // one write per gathered block, no copy
        files_[slot].reset(f);
        gathered_[slot].Start();
        nativeNames_[slot] = native;
        status.SlotFileName[slot] = name;
        continue;
      }
      // Classified before CloseAll, whose own file calls can change errno.
      const OpenError e = ClassifyOpenError(errno);
      CloseAll();
      if (e.outcome == OpenOutcome::Renumber) {
        renumber = true;
      } else {
        error = e.text;
      }
    }
    if (!renumber) break;
    baseName = NumberedName(baseName);
  }
  // Set after the loop, so an open error replaces whatever CloseAll reported on the way.
  if (error != nullptr) {
    status.StatusText = error;
    status.RecordStatus = 3;
  } else {
    status.StatusText.clear();
    status.RecordStatus = 0;
  }
  owner_.DiskCheck();
}

void RecordFileSet::CloseAll() { Close(nullptr, -1); }

// The order matters: gathered blocks go out while the files are open, then all files are closed,
// and only then are the failed ones cut by name. A reason passed in wins over later ones,
// otherwise the first failed slot gives the text. Without a failure, RecordStatus and StatusText
// stay as they are.
void RecordFileSet::Close(const char* failure, int cutSlot) {
  std::lock_guard lock(fileLock_);
  std::array<bool, kRecordSlotCount> cut{};
  if (cutSlot >= 0 && cutSlot < kRecordSlotCount) cut[cutSlot] = true;
  for (int slot = 0; slot < kRecordSlotCount; ++slot) {
    if (!files_[slot] || gathered_[slot].Write(files_[slot].get())) continue;
    cut[slot] = true;
    if (failure == nullptr) failure = WriteErrorText(gathered_[slot].Error());
  }
  for (File& f : files_) f.reset();
  // Cut a partly written block off, so that the file ends with whole buffers.
  for (int slot = 0; slot < kRecordSlotCount; ++slot) {
    if (!cut[slot]) continue;
    std::error_code ignored;
    std::filesystem::resize_file(nativeNames_[slot], gathered_[slot].BytesInFile(), ignored);
  }
  if (failure != nullptr) {
    // Also stops a split in progress: Write calls NextFileSet straight after CloseAll, which would
    // otherwise open a new set and replace status 3 with 0.
    writeFailed_ = true;
    RecordingStatus& status = owner_.WorkingStatus();
    status.RecordStatus = 3;
    status.StatusText = failure;
  }
  owner_.DiskCheck();
}

void RecordFileSet::WriteFailed(int slot) { Close(WriteErrorText(gathered_[slot].Error()), slot); }

void RecordFileSet::WriteDueBlocks() {
  std::lock_guard lock(fileLock_);
  const std::uint32_t now = platform::clock::TickCount();
  for (int slot = 0; slot < kRecordSlotCount; ++slot) {
    if (files_[slot] && !gathered_[slot].Empty() && !gathered_[slot].WriteIfDue(files_[slot].get(), now)) {
      // This closes the whole set, so the remaining slots have nothing left to write.
      WriteFailed(slot);
      return;
    }
  }
}

// A slot number out of range counts as not open, which lets Write index the arrays after this
// check.
bool RecordFileSet::IsOpen(int slot) const { return slot >= 0 && slot < kRecordSlotCount && files_[slot] != nullptr; }

bool RecordFileSet::HeaderPending(int slot) const {
  return slot >= 0 && slot < kRecordSlotCount && headerPending_[slot];
}

void RecordFileSet::ClearHeaderPending(int slot) {
  if (slot >= 0 && slot < kRecordSlotCount) headerPending_[slot] = false;
}

bool RecordFileSet::Reopen(int slot) {
  files_[slot].reset();
  // "r+b" keeps the content but starts at the beginning, so without the seek to the end the next
  // block would overwrite the first one.
  std::FILE* f = std::fopen(nativeNames_[slot].c_str(), "r+b");
  if (f == nullptr) return false;
  std::setvbuf(f, nullptr, _IONBF, 0);
  files_[slot].reset(f);
  return std::fseek(f, 0, SEEK_END) == 0;
}

bool RecordFileSet::Write(const void* buffer, std::size_t byteCount, int slot, bool countsTowardSplit, int pingKey) {
  if (byteCount < 1) return false;
  std::lock_guard lock(fileLock_);
  if (!IsOpen(slot)) return false;
  const StorageSettings& s = owner_.WorkingSettings();
  // A limit below one unit would start a new set for every write.
  const std::uint64_t limit = static_cast<std::uint64_t>(std::max<std::int32_t>(s.MaxRecordSize, 1));
  bool splitAfter = false;
  // Tests the bytes counted before this buffer. With MaxRecordSize 10, the first counting write at
  // or after 10485760 bytes splits, so a file can exceed the limit by part of a buffer.
  if (countsTowardSplit && bytesWritten_[slot] / kMiB >= limit) {
    if (slot >= kSlotXtf && slot <= kSlotSegyA) {
      splitAfter = true;  // export records stay whole in the old file
    } else {
      // This buffer goes into the new set. The slot is checked after each step, because the new
      // set may fail to open and writing its start records may close it again.
      CloseAll();
      NextFileSet();
      if (!IsOpen(slot)) return false;
      owner_.WriteStartRecords();
      if (!IsOpen(slot)) return false;
    }
  } else if (bytesWritten_[slot] - bytesAtReopen_[slot] > kReopenBytes) {
    bytesAtReopen_[slot] = bytesWritten_[slot];
    // The gathered block goes out before the file is closed, so the size on disk covers every
    // buffer accepted so far.
    if (!gathered_[slot].Write(files_[slot].get())) {
      WriteFailed(slot);
      return false;
    }
    if (!Reopen(slot)) {
      Fail("Record Error");
      return false;
    }
  }
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(buffer), byteCount);
  if (!gathered_[slot].Add(files_[slot].get(), bytes, pingKey, platform::clock::TickCount())) {
    WriteFailed(slot);
    return false;
  }
  // Counted once Add succeeds, even if the bytes still wait in the gathered block.
  bytesWritten_[slot] += byteCount;
  recordingBytes_ += byteCount;
  // The text changes once a megabyte: it is formatted again only then.
  const auto megabytes = static_cast<unsigned>(recordingBytes_ / kMiB);
  if (writtenText_.empty() || megabytes != writtenTextMegabytes_) {
    char text[48];
    std::snprintf(text, sizeof text, "%u MB Written", megabytes);
    writtenText_ = text;
    writtenTextMegabytes_ = megabytes;
  }
  // Compared on every write, because OpenFileSet clears the shown text while the cached one stays
  // valid.
  std::string& shown = owner_.WorkingStatus().StatusText;
  if (shown != writtenText_) shown = writtenText_;
  if (splitAfter) {
    CloseAll();
    NextFileSet();
  }
  return true;
}

}  // namespace nerivade
