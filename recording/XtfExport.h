#pragma once
// XTF export while recording: side-scan pairs, sub-bottom lines and processed
// lines, written as ping records into the XTF slots of the current file set.
// Part of the storage data processor; runs on the data hub's thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/SonarDataHeader.h"
#include "recording/StorageSettings.h"
#include "recording/XtfRecords.h"

namespace nerivade {

class StorageDataProcessor;

class XtfExport {
 public:
  explicit XtfExport(StorageDataProcessor& processor);

  void WriteDualLine(std::span<const std::uint8_t> headerA, std::span<const std::uint8_t> samplesA,
                     std::span<const std::uint8_t> headerB, std::span<const std::uint8_t> samplesB);
  void WriteSingleLine(std::span<const std::uint8_t> header, std::span<const std::uint8_t> samples);
  void WriteProcessedLine(std::span<const std::uint8_t> header, std::span<const float> samples);

 private:
  struct Pair {
    int slot;
    int kind;
    int formatIndex;
    int lastIndex;
    bool high;    // the high-frequency gains ("SSH") instead of the low ones
    int record;   // display channel record of the linked gains
  };
  struct ProcessedLine {
    SonarDataHeader header;
    std::vector<std::uint16_t> samples;
  };

  void RefreshSettings();
  bool StartFileIfDue(int slot, int kind, int formatIndex, int lastIndex, const SonarDataHeader& first);
  void StartFile(int slot, int kind, int formatIndex, int lastIndex, const SonarDataHeader& first);
  std::optional<Pair> SelectPair(int channelA) const;
  XtfPingContext Context(std::uint16_t channels, std::uint32_t recordBytes, const SonarDataHeader& d,
                         bool revision) const;
  void Convert(const SonarDataHeader& d, std::span<const std::uint8_t> samples, float gainDb, bool reverse,
               std::size_t m, std::vector<std::uint16_t>& out) const;
  void WriteRecord(int slot, const std::array<std::uint8_t, XtfPingHeaderSize>& ping,
                   const std::array<std::uint8_t, XtfChannelHeaderSize>* channels[2],
                   const std::vector<std::uint16_t>* samples[2], int count);

  StorageDataProcessor& processor_;
  StorageSettings settings_;
  std::int32_t counterSeen_ = -1;
  std::vector<std::uint16_t> sideA_;
  std::vector<std::uint16_t> sideB_;
  std::array<std::optional<ProcessedLine>, 2> processed_;  // channels 2 and 3
};

}  // namespace nerivade
