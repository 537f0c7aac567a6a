#include "recording/SegyHeaders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/SonarDataHeader.h"
#include "recording/SegyConversion.h"

namespace nerivade {
namespace {

template <std::size_t N>
void Be16(std::array<std::uint8_t, N>& b, std::size_t byteNumber, std::int32_t value) {
  // Byte numbers are 1-based, as the format's documents count them.
  const auto v = static_cast<std::uint16_t>(value);
  b[byteNumber - 1] = static_cast<std::uint8_t>(v >> 8);
  b[byteNumber] = static_cast<std::uint8_t>(v);
}

template <std::size_t N>
void Be32(std::array<std::uint8_t, N>& b, std::size_t byteNumber, std::uint32_t v) {
  b[byteNumber - 1] = static_cast<std::uint8_t>(v >> 24);
  b[byteNumber] = static_cast<std::uint8_t>(v >> 16);
  b[byteNumber + 1] = static_cast<std::uint8_t>(v >> 8);
  b[byteNumber + 2] = static_cast<std::uint8_t>(v);
}

// Frequencies are carried in 10 Hz units; the SEG-Y fields are signed 16-bit Hz.
// A sweep above 32,767 Hz saturates there rather than wrapping to a negative
// frequency.
std::int32_t FrequencyHz(std::uint16_t tenHz) { return std::min<std::int32_t>(tenHz * 10, 32767); }

struct CardWord {
  int card;
  int column;
  const char* text;
};

constexpr CardWord kCardWords[] = {
    {1, 1, "C 1 CLIENT:"}, {1, 35, "COMPANY:"}, {1, 65, "CREW NO:"},
    {2, 1, "C 2 LINE:"}, {2, 21, "AREA:"}, {2, 49, "MAP ID:"},
    {3, 1, "C 3 FILE NO:"}, {3, 23, "DAY:"}, {3, 45, "YEAR:"}, {3, 56, "OBSERVER:"},
    {4, 1, "C 4 INSTRUMENT: MFG: Quorvane"}, {4, 32, "MODEL: SB"}, {4, 49, "SERIAL NO:"},
    {5, 1, "C 5 DATA TRACES/RECORD"}, {5, 31, "AUXILIARY TRACES/RECORD"}, {5, 63, "CDF FOLD:"},
    {6, 1, "C 6 SAMPLE INTERVAL:"}, {6, 29, "SAMPLES/TRACE:"}, {6, 49, "BITS/IN:"}, {6, 61, "BYTES SAMPLE: 4"},
    {7, 1, "C 7 RECORDING FORMAT:"}, {7, 29, "FORMAT THIS FILE:"}, {7, 53, "MEASUREMENT SYSTEM:"},
    {8, 1, "C 8 SAMPLE CODE: FLOATING POINT"}, {8, 65, "CORRELATED:"},
    {9, 1, "C 9 GAIN"}, {9, 11, "TYPE: FIXED"},
    {10, 1, "C10 FILTERS:"},
    {11, 1, "C11 SOURCE: TYPE:"}, {11, 29, "NUMBER/POINT:"}, {11, 49, "POINT/INTERVAL:"},
    {12, 1, "C12"}, {12, 9, "PATTERN:"}, {12, 44, "LENGTH:"}, {12, 58, "WIDTH:"},
    {13, 1, "C13 SWEEP: START:"}, {13, 22, "HZ END:"}, {13, 34, "HZ"}, {13, 38, "LENGTH:"}, {13, 50, "MS"},
    {13, 54, "CHANNEL NO:"}, {13, 69, "TYPE:"},
    {14, 1, "C14 TAPER: START LENGTH:"}, {14, 30, "MS"}, {14, 34, "END LENGTH:"}, {14, 52, "MS"}, {14, 56, "TYPE:"},
    {15, 1, "C15 SPREAD: OFFSET:"}, {15, 27, "MAX DISTANCE:"}, {15, 47, "GROUP INTERVAL:"},
    {16, 1, "C16 GEOPHONES: PER GROUP:"}, {16, 30, "SPACING:"}, {16, 42, "FREQUENCY:"}, {16, 56, "MFG:"},
    {16, 69, "MODEL:"},
    {17, 1, "C17"}, {17, 9, "PATTERN:"}, {17, 44, "LENGTH:"}, {17, 58, "WIDTH:"},
    {18, 1, "C18 TRACES SORTED BY: TIME"},
    {19, 1, "C19 AMPLITUDE RECOVERY: NONE"},
    {20, 1, "C20 MAP PROJECTION:"}, {20, 41, "ZONE ID:"}, {20, 55, "COORDINATE UNITS:"},
    {21, 1, "C21 PROCESSING:"}, {22, 1, "C22 PROCESSING:"},
    {40, 1, "C40 END TEXTUAL HEADER"},
};

void PutText(std::array<std::uint8_t, SegyTextHeaderSize>& text, int card, int column, const std::string& s) {
  const std::size_t at = static_cast<std::size_t>(card - 1) * 80 + static_cast<std::size_t>(column - 1);
  const std::size_t room = 80 - static_cast<std::size_t>(column - 1);
  std::memcpy(text.data() + at, s.data(), std::min(s.size(), room));
}

// A value right-aligned in `width` columns; stars when it does not fit, so the
// card keeps its 80 columns.
std::string Fitted(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%*d", width, value);
  std::string s = buffer;
  return s.size() > static_cast<std::size_t>(width) ? std::string(static_cast<std::size_t>(width), '*') : s;
}

}  // namespace

SegyAlignment SegyAlign(std::int32_t startDepth, std::uint32_t intervalNs, std::uint32_t sampleCount) {
  SegyAlignment a;
  // A ping that starts before its transmission (a bad ping or a damaged
  // recording) has no delay a trace can carry.
  if (startDepth < 0) return a;
  // The sample interval in whole microseconds, rounded; below half a
  // microsecond, or beyond the 16-bit field, it cannot be expressed.
  const std::uint64_t s = (static_cast<std::uint64_t>(intervalNs) + 500) / 1000;
  if (s == 0 || s > 32767) return a;
  // The delay of the first sample, as a full-width unsigned product, and in
  // whole milliseconds, rounded; a delay beyond 32.767 s does not fit either.
  const std::uint64_t p = static_cast<std::uint64_t>(startDepth) * intervalNs;
  const std::uint64_t d = (p + 500000) / 1000000;
  if (d > 32767) return a;
  // Both indexes lie within half a millisecond of each other, so the shift
  // stays within 501 samples.
  const auto indexOfWholeMs = static_cast<std::int64_t>((d * 1000 + s / 2) / s);
  const auto firstIndex = static_cast<std::int64_t>((p + s * 500) / (s * 1000));
  std::int64_t shift = firstIndex - indexOfWholeMs;
  if (shift >= -1 && shift <= 1) shift = 0;
  const std::int64_t n = sampleCount;
  std::int64_t count = n + shift;
  if (count <= 20) return a;
  count = std::min<std::int64_t>(count, SegyMaxSamples);
  // Leading zeros and copied samples fill the trace and no more; the copied
  // samples all lie in the message.
  const std::int64_t zeros = std::max<std::int64_t>(shift, 0);
  const std::int64_t dropped = std::max<std::int64_t>(-shift, 0);
  const std::int64_t copied = std::max<std::int64_t>(std::min(n - dropped, count - zeros), 0);
  a.usable = true;
  a.delayMs = static_cast<std::int16_t>(d);
  a.intervalUs = static_cast<std::int16_t>(s);
  a.shift = static_cast<std::int32_t>(shift);
  a.count = static_cast<std::int32_t>(count);
  a.copied = static_cast<std::int32_t>(copied);
  a.intervalNs = intervalNs;
  return a;
}

std::uint16_t SegyRevision(bool ebcdic) { return ebcdic ? 0x0100 : 0x0200; }

std::array<std::uint8_t, SegyTextHeaderSize> SegyTextHeader(const SonarDataHeader& data, bool ebcdic,
                                                            const char* program) {
  std::array<std::uint8_t, SegyTextHeaderSize> text;
  text.fill(' ');
  for (int card = 23; card <= 37; ++card) {
    char label[8];
    std::snprintf(label, sizeof label, "C%d", card);
    PutText(text, card, 1, label);
  }
  for (const CardWord& w : kCardWords) PutText(text, w.card, w.column, w.text);
  PutText(text, 3, 28, Fitted(data.Day, 3));
  PutText(text, 3, 51, Fitted(data.Year, 4));
  PutText(text, 38, 1, std::string("C38 ") + program);
  PutText(text, 39, 1, ebcdic ? "C39 SEG Y REV1" : "C39 SEG-Y_REV2.0");
  if (ebcdic) AsciiToEbcdic(text.data(), text.data(), text.size());
  return text;
}

std::array<std::uint8_t, SegyBinaryHeaderSize> SegyBinaryHeader(const SonarDataHeader& data,
                                                                  const SegyAlignment& alignment,
                                                                  std::int32_t sampleFormat, bool ebcdic) {
  std::array<std::uint8_t, SegyBinaryHeaderSize> b{};
  // Byte numbers below are counted from the start of the file, minus the text header.
  auto be16 = [&b](std::size_t fileByte, std::int32_t v) { Be16(b, fileByte - 3200, v); };
  Be32(b, 3201 - 3200, 0);
  Be32(b, 3205 - 3200, 1);
  Be32(b, 3209 - 3200, 1);
  be16(3213, 1);
  be16(3217, alignment.intervalUs);
  be16(3219, alignment.intervalUs);
  be16(3221, alignment.count);
  be16(3223, alignment.count);
  be16(3225, sampleFormat);
  be16(3227, 1);
  be16(3229, 1);
  be16(3231, 1);
  be16(3233, FrequencyHz(data.StartFreq10Hz));
  be16(3235, FrequencyHz(data.EndFreq10Hz));
  be16(3237, data.SweepLengthMS);
  be16(3239, 1);
  be16(3255, 1);
  be16(3501, SegyRevision(ebcdic));
  if (!ebcdic) {
    // Revision 2's extended interval: 6.51 us stays 6.51, where bytes
    // 3217-3218 can only say 7.
    const double exact = alignment.intervalNs / 1000.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &exact, sizeof bits);
    for (int i = 0; i < 8; ++i) b[3273 - 3201 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  }
  return b;
}

std::array<std::uint8_t, SegyTraceHeaderSize> SegyTraceHeader(const SonarDataHeader& data,
                                                               const SegyAlignment& alignment,
                                                               std::int32_t traceCounter) {
  std::array<std::uint8_t, SegyTraceHeaderSize> t{};
  Be32(t, 1, static_cast<std::uint32_t>(traceCounter));
  Be32(t, 5, static_cast<std::uint32_t>(traceCounter));
  Be32(t, 9, data.PingNumber);
  Be32(t, 13, static_cast<std::uint32_t>(data.ChannelNumber + 1));
  Be16(t, 29, 1);
  Be16(t, 31, 1);
  Be16(t, 33, 1);
  Be16(t, 35, 1);
  // The towfish depth in the layout that files written earlier and other
  // writers' readers expect: its low 16 bits little-endian in bytes 49-50,
  // its high 16 bits big-endian in bytes 51-52.
  const auto depth = static_cast<std::uint32_t>(data.DepthmM);
  t[48] = static_cast<std::uint8_t>(depth);
  t[49] = static_cast<std::uint8_t>(depth >> 8);
  Be16(t, 51, static_cast<std::int32_t>(depth >> 16));
  Be16(t, 69, -1000);
  std::int32_t scalar = 0;
  std::int32_t groupX = 0;
  std::int32_t groupY = 0;
  std::int32_t units = 0;
  switch (data.CoordUnits) {
    case 1:
    case 3:
      scalar = data.CoordUnits == 1 ? -1000 : -10;
      groupX = data.GroupCoordX;
      groupY = data.GroupCoordY;
      units = 1;
      break;
    case 2:
      scalar = -100;
      groupX = static_cast<std::int32_t>(data.GroupCoordX * 0.6);
      groupY = static_cast<std::int32_t>(data.GroupCoordY * 0.6);
      units = 2;
      break;
    default:
      break;
  }
  Be16(t, 71, scalar);
  Be32(t, 73, static_cast<std::uint32_t>(groupX));
  Be32(t, 77, static_cast<std::uint32_t>(groupY));
  Be32(t, 81, static_cast<std::uint32_t>(groupX));
  Be32(t, 85, static_cast<std::uint32_t>(groupY));
  Be16(t, 89, units);
  Be16(t, 109, alignment.delayMs);
  Be16(t, 115, alignment.count);
  Be16(t, 117, alignment.intervalUs);
  Be16(t, 119, 1);
  Be16(t, 121, 1);
  Be16(t, 125, 1);
  Be16(t, 127, FrequencyHz(data.StartFreq10Hz));
  Be16(t, 129, FrequencyHz(data.EndFreq10Hz));
  Be16(t, 131, data.SweepLengthMS);
  Be16(t, 133, 1);
  Be16(t, 157, data.Year);
  Be16(t, 159, data.Day);
  Be16(t, 161, data.Hour);
  Be16(t, 163, data.Minute);
  Be16(t, 165, data.Second);
  Be16(t, 167, 2);
  Be16(t, 233, data.MarkNumber);
  t[234] = static_cast<std::uint8_t>(data.MSB1 >> 12);
  std::uint32_t kp = 0;
  std::memcpy(&kp, &data.KP, 4);
  Be32(t, 237, kp);
  return t;
}

void SwapTraceHeader(std::uint8_t* header, bool keepExtra) {
  // Last byte numbers of the 32-bit and 16-bit fields this program uses.
  // Bytes 49-52 are two 16-bit fields, not one 32-bit field (see the trace
  // header's depth).
  static constexpr int k32[] = {4, 8, 12, 16, 76, 80, 84, 88, 240};
  static constexpr int k16[] = {30,  32,  34,  36,  52,  70,  72,  90,  110, 116, 118, 120, 122, 126,
                                128, 130, 132, 134, 142, 158, 160, 162, 164, 166, 168, 234};
  for (int last : k32) {
    std::uint8_t* f = header + last - 4;
    std::swap(f[0], f[3]);
    std::swap(f[1], f[2]);
  }
  for (int last : k16) {
    if (keepExtra && (last == 52 || last == 110 || last == 234)) continue;
    std::swap(header[last - 2], header[last - 1]);
  }
}

}  // namespace nerivade
