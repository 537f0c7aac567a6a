// The "Disk" page with the real store, recorder and data hub: the buttons
// follow the mode, the settings reach the store, and chosen playback files
// play one after another.
#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/PropertySheet.h"
#include "core/acquisition/MessageLog.h"
#include "core/acquisition/MessageProcessor.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "vantu/StorageDataProcessor.h"
#include "vantu/StorageSettings.h"
#include "vantu/tests/VantuTestSupport.h"
#include "vantu/windows/pages/CfgStorage.h"

#include "core/windows/pages/tests/ScriptedChooser.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vantu::test {
namespace {

using namespace platform::ui;
namespace fs = std::filesystem;

// A file of `count` pings numbered from `first`.
void WritePings(const fs::path& path, int first, int count)
{
    // Each ping becomes one record of 276 bytes: a 16-byte message header, then a payload of 260
    // bytes. A call with first 100 and count 3 therefore writes 828 bytes holding the pings 100,
    // 101 and 102.
    std::ofstream out(path, std::ios::binary);
    for (int ping = first; ping < first + count; ++ping) {
        Bytes payload(240 + 20, 0);
        // The ping number sits at payload offset 8, which is offset 24 of the whole message.
        // Played() reads it back from there, so the two offsets have to change together.
        nerivade::LeWriteI32(std::span<std::uint8_t>(payload), 8, ping);
        nerivade::LeWrite16(std::span<std::uint8_t>(payload), 114, 10);
        nerivade::LeWrite32(std::span<std::uint8_t>(payload), 116, 40000);
        // The header carries the payload size, so the payload is sized first. The header is then
        // written into its own 16 bytes and the payload is appended behind it.
        Bytes m(16);
        nerivade::SonarMessageHeader::Make(80, 0, 20, 0, static_cast<std::uint32_t>(payload.size())).Write(m);
        m.insert(m.end(), payload.begin(), payload.end());
        out.write(reinterpret_cast<const char*>(m.data()), std::streamsize(m.size()));
    }
}

// The store, its recorder on a running hub, and the page on a sheet; the
// page's tick count is the test's.
class StoragePageTest : public ::testing::Test {
protected:
    // The recorder and the observer are attached before the hub starts, so neither misses a
    // message. The previous choosers are kept in `before` so that the destructor can put them
    // back.
    StoragePageTest()
    {
        StorageDataProcessor::Options o;
        o.log = &log;
        o.bathyFile = (profile.Dir() / "Bathy.dat").string();
        recorder = std::make_unique<StorageDataProcessor>(store, hub, o);
        recorder->Attach();
        hub.SetIdleInterval(5);
        hub.AddObserver(&seen);
        hub.Start(400);
        before = SetChoosers(chooser);
        // The page reaches its surroundings through these services. The queue count comes from the
        // real hub, the display count is fixed at 7 and turns up in the queue line, and the time
        // comes from Tick(), so it moves when a test moves it.
        page = std::make_unique<CfgStorage>(StoragePageServices{
            &store, &sonar, [this] { return hub.GetQueueCount(); }, [] { return 7; }, [this] { return Tick(); }});
        sheet.AddPage(page.get());
        sheet.Create();
        sheet.ShowWindow(SW_SHOW);
        Application::PumpMessages();
        page->Poll();
    }
    ~StoragePageTest() override
    {
        // The window goes first, while the page and all it refers to still exist. The hub stops
        // before the recorder attached to it is released.
        sheet.DestroyWindow();
        SetChoosers(before);
        hub.Stop();
        recorder.reset();
    }
    // The page's tick count. With `recorderFirst`, each reading waits until
    // the recorder has taken every stored change up and played its file
    // out: a recorder that is always ahead of the page.
    std::uint32_t Tick()
    {
        // Without `recorderFirst` the loop body never runs. The state alone would not do as a
        // condition: just after a change it still describes the previous file, so the settings
        // count must match as well. After 2000 rounds of 1 ms the wait gives up and the tick is
        // returned anyway.
        for (int i = 0; recorderFirst && i < 2000; ++i) {
            const RecordFileStatus st = store.GetFileStatus();
            if (st.SettingsCount == store.GetChangeCount() && st.State != RecordFileStatus::PlayingBack)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return now;
    }
    // The ping numbers played so far.
    std::vector<int> Played()
    {
        std::vector<int> pings;
        // Messages from other sources are skipped. The length test asks for 28 bytes because the
        // number takes four bytes from offset 24, so a shorter message is never read past its end.
        for (const Seen& s : seen.All())
            if (s.source == StorageDataProcessor::PlaybackSource && s.bytes.size() >= 16 + 12)
                pings.push_back(nerivade::LeReadI32(s.bytes, 16 + 8));
        return pings;
    }
    // Polls the page, the tick count moving 500 ms a poll, until `done`.
    bool PollUntil(const std::function<bool()>& done)
    {
        // The page's clock runs faster than the real one: each round adds 500 ms to `now` but
        // sleeps 10 ms, which leaves the recorder time to work. The result tells whether `done`
        // came true within the bound.
        return platform::testing::WaitFor(done, platform::testing::kEventBound, [this] {
            now += 500;
            page->Poll();
            Application::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }
    void ChooseFiles(std::vector<std::string> names)
    {
        // The answer has to be in place before the click, because the click is what asks the
        // chooser.
        chooser->answer = FileDialogResult{profile.Dir().string(), std::move(names)};
        DialogDriver(*page).Click(CfgStorage::IdBrowsePlayback);
    }

    // Members are destroyed in reverse order, so the order here matters: the page goes before the
    // sheet that shows it, and both go before the hub, the store and the log that they or the
    // recorder use.
    TempProfile profile;
    MessageLog log;
    StorageSettingsStore store;
    nerivade::MessageProcessor hub;
    Recorder seen;
    std::unique_ptr<StorageDataProcessor> recorder;
    NetworkLinks links;
    OverallConfig config;
    // Built from `links` and `config`, which therefore have to be declared above it.
    SonarIF sonar{links, &config};
    std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();
    std::shared_ptr<CommonDialogs> before;
    std::uint32_t now = 1000;
    bool recorderFirst = false;
    PropertySheet sheet{"Status And Control"};
    std::unique_ptr<CfgStorage> page;
};

TEST_F(StoragePageTest, ChosenFilesPlayInOrderAndRepeatOnlyWithAutoRepeat)
{
    // Each file has its own hundred, so a played number shows which file it came from. The blank
    // in the first name shows that a name is not split at spaces.
    WritePings(profile.Dir() / "a 1.qdx", 100, 3);
    WritePings(profile.Dir() / "b.qdx", 200, 3);
    WritePings(profile.Dir() / "c.qdx", 300, 3);
    // An edit reaches the store when the focus leaves it, so the focus is moved to another field
    // before the store is checked.
    DialogDriver(*page).Retype(CfgStorage::IdRate, "10000");
    DialogDriver(*page).Focus(CfgStorage::IdRecordFile);
    ASSERT_EQ(store.GetSettings().PlaybackRate, 10000);

    ChooseFiles({"a 1.qdx", "b.qdx", "c.qdx"});
    EXPECT_EQ(chooser->asked.title, "Select Any Vantu Sonar Data File");
    EXPECT_EQ(chooser->asked.initialName, "00000000.000");
    EXPECT_TRUE(chooser->asked.flags & OFN_ALLOWMULTISELECT);
    // Choosing several files starts playback at once: the mode changes and the first name is in
    // the store without a click on Playback.
    EXPECT_TRUE(page->Chaining());
    EXPECT_EQ(store.GetSettings().Mode, StorageSettings::Playback);
    EXPECT_EQ(store.GetSettings().PlaybackFile, "a 1.qdx");
    PollUntil([&] { return !page->Chaining(); });
    ASSERT_FALSE(page->Chaining()) << "the list ended without Auto Repeat";
    // Three files of three pings give nine numbers. A file skipped, repeated or out of turn would
    // change this list.
    EXPECT_EQ(Played(), (std::vector<int>{100, 101, 102, 200, 201, 202, 300, 301, 302}));
    EXPECT_EQ(page->PlayListIndex(), -1);
    // A search with rfind from position 0 can match only at the start, so this tests the beginning
    // of the line and leaves the rest open.
    EXPECT_EQ(page->GetDlgItemText(CfgStorage::IdStatusLine).rfind("END OF FILE  File:", 0), 0u)
        << page->GetDlgItemText(CfgStorage::IdStatusLine);

    // With Auto Repeat the list starts again at its first file.
    DialogDriver(*page).Click(CfgStorage::IdStop);
    DialogDriver(*page).Click(CfgStorage::IdAutoRepeat);
    const std::size_t first = Played().size(); // before the recorder can play
    ChooseFiles({"a 1.qdx", "b.qdx", "c.qdx"});
    // Twelve more pings are one full round of nine and the three of the first file again, which is
    // enough to show that the list wrapped.
    EXPECT_TRUE(PollUntil([&] { return Played().size() >= first + 12; }));
    EXPECT_TRUE(page->Chaining());
    const std::vector<int> played = Played();
    // Playback goes on while the test looks, so more than twelve may have arrived. Exactly the
    // twelve after `first` are compared.
    const std::vector<int> again(played.begin() + std::ptrdiff_t(first), played.begin() + std::ptrdiff_t(first + 12));
    EXPECT_EQ(again, (std::vector<int>{100, 101, 102, 200, 201, 202, 300, 301, 302, 100, 101, 102}));
    // Between a restart's stop and its start the mode is "stopped" and Stop
    // is disabled: the click waits for the start.
    EXPECT_TRUE(PollUntil([&] { return page->GetDlgItem(CfgStorage::IdStop).IsWindowEnabled(); }));
    DialogDriver(*page).Click(CfgStorage::IdStop);
    EXPECT_FALSE(page->Chaining());
    EXPECT_EQ(store.GetSettings().Mode, StorageSettings::Stopped);
}

TEST_F(StoragePageTest, EachFilePlaysOnceWhenTheRecorderIsAheadOfThePage)
{
    // The next name must not reach the recorder before the stop: it would
    // play that file at once, and again after the restart.
    WritePings(profile.Dir() / "a.qdx", 100, 2);
    WritePings(profile.Dir() / "b.qdx", 200, 2);
    WritePings(profile.Dir() / "c.qdx", 300, 2);
    DialogDriver(*page).Retype(CfgStorage::IdRate, "10000");
    DialogDriver(*page).Focus(CfgStorage::IdRecordFile);
    // From here on each tick the page reads waits for the recorder. It is set after the rate is
    // stored and before the files are chosen, so the whole chain runs under it.
    recorderFirst = true;
    ChooseFiles({"a.qdx", "b.qdx", "c.qdx"});
    ASSERT_TRUE(PollUntil([&] { return !page->Chaining(); }));
    // A file played twice would show as 200, 201, 200, 201.
    EXPECT_EQ(Played(), (std::vector<int>{100, 101, 200, 201, 300, 301}));
}

TEST_F(StoragePageTest, AFileThatVanishedEndsTheChainOnTheRecorderError)
{
    WritePings(profile.Dir() / "a.qdx", 100, 2);
    WritePings(profile.Dir() / "b.qdx", 200, 2);
    DialogDriver(*page).Retype(CfgStorage::IdRate, "10000");
    DialogDriver(*page).Focus(CfgStorage::IdRecordFile);
    ChooseFiles({"a.qdx", "b.qdx"});
    // The name is already in the page's list when the file goes, and PollUntil has not yet polled
    // the page on to it. The first file can still play to its end.
    fs::remove(profile.Dir() / "b.qdx");
    EXPECT_TRUE(PollUntil([&] { return !page->Chaining(); }));
    // The chain ends here because of the failure and not because the list ran out, so the state is
    // checked as well as Chaining().
    EXPECT_EQ(store.GetFileStatus().State, RecordFileStatus::Failed);
    EXPECT_EQ(Played(), (std::vector<int>{100, 101}));
    // The reason in place of the sizes.
    const std::string status = page->GetDlgItemText(CfgStorage::IdStatusLine);
    // The line begins with the state and ends with the file name followed by the reason. The
    // folder between them differs from run to run, so only the two ends are compared.
    EXPECT_EQ(status.rfind("ERROR  File:", 0), 0u) << status;
    EXPECT_TRUE(status.ends_with("b.qdx  b.qdx: cannot be opened: No such file or directory")) << status;
    // The 7 is the fixed display count given to the page in the constructor; the 0 is the hub's
    // queue, empty once the playback has ended.
    EXPECT_EQ(page->GetDlgItemText(CfgStorage::IdQueueLine), "Queues : Sonar 0 Display 7");
    const fs::path shots = fs::current_path() / "screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(DialogDriver(sheet).SaveScreenshot((shots / "vantu-disk-tab.png").string()));
}

TEST_F(StoragePageTest, TheListIsKeptAsFolderAndNames)
{
    // `folderShown` is what the page displays, which is not always the folder the chooser gave:
    // with several files a dot is added, so "/data/" is shown as "/data/.", while a single file
    // leaves the folder as it is.
    struct Case {
        std::string folder;
        std::vector<std::string> names;
        std::string folderShown;
        std::string fileShown;
        bool chains;
    };
    const Case cases[] = {
        {"/", {"x.qdx"}, "/", "x.qdx", false},
        {"/data/run 1", {"one two.qdx"}, "/data/run 1", "one two.qdx", false},
        {"/", {"x.qdx", "y.qdx"}, "/.", "x.qdx", true},
        {"/data/", {"p.qdx", "q r.qdx", "s.qdx"}, "/data/.", "p.qdx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.names.front());
        // Stop ends the playback that the case before started, so each case begins in the stopped
        // mode.
        DialogDriver(*page).Click(CfgStorage::IdStop);
        chooser->answer = FileDialogResult{c.folder, c.names};
        page->ChoosePlaybackFiles();
        EXPECT_EQ(page->GetDlgItemText(CfgStorage::IdPlaybackDir), c.folderShown);
        EXPECT_EQ(store.GetSettings().PlaybackFile, c.fileShown);
        EXPECT_EQ(page->Chaining(), c.chains);
        if (!c.chains) {
            // NextPlaybackFile returns 1 when it has put a further name into the store and 0 when
            // there is none.
            EXPECT_EQ(page->NextPlaybackFile(), 0) << "a single file is no list";
            continue;
        }
        // Every further name comes whole, with the chooser's folder.
        for (std::size_t i = 1; i < c.names.size(); ++i) {
            // Counting starts at 1 because choosing already stored the first name. In the last
            // case two calls give "q r.qdx" and "s.qdx", and the third returns 0.
            ASSERT_EQ(page->NextPlaybackFile(), 1);
            EXPECT_EQ(store.GetSettings().PlaybackFile, c.names[i]);
            // The stored folder is the chooser's own, without the dot that the page shows.
            EXPECT_EQ(store.GetSettings().PlaybackDir, c.folder);
        }
        // Asked twice, since the end has to stay the end: without Auto Repeat a further call must
        // not start the list over.
        EXPECT_EQ(page->NextPlaybackFile(), 0);
        EXPECT_EQ(page->NextPlaybackFile(), 0);
    }
    // Cancel empties the list.
    chooser->answer.reset();
    page->ChoosePlaybackFiles();
    EXPECT_TRUE(page->PlayList().names.empty());
}

TEST_F(StoragePageTest, ButtonsFollowTheModeAndTheEditsAreClamped)
{
    DialogDriver driver(*page);
    const auto enabled = [&](int id) { return page->GetDlgItem(id).IsWindowEnabled(); };
    struct Case {
        int mode;
        bool record, playback, stop, pause, paused;
    };
    // The order of the rows matters: the last one leaves the store in PlaybackPaused, and the
    // clicks after the loop start from there.
    const Case cases[] = {
        {StorageSettings::Stopped, true, true, false, false, false},
        {StorageSettings::Record, false, false, true, false, false},
        {StorageSettings::Playback, false, false, true, true, false},
        {StorageSettings::PlaybackPaused, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        StorageSettings s = store.GetSettings();
        s.Mode = c.mode;
        // The mode is put straight into the store, so the buttons can learn of it only through the
        // page's Poll.
        store.SetSettings(s);
        page->Poll();
        EXPECT_EQ(enabled(CfgStorage::IdRecord), c.record);
        EXPECT_EQ(enabled(CfgStorage::IdPlayback), c.playback);
        EXPECT_EQ(enabled(CfgStorage::IdStop), c.stop);
        EXPECT_EQ(enabled(CfgStorage::IdPause), c.pause);
        EXPECT_EQ(page->IsDlgButtonChecked(CfgStorage::IdPause) == BST_CHECKED, c.paused);
    }
    // Pause acts only while playing.
    DialogDriver(*page).Click(CfgStorage::IdPause);
    // The first click on Pause resumes the paused playback and the second pauses it again.
    EXPECT_EQ(store.GetSettings().Mode, StorageSettings::Playback);
    DialogDriver(*page).Click(CfgStorage::IdPause);
    EXPECT_EQ(store.GetSettings().Mode, StorageSettings::PlaybackPaused);
    driver.Click(CfgStorage::IdStop);
    EXPECT_EQ(store.GetSettings().Mode, StorageSettings::Stopped);
    // In the stopped mode Pause is disabled and a click would not get through. Enabling it by hand
    // lets the click reach the page, which must then leave the mode alone.
    page->CheckDlgButton(CfgStorage::IdPause, BST_CHECKED);
    page->GetDlgItem(CfgStorage::IdPause).EnableWindow(true);
    driver.Click(CfgStorage::IdPause);
    EXPECT_EQ(store.GetSettings().Mode, StorageSettings::Stopped) << "stopped: Pause leaves the mode";

    // Record starts recording into the typed folder.
    driver.Retype(CfgStorage::IdRecordDir, profile.Dir().string());
    driver.Focus(CfgStorage::IdMaxSize);
    driver.Retype(CfgStorage::IdMaxSize, "5000");
    driver.Focus(CfgStorage::IdRate);
    // 5000 is above the limit, so 2000 is stored, and the field shows the corrected value too.
    EXPECT_EQ(store.GetSettings().MaxRecordSize, 2000);
    EXPECT_EQ(page->GetDlgItemText(CfgStorage::IdMaxSize), "2000");
    driver.Retype(CfgStorage::IdRate, "12x");
    driver.Focus(CfgStorage::IdMaxSize);
    // The number is read up to the first character that is not a digit, so "12x" gives 12.
    EXPECT_EQ(store.GetSettings().PlaybackRate, 12);

    // A new range type leaves the pair as it was; the reload shows it in the new kind.
    driver.Retype(CfgStorage::IdRange, "5 9");
    driver.Focus(CfgStorage::IdRate);
    EXPECT_EQ(store.GetSettings().PlaybackRange0, 5);
    EXPECT_EQ(store.GetSettings().PlaybackRange1, 9);
    // Both changed when one store reads them.
    page->SetDlgItemText(CfgStorage::IdRange, "600000 1200000");
    page->GetComboBox(CfgStorage::IdRangeType).SetCurSel(2);
    // The text and the range type are set without moving the focus, so this one call finds both
    // changed. The new type is stored, while the typed 600000 and 1200000 are dropped and the pair
    // stays 5 and 9.
    page->DoIO(0);
    EXPECT_EQ(store.GetSettings().PlaybackRangeType, 2);
    EXPECT_EQ(store.GetSettings().PlaybackRange0, 5);
    EXPECT_EQ(store.GetSettings().PlaybackRange1, 9);
    // The pair is shown again in the notation of the new type, which has a colon; the typed text
    // had none.
    EXPECT_NE(page->GetDlgItemText(CfgStorage::IdRange).find(':'), std::string::npos)
        << page->GetDlgItemText(CfgStorage::IdRange);

    driver.Click(CfgStorage::IdRecord);
    EXPECT_EQ(store.GetSettings().Mode, StorageSettings::Record);
    // The click changes the settings at once, but the recorder takes them up in its own time, so
    // the file state has to be waited for.
    EXPECT_TRUE(WaitFor([&] { return store.GetFileStatus().State == RecordFileStatus::Recording; }))
        << store.GetFileStatus().State << " " << store.GetSettings().RecordDir;
    EXPECT_TRUE(fs::exists(profile.Dir() / "SonarData000.qdx"));
    EXPECT_FALSE(enabled(CfgStorage::IdRecord));
    driver.Click(CfgStorage::IdStop);
    EXPECT_TRUE(WaitFor([&] { return store.GetFileStatus().State == RecordFileStatus::IdleLive; }));
}

} // namespace
} // namespace vantu::test
