#include <gtest/gtest.h>

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "recording/StorageDataProcessor.h"
#include "recording/StoragePlayback.h"
#include "recording/tests/RecordingTestSupport.h"

namespace nerivade {
namespace {

using test::Bytes;

// Playback through a running data hub, as in the program.
class StoragePlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hub_.AddObserver(&capture_);
    hub_.Start(4000);
  }
  void TearDown() override {
    hub_.Stop();
    hub_.RemoveObserver(&capture_);
  }

  void Play(const std::string& file, int markFileStart = 0) {
    StorageSettings s;
    s.PlaybackDir = folder_.Path();
    s.PlaybackFile = file;
    s.PlaybackSpeed = 100000;
    s.MarkFileStart = markFileStart;
    s.PlaybackMode = kPlay;
    store_.SetSettings(s);
  }
  // Waits (bounded) until the playback reached its end or gave up.
  void WaitForEnd() {
    for (int i = 0; i < 400; ++i) {
      if (store_.GetSettings().PlaybackMode == kEndOfFile || store_.GetFileStatus().PlaybackStatus == 3) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the hub works off what was posted
  }
  // The played messages, without the played-file name messages.
  std::vector<Bytes> Played() {
    std::vector<Bytes> out;
    for (const Bytes& m : capture_.Messages()) {
      SonarMessageHeader h;
      if (h.Read(m) && h.messageType != MessageTypeBathy1047) out.push_back(m);
    }
    return out;
  }

  test::TempFolder folder_;
  test::TestServices services_;
  test::CaptureObserver capture_{MessageSourceRecording};
  MessageProcessor hub_;
  StorageSettingsStore store_;
  StorageDataProcessor processor_{store_, &hub_, services_};
};

std::vector<Bytes> SomeMessages() {
  std::vector<Bytes> out;
  for (std::uint32_t i = 0; i < 12; ++i) {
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
  EXPECT_EQ(test::OfType(capture_.Messages(), MessageTypeBathy1047).size(), 1u);
  EXPECT_EQ(processor_.Playback().SkippedRecords(), 0u);
}

TEST_F(StoragePlaybackTest, DamagedRecordingsNeverPostADamagedMessage) {
  const std::vector<Bytes> good = SomeMessages();
  Bytes lying = test::MakeMessage(MessageTypeNmeaText, 0, 0, Bytes(8, 'z'));
  LeWrite32(lying, 12, 5000000);  // announces more than playback accepts
  Bytes unfit = test::MakePing(99, 0, 500);
  unfit.resize(unfit.size() - 200);  // samples no longer fit the payload
  LeWrite32(unfit, 12, static_cast<std::uint32_t>(unfit.size() - 16));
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
    std::vector<Bytes> expected(good.begin(), good.begin() + 6);
    Bytes file = Join(expected);
    file.insert(file.end(), c.damage.begin(), c.damage.end());
    for (std::size_t i = 6; i < good.size(); ++i) {
      file.insert(file.end(), good[i].begin(), good[i].end());
      expected.push_back(good[i]);
    }
    if (c.truncateLast) {
      file.resize(file.size() - 10);
      expected.pop_back();
    }
    const std::string name = "damaged" + std::to_string(fileNumber++) + ".qdx";
    test::WriteFile(folder_.File(name), file);
    const std::size_t before = Played().size();
    Play(name);
    WaitForEnd();
    const std::vector<Bytes> all = Played();
    EXPECT_EQ(std::vector<Bytes>(all.begin() + static_cast<long>(before), all.end()), expected);
    if (c.truncateLast) {
      EXPECT_EQ(store_.GetFileStatus().PlaybackStatus, 3);
    } else {
      EXPECT_GT(processor_.Playback().SkippedRecords(), 0u);
    }
    EXPECT_TRUE(processor_.Playback().Diagnostic().starts_with(c.diagnostic)) << processor_.Playback().Diagnostic();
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
    EXPECT_EQ(d.MarkNumber20(), marked ? 0xFFFFFu : 0u) << i;
  }
}

}  // namespace
}  // namespace nerivade
