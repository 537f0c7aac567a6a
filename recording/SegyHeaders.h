#pragma once
// The three SEG-Y headers this program writes, built field by field in file
// (big-endian) order, and the whole-millisecond alignment of a trace.

#include <array>
#include <cstddef>
#include <cstdint>

namespace nerivade {

struct SonarDataHeader;

inline constexpr std::size_t SegyTextHeaderSize = 3200;
inline constexpr std::size_t SegyBinaryHeaderSize = 400;
inline constexpr std::size_t SegyTraceHeaderSize = 240;
inline constexpr std::int32_t SegyMaxSamples = 32766;

// How a trace is shifted so that its first sample lies on a whole millisecond.
struct SegyAlignment {
  bool usable = false;      // false: skip the trace
  std::int16_t delayMs = 0; // D: delay of the first written sample
  std::int16_t intervalUs = 0; // S: sample interval, rounded
  std::int32_t shift = 0;   // > 0: zero samples before the data; < 0: samples dropped
  std::int32_t count = 0;   // T: samples written
  std::int32_t copied = 0;  // samples taken from the message
};

// N samples starting at startDepth samples, intervalNs apart. A usable result
// always fits its trace: max(shift, 0) + copied <= count <= SegyMaxSamples and
// max(-shift, 0) + copied <= N. A negative start depth, or an interval or delay
// beyond the 16-bit fields, gives an unusable result.
SegyAlignment SegyAlign(std::int32_t startDepth, std::uint32_t intervalNs, std::uint32_t sampleCount);

// Forty 80-column cards; EBCDIC when textFormat is 1, else ASCII.
std::array<std::uint8_t, SegyTextHeaderSize> SegyTextHeader(const SonarDataHeader& data, std::int32_t textFormat);

std::array<std::uint8_t, SegyBinaryHeaderSize> SegyBinaryHeader(const SonarDataHeader& data,
                                                                  const SegyAlignment& alignment,
                                                                  std::int32_t sampleFormat);

std::array<std::uint8_t, SegyTraceHeaderSize> SegyTraceHeader(const SonarDataHeader& data,
                                                               const SegyAlignment& alignment,
                                                               std::int32_t traceCounter);

// Converts a trace header between memory order and file order in place (the
// same pass serves both ways). keepExtra leaves the fields that another
// writer stores in its own order (bytes 51-52, 109-110, 233-234) as they are.
void SwapTraceHeader(std::uint8_t* header, bool keepExtra);

}  // namespace nerivade
