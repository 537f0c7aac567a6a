#pragma once
// Everything that controls recording, playback and export: one value record,
// copied whole in and out of the StorageSettingsStore.

#include "core/SystemTypeGroups.h"

#include <array>
#include <cstdint>
#include <string>

#include "recording/XTFFormat.h"

namespace nerivade {

// Record slots: one file per slot, all named by one base name plus the ending.
enum RecordSlot : int {
  kSlotAlt = 0,
  kSlotQdx = 1,
  kSlotSas = 2,
  kSlotXtf = 3,
  kSlotXtfA = 4,
  kSlotXtfLow = 5,
  kSlotXtfHigh = 6,
  kSlotSegy = 7,
  kSlotSegyA = 8,
  kSlotSeg = 9,
  kSlotStave = 10,
  kSlotProcessed = 11,
  kSlotBinned = 12,
  kRecordSlotCount = 13,
};

// Endings of the record slots, in slot order.
const char* RecordSlotEnding(int slot);

enum PlaybackModeValue : std::int32_t { kPlay = 1, kPlaybackStopped = 2, kPaused = 3, kEndOfFile = 4 };
enum RecordModeValue : std::int32_t { kRecord = 0, kRecordStopped = 2 };


struct StorageSettings {
  static constexpr int kPlaybackListSize = 100;

  std::int32_t PlaybackMode = kPlaybackStopped;
  std::string PlaybackDir = "C:\\Quorvane\\Data";
  std::string PlaybackFile = "demo.qdx";
  std::array<std::string, kPlaybackListSize> PlaybackList;
  std::uint8_t PlayListActive = 0;
  std::int32_t PlayListIndex = 0;
  std::int32_t PlayListCount = 0;
  std::int32_t PlaybackSpeed = 0;  // messages per second; 0 or less plays nothing
  std::uint8_t MatchNames = 0;
  std::uint8_t LoopPlayback = 0;
  std::int32_t MarkFileStart = 0;
  std::int32_t RecordMode = kRecordStopped;
  std::string RecordDir = "C:\\Quorvane\\Data";
  std::string RecordFileName;
  std::int32_t SegyOnly = 1;
  std::int32_t MaxRecordSize = 100;  // MiB at which a record file is split
  std::int32_t PlaybackActive = 0;
  std::array<std::uint8_t, kRecordSlotCount> SlotEnable{};
  std::array<XTFFormat, 3> XtfFormats;  // [0] ".xtf" and "A.xtf", [1] "H.xtf", [2] "L.xtf"
  float XTFGainSSH = 0;
  float XTFGainSSL = 0;
  float XTFStarboardGainSSH = 0;
  float XTFStarboardGainSSL = 0;
  std::uint8_t XtfRev18 = 0;
  std::uint8_t XTFLinkSSH = 1;
  std::uint8_t XTFLinkSSL = 1;
  std::uint8_t XTFSizeChange = 0;
  std::array<std::int32_t, 4> LastSampleCount{};
  std::int32_t SegyTextFormat = 1;  // 1 EBCDIC, other ASCII
  std::int32_t SegyFormat = 1;      // 1 IBM, 5 IEEE
  std::uint8_t SegyChange = 1;
};

}  // namespace nerivade
