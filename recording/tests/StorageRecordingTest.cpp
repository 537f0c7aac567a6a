#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <sys/resource.h>

#include "core/MessageProcessor.h"
#include "core/PingCounts.h"
#include "platform/clock/Clock.h"
#include "recording/RecordFileSet.h"
#include "recording/StorageDataProcessor.h"
#include "recording/tests/RecordingTestSupport.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

using test::Bytes;

// A processor on a hub that is not running: the test thread makes the hub's calls.
class StorageRecordingTest : public ::testing::Test {
 protected:
  StorageSettings Recording(const std::string& dir, int segyOnly) {
    StorageSettings s;
    s.RecordDir = dir;
    s.RecordFileName = "survey";
    s.SegyOnly = segyOnly;
    s.SlotEnable[kSlotQdx] = 1;
    s.MaxRecordSize = 100;
    s.RecordMode = kRecord;
    return s;
  }
  void Apply(const StorageSettings& s) {
    store_.SetSettings(s);
    processor_.OnMessage(nullptr, MessageSourceIdle, 0);
  }
  void Pass(const Bytes& m, int source) {
    SonarMessage* block = test::Block(m);
    processor_.PreviewMessage(block, source, 0);
    processor_.ProcessMessage(block, source, 0);
    processor_.OnMessage(block, source, 0);
    SonarMessageFree(block);
  }
  void StopRecording(StorageSettings s) {
    s.RecordMode = kRecordStopped;
    Apply(s);
  }
  RecordingStatus Status() { return store_.GetFileStatus(); }

  test::TempFolder folder_;
  test::TestServices services_;
  MessageProcessor hub_;
  StorageSettingsStore store_;
  StorageDataProcessor processor_{store_, &hub_, services_};
};

TEST_F(StorageRecordingTest, RawRecordingKeepsEveryMessageButKeepAliveByteForByte) {
  const StorageSettings s = Recording(folder_.Path(), 0);
  Apply(s);
  ASSERT_EQ(Status().RecordStatus, 0) << Status().StatusText;
  Bytes expected;
  for (int i = 0; i < 50; ++i) {
    const Bytes m = i % 5 == 4 ? test::MakeMessage(MessageTypeKeepAlive, 0, 0, Bytes(4, 7))
                    : i % 2    ? test::MakePing(static_cast<std::uint32_t>(i), i % 3, 100 + static_cast<std::uint32_t>(i))
                               : test::MakeMessage(MessageTypeNmeaText, 0, 0, Bytes(static_cast<std::size_t>(i), 'x'));
    if (i % 5 != 4) expected.insert(expected.end(), m.begin(), m.end());
    Pass(m, MessageSourceDataLink);
  }
  StopRecording(s);
  EXPECT_EQ(test::ReadFile(folder_.File("survey.qdx")), expected);
  EXPECT_EQ(Status().RecordStatus, 4);
}

TEST_F(StorageRecordingTest, RecordingAfterProcessingStartsWithStartRecordsAndNeedsTheSonar) {
  services_.configuration = test::MakeMessage(MessageTypeSystemConfiguration, 0, 0, Bytes(20, 3));
  services_.offsets.fill(9);
  services_.sonarOn = {false, false, false};
  const StorageSettings s = Recording(folder_.Path(), 1);
  Apply(s);
  const Bytes ping = test::MakePing(1, 0, 200);
  const Bytes serial = test::MakeMessage(MessageTypeSerialData, 0, 0, Bytes(10, 'n'));
  Pass(ping, MessageSourceDataLink);       // sonar off: not recorded
  Pass(serial, MessageSourceSerialInput);  // a local sensor: recorded
  services_.sonarOn = {false, true, false};
  Pass(ping, MessageSourceDataLink);
  StopRecording(s);

  const Bytes file = test::ReadFile(folder_.File("survey.qdx"));
  std::vector<std::uint16_t> types;
  for (std::size_t at = 0; at + SonarMessageHeader::Size <= file.size();) {
    SonarMessageHeader h;
    ASSERT_TRUE(h.Read(std::span<const std::uint8_t>(file).subspan(at)));
    types.push_back(h.messageType);
    at += SonarMessageHeader::Size + h.payloadBytes;
    if (at == file.size()) break;
    ASSERT_LT(at, file.size());
  }
  EXPECT_EQ(types, (std::vector<std::uint16_t>{MessageTypeSystemConfiguration, 181, MessageTypeSerialData,
                                               MessageTypeSonarData}));
}

TEST_F(StorageRecordingTest, NamesAreNumberedOnNeverReused) {
  struct Case {
    const char* base;
    const char* numbered;
    const char* nextExplicit;
  };
  const Case cases[] = {
      {"C:\\D\\20240102030405", "C:\\D\\20240102030405.001", "C:\\D\\20240102030405.001"},
      {"x.001", "x.002", "x.002"},
      {"x.999", "x.999.001", "x.999.001"},
      {"x.0041", "x.0041.001", "x.0042"},
      {"x.9999", "x.9999.001", "x.9999.001"},
      {"x.ab1", "x.ab1.001", "x.ab1.001"},
      {"a.b\\c", "a.b\\c.001", "a.b\\c.001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordFileSet::NumberedName(c.base), c.numbered);
    EXPECT_EQ(RecordFileSet::NextExplicitName(c.base), c.nextExplicit);
  }
  EXPECT_EQ(RecordFileSet::TimeStampName("D", 1704164645), "D\\20240102030405");
  EXPECT_EQ(RecordFileSet::TimeStampName("", 0), "19700101000000");
}

TEST_F(StorageRecordingTest, ExistingFileIsNeverOverwritten) {
  const Bytes old = {1, 2, 3};
  test::WriteFile(folder_.File("survey.qdx"), old);
  test::WriteFile(folder_.File("survey.001.qdx"), old);
  const StorageSettings s = Recording(folder_.Path(), 0);
  Apply(s);
  const Bytes m = test::MakePing(1, 0, 100);
  Pass(m, MessageSourceDataLink);
  StopRecording(s);
  EXPECT_EQ(test::ReadFile(folder_.File("survey.qdx")), old);
  EXPECT_EQ(test::ReadFile(folder_.File("survey.001.qdx")), old);
  EXPECT_EQ(test::ReadFile(folder_.File("survey.002.qdx")), m);
}

TEST_F(StorageRecordingTest, UnusableFoldersAreReportedAndRetried) {
  const std::string readOnly = folder_.File("locked");
  std::filesystem::create_directories(readOnly);
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool lockHolds = !std::ofstream(readOnly + "/probe").good();  // not when running as root
  struct Case {
    std::string dir;
    const char* text;
  };
  std::vector<Case> cases = {{folder_.File("missing"), "Path Not Found"}};
  if (lockHolds) cases.push_back({readOnly, "File Open Failed"});
  for (const Case& c : cases) {
    StorageSettings s = Recording(c.dir, 0);
    Apply(s);
    EXPECT_EQ(Status().RecordStatus, 3) << c.dir;
    EXPECT_EQ(Status().StatusText, c.text) << c.dir;
    StopRecording(s);
  }
  // Once the folder exists, stopping and starting again records.
  std::filesystem::create_directories(folder_.File("missing"));
  Apply(Recording(folder_.File("missing"), 0));
  EXPECT_EQ(Status().RecordStatus, 0);
  StopRecording(Recording(folder_.File("missing"), 0));
}

TEST_F(StorageRecordingTest, SizeSplitOpensTheNextSetBetweenWholeMessages) {
  StorageSettings s = Recording(folder_.Path(), 0);
  s.MaxRecordSize = 1;
  Apply(s);
  Bytes all;
  for (std::uint32_t i = 0; i < 20; ++i) {
    const Bytes m = test::MakeMessage(MessageTypeSonarData, 0, 0, Bytes(65536, static_cast<std::uint8_t>(i)));
    all.insert(all.end(), m.begin(), m.end());
    Pass(m, MessageSourceDataLink);
  }
  StopRecording(s);
  const Bytes first = test::ReadFile(folder_.File("survey.qdx"));
  const Bytes second = test::ReadFile(folder_.File("survey.001.qdx"));
  EXPECT_EQ(first.size(), 16u * (65536 + 16));  // the first write at or past 1 MiB opens the next set
  Bytes joined = first;
  joined.insert(joined.end(), second.begin(), second.end());
  EXPECT_EQ(joined, all);
}

// A file set's owner that holds its settings and status and does nothing else.
struct FileSetOwner : RecordFileSet::Owner {
  StorageSettings settings;
  RecordingStatus status;
  const StorageSettings& WorkingSettings() const override { return settings; }
  RecordingStatus& WorkingStatus() override { return status; }
  std::string MatchedName() const override { return {}; }
  void OnFileSetOpening() override {}
  void DiskCheck() override {}
};

TEST(RecordFileSet, StatusCountsTheMegabytesWrittenOfEachRecording) {
  FileSetOwner owner;
  test::TempFolder folder;
  owner.settings.RecordDir = folder.Path();
  owner.settings.SlotEnable[kSlotQdx] = 1;
  owner.settings.MaxRecordSize = 100;
  owner.settings.RecordMode = kRecord;
  RecordFileSet files(owner);
  const Bytes block(300000, 5);
  // Two recordings one after the other: the second counts from 0 again.
  for (int recording = 0; recording < 2; ++recording) {
    owner.status.RecordStatus = 4;
    files.StartRecording();
    ASSERT_TRUE(files.IsOpen(kSlotQdx)) << owner.status.StatusText;
    for (std::uint64_t n = 1; n <= 8; ++n) {
      if (n == 5) owner.status.StatusText = "Disk Full Soon";  // another text in between is replaced
      ASSERT_TRUE(files.Write(block.data(), block.size(), kSlotQdx, true));
      EXPECT_EQ(owner.status.StatusText, std::to_string(n * block.size() / RecordFileSet::kMiB) + " MB Written")
          << "recording " << recording << ", block " << n;
    }
    files.CloseAll();
  }
}

TEST(RecordFileSet, ALastBlockThatFailsAtASplitEndsTheRecording) {
  FileSetOwner owner;
  test::TempFolder folder;
  owner.settings.RecordDir = folder.Path();
  owner.settings.RecordFileName = "survey";
  owner.settings.SlotEnable[kSlotQdx] = 1;
  owner.settings.MaxRecordSize = 1;
  owner.settings.RecordMode = kRecord;
  owner.status.RecordStatus = 4;
  // Blocks larger than the file may grow: the split's close writes the only block.
  RecordFileSet files(owner, 4000000);
  files.StartRecording();
  ASSERT_TRUE(files.IsOpen(kSlotQdx)) << owner.status.StatusText;
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limit = previous;
  limit.rlim_cur = 1000000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const Bytes buffer(300000, 5);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(files.Write(buffer.data(), buffer.size(), kSlotQdx, true));
  // Past 1 MiB: the split closes the set, whose block stops short at the limit.
  EXPECT_FALSE(files.Write(buffer.data(), buffer.size(), kSlotQdx, true));
  setrlimit(RLIMIT_FSIZE, &previous);
  EXPECT_EQ(owner.status.RecordStatus, 3);
  EXPECT_EQ(owner.status.StatusText, "Record Error");
  EXPECT_FALSE(files.IsOpen(kSlotQdx)) << "no next set after a failed write";
  EXPECT_FALSE(std::filesystem::exists(folder.File("survey.001.qdx")));
  EXPECT_EQ(test::ReadFile(folder.File("survey.qdx")).size(), 3u * buffer.size());
}

// The lines counted as recorded so far, over every key.
std::uint64_t RecordedLines() {
  const std::string text = PingCountsText();
  const std::size_t at = text.find("recorded by key");
  std::istringstream keys(text.substr(at + 15, text.find('\n', at) - at - 15));
  std::uint64_t lines = 0;
  for (std::string kv; keys >> kv;) lines += std::stoull(kv.substr(kv.find(':') + 1));
  return lines;
}

// What the data hub handed on after the recorder: messages and idle calls.
class HubCalls : public MessageObserver {
 public:
  void OnMessage(SonarMessage* message, int, int) override { (message != nullptr ? messages : idle).fetch_add(1); }
  std::atomic<int> messages{0};
  std::atomic<int> idle{0};
};

using platform::testing::WaitFor;

// A raw recording into the QDX and stave files through the running data hub
// and recorder, whose block time follows the test clock: a 5 MB reopen and a
// size split at 6 MiB on the way, the last block written as the recorder ends.
struct BlockRecording {
  std::map<std::string, Bytes> files;  // by name
  Bytes recorded;                      // the recorded messages back to back
  std::uint64_t pings = 0;             // data messages posted
  std::uint64_t recordedLines = 0;
  std::string statusText;
  int recordStatus = -1;
  // The QDX file and the recorded lines after the first two messages, and after their block time.
  Bytes fileEarly, fileDue;
  std::uint64_t linesEarly = 0, linesDue = 0;
};

BlockRecording RecordThroughTheHub(std::size_t blockBytes) {
  platform::clock::ScopedTestClock clock;
  test::TempFolder folder;
  test::TestServices services;
  MessageProcessor hub;
  StorageSettingsStore store;
  HubCalls calls;
  BlockRecording out;
  const std::uint64_t linesBefore = RecordedLines();
  {
    StorageDataProcessor processor(store, &hub, services, blockBytes);
    processor.Register();  // observes the hub first, as in the program
    hub.AddObserver(&calls);
    hub.SetIdleInterval(2);
    hub.Start(64);
    // Moves the clock on by an idle interval and waits for the idle call. A
    // move the hub took in while finishing its previous idle call gives no
    // call of its own: another then does.
    const auto idleCall = [&] {
      const int target = calls.idle.load() + 1;
      clock.AdvanceMs(2);
      int looks = 0;
      EXPECT_TRUE(WaitFor([&] { return calls.idle.load() >= target; }, platform::testing::kEventBound, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (++looks % 1000 == 0) clock.AdvanceMs(2);  // the move was taken in by the call before
      }));
    };
    int posted = 0;
    const auto post = [&](const Bytes& m, bool recorded) {
      EXPECT_EQ(hub.Post(test::Block(m), MessageSourceDataLink, 0), 0);
      ++posted;
      EXPECT_TRUE(WaitFor([&] { return calls.messages.load() >= posted; }));
      if (recorded) out.recorded.insert(out.recorded.end(), m.begin(), m.end());
    };
    StorageSettings s;
    s.RecordDir = folder.Path();
    s.RecordFileName = "survey";
    s.SegyOnly = 0;  // raw: every message but keep-alives, as it comes
    s.SlotEnable[kSlotQdx] = 1;
    s.SlotEnable[kSlotStave] = 1;
    s.MaxRecordSize = 6;
    s.RecordMode = kRecord;
    store.SetSettings(s);
    // The recorder takes changed settings as a hub call begins, and writes raw
    // messages in an earlier pass of their own call: the recording must have
    // started at an idle call begun after the change. The first call waited
    // for may have begun before it (the hub's first, as it started); the
    // second cannot have.
    idleCall();
    idleCall();

    post(test::MakeMessage(MessageTypeNmeaText, 0, 0, Bytes(100, 'n')), true);
    post(test::MakePing(1, 0, 100), true);
    ++out.pings;
    idleCall();
    out.fileEarly = test::ReadFile(folder.File("survey.qdx"));
    out.linesEarly = RecordedLines() - linesBefore;
    clock.AdvanceMs(GatheredWrites::DefaultBlockMs);
    idleCall();
    out.fileDue = test::ReadFile(folder.File("survey.qdx"));
    out.linesDue = RecordedLines() - linesBefore;

    // Four channels of 16,384 samples, now and then a message too large for a
    // block, a text or a keep-alive (not recorded): past 5,000,000 bytes and 6 MiB.
    for (std::uint32_t i = 2; out.recorded.size() < 7500000; ++i) {
      const int channel = static_cast<int>(i % 4);
      if (i % 9 == 0) {
        post(test::MakeMessage(MessageTypeKeepAlive, 0, 0, Bytes(4, 7)), false);
      } else if (i % 7 == 0) {
        post(test::MakeMessage(MessageTypeNmeaText, 0, 0, Bytes(i % 50, 't')), true);
      } else {
        post(test::MakePing(i, channel, i % 10 == 0 ? 70000 : 16384, {}, static_cast<std::int16_t>(i)), true);
        ++out.pings;
      }
    }
    hub.Stop();
    hub.RemoveObserver(&calls);
    out.statusText = processor.WorkingStatus().StatusText;
    out.recordStatus = processor.WorkingStatus().RecordStatus;
  }
  out.recordedLines = RecordedLines() - linesBefore;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    out.files[entry.path().filename().string()] = test::ReadFile(entry.path().string());
  return out;
}

TEST(RecordingBlocks, TheFilesAreThoseOfOneWritePerMessage) {
  const BlockRecording single = RecordThroughTheHub(1);  // every buffer written on its own, at once
  const BlockRecording blocks = RecordThroughTheHub(100000);

  // Both runs leave the same files, byte for byte, and the same status.
  ASSERT_EQ(single.recorded, blocks.recorded);
  EXPECT_EQ(blocks.files, single.files);
  EXPECT_EQ(blocks.statusText, single.statusText);
  EXPECT_EQ(blocks.recordStatus, 0);
  EXPECT_EQ(single.recordStatus, 0);
  EXPECT_EQ(blocks.recordedLines, single.recordedLines);

  // Split between whole messages: the two QDX files hold the recorded messages back to back.
  ASSERT_EQ(blocks.files.size(), 4u);
  const Bytes& first = blocks.files.at("survey.qdx");
  EXPECT_GE(first.size(), 6u * RecordFileSet::kMiB);
  Bytes joined = first;
  joined.insert(joined.end(), blocks.files.at("survey.001.qdx").begin(), blocks.files.at("survey.001.qdx").end());
  EXPECT_EQ(joined, blocks.recorded);
  // The text counts the bytes of both files.
  EXPECT_EQ(blocks.statusText, std::to_string(2 * blocks.recorded.size() / RecordFileSet::kMiB) + " MB Written");
  EXPECT_EQ(blocks.recordedLines, blocks.pings);  // every ping, once (not again for its stave copy)

  // One write per message: each is in the file and counted at once. Gathered:
  // neither before the block time, both after it.
  const std::size_t firstTwo = SonarMessageHeader::Size + 100 + SonarMessageHeader::Size + SonarDataHeader::Size + 200;
  EXPECT_EQ(single.fileEarly.size(), firstTwo);
  EXPECT_EQ(single.linesEarly, 1u);
  EXPECT_EQ(blocks.fileEarly.size(), 0u);
  EXPECT_EQ(blocks.linesEarly, 0u);
  EXPECT_EQ(blocks.fileDue, single.fileEarly);
  EXPECT_EQ(blocks.linesDue, 1u);
}

TEST_F(StorageRecordingTest, EveryFileOfASplitRecordingBeginsWithItsStartRecords) {
  services_.configuration = test::MakeMessage(MessageTypeSystemConfiguration, 0, 0, Bytes(20, 3));
  StorageSettings s = Recording(folder_.Path(), 1);
  s.MaxRecordSize = 1;
  Apply(s);
  for (std::uint32_t i = 0; i < 40; ++i)
    Pass(test::MakeMessage(MessageTypeSonarData, 0, 0, Bytes(65536, static_cast<std::uint8_t>(i))),
         MessageSourceDataLink);
  StopRecording(s);
  int files = 0;
  for (const char* name : {"survey.qdx", "survey.001.qdx", "survey.002.qdx"}) {
    const Bytes file = test::ReadFile(folder_.File(name));
    if (file.empty()) continue;
    ++files;
    std::vector<std::uint16_t> types;
    for (std::size_t at = 0; at + SonarMessageHeader::Size <= file.size() && types.size() < 3;) {
      SonarMessageHeader h;
      ASSERT_TRUE(h.Read(std::span<const std::uint8_t>(file).subspan(at)));
      types.push_back(h.messageType);
      at += SonarMessageHeader::Size + h.payloadBytes;
    }
    EXPECT_EQ(types, (std::vector<std::uint16_t>{MessageTypeSystemConfiguration, 181, MessageTypeSonarData}))
        << name;
  }
  EXPECT_EQ(files, 3);
}

TEST_F(StorageRecordingTest, FailedWriteStopsRecordingAndKeepsWholeMessages) {
  // A file size limit makes the system refuse writes past it, as a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limit = previous;
  limit.rlim_cur = 100000;
  platform::clock::ScopedTestClock clock;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const StorageSettings s = Recording(folder_.Path(), 0);
  Apply(s);
  const Bytes m = test::MakeMessage(MessageTypeSonarData, 0, 0, Bytes(30000, 5));
  for (int i = 0; i < 6; ++i) Pass(m, MessageSourceDataLink);
  // The six are gathered into one block, written at the idle call once its time has come.
  clock.AdvanceMs(GatheredWrites::DefaultBlockMs);
  processor_.OnMessage(nullptr, MessageSourceIdle, 0);
  setrlimit(RLIMIT_FSIZE, &previous);
  EXPECT_EQ(Status().RecordStatus, 3);
  EXPECT_FALSE(Status().StatusText.empty());
  EXPECT_EQ(test::ReadFile(folder_.File("survey.qdx")).size(), 3u * m.size());
  // Recording stays off until the operator starts it again.
  Pass(m, MessageSourceDataLink);
  EXPECT_EQ(test::ReadFile(folder_.File("survey.qdx")).size(), 3u * m.size());
  StopRecording(s);
}

}  // namespace
}  // namespace nerivade
