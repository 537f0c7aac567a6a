/*
 * Writes recordings and SEG-Y files into a temporary folder, plays them through a running data hub
 * and compares what an observer captured with what the files should give. A play starts when its
 * settings reach the store; the processor reads the file and posts to the hub, and the end or a
 * failure shows in the store's mode and status. Since posting and delivery happen in the
 * background, the tests wait for the end and then send a marker through the hub before they look
 * at the capture. The capture keeps growing over the plays of one test, so tests with several
 * files compare only what was added.
 */
#include <gtest/gtest.h>

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "recording/StorageDataProcessor.h"
#include "recording/StoragePlayback.h"
#include "recording/tests/RecordingTestSupport.h"
#include "recording/tests/SegyTestFiles.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

using test::Bytes;

// Playback through a running data hub, as in the program.
class StoragePlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Observing before the hub starts means that no message can pass uncaptured.
    hub_.AddObserver(&capture_);
    hub_.Start(4000);
  }
  void TearDown() override {
    // The hub is stopped before its observer is removed, so no delivery is under way at that
    // moment.
    hub_.Stop();
    hub_.RemoveObserver(&capture_);
  }

  // Builds the settings afresh, so whatever is not set here has its default and nothing carries
  // over from an earlier play. Setting the mode to kPlay is what starts the playback.
  void Play(const std::string& file, int markFileStart = 0) {
    StorageSettings s;
    s.PlaybackDir = folder_.Path();
    s.PlaybackFile = file;
    s.PlaybackSpeed = 100000;
    s.MarkFileStart = markFileStart;
    s.PlaybackMode = kPlay;
    store_.SetSettings(s);
  }
  // Waits (bounded) until the playback reached its end or gave up, and the
  // hub has handed on what it posted.
  void WaitForEnd() {
    // Status 3 is how a playback that gave up shows itself. Accepting either outcome lets callers
    // use this for good and bad files alike and check the outcome themselves.
    EXPECT_TRUE(platform::testing::WaitFor([&] {
      return store_.GetSettings().PlaybackMode == kEndOfFile || store_.GetFileStatus().PlaybackStatus == 3;
    }));
    WorkedOff();
  }
  // The hub hands messages on in the order they were posted: once a marker
  // posted now has come through, so has everything posted before it.
  void WorkedOff() {
    // Counted before the post, because markers of earlier calls stay in the capture and must not
    // end the wait.
    const std::size_t markers = Markers();
    ASSERT_EQ(hub_.Post(test::Block(test::MakeMessage(kMarkerType, 0, 0, {})), MessageSourceRecording, 0), 0);
    EXPECT_TRUE(platform::testing::WaitFor([&] { return Markers() > markers; }));
  }
  std::size_t Markers() { return test::OfType(capture_.Messages(), kMarkerType).size(); }
  // The played messages, without the played-file name messages and the markers.
  std::vector<Bytes> Played() {
    // Covers all plays since the test began; a test that plays several files has to skip the
    // messages it had before.
    std::vector<Bytes> out;
    for (const Bytes& m : capture_.Messages()) {
      SonarMessageHeader h;
      if (h.Read(m) && h.messageType != MessageTypeBathy1047 && h.messageType != kMarkerType) out.push_back(m);
    }
    return out;
  }

  // A type of no meaning to the hub or the recorder.
  static constexpr std::uint16_t kMarkerType = 60000;

  test::TempFolder folder_;
  test::TestServices services_;
  test::CaptureObserver capture_{MessageSourceRecording};
  MessageProcessor hub_;
  StorageSettingsStore store_;
  // Declared last and so destroyed first, since it refers to the store, the hub and the services
  // above.
  StorageDataProcessor processor_{store_, &hub_, services_};
};

std::vector<Bytes> SomeMessages() {
  std::vector<Bytes> out;
  for (std::uint32_t i = 0; i < 12; ++i) {
    // Every third message is a text, the others are pings on alternating channels, and the lengths
    // vary so that a reader losing its place would show. For i = 2 this is a text of 19 bytes, for
    // i = 4 a ping on channel 0 with 140 samples.
    out.push_back(i % 3 == 2 ? test::MakeMessage(MessageTypeNmeaText, 0, 0, Bytes(17 + i, 'g'))
                             : test::MakePing(i, static_cast<int>(i % 2), 100 + 10 * i));
  }
  return out;
}

Bytes Join(const std::vector<Bytes>& messages) {
  Bytes out;
  for (const Bytes& m : messages) out.insert(out.end(), m.begin(), m.end());
  return out;
}

TEST_F(StoragePlaybackTest, PlaysEveryRecordedMessageBackByteForByte) {
  const std::vector<Bytes> messages = SomeMessages();
  test::WriteFile(folder_.File("a.qdx"), Join(messages));
  Play("a.qdx");
  WaitForEnd();
  EXPECT_EQ(Played(), messages);
  // One file played means one message with its name, which Played leaves out.
  EXPECT_EQ(test::OfType(capture_.Messages(), MessageTypeBathy1047).size(), 1u);
  EXPECT_EQ(processor_.Playback().SkippedRecords(), 0u);
}

TEST_F(StoragePlaybackTest, DamagedRecordingsNeverPostADamagedMessage) {
  const std::vector<Bytes> good = SomeMessages();
  Bytes lying = test::MakeMessage(MessageTypeNmeaText, 0, 0, Bytes(8, 'z'));
  // Byte 12 of the message header holds the payload length, least significant byte first.
  LeWrite32(lying, 12, 5000000);  // announces more than playback accepts
  Bytes unfit = test::MakePing(99, 0, 500);
  // At two bytes a sample this removes 100 of the 500 samples. The length in the message header is
  // then corrected, so the message itself is well framed and only its data header claims too much.
  unfit.resize(unfit.size() - 200);  // samples no longer fit the payload
  LeWrite32(unfit, 12, static_cast<std::uint32_t>(unfit.size() - 16));
  // 100 bytes of payload are fewer than the 240 of a data header.
  const Bytes headless = test::MakeMessage(MessageTypeSonarData, 0, 0, Bytes(100, 7));  // no whole data header
  const Bytes garbage = {0x55, 0x01, 0x02, 0x16, 0x01, 0xAA, 0x77};

  struct Case {
    const char* name;
    Bytes damage;
    bool truncateLast;
    const char* diagnostic;  // what the skip says
  };
  const Case cases[] = {
      {"garbage between messages", garbage, false, ""},
      {"header lying about its length", lying, false, ""},
      {"samples outside the payload", unfit, false, "data message whose samples do not fit its payload"},
      {"data header cut short", headless, false, "data message shorter than its data header"},
      {"last message cut short", {}, true, "recording ends inside a message"},
  };
  int fileNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The damage goes in after the sixth message, so the rows show both that the messages before
    // it are kept and that playback finds its way back to those after it.
    std::vector<Bytes> expected(good.begin(), good.begin() + 6);
    Bytes file = Join(expected);
    file.insert(file.end(), c.damage.begin(), c.damage.end());
    for (std::size_t i = 6; i < good.size(); ++i) {
      file.insert(file.end(), good[i].begin(), good[i].end());
      expected.push_back(good[i]);
    }
    if (c.truncateLast) {
      // The last message is a text of 16 + 28 bytes; 34 of them remain, so it must not be played
      // and leaves the expected list.
      file.resize(file.size() - 10);
      expected.pop_back();
    }
    const std::string name = "damaged" + std::to_string(fileNumber++) + ".qdx";
    test::WriteFile(folder_.File(name), file);
    // Messages of earlier rows are still in the capture; this row's begin at this index.
    const std::size_t before = Played().size();
    Play(name);
    WaitForEnd();
    const std::vector<Bytes> all = Played();
    EXPECT_EQ(std::vector<Bytes>(all.begin() + static_cast<long>(before), all.end()), expected);
    if (c.truncateLast) {
      // Damage in the middle is skipped and counted while playback runs on, but a file that breaks
      // off inside a message ends with status 3.
      EXPECT_EQ(store_.GetFileStatus().PlaybackStatus, 3);
    } else {
      EXPECT_GT(processor_.Playback().SkippedRecords(), 0u);
    }
    EXPECT_TRUE(processor_.Playback().Diagnostic().starts_with(c.diagnostic)) << processor_.Playback().Diagnostic();
    // Goes back to stopped, so the next row's kPlay is a fresh start.
    StorageSettings stop = store_.GetSettings();
    stop.PlaybackMode = kPlaybackStopped;
    store_.SetSettings(stop);
  }
}

TEST_F(StoragePlaybackTest, FileThatIsNotARecordingPlaysNothingAndSaysSo) {
  test::WriteFile(folder_.File("notes.txt"), Bytes(500, 'q'));
  Play("notes.txt");
  WaitForEnd();
  EXPECT_TRUE(Played().empty());
  EXPECT_EQ(store_.GetFileStatus().PlaybackStatus, 3);
}

TEST_F(StoragePlaybackTest, FirstTwoDataMessagesOfEachChannelAreMarked) {
  std::vector<Bytes> messages;
  // The channels alternate 0, 1, 0, 1, so the first two pings of each channel are the first four
  // of the file.
  for (std::uint32_t i = 0; i < 6; ++i) messages.push_back(test::MakePing(i, static_cast<int>(i % 2), 120));
  test::WriteFile(folder_.File("marks.qdx"), Join(messages));
  Play("marks.qdx", 1);
  WaitForEnd();
  const std::vector<Bytes> played = Played();
  ASSERT_EQ(played.size(), 6u);
  for (std::size_t i = 0; i < played.size(); ++i) {
    SonarDataHeader d;
    ASSERT_TRUE(d.Read(std::span<const std::uint8_t>(played[i]).subspan(16)));
    const bool marked = i < 4;
    // 0xFFFFF is the 20-bit mark number with all its bits set; unmarked pings keep 0.
    EXPECT_EQ(d.MarkNumber20(), marked ? 0xFFFFFu : 0u) << i;
  }
}

// One row per layout that other writers use; each plays its traces with the
// right values and channel, or ends with the reason the operator is shown.
TEST_F(StoragePlaybackTest, SegyFilesOfOtherWritersPlayOrSayWhy) {
  using L = test::SegyTestLayout;
  // Each row names only what differs from the default layout, which has IEEE floats (5) and so
  // needs no change in that row.
  const auto with = [](auto change) { return test::SegyLayoutWith(change); };
  // After the layout come the number of traces played, their channel, the delay in ms and the text
  // expected in the reported problem, or nullptr if none. The delay shows the time scalar at work:
  // 5 becomes 50 with scalar 10, and 1 with scalar -5, which divides. The lying trace header still
  // expects one trace, as those read before the bad one have been posted.
  const test::SegyPlayRow rows[] = {
      {"IBM floats (1)", with([](L& l) { l.format = 1; }), 3, 1, 5, nullptr},
      {"32-bit integers (2)", with([](L& l) { l.format = 2; }), 3, 1, 5, nullptr},
      {"16-bit integers (3)", with([](L& l) { l.format = 3; }), 3, 1, 5, nullptr},
      {"IEEE floats (5)", with([](L&) {}), 3, 1, 5, nullptr},
      {"8-bit integers (8)", with([](L& l) { l.format = 8; }), 3, 1, 5, nullptr},
      {"fixed point (4)", with([](L& l) { l.format = 4; }), 0, 0, 0, "SEG-Y sample format 4 (fixed point with gain) cannot be played"},
      {"one extended textual header", with([](L& l) { l.extendedHeaders = 1; }), 3, 1, 5, nullptr},
      {"two extended textual headers", with([](L& l) { l.extendedHeaders = 2; }), 3, 1, 5, nullptr},
      {"a variable count of extended headers", with([](L& l) { l.extendedHeaders = -1; }), 0, 0, 0, "(-1)"},
      {"sample count only in the binary header", with([](L& l) { l.countInBinaryOnly = true; }), 3, 1, 5, nullptr},
      {"trace number 0", with([](L& l) { l.traceNumber = 0; }), 3, 0, 5, nullptr},
      {"a channel in the millions", with([](L& l) { l.traceNumber = 5000000; }), 0, 0, 0, "names channel 5000000"},
      {"C01 cards", with([](L& l) { l.text = L::AsciiC01; }), 3, 1, 5, nullptr},
      {"a blank textual header", with([](L& l) { l.text = L::Blank; }), 3, 1, 5, nullptr},
      {"a textual header of zeros", with([](L& l) { l.text = L::Zeros; }), 3, 1, 5, nullptr},
      {"bytes before the textual header", with([](L& l) { l.leadingBytes = 1000; }), 3, 1, 5, nullptr},
      {"feet and a time scalar", with([](L& l) { l.measurement = 2; l.timeScalar = 10; }), 3, 1, 50, nullptr},
      {"a dividing time scalar", with([](L& l) { l.timeScalar = -5; }), 3, 1, 1, nullptr},
      {"a lying trace header", with([](L& l) { l.lyingTrace = 1; }), 1, 1, 5, "samples runs"},
      {"little-endian", with([](L& l) { l.bigEndian = false; l.orderConstant = true; }), 0, 0, 0, "little-endian"},
      {"zero length", with([](L& l) { l.empty = true; }), 0, 0, 0, "the file is empty"},
  };
  int number = 0;
  for (const test::SegyPlayRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = "row" + std::to_string(number++) + ".sgy";
    test::WriteFile(folder_.File(name), test::SegyTestFile(row.layout));
    const std::size_t before = Played().size();
    const std::size_t captured = capture_.Messages().size();
    // The problem text and status of an earlier row may still stand, so a changed count is what
    // tells a new problem from an old one.
    const std::uint32_t problems = store_.GetFileStatus().PlaybackProblemCount;
    Play(name);
    EXPECT_TRUE(platform::testing::WaitFor([&] {
      return store_.GetSettings().PlaybackMode == kEndOfFile || store_.GetFileStatus().PlaybackProblemCount != problems;
    }));
    // Waits for the expected number of arrivals; the size check further down decides whether they
    // were the right ones.
    capture_.WaitFor(captured + 1 + static_cast<std::size_t>(row.traces));  // the file's name message too
    WorkedOff();
    const std::vector<Bytes> all = Played();
    const std::vector<Bytes> played(all.begin() + static_cast<long>(before), all.end());
    const RecordingStatus status = store_.GetFileStatus();
    if (row.reason != nullptr) {
      EXPECT_NE(status.PlaybackProblemCount, problems);
      // rfind from position 0 finds only a match at the very start, so the text must begin with
      // the file's name.
      EXPECT_EQ(status.PlaybackProblem.rfind(name + ": ", 0), 0u) << status.PlaybackProblem;
      EXPECT_NE(status.PlaybackProblem.find(row.reason), std::string::npos) << status.PlaybackProblem;
    } else {
      EXPECT_EQ(status.PlaybackProblemCount, problems) << status.PlaybackProblem;
    }
    // Stops the test here on a wrong count, as the loop below indexes played by trace.
    ASSERT_EQ(played.size(), static_cast<std::size_t>(row.traces));
    const std::vector<int>& samples = test::SegyTestSamples();
    for (int t = 0; t < row.traces; ++t) {
      const Bytes& m = played[static_cast<std::size_t>(t)];
      SonarMessageHeader h;
      ASSERT_TRUE(h.Read(m));
      SonarDataHeader d;
      // The data header follows the 16 bytes of the message header.
      ASSERT_TRUE(d.Read(std::span<const std::uint8_t>(m).subspan(16)));
      EXPECT_EQ(h.channel, row.channel);
      EXPECT_EQ(d.ChannelNumber, row.channel);
      EXPECT_EQ(d.PingNumber, static_cast<std::uint32_t>(test::kSegyTestFirstPing + t));
      EXPECT_EQ(d.SampleCount(), samples.size());
      EXPECT_EQ(d.SampleIntervalInNS, 1000u * test::kSegyTestIntervalUs);
      // The delay is expected as a number of samples, not as a time: with an interval of 100
      // microseconds, 5 ms would be 50.
      EXPECT_EQ(d.StartDepth, static_cast<std::int32_t>(std::lround(row.delayMs * 1000.0 / test::kSegyTestIntervalUs)));
      EXPECT_EQ(d.Year, 2024);
      // Group X 328.08 (scalar -100) in metres or feet; depth 10 in either.
      const double metres = row.layout.measurement == 2 ? 0.3048 : 1.0;
      // Expected in millimetres whatever the file's unit: 328.08 m gives 328080, while 328.08 ft
      // is 99.998784 m and rounds to 99999.
      EXPECT_EQ(d.GroupCoordX, std::lround(test::kSegyTestGroupX / 100.0 * metres * 1000.0));
      EXPECT_EQ(d.DepthmM, std::lround(test::kSegyTestDepth / 100.0 * metres * 1000.0));
      for (std::size_t i = 0; i < samples.size(); ++i) {
        float v = 0;
        // Samples are played as 4-byte floats whatever the file's format, after 16 bytes of
        // message header and 240 of data header; sample 2 is at byte 264. Copying avoids reading a
        // float from an address that may not be aligned for it.
        std::memcpy(&v, m.data() + 16 + 240 + 4 * i, 4);
        EXPECT_EQ(v, static_cast<float>(samples[i])) << "sample " << i;
      }
    }
    StorageSettings stop = store_.GetSettings();
    stop.PlaybackMode = kPlaybackStopped;
    store_.SetSettings(stop);
  }
}

// A file whose start is no SEG-Y header is searched a block at a time for
// one; a header past the first block is found, and a file of none ends
// refused, with the reason.
TEST_F(StoragePlaybackTest, SegyHeadersAreSearchedForBlockByBlock) {
  // 3 << 19 is 1,572,864 bytes, so the real header lies in the middle of the second block of 1
  // MiB.
  Bytes late(3u << 19, 0x5A);  // a block and a half
  const Bytes segy = test::SegyTestFile(test::SegyTestLayout{});
  late.insert(late.end(), segy.begin(), segy.end());
  test::WriteFile(folder_.File("late.sgy"), late);
  Play("late.sgy");
  WaitForEnd();
  EXPECT_EQ(Played().size(), static_cast<std::size_t>(test::kSegyTestTraces));
  EXPECT_TRUE(store_.GetFileStatus().PlaybackProblem.empty()) << store_.GetFileStatus().PlaybackProblem;

  test::WriteFile(folder_.File("noise.sgy"), Bytes(3u << 20, 0x5A));
  Play("noise.sgy");
  // The text was empty after the first file, so any text now belongs to this one.
  EXPECT_TRUE(platform::testing::WaitFor([&] { return !store_.GetFileStatus().PlaybackProblem.empty(); }));
  WorkedOff();
  const RecordingStatus status = store_.GetFileStatus();
  EXPECT_NE(status.PlaybackProblem.find("noise.sgy: not a SEG-Y file"), std::string::npos) << status.PlaybackProblem;
  EXPECT_EQ(status.PlaybackStatus, 3);
  // Still the traces of the first file alone; the three blocks of noise added none.
  EXPECT_EQ(Played().size(), static_cast<std::size_t>(test::kSegyTestTraces));
}

}  // namespace
}  // namespace nerivade
