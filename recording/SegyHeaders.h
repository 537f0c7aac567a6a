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
  std::uint32_t intervalNs = 0;  // the exact interval the rounded one stands for
};

// N samples starting at startDepth samples, intervalNs apart. A usable result
// always fits its trace: max(shift, 0) + copied <= count <= SegyMaxSamples and
// max(-shift, 0) + copied <= N. A negative start depth, or an interval or delay
// beyond the 16-bit fields, gives an unusable result.
SegyAlignment SegyAlign(std::int32_t startDepth, std::uint32_t intervalNs, std::uint32_t sampleCount);

// The revision a file declares follows its text header's encoding, so that
// readers decode the cards right: revision 1 (0x0100) with EBCDIC cards, and
// revision 2 (0x0200), the first to allow ASCII cards, with ASCII ones.
std::uint16_t SegyRevision(bool ebcdic);

// Forty 80-column cards, card 38 naming `program`; EBCDIC when ebcdic is set,
// else ASCII. Card 39 names the revision the binary header declares.
std::array<std::uint8_t, SegyTextHeaderSize> SegyTextHeader(const SonarDataHeader& data, bool ebcdic,
                                                            const char* program = "NERIVADE LASK");

// The sample interval is the traces' own rounded value (a reader that finds
// the binary header and the traces disagree falls back to a default), and the
// revision agrees with the text header's encoding. A revision-2 header also
// carries the exact interval (bytes 3273-3280, IEEE double, microseconds).
std::array<std::uint8_t, SegyBinaryHeaderSize> SegyBinaryHeader(const SonarDataHeader& data,
                                                                  const SegyAlignment& alignment,
                                                                  std::int32_t sampleFormat, bool ebcdic);

std::array<std::uint8_t, SegyTraceHeaderSize> SegyTraceHeader(const SonarDataHeader& data,
                                                               const SegyAlignment& alignment,
                                                               std::int32_t traceCounter);

// Converts a trace header between memory order and file order in place (the
// same pass serves both ways). keepExtra leaves the fields that another
// writer stores in its own order (bytes 51-52, 109-110, 233-234) as they are.
void SwapTraceHeader(std::uint8_t* header, bool keepExtra);

}  // namespace nerivade
