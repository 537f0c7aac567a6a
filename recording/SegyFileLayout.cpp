/*
 * Interprets the headers and samples of SEG-Y files in either byte order. ReadSegyBinaryHeader
 * comes first: it settles the byte order and sample format and yields the layout that the trace
 * functions take. A caller then reads each trace header through SegyFields, asks SegyTraceProblem
 * whether it can frame a trace, and passes the sample bytes to DecodeSegySamples. Nothing is kept
 * between calls, and the field readers check no bounds, so callers must supply whole headers.
 */
#include "recording/SegyFileLayout.h"

#include <cmath>
#include <cstring>

#include "recording/SegyConversion.h"

namespace nerivade {
namespace {

// Byte offsets within the binary header (file byte number - 3201).
constexpr std::size_t kInterval = 16;
constexpr std::size_t kSamples = 20;
constexpr std::size_t kFormat = 24;
constexpr std::size_t kMeasurement = 54;
constexpr std::size_t kExtendedInterval = 72;
constexpr std::size_t kByteOrderConstant = 96;
constexpr std::size_t kRevision = 300;
constexpr std::size_t kExtendedHeaders = 304;
// Its four bytes all differ, so it reads as this value in one byte order only.
constexpr std::int32_t kOrderConstant = 0x01020304;
constexpr std::int32_t kMaxChannelNumber = 256;  // a sonar message names channels 0 to 255

struct FormatInfo {
  std::int32_t code;
  std::int32_t bytes;
  const char* words;
};
// Being listed makes a format's size known, not its samples decodable; SegyDecodesFormat names the
// smaller set. A code missing here makes the binary header be refused.
constexpr FormatInfo kFormats[] = {
    {1, 4, "IBM floating point"},         {2, 4, "32-bit integers"},
    {3, 2, "16-bit integers"},            {4, 4, "fixed point with gain"},
    {5, 4, "IEEE floating point"},        {6, 8, "64-bit IEEE floating point"},
    {7, 3, "24-bit integers"},            {8, 1, "8-bit integers"},
    {9, 8, "64-bit integers"},            {10, 4, "unsigned 32-bit integers"},
    {11, 2, "unsigned 16-bit integers"},  {12, 8, "unsigned 64-bit integers"},
    {15, 3, "unsigned 24-bit integers"},  {16, 1, "unsigned 8-bit integers"},
};

const FormatInfo* Format(std::int32_t code) {
  for (const FormatInfo& f : kFormats)
    if (f.code == code) return &f;
  return nullptr;
}

// Each byte is widened to unsigned before shifting, since a byte of 0x80 or more shifted by 24
// would overflow a signed int.
std::uint32_t Word(const std::uint8_t* in, bool big) {
  return big ? (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) | in[3]
             : (std::uint32_t{in[3]} << 24) | (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[1]} << 8) | in[0];
}

}  // namespace

std::uint16_t SegyFields::U16(std::size_t offset) const {
  const std::uint8_t* p = b_ + offset;
  return static_cast<std::uint16_t>(big_ ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
}

std::int32_t SegyFields::I32(std::size_t offset) const { return static_cast<std::int32_t>(Word(b_ + offset, big_)); }

double SegyFields::F64(std::size_t offset) const {
  std::uint64_t bits = 0;
  // Gathers the most significant byte first, which a little-endian file stores last, so the bits
  // come out the same on any host.
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | b_[offset + static_cast<std::size_t>(big_ ? i : 7 - i)];
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::optional<SegyFileLayout> ReadSegyBinaryHeader(std::span<const std::uint8_t> binary, std::string& why) {
  if (binary.size() < 400) {
    why = "the file ends inside the SEG-Y binary header";
    return std::nullopt;
  }
  SegyFileLayout l;
  const SegyFields big(binary.data(), true);
  const SegyFields little(binary.data(), false);
  // The constant decides first and the format code is the fallback. The fallback cannot be
  // ambiguous: listed codes fit in one byte, so format 5 read in the wrong order is 1280, which is
  // not in the table.
  if (big.I32(kByteOrderConstant) == kOrderConstant) {
    l.bigEndian = true;
  } else if (little.I32(kByteOrderConstant) == kOrderConstant) {
    l.bigEndian = false;
  } else if (Format(big.I16(kFormat)) != nullptr) {
    l.bigEndian = true;
  } else if (Format(little.I16(kFormat)) != nullptr) {
    l.bigEndian = false;
  } else {
    why = "no SEG-Y binary header: sample format code " + std::to_string(big.U16(kFormat)) + " is not a SEG-Y format";
    return std::nullopt;
  }
  const SegyFields f(binary.data(), l.bigEndian);
  l.sampleFormat = f.I16(kFormat);
  const FormatInfo* format = Format(l.sampleFormat);
  // Still needed after the tests above: a matching constant settles the byte order without looking
  // at the format code.
  if (format == nullptr) {
    why = "no SEG-Y binary header: sample format code " + std::to_string(l.sampleFormat) + " is not a SEG-Y format";
    return std::nullopt;
  }
  l.sampleBytes = format->bytes;
  l.measurement = f.I16(kMeasurement);
  if (l.measurement < 0 || l.measurement > 2) {
    why = "no SEG-Y binary header: measurement system " + std::to_string(l.measurement) + " is not 1 (metres) or 2 (feet)";
    return std::nullopt;
  }
  l.extendedTextHeaders = f.I16(kExtendedHeaders);
  if (l.extendedTextHeaders < -1) {
    why = "no SEG-Y binary header: " + std::to_string(l.extendedTextHeaders) + " extended textual headers";
    return std::nullopt;
  }
  // Read unsigned, so a trace of 40000 samples does not turn negative.
  l.samplesPerTrace = f.U16(kSamples);
  l.intervalUs = f.U16(kInterval);
  // A single byte, the major revision, so byte order plays no part.
  l.revision = binary[kRevision];
  if (l.revision >= 2) {
    const double exact = f.F64(kExtendedInterval);
    // Rejects infinities, NaN and values that would round past the 16-bit microsecond range. The
    // field then stays 0, which SegyIntervalNs takes as absent.
    if (std::isfinite(exact) && exact > 0.0 && exact < 65535.5) l.extendedIntervalUs = exact;
  }
  return l;
}

std::string SegyFormatName(std::int32_t code) {
  const FormatInfo* f = Format(code);
  std::string name = "SEG-Y sample format " + std::to_string(code);
  if (f != nullptr) name += std::string(" (") + f->words + ")";
  return name;
}

// Must list the same codes as the switch in DecodeSegySamples, which yields zeros for any other.
bool SegyDecodesFormat(std::int32_t code) { return code == 1 || code == 2 || code == 3 || code == 5 || code == 8; }

// The caller must provide n whole samples in the input and room for n floats in the output.
void DecodeSegySamples(const SegyFileLayout& layout, const std::uint8_t* in, std::size_t n, float* out) {
  const bool big = layout.bigEndian;
  for (std::size_t i = 0; i < n; ++i) {
    float value = 0.0f;
    switch (layout.sampleFormat) {
      case 1: {
        const std::uint32_t w = Word(in + 4 * i, big);
        // IbmToIeee expects big-endian bytes, so the word is laid out that way again whatever the
        // file's order.
        const std::uint8_t fileOrder[4] = {static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                                           static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)};
        IbmToIeee(fileOrder, &value, 1);
        break;
      }
      // A float holds 24 significant bits, so integers beyond 16777216 in magnitude may be
      // rounded.
      case 2: value = static_cast<float>(static_cast<std::int32_t>(Word(in + 4 * i, big))); break;
      case 3: value = SegyFields(in + 2 * i, big).I16(0); break;
      case 5: {
        const std::uint32_t w = Word(in + 4 * i, big);
        std::memcpy(&value, &w, 4);
        break;
      }
      case 8: value = static_cast<std::int8_t>(in[i]); break;
      default: break;
    }
    out[i] = value;
  }
}

std::int32_t SegyTraceSampleCount(const SegyFields& trace, const SegyFileLayout& layout) {
  const std::int32_t own = trace.U16(114);
  return own != 0 ? own : layout.samplesPerTrace;
}

std::int32_t SegyTraceChannel(const SegyFields& trace) {
  // Number 1 gives channel 0 and number 2 gives channel 1. Negative numbers also map to 0 here,
  // but SegyTraceProblem refuses them.
  const std::int32_t number = trace.I32(12);
  return number > 0 ? number - 1 : 0;
}

std::string SegyTraceProblem(const SegyFields& trace, const SegyFileLayout& layout, std::uint64_t bytesLeft) {
  const std::int32_t n = SegyTraceSampleCount(trace, layout);
  if (n <= 0) return "a trace gives no sample count, nor does the binary header";
  const std::int32_t number = trace.I32(12);
  if (number < 0 || number > kMaxChannelNumber)
    return "a trace names channel " + std::to_string(number) + ", past the " + std::to_string(kMaxChannelNumber) +
           " a recording holds";
  // Compares whole trace bytes with what is left: 1000 samples of 4 bytes with 3600 left run 400
  // bytes past the end.
  const std::uint64_t bytes = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(layout.sampleBytes);
  if (bytes > bytesLeft)
    return "a trace of " + std::to_string(n) + " samples runs " + std::to_string(bytes - bytesLeft) +
           " bytes past the end of the file";
  return {};
}

// A delay of 125 with scalar -10 is 12.5 ms, and with scalar 10 it is 1250 ms. Working in double
// keeps the fraction and lets -32768 be negated without overflow.
double SegyDelayMs(std::int16_t delay, std::int16_t timeScalar) {
  if (timeScalar > 0) return static_cast<double>(delay) * timeScalar;
  if (timeScalar < 0) return static_cast<double>(delay) / -static_cast<double>(timeScalar);
  return delay;
}

std::uint32_t SegyIntervalNs(std::uint16_t traceIntervalUs, const SegyFileLayout& layout) {
  const std::uint32_t us = traceIntervalUs != 0 ? traceIntervalUs : static_cast<std::uint32_t>(layout.intervalUs);
  const double exact = layout.extendedIntervalUs;
  // The exact interval only refines a matching whole one: 6.51 rounds to 7, so a trace saying 7
  // gets 6510 ns, while a trace saying 8 keeps its own 8000 ns. If no interval is given anywhere
  // the result is 0, which the caller must expect.
  if (exact > 0.0 && (us == 0 || static_cast<std::uint32_t>(std::lround(exact)) == us))
    return static_cast<std::uint32_t>(std::lround(exact * 1000.0));
  return us * 1000u;
}

// A file that gives no measurement system counts as metres.
double SegyMetresPerUnit(const SegyFileLayout& layout) { return layout.measurement == 2 ? 0.3048 : 1.0; }

}  // namespace nerivade
