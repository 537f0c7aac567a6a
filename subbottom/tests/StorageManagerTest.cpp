// The storage settings and the recorder and player on their own: the test
// thread stands in for the data hub's thread, a real hub takes what the
// player posts, files go into the test's own folder, and time is the test
// clock's.
#include "core/MessageDiagnostics.h"
#include "core/MessageProcessor.h"
#include "core/acquisition/MessageLog.h"
#include "platform/clock/Clock.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/profile/WindowsPath.h"
#include "subbottom/SonarIF.h"
#include "subbottom/StorageManager.h"
#include "subbottom/StorageSettingsStore.h"
#include "subbottom/SubBottomXtf.h"
#include "subbottom/tests/StorageTestSupport.h"
#include "subbottom/tests/SubBottomTestSupport.h"
#include "recording/tests/SegyTestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include <sys/resource.h>

namespace subbottom::test {
namespace {

namespace fs = std::filesystem;
using namespace nerivade;

// This is 2024-01-01 12:00:00 UTC in milliseconds since 1970. The row with an empty RecordFile
// relies on it: the recorder names that file from the test clock, 20240101120000.
constexpr std::int64_t NoonFirstOfJanuary2024Ms = 1704110400000;

// What the hub passed on: type, source, mark number of a ping.
struct Collector : MessageObserver {
    // One entry per message the hub delivers. `mark` is -1 when there is no mark to read, so a
    // test can tell "not a ping" from a ping with mark 0.
    struct Seen {
        int type;
        int source;
        int subsystem;
        int channel;
        int mark;
    };
    void OnMessage(SonarMessage* m, int source, int) override
    {
        // A null message carries no header to read; Rig::Idle shows that null is what an idle call
        // looks like.
        if (!m)
            return;
        const SonarMessageHeader h = SonarMessageGetHeader(m);
        SonarDataHeader d;
        // The type is tested first, so the payload is read as a data header only for type 80. A
        // type 80 message whose header cannot be read also gives -1.
        const int mark = h.messageType == 80 && d.Read(SonarMessagePayload(m)) ? d.MarkNumber : -1;
        // The hub delivers while the test thread reads in Take, so both sides hold the lock
        // whenever they touch `seen`. Decoding is done before it is taken, which keeps the hold
        // short.
        std::lock_guard hold(lock);
        seen.push_back({h.messageType, source, h.subsystem, h.channel, mark});
    }
    // Waits for at least `count` messages, then hands over everything and leaves the collector
    // empty for the next phase. The result of the wait is not looked at, so fewer may come back
    // and callers check the size themselves. Take(0) does not wait and just discards what has
    // arrived.
    std::vector<Seen> Take(std::size_t count)
    {
        WaitFor([&] {
            std::lock_guard hold(lock);
            return seen.size() >= count;
        });
        std::lock_guard hold(lock);
        std::vector<Seen> out;
        out.swap(seen);
        return out;
    }
    std::mutex lock;
    std::vector<Seen> seen;
};

// Member order matters. The profile folder and the test clock come first, so the members after
// them are built with both in place, and the manager comes after the store, hub and sonar it is
// given. Members are destroyed in reverse order, so the manager goes before the things it refers
// to.
struct Rig {
    TempProfile profile;
    platform::clock::ScopedTestClock clock{NoonFirstOfJanuary2024Ms};
    StorageSettingsStore store;
    MessageProcessor hub;
    Collector collector;
    // The controller's ports are stubs with fixed answers, so no test here needs sonar hardware.
    SonarIF sonar{std::make_unique<SonarController>(
        SonarController::Ports{[](const void*, int, int, int, int, int) { return 0; }, [] { return 1; }, [] { return 1500; }})};
    StorageManager manager{store, hub, &sonar};
    fs::path dir = profile.Dir() / "data";

    // The data folder is made before the settings name it. The observer is added before the hub
    // starts, so no message is missed. Recording and playback share one folder, which lets a test
    // look for written files and place files to play in the same place.
    Rig()
    {
        fs::create_directories(dir);
        store.SetSonar(&sonar);
        hub.AddObserver(&collector);
        hub.Start(1000);
        Set([&](StorageSettings& s) {
            s.RecordDir = dir.string();
            s.PlaybackDir = dir.string();
        });
    }
    // The collector is declared after the hub and so is destroyed before it; stopping the hub here
    // keeps it from calling a collector that is gone.
    ~Rig() { hub.Stop(); }

    // Changes a copy and writes the whole set back, so fields the caller does not touch keep their
    // values. The idle call that follows moves no time; it gives the manager a turn, so the effect
    // can be checked as soon as Set returns.
    void Set(const std::function<void(StorageSettings&)>& change)
    {
        StorageSettings s = store.GetSettings();
        change(s);
        store.SetSettings(s);
        Idle(0);
    }
    void Idle(std::int64_t ms)
    {
        // The clock moves first, so the manager sees the new time within this same call. Playback
        // pacing and the writing of gathered data both depend on that.
        clock.AdvanceMs(ms);
        manager.OnMessage(nullptr, -1, 0);
    }
    // A message through the three passes, as the hub hands it on.
    void Feed(const Message& m, int source = 2)
    {
        // The passes work on a clone because PreviewMessage may rewrite a message in place, as the
        // playback filter test shows. The caller's message stays intact, so it can be fed
        // repeatedly and compared with the file afterwards.
        Message copy(SonarMessageClone(m.get()));
        manager.PreviewMessage(copy.get(), source, 0);
        manager.ProcessMessage(copy.get(), source, 0);
        manager.OnMessage(copy.get(), source, 0);
    }
    RecordFileStatus Status() const { return manager.GetFileStatus(); }
};

Message SmallPing(std::uint32_t samples = 60, std::uint8_t subsystem = 0, std::uint8_t channel = 0)
{
    // The channel goes into both the data header and the message header, so the two agree. Values
    // run from -100 to 99 and repeat: i = 199 gives 99 and i = 200 gives -100 again. The default
    // ping takes 16 + 240 + 2 * 60 = 376 bytes.
    SonarDataHeader d = TypicalHeader();
    d.ChannelNumber = channel;
    return Ping(d, samples, [](std::size_t i) { return static_cast<int>(i % 200) - 100; }, subsystem, channel);
}

TEST(SubBottomStorageSettings, TheProgramStartsStoppedAndKeepsNeverSplit)
{
    struct Row {
        const char* maxRecordSize;
        int expected;
    };
    // Values from 0 to 2000 load as written. Both 2001 and -3 end at 2000, so a negative number
    // does not turn into "never split"; only a key that is absent gets the default of 200.
    const Row rows[] = {{"0", 0}, {"7", 7}, {"2000", 2000}, {"2001", 2000}, {"-3", 2000}, {nullptr, 200}};
    for (const Row& r : rows) {
        TempProfile profile;
        std::string text = "[Storage]\nRecordMode=0\nPlaybackMode=1\nStorageFormat=3\nPlaybackRate=0\nAcquireMode=1\n";
        // A null row leaves the key out of the file altogether, which is a different case from a
        // key holding a bad value.
        if (r.maxRecordSize)
            text += std::string("MaxRecordSize=") + r.maxRecordSize + "\n";
        profile.Write(text);
        StorageSettings s;
        s.Load();
        EXPECT_EQ(s.MaxRecordSize, r.expected) << (r.maxRecordSize ? r.maxRecordSize : "missing");
        // The profile text asked for RecordMode 0 and PlaybackMode 1, which would record and play
        // at once. Both load as 2, stopped. StorageFormat 3 likewise comes back as 1 and rate 0 is
        // raised to 1, while AcquireMode is kept.
        EXPECT_EQ(s.RecordMode, 2);
        EXPECT_EQ(s.PlaybackMode, 2);
        EXPECT_EQ(s.StorageFormat, 1);
        EXPECT_EQ(s.PlaybackRate, 1);
        EXPECT_EQ(s.AcquireMode, 1);
    }
    // The operator's "never split" survives a save and a reload.
    TempProfile profile;
    StorageSettingsStore store;
    store.LoadSettings();
    StorageSettings s = store.GetSettings();
    EXPECT_EQ(s.RecordDir, "C:");
    EXPECT_EQ(s.RecordFile, "SonarData");
    EXPECT_EQ(s.MaxRecordSize, 200);
    s.MaxRecordSize = 0;
    s.SegyRecordAsciiOption = 0;
    store.SetSettings(s);
    store.SaveSettings();
    EXPECT_EQ(profile.Read("Storage", "MaxRecordSize"), "0");
    EXPECT_EQ(profile.Read("Storage", "SegyRecordAsciiOption"), "0");
    EXPECT_EQ(profile.Read("Storage", "StorageFormat"), "1");
    // A second object loads from the profile, so the 0 it finds must have come from the saved file
    // and not from the store's memory.
    StorageSettings again;
    again.Load();
    EXPECT_EQ(again.MaxRecordSize, 0);
}

TEST(SubBottomStorageSettings, PlaybackAndAcquisitionFollowEachOtherAndStopTheSonar)
{
    Rig rig;
    // Switches the sonar directly, bypassing the storage store, so a later 0 can only come from
    // the store's own rules.
    auto sonarOn = [&](int on) {
        SubsystemSettings s = rig.sonar.GetSettings();
        s.SonarOn = on;
        rig.sonar.SetSettings(s);
    };
    struct Step {
        const char* what;
        bool sonarOnFirst;
        int playbackMode, acquireMode;
        int expectedPlaybackMode, expectedAcquireMode, expectedSonarOn;
    };
    // The steps share one rig and run in order, each starting from the state the last one left.
    // Step 1 asks for play with acquisition 0 and gets acquisition 1. Step 3 starts paused with
    // acquisition 1, and changing that to 0 turns the playback mode from 3 into 2. So whichever
    // setting has just changed pulls the other along.
    const Step steps[] = {
        {"play: acquisition from the file, sonar off", true, 1, 0, 1, 1, 0},
        {"pause", false, 3, 1, 3, 1, 0},
        {"live acquisition ends a paused playback", false, 3, 0, 2, 0, 0},
        {"playback acquisition switches the sonar off", true, 2, 1, 2, 1, 0},
        {"live again", false, 2, 0, 2, 0, 0},
    };
    for (const Step& s : steps) {
        // The sonar is switched on only where the step must show it going off. The other steps
        // expect it to stay off, which also shows that a return to live acquisition does not
        // switch it back on.
        if (s.sonarOnFirst)
            sonarOn(1);
        rig.Set([&](StorageSettings& x) {
            x.PlaybackMode = s.playbackMode;
            x.AcquireMode = s.acquireMode;
        });
        const StorageSettings now = rig.store.GetSettings();
        EXPECT_EQ(now.PlaybackMode, s.expectedPlaybackMode) << s.what;
        EXPECT_EQ(now.AcquireMode, s.expectedAcquireMode) << s.what;
        EXPECT_EQ(rig.sonar.GetSettings().SonarOn, s.expectedSonarOn) << s.what;
    }

    // An unlock without a lock is reported and breaks nothing.
    platform::process::MessageBoxRecorder boxes;
    rig.store.Unlock();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Storage Data Lock Error");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Lock Error");
    // Reading the settings again after the stray unlock shows that the store can still be used and
    // kept its values.
    EXPECT_EQ(rig.store.GetSettings().PlaybackMode, 2);
}

TEST(SubBottomStorage, RecordFilesAreNamedAndNumberedAndNeverOverwritten)
{
    struct Row {
        const char* recordFile;
        int format;
        std::vector<std::string> existing;
        std::vector<std::string> created;
        int fileNumber;
    };
    // Format 1 writes a .qdx file, 3 adds a .sgy and 4 adds a .xtf. A taken name moves to the next
    // free number: with Line and Line.001 present the result is Line.002. A number already in the
    // name is counted on, so Line.001 becomes Line.002. After 999 the whole name becomes the base
    // and numbering restarts at .001, while the reported file number goes on to 1000.
    const Row rows[] = {
        {"", 1, {}, {"20240101120000.qdx"}, 0},
        {"Line", 1, {}, {"Line.qdx"}, 0},
        {"Line", 1, {"Line.qdx"}, {"Line.001.qdx"}, 1},
        {"Line.001", 1, {"Line.001.qdx"}, {"Line.002.qdx"}, 2},
        {"Line.999", 1, {"Line.999.qdx"}, {"Line.999.001.qdx"}, 1000},
        {"Line", 1, {"Line.qdx", "Line.001.qdx"}, {"Line.002.qdx"}, 2},
        // A taken SEG-Y name moves the whole set, and leaves nothing behind.
        {"Set", 3, {"Set.sgy"}, {"Set.001.qdx", "Set.001.sgy"}, 1},
        {"Xtf", 4, {"Xtf.xtf"}, {"Xtf.001.qdx", "Xtf.001.xtf"}, 1},
    };
    for (const Row& r : rows) {
        // Each row gets a new rig, so its folder holds just the files that row names.
        Rig rig;
        for (const std::string& name : r.existing)
            WriteFile(rig.dir / name, {1, 2, 3});
        const std::size_t before = r.existing.size();
        rig.Set([&](StorageSettings& s) {
            s.RecordFile = r.recordFile;
            s.StorageFormat = r.format;
            s.RecordMode = 0;
        });
        const RecordFileStatus status = rig.Status();
        EXPECT_EQ(status.recordState, 0) << r.recordFile;
        EXPECT_EQ(status.fileNumber, r.fileNumber) << r.recordFile;
        for (const std::string& name : r.created)
            EXPECT_TRUE(fs::exists(rig.dir / name)) << r.recordFile << " " << name;
        // Counting the folder catches leftovers that the name checks would miss. For "Set" one old
        // and two new files make 3; a Set.qdx opened before Set.sgy was found taken would make 4.
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(rig.dir), fs::directory_iterator())),
                  before + r.created.size())
            << r.recordFile;
        // The three marker bytes must still be there: existing recordings are neither truncated
        // nor appended to.
        for (const std::string& name : r.existing)
            EXPECT_EQ(FileBytes(rig.dir / name), (std::vector<std::uint8_t>{1, 2, 3})) << name;
        rig.Set([](StorageSettings& s) { s.RecordMode = 2; });
        EXPECT_EQ(rig.Status().recordState, 4);
    }

    // A folder that cannot take files is a fault, until the next change.
    Rig rig;
    // The subfolder is named but not created, so opening the record file fails. Unlike the drive
    // folder behind "C:", an ordinary missing folder is a fault.
    rig.Set([&](StorageSettings& s) {
        s.RecordDir = (rig.dir / "missing").string();
        s.RecordMode = 0;
    });
    EXPECT_EQ(rig.Status().recordState, 3);
    EXPECT_EQ(rig.Status().PaneState(), 3);
}

TEST(SubBottomStorage, TheDefaultFolderIsTheDrivesFolderUnderTheDriveRoot)
{
    // "C:", the default, records into the drive's folder, made on first use.
    Rig rig;
    // The drive root is shared by the whole process, so the old value is kept and put back at the
    // end; otherwise later tests would resolve "C:" into this test's folder. Recording is stopped
    // before it is put back.
    const std::string savedRoot = platform::profile::DriveRoot();
    platform::profile::SetDriveRoot((rig.profile.Dir() / "drives").string());
    rig.Set([](StorageSettings& s) {
        s.RecordDir = "C:";
        s.RecordFile = "Line";
        s.StorageFormat = 1;
        s.RecordMode = 0;
    });
    EXPECT_EQ(rig.Status().recordState, 0);
    EXPECT_TRUE(fs::exists(rig.profile.Dir() / "drives" / "C" / "Line.qdx"));
    rig.Set([](StorageSettings& s) { s.RecordMode = 2; });
    platform::profile::SetDriveRoot(savedRoot);
}

TEST(SubBottomStorage, TheLastPassIsRecordedAndSplitsBySize)
{
    MessageDiagnosticSetEcho(false);
    const Message nav = Text(MessageTypeNmeaText, "$GPGGA,120000.00,5000.0,N,00100.0,W,1,08,1.0,0.0,M,0.0,M,,*00");
    const Message ping = SmallPing();
    const Message keepAlive = Text(MessageTypeKeepAlive, "abcd");
    {
        // QDX only: every message type, but not keep-alives or source 7.
        Rig rig;
        // Format is left at its default of 1, the only one of the formats used here that also
        // takes navigation text. Diagnostics adds the All.alt file checked below.
        rig.Set([](StorageSettings& s) {
            s.RecordFile = "All";
            s.RecordMode = 0;
            s.Diagnostics = 1;
        });
        rig.Feed(nav, 4);
        rig.Feed(ping);
        rig.Feed(keepAlive);
        rig.Feed(ping, 7);
        // Stopping closes the file. Until then messages may still be gathered in memory, so
        // reading the file earlier could find too few bytes.
        rig.Set([](StorageSettings& s) { s.RecordMode = 2; });
        // The expected content is the two messages byte for byte in feeding order, with nothing
        // between them and nothing added. The keep-alive and the ping from source 7 must leave no
        // trace.
        std::vector<std::uint8_t> expected = Bytes(nav.get());
        const std::vector<std::uint8_t> p = Bytes(ping.get());
        expected.insert(expected.end(), p.begin(), p.end());
        EXPECT_EQ(FileBytes(rig.dir / "All.qdx"), expected);
        std::ifstream alt(rig.dir / "All.alt");
        std::string line;
        std::getline(alt, line);
        // The line starts with the ping number and the two group coordinates that TypicalHeader
        // sets.
        EXPECT_EQ(line, "77 123456 -654321 0 0 0 0 0 0 0 0.000000");
    }
    {
        // QDX and SEG-Y: sonar data only.
        Rig rig;
        rig.Set([](StorageSettings& s) {
            s.RecordFile = "Data";
            s.StorageFormat = 3;
            s.RecordMode = 0;
        });
        rig.Feed(nav, 4);
        rig.Feed(ping);
        rig.Feed(SmallPing(60, 20));
        rig.Feed(ping);
        EXPECT_EQ(rig.Status().recordState, 0) << "a ping of another subsystem is left out of SEG-Y, not a fault";
        rig.Set([](StorageSettings& s) { s.RecordMode = 2; });
        // The QDX file holds all three pings, the one of subsystem 20 included, and no navigation
        // text: 3 * 376 = 1128 bytes. All three are the same size, so counting bytes counts pings.
        EXPECT_EQ(FileBytes(rig.dir / "Data.qdx").size(), 3 * Bytes(ping.get()).size());
        // The SEG-Y file has 3600 bytes of file headers and two traces of 240 + 4 * 60 = 480
        // bytes, 4560 in all. Each 16-bit sample takes four bytes here, and the ping of subsystem
        // 20 is absent.
        EXPECT_EQ(FileBytes(rig.dir / "Data.sgy").size(), 3600u + 2 * (240 + 4 * 60));
    }
    // Pings of 200,256 bytes: with MaxRecordSize 1 the fifth brings the file
    // past 1,000,000 bytes and the sixth opens the next file; 0 never splits.
    const Message big = SmallPing(100000);
    for (int maxRecordSize : {1, 0}) {
        Rig rig;
        rig.Set([&](StorageSettings& s) {
            s.RecordFile = "Split";
            s.MaxRecordSize = maxRecordSize;
            s.RecordMode = 0;
        });
        for (int i = 0; i < 6; ++i)
            rig.Feed(big);
        // Four pings make 801,024 bytes and the fifth 1,001,280. The size is acted on when the
        // next message comes, so a file may run over the limit by part of a message but no message
        // is divided between files. The base name is joined with a backslash on whatever system
        // the test runs.
        EXPECT_EQ(rig.Status().baseName, (rig.dir.string() + (maxRecordSize ? "\\Split.001" : "\\Split")));
        rig.Set([](StorageSettings& s) { s.RecordMode = 2; });
        const std::size_t one = Bytes(big.get()).size();
        EXPECT_EQ(FileBytes(rig.dir / "Split.qdx").size(), (maxRecordSize ? 5 : 6) * one);
        EXPECT_EQ(fs::exists(rig.dir / "Split.001.qdx"), maxRecordSize == 1);
    }
    MessageDiagnosticSetEcho(true);
}

TEST(SubBottomStorage, XtfTakesEveryPingAndASampleCountChangeMovesTheWholeSet)
{
    Rig rig;
    rig.manager.SetXtfSources({[] { return 6.0f; }, [] { return 1500; }, [] { return 3; }});
    rig.Set([](StorageSettings& s) {
        s.RecordFile = "Tow";
        s.StorageFormat = 4;
        s.XtfNewFileOnSampleCount = 1;
        s.RecordMode = 0;
    });
    ASSERT_TRUE(rig.manager.WantsXtfPings());
    // Hands the ping straight to the XTF writer instead of going through Feed. The first 240
    // payload bytes are the data header, passed separately as `d`, so the span holds samples only.
    auto write = [&](std::uint32_t samples) {
        const Message m = SmallPing(samples);
        const auto payload = SonarMessagePayload(m.get());
        SonarDataHeader d;
        d.Read(payload);
        rig.manager.WriteXtfPing(d, payload.subspan(240));
    };
    write(1024);
    write(1024);
    // The file header takes 1024 bytes and each ping of 1024 samples 2432, so two pings make 5888.
    EXPECT_EQ(FileBytes(rig.dir / "Tow.xtf").size(), 1024u + 2 * 2432);
    // The sample count of the pings written is kept in the settings; it is what the next ping is
    // compared with.
    EXPECT_EQ(rig.store.GetSettings().XtfSampleCount, 1024);
    // 2048 differs from 1024, so the set moves to Tow.001 before this ping is written. The old
    // file keeps its 5888 bytes and the new one starts with the ping that caused the change.
    write(2048);
    EXPECT_EQ(FileBytes(rig.dir / "Tow.xtf").size(), 1024u + 2 * 2432) << "closed";
    EXPECT_TRUE(fs::exists(rig.dir / "Tow.001.qdx")) << "the QDX file moved with the XTF file";
    rig.Set([](StorageSettings& s) { s.RecordMode = 2; });
    const std::vector<std::uint8_t> next = FileBytes(rig.dir / "Tow.001.xtf");
    ASSERT_EQ(next.size(), 1024u + XtfPingRecordBytes(2048));
    // The file header carries the file's own path from byte 100, cut to 63 characters. The string
    // is built up to the first zero byte, so the path must be terminated in the file as well.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(next.data() + 100)),
              (rig.dir / "Tow.001.xtf").string().substr(0, 63));
}

TEST(SubBottomStorage, LiveDataStaysAwayFromTheObserversDuringPlayback)
{
    Rig rig;
    rig.Set([](StorageSettings& s) { s.AcquireMode = 1; });
    struct Row {
        Message message;
        int source;
        int expectedType;
    };
    // With acquisition from the file, source 2 is held back whether it sends text or pings, while
    // the same text from source 4 passes. Source 5 is the one played messages carry, so playback
    // does not block itself.
    Row rows[] = {
        {Text(MessageTypeNmeaText, "$GPZDA"), 2, MessageTypeKeepAlive},
        {Text(MessageTypeNmeaText, "$GPZDA"), 4, MessageTypeNmeaText},
        {SmallPing(), 2, MessageTypeKeepAlive},
        {SmallPing(), 5, MessageTypeSonarData},
    };
    for (Row& r : rows) {
        // The message is not removed but turned into a keep-alive in place, so the same pointer is
        // checked afterwards. The recorder skips keep-alives too.
        rig.manager.PreviewMessage(r.message.get(), r.source, 0);
        EXPECT_EQ(SonarMessageType(r.message.get()), r.expectedType) << r.source;
    }
}

TEST(SubBottomStorage, AWriteFaultStopsRecordingAndLeavesWholeMessages)
{
    // The file size limit of the process makes the disk "full" part-way
    // through a message.
    Rig rig;
    rig.Set([](StorageSettings& s) {
        s.RecordFile = "Full";
        s.RecordMode = 0;
    });
    const Message ping = SmallPing();
    const std::size_t one = Bytes(ping.get()).size();
    // The log is shared by the process, so the line count before the fault separates this test's
    // lines from older ones.
    const int lines = vantu::MessageLog::Instance().GetLineCount();
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
    // with an error instead, which is the path under test.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = kept;
    // Room for three and a half messages: 3 * 376 + 188 = 1316 bytes, against 1880 for the five
    // fed. Only the soft limit is lowered, so it can be raised again without special rights.
    small.rlim_cur = static_cast<rlim_t>(one * 3 + one / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int i = 0; i < 5; ++i)
        rig.Feed(ping);
    // The five are gathered; the idle call past the block time writes them,
    // and the three that went in whole stay.
    EXPECT_EQ(rig.Status().recordState, 0);
    rig.Idle(nerivade::GatheredWrites::DefaultBlockMs);
    // The limit holds for every file the process writes, so it is lifted before anything else,
    // failure output included, has to be written.
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(rig.Status().recordState, 3);
    // The limit falls inside the fourth message, yet the file ends at 3 * 376 = 1128 bytes: the
    // half message is cut off again, so the file still ends on a message boundary and can be
    // played.
    EXPECT_EQ(FileBytes(rig.dir / "Full.qdx").size(), 3 * one);
    bool logged = false;
    // Log lines are numbered from 1, so the first new one is `lines` + 1.
    for (int n = lines + 1; n <= vantu::MessageLog::Instance().GetLineCount(); ++n)
        logged |= vantu::MessageLog::Instance().GetLine(n).value_or("").find("RECORD : File write error") != std::string::npos;
    EXPECT_TRUE(logged);
}

// A QDX file of the messages, in the test's folder.
void WriteQdx(const fs::path& path, const std::vector<Message>& messages, std::size_t cut = 0)
{
    std::vector<std::uint8_t> bytes;
    for (const Message& m : messages) {
        const std::vector<std::uint8_t> b = Bytes(m.get());
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    // Cutting the end leaves the last message incomplete, as after an interrupted recording. With
    // a cut of 7 a final ping of 376 bytes keeps 369. `cut` must not exceed the total, as the
    // subtraction is unsigned.
    bytes.resize(bytes.size() - cut);
    WriteFile(path, bytes);
}

TEST(SubBottomStorage, PlaybackMarksFiltersPostsAndEnds)
{
    std::vector<Message> messages;
    messages.push_back(SmallPing());
    messages.push_back(Text(MessageTypeNmeaText, "$GPZDA"));
    messages.push_back(SmallPing());
    messages.push_back(SmallPing(60, 20));
    messages.push_back(SmallPing(60, 0, 14));
    messages.push_back(SmallPing());
    Rig rig;
    WriteQdx(rig.dir / "line.qdx", messages);
    WriteQdx(rig.dir / "cut.qdx", messages, 7);
    WriteFile(rig.dir / "other.bin", std::vector<std::uint8_t>(64, 0x55));
    // MarkFileStart asks for marks at the start of the file. The pings come with mark 9 from
    // TypicalHeader, so a 1 seen later must have been put in by the player.
    rig.Set([](StorageSettings& s) {
        s.PlaybackFile = "line.qdx";
        s.ReparseNav = 0;
        s.MarkFileStart = 1;
        s.PlaybackRate = 1000;
        s.PlaybackMode = 1;
    });
    EXPECT_EQ(rig.Status().playbackState, 1);
    EXPECT_EQ(rig.store.GetSettings().AcquireMode, 1);
    // At 1000 messages a second 50 ms is worth 50, far more than the six in the file, so two calls
    // reach its end.
    rig.Idle(50);
    rig.Idle(50);
    EXPECT_EQ(rig.Status().playbackState, 2) << "ended exactly after a message";
    EXPECT_EQ(rig.Status().PaneState(), 2);
    const auto seen = rig.collector.Take(5);
    ASSERT_EQ(seen.size(), 5u) << "the ping of subsystem 20 is dropped";
    const std::vector<int> types = {80, 41, 80, 80, 80};
    // Six messages go in and five come out. Entries 0 and 2 are the first two pings of channel 0
    // and get mark 1; -1 is the text. Entry 3 is channel 14 and entry 4 the third ping of channel
    // 0, and both keep their 9.
    const std::vector<int> marks = {1, -1, 1, 9, 9};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].source, 5);
        EXPECT_EQ(seen[i].type, types[i]) << i;
        EXPECT_EQ(seen[i].mark, marks[i]) << i << ": the first two pings of channel 0 are marked, channel 14 never";
    }

    struct Row {
        const char* file;
        int state;
    };
    for (const Row& r : {Row{"cut.qdx", 3}, Row{"other.bin", 3}, Row{"missing.qdx", 3}}) {
        // Only the file name changes; that alone makes the player turn to the new file. A file
        // ending inside a message, one with unknown content and one that does not exist all end in
        // state 3, unlike the clean end above, which gives 2.
        rig.Set([&](StorageSettings& s) { s.PlaybackFile = r.file; });
        rig.Idle(50);
        rig.Idle(50);
        EXPECT_EQ(rig.Status().playbackState, r.state) << r.file;
    }
    rig.collector.Take(0);
}

// The played pings whole, as the hub hands them on.
struct PingCollector : MessageObserver {
    void OnMessage(SonarMessage* m, int source, int) override
    {
        // Only pings posted by the player count, so other traffic on the hub cannot upset the
        // number of traces a row expects.
        if (!m || source != StorageManager::PlaybackSource || SonarMessageType(m) != MessageTypeSonarData)
            return;
        const auto bytes = SonarMessageBytes(m);
        std::lock_guard hold(lock);
        pings.emplace_back(bytes.begin(), bytes.end());
    }
    // Works as Collector::Take does: it waits for `count`, hands over everything and starts
    // afresh.
    std::vector<std::vector<std::uint8_t>> Take(std::size_t count)
    {
        WaitFor([&] {
            std::lock_guard hold(lock);
            return pings.size() >= count;
        });
        std::lock_guard hold(lock);
        std::vector<std::vector<std::uint8_t>> out;
        out.swap(pings);
        return out;
    }
    std::mutex lock;
    std::vector<std::vector<std::uint8_t>> pings;
};

// One row per layout that other writers use; each plays its traces with the
// right values and channel, or ends with the reason the page shows.
TEST(SubBottomStorage, SegyFilesOfOtherWritersPlayOrSayWhy)
{
    using L = nerivade::test::SegyTestLayout;
    const auto with = [](auto change) { return nerivade::test::SegyLayoutWith(change); };
    // After the layout a row gives the number of traces that must play, their channel, the start
    // delay in milliseconds and the expected reason, null for a clean end. A time scalar of 10
    // turns the usual delay of 5 into 50. The lying trace header plays one good trace and then
    // ends with a reason, so traces and a reason can go together.
    const nerivade::test::SegyPlayRow rows[] = {
        {"IBM floats (1)", with([](L& l) { l.format = 1; }), 3, 1, 5, nullptr},
        {"32-bit integers (2)", with([](L& l) { l.format = 2; }), 0, 0, 0, "SEG-Y sample format 2 (32-bit integers) cannot be played"},
        {"16-bit integers (3)", with([](L& l) { l.format = 3; }), 0, 0, 0, "SEG-Y sample format 3 (16-bit integers) cannot be played"},
        {"IEEE floats (5)", with([](L&) {}), 3, 1, 5, nullptr},
        {"8-bit integers (8)", with([](L& l) { l.format = 8; }), 0, 0, 0, "SEG-Y sample format 8 (8-bit integers) cannot be played"},
        {"one extended textual header", with([](L& l) { l.extendedHeaders = 1; }), 3, 1, 5, nullptr},
        {"two extended textual headers", with([](L& l) { l.extendedHeaders = 2; }), 3, 1, 5, nullptr},
        {"a variable count of extended headers", with([](L& l) { l.extendedHeaders = -1; }), 0, 0, 0, "(-1)"},
        {"sample count only in the binary header", with([](L& l) { l.countInBinaryOnly = true; }), 3, 1, 5, nullptr},
        {"trace number 0", with([](L& l) { l.traceNumber = 0; }), 3, 0, 5, nullptr},
        {"a channel in the millions", with([](L& l) { l.traceNumber = 5000000; }), 0, 0, 0, "names channel 5000000"},
        {"C01 cards", with([](L& l) { l.text = L::AsciiC01; }), 3, 1, 5, nullptr},
        {"a blank textual header", with([](L& l) { l.text = L::Blank; }), 0, 0, 0, "card 1 of the SEG-Y textual header"},
        {"feet", with([](L& l) { l.measurement = 2; }), 0, 0, 0, "in feet"},
        {"a time scalar", with([](L& l) { l.timeScalar = 10; }), 3, 1, 50, nullptr},
        {"a lying trace header", with([](L& l) { l.lyingTrace = 1; }), 1, 1, 5, "samples runs"},
        {"little-endian", with([](L& l) { l.bigEndian = false; l.orderConstant = true; }), 3, 1, 5, nullptr},
        {"zero length", with([](L& l) { l.empty = true; }), 0, 0, 0, "the file is empty"},
    };
    Rig rig;
    PingCollector pings;
    rig.hub.AddObserver(&pings);
    int number = 0;
    for (const nerivade::test::SegyPlayRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "row" + std::to_string(number++) + ".sgy";
        WriteFile(rig.dir / name, nerivade::test::SegyTestFile(row.layout));
        rig.Set([&](StorageSettings& s) {
            s.PlaybackFile = name;
            s.PlaybackRate = 1000;
            s.PlaybackMode = 1;
        });
        // Idles until playback leaves state 1, but at most 20 times, so a player that never ends
        // fails the checks below instead of hanging the test.
        for (int i = 0; i < 20 && rig.Status().playbackState == 1; ++i)
            rig.Idle(50);
        const RecordFileStatus st = rig.Status();
        const auto played = pings.Take(static_cast<std::size_t>(row.traces));
        if (row.reason) {
            EXPECT_EQ(st.playbackState, 3);
            // rfind from position 0 tests for a prefix: the problem text must open with the file's
            // name, and the reason may stand anywhere after it.
            EXPECT_EQ(st.playbackProblem.rfind(name + ": ", 0), 0u) << st.playbackProblem;
            EXPECT_NE(st.playbackProblem.find(row.reason), std::string::npos) << st.playbackProblem;
        } else {
            EXPECT_EQ(st.playbackState, 2);
            EXPECT_EQ(st.playbackProblem, "");
        }
        ASSERT_EQ(played.size(), static_cast<std::size_t>(row.traces));
        const std::vector<int>& samples = nerivade::test::SegyTestSamples();
        for (const auto& m : played) {
            SonarMessageHeader h;
            ASSERT_TRUE(h.Read(m));
            SonarDataHeader d;
            // A played message is 16 bytes of message header, 240 of data header and then the
            // samples, so sample i starts at byte 256 + 2 * i.
            ASSERT_TRUE(d.Read(std::span<const std::uint8_t>(m).subspan(16)));
            EXPECT_EQ(h.channel, row.channel);
            EXPECT_EQ(d.ChannelNumber, row.channel);
            EXPECT_EQ(d.SampleCount(), samples.size());
            EXPECT_EQ(d.SampleIntervalInNS, 1000u * nerivade::test::kSegyTestIntervalUs);
            // The start is given in samples, not time: the delay in microseconds divided by the
            // sample interval.
            EXPECT_EQ(d.StartDepth, static_cast<std::int32_t>(std::lround(row.delayMs * 1000.0 / nerivade::test::kSegyTestIntervalUs)));
            EXPECT_EQ(d.DepthmM, 10000);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // Samples are 16-bit numbers scaled by a power of two, and dividing by
                // 2^WeightingFactor gives the value back: a stored 200 with factor 3 means 25.
                // Comparing the result leaves the player free to choose the factor.
                const double v = std::ldexp(LeReadI16(std::span<const std::uint8_t>(m), 16 + 240 + 2 * i), -d.WeightingFactor);
                EXPECT_EQ(v, samples[i]) << "sample " << i;
            }
        }
        // Stops playback between rows, so the next row starts from a stopped player.
        rig.Set([](StorageSettings& s) { s.PlaybackMode = 2; });
    }
    // `pings` is destroyed before the rig stops its hub, so it has to be taken off the hub first.
    rig.hub.RemoveObserver(&pings);
}

TEST(SubBottomStorage, PlaybackIsPacedByTheIdleCallsAndResumesWhereItPaused)
{
    std::vector<Message> messages;
    for (int i = 0; i < 200; ++i)
        messages.push_back(Text(MessageTypeNmeaText, "$GPZDA,0123456789"));
    // All messages are the same length, so bytes read divided by this size gives a whole number of
    // messages, which can be compared exactly.
    const double one = static_cast<double>(Bytes(messages[0].get()).size());
    Rig rig;
    WriteQdx(rig.dir / "a.qdx", messages);
    WriteQdx(rig.dir / "b.qdx", messages);
    rig.Set([](StorageSettings& s) {
        s.PlaybackFile = "a.qdx";
        s.PlaybackRate = 10;
        s.PlaybackMode = 1;
    });
    auto played = [&] { return rig.Status().playbackBytesRead / one; };
    struct Step {
        std::int64_t advanceMs;
        double total;
    };
    // 10 a second: nothing on the first idle call, one by 100 ms; a pause of
    // more than 5 s is not caught up.
    for (const Step& s : {Step{0, 0}, Step{50, 0}, Step{50, 1}, Step{100, 2}, Step{6000, 2}, Step{100, 3}}) {
        // At 10 a second a message falls due every 100 ms. The two steps of 50 ms add up to one
        // message, so time too short for a message is carried over. After the 6000 ms gap the
        // count stays at 2, and the next 100 ms bring just one more.
        rig.Idle(s.advanceMs);
        EXPECT_EQ(played(), s.total) << s.advanceMs;
    }
    // The new rate applies at once without reopening the file: the 3 messages already played plus
    // 50 make 53.
    rig.Set([](StorageSettings& s) { s.PlaybackRate = 1000; });
    rig.Idle(50);
    EXPECT_EQ(played(), 53) << "50 in 50 ms";
    rig.Set([](StorageSettings& s) { s.PlaybackMode = 3; });
    rig.Idle(50);
    EXPECT_EQ(played(), 53) << "paused";
    rig.Set([](StorageSettings& s) { s.PlaybackMode = 1; });
    // The 50 ms spent paused and these 50 ms together are worth 100 messages, so 53 becomes 153.
    // The count going on from 53 shows that the file was not reopened.
    rig.Idle(50);
    EXPECT_EQ(played(), 153) << "resumed in the same file, the pause within 5 s made up";
    rig.Set([](StorageSettings& s) { s.PlaybackFile = "b.qdx"; });
    // Both files have the same content, so it is the count that tells them apart: 50 means it
    // restarted at zero, where carrying on would give 203.
    rig.Idle(50);
    EXPECT_EQ(played(), 50) << "another file starts from its beginning";
    rig.collector.Take(0);
}

} // namespace
} // namespace subbottom::test
