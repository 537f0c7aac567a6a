#pragma once
// What a player needs to know of a SEG-Y file written by any program: the
// binary header's fields in the file's own byte order, the trace header's
// fields, and the samples of the formats the players decode. Files come from
// many writers, so every field is checked before it frames anything, and a
// refusal says in words why (the operator sees it, not a code).
//
//   std::string why;
//   std::optional<SegyFileLayout> layout = ReadSegyBinaryHeader(binary, why);
//   SegyFields t(traceHeader, layout->bigEndian);
//   std::int32_t n = SegyTraceSampleCount(t, *layout);

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace nerivade {

struct SegyFileLayout {
  bool bigEndian = true;
  std::int32_t sampleFormat = 0;     // code of binary header bytes 3225-3226
  std::int32_t sampleBytes = 0;      // bytes of one sample; 0 when the code names no size
  std::int32_t samplesPerTrace = 0;  // bytes 3221-3222 (unsigned)
  std::int32_t intervalUs = 0;       // bytes 3217-3218 (unsigned)
  double extendedIntervalUs = 0.0;   // revision 2, bytes 3273-3280; 0 when absent
  std::int32_t revision = 0;         // major revision, byte 3501
  std::int32_t extendedTextHeaders = 0;  // bytes 3505-3506; -1: closed by an "((EndText))" stanza
  std::int32_t measurement = 0;      // bytes 3255-3256: 1 metres, 2 feet, 0 not given
};

// A field reader over one header in the file's byte order; offsets count
// from 0 (SEG-Y byte number minus 1).
class SegyFields {
 public:
  SegyFields(const std::uint8_t* bytes, bool bigEndian) : b_(bytes), big_(bigEndian) {}
  std::uint16_t U16(std::size_t offset) const;
  std::int16_t I16(std::size_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
  std::int32_t I32(std::size_t offset) const;
  double F64(std::size_t offset) const;

 private:
  const std::uint8_t* b_;
  bool big_;
};

// The 400-byte binary header, when it can be one: its byte order from the
// revision-2 constant (bytes 3297-3300) or else from the sample format code,
// a known sample format, a measurement system of 0 to 2 and a believable
// count of extended textual headers. Else nullopt and `why` says what failed.
std::optional<SegyFileLayout> ReadSegyBinaryHeader(std::span<const std::uint8_t> binary, std::string& why);

// "SEG-Y sample format 3 (16-bit integers)".
std::string SegyFormatName(std::int32_t code);

// Whether the players turn samples of this code into values: 1 IBM floats,
// 2 32-bit integers, 3 16-bit integers, 5 IEEE floats, 8 8-bit integers
// (the integers two's complement).
bool SegyDecodesFormat(std::int32_t code);

// n samples of a decoded format, in the file's byte order, as floats.
void DecodeSegySamples(const SegyFileLayout& layout, const std::uint8_t* in, std::size_t n, float* out);

// Samples of a trace: its own count (bytes 115-116, unsigned), else, when it
// has none, the binary header's.
std::int32_t SegyTraceSampleCount(const SegyFields& trace, const SegyFileLayout& layout);

// The channel a trace plays on: its trace number within the field record
// (bytes 13-16) less one; the many writers that leave the number 0 mean the
// first channel.
std::int32_t SegyTraceChannel(const SegyFields& trace);

// Why a trace header cannot frame a trace (no sample count, samples past the
// end of the file, a channel beyond the 256 a sonar message can name); empty
// when it can. bytesLeft counts the bytes after the trace header.
std::string SegyTraceProblem(const SegyFields& trace, const SegyFileLayout& layout, std::uint64_t bytesLeft);

// The delay recording time (bytes 109-110) in milliseconds with the trace's
// time scalar (bytes 215-216: positive multiplies, negative divides, 0 is 1).
double SegyDelayMs(std::int16_t delay, std::int16_t timeScalar);

// The sample interval of a trace in nanoseconds: its own (bytes 117-118),
// else the binary header's; revision 2's exact interval where it rounds to
// the same microseconds.
std::uint32_t SegyIntervalNs(std::uint16_t traceIntervalUs, const SegyFileLayout& layout);

// Metres in the file's unit of length (feet when the measurement system is 2).
double SegyMetresPerUnit(const SegyFileLayout& layout);

}  // namespace nerivade
