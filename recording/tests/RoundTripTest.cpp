// A survey's whole way through the recording engine: pings recorded to QDX,
// played back into a running data hub, then exported to XTF and SEG-Y, with
// every exported field read back at its place in the published layouts.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <span>
#include <string>

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "recording/StorageDataProcessor.h"
#include "recording/StoragePlayback.h"
#include "recording/tests/RecordingTestSupport.h"
#include "recording/tests/SegyLayoutReader.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

using test::Bytes;

std::uint32_t BeU32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::int32_t Be32(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int32_t>(BeU32(b, at)); }
std::int32_t Be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int16_t>((b[at] << 8) | b[at + 1]);
}
double LeDouble(std::span<const std::uint8_t> b, std::size_t at) {
  return std::bit_cast<double>(std::uint64_t{LeRead32(b, at)} | (std::uint64_t{LeRead32(b, at + 4)} << 32));
}
std::string CString(std::span<const std::uint8_t> b, std::size_t at, std::size_t room) {
  const auto field = b.subspan(at, room);
  return std::string(field.begin(), std::find(field.begin(), field.end(), std::uint8_t{0}));
}

constexpr std::uint32_t kSamples = 200;
constexpr std::uint32_t kPings = 3;

// Sample i of ping p is 1000 p + i.
std::int16_t FirstSample(std::uint32_t ping) { return static_cast<std::int16_t>(1000 * ping); }

SonarDataHeader SurveyHeader(std::uint32_t ping) {
  SonarDataHeader d;
  d.SampleIntervalInNS = 20000;  // 20 us
  d.Year = 2024;
  d.Day = 45;  // 14 February
  d.Hour = 7;
  d.Minute = 8;
  d.Second = static_cast<std::uint16_t>(9 + ping);
  d.MillisecondsToday = ((7 * 60 + 8) * 60 + 9 + ping) * 1000 + 340;
  d.StartFreq10Hz = 200;  // 2 kHz
  d.EndFreq10Hz = 800;    // 8 kHz
  d.SweepLengthMS = 20;
  d.DepthmM = 123456;
  d.CoordUnits = 1;  // millimetres
  d.GroupCoordX = 1000 * static_cast<std::int32_t>(ping);
  d.GroupCoordY = -2000;
  d.MarkNumber = static_cast<std::uint16_t>(10 + ping);
  return d;
}

// One processor on one hub throughout, on a sub-bottom system, as in the program.
class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.systemType = 5;
    hub_.AddObserver(&capture_);
  }
  void TearDown() override {
    hub_.Stop();
    hub_.RemoveObserver(&capture_);
  }
  void Apply(const StorageSettings& s) {
    store_.SetSettings(s);
    processor_.OnMessage(nullptr, MessageSourceIdle, 0);
  }
  // The hub's three calls, made by the test thread while the hub is not running.
  void Pass(const Bytes& m, int source) {
    SonarMessage* block = test::Block(m);
    processor_.PreviewMessage(block, source, 0);
    processor_.ProcessMessage(block, source, 0);
    processor_.OnMessage(block, source, 0);
    SonarMessageFree(block);
  }
  // Records the messages to "<name>.qdx" as the sonar sends them; gives the settings used.
  StorageSettings Record(const std::vector<Bytes>& messages, const std::string& name) {
    StorageSettings s;
    s.RecordDir = folder_.Path();
    s.RecordFileName = name;
    s.SegyOnly = 0;  // every message as it arrives, before processing
    s.SlotEnable[kSlotQdx] = 1;
    s.RecordMode = kRecord;
    Apply(s);
    EXPECT_EQ(store_.GetFileStatus().RecordStatus, 0) << store_.GetFileStatus().StatusText;
    for (const Bytes& m : messages) Pass(m, MessageSourceDataLink);
    s.RecordMode = kRecordStopped;
    Apply(s);
    return s;
  }
  // Plays "<name>.qdx" (or the file named with its ending) back through the
  // running hub (bounded wait) and gives the data messages played.
  std::vector<Bytes> PlayBack(StorageSettings& s, const std::string& name, std::size_t expected) {
    hub_.Start(4000);
    s.PlaybackDir = folder_.Path();
    s.PlaybackFile = name.find('.') == std::string::npos ? name + ".qdx" : name;
    s.PlaybackSpeed = 100000;
    s.MarkFileStart = 0;
    s.PlaybackMode = kPlay;
    store_.SetSettings(s);
    std::vector<Bytes> played;
    (void)platform::testing::WaitFor([&] {
      played = test::OfType(capture_.Messages(), MessageTypeSonarData);
      return played.size() >= expected;
    });
    hub_.Stop();
    return played;
  }

  test::TempFolder folder_;
  test::TestServices services_;
  test::CaptureObserver capture_{MessageSourceRecording};
  MessageProcessor hub_;
  StorageSettingsStore store_;
  StorageDataProcessor processor_{store_, &hub_, services_};
};

TEST_F(RoundTripTest, RecordedPingsPlayBackByteForByteAndExportFieldByField) {
  std::vector<Bytes> pings;
  Bytes joined;
  for (std::uint32_t p = 1; p <= kPings; ++p) {
    pings.push_back(test::MakePing(p, 0, kSamples, SurveyHeader(p), FirstSample(p)));
    joined.insert(joined.end(), pings.back().begin(), pings.back().end());
  }

  // Record as the sonar sends, then play back through the running hub.
  StorageSettings s = Record(pings, "survey");
  ASSERT_EQ(test::ReadFile(folder_.File("survey.qdx")), joined);
  const std::vector<Bytes> played = PlayBack(s, "survey", kPings);
  ASSERT_EQ(played, pings);
  EXPECT_EQ(processor_.Playback().SkippedRecords(), 0u);

  // Export what was played: SEG-Y through the data hub's call, XTF through the display's.
  s.PlaybackMode = kPlaybackStopped;
  s.RecordFileName = "export";
  s.SlotEnable = {};
  s.SlotEnable[kSlotSegy] = 1;
  s.SlotEnable[kSlotXtf] = 1;
  s.SegyFormat = 5;  // IEEE floats, big-endian
  s.SegyTextFormat = 0;
  s.RecordMode = kRecord;
  Apply(s);
  ASSERT_EQ(store_.GetFileStatus().RecordStatus, 0) << store_.GetFileStatus().StatusText;
  for (const Bytes& m : played) {
    SonarMessage* block = test::Block(m);
    processor_.OnMessage(block, MessageSourceRecording, 0);
    SonarMessageFree(block);
    const std::span<const std::uint8_t> payload(m.data() + SonarMessageHeader::Size, m.size() - SonarMessageHeader::Size);
    processor_.StorageWriteXtfSingleLine(payload.first(SonarDataHeader::Size), payload.subspan(SonarDataHeader::Size));
  }
  s.RecordMode = kRecordStopped;
  Apply(s);

  // XTF: the file header, then one ping record per ping.
  const Bytes xtf = test::ReadFile(folder_.File("export.xtf"));
  const std::size_t body = 256 + 64 + 2 * kSamples;  // 720
  const std::size_t record = body + (64 - body % 64);
  ASSERT_EQ(xtf.size(), 1024 + kPings * record);
  const std::span<const std::uint8_t> fh(xtf.data(), 1024);
  EXPECT_EQ(fh[0], 123);  // FileFormat
  EXPECT_EQ(fh[1], 1);    // SystemType
  EXPECT_EQ(CString(fh, 2, 8), "Nerivade");
  EXPECT_EQ(CString(fh, 36, 64), "SN: 0  SB data");
  const std::string name = CString(fh, 100, 64);
  // The file's own name, cut at 63 characters when the folder is long.
  EXPECT_FALSE(name.empty());
  if (name.size() < 63) {
    EXPECT_TRUE(name.ends_with("export.xtf")) << name;
  }
  EXPECT_EQ(LeRead16(fh, 164), 0);  // NavUnits: metres
  EXPECT_EQ(LeRead16(fh, 166), 1);  // NumberOfSonarChannels
  EXPECT_EQ(fh[256], 0);            // TypeOfChannel: sub-bottom
  EXPECT_EQ(LeRead16(fh, 256 + 6), 2);  // BytesPerSample
  EXPECT_EQ(LeRead32(fh, 256 + 8), kSamples);
  EXPECT_EQ(CString(fh, 256 + 12, 16), "subbottom");
  EXPECT_FLOAT_EQ(LeReadFloat(fh, 256 + 32), 5.0f);  // centre frequency, kHz
  EXPECT_EQ(fh[384], 0);  // no second channel

  for (std::uint32_t p = 1; p <= kPings; ++p) {
    SCOPED_TRACE(p);
    const SonarDataHeader d = SurveyHeader(p);
    const std::span<const std::uint8_t> r(xtf.data() + 1024 + (p - 1) * record, record);
    EXPECT_EQ(LeRead16(r, 0), 0xFACE);
    EXPECT_EQ(r[2], 0);                // HeaderType: sonar
    EXPECT_EQ(LeRead16(r, 4), 1);      // NumChansToFollow
    EXPECT_EQ(LeRead32(r, 10), record);
    EXPECT_EQ(LeRead16(r, 14), 2024);
    EXPECT_EQ(r[16], 2);               // month
    EXPECT_EQ(r[17], 14);              // day of month
    EXPECT_EQ(r[18], 7);
    EXPECT_EQ(r[19], 8);
    EXPECT_EQ(r[20], d.Second);
    EXPECT_EQ(r[21], 34);              // hundredths
    EXPECT_EQ(LeRead16(r, 22), 45);    // JulianDay
    EXPECT_EQ(LeRead32(r, 28), p);     // PingNumber
    EXPECT_FLOAT_EQ(LeReadFloat(r, 32), 750.0f);  // half the sound speed
    EXPECT_DOUBLE_EQ(LeDouble(r, 128), -2.0);     // ShipYcoordinate
    EXPECT_DOUBLE_EQ(LeDouble(r, 136), 1.0 * p);  // ShipXcoordinate
    EXPECT_DOUBLE_EQ(LeDouble(r, 160), -2.0);     // SensorYcoordinate
    EXPECT_DOUBLE_EQ(LeDouble(r, 168), 1.0 * p);  // SensorXcoordinate
    EXPECT_FLOAT_EQ(LeReadFloat(r, 192), 123.456f);  // SensorDepth
    const std::span<const std::uint8_t> c = r.subspan(256, 64);
    EXPECT_EQ(LeRead16(c, 0), 0);                  // ChannelNumber
    EXPECT_FLOAT_EQ(LeReadFloat(c, 4), 3.0f);      // SlantRange: 4 ms at 750 m/s
    EXPECT_FLOAT_EQ(LeReadFloat(c, 12), 0.0f);     // TimeDelay
    EXPECT_FLOAT_EQ(LeReadFloat(c, 16), 0.004f);   // TimeDuration
    EXPECT_EQ(LeRead16(c, 26), 5);                 // Frequency, kHz
    EXPECT_EQ(LeRead16(c, 32), 6);                 // BandWidth, kHz
    EXPECT_EQ(LeRead32(c, 42), kSamples);          // NumSamples
    EXPECT_EQ(LeReadI16(c, 58), 0);                // Weight
    for (std::uint32_t i = 0; i < kSamples; ++i) {
      ASSERT_EQ(LeReadI16(r, 320 + 2 * i), FirstSample(p) + static_cast<std::int32_t>(i)) << i;
    }
    EXPECT_EQ(Bytes(r.begin() + static_cast<long>(body), r.end()), Bytes(record - body, 0));
  }

  // SEG-Y: textual and binary headers, then one trace per ping.
  const Bytes segy = test::ReadFile(folder_.File("export.sgy"));
  const std::size_t trace = 240 + 4 * kSamples;
  ASSERT_EQ(segy.size(), 3200 + 400 + kPings * trace);
  auto card = [&](int n) {
    return std::string(segy.begin() + (n - 1) * 80, segy.begin() + n * 80);
  };
  EXPECT_EQ(card(1).substr(0, 11), "C 1 CLIENT:");
  EXPECT_EQ(card(3).substr(22, 8), "DAY:  45");
  EXPECT_EQ(card(3).substr(44, 10), "YEAR: 2024");
  EXPECT_EQ(card(39).substr(0, 16), "C39 SEG-Y_REV2.0");  // ASCII cards: revision 2
  EXPECT_EQ(card(40).substr(0, 22), "C40 END TEXTUAL HEADER");
  const std::span<const std::uint8_t> all(segy);
  EXPECT_EQ(Be32(all, 3204), 1);            // line number
  EXPECT_EQ(Be16(all, 3212), 1);            // data traces per ensemble
  EXPECT_EQ(Be16(all, 3216), 20);           // sample interval, us
  EXPECT_EQ(Be16(all, 3220), kSamples);     // samples per trace
  EXPECT_EQ(Be16(all, 3224), 5);            // IEEE floats
  EXPECT_EQ(Be16(all, 3232), 2000);         // sweep start, Hz
  EXPECT_EQ(Be16(all, 3234), 8000);         // sweep end, Hz
  EXPECT_EQ(Be16(all, 3236), 20);           // sweep length, ms
  EXPECT_EQ(Be16(all, 3254), 1);            // metres

  for (std::uint32_t p = 1; p <= kPings; ++p) {
    SCOPED_TRACE(p);
    const std::span<const std::uint8_t> t = all.subspan(3600 + (p - 1) * trace, trace);
    EXPECT_EQ(Be32(t, 0), static_cast<std::int32_t>(p));  // trace sequence in line
    EXPECT_EQ(Be32(t, 4), static_cast<std::int32_t>(p));  // trace sequence in file
    EXPECT_EQ(Be32(t, 8), static_cast<std::int32_t>(p));  // field record: the ping
    EXPECT_EQ(Be32(t, 12), 1);                            // channel + 1
    EXPECT_EQ(Be16(t, 28), 1);                            // seismic data
    // Source depth, 123456 mm: low half little-endian, high half big-endian.
    EXPECT_EQ(Bytes(t.begin() + 48, t.begin() + 52), (Bytes{0x40, 0xE2, 0x00, 0x01}));
    EXPECT_EQ(Be16(t, 70), -1000);                        // coordinate scalar
    EXPECT_EQ(Be32(t, 80), 1000 * static_cast<std::int32_t>(p));  // group X
    EXPECT_EQ(Be32(t, 84), -2000);                                 // group Y
    EXPECT_EQ(Be16(t, 88), 1);                                     // length units
    EXPECT_EQ(Be16(t, 108), 0);                                    // delay, ms
    EXPECT_EQ(Be16(t, 114), kSamples);
    EXPECT_EQ(Be16(t, 116), 20);
    EXPECT_EQ(Be16(t, 156), 2024);
    EXPECT_EQ(Be16(t, 158), 45);
    EXPECT_EQ(Be16(t, 160), 7);
    EXPECT_EQ(Be16(t, 162), 8);
    EXPECT_EQ(Be16(t, 164), 9 + static_cast<std::int32_t>(p));
    EXPECT_EQ(Be16(t, 232), 10 + static_cast<std::int32_t>(p));  // mark
    for (std::uint32_t i = 0; i < kSamples; ++i) {
      const float expected = static_cast<float>(FirstSample(p) + static_cast<std::int32_t>(i));
      ASSERT_EQ(std::bit_cast<float>(BeU32(t, 240 + 4 * i)), expected) << i;
    }
  }
}

// The recorder writes pings of any length; playback gives every one of them
// back, the short ones included.
TEST_F(RoundTripTest, PingsOfEveryRecordedLengthPlayBackByteForByte) {
  const std::uint32_t lengths[] = {50, 99, 100, 4000};
  std::vector<Bytes> pings;
  std::uint32_t number = 0;
  for (std::uint32_t n : lengths) {
    for (int channel = 0; channel < 2; ++channel) {
      ++number;
      pings.push_back(test::MakePing(number, channel, n, SurveyHeader(number), FirstSample(number)));
    }
  }

  StorageSettings s = Record(pings, "short");
  EXPECT_EQ(PlayBack(s, "short", pings.size()), pings);
  EXPECT_EQ(processor_.Playback().SkippedRecords(), 0u) << processor_.Playback().Diagnostic();
}

// A standard reader takes the exported SEG-Y files as written in either text
// coding: the revision matches the cards, the binary header and the traces
// agree on a rounded interval of 6.51 us, and the values read back. The
// program's own player then plays the file back.
TEST_F(RoundTripTest, SegyFilesReadRightInAStandardReaderAndPlayBack) {
  std::vector<Bytes> pings;
  for (std::uint32_t p = 1; p <= kPings; ++p) {
    SonarDataHeader d = SurveyHeader(p);
    d.SampleIntervalInNS = 6510;
    d.DepthmM = 12345;
    pings.push_back(test::MakePing(p, 0, kSamples, d, FirstSample(p)));
  }
  struct Case {
    std::int32_t sampleFormat;
    std::int32_t textFormat;
    int revision;
    const char* card39;
  };
  for (const Case c : {Case{1, 1, 1, "C39 SEG Y REV1"}, Case{5, 0, 2, "C39 SEG-Y_REV2.0"}}) {
    SCOPED_TRACE(c.textFormat);
    const std::string name = "coded" + std::to_string(c.textFormat);
    StorageSettings s;
    s.RecordDir = folder_.Path();
    s.RecordFileName = name;
    s.SlotEnable[kSlotSegy] = 1;
    s.SegyFormat = c.sampleFormat;
    s.SegyTextFormat = c.textFormat;
    s.RecordMode = kRecord;
    Apply(s);
    ASSERT_EQ(store_.GetFileStatus().RecordStatus, 0) << store_.GetFileStatus().StatusText;
    for (const Bytes& m : pings) {
      SonarMessage* block = test::Block(m);
      processor_.OnMessage(block, MessageSourceDataLink, 0);
      SonarMessageFree(block);
    }
    s.RecordMode = kRecordStopped;
    Apply(s);

    const Bytes file = test::ReadFile(folder_.File(name + ".sgy"));
    const test::SegyLayout segy = test::ReadSegyLayout(file);
    ASSERT_EQ(segy.error, "");
    EXPECT_EQ(segy.revisionMajor, c.revision);
    EXPECT_EQ(segy.revisionMinor, 0);
    EXPECT_EQ(segy.Card(39).substr(0, std::string(c.card39).size()), c.card39);
    EXPECT_EQ(segy.Card(3).substr(0, 30), "C 3 FILE NO:          DAY:  45");
    EXPECT_EQ(segy.intervalUs, 7);  // 6.51 us rounded, in both headers
    ASSERT_EQ(segy.traces.size(), kPings);
    for (std::uint32_t p = 1; p <= kPings; ++p) {
      const test::SegyLayoutTrace& t = segy.traces[p - 1];
      EXPECT_EQ(t.fieldRecord, static_cast<std::int32_t>(p));
      EXPECT_EQ(t.intervalUs, 7);
      // The depth's split layout: a standard reader sees 959,447,040 for
      // 12,345 mm; the decoding the README gives recovers the millimetres.
      EXPECT_EQ(t.sourceDepth, 959447040);
      const auto raw = static_cast<std::uint32_t>(t.sourceDepth);
      EXPECT_EQ(((raw >> 24) | ((raw >> 8) & 0xFF00)) + ((raw & 0xFFFF) << 16), 12345u);
      ASSERT_EQ(t.values.size(), kSamples);
      for (std::uint32_t i = 0; i < kSamples; ++i)
        ASSERT_EQ(t.values[i], FirstSample(p) + static_cast<double>(i)) << i;
    }

    // The program's own player reads the file it wrote.
    const std::vector<Bytes> played = PlayBack(s, name + ".sgy", kPings);
    ASSERT_EQ(played.size(), kPings);
    for (std::uint32_t p = 1; p <= kPings; ++p) {
      SonarDataHeader d;
      const std::span<const std::uint8_t> payload(played[p - 1].data() + SonarMessageHeader::Size,
                                                  played[p - 1].size() - SonarMessageHeader::Size);
      ASSERT_TRUE(d.Read(payload));
      EXPECT_EQ(d.PingNumber, p);
      EXPECT_EQ(d.SampleIntervalInNS, 7000u);
      EXPECT_EQ(LeReadFloat(payload, SonarDataHeader::Size + 4 * 5), FirstSample(p) + 5.0f);
    }
    s.PlaybackMode = kPlaybackStopped;
    Apply(s);
  }
}

}  // namespace
}  // namespace nerivade
