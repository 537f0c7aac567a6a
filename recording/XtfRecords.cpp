/*
 * Turns a sonar data header and a small context into the fixed-layout headers of an XTF file, with
 * each value written at its byte offset. The ping and channel builders start from a zeroed array
 * and the file header builder clears its buffer first, so a field that is not written reads as
 * zero. Nothing is kept between calls. The ping and channel headers of one record need the same
 * context, because the channel count and the revision option shape both.
 */
#include "recording/XtfRecords.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "core/LittleEndian.h"
#include "core/SonarDataHeader.h"
#include "recording/XTFFormat.h"

namespace nerivade {
namespace {

// Goes through the bit pattern and writes the low half first, so the eight bytes come out
// little-endian whatever the host's order.
void LeDouble(std::span<std::uint8_t> b, std::size_t at, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  LeWrite32(b, at, static_cast<std::uint32_t>(bits));
  LeWrite32(b, at + 4, static_cast<std::uint32_t>(bits >> 32));
}

// Cuts the string at `room` bytes and adds no terminator. A shorter string ends in the zeros
// already in the buffer, so the buffer must be cleared beforehand.
void PutString(std::span<std::uint8_t> b, std::size_t at, std::size_t room, const std::string& s) {
  std::memcpy(b.data() + at, s.data(), std::min(s.size(), room));
}

// Units 2 divide by 60 minutes times 10000: 32400000 becomes 54.0 degrees. Unknown units pass the
// value through unscaled.
double Coordinate(std::int32_t value, std::int16_t units) {
  switch (units) {
    case 1: return value / 1000.0;
    case 2: return value / 600000.0;  // 1/10000 minute of arc to degrees
    case 3: return value / 10.0;
    default: return value;
  }
}

// `h` is the whole file header. Index 0 starts at byte 256 and index 1 at 384; the offsets below
// count from that start.
void PutChanInfo(std::span<std::uint8_t> h, int index, std::uint8_t type, std::uint32_t samples,
                 const std::string& name, float frequencyKHz) {
  auto c = h.subspan(256 + static_cast<std::size_t>(index) * XtfChanInfoSize, XtfChanInfoSize);
  c[0] = type;
  LeWrite16(c, 2, 1);   // CorrectionFlags
  LeWrite16(c, 6, 2);   // BytesPerSample
  LeWrite32(c, 8, samples);
  PutString(c, 12, 15, name);
  LeWriteFloat(c, 28, 5.0f);
  LeWriteFloat(c, 32, frequencyKHz);
  LeWriteFloat(c, 36, 0.3f);
  if (type != 0) {
    LeWriteFloat(c, 40, 30.0f);
    LeWriteFloat(c, 44, 50.0f);
  }
}

// The format must hold exactly one floating-point conversion. Longer results are cut at 63
// characters.
std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string FormatInt(const char* format, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

// The inputs count in units of 10 Hz: 40000 and 42000 average to 41000, which is 410 kHz. The file
// header takes a result of 0 as frequency unknown.
float XtfCentreFrequency(const SonarDataHeader& data) {
  return static_cast<float>((data.StartFrequency10Hz() + data.EndFrequency10Hz()) / 2.0 / 100.0);
}

// The first ping stands for the whole file: its sample count, frequencies and coordinate units go
// into the header and are not revised by later pings.
void XtfBuildFileHeader(XTFFormat& format, std::int32_t kind, const SonarDataHeader& first,
                        const XtfFileContext& context) {
  std::span<std::uint8_t> h(format.Header);
  std::fill(h.begin(), h.end(), std::uint8_t{0});
  h[0] = 123;  // FileFormat
  h[1] = 1;    // SystemType
  PutString(h, 2, 8, "Nerivade");
  PutString(h, 10, 8, "750");
  PutString(h, 18, 16, "sonar.exe");
  LeWrite16(h, 34, 24);
  const float centre = XtfCentreFrequency(first);
  const std::uint32_t samples = first.SampleCount();
  const char* note = "SN: %d  Sidescan data";
  std::uint16_t channels = 2;
  // An unknown frequency wins over a configured pulse, so the fallback names appear even when a
  // pulse is known. "Starboard %4.0f" gives 14 characters for 410 kHz, within the 15 that
  // PutChanInfo keeps.
  auto namedByFrequency = [&](const char* fallbackPort, const char* fallbackStarboard, float fallbackKHz) {
    if (centre == 0.0f) {
      PutChanInfo(h, 0, 1, samples, fallbackPort, fallbackKHz);
      PutChanInfo(h, 1, 2, samples, fallbackStarboard, fallbackKHz);
    } else if (context.pulseId) {
      const std::string name = FormatInt("PulseID: %d", *context.pulseId);
      PutChanInfo(h, 0, 1, samples, name, centre);
      PutChanInfo(h, 1, 2, samples, name, centre);
    } else {
      PutChanInfo(h, 0, 1, samples, Format("Port  %4.0f", centre), centre);
      PutChanInfo(h, 1, 2, samples, Format("Starboard %4.0f", centre), centre);
    }
  };
  switch (kind) {
    case 1:
      note = "SN: %d  Kald-DYL data";
      namedByFrequency("port 270", "starboard 270", 270.0f);
      break;
    case 7:
      namedByFrequency("port low", "starboard low", 75.0f);
      break;
    case 8:
      namedByFrequency("port high", "starboard high", 410.0f);
      break;
    // The one kind with a single channel. Its description sits at index 0, the number
    // XtfChannelHeader gives a one-channel record.
    case 9:
      note = "SN: %d  SB data";
      channels = 1;
      PutChanInfo(h, 0, 0, samples, "subbottom", centre);
      break;
    // A kind not listed above is also described as a port and starboard pair.
    case 11:
    default:
      note = "SN: %d  SS data";
      PutChanInfo(h, 0, 1, samples, "port", centre == 0.0f ? 120.0f : centre);
      PutChanInfo(h, 1, 2, samples, "starboard", centre == 0.0f ? 120.0f : centre);
      break;
  }
  PutString(h, 36, 63, FormatInt(note, context.serialNumber));
  PutString(h, 100, 63, context.fileName);
  // XTF uses 3 for latitude and longitude; units 2 are the ones Coordinate turns into degrees.
  LeWrite16(h, 164, first.CoordUnits == 2 ? 3 : 0);
  LeWrite16(h, 166, channels);
  LeWrite16(h, 182, 0xC8B1);
  format.Kind = kind;
  format.BuiltKind = kind;
}

// Copies the channel count and record length from the context unchecked, so the caller must have
// settled both before this call.
std::array<std::uint8_t, XtfPingHeaderSize> XtfPingHeader(const SonarDataHeader& d, const XtfPingContext& c) {
  std::array<std::uint8_t, XtfPingHeaderSize> bytes{};
  std::span<std::uint8_t> h(bytes);
  // 45296789 ms gives 4529678 hundredths, of which the last two digits, 78, are the part within
  // the second.
  const auto hundredths = static_cast<std::uint8_t>((d.MillisecondsToday / 10) % 100);
  LeWrite16(h, 0, 0xFACE);
  LeWrite16(h, 4, c.numChannels);
  LeWrite32(h, 10, c.recordBytes);
  LeWrite16(h, 14, d.Year);
  h[16] = c.month;
  h[17] = c.day;
  h[18] = static_cast<std::uint8_t>(d.Hour);
  h[19] = static_cast<std::uint8_t>(d.Minute);
  h[20] = static_cast<std::uint8_t>(d.Second);
  h[21] = hundredths;
  LeWrite16(h, 22, d.Day);
  LeWriteI32(h, 24, c.eventNumber);
  LeWrite32(h, 28, d.PingNumber);
  // The ping's own sound speed counts only when its validity flag is set. XTF stores half the
  // speed to allow for two-way travel, so 1500 m/s is written as 750.
  const float soundSpeed = (d.ValidityFlags & ValiditySoundSpeed) != 0 ? d.SoundSpeed : c.waterSoundSpeed;
  LeWriteFloat(h, 32, 0.5f * soundSpeed);
  LeWriteFloat(h, 64, d.WaterTemperature / 10.0f);
  LeWriteFloat(h, 68, d.PressurePSI1000 / 1000.0f);
  const auto speed = static_cast<float>(d.SpeedKnots());
  LeWriteFloat(h, 120, speed);
  LeWriteFloat(h, 124, static_cast<float>(d.CourseDegrees()));
  // One position serves both the ship fields at 128 and the sensor fields at 160, Y before X in
  // each.
  const double y = Coordinate(d.GroupCoordY, d.CoordUnits);
  const double x = Coordinate(d.GroupCoordX, d.CoordUnits);
  LeDouble(h, 128, y);
  LeDouble(h, 136, x);
  h[148] = static_cast<std::uint8_t>(d.NMEAHour);
  h[149] = static_cast<std::uint8_t>(d.NMEAMinute);
  h[150] = static_cast<std::uint8_t>(d.NMEASecond);
  LeWriteFloat(h, 152, speed);
  LeWriteFloat(h, 156, d.KP);
  LeDouble(h, 160, y);
  LeDouble(h, 168, x);
  LeWrite16(h, 176, 100);
  // With the revision option the division truncates and the lost digit goes to byte 249: 1237
  // gives 123 and 70. Otherwise it rounds, to 124.
  LeWriteI16(h, 182, static_cast<std::int16_t>(c.revisionOption ? d.CableOut / 10 : (d.CableOut + 5) / 10));
  LeWriteFloat(h, 184, static_cast<float>(d.NMEAAntennaeR / 100) + d.LaybackFloat);
  LeWriteFloat(h, 192, d.DepthmM / 1000.0f);
  const float altitude = d.Altitude < 0 ? 0.0f : d.Altitude / 1000.0f;
  LeWriteFloat(h, 196, altitude);
  LeWriteFloat(h, 200, altitude);
  // Angles are binary fractions of a half turn: 8192 is 45 degrees.
  LeWriteFloat(h, 204, d.Pitch * 180.0f / 32768.0f);
  LeWriteFloat(h, 208, d.Roll * 180.0f / 32768.0f);
  LeWriteFloat(h, 212, d.Heading100Degrees / 100.0f);
  // Samples times interval gives milliseconds, and speed / 2000 gives metres per millisecond of
  // two-way travel: 100 samples of 20000 ns at 1500 m/s make 1.5 m.
  LeWriteFloat(h, 216, static_cast<float>(c.waterSoundSpeed / 2000.0 *
                                          (d.HeaveCompensationSamples * static_cast<double>(d.SampleIntervalInNS) /
                                           1000000.0)));
  // The sonar keeps the attitude and fix ages in the low two bytes of Reserved3A.
  LeWriteI32(h, 224, static_cast<std::int8_t>(static_cast<std::uint32_t>(d.Reserved3A) >> 8));
  // The cast to a signed byte keeps negative ages: 0xF6 is written as -10.
  LeWriteI32(h, 232, static_cast<std::int8_t>(static_cast<std::uint32_t>(d.Reserved3A)));
  h[236] = static_cast<std::uint8_t>(d.Hour);
  h[237] = static_cast<std::uint8_t>(d.Minute);
  h[238] = static_cast<std::uint8_t>(d.Second);
  h[239] = hundredths;
  if (c.revisionOption) h[249] = static_cast<std::uint8_t>((d.CableOut % 10) * 10);
  return bytes;
}

// `samplesWritten` is the number of samples stored in the file; the ranges and times below use the
// ping's own count.
std::array<std::uint8_t, XtfChannelHeaderSize> XtfChannelHeader(const SonarDataHeader& d, const XtfPingContext& c,
                                                                  std::uint32_t samplesWritten) {
  std::array<std::uint8_t, XtfChannelHeaderSize> bytes{};
  std::span<std::uint8_t> h(bytes);
  // The channel's place among the file header's channel descriptions, so a
  // reader finds the description of every channel a ping names: in a pair
  // the side (0 port, 1 starboard); a one-channel record (sub-bottom, one
  // channel per file) is the file's only channel, 0.
  LeWrite16(h, 0, c.numChannels == 1 ? 0 : static_cast<std::uint16_t>(d.ChannelNumber & 1));
  // Held as doubles because the product can pass 32 bits: 10000 samples of 500000 ns are already
  // 5000000000 ns.
  const double n = d.SampleCount();
  const double interval = d.SampleIntervalInNS;
  LeWriteFloat(h, 4, static_cast<float>(c.waterSoundSpeed / 2000.0 * (n * interval / 1000000.0)));
  LeWriteFloat(h, 12, static_cast<float>(d.StartDepth * interval / 1e9));
  LeWriteFloat(h, 16, static_cast<float>(n * interval / 1e9));
  const double start = d.StartFrequency10Hz();
  const double end = d.EndFrequency10Hz();
  LeWrite16(h, 26, static_cast<std::uint16_t>(std::lround((start + end) / 200.0)));
  // Bandwidth in kHz, negative for a falling sweep: 42000 down to 40000 gives -20, stored as
  // 0xFFEC.
  LeWrite16(h, 32, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround((end - start) / 100.0))));
  LeWrite32(h, 42, samplesWritten);
  if (c.revisionOption) LeWriteI16(h, 58, d.WeightingFactor);
  return bytes;
}

}  // namespace nerivade
