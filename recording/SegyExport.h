#pragma once
// SEG-Y export of sub-bottom data while recording: one file per receive
// channel (".sgy" for channel 0, "A.sgy" for the others), each a textual and a
// binary header followed by one trace per sonar data message. Part of the
// storage data processor; runs on the data hub's thread.

#include <array>
#include <cstdint>
#include <vector>

#include "recording/SegyHeaders.h"

namespace nerivade {

class StorageDataProcessor;
struct SonarDataHeader;
struct SonarMessage;

class SegyExport {
 public:
  // Fewest samples a message needs to become a trace.
  static constexpr std::uint32_t kMinimumSamples = 50;

  explicit SegyExport(StorageDataProcessor& processor);

  void ResetTraceCounter() { traceCounter_ = 1; }
  void WriteTrace(const SonarMessage* message);

  void WriteSegyTextHeader(const SonarDataHeader& data, int slot);
  void WriteSegyBinaryHeader(const SonarDataHeader& data, int slot, const SegyAlignment& alignment);
  void WriteSegyTraceHeader(const SonarDataHeader& data, int slot, const SegyAlignment& alignment);

 private:
  void StartFile(const SonarDataHeader& data, int slot, int channel, const SegyAlignment& alignment);

  StorageDataProcessor& processor_;
  std::int32_t traceCounter_ = 1;
  std::array<std::int32_t, 2> lastCount_{};
  std::array<std::int32_t, 2> lastStartDepth_{};
  std::vector<std::uint8_t> samples_;
};

}  // namespace nerivade
