#pragma once
// SEG-Y files as other programs write them, built byte by byte from the
// published layout (not by this suite's exporter), one layout per row of
// the players' tables: the textual header's cards, the binary header in
// either byte order, extended textual headers, and a few traces of known
// samples in any of the common sample formats.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace nerivade::test {

struct SegyTestLayout {
  enum Text { EbcdicC1, AsciiC01, Blank, Zeros };
  Text text = EbcdicC1;
  int format = 5;
  bool bigEndian = true;
  bool orderConstant = false;      // the revision-2 byte order constant, bytes 3297-3300
  int extendedHeaders = 0;         // bytes 3505-3506 (-1: a variable count)
  bool countInBinaryOnly = false;  // trace bytes 115-116 left 0
  int traceNumber = 2;             // bytes 13-16: the second channel
  int measurement = 1;             // 1 metres, 2 feet
  int timeScalar = 0;              // trace bytes 215-216
  int lyingTrace = -1;             // this trace claims 30000 samples
  std::size_t leadingBytes = 0;    // bytes before the textual header
  bool empty = false;              // a file of no bytes at all
};

// A row of a player's table: a layout other writers use, and what playing it
// gives in that player.
struct SegyPlayRow {
  const char* name;
  SegyTestLayout layout;
  int traces;          // played
  int channel;
  double delayMs;      // of the first sample
  const char* reason;  // in the problem the page shows; null: none
};

// The usual layout with the row's change made to it.
template <class Change>
SegyTestLayout SegyLayoutWith(Change change) {
  SegyTestLayout l;
  change(l);
  return l;
}

// The samples every trace carries: negative ones included, all exact in
// every format (8-bit ones too).
inline const std::vector<int>& SegyTestSamples() {
  static const std::vector<int> values = {-100, -3, -1, 0, 1, 2, 50, 127};
  return values;
}
constexpr int kSegyTestTraces = 3;
constexpr int kSegyTestIntervalUs = 100;
constexpr int kSegyTestDelay = 5;        // trace bytes 109-110
constexpr int kSegyTestFirstPing = 10;   // field record number of the first trace
constexpr int kSegyTestGroupX = 32808;   // group X with coordinate scalar -100
constexpr int kSegyTestDepth = 1000;     // source depth with elevation scalar -100

class SegyBytes {
 public:
  explicit SegyBytes(bool big) : big_(big) {}
  void Put16(std::size_t at, int v) {
    Grow(at + 2);
    const auto u = static_cast<std::uint16_t>(v);
    b[at + (big_ ? 0 : 1)] = static_cast<std::uint8_t>(u >> 8);
    b[at + (big_ ? 1 : 0)] = static_cast<std::uint8_t>(u);
  }
  void Put32(std::size_t at, std::uint32_t v) {
    Grow(at + 4);
    for (int i = 0; i < 4; ++i)
      b[at + static_cast<std::size_t>(big_ ? i : 3 - i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
  void Grow(std::size_t size) {
    if (b.size() < size) b.resize(size, 0);
  }
  std::vector<std::uint8_t> b;

 private:
  bool big_;
};

// An IBM single of an integer, by the layout's definition: sign, a power of
// 16 biased by 64, a 24-bit fraction below 1.
inline std::uint32_t SegyTestIbm(int v) {
  if (v == 0) return 0;
  std::uint32_t sign = v < 0 ? 0x80000000u : 0;
  double m = std::fabs(static_cast<double>(v));
  int e = 0;
  while (m >= 1.0) {
    m /= 16.0;
    ++e;
  }
  const auto fraction = static_cast<std::uint32_t>(m * 16777216.0);
  return sign | (static_cast<std::uint32_t>(e + 64) << 24) | fraction;
}

inline std::vector<std::uint8_t> SegyTestFile(const SegyTestLayout& l) {
  if (l.empty) return {};
  SegyBytes f(l.bigEndian);
  f.Grow(l.leadingBytes);
  for (std::size_t i = 0; i < l.leadingBytes; ++i) f.b[i] = static_cast<std::uint8_t>(0x11 + i % 7);
  const std::size_t text = l.leadingBytes;
  f.Grow(text + 3600);
  for (int card = 0; card < 40; ++card) {
    std::uint8_t* c = f.b.data() + text + 80 * card;
    char label[8];
    std::snprintf(label, sizeof label, l.text == SegyTestLayout::AsciiC01 ? "C%02d" : "C%2d", card + 1);
    switch (l.text) {
      case SegyTestLayout::EbcdicC1: {
        // EBCDIC: 'C' C3, blank 40, digits F0-F9.
        std::memset(c, 0x40, 80);
        for (int i = 0; label[i] != 0; ++i)
          c[i] = label[i] == 'C' ? 0xC3 : label[i] == ' ' ? 0x40 : static_cast<std::uint8_t>(0xF0 + label[i] - '0');
        c[10] = 0x6A;  // a broken bar in the free text, as some writers leave it
        break;
      }
      case SegyTestLayout::AsciiC01:
        std::memset(c, ' ', 80);
        std::memcpy(c, label, 3);
        break;
      case SegyTestLayout::Blank:
        std::memset(c, ' ', 80);
        break;
      case SegyTestLayout::Zeros:
        break;
    }
  }
  const std::size_t bin = text + 3200;
  f.Put16(bin + 16, kSegyTestIntervalUs);
  f.Put16(bin + 20, static_cast<int>(SegyTestSamples().size()));
  f.Put16(bin + 24, l.format);
  f.Put16(bin + 54, l.measurement);
  if (l.orderConstant) f.Put32(bin + 96, 0x01020304);
  f.b[bin + 300] = 1;  // revision 1
  f.Put16(bin + 304, l.extendedHeaders);
  std::size_t at = bin + 400;
  for (int e = 0; e < l.extendedHeaders; ++e) {
    f.Grow(at + 3200);
    std::memset(f.b.data() + at, 0x40, 3200);
    at += 3200;
  }
  const std::size_t bytes = l.format == 3 ? 2 : l.format == 8 ? 1 : 4;
  for (int t = 0; t < kSegyTestTraces; ++t) {
    const std::size_t h = at;
    f.Grow(h + 240);
    f.Put32(h + 0, static_cast<std::uint32_t>(t + 1));
    f.Put32(h + 8, static_cast<std::uint32_t>(kSegyTestFirstPing + t));
    f.Put32(h + 12, static_cast<std::uint32_t>(l.traceNumber));
    f.Put16(h + 28, 1);
    f.Put32(h + 48, kSegyTestDepth);
    f.Put16(h + 68, -100);
    f.Put16(h + 70, -100);
    f.Put32(h + 80, kSegyTestGroupX);
    f.Put16(h + 88, 1);
    f.Put16(h + 108, kSegyTestDelay);
    f.Put16(h + 114, l.countInBinaryOnly ? 0 : static_cast<int>(SegyTestSamples().size()));
    if (t == l.lyingTrace) f.Put16(h + 114, 30000);
    f.Put16(h + 116, kSegyTestIntervalUs);
    f.Put16(h + 156, 2024);
    f.Put16(h + 214, l.timeScalar);
    at = h + 240;
    for (int v : SegyTestSamples()) {
      switch (l.format) {
        case 1: f.Put32(at, SegyTestIbm(v)); break;
        case 3: f.Put16(at, v); break;
        case 8: f.Grow(at + 1); f.b[at] = static_cast<std::uint8_t>(static_cast<std::int8_t>(v)); break;
        case 5: {
          const float x = static_cast<float>(v);
          std::uint32_t w = 0;
          std::memcpy(&w, &x, 4);
          f.Put32(at, w);
          break;
        }
        default: f.Put32(at, static_cast<std::uint32_t>(v)); break;
      }
      at += bytes;
    }
  }
  return f.b;
}

}  // namespace nerivade::test
