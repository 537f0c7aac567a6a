// Vantu's recorder and player on a running data hub with real files: the
// store's mode rules, first free index, splitting, the played stream byte
// for byte, pacing on the test clock, Seek, pause and resume, range and
// file-start marks, and damaged files.
#include "VantuTestSupport.h"

#include "core/LittleEndian.h"
#include "core/PingCounts.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/profile/WindowsPath.h"
#include "vantu/DisplayParameterStore.h"
#include "core/acquisition/MessageLog.h"
#include "core/acquisition/MessageProcessor.h"
#include "vantu/StorageDataProcessor.h"
#include "vantu/StorageSettings.h"

#include <atomic>
#include <memory>
#include <sstream>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using nerivade::SonarMessage;
using nerivade::SonarMessageHeader;

TEST(StorageSettingsTest, ModeAndAcquireModeFollowEachOther)
{
    TempProfile profile;
    struct Case {
        int mode0, acquire0, mode1, acquire1, mode, acquire;
    } cases[] = {
        {2, 0, 0, 0, 0, 0}, // record: acquire follows
        {2, 0, 1, 0, 1, 1}, // playback: acquire follows
        {0, 0, 0, 1, 2, 1}, // recording, source to file: stop
        {1, 1, 1, 0, 2, 0}, // playing, source to live: stop
        {3, 1, 3, 0, 2, 0}, // paused, source to live: stop
        {2, 0, 2, 1, 2, 1}, // stopped: the source alone changes
        {1, 1, 3, 1, 3, 1}, // pause keeps the source
        {0, 0, 2, 0, 2, 0},
    };
    for (const Case& c : cases) {
        StorageSettingsStore store;
        StorageSettings s;
        s.Mode = c.mode0;
        s.AcquireMode = c.acquire0;
        store.SetSettings(s);
        store.SetSettings(s); // settle the first step's own rule
        s = store.GetSettings();
        s.Mode = c.mode1;
        s.AcquireMode = c.acquire1;
        store.SetSettings(s);
        EXPECT_EQ(store.GetSettings().Mode, c.mode) << c.mode0 << c.acquire0 << c.mode1 << c.acquire1;
        EXPECT_EQ(store.GetSettings().AcquireMode, c.acquire) << c.mode0 << c.acquire0 << c.mode1 << c.acquire1;
    }
}

TEST(StorageSettingsTest, LoadingStopsAndRaisesTheRate)
{
    TempProfile profile;
    profile.Write("[Storage]\nMode=0\nPlaybackRate=0\nRecordDir=D:\\\\Data\n");
    StorageSettingsStore store;
    store.SaveSettings();
    EXPECT_EQ(profile.Read("Storage", "SegyOnly"), "<missing>");
    int attached = 0;
    store.SetAttach([&] { ++attached; });
    store.Start();
    const StorageSettings s = store.GetSettings();
    EXPECT_EQ(s.Mode, 2);
    EXPECT_EQ(s.PlaybackRate, 1);
    EXPECT_EQ(s.RecordFile, "SonarData");
    EXPECT_EQ(attached, 1);
    store.SetSettings(s);
    EXPECT_EQ(attached, 1);
    store.SaveSettings();
    EXPECT_EQ(profile.Read("Storage", "Mode"), "2");
    EXPECT_EQ(profile.Read("Storage", "SegyOnly"), "1");
    EXPECT_FALSE(store.IsPlayback());
}

TEST(StorageSettingsTest, AnUnlockWithoutTheLockIsReportedAndGoesOn)
{
    StorageSettingsStore store;
    platform::process::MessageBoxRecorder boxes;
    store.Unlock();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Storage Data Lock Error");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Lock Error");
    store.Lock();
    store.Unlock();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

// A sonar data message: 240-byte header with ping number and channel, then samples.
Bytes Ping(int ping, int channel = 0, int samples = 100)
{
    Bytes payload(240 + 2 * samples, 0);
    std::span<std::uint8_t> p(payload);
    nerivade::LeWriteI32(p, 8, ping);
    nerivade::LeWriteI32(p, 12, channel);
    nerivade::LeWrite16(p, 114, static_cast<std::uint16_t>(samples));
    nerivade::LeWrite32(p, 116, 40000);
    for (int i = 0; i < 2 * samples; ++i)
        payload[240 + i] = static_cast<std::uint8_t>(ping + i);
    Bytes m(16);
    SonarMessageHeader::Make(80, 0, 20, static_cast<std::uint8_t>(channel), static_cast<std::uint32_t>(payload.size()))
        .Write(m);
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

// Counts the hub's idle calls, so a test knows that ticks went by.
class IdleCounter : public nerivade::MessageObserver {
public:
    void OnMessage(SonarMessage* m, int, int) override
    {
        if (!m)
            ++idle;
    }
    std::atomic<int> idle{0};
};

// All lines counted as recorded so far, over every key.
std::uint64_t RecordedLines()
{
    const std::string text = nerivade::PingCountsText();
    const std::size_t at = text.find("recorded by key");
    std::istringstream keys(text.substr(at + 15, text.find('\n', at) - at - 15));
    std::uint64_t lines = 0;
    for (std::string kv; keys >> kv;)
        lines += std::stoull(kv.substr(kv.find(':') + 1));
    return lines;
}

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// The hub's idle calls and the player's pacing both follow the test clock:
// each Tick moves it on and waits for the one idle call that follows.
class RecordingTest : public ::testing::Test {
protected:
    static constexpr int IdleMs = 5;

    void TearDown() override
    {
        hub.Stop();
        processor.reset();
    }
    void Begin(StorageDataProcessor::Options o = {})
    {
        o.log = &log;
        o.bathyFile = (profile.Dir() / "Bathy.dat").string();
        processor = std::make_unique<StorageDataProcessor>(store, hub, o);
        // The recorder observes first, as in the program.
        processor->Attach();
        hub.SetIdleInterval(IdleMs);
        hub.AddObserver(&idle);
        hub.AddObserver(&seen);
        hub.Start(400);
        // The hub's first idle call comes at once; the test's ticks follow it.
        ASSERT_TRUE(WaitFor([&] { return idle.idle.load() >= 1; }));
        ASSERT_TRUE(WaitFor([&] { return hub.GetQueueCount() == 0; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Set(const std::function<void(StorageSettings&)>& change)
    {
        StorageSettings s = store.GetSettings();
        change(s);
        store.SetSettings(s);
        Tick();
    }
    // Moves the clock on by ms, waits for the idle call and for what it posted.
    void Tick(int ms = IdleMs)
    {
        const int target = idle.idle.load() + 1;
        clock.AdvanceMs(ms);
        // A move that the hub took in while finishing its previous idle call
        // gives no call of its own: a few more milliseconds then do.
        int looks = 0;
        ASSERT_TRUE(WaitFor([&] { return idle.idle.load() >= target; }, platform::testing::kEventBound, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (++looks % 200 == 0)
                clock.AdvanceMs(IdleMs);
        }));
        ASSERT_TRUE(WaitFor([&] { return hub.GetQueueCount() == 0; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Recorded messages reach the file in blocks: waits until the hub took in
    // what was posted, then moves the clock past the block time, so that the
    // next idle call writes what was gathered.
    void WriteGathered()
    {
        Tick();
        Tick(static_cast<int>(StorageDataProcessor::Options{}.blockMs));
    }
    void WaitTicks(int n = 3)
    {
        for (int i = 0; i < n; ++i)
            Tick();
    }
    void Post(const Bytes& m, int source = 2)
    {
        SonarMessageHeader h;
        h.Read(m);
        SonarMessage* block = nerivade::SonarMessageCreate(h, std::span<const std::uint8_t>(m).subspan(16));
        ASSERT_EQ(hub.Post(block, source, 0), 0);
    }
    void Record(int maxRecordSize = 0, int diagnostics = 0)
    {
        Set([&](StorageSettings& s) {
            s.RecordDir = profile.Dir().string();
            s.Mode = 0;
            s.MaxRecordSize = maxRecordSize;
            s.Diagnostics = diagnostics;
        });
    }
    void Play(const std::string& file, int rate = 50)
    {
        Set([&](StorageSettings& s) {
            s.PlaybackDir = profile.Dir().string();
            s.PlaybackFile = file;
            s.PlaybackRate = rate;
            s.Mode = 1;
        });
    }
    std::vector<Bytes> Played()
    {
        std::vector<Bytes> out;
        for (const Seen& s : seen.All())
            if (s.source == 5)
                out.push_back(s.bytes);
        return out;
    }
    // Advances the test clock until `count` messages were played.
    bool PlayUntil(std::size_t count, int stepMs = 100)
    {
        for (int i = 0; i < 200; ++i) {
            if (Played().size() >= count)
                return true;
            Tick(stepMs);
        }
        return Played().size() >= count;
    }
    int State() { return store.GetFileStatus().State; }

    TempProfile profile;
    platform::clock::ScopedTestClock clock;
    MessageLog log;
    StorageSettingsStore store;
    MessageProcessor hub;
    IdleCounter idle;
    Recorder seen;
    std::unique_ptr<StorageDataProcessor> processor;
};

TEST_F(RecordingTest, RecordedPingsPlayBackByteForByteAtThePace)
{
    Begin();
    Record(0, 1);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(store.GetFileStatus().FileIndex, 0);
    std::vector<Bytes> pings;
    Bytes expected;
    for (int i = 0; i < 12; ++i) {
        pings.push_back(Ping(i, i % 2));
        expected.insert(expected.end(), pings.back().begin(), pings.back().end());
        Post(pings.back());
    }
    // Keep-alives and the classification channels are not recorded.
    Post(Bytes{0x01, 0x16, 13, 0, 41, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0});
    Post(Ping(99), 7);
    WriteGathered();
    const fs::path file = profile.Dir() / "SonarData000.qdx";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(file) && fs::file_size(file) == expected.size(); }));
    Set([](StorageSettings& s) { s.Mode = 2; });
    EXPECT_EQ(State(), 4);
    EXPECT_EQ(ReadFile(file), expected);
    // The diagnostic companion: one line for the first ping (then one every 2 s).
    const Bytes alt = ReadFile(profile.Dir() / "SonarData000.qdx.alt");
    EXPECT_EQ(std::string(alt.begin(), alt.end()), "0 0 0 0 0 0 0 0 0 0\n");
    EXPECT_NE(log.GetLine(log.GetLineCount() - 0)->find("RECORD : File Closed"), std::string::npos);

    // Played at 10 per second: the few milliseconds of the settings tick give
    // nothing, 500 ms more give 5 messages.
    Play("SonarData000.qdx", 10);
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(Played().size(), 0u);
    Tick(500);
    EXPECT_EQ(Played().size(), 5u);
    WaitTicks(3);
    EXPECT_EQ(Played().size(), 5u) << "a few milliseconds give less than one message";
    ASSERT_TRUE(PlayUntil(12));
    WaitTicks(2);
    const std::vector<Bytes> played = Played();
    ASSERT_EQ(played.size(), 12u);
    for (std::size_t i = 0; i < played.size(); ++i)
        EXPECT_EQ(played[i], pings[i]) << i;
    Tick(100);
    EXPECT_EQ(State(), 2);
}

TEST_F(RecordingTest, TheDefaultFolderRecordsIntoItsDriveAndPlaysBack)
{
    // "C:", the default, is the drive's folder under the drive root, made on
    // first use; a folder that cannot be written is a failed recording.
    const std::string savedRoot = platform::profile::DriveRoot();
    const fs::path drives = profile.Dir() / "drives";
    platform::profile::SetDriveRoot(drives.string());
    Begin();
    EXPECT_EQ(StorageSettings{}.RecordDir, "C:");
    Set([](StorageSettings& s) {
        s.RecordDir = "C:";
        s.Mode = 0;
    });
    EXPECT_EQ(State(), RecordFileStatus::Recording);
    EXPECT_GE(store.GetFileStatus().FreeSpaceMB, 0) << "the drive's disk";
    const Bytes ping = Ping(1);
    Post(ping);
    WriteGathered();
    const fs::path file = drives / "C" / "SonarData000.qdx";
    EXPECT_TRUE(WaitFor([&] { return fs::exists(file) && fs::file_size(file) == ping.size(); }));
    Set([](StorageSettings& s) { s.Mode = 2; });
    // The playback page's defaults ("C:", "SonarData") name the recording by
    // its base: the newest recording of that base plays.
    const Bytes second = Ping(2);
    Set([](StorageSettings& s) { s.Mode = 0; });
    Post(second);
    WriteGathered();
    EXPECT_TRUE(WaitFor([&] { return fs::exists(drives / "C" / "SonarData001.qdx"); }));
    Set([](StorageSettings& s) { s.Mode = 2; });
    Set([](StorageSettings& s) {
        s.PlaybackDir = StorageSettings{}.PlaybackDir;
        s.PlaybackFile = StorageSettings{}.PlaybackFile;
        s.PlaybackRate = 50;
        s.Mode = 1;
    });
    EXPECT_EQ(State(), RecordFileStatus::PlayingBack);
    EXPECT_EQ(store.GetFileStatus().FileName, "C:\\SonarData001.qdx");
    EXPECT_TRUE(PlayUntil(1));
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_EQ(Played()[0], second);
    Set([](StorageSettings& s) { s.Mode = 2; });
    // A name of a file plays that file.
    Set([](StorageSettings& s) {
        s.PlaybackDir = "c:\\";
        s.PlaybackFile = "SonarData000.qdx";
        s.Mode = 1;
    });
    EXPECT_TRUE(PlayUntil(2));
    EXPECT_EQ(Played().back(), ping);
    Set([](StorageSettings& s) { s.Mode = 2; });
    // Without a record folder the files go to the working folder, whose
    // disk is measured too.
    Set([&](StorageSettings& s) {
        s.RecordDir = "";
        s.RecordFile = (profile.Dir() / "Line").string();
        s.Mode = 0;
    });
    EXPECT_EQ(State(), RecordFileStatus::Recording);
    EXPECT_GE(store.GetFileStatus().FreeSpaceMB, 0);
    Set([](StorageSettings& s) { s.Mode = 2; });

    Set([&](StorageSettings& s) {
        s.RecordDir = "C:\\no such folder";
        s.Mode = 0;
    });
    EXPECT_EQ(State(), RecordFileStatus::Failed);
    Set([](StorageSettings& s) { s.Mode = 2; });
    platform::profile::SetDriveRoot(savedRoot);
}

TEST_F(RecordingTest, FilesSplitAtTheLimitAndTakeTheNextFreeIndex)
{
    StorageDataProcessor::Options o;
    o.unitBytes = 1000; // MaxRecordSize counts thousands of bytes here
    Begin(o);
    std::ofstream(profile.Dir() / "SonarData000.qdx") << "taken";
    std::ofstream(profile.Dir() / "SonarData001.qdx") << "taken";
    Record(2);
    EXPECT_EQ(store.GetFileStatus().FileIndex, 2);
    Bytes expected;
    for (int i = 0; i < 10; ++i) {
        const Bytes p = Ping(i);
        expected.insert(expected.end(), p.begin(), p.end());
        Post(p);
    }
    WriteGathered();
    ASSERT_TRUE(WaitFor([&] {
        std::uintmax_t total = 0;
        for (int i = 2; i < 5; ++i) {
            const fs::path f = profile.Dir() / ("SonarData00" + std::to_string(i) + ".qdx");
            if (fs::exists(f))
                total += fs::file_size(f);
        }
        return total == expected.size();
    }));
    Set([](StorageSettings& s) { s.Mode = 2; });
    // 456-byte messages: a file takes them until it holds 2000 bytes or more.
    const Bytes a = ReadFile(profile.Dir() / "SonarData002.qdx");
    const Bytes b = ReadFile(profile.Dir() / "SonarData003.qdx");
    EXPECT_EQ(a.size(), 5u * 456u);
    EXPECT_EQ(b.size(), 5u * 456u);
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(ReadFile(profile.Dir() / "SonarData000.qdx"), (Bytes{'t', 'a', 'k', 'e', 'n'}));
}

TEST_F(RecordingTest, WithoutAMaximumFilesStillSplitPastTheTotalLimit)
{
    StorageDataProcessor::Options o;
    o.unitBytes = 1000;
    o.totalLimitUnits = 2; // files split above 2 units, as at 2,000 million bytes
    Begin(o);
    Record(0);
    for (int i = 0; i < 9; ++i)
        Post(Ping(i));
    WriteGathered();
    const fs::path second = profile.Dir() / "SonarData001.qdx";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(second) && fs::file_size(second) == 2 * 456u; }));
    EXPECT_EQ(fs::file_size(profile.Dir() / "SonarData000.qdx"), 7 * 456u) << "3192 bytes are above 2 units";
}

TEST_F(RecordingTest, GatheredWritesGiveTheFileOfMessagesBackToBack)
{
    // Small blocks and reopens, so that a few messages take every way into
    // the file; the file must be the recorded messages back to back.
    StorageDataProcessor::Options o;
    o.blockBytes = 1000;
    o.reopenBytes = 1500;
    Begin(o);
    Record();
    const Bytes empty = [] {
        Bytes m(16);
        SonarMessageHeader::Make(3, 0, 20, 0, 0).Write(m);
        return m;
    }();
    const Bytes keepAlive{0x01, 0x16, 13, 0, 41, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    struct Row {
        Bytes message;
        int source;
        bool recorded;
    };
    const std::vector<Row> rows = {
        {Ping(1), 2, true},          // 456 bytes: gathered
        {Ping(2, 1), 2, true},       // gathered (912)
        {Ping(3), 2, true},          // does not fit: the two go out, this one is gathered
        {Ping(4, 0, 400), 2, true},  // 1056 bytes, too large to gather: after the gathered one, on its own
        {Ping(5), 2, true},          // past the reopen count: reopened at its end, then gathered
        {empty, 2, true},            // a message without payload
        {keepAlive, 2, false},       // keep-alives are not recorded
        {Ping(6), 7, false},         // nor the classification channels
        {Ping(7, 1), 4, true},       // navigation source: recorded
    };
    const std::uint64_t recordedBefore = RecordedLines();
    const fs::path file = profile.Dir() / "SonarData000.qdx";
    Bytes expected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Post(rows[i].message, rows[i].source);
        if (rows[i].recorded)
            expected.insert(expected.end(), rows[i].message.begin(), rows[i].message.end());
        if (i == 1) {
            // Two gathered pings are neither in the file nor counted as
            // recorded until the block time has passed.
            Tick();
            EXPECT_EQ(fs::file_size(file), 0u);
            EXPECT_EQ(RecordedLines(), recordedBefore);
            WriteGathered();
            EXPECT_EQ(ReadFile(file), expected);
            EXPECT_EQ(RecordedLines(), recordedBefore + 2);
        }
    }
    WriteGathered();
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(State(), RecordFileStatus::Recording);

    // Stopping writes what is gathered.
    const Bytes last = Ping(8);
    Post(last);
    Tick();
    Set([](StorageSettings& s) { s.Mode = 2; });
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(RecordedLines(), recordedBefore + 7) << "the sonar data messages written";
}

TEST_F(RecordingTest, AllThousandNamesTakenFailsTheRecording)
{
    Begin();
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "SonarData%03d.qdx", i);
        std::ofstream(profile.Dir() / name) << "x";
    }
    Record();
    EXPECT_EQ(State(), 3);
    Post(Ping(1));
    WaitTicks();
    EXPECT_EQ(ReadFile(profile.Dir() / "SonarData999.qdx"), (Bytes{'x'}));
}

TEST_F(RecordingTest, SeekPauseAndResumeKeepThePlaybackPosition)
{
    Begin();
    std::vector<Bytes> pings;
    {
        std::ofstream out(profile.Dir() / "Played.qdx", std::ios::binary);
        for (int i = 0; i < 6; ++i) {
            pings.push_back(Ping(i));
            out.write(reinterpret_cast<const char*>(pings.back().data()), std::streamsize(pings.back().size()));
        }
    }
    Play("Played.qdx", 10);
    ASSERT_TRUE(PlayUntil(2));
    Set([](StorageSettings& s) { s.Mode = 3; });
    const std::size_t atPause = Played().size();
    Tick(1000);
    EXPECT_EQ(Played().size(), atPause) << "nothing plays while paused";
    EXPECT_EQ(State(), 1);
    // One message back, then resume: the last played message comes again.
    processor->Seek(-static_cast<std::int64_t>(pings[0].size()));
    Set([](StorageSettings& s) { s.Mode = 1; });
    ASSERT_TRUE(PlayUntil(atPause + 1));
    const std::vector<Bytes> played = Played();
    EXPECT_EQ(played[atPause], pings[atPause - 1]);
    ASSERT_TRUE(PlayUntil(atPause + 2));
    EXPECT_EQ(Played()[atPause + 1], pings[atPause]);
}

TEST_F(RecordingTest, RangeAndFileStartMarksShapeThePlayedPings)
{
    Begin();
    {
        std::ofstream out(profile.Dir() / "Marks.qdx", std::ios::binary);
        for (int i = 0; i < 6; ++i) {
            const Bytes p = Ping(i, i % 2);
            out.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
        }
    }
    Set([](StorageSettings& s) {
        s.MarkFileStart = 1;
        s.PlaybackRangeType = 1;
        s.PlaybackRange0 = 1;
        s.PlaybackRange1 = 4;
    });
    Play("Marks.qdx", 100);
    ASSERT_TRUE(PlayUntil(6));
    const std::vector<Bytes> played = Played();
    for (int i = 0; i < 6; ++i) {
        const int type = played[i][4] | played[i][5] << 8;
        EXPECT_EQ(type, i >= 1 && i <= 4 ? 80 : 41) << i;
        const int mark = played[i][16 + 184] | played[i][16 + 185] << 8;
        // Pings outside the range are no longer pings and take no mark.
        EXPECT_EQ(mark, i >= 1 && i <= 4 ? 1 : 0) << "the first two pings of each channel are marked: " << i;
    }
}

TEST_F(RecordingTest, DamagedFilesEndThePlaybackWithTheirState)
{
    Begin();
    const Bytes good = Ping(1);
    Bytes segy(3600, 0x40);  // EBCDIC blanks, then a binary header of IEEE floats
    segy[3225] = 5;
    segy[3255] = 1;
    Bytes xtf(1024, 0);
    xtf[0] = 123;
    xtf[1] = 1;
    struct Case {
        const char* name;
        Bytes bytes;
        int posted;
        int state;
        const char* reason;  // in the log's last line and the file status
    } cases[] = {
        // A file of which nothing played is no recording of Vantu's.
        {"cut", Bytes(good.begin(), good.end() - 10), 0, 3, "cut: the played file ends inside a message"},
        {"marker", [&] {
             Bytes b = good;
             b.insert(b.end(), good.begin(), good.end());
             b[good.size()] = 0x02;
             return b;
         }(), 0, 3, nullptr},
        {"long", [&] {
             Bytes b = good;
             nerivade::LeWrite32(b, 12, 3000000);
             return b;
         }(), 0, 3, nullptr},
        {"empty", {}, 0, 3, "empty: the file holds nothing to play"},
        {"line.sgy", segy, 0, 3, "line.sgy: a SEG-Y file; Vantu plays only its own recordings"},
        {"survey", xtf, 0, 3, "survey: an XTF file; Vantu plays only its own recordings"},
        {"missing", {}, 0, 3, "missing: cannot be opened: No such file or directory"},
    };
    for (const Case& c : cases) {
        if (std::string_view(c.name) != "missing") {
            std::ofstream out(profile.Dir() / c.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        const std::uint32_t problems = store.GetFileStatus().PlaybackProblemCount;
        Play(c.name, 100);
        for (int i = 0; i < 20 && State() == 1; ++i)
            Tick(100);
        EXPECT_EQ(State(), c.state) << c.name;
        // Every refusal is news to the pages, with the file's name first.
        const RecordFileStatus status = store.GetFileStatus();
        EXPECT_EQ(status.PlaybackProblemCount, problems + 1) << c.name;
        EXPECT_EQ(status.PlaybackProblem.rfind(std::string(c.name) + ": ", 0), 0u) << status.PlaybackProblem;
        if (c.reason) {
            const std::string last = log.GetLine(log.GetLineCount()).value_or("");
            EXPECT_NE(last.find(c.reason), std::string::npos) << last;
            EXPECT_NE(status.PlaybackProblem.find(c.reason), std::string::npos) << status.PlaybackProblem;
        }
        Set([](StorageSettings& s) { s.Mode = 2; });
        // The reason goes with the file it was given for.
        EXPECT_EQ(store.GetFileStatus().PlaybackProblem, "") << c.name;
    }
    // The marker case played its first, whole message.
    EXPECT_EQ(Played().size(), 1u);
}

TEST_F(RecordingTest, BarePayloadFilesBecomeTypeEightyMessages)
{
    Begin();
    // Format 1 with the interval in microseconds: samples halved, interval x 1000.
    Bytes file;
    for (int i = 0; i < 2; ++i) {
        Bytes header(240, 0);
        std::span<std::uint8_t> h(header);
        nerivade::LeWriteI32(h, 8, 10 + i);
        nerivade::LeWriteI32(h, 12, 0x0103);
        nerivade::LeWriteI16(h, 34, 1);
        nerivade::LeWrite16(h, 114, 50);
        nerivade::LeWrite32(h, 116, 40);
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), 100, static_cast<std::uint8_t>(i + 1));
    }
    // Then a ping without samples.
    file.insert(file.end(), 240, 0);
    {
        std::ofstream out(profile.Dir() / "bare.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    Play("bare.dat", 100);
    ASSERT_TRUE(PlayUntil(2)) << Played().size() << " state " << State() << " skips " << processor->PlaybackSkips() << " " << *log.GetLine(log.GetLineCount());
    for (int i = 0; i < 20 && State() == 1; ++i)
        Tick(100);
    EXPECT_EQ(State(), 3) << "zero samples";
    const std::vector<Bytes> played = Played();
    ASSERT_EQ(played.size(), 2u);
    SonarMessageHeader h;
    h.Read(played[1]);
    EXPECT_EQ(h.messageType, 80);
    EXPECT_EQ(h.channel, 3);
    EXPECT_EQ(h.subsystem, 0);
    EXPECT_EQ(h.payloadBytes, 340u);
    std::span<const std::uint8_t> p(played[1].data() + 16, 340);
    EXPECT_EQ(nerivade::LeRead16(p, 114), 25);
    EXPECT_EQ(nerivade::LeRead32(p, 116), 40000u);
    EXPECT_EQ(nerivade::LeReadI32(p, 8), 11);
    EXPECT_EQ(p[339], 2);
}

TEST_F(RecordingTest, BathyRecordsAreAppendedAcrossStarts)
{
    Begin();
    DisplayParameterStore::Instance().LoadAll(); // display 0 shows channel 0
    Set([](StorageSettings& s) { s.SaveBathyData = 1; });
    const fs::path bathy = profile.Dir() / "Bathy.dat";
    std::ofstream(bathy, std::ios::binary) << std::string(24, 'k');
    Post(Ping(5, 0));
    Post(Ping(6, 1)); // not display 0's channel
    ASSERT_TRUE(WaitFor([&] { return fs::exists(bathy) && fs::file_size(bathy) == 48; })) << fs::file_size(bathy) << " channel " << DisplayParameterStore::Instance().GetChannelParameters(0).Channel;
    Set([](StorageSettings& s) { s.SaveBathyData = 0; });
    const Bytes b = ReadFile(bathy);
    std::span<const std::uint8_t> r(b.data() + 24, 24);
    EXPECT_EQ(nerivade::LeReadI32(r, 0), 123456);
    EXPECT_EQ(nerivade::LeReadI32(r, 4), 5);
}

} // namespace
} // namespace vantu::test
