#pragma once
// The live state of the record and playback files, published by the storage
// data processor and read by the pages and status panes. A plain value record.

#include <array>
#include <cstdint>
#include <string>

namespace nerivade {

struct RecordingStatus {
  static constexpr int kSlotCount = 13;

  std::string PlaybackFileName;  // empty when no playback file is open
  std::string RecordBaseName;    // folder and base name of the current file set
  std::array<std::string, kSlotCount> SlotFileName;
  std::string StatusText;  // last record error, or "%u MB Written" while recording
  std::uint64_t FreeDiskBytes = 0;
  std::uint64_t PlaybackFileBytes = 0;
  std::int32_t PlaybackStatus = 5;  // 1 playing, 2 end reached, 3 error, 5 no file
  std::int32_t RecordStatus = 4;    // 0 recording, 3 error, 4 not recording
  std::uint64_t PlaybackPosition = 0;
  // Why the last playback file was refused or stopped early, with its name,
  // in words for the operator; the count moves with every new reason, so a
  // page tells a new refusal from one it has shown.
  std::string PlaybackProblem;
  std::uint32_t PlaybackProblemCount = 0;
  bool PlaybackOpenFailed = false;  // the last playback file could not be opened at all
};

}  // namespace nerivade
