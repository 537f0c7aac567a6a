// "Record" and "Playback" against a store of the test's own and a file
// status the test sets: the format warning and the options it enables, the
// record and play buttons, the status lines, and files that play one after
// another on the test's tick count.
#include "core/windows/pages/tests/ScriptedChooser.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/DialogDriver.h"
#include "subbottom/StorageSettingsStore.h"
#include "subbottom/windows/CfgPlayback.h"
#include "subbottom/windows/CfgStorage.h"
#include "subbottom/windows/tests/PageStand.h"

#include <gtest/gtest.h>

#include <optional>

namespace subbottom::test {
namespace {

using namespace platform::ui;
using vantu::test::ScriptedChooser;

// The store's settings, a file status the test sets (of a manager that has
// taken every stored change up), and every restart's (PlaybackMode,
// PlaybackFile) at its wait.
struct StorageStand : PageStand {
    struct Status : StorageState {
        FileStatus GetFileStatus() const override
        {
            FileStatus f = file;
            // Filled in on every call, so a count a test puts into "file" has no effect. By
            // default it is the store's current count, which makes the manager look fully caught
            // up; takenUp replaces it with a fixed number.
            f.settingsCount = takenUp ? *takenUp : store->GetChangeCount();
            return f;
        }
        FileStatus file;
        // A manager that lags: the change count it reports.
        std::optional<int> takenUp;
        // Not owned, and null until StorageStand's constructor sets it. GetFileStatus reads the
        // count through it whenever takenUp is empty.
        StorageSettingsStore* store = nullptr;
    };
    StorageStand()
    {
        store.LoadSettings();
        store.SetSonar(&sonar);
        hooks.store = &store;
        hooks.storage = &status;
        status.store = &store;
        // The fixed queue lengths 3 and 7 come back in the Record page's queue line.
        hooks.hubQueue = [] { return 3; };
        hooks.displayQueue = [] { return 7; };
        // Time is the test's own: it moves only when a test adds to "now" or a page waits.
        hooks.tick = [this] { return now; };
        // Nothing sleeps. The wait notes the mode and file stored at that moment, between the stop
        // and the next start, and moves the clock on, so waited time counts toward the limit on
        // restarts too.
        hooks.wait = [this](std::uint32_t ms) {
            const StorageSettings s = store.GetSettings();
            restarts.push_back({s.PlaybackMode, s.PlaybackFile});
            now += ms;
        };
        kept = SetChoosers(chooser);
    }
    // Puts back the dialogs that were in place before this stand, so the scripted chooser does not
    // stay on for other tests.
    ~StorageStand() { SetChoosers(kept); }
    StorageSettings Settings() { return store.GetSettings(); }

    StorageSettingsStore store;
    Status status;
    // Holds pointers to the store and status above, and its functions capture this stand. Declared
    // after both, it is destroyed before them, and the stand must not be copied or moved.
    StoragePageHooks hooks;
    std::uint32_t now = 10000;
    std::vector<std::pair<int, std::string>> restarts;
    std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();
    std::shared_ptr<CommonDialogs> kept;
};

TEST(RecordPage, TheFormatWarnsAndChoosesItsOptions)
{
    StorageStand stand;
    platform::process::MessageBoxRecorder boxes;
    CfgStorage page(stand.services, stand.hooks);
    ShownAlone shown(page);
    DialogDriver driver(page);
    auto enabled = [&](int id) { return page.GetDlgItem(id).IsWindowEnabled(); };
    struct Row {
        int comboIndex;
        bool rev18;
        int format;
        const char* warning; // null: no box
        bool newFile, segy, rev18Box, gains, gain;
    };
    // The combo index is not the stored format: 0, 1 and 2 store 1, 3 and 4. The first and last
    // rows differ only in the Rev18 box, which takes the display gains away. Neighbouring rows
    // differ in format, so each choice is a real change.
    const Row rows[] = {
        {2, false, 4, "XTF", true, false, true, true, false},
        {0, false, 1, nullptr, false, false, false, false, false},
        {1, false, 3, "SEG-Y", true, true, false, false, false},
        {2, true, 4, "XTF", true, false, true, false, false},
    };
    for (const Row& r : rows) {
        // Drops the boxes of the row before, so the count below belongs to this row.
        boxes.Clear();
        driver.ChooseComboItem(CfgStorage::IdFormat, r.comboIndex);
        // A click toggles, so it is made only when the box differs from the row. The format has to
        // be chosen first, since the Rev18 box is enabled only for format 4.
        if (r.rev18 != (page.IsDlgButtonChecked(CfgStorage::IdRev18) == BST_CHECKED))
            driver.Click(CfgStorage::IdRev18);
        SCOPED_TRACE(r.format);
        EXPECT_EQ(stand.Settings().StorageFormat, r.format);
        if (r.warning) {
            // Exactly one box, also in the last row, where the Rev18 click follows the choice:
            // that click does not warn again.
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].caption, "Storage Format Warning");
            EXPECT_EQ(boxes.Boxes()[0].text, CfgStorage::FormatWarning(r.format));
            EXPECT_NE(boxes.Boxes()[0].text.find(std::string("by using the ") + r.warning + " format"), std::string::npos);
        } else {
            EXPECT_TRUE(boxes.Boxes().empty());
        }
        EXPECT_EQ(enabled(CfgStorage::IdNewFileOnSize), r.newFile);
        EXPECT_EQ(enabled(CfgStorage::IdSegyFloat), r.segy);
        EXPECT_EQ(enabled(CfgStorage::IdSegyText), r.segy);
        EXPECT_EQ(enabled(CfgStorage::IdRev18), r.rev18Box);
        EXPECT_EQ(enabled(CfgStorage::IdDisplayGains), r.gains);
        EXPECT_EQ(enabled(CfgStorage::IdXtfGain), r.gain);
    }
}

TEST(RecordPage, TypedValuesClampAndTheButtonsRecordAndStop)
{
    StorageStand stand;
    CfgStorage page(stand.services, stand.hooks);
    ShownAlone shown(page);
    DialogDriver driver(page);
    struct Case {
        int id;
        const char* typed;
        const char* shown;
    } cases[] = {
        {CfgStorage::IdMaxSize, "3000", "2000"},
        {CfgStorage::IdMaxSize, "abc", "2000"},
        {CfgStorage::IdMaxSize, "0", "0"},
        {CfgStorage::IdFile, "Line", "Line"},
    };
    // "abc" shows 2000 because the row before clamped 3000 to it. Zero is kept as typed, so it
    // lies within the range.
    for (const Case& c : cases) {
        driver.Retype(c.id, c.typed);
        driver.Focus(CfgStorage::IdDir);
        EXPECT_EQ(page.GetDlgItemText(c.id), c.shown) << c.typed;
    }
    EXPECT_EQ(stand.Settings().MaxRecordSize, 0);
    EXPECT_EQ(stand.Settings().RecordFile, "Line");

    // Of the two buttons only the one that can act is enabled: Stop is off until Record has set
    // mode 0, and clicking it sets mode 2.
    EXPECT_FALSE(page.GetDlgItem(CfgStorage::IdStop).IsWindowEnabled());
    driver.Click(CfgStorage::IdRecord);
    EXPECT_EQ(stand.Settings().RecordMode, 0);
    EXPECT_FALSE(page.GetDlgItem(CfgStorage::IdRecord).IsWindowEnabled());
    EXPECT_TRUE(page.GetDlgItem(CfgStorage::IdStop).IsWindowEnabled());
    driver.Click(CfgStorage::IdStop);
    EXPECT_EQ(stand.Settings().RecordMode, 2);

    // The dialog's folder and name; a cancel changes nothing.
    stand.chooser->answer = FileDialogResult{"/data/run", {"Line2"}};
    driver.Click(CfgStorage::IdBrowse);
    EXPECT_EQ(stand.chooser->asked.title, CfgStorage::BrowseTitle);
    EXPECT_EQ(stand.Settings().RecordDir, "/data/run");
    EXPECT_EQ(stand.Settings().RecordFile, "Line2");
    // An empty answer stands for a cancelled dialog.
    stand.chooser->answer.reset();
    driver.Click(CfgStorage::IdBrowse);
    EXPECT_EQ(stand.Settings().RecordFile, "Line2");

    stand.status.file.recordState = 0;
    stand.status.file.qdxPath = "/data/run/Line2.qdx";
    stand.status.file.qdxBytes = 1500000;
    stand.status.file.freeSpaceMb = 1234;
    // The status fields reach the page only when it is polled. 1500000 bytes read as 1.5 MB, so a
    // megabyte is a million bytes here.
    page.Poll();
    EXPECT_EQ(page.GetDlgItemText(CfgStorage::IdStatusLine),
              "RECORD  File:/data/run/Line2.qdx  Size:     1.5 MB  Free: 1234 MB");
    EXPECT_EQ(page.GetDlgItemText(CfgStorage::IdQueueLine), "Queues : Sonar 3 Display 7");
}

TEST(PlaybackPage, ButtonsFollowTheModeAndTheSourceFollowsPlayback)
{
    StorageStand stand;
    CfgPlayback page(stand.services, stand.hooks);
    ShownAlone shown(page);
    DialogDriver driver(page);
    EXPECT_EQ(page.GetRadioIndex(CfgPlayback::IdAcquire), 0);
    // Pause does nothing while stopped.
    driver.Click(CfgPlayback::IdPause);
    // Mode 2 is stopped, 1 playing and 3 paused. The refused click must also leave the box
    // unchecked, or it would claim a pause that was never stored.
    EXPECT_EQ(stand.Settings().PlaybackMode, 2);
    EXPECT_EQ(page.IsDlgButtonChecked(CfgPlayback::IdPause), BST_UNCHECKED);

    driver.Click(CfgPlayback::IdPlayback);
    EXPECT_EQ(stand.Settings().PlaybackMode, 1);
    // Starting playback also switches the source: AcquireMode becomes 1 and the radio pair moves
    // to its second button.
    EXPECT_EQ(stand.Settings().AcquireMode, 1);
    EXPECT_EQ(page.GetRadioIndex(CfgPlayback::IdAcquire), 1);
    EXPECT_FALSE(page.GetDlgItem(CfgPlayback::IdPlayback).IsWindowEnabled());
    driver.Click(CfgPlayback::IdPause);
    EXPECT_EQ(stand.Settings().PlaybackMode, 3);
    driver.Click(CfgPlayback::IdPause);
    EXPECT_EQ(stand.Settings().PlaybackMode, 1);
    // Live acquisition ends playback.
    driver.Click(CfgPlayback::IdAcquire);
    EXPECT_EQ(stand.Settings().AcquireMode, 0);
    EXPECT_EQ(stand.Settings().PlaybackMode, 2);
    EXPECT_TRUE(page.GetDlgItem(CfgPlayback::IdPlayback).IsWindowEnabled());

    // The rate is held between 1 and 10000. "x" is no number and gives back the 10000 left by the
    // pair before it.
    for (auto [typed, shownText] : {std::pair{"0", "1"}, std::pair{"20000", "10000"}, std::pair{"x", "10000"}}) {
        driver.Retype(CfgPlayback::IdRate, typed);
        driver.Focus(CfgPlayback::IdDir);
        EXPECT_EQ(page.GetDlgItemText(CfgPlayback::IdRate), shownText) << typed;
    }
    EXPECT_EQ(stand.Settings().PlaybackRate, 10000);

    stand.status.file.playbackState = 1;
    stand.status.file.playbackPath = "/data/a.qdx";
    stand.status.file.playbackBytesRead = 250000;
    stand.status.file.playbackFileSize = 1000000;
    page.SheetTick();
    // 250000 bytes are 0.25 MB, which one decimal shows as 0.2. The size is the file's total,
    // 1000000 bytes or 1.0 MB.
    EXPECT_EQ(page.GetDlgItemText(CfgPlayback::IdStatusLine), "PLAYBACK  File:/data/a.qdx      0.2 of     1.0 MB");
}

TEST(PlaybackPage, ChosenFilesPlayInOrderAndAutoRepeatWraps)
{
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat);
        StorageStand stand;
        CfgPlayback page(stand.services, stand.hooks);
        ShownAlone shown(page);
        DialogDriver driver(page);
        if (repeat)
            driver.Click(CfgPlayback::IdAutoRepeat);
        stand.chooser->answer = FileDialogResult{"/data", {"a.qdx", "b.qdx", "c.qdx"}};
        // Choosing files is enough to start: the first name is stored and the mode goes to 1
        // without a click on Playback.
        driver.Click(CfgPlayback::IdBrowse);
        EXPECT_EQ(stand.Settings().PlaybackDir, "/data");
        EXPECT_EQ(stand.Settings().PlaybackFile, "a.qdx");
        EXPECT_EQ(stand.Settings().PlaybackMode, 1);
        EXPECT_TRUE(page.AutoAdvance());
        // Each end of file: stop, wait, play the next; not twice within 2 s.
        // The next name goes out with the start: sent while the file still
        // played, it would play at once and again after the restart.
        stand.status.file.playbackState = 2;
        std::vector<std::string> played;
        // Twelve ticks 500 ms apart leave time for a third restart, which only the repeating pass
        // makes.
        for (int step = 0; step < 12; ++step) {
            page.SheetTick();
            stand.now += 500;
        }
        for (const auto& [mode, file] : stand.restarts) {
            // Every wait has to see mode 2 and the file that just ended. The next name in the
            // store at this point would mean that it was sent before the start.
            EXPECT_EQ(mode, 2);
            played.push_back(file);
        }
        // These are the files that ended, not those that were started. Without repeat there is no
        // restart after "c.qdx"; with repeat its end wraps to "a.qdx".
        const std::vector<std::string> expected =
            repeat ? std::vector<std::string>{"a.qdx", "b.qdx", "c.qdx"} : std::vector<std::string>{"a.qdx", "b.qdx"};
        EXPECT_EQ(played, expected);
        EXPECT_EQ(stand.Settings().PlaybackMode, 1);
        EXPECT_EQ(stand.Settings().PlaybackFile, repeat ? "a.qdx" : "c.qdx");
        // The last file's end finishes the walk when nothing repeats, while the playback mode
        // stays at 1.
        EXPECT_EQ(page.AutoAdvance(), repeat);
    }
}

TEST(PlaybackPage, AnEndOfFileCountsOnlyOnceTheManagerTookTheStartUp)
{
    StorageStand stand;
    CfgPlayback page(stand.services, stand.hooks);
    ShownAlone shown(page);
    stand.chooser->answer = FileDialogResult{"/data", {"a.qdx", "b.qdx", "c.qdx"}};
    DialogDriver(page).Click(CfgPlayback::IdBrowse);
    stand.status.file.playbackState = 2;
    // takenUp is empty, so the manager counts as caught up and this end of file is accepted: one
    // restart, and "b.qdx" is stored.
    page.SheetTick();
    ASSERT_EQ(stand.restarts.size(), 1u);
    EXPECT_EQ(stand.Settings().PlaybackFile, "b.qdx");
    // The manager still reports the end of "a.qdx": not the end of "b.qdx".
    stand.status.takenUp = stand.store.GetChangeCount() - 1;
    // Ten ticks a second apart go far past the two-second limit, so only the lagging count can be
    // what holds the next restart back.
    for (int step = 0; step < 10; ++step) {
        stand.now += 1000;
        page.SheetTick();
    }
    EXPECT_EQ(stand.restarts.size(), 1u);
    EXPECT_EQ(stand.Settings().PlaybackFile, "b.qdx");
    stand.status.takenUp.reset();
    // The reported state has not changed, only the count has caught up. The same end of file now
    // belongs to "b.qdx" and moves playback on to "c.qdx".
    page.SheetTick();
    EXPECT_EQ(stand.restarts.size(), 2u);
    EXPECT_EQ(stand.Settings().PlaybackFile, "c.qdx");
}

TEST(PlaybackPage, OneFileWithAutoRepeatRestartsAtMostEveryTwoSecondsAndAnEmptiedListEnds)
{
    StorageStand stand;
    CfgPlayback page(stand.services, stand.hooks);
    ShownAlone shown(page);
    DialogDriver driver(page);
    stand.Settings();
    // The name is typed and not chosen in the dialog, and with auto repeat on, this single file is
    // enough for AutoAdvance to be set.
    driver.Retype(CfgPlayback::IdFile, "one.qdx");
    driver.Focus(CfgPlayback::IdDir);
    driver.Click(CfgPlayback::IdAutoRepeat);
    driver.Click(CfgPlayback::IdPlayback);
    ASSERT_TRUE(page.AutoAdvance());
    stand.status.file.playbackState = 2;
    for (int step = 0; step < 10; ++step) {
        page.SheetTick();
        stand.now += 450;
    }
    // Ticks 0.45 s apart, each restart waiting 0.3 s: restarts at about 0, 2.1 and 4.65 s.
    ASSERT_EQ(stand.restarts.size(), 3u);
    for (const auto& r : stand.restarts)
        EXPECT_EQ(r.second, "one.qdx");

    // A cancelled dialog empties the list while the walk is on: it ends.
    driver.Click(CfgPlayback::IdAutoRepeat);
    stand.chooser->answer.reset();
    driver.Click(CfgPlayback::IdBrowse);
    EXPECT_TRUE(page.FileList().names.empty());
    // Five seconds take the next tick past the two-second limit, so the missing fourth restart is
    // due to the empty list and not to the time.
    stand.now += 5000;
    page.SheetTick();
    EXPECT_FALSE(page.AutoAdvance());
    EXPECT_EQ(stand.restarts.size(), 3u);
}

} // namespace
} // namespace subbottom::test
