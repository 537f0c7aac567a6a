#pragma once
// A reader of the published SEG-Y layout as an independent reader walks it,
// written from the format's documents and not from this program's writer:
// the revision in the binary header decides how the text cards are decoded
// (EBCDIC before revision 2; from revision 2 the cards may be ASCII, known by
// their first byte), every header field is big-endian, the binary header's
// sample interval must agree with the traces', and each trace's length comes
// from the binary header unless the revision allows traces of their own
// length. The tests check with it that a written file reads as written.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace nerivade::test {

struct SegyLayoutTrace {
  std::int32_t sequenceInLine = 0;
  std::int32_t sequenceInFile = 0;
  std::int32_t fieldRecord = 0;
  std::int32_t traceInRecord = 0;
  std::int32_t sourceDepth = 0;  // bytes 49-52 as one big-endian field
  std::int16_t depthScalar = 0;
  std::int16_t delayMs = 0;
  std::uint16_t samples = 0;
  std::uint16_t intervalUs = 0;
  std::vector<double> values;
};

struct SegyLayout {
  std::string text;             // the 3200 card characters, decoded
  int revisionMajor = 0;        // byte 3501
  int revisionMinor = 0;        // byte 3502
  std::uint16_t intervalUs = 0;
  std::uint16_t samplesPerTrace = 0;
  std::uint16_t formatCode = 0;
  std::uint16_t fixedLength = 0;
  std::vector<SegyLayoutTrace> traces;
  std::string error;  // empty when the whole file read
  std::string Card(int n) const { return text.substr(static_cast<std::size_t>(n - 1) * 80, 80); }
};

namespace segy_layout {

inline std::int32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>((std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
                                   (std::uint32_t{b[at + 2]} << 8) | b[at + 3]);
}
inline std::uint16_t BeU16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// The printable EBCDIC characters the cards use (code page 037), as the
// format's documents list them.
inline char FromEbcdic(std::uint8_t c) {
  if (c == 0x40) return ' ';
  if (c >= 0xF0 && c <= 0xF9) return static_cast<char>('0' + (c - 0xF0));
  if (c >= 0xC1 && c <= 0xC9) return static_cast<char>('A' + (c - 0xC1));
  if (c >= 0xD1 && c <= 0xD9) return static_cast<char>('J' + (c - 0xD1));
  if (c >= 0xE2 && c <= 0xE9) return static_cast<char>('S' + (c - 0xE2));
  if (c >= 0x81 && c <= 0x89) return static_cast<char>('a' + (c - 0x81));
  if (c >= 0x91 && c <= 0x99) return static_cast<char>('j' + (c - 0x91));
  if (c >= 0xA2 && c <= 0xA9) return static_cast<char>('s' + (c - 0xA2));
  switch (c) {
    case 0x4B: return '.';
    case 0x4D: return '(';
    case 0x5D: return ')';
    case 0x4E: return '+';
    case 0x60: return '-';
    case 0x61: return '/';
    case 0x6B: return ',';
    case 0x6D: return '_';
    case 0x7A: return ':';
    case 0x7E: return '=';
    default: return '?';
  }
}

// IBM single precision: sign, 7-bit excess-64 exponent of 16, 24-bit fraction.
inline double FromIbm(std::uint32_t w) {
  const double fraction = static_cast<double>(w & 0x00FFFFFF) / 16777216.0;
  const int exponent = static_cast<int>((w >> 24) & 0x7F) - 64;
  const double v = fraction * std::pow(16.0, exponent);
  return (w & 0x80000000u) ? -v : v;
}

}  // namespace segy_layout

inline SegyLayout ReadSegyLayout(std::span<const std::uint8_t> file) {
  using namespace segy_layout;
  SegyLayout out;
  if (file.size() < 3600) {
    out.error = "no file header";
    return out;
  }
  const std::span<const std::uint8_t> binary = file.subspan(3200, 400);
  out.revisionMajor = binary[300];
  out.revisionMinor = binary[301];
  out.intervalUs = BeU16(binary, 16);
  out.samplesPerTrace = BeU16(binary, 20);
  out.formatCode = BeU16(binary, 24);
  out.fixedLength = BeU16(binary, 302);
  const bool ascii = out.revisionMajor >= 2 && file[0] == 'C';
  for (std::size_t i = 0; i < 3200; ++i) out.text += ascii ? static_cast<char>(file[i]) : FromEbcdic(file[i]);
  for (int card = 1; card <= 40; ++card) {
    if (out.Card(card)[0] != 'C') {
      out.error = "card " + std::to_string(card) + " does not begin with C";
      return out;
    }
  }
  if (out.formatCode != 1 && out.formatCode != 5) {
    out.error = "sample format " + std::to_string(out.formatCode);
    return out;
  }
  // Traces of their own length need revision 1 or later and a clear
  // fixed-length flag.
  const bool ownLength = out.revisionMajor >= 1 && out.fixedLength == 0;
  std::size_t at = 3600;
  while (at < file.size()) {
    if (file.size() - at < 240) {
      out.error = "trace header cut short";
      return out;
    }
    const std::span<const std::uint8_t> h = file.subspan(at, 240);
    SegyLayoutTrace t;
    t.sequenceInLine = Be32(h, 0);
    t.sequenceInFile = Be32(h, 4);
    t.fieldRecord = Be32(h, 8);
    t.traceInRecord = Be32(h, 12);
    t.sourceDepth = Be32(h, 48);
    t.depthScalar = static_cast<std::int16_t>(BeU16(h, 68));
    t.delayMs = static_cast<std::int16_t>(BeU16(h, 108));
    t.samples = BeU16(h, 114);
    t.intervalUs = BeU16(h, 116);
    if (t.intervalUs != out.intervalUs) {
      out.error = "trace " + std::to_string(out.traces.size() + 1) + " interval " + std::to_string(t.intervalUs) +
                  " us where the file says " + std::to_string(out.intervalUs);
      return out;
    }
    const std::size_t n = ownLength ? t.samples : out.samplesPerTrace;
    if (!ownLength && t.samples != out.samplesPerTrace) {
      out.error = "trace " + std::to_string(out.traces.size() + 1) + " of another length in a fixed-length file";
      return out;
    }
    at += 240;
    if (file.size() - at < 4 * n) {
      out.error = "trace samples cut short";
      return out;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const auto w = static_cast<std::uint32_t>(Be32(file, at + 4 * i));
      if (out.formatCode == 1) {
        t.values.push_back(FromIbm(w));
      } else {
        float f = 0;
        std::memcpy(&f, &w, 4);
        t.values.push_back(f);
      }
    }
    at += 4 * n;
    out.traces.push_back(std::move(t));
  }
  return out;
}

}  // namespace nerivade::test
