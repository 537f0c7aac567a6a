#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "recording/SegyConversion.h"
#include "recording/SegyHeaders.h"
#include "recording/StorageDataProcessor.h"
#include "recording/StoragePlayback.h"
#include "recording/XtfRecords.h"
#include "recording/tests/RecordingTestSupport.h"
#include "recording/tests/XtfLayoutReader.h"

namespace nerivade {
namespace {

using test::Bytes;

std::int32_t Be16(const Bytes& b, std::size_t at) { return static_cast<std::int16_t>((b[at] << 8) | b[at + 1]); }
std::int32_t Be32(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>((std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
                                   (std::uint32_t{b[at + 2]} << 8) | b[at + 3]);
}

TEST(SegyAlignment, ShiftsToWholeMilliseconds) {
  struct Case {
    std::int32_t startDepth;
    std::uint32_t intervalNs;
    std::uint32_t samples;
    bool usable;
    std::int32_t delayMs, shift, count, copied;
  };
  const Case cases[] = {
      {615, 20000, 1000, true, 12, 15, 1015, 1000},     // 12.3 ms begins with 15 zeros at 12 ms
      {0, 20000, 1000, true, 0, 0, 1000, 1000},
      {51, 20000, 1000, true, 1, 0, 1000, 1000},         // a difference of one sample is left
      {100, 20000, 40000, true, 2, 0, 32766, 32766},     // capped
      {0, 20000, 20, false, 0, 0, 0, 0},                 // 20 samples or fewer
      {0, 400, 1000, false, 0, 0, 0, 0},                 // an interval below 0.5 us
      {-1, 20000, 1000, false, 0, 0, 0, 0},              // before the ping
      {-615, 20000, 1000, false, 0, 0, 0, 0},
      {INT32_MIN, 20000, 1000, false, 0, 0, 0, 0},
      {1638374, 20000, 1000, true, 32767, 24, 1024, 1000},  // 32.76748 s: the last delay that fits
      {1638375, 20000, 1000, false, 0, 0, 0, 0},         // 32.7675 s rounds to 32768 ms
      {INT32_MAX, 4000000, 1000, false, 0, 0, 0, 0},
      {0, 32767000, 1000, true, 0, 0, 1000, 1000},       // the longest interval the field holds
      {0, 32767500, 1000, false, 0, 0, 0, 0},
      {0, UINT32_MAX, 1000, false, 0, 0, 0, 0},
      {615, 20000, 40000, true, 12, 15, 32766, 32751},   // capped after leading zeros
  };
  for (const Case& c : cases) {
    const SegyAlignment a = SegyAlign(c.startDepth, c.intervalNs, c.samples);
    EXPECT_EQ(a.usable, c.usable) << c.startDepth;
    if (!c.usable) continue;
    EXPECT_EQ(a.delayMs, c.delayMs) << c.startDepth;
    EXPECT_EQ(a.shift, c.shift) << c.startDepth;
    EXPECT_EQ(a.count, c.count) << c.startDepth;
    EXPECT_EQ(a.copied, c.copied) << c.startDepth;
  }
}

// Whatever a header claims, a usable alignment fits its trace and its message.
TEST(SegyAlignment, AlwaysFitsTheTraceAndTheMessage) {
  const std::int32_t depths[] = {INT32_MIN, -100000, -1, 0, 1, 51, 615, 99999, 1638375, 1638400, INT32_MAX};
  const std::uint32_t intervals[] = {1, 499, 500, 1499, 20000, 1000001, 32767499, 32767500, UINT32_MAX};
  const std::uint32_t counts[] = {0, 21, 50, 1000, 32766, 40000, 1048575};
  for (std::int32_t depth : depths) {
    for (std::uint32_t interval : intervals) {
      for (std::uint32_t n : counts) {
        const SegyAlignment a = SegyAlign(depth, interval, n);
        if (!a.usable) continue;
        SCOPED_TRACE(testing::Message() << depth << " " << interval << " " << n);
        EXPECT_GT(a.count, 20);
        EXPECT_LE(a.count, SegyMaxSamples);
        EXPECT_GE(a.copied, 0);
        EXPECT_LE(std::max(a.shift, 0) + a.copied, a.count);
        EXPECT_LE(static_cast<std::int64_t>(std::max(-a.shift, 0)) + a.copied, static_cast<std::int64_t>(n));
        EXPECT_GE(a.delayMs, 0);
        EXPECT_GT(a.intervalUs, 0);
      }
    }
  }
}

TEST(SegyHeaders, IntervalsFrequenciesAndTheDepthLayout) {
  SonarDataHeader d;
  d.SampleIntervalInNS = 20600;  // 20.6 us
  d.StartFreq10Hz = 4000;        // 40 kHz: beyond the signed 16-bit field
  d.EndFreq10Hz = 3276;
  d.DepthmM = 0x0102A3B4;
  const SegyAlignment a = SegyAlign(0, d.SampleIntervalInNS, 100);
  ASSERT_TRUE(a.usable);
  const auto binary = SegyBinaryHeader(d, a, 1, true);
  const Bytes b(binary.begin(), binary.end());
  EXPECT_EQ(Be16(b, 16), 21);     // binary header: rounded, as the traces
  EXPECT_EQ(Be16(b, 18), 21);
  EXPECT_EQ(Be16(b, 300), 0x0100);  // revision 1 with EBCDIC cards
  const auto asciiBinary = SegyBinaryHeader(d, a, 1, false);
  EXPECT_EQ(Be16(Bytes(asciiBinary.begin(), asciiBinary.end()), 300), 0x0200);  // revision 2 with ASCII
  EXPECT_EQ(Be16(b, 32), 32767);  // saturated, never negative
  EXPECT_EQ(Be16(b, 34), 32760);
  const auto trace = SegyTraceHeader(d, a, 1);
  Bytes t(trace.begin(), trace.end());
  EXPECT_EQ(Be16(t, 116), 21);  // trace header: rounded
  EXPECT_EQ(Be16(t, 126), 32767);
  EXPECT_EQ(Be16(t, 128), 32760);
  // The depth: low half little-endian in bytes 49-50, high half big-endian in 51-52.
  EXPECT_EQ(Bytes(t.begin() + 48, t.begin() + 52), (Bytes{0xB4, 0xA3, 0x01, 0x02}));
  // The pass that reads a trace header back gives every field in memory order.
  SwapTraceHeader(t.data(), false);
  EXPECT_EQ(LeReadI32(t, 48), 0x0102A3B4);
  EXPECT_EQ(LeReadI16(t, 116), 21);
  EXPECT_EQ(LeReadI32(t, 0), 1);
  // Another writer's file keeps bytes 51-52, 109-110 and 233-234 as stored.
  Bytes other(trace.begin(), trace.end());
  other[108] = 0x34;
  other[109] = 0x12;
  SwapTraceHeader(other.data(), true);
  EXPECT_EQ(Bytes(other.begin() + 48, other.begin() + 52), (Bytes{0xB4, 0xA3, 0x01, 0x02}));
  EXPECT_EQ(LeReadI16(other, 108), 0x1234);
}

TEST(SegyHeaders, TextCardsInBothCodes) {
  SonarDataHeader d;
  d.Day = 45;
  d.Year = 2024;
  const auto ascii = SegyTextHeader(d, false);
  auto card = [&](int n) { return std::string(ascii.begin() + (n - 1) * 80, ascii.begin() + n * 80); };
  EXPECT_EQ(card(3).substr(0, 30), "C 3 FILE NO:          DAY:  45");
  EXPECT_EQ(card(3).substr(44, 10), "YEAR: 2024");
  EXPECT_EQ(card(4).substr(31, 9), "MODEL: SB");
  EXPECT_EQ(card(30), "C30" + std::string(77, ' '));
  EXPECT_EQ(card(40).substr(0, 22), "C40 END TEXTUAL HEADER");
  const auto ebcdic = SegyTextHeader(d, true);
  EXPECT_EQ(ebcdic[0], 0xC3);   // 'C'
  EXPECT_EQ(ebcdic[79], 0x40);  // ' '
  Bytes back(ebcdic.begin(), ebcdic.end());
  EbcdicToAscii(back.data(), back.data(), back.size());
  // The same cards, but for card 39, which names the revision of each coding.
  EXPECT_EQ(card(39).substr(0, 16), "C39 SEG-Y_REV2.0");
  EXPECT_EQ(std::string(back.begin() + 38 * 80, back.begin() + 38 * 80 + 16), "C39 SEG Y REV1  ");
  Bytes same(ascii.begin(), ascii.end());
  std::copy(back.begin() + 38 * 80, back.begin() + 39 * 80, same.begin() + 38 * 80);
  EXPECT_EQ(back, same);
}

// SEG-Y export while recording on a sub-bottom system, then played back.
class SegyRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.systemType = 5;
    hub_.AddObserver(&capture_);
  }
  void TearDown() override {
    hub_.Stop();
    hub_.RemoveObserver(&capture_);
  }
  // The recorder's mode set and taken up at its next idle call.
  void Record(StorageSettings& s, int mode) {
    s.RecordMode = mode;
    store_.SetSettings(s);
    processor_.OnMessage(nullptr, MessageSourceIdle, 0);
  }
  // A ping as the data link hands it on.
  void Feed(const Bytes& ping) {
    SonarMessage* m = test::Block(ping);
    processor_.OnMessage(m, MessageSourceDataLink, 0);
    SonarMessageFree(m);
  }
  // The recording played back at full speed: the pings the hub hands on
  // once `messages` messages (the file's name among them) have come.
  auto Play(StorageSettings& s, const std::string& file, std::size_t messages) {
    hub_.Start(4000);
    s.PlaybackDir = folder_.Path();
    s.PlaybackFile = file;
    s.PlaybackSpeed = 100000;
    s.PlaybackMode = kPlay;
    store_.SetSettings(s);
    return test::OfType(capture_.WaitFor(messages), MessageTypeSonarData);
  }
  test::TempFolder folder_;
  test::TestServices services_;
  test::CaptureObserver capture_{MessageSourceRecording};
  MessageProcessor hub_;
  StorageSettingsStore store_;
  StorageDataProcessor processor_{store_, &hub_, services_};
};

TEST_F(SegyRecordingTest, TracesAreWrittenFieldByFieldAndPlayBack) {
  StorageSettings s;
  s.RecordDir = folder_.Path();
  s.RecordFileName = "line";
  s.SlotEnable[kSlotSegy] = 1;
  s.SlotEnable[kSlotSegyA] = 1;
  s.SegyChange = 0;
  s.SegyFormat = 1;
  s.SegyTextFormat = 1;
  Record(s, kRecord);

  SonarDataHeader d;
  d.StartDepth = 615;
  d.SampleIntervalInNS = 20000;
  d.WeightingFactor = -2;  // samples times 4
  d.Year = 2024;
  d.Day = 45;
  d.Hour = 7;
  d.StartFreq10Hz = 200;
  d.EndFreq10Hz = 800;
  d.DepthmM = 123456;
  d.CoordUnits = 1;
  d.GroupCoordX = 1000;
  d.GroupCoordY = -2000;
  d.MarkNumber = 5;
  d.MSB1 = 0x3000;
  for (std::uint32_t ping = 1; ping <= 3; ++ping) {
    for (int channel : {0, 1}) {
      Feed(test::MakePing(ping, channel, 100, d, 1));
    }
  }
  Feed(test::MakePing(9, 0, 49, d));
  Record(s, kRecordStopped);

  const Bytes file = test::ReadFile(folder_.File("line.sgy"));
  const std::size_t trace = 240 + 4 * 115;
  ASSERT_EQ(file.size(), 3200 + 400 + 3 * trace);
  EXPECT_EQ(file[0], 0xC3);
  EXPECT_EQ(Be16(file, 3216), 20);    // sample interval, microseconds
  EXPECT_EQ(Be16(file, 3220), 115);   // samples per trace
  EXPECT_EQ(Be16(file, 3224), 1);     // IBM floats
  EXPECT_EQ(Be16(file, 3232), 2000);  // start frequency, Hz
  EXPECT_EQ(Be16(file, 3234), 8000);
  const Bytes first(file.begin() + 3600, file.begin() + 3600 + static_cast<long>(trace));
  EXPECT_EQ(Be32(first, 0), 1);          // trace counter, shared by both channel files
  EXPECT_EQ(Be32(first, 8), 1);          // ping
  EXPECT_EQ(Be32(first, 12), 1);         // channel + 1
  EXPECT_EQ(Bytes(first.begin() + 48, first.begin() + 52), (Bytes{0x40, 0xE2, 0x00, 0x01}));  // 123456 mm
  EXPECT_EQ(Be16(first, 70), -1000);     // coordinate scalar of millimetres
  EXPECT_EQ(Be32(first, 80), 1000);
  EXPECT_EQ(Be32(first, 84), -2000);
  EXPECT_EQ(Be16(first, 108), 12);       // delay, whole milliseconds
  EXPECT_EQ(Be16(first, 114), 115);
  EXPECT_EQ(Be16(first, 156), 2024);
  EXPECT_EQ(Be16(first, 232), 5);
  EXPECT_EQ(first[234], 3);
  EXPECT_EQ(Bytes(first.begin() + 240, first.begin() + 300), Bytes(60, 0));  // 15 leading zero samples
  EXPECT_EQ(Bytes(first.begin() + 300, first.begin() + 304), (Bytes{0x41, 0x40, 0x00, 0x00}));  // 1 x 4
  const Bytes second(file.begin() + 3600 + static_cast<long>(trace), file.end());
  EXPECT_EQ(Be32(second, 0), 2);  // channel 1's new file restarted the shared counter
  EXPECT_EQ(test::ReadFile(folder_.File("lineA.sgy")).size(), 3200 + 400 + 3 * trace);

  // Played back, every trace becomes a sonar data message with float samples.
  std::filesystem::rename(folder_.File("line.sgy"), folder_.File("line.SGY"));
  s.MarkFileStart = 0;
  const auto played = Play(s, "line.SGY", 4);
  ASSERT_EQ(played.size(), 3u);
  SonarDataHeader p;
  ASSERT_TRUE(p.Read(std::span<const std::uint8_t>(played[0]).subspan(16)));
  EXPECT_EQ(p.SampleCount(), 115u);
  EXPECT_EQ(p.SampleIntervalInNS, 20000u);
  EXPECT_EQ(p.StartDepth, 600);  // 12 ms
  EXPECT_EQ(p.DataFormat, 8);
  EXPECT_EQ(p.PingNumber, 1u);
  EXPECT_EQ(p.Year, 2024);
  EXPECT_EQ(p.MarkNumber20(), 0x30005u);
  EXPECT_EQ(p.GroupCoordX, 1000);
  EXPECT_EQ(p.GroupCoordY, -2000);
  EXPECT_EQ(p.DepthmM, 123456);  // the towfish depth in the recorder's own layout
  for (int i = 0; i < 115; ++i) {
    float v = 0;
    std::memcpy(&v, played[0].data() + 16 + 240 + 4 * i, 4);
    EXPECT_EQ(v, i < 15 ? 0.0f : 4.0f * static_cast<float>(i - 15 + 1)) << i;
  }
}

// Pings whose delay no trace can carry (a bad ping, or a damaged recording
// played back) are skipped; the export goes on with the next good one.
TEST_F(SegyRecordingTest, PingsWithoutAUsableDelayAreSkipped) {
  StorageSettings s;
  s.RecordDir = folder_.Path();
  s.RecordFileName = "bad";
  s.SlotEnable[kSlotSegy] = 1;
  s.SegyChange = 0;
  s.SegyFormat = 5;
  Record(s, kRecord);

  struct Bad {
    std::int32_t startDepth;
    std::uint32_t intervalNs;
  };
  const Bad bad[] = {{-1, 20000}, {-615, 20000}, {INT32_MIN, 20000}, {-1, 1000},
                     {1638375, 20000}, {INT32_MAX, 20000}, {0, UINT32_MAX}};
  std::uint32_t ping = 0;
  auto send = [&](std::int32_t startDepth, std::uint32_t intervalNs, std::uint32_t samples) {
    SonarDataHeader d;
    d.StartDepth = startDepth;
    d.SampleIntervalInNS = intervalNs;
    Feed(test::MakePing(++ping, 0, samples, d, 1));
  };
  for (const Bad& b : bad) {
    send(b.startDepth, b.intervalNs, 100);
    send(b.startDepth, b.intervalNs, 40000);
  }
  send(615, 20000, 100);
  for (const Bad& b : bad) send(b.startDepth, b.intervalNs, 100);
  Record(s, kRecordStopped);

  const Bytes file = test::ReadFile(folder_.File("bad.sgy"));
  const std::size_t trace = 240 + 4 * 115;
  ASSERT_EQ(file.size(), 3200 + 400 + trace);  // the good ping alone
  const Bytes only(file.begin() + 3600, file.end());
  EXPECT_EQ(Be32(only, 8), static_cast<std::int32_t>(2 * std::size(bad) + 1));
  EXPECT_EQ(Be16(only, 108), 12);
  EXPECT_EQ(Bytes(only.begin() + 240, only.begin() + 300), Bytes(60, 0));
  float first = 0;
  const std::uint32_t word = (std::uint32_t{only[300]} << 24) | (std::uint32_t{only[301]} << 16) |
                             (std::uint32_t{only[302]} << 8) | only[303];
  std::memcpy(&first, &word, 4);
  EXPECT_EQ(first, 1.0f);
}

// A revision-2 file (ASCII cards) carries the exact interval beside the
// rounded one, and plays back with it.
TEST_F(SegyRecordingTest, AnExactIntervalRoundTripsInRevisionTwo) {
  StorageSettings s;
  s.RecordDir = folder_.Path();
  s.RecordFileName = "exact";
  s.SlotEnable[kSlotSegy] = 1;
  s.SegyFormat = 5;
  s.SegyTextFormat = 0;  // ASCII cards, revision 2
  Record(s, kRecord);
  SonarDataHeader d;
  d.SampleIntervalInNS = 6510;
  d.DepthmM = 200;
  for (std::uint32_t ping = 1; ping <= 2; ++ping) {
    Feed(test::MakePing(ping, 0, 100, d, 1));
  }
  Record(s, kRecordStopped);

  const Bytes file = test::ReadFile(folder_.File("exact.sgy"));
  ASSERT_GE(file.size(), 3600u);
  EXPECT_EQ(Be16(file, 3216), 7);  // the rounded microseconds
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | file[3272 + static_cast<std::size_t>(i)];
  double exact = 0;
  std::memcpy(&exact, &bits, 8);
  EXPECT_EQ(exact, 6.51);

  const auto played = Play(s, "exact.sgy", 3);
  ASSERT_EQ(played.size(), 2u);
  SonarDataHeader p;
  ASSERT_TRUE(p.Read(std::span<const std::uint8_t>(played[0]).subspan(16)));
  EXPECT_EQ(p.SampleIntervalInNS, 6510u);
  EXPECT_EQ(p.DepthmM, 200);
}

TEST(XtfRecords, FileHeaderFields) {
  SonarDataHeader d;
  d.SetSampleCount(1000);
  d.StartFreq10Hz = 40000;  // 400 kHz
  d.EndFreq10Hz = 42000;    // 420 kHz
  d.CoordUnits = 2;
  XTFFormat format;
  XtfBuildFileHeader(format, 8, d, {"C:\\Data\\x.xtf", 77, std::nullopt});
  const Bytes h(format.Header.begin(), format.Header.end());
  EXPECT_EQ(h[0], 123);
  EXPECT_EQ(std::string(h.begin() + 2, h.begin() + 10), "Nerivade");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data() + 36)), "SN: 77  Sidescan data");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data() + 100)), "C:\\Data\\x.xtf");
  EXPECT_EQ(LeRead16(h, 164), 3);
  EXPECT_EQ(LeRead16(h, 166), 2);
  EXPECT_EQ(LeRead16(h, 182), 0xC8B1);
  EXPECT_EQ(h[256], 1);
  EXPECT_EQ(h[384], 2);
  EXPECT_EQ(LeRead32(h, 256 + 8), 1000u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data() + 384 + 12)), "Starboard  410");
  EXPECT_EQ(LeReadFloat(h, 256 + 32), 410.0f);
  EXPECT_EQ(format.BuiltKind, 8);
}

// A storage processor of a system type recording the XTF files of its slots.
struct XtfRecorder {
  XtfRecorder(int systemType, const std::string& name, std::initializer_list<int> slots) {
    services.systemType = systemType;
    s.RecordDir = folder.Path();
    s.RecordFileName = name;
    for (int slot : slots) s.SlotEnable[static_cast<std::size_t>(slot)] = 1;
  }
  void Start() {
    s.RecordMode = kRecord;
    store.SetSettings(s);
    processor.OnMessage(nullptr, MessageSourceIdle, 0);
  }
  void Stop() {
    s.RecordMode = kRecordStopped;
    store.SetSettings(s);
    processor.OnMessage(nullptr, MessageSourceIdle, 0);
  }

  test::TempFolder folder;
  test::TestServices services;
  MessageProcessor hub;
  StorageSettingsStore store;
  StorageDataProcessor processor{store, &hub, services};
  StorageSettings s;
};

TEST(XtfRecording, DualFrequencyPairIsOnePaddedRecord) {
  XtfRecorder x(14, "pair", {kSlotXtfLow});
  x.s.XTFLinkSSL = 0;
  x.s.XTFGainSSL = 0;
  x.s.XTFStarboardGainSSL = 6;
  x.Start();

  SonarDataHeader a;
  a.ChannelNumber = 2;
  a.SetSampleCount(1000);
  a.WeightingFactor = 2;  // divide by 4
  a.PingNumber = 31;
  a.Year = 2024;
  a.Day = 60;  // 29 February
  SonarDataHeader b = a;
  b.ChannelNumber = 3;
  b.WeightingFactor = 0;
  Bytes ha(240), hb(240), sa(2000), sb(2000);
  a.Write(ha);
  b.Write(hb);
  for (int i = 0; i < 1000; ++i) {
    LeWriteI16(sa, 2 * static_cast<std::size_t>(i), static_cast<std::int16_t>(4 * i));
    LeWriteI16(sb, 2 * static_cast<std::size_t>(i), static_cast<std::int16_t>(i));
  }
  x.processor.StorageWriteXtfDualLine(ha, sa, hb, sb);
  EXPECT_EQ(x.store.GetSettings().LastSampleCount[3], 1000);
  x.Stop();

  const Bytes file = test::ReadFile(x.folder.File("pairL.xtf"));
  ASSERT_EQ(file.size(), 1024u + 4416u);
  const std::span<const std::uint8_t> r(file.data() + 1024, 4416);
  EXPECT_EQ(LeRead16(r, 0), 0xFACE);
  EXPECT_EQ(LeRead16(r, 4), 2);
  EXPECT_EQ(LeRead32(r, 10), 4416u);
  EXPECT_EQ(r[16], 2);   // month
  EXPECT_EQ(r[17], 29);  // day
  EXPECT_EQ(LeRead32(r, 28), 31u);
  const std::size_t channelA = 256;
  const std::size_t channelB = 256 + 64 + 2000;
  EXPECT_EQ(LeRead16(r, channelA), 0);
  EXPECT_EQ(LeRead16(r, channelB), 1);
  EXPECT_EQ(LeRead32(r, channelA + 42), 1000u);
  // Port is reversed and scaled by 2^-2; starboard gets 6 dB.
  EXPECT_EQ(LeRead16(r, channelA + 64), 999);
  EXPECT_EQ(LeRead16(r, channelA + 64 + 2 * 999), 0);
  EXPECT_EQ(LeRead16(r, channelB + 64 + 2 * 100), static_cast<std::uint16_t>(100 * std::pow(10.0, 6.0 / 20.0)));
  EXPECT_EQ(Bytes(r.begin() + 4384, r.end()), Bytes(32, 0));
  EXPECT_EQ(test::ReadXtfLayout(file).error, "");
}

// A two-channel sub-bottom recording writes one XTF file per channel; a reader
// of the layout must find, in each file, the description of every channel
// that file's pings name, and read back each ping's samples.
TEST(XtfRecording, TwoChannelSubBottomFilesDescribeEveryChannelTheirPingsName) {
  XtfRecorder x(5, "sb", {kSlotXtf, kSlotXtfA});
  x.Start();

  constexpr std::uint32_t kPings = 3;
  for (std::uint32_t p = 1; p <= kPings; ++p) {
    for (int channel = 0; channel < 2; ++channel) {
      const std::uint32_t samples = channel == 0 ? 300 : 200;
      const Bytes m = test::MakePing(p, channel, samples, {}, static_cast<std::int16_t>(100 * p + 10 * channel));
      const std::span<const std::uint8_t> payload(m.data() + SonarMessageHeader::Size,
                                                  m.size() - SonarMessageHeader::Size);
      x.processor.StorageWriteXtfSingleLine(payload.first(SonarDataHeader::Size),
                                            payload.subspan(SonarDataHeader::Size));
    }
  }
  x.Stop();

  for (int channel = 0; channel < 2; ++channel) {
    const std::string name = channel == 0 ? "sb.xtf" : "sbA.xtf";
    SCOPED_TRACE(name);
    const Bytes file = test::ReadFile(x.folder.File(name));
    const test::XtfLayout xtf = test::ReadXtfLayout(file);
    ASSERT_EQ(xtf.error, "");
    ASSERT_EQ(xtf.channels.size(), 1u);
    EXPECT_EQ(xtf.channels[0].typeOfChannel, 0);  // sub-bottom
    EXPECT_EQ(xtf.channels[0].bytesPerSample, 2);
    EXPECT_EQ(xtf.channels[0].name, "subbottom");
    ASSERT_EQ(xtf.pings.size(), kPings);
    for (std::uint32_t p = 1; p <= kPings; ++p) {
      const test::XtfPing& ping = xtf.pings[p - 1];
      EXPECT_EQ(ping.pingNumber, p);
      ASSERT_EQ(ping.channels.size(), 1u);
      EXPECT_EQ(ping.channels[0].channelNumber, 0);
      const std::uint32_t samples = channel == 0 ? 300 : 200;
      ASSERT_EQ(ping.channels[0].samples.size(), samples);
      for (std::uint32_t i = 0; i < samples; i += 50) {
        EXPECT_EQ(ping.channels[0].samples[i], 100 * p + 10 * static_cast<std::uint32_t>(channel) + i) << i;
      }
    }
  }
}

}  // namespace
}  // namespace nerivade
