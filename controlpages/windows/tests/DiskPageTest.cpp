// The Disk page: its buttons and the tool bar's calls on the storage
// settings, the refresh following what the recorder publishes, the file and
// folder choices answered by the test, record file names, and a QDX file
// recorded by the storage data processor played back from PLAY.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controlpages/windows/proppagePlayback.h"
#include "controlpages/windows/tests/StripPagesTestSupport.h"
#include "core/MessageProcessor.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "recording/StorageDataProcessor.h"
#include "recording/tests/RecordingTestSupport.h"
#include "recording/tests/SegyTestFiles.h"
#include "platform/testing/Wait.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;
using platform::ui::FileDialogResult;

// The file and folder choices answered from a script; what was asked is kept.
class ScriptedChoosers : public platform::ui::CommonDialogs {
public:
    std::optional<FileDialogResult> ChooseFile(const platform::ui::FileDialogRequest& request) override
    {
        fileRequests.push_back(request);
        if (whileOpen)
            whileOpen();
        if (files.empty())
            return std::nullopt;
        auto answer = files.front();
        files.pop_front();
        return answer;
    }
    std::optional<std::string> ChooseFolder(const platform::ui::FolderDialogRequest& request) override
    {
        folderRequests.push_back(request);
        return folder;
    }
    std::optional<platform::ui::COLORREF> ChooseColor(platform::ui::COLORREF, const platform::ui::Window*) override
    {
        return std::nullopt;
    }
    std::deque<std::optional<FileDialogResult>> files;
    std::optional<std::string> folder;
    std::function<void()> whileOpen;  // what happens while the file choice is open
    std::vector<platform::ui::FileDialogRequest> fileRequests;
    std::vector<platform::ui::FolderDialogRequest> folderRequests;
};

struct UseChoosers {
    UseChoosers() : previous(platform::ui::SetChoosers(choosers)) {}
    ~UseChoosers() { platform::ui::SetChoosers(previous); }
    std::shared_ptr<ScriptedChoosers> choosers = std::make_shared<ScriptedChoosers>();
    std::shared_ptr<platform::ui::CommonDialogs> previous;
};

// A Disk page of a type: without a window (as the tool bar reaches it) or
// shown in a sheet.
struct DiskRig {
    explicit DiskRig(int type, bool shown = false, bool testClock = true) : type(type), pages(type, testClock)
    {
        if (shown) {
            page = &pages.Show<proppagePlayback>(pages.host.Disk());
        } else {
            hidden = std::make_unique<proppagePlayback>(pages.host.Disk());
            page = hidden.get();
        }
    }
    StorageSettingsStore& storage() { return pages.rig.storage; }
    StorageSettings Settings() { return storage().GetSettings(); }
    void Status(std::int32_t playback, std::uint64_t position = 0, std::uint64_t size = 0, const std::string& name = "")
    {
        RecordingStatus s = storage().GetFileStatus();
        s.PlaybackStatus = playback;
        s.PlaybackPosition = position;
        s.PlaybackFileBytes = size;
        s.PlaybackFileName = name;
        storage().SetFileStatus(s);
    }
    int type;
    PageRig pages;
    std::unique_ptr<proppagePlayback> hidden;
    proppagePlayback* page = nullptr;
};

TEST(DiskPage, PlayPauseFastForwardAndStopSteerThePlayback)
{
    enum Action { Play, Pause, Stop, Forward };
    struct Step {
        Action action;
        int mode, speed, state;
    };
    struct Case {
        int type;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {4,
         {{Play, 1, 20, 2},    {Play, 1, 20, 2},    {Forward, 1, 40, 2}, {Forward, 1, 60, 2}, {Play, 1, 40, 2},
          {Pause, 3, 40, 3},   {Forward, 1, 40, 2}, {Pause, 3, 40, 3},   {Play, 1, 40, 2},    {Stop, 2, 20, 1},
          {Forward, 2, 20, 1}, {Pause, 3, 20, 3},   {Stop, 2, 20, 1}}},
        {41, {{Play, 1, 100, 2}, {Forward, 1, 200, 2}, {Forward, 1, 300, 2}, {Play, 1, 200, 2}, {Stop, 2, 100, 1}}},
    };
    for (const Case& c : cases) {
        DiskRig d(c.type);
        d.storage().Change([](StorageSettings& s) { s.PlayListActive = 1; });
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " step " << n++);
            switch (s.action) {
            case Play: d.page->OnPlay(); break;
            case Pause: d.page->OnPause(); break;
            case Stop: d.page->OnStop(); break;
            case Forward: d.page->OnFastForward(); break;
            }
            const StorageSettings live = d.Settings();
            EXPECT_EQ(live.PlaybackMode, s.mode);
            EXPECT_EQ(d.page->PlayStateNow(), s.state);
            EXPECT_EQ(d.page->Speed(), s.speed);
            if (s.state == proppagePlayback::kPlaying) {
                EXPECT_EQ(live.PlaybackSpeed, s.speed);
            }
            EXPECT_EQ(live.PlaybackActive, s.mode == 1 ? 1 : live.PlaybackActive);
            EXPECT_EQ(live.PlayListActive, 0);  // a fresh play leaves the list
        }
    }
}

TEST(DiskPage, RecordChoosesTheOutputsOfTheSystemType)
{
    struct Case {
        int type, binning;
        std::vector<int> on, off;
    };
    const Case cases[] = {
        {4, 0, {kSlotQdx}, {}},
        {17, 0, {kSlotSegy}, {kSlotQdx}},
        {41, 1, {kSlotBinned}, {kSlotProcessed}},
        {41, 0, {kSlotProcessed}, {kSlotBinned}},
        {35, 2, {kSlotBinned}, {kSlotProcessed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        DiskRig d(c.type);
        d.pages.store().EditBinning([&](BathyBinningParameters& b) { b.binningMethod = c.binning; });
        d.storage().Change([](StorageSettings& s) {
            s.SlotEnable[kSlotQdx] = 1;
            s.SlotEnable[kSlotProcessed] = 1;
            s.SlotEnable[kSlotBinned] = 1;
        });
        d.page->OnRecord();
        StorageSettings live = d.Settings();
        EXPECT_EQ(live.RecordMode, kRecord);
        EXPECT_EQ(d.page->RecordStateNow(), proppagePlayback::kRecording);
        for (int slot : c.on)
            EXPECT_EQ(live.SlotEnable[static_cast<std::size_t>(slot)], 1) << slot;
        for (int slot : c.off)
            EXPECT_EQ(live.SlotEnable[static_cast<std::size_t>(slot)], 0) << slot;
        d.page->OnRecordPause();
        EXPECT_EQ(d.Settings().RecordMode, kRecordStopped);
        EXPECT_EQ(d.page->RecordStateNow(), proppagePlayback::kRecordPaused);
        d.page->OnRecord();
        d.page->OnRecordStop();
        EXPECT_EQ(d.Settings().RecordMode, kRecordStopped);
        EXPECT_EQ(d.page->RecordStateNow(), proppagePlayback::kRecordStoppedState);
    }
}

TEST(DiskPage, RefreshFollowsTheRecorder)
{
    struct Case {
        const char* name;
        bool list;
        std::vector<std::array<std::uint64_t, 3>> statuses;  // status, position, size, one refresh each
        int state, progress;
        const char* status;
        const char* speed;
        int mode;
    };
    const Case cases[] = {
        {"progress", false, {{1, 50, 200}}, 2, 1, "25% Complete ", "Speed: 1", 1},
        {"list", true, {{1, 50, 200}}, 2, 1, "File 2 of 3, 25% Complete  ", "Speed: 1", 1},
        {"empty file", false, {{1, 0, 0}}, 2, 0, "0% Complete ", "Speed: 1", 1},
        {"end", false, {{1, 50, 200}, {2, 200, 200}}, 1, 1, "", "", 2},
        {"error after progress", false, {{1, 50, 200}, {3, 60, 200}}, 1, 1, "", "", 2},
        {"closed after progress", false, {{1, 50, 200}, {5, 0, 0}}, 1, 1, "", "", 2},
        {"closed before progress", false, {{5, 0, 0}}, 1, 0, "", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiskRig d(4);
        d.page->OnPlay();
        if (c.list)
            d.storage().Change([](StorageSettings& s) {
                s.PlayListActive = 1;
                s.PlayListIndex = 1;
                s.PlayListCount = 3;
            });
        for (const auto& s : c.statuses) {
            d.Status(static_cast<std::int32_t>(s[0]), s[1], s[2]);
            d.page->RefreshWhileHidden();
        }
        EXPECT_EQ(d.page->PlayStateNow(), c.state);
        EXPECT_EQ(d.page->ProgressState(), c.progress);
        EXPECT_EQ(d.page->PlaybackStatusText(), c.status);
        EXPECT_EQ(d.page->SpeedText(), c.speed);
        EXPECT_EQ(d.Settings().PlaybackMode, c.mode);
    }
    // A transmitting sonar locks playback out until it stops.
    DiskRig d(4, true);
    d.page->OnPlay();
    d.Status(1, 10, 100);
    d.page->RefreshIfChanged();
    d.pages.rig.Change(2, [](SubsystemSettings& s) { s.SonarOn = 1; });
    d.page->RefreshIfChanged();
    EXPECT_EQ(d.page->PlayStateNow(), proppagePlayback::kLockedOut);
    for (int id : {1033, 1034, 1035, 1038, 1043, 1044})
        EXPECT_FALSE(d.page->GetDlgItem(id).IsWindowEnabled()) << id;
    d.pages.rig.Change(2, [](SubsystemSettings& s) { s.SonarOn = 0; });
    d.page->RefreshIfChanged();
    EXPECT_EQ(d.page->PlayStateNow(), proppagePlayback::kPlaying);
    // A record error stops recording and shows the recorder's text.
    d.page->OnRecord();
    RecordingStatus s = d.storage().GetFileStatus();
    s.RecordStatus = 3;
    s.StatusText = "Disk Full";
    d.storage().SetFileStatus(s);
    d.page->RefreshIfChanged();
    EXPECT_EQ(d.page->RecordStateNow(), proppagePlayback::kRecordError);
    EXPECT_EQ(d.Settings().RecordMode, kRecordStopped);
    EXPECT_EQ(d.page->GetDlgItemText(1050), "Disk Full");
    EXPECT_TRUE(d.page->GetDlgItem(1047).IsWindowEnabled());
}

TEST(DiskPage, ButtonsFollowThePlaybackAndRecordStates)
{
    struct Case {
        std::function<void(proppagePlayback&)> act;
        std::vector<int> enabled, disabled;
        int recorder = 1;  // the recorder's playback status
    };
    const Case cases[] = {
        {[](proppagePlayback&) {}, {1033, 1043, 1044, 1047, 1048, 1049}, {1034, 1035, 1038, 1041, 1036, 1037, 1039}, 5},
        {[](proppagePlayback& p) { p.OnPlay(); }, {1033, 1034, 1035, 1038}, {1043, 1044, 1036}},
        {[](proppagePlayback& p) { p.OnPlay(); p.OnPause(); }, {1033, 1035}, {1034, 1038, 1043, 1044}},
        {[](proppagePlayback& p) { p.OnRecord(); }, {1041}, {1047, 1048, 1049, 1040, 1042, 1046}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        DiskRig d(4, true);
        d.Status(c.recorder, 1, 100);
        c.act(*d.page);
        d.page->RefreshIfChanged();
        for (int id : c.enabled)
            EXPECT_TRUE(d.page->GetDlgItem(id).IsWindowEnabled()) << id;
        for (int id : c.disabled)
            EXPECT_FALSE(d.page->GetDlgItem(id).IsWindowEnabled()) << id;
    }
}

TEST(DiskPage, ChoosingFilesStartsThePlayback)
{
    UseChoosers use;
    ScriptedChoosers& ask = *use.choosers;
    {
        DiskRig d(4, true);
        ask.files.push_back(FileDialogResult{"/data/run", {"line7.qdx"}});
        DialogDriver(*d.page).Click(1044);
        ASSERT_EQ(ask.fileRequests.size(), 1u);
        const platform::ui::FileDialogRequest& r = ask.fileRequests[0];
        EXPECT_EQ(r.title, "Select Any Nerivade Data File");
        EXPECT_EQ(r.defaultExtension, "qdx");
        EXPECT_EQ(r.filters.front().second, "*.qdx");
        EXPECT_EQ(r.flags & platform::ui::OFN_ALLOWMULTISELECT, 0u);
        const StorageSettings s = d.Settings();
        EXPECT_EQ(s.PlaybackDir, "/data/run");
        EXPECT_EQ(s.PlaybackFile, "line7.qdx");
        EXPECT_EQ(s.PlaybackList[0], "line7.qdx");
        EXPECT_EQ(s.PlaybackMode, kPlay);
        EXPECT_EQ(s.PlaybackActive, 1);
        EXPECT_EQ(d.page->PlayStateNow(), proppagePlayback::kPlaying);
        EXPECT_EQ(d.page->GetDlgItemText(1043), "line7.qdx");
        // A cancelled choice changes nothing.
        const int count = d.storage().ChangeCounter();
        DialogDriver(*d.page).Click(1044);  // disabled while playing
        d.page->OnBrowsePlayback();
        EXPECT_EQ(d.storage().ChangeCounter(), count);
    }
    {
        // Several files on a bathymetric type: the first 100, sorted bytewise.
        DiskRig d(41);
        std::vector<std::string> names;
        for (int i = 101; i > 0; --i)
            names.push_back((i % 2 ? "b" : "B") + std::to_string(i) + ".qdx");
        ask.files.push_back(FileDialogResult{"/data/bathy", names});
        std::string folder, file;
        EXPECT_TRUE(d.page->ChooseFiles(folder, file));
        EXPECT_NE(ask.fileRequests.back().flags & platform::ui::OFN_ALLOWMULTISELECT, 0u);
        std::vector<std::string> expected(names.begin(), names.begin() + 100);
        std::sort(expected.begin(), expected.end());
        const StorageSettings s = d.Settings();
        EXPECT_EQ(std::vector<std::string>(s.PlaybackList.begin(), s.PlaybackList.end()), expected);
        EXPECT_EQ(s.PlayListCount, 100);
        EXPECT_EQ(s.PlayListActive, 1);
        EXPECT_EQ(s.PlayListIndex, 0);
        EXPECT_EQ(s.PlaybackFile, expected.front());
        EXPECT_EQ(folder, "/data/bathy");
        EXPECT_EQ(s.PlaybackSpeed, 100);
    }
    {
        DiskRig d(17);
        d.page->OnBrowsePlayback();
        EXPECT_EQ(ask.fileRequests.back().defaultExtension, "sgy");
        EXPECT_EQ(ask.fileRequests.back().filters.front().first, "Nerivade SEG-Y File");
    }
}

TEST(DiskPage, AFileThatFailsToOpenIsChosenAgainAfterTheTick)
{
    UseChoosers use;
    ScriptedChoosers& ask = *use.choosers;
    DiskRig d(4);  // no Disk tab: the hidden refresh does it
    d.page->OnPlay();
    d.Status(3, 0, 0, "C:\\Data\\demo.qdx");
    d.page->RefreshWhileHidden();
    EXPECT_EQ(d.page->PlaybackStatusText(), "File Error");
    EXPECT_TRUE(ask.fileRequests.empty());  // not inside the tick
    EXPECT_TRUE(d.page->FileChoicePending());
    d.page->RefreshWhileHidden();  // the next tick leaves it to the choice
    ask.files.push_back(FileDialogResult{"/data", {"other.qdx"}});
    platform::ui::Application::PumpMessages();
    ASSERT_EQ(ask.fileRequests.size(), 1u);
    EXPECT_FALSE(d.page->FileChoicePending());
    EXPECT_EQ(d.Settings().PlaybackFile, "other.qdx");
    EXPECT_EQ(d.page->PlaybackStatusText(), "");
    // The report of the first file is no news about the chosen one.
    d.page->RefreshWhileHidden();
    EXPECT_FALSE(d.page->FileChoicePending());
    // The chosen file fails too: "File Error" again, and another choice,
    // which the operator cancels.
    d.Status(3, 0, 0, "/data\\other.qdx");
    d.page->RefreshWhileHidden();
    EXPECT_EQ(d.page->PlaybackStatusText(), "File Error");
    platform::ui::Application::PumpMessages();
    EXPECT_EQ(ask.fileRequests.size(), 2u);
    EXPECT_EQ(d.page->PlayStateNow(), proppagePlayback::kStopped);
    EXPECT_EQ(d.page->ProgressState(), -1);
    EXPECT_EQ(d.page->PlaybackStatusText(), "");
}

TEST(DiskPage, TheProgramMayEndWhileTheFileChoiceIsOpen)
{
    UseChoosers use;
    DiskRig d(4);
    d.page->OnPlay();
    d.Status(3, 0, 0, "C:\\Data\\demo.qdx");
    d.page->RefreshWhileHidden();
    use.choosers->files.push_back(FileDialogResult{"/data", {"other.qdx"}});
    use.choosers->whileOpen = [&d] { d.hidden.reset(); };
    const int count = d.storage().ChangeCounter();
    platform::ui::Application::PumpMessages();
    EXPECT_EQ(d.hidden, nullptr);
    EXPECT_EQ(d.storage().ChangeCounter(), count);  // nothing chosen for a page that is gone
}

TEST(DiskPage, RecordAndPlaybackFileNames)
{
    UseChoosers use;
    DiskRig d(4, true);
    proppagePlayback& page = *d.page;
    DialogDriver driver(page);
    // Illegal characters go as they come, with one box for a pasted name.
    page.SetDlgItemText(1048, "a:b/c");
    EXPECT_EQ(page.GetDlgItemText(1048), "abc");
    ASSERT_FALSE(d.pages.rig.boxes.Boxes().empty());
    const auto box = d.pages.rig.boxes.Boxes().back();
    EXPECT_EQ(box.caption, "Input Error");
    EXPECT_EQ(box.text, "Illegal Characters in Filename: \n /  : ");
    driver.PressKey(1048, platform::ui::VK_RETURN);
    EXPECT_EQ(d.Settings().RecordFileName, "abc");
    // A name that would leave the record folder is refused.
    page.SetDlgItemText(1048, "sub\\..");
    driver.PressKey(1048, platform::ui::VK_RETURN);
    EXPECT_EQ(d.Settings().RecordFileName, "abc");
    EXPECT_EQ(page.GetDlgItemText(1048), "abc");
    // A backslash names the folder.
    page.SetDlgItemText(1048, "runs\\line9");
    driver.PressKey(1048, platform::ui::VK_RETURN);
    EXPECT_EQ(d.Settings().RecordDir, "runs");
    EXPECT_EQ(d.Settings().RecordFileName, "line9");
    // A typed playback path: folder and file, playback does not start.
    Enter(page, 1043, "/data/run 2/line1.qdx");
    EXPECT_EQ(d.Settings().PlaybackDir, "/data/run 2");
    EXPECT_EQ(d.Settings().PlaybackFile, "line1.qdx");
    EXPECT_EQ(d.Settings().PlaybackList[0], "line1.qdx");
    EXPECT_EQ(d.Settings().PlaybackMode, kPlaybackStopped);
    // The record folder: the chosen one, recording stopped.
    use.choosers->folder = "/data/records";
    page.OnRecord();
    page.RefreshIfChanged();
    page.OnRecordStop();
    page.RefreshIfChanged();
    DialogDriver(page).Click(1049);
    EXPECT_EQ(d.Settings().RecordDir, "/data/records");
    EXPECT_EQ(d.Settings().RecordMode, kRecordStopped);
    EXPECT_EQ(d.pages.rig.boxes.Boxes().size(), 1u);
}

// A QDX file recorded by the storage data processor plays back from the
// page's PLAY through the storage playback; STOP ends the next playback.
// A shown Disk page of a type with the storage data processor on a running
// data hub behind it, as in the program; the hub's output is captured.
struct PlayingDiskRig {
    explicit PlayingDiskRig(int type) : d(type, true, false), processor(d.storage(), &hub, services)
    {
        hub.AddObserver(&played);
        hub.Start(4000);
    }
    ~PlayingDiskRig()
    {
        hub.Stop();
        hub.RemoveObserver(&played);
    }
    UseChoosers use;
    TempFolder folder;
    TestServices services;
    MessageProcessor hub;
    DiskRig d;
    StorageDataProcessor processor;
    CaptureObserver played{MessageSourceRecording};
};

TEST(DiskPage, ARecordedFilePlaysBackFromPlay)
{
    PlayingDiskRig rig(4);
    UseChoosers& use = rig.use;
    TempFolder& folder = rig.folder;
    MessageProcessor& hub = rig.hub;
    DiskRig& d = rig.d;
    CaptureObserver& played = rig.played;
    proppagePlayback& page = *d.page;

    d.storage().Change([&](StorageSettings& s) {
        s.SegyOnly = 0;
        s.MarkFileStart = 0;  // played as recorded
        s.RecordDir = folder.Path();
        s.PlaybackDir = folder.Path();
    });
    page.LoadFromSettings();
    Enter(page, 1048, "survey");
    page.RefreshIfChanged();
    DialogDriver(page).Click(1047);  // RECORD
    auto recording = [&] { return d.storage().GetFileStatus().RecordStatus == 0; };
    ASSERT_TRUE(platform::testing::WaitFor(recording)) << d.storage().GetFileStatus().StatusText;
    std::vector<Bytes> sent;
    for (std::uint32_t i = 0; i < 60; ++i) {
        sent.push_back(MakePing(i, static_cast<int>(i % 2), 200));
        ASSERT_EQ(hub.Post(Block(sent.back()), MessageSourceDataLink, 0), 0);
    }
    const std::string file = folder.File("survey.qdx");
    const std::size_t bytes = [&] {
        std::size_t n = 0;
        for (const Bytes& m : sent)
            n += m.size();
        return n;
    }();
    (void)platform::testing::WaitFor([&] { return ReadFile(file).size() >= bytes; }, platform::testing::kEventBound,
                                     std::chrono::milliseconds(10));
    page.RefreshIfChanged();
    DialogDriver(page).Click(1041);  // record STOP
    ASSERT_EQ(ReadFile(file).size(), bytes);

    // Play it: the chooser names the file, PLAY runs it faster.
    use.choosers->files.push_back(FileDialogResult{folder.Path(), {"survey.qdx"}});
    page.RefreshIfChanged();
    DialogDriver(page).Click(1044);
    for (int i = 0; i < 3; ++i)
        DialogDriver(page).Click(1038);  // FASTFORWARD: 20 -> 80 messages a second
    // Until the end of the data, which the page answers with a stop. (A
    // refresh before the recorder opened the file may show stopped for a
    // moment; the next one shows the progress.)
    std::vector<std::string> texts;
    EXPECT_TRUE(platform::testing::WaitFor([&] { return d.Settings().PlaybackMode == kPlaybackStopped; },
                                           platform::testing::kEventBound, [&] {
                                               std::this_thread::sleep_for(std::chrono::milliseconds(25));
                                               page.RefreshIfChanged();
                                               if (texts.empty() || texts.back() != page.GetDlgItemText(1045))
                                                   texts.push_back(page.GetDlgItemText(1045));
                                           }));
    EXPECT_EQ(page.PlayStateNow(), proppagePlayback::kStopped);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("% Complete") != std::string::npos; }));
    // Every recorded message came back as the file holds it.
    Bytes back;
    for (const Bytes& m : OfType(played.WaitFor(sent.size() + 1), MessageTypeSonarData))
        back.insert(back.end(), m.begin(), m.end());
    EXPECT_EQ(back, ReadFile(file));

    // Again from PLAY; STOP ends it part way.
    page.RefreshIfChanged();
    DialogDriver(page).Click(1033);
    EXPECT_EQ(d.Settings().PlaybackMode, kPlay);
    EXPECT_TRUE(platform::testing::WaitFor([&] { return page.ProgressState() == 1; }, platform::testing::kEventBound, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        page.RefreshIfChanged();
    }));
    DialogDriver(page).Click(1035);  // STOP
    EXPECT_EQ(d.Settings().PlaybackMode, kPlaybackStopped);
    // The texts go once the recorder has closed the file.
    (void)platform::testing::WaitFor([&] { return d.storage().GetFileStatus().PlaybackStatus == 5; });
    page.RefreshIfChanged();
    EXPECT_EQ(page.PlayStateNow(), proppagePlayback::kStopped);
    EXPECT_EQ(page.GetDlgItemText(1045), "");
    EXPECT_EQ(page.GetDlgItemText(1051), "");
    hub.Stop();
    hub.RemoveObserver(&played);
}

// Files the recorder refuses, whatever came before: each ends with the page
// stopped, PLAY ready, the file's name on the label and the reason on the
// page, in a box too when the operator had just chosen the file. A list of
// split files plays in the order it was recorded, however it was chosen.
TEST(DiskPage, RefusedFilesEndStoppedAndSayWhyAndSplitFilesPlayInOrder)
{
    PlayingDiskRig rig(41);
    ScriptedChoosers& ask = *rig.use.choosers;
    TempFolder& folder = rig.folder;
    DiskRig& d = rig.d;
    CaptureObserver& played = rig.played;
    proppagePlayback& page = *d.page;
    auto& boxes = d.pages.rig.boxes;
    test::SegyTestLayout fixedPoint;
    fixedPoint.format = 4;
    WriteFile(folder.File("fixed.sgy"), test::SegyTestFile(fixedPoint));
    WriteFile(folder.File("line.xtf"), Bytes(2000, 123));
    d.storage().Change([&](StorageSettings& s) {
        s.PlaybackDir = folder.Path();
        s.PlaybackFile = "missing.qdx";
        s.MatchNames = 0;  // no pause for the bathymetry program between the files
    });
    page.LoadFromSettings();
    auto refreshUntil = [&](const std::function<bool()>& done) {
        return platform::testing::WaitFor(done, platform::testing::kEventBound, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            page.RefreshIfChanged();
            platform::ui::Application::PumpMessages();
        });
    };
    auto expectRefused = [&](const std::string& name, const std::string& reason) {
        EXPECT_EQ(page.PlayStateNow(), proppagePlayback::kStopped);
        EXPECT_EQ(page.GetDlgItemText(1045).rfind(name + ": ", 0), 0u) << page.GetDlgItemText(1045);
        EXPECT_NE(page.GetDlgItemText(1045).find(reason), std::string::npos) << page.GetDlgItemText(1045);
        EXPECT_TRUE(page.GetDlgItemText(1055).ends_with(name)) << page.GetDlgItemText(1055);
        EXPECT_TRUE(page.GetDlgItem(1033).IsWindowEnabled());
        EXPECT_FALSE(page.GetDlgItem(1034).IsWindowEnabled());
        EXPECT_FALSE(page.GetDlgItem(1035).IsWindowEnabled());
        EXPECT_EQ(d.Settings().PlaybackMode, kPlaybackStopped);
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().text, page.GetDlgItemText(1045));
    };

    // A file that cannot be opened: "File Error" with the reason, and the
    // choice of another, which the recorder refuses too.
    ask.files.push_back(FileDialogResult{folder.Path(), {"fixed.sgy"}});
    DialogDriver(page).Click(1033);
    ASSERT_TRUE(refreshUntil([&] { return !ask.fileRequests.empty(); }));
    ASSERT_TRUE(refreshUntil([&] { return page.GetDlgItemText(1045).starts_with("fixed.sgy"); }))
        << page.GetDlgItemText(1045);
    expectRefused("fixed.sgy", "SEG-Y sample format 4 (fixed point with gain) cannot be played");
    // Later, a file chosen with Browse is told apart from those before it.
    const std::size_t shown = boxes.Boxes().size();
    ask.files.push_back(FileDialogResult{folder.Path(), {"line.xtf"}});
    DialogDriver(page).Click(1044);
    ASSERT_TRUE(refreshUntil([&] { return boxes.Boxes().size() > shown; }))
        << page.GetDlgItemText(1045);
    expectRefused("line.xtf", "XTF files are not played back");
    EXPECT_EQ(ask.fileRequests.size(), 2u) << "no choice opened for a report of a file before";

    // T.qdx, T.001.qdx, T.002.qdx chosen in another order play as recorded.
    const char* split[] = {"T.qdx", "T.001.qdx", "T.002.qdx"};
    for (std::uint32_t f = 0; f < 3; ++f) {
        Bytes file;
        for (std::uint32_t i = 0; i < 2; ++i) {
            const Bytes ping = MakePing(10 * f + i, 0, 120);
            file.insert(file.end(), ping.begin(), ping.end());
        }
        WriteFile(folder.File(split[f]), file);
    }
    ask.files.push_back(FileDialogResult{folder.Path(), {"T.002.qdx", "T.qdx", "T.001.qdx"}});
    DialogDriver(page).Click(1044);
    const StorageSettings list = d.Settings();
    EXPECT_EQ(std::vector<std::string>(list.PlaybackList.begin(), list.PlaybackList.begin() + 3),
              (std::vector<std::string>{"T.qdx", "T.001.qdx", "T.002.qdx"}));
    std::vector<std::uint32_t> pings;
    for (const Bytes& m : OfType(played.WaitFor(6 + 3 + 3), MessageTypeSonarData)) {
        SonarDataHeader h;
        ASSERT_TRUE(h.Read(std::span<const std::uint8_t>(m).subspan(16)));
        pings.push_back(h.PingNumber);
    }
    EXPECT_EQ(pings, (std::vector<std::uint32_t>{0, 1, 10, 11, 20, 21}));
}

}  // namespace
}  // namespace nerivade::test
