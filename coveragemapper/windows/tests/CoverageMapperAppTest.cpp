// The coverage mapper as the operator sees it: the frame Nerivade looks for,
// its commands and keys, Open with good and bad files, folder selection,
// placement, and a survey drawn on the chart (with a screenshot in the build
// tree).

#include "coveragemapper/windows/CMainFrame.h"
#include "coveragemapper/windows/CMainWindow.h"
#include "coveragemapper/windows/CNerivadeCoverageMapperApp.h"
#include "coveragemapper/windows/CoverageMapperResources.h"

#include "core/MessageQueue.h"
#include "core/SettingsSection.h"
#include "coveragemapper/tests/CoverageTestSupport.h"
#include "platform/clock/Clock.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/StatusBar.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace coveragemapper {
namespace {

namespace fs = std::filesystem;
using platform::draw::RGB;
using test::MakeRecord;
using test::MakeTarget;

// Stands in for the file, folder and colour dialogs. A test sets the answer beforehand, and a
// field left empty acts as a dialog the operator cancelled.
class ScriptedChooser : public platform::ui::CommonDialogs {
public:
    std::optional<std::string> file, folder;
    std::optional<platform::ui::COLORREF> colour;
    platform::ui::FileDialogRequest lastFile;
    std::optional<platform::ui::FileDialogResult> ChooseFile(const platform::ui::FileDialogRequest& r) override
    {
        // The request is kept before the cancel check, so a test can look at the title and default
        // extension even when no file is chosen.
        lastFile = r;
        if (!file)
            return std::nullopt;
        const fs::path p(*file);
        // The answer is split as a dialog gives it, the folder apart from a list of names:
        // /tmp/x/old.enl becomes /tmp/x and one name, old.enl.
        return platform::ui::FileDialogResult{p.parent_path().string(), {p.filename().string()}};
    }
    std::optional<std::string> ChooseFolder(const platform::ui::FolderDialogRequest&) override { return folder; }
    std::optional<platform::ui::COLORREF> ChooseColor(platform::ui::COLORREF, const platform::ui::Window*) override
    {
        return colour;
    }
};

// Gives each test its own folder, window registry, clock and scripted dialogs, so that no test
// sees the files or the running instance of another. The application is not made here but by
// Start, which lets a test lay out files first.
class MapperApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number and the test name keep test programs that run side by side out of
        // each other's folder. Anything an earlier run left under the same name is removed first.
        folder_ = fs::temp_directory_path() / ("mapper-app-" + std::to_string(::getpid()) + "-"
                                               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "registry");
        before_ = fs::current_path();
        // The program takes its working folder from the process at start-up, so the change must
        // come before Start. The coverage files of the run then land in the test's folder.
        fs::current_path(folder_);
        ::setenv("NERIVADE_WINDOW_REGISTRY", (folder_ / "registry").c_str(), 1);
        chooser_ = std::make_shared<ScriptedChooser>();
        previous_ = platform::ui::SetChoosers(chooser_);
    }
    void TearDown() override
    {
        // The application goes first, while the test's dialogs and registry are still in place.
        // Its destructor may run ExitInstance, which changes back to the folder it started in, so
        // the old current folder can only be restored after that, and the test folder removed
        // last.
        app_.reset();
        platform::ui::SetChoosers(previous_);
        platform::testing::UseProcessWindowRegistry();
        fs::current_path(before_);
        fs::remove_all(folder_);
    }
    // Starts the application with its links left unstarted, so the queue holds only what the test
    // puts there. The pump afterwards lets window messages from the start-up be handled before the
    // test looks at anything.
    CNerivadeCoverageMapperApp& Start()
    {
        app_ = std::make_unique<CNerivadeCoverageMapperApp>();
        EXPECT_TRUE(app_->InitInstance(false));
        // An empty close handler replaces the frame's own, so closing the frame sets off nothing
        // further in the test process.
        app_->MainFrame()->onClosed = [] {};
        platform::ui::Application::PumpMessages();
        return *app_;
    }
    void Feed(const CoverageRecordBytes& r)
    {
        // The queue is made for 200 messages, and with the links off nothing empties it between
        // calls. A tick of the chart at 199 takes the waiting records off, so a long survey does
        // not run into a full queue.
        if (nerivade::MessageQueueCount(app_->Inbound()) >= 199)
            app_->Chart()->Tick();
        // The queue receives a heap copy, because the caller's record may be a temporary that is
        // gone before the chart reads it. Nothing here deletes the copy; it belongs to the message
        // from now on.
        nerivade::MessageQueuePut(app_->Inbound(), 1341, 100, new CoverageRecordBytes(r));
    }
    fs::path folder_, before_;
    platform::clock::ScopedTestClock clock_;
    std::shared_ptr<ScriptedChooser> chooser_;
    std::shared_ptr<platform::ui::CommonDialogs> previous_;
    std::unique_ptr<CNerivadeCoverageMapperApp> app_;
    platform::process::MessageBoxRecorder boxes_;
};

void Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // sendEvent delivers the key before it returns, so the caller can check the result at once,
    // and it leaves ownership of the event here, which is why a local object will do.
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &down);
}

// A second mapper beside a running one says so and does not start; once the
// first has ended, one starts again.
TEST_F(MapperApp, ASecondInstanceIsRefusedWithAMessage)
{
    Start();
    // Boxes from the first start are dropped, so the count of one below belongs to the second
    // instance alone.
    boxes_.Clear();
    CNerivadeCoverageMapperApp second;
    EXPECT_FALSE(second.InitInstance(false));
    // The refusal comes before the frame is made, so there is none to return.
    EXPECT_EQ(second.MainFrame(), nullptr);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "NerivadeCoverageMapper Is Already Running");
    // ExitInstance releases the claim on the program's name, without which the third instance
    // would be refused like the second. The reset after it finds exited_ set and does no further
    // work.
    app_->ExitInstance();
    app_.reset();
    CNerivadeCoverageMapperApp third;
    ASSERT_TRUE(third.InitInstance(false));
    third.MainFrame()->onClosed = [] {};
    third.ExitInstance();
}

TEST_F(MapperApp, TheFrameNerivadeLooksForWithItsCommandsAndKeys)
{
    CNerivadeCoverageMapperApp& app = Start();
    CMainFrame& frame = *app.MainFrame();
    EXPECT_EQ(frame.GetWindowText(), "NerivadeCoverageMapper");
    EXPECT_TRUE(platform::process::WindowTitleRegistry::IsRegistered("NerivadeCoverageMapper"));
    EXPECT_EQ(frame.Status()->GetCount(), 4);
    EXPECT_EQ(frame.OsMajorVersion(), 6);
    EXPECT_EQ(app.Settings().currentFileName, "20200913122640");  // the blank folder: the working folder

    // Automatic zoom and pan exclude each other.
    CoverageMapperSettings& s = app.Settings();
    // Each row gives the state expected after its command, and the rows build on one another. The
    // third shows that choosing automatic zoom again switches it off without switching pan on:
    // both may be off, but not both on.
    struct Step {
        int command;
        int zoom, pan;
    } steps[] = {{ID_AUTO_PAN, 0, 1}, {ID_AUTO_ZOOM, 1, 0}, {ID_AUTO_ZOOM, 0, 0}, {ID_AUTO_PAN, 0, 1}};
    for (const Step& st : steps) {
        EXPECT_TRUE(frame.SendCommand(st.command));
        EXPECT_EQ(s.autoZoom, st.zoom);
        EXPECT_EQ(s.autoPan, st.pan);
    }
    EXPECT_FALSE(frame.SendCommand(ID_EXPORT_CONFIGURATION));  // greyed
    EXPECT_TRUE(frame.SendCommand(ID_VIEW_SHIP));
    EXPECT_EQ(s.shipShown, 1);
    EXPECT_TRUE(frame.SendCommand(ID_ZOOM_OUT_BUTTON));
    // A larger value means a wider view: one step out doubles the starting 1.0.
    EXPECT_EQ(s.zoom, 2.0f);
    chooser_->colour = RGB(9, 8, 7);
    EXPECT_TRUE(frame.SendCommand(ID_COLOUR_BACK));
    EXPECT_EQ(s.colours[BackColour], RGB(9, 8, 7));
    EXPECT_TRUE(frame.SendCommand(ID_COLOUR_RESET));
    EXPECT_EQ(s.colours[BackColour], RGB(56, 158, 200));

    // Ctrl+N: a new file with a new name; the store and the list are emptied.
    app.Store().Append(MakeRecord({}));
    app.Targets().Push(MakeTarget(1, 1, 1));
    // File names carry the clock's time to the second, so five seconds turn ...122640 into
    // ...122645. Without the step the new name would equal the old one and the check would prove
    // nothing.
    clock_.AdvanceMs(5000);
    Press(frame.Widget(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(app.Settings().currentFileName, "20200913122645");
    EXPECT_EQ(app.Store().Count(), 0u);
    EXPECT_EQ(app.Targets().Count(), 0);
    EXPECT_TRUE(app.Chart()->Chart().Waiting());

    // Folder selection, chosen or cancelled, names the next file.
    chooser_->folder = (folder_ / "survey").string();
    EXPECT_TRUE(frame.SendCommand(ID_FOLDER_SELECTION));
    EXPECT_EQ(app.Settings().folderName, (folder_ / "survey").string());
    // The name is joined to the folder with a backslash, whatever separators the folder itself
    // uses.
    EXPECT_EQ(app.Settings().currentFileName, (folder_ / "survey").string() + "\\20200913122645");
    chooser_->folder.reset();
    // The second selection is cancelled, yet a new name is still made: the folder stays as it was
    // and the time moves on from 45 to 46.
    clock_.AdvanceMs(1000);
    EXPECT_TRUE(frame.SendCommand(ID_FOLDER_SELECTION));
    EXPECT_EQ(app.Settings().currentFileName, (folder_ / "survey").string() + "\\20200913122646");

    // The tool bar hides and shows.
    EXPECT_TRUE(frame.SendCommand(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(frame.SendCommand(ID_VIEW_TOOLBAR));
}

TEST_F(MapperApp, OpenShowsAFileAndAFailedOpenIsReportedOverAnEmptyChart)
{
    {
        // The file is written by a store of its own, which is gone before the application starts
        // and opens the file. The name is set without an extension, and the file appears as
        // old.enl.
        CoverageStore store;
        TargetList list;
        store.SetFileName((folder_ / "old").string());
        for (int i = 0; i < 50; ++i)
            store.AddRecord(MakeRecord({.fishLon = 60.0f + i * 0.001f, .fishLat = 3000.0f, .subsystem = 21}));
        // Adding the target through the store puts it in the file as well as in the list, so the
        // application finds one target when it opens the file.
        list.Add(MakeTarget(3, 3000.0, 60.02), store);
    }
    std::ofstream(folder_ / "bad.enl", std::ios::binary) << "not a coverage file";

    CNerivadeCoverageMapperApp& app = Start();
    CMainFrame& frame = *app.MainFrame();
    chooser_->file = (folder_ / "old.enl").string();
    EXPECT_TRUE(frame.SendCommand(ID_FILE_OPEN));
    EXPECT_EQ(chooser_->lastFile.title, "Select A Nerivade Coverage File");
    EXPECT_EQ(chooser_->lastFile.defaultExtension, "enl");
    EXPECT_EQ(app.Store().Count(), 50u);
    EXPECT_EQ(app.Targets().Count(), 1);
    EXPECT_FALSE(app.Chart()->Chart().Waiting());
    EXPECT_TRUE(boxes_.Boxes().empty());

    // A file cut inside a record: what came before is shown, and the notice
    // stays readable through the chart's ticks until its time is up.
    fs::copy_file(folder_ / "old.enl", folder_ / "cut.enl");
    // One byte less is enough to leave the last item in the file incomplete.
    fs::resize_file(folder_ / "cut.enl", fs::file_size(folder_ / "cut.enl") - 1);
    chooser_->file = (folder_ / "cut.enl").string();
    EXPECT_TRUE(frame.SendCommand(ID_FILE_OPEN));
    const std::string notice = "  " + (folder_ / "cut.enl").string() + " ends inside a record; what came before it is shown";
    EXPECT_EQ(frame.StatusText(), notice);
    // Twenty ticks of 100 ms use up two seconds, so kNoticeMs has to be longer than that. The full
    // kNoticeMs added afterwards then passes the end of the notice, however much of it was left.
    for (int tick = 0; tick < 20; ++tick) {
        clock_.AdvanceMs(100);
        app.Chart()->Tick();
    }
    EXPECT_EQ(frame.StatusText(), notice);
    clock_.AdvanceMs(CMainFrame::kNoticeMs);
    app.Chart()->Tick();
    EXPECT_NE(frame.StatusText(), notice);
    EXPECT_TRUE(boxes_.Boxes().empty());

    chooser_->file = (folder_ / "bad.enl").string();
    // Import Marks is tried with a file of the wrong kind. The file shown before is not kept: the
    // store and the list end up empty, and a single box tells the operator why.
    EXPECT_TRUE(frame.SendCommand(ID_IMPORT_MARKS));
    EXPECT_EQ(chooser_->lastFile.defaultExtension, "txt");
    EXPECT_EQ(app.Store().Count(), 0u);
    EXPECT_EQ(app.Targets().Count(), 0);
    EXPECT_TRUE(app.Chart()->Chart().Waiting());
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_NE(boxes_.Boxes()[0].text.find("not a coverage file"), std::string::npos);
    // Nothing of the old file is left to click on.
    EXPECT_EQ(app.Chart()->Chart().HitCount(), 0);

    // Cancel changes nothing.
    chooser_->file.reset();
    // SendCommand returns true for a cancelled dialog too, as it did for the bad file; it tells
    // that the command was carried out, not that a file was opened. The box count still includes
    // the one from the bad file.
    EXPECT_TRUE(frame.SendCommand(ID_FILE_OPEN));
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
}

TEST_F(MapperApp, PlacementIsKeptInMainPosition)
{
    CNerivadeCoverageMapperApp& app = Start();
    EXPECT_EQ(app.MainFrame()->StoredPlacement().rcNormalPosition.left, -1);  // first run
    app.MainFrame()->MoveWindow({40, 30, 840, 630});
    platform::ui::Application::PumpMessages();
    app.MainFrame()->SendCommand(ID_EXIT);
    EXPECT_FALSE(app.MainFrame()->IsWindowVisible());
    // The frame goes in the message loop, once the command has returned.
    EXPECT_TRUE(platform::ui::Application::PumpUntil([&] { return !app.MainFrame()->HasWindow(); }, platform::testing::kEventBound));
    // By now the window is gone, so ExitInstance skips DestroyWindow and goes on to release the
    // frame. The checks below read the saved values back through the settings functions.
    app_->ExitInstance();
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, "MainPosition");
    // 44 is the size in bytes of the Windows WINDOWPLACEMENT structure: three 4-byte numbers, two
    // points and a rectangle.
    EXPECT_EQ(nerivade::SettingsReadInt(s, "length", 0), 44);
    // Only the width is compared, 840 - 40 = 800, so the check does not depend on the exact spot
    // where the window ended up.
    EXPECT_EQ(nerivade::SettingsReadInt(s, "right", 0) - nerivade::SettingsReadInt(s, "left", 0), 800);
    nerivade::SettingsOpenSection(s, "Main");
    // Comparing three characters leaves open how many decimals the zoom is saved with.
    EXPECT_EQ(std::string(nerivade::SettingsReadString(s, "Zoom", "")).substr(0, 3), "1.0");
}

TEST_F(MapperApp, ASurveyOnTheChart)
{
    // Tags: a buoy icon for tag 2.
    fs::create_directories(folder_ / "Target Tags");
    // A line of the index holds the tag number, its name and its picture file. The files are laid
    // out before Start, so they are there from the application's first moment.
    std::ofstream(folder_ / "Target Tags" / "tagIndex.txt") << "2 Buoy buoy.png\n";
    // A disc around (6, 6) with slanting stripes two pixels wide; pixels outside it are not set.
    platform::draw::Bitmap icon(13, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
            if ((x - 6) * (x - 6) + (y - 6) * (y - 6) <= 30)
                icon.SetPixel(x, y, (x + y) % 4 < 2 ? RGB(255, 230, 0) : RGB(230, 30, 30));
    ASSERT_TRUE(icon.SavePng((folder_ / "Target Tags" / "buoy.png").string()));

    CNerivadeCoverageMapperApp& app = Start();
    CMainFrame& frame = *app.MainFrame();
    frame.MoveWindow({0, 0, 1000, 760});
    platform::ui::Application::PumpMessages();
    app.Settings().zoom = 3.0f;
    app.Settings().shipShown = 1;
    // Automatic zoom is switched off so that the zoom of 3.0 set above stays in force while the
    // survey grows.
    app.Settings().autoZoom = 0;
    app.Chart()->Tick();

    // Four survey lines, alternately north and south, 300 m apart; the
    // towfish 40 m behind the ship; high and low frequency pings in turn.
    const double lat0 = 3000.0, lon0 = 60.0;
    // Positions are in minutes, and a minute of latitude is 1852 m. 3000 minutes are 50 degrees,
    // where the cosine of about 0.643 shortens a minute of longitude to about 1190 m. Distances to
    // the east are therefore divided by c as well: 300 m become about 0.252 minutes.
    const double c = std::cos(lat0 / 60.0 * 3.1415926535 / 180.0);
    for (int line = 0; line < 4; ++line) {
        const bool north = line % 2 == 0;
        const double lon = lon0 + line * 300.0 / 1852.0 / c;
        for (int i = 0; i < 200; ++i) {
            // Pings lie 5 m apart, so a line is 995 m long. Odd lines count down from 199, which
            // makes the survey turn round at the end of each line instead of jumping back to its
            // start.
            const double along = (north ? i : 199 - i) * 5.0;
            const double lat = lat0 + along / 1852.0;
            const double shipLat = lat + (north ? 40.0 : -40.0) / 1852.0;
            // Positions go in as floats, which near 3000 step by about 0.00024 minutes, or 0.45 m;
            // that is fine enough to keep pings 5 m apart distinct.
            Feed(MakeRecord({.fishLon = static_cast<float>(lon), .fishLat = static_cast<float>(lat),
                             .heading = north ? 0.0f : 180.0f, .groundRange = i % 2 == 0 ? 140.0f : 70.0f,
                             .speed = 5.0f, .shipLon = static_cast<float>(lon + 3.0 / 1852.0 / c),
                             .shipLat = static_cast<float>(shipLat),
                             .subsystem = static_cast<std::uint16_t>(i % 2 == 0 ? 20 : 21)}));
        }
    }
    // Takes the last records off the queue before the targets are sent.
    app.Chart()->Tick();
    auto target = [&](int n, double dLat, double dLon, int tag) {
        // The offsets are metres north and east of the survey's first point. release gives the
        // target up to the message, so nothing here may use or delete it afterwards.
        nerivade::MessageQueuePut(app.Inbound(), 1263, 0,
                                  MakeTarget(n, lat0 + dLat / 1852.0, lon0 + dLon / 1852.0 / c, tag, "contact").release());
    };
    target(1, 300, 150, 0);
    // This target carries tag 2, the number of the buoy in the index; the other two have tag 0,
    // which the index does not list.
    target(2, 600, 450, 2);
    target(3, 800, 700, 0);
    // The targets must be taken off the queue before the view is centred, and the centred view
    // painted before its pixels are counted. Hence the tick on either side of Recentre and the
    // pump at the end.
    app.Chart()->Tick();
    app.Chart()->Chart().Recentre();
    app.Chart()->Tick();
    app.Chart()->Invalidate(false);
    platform::ui::Application::PumpMessages();

    const platform::draw::Bitmap& picture = app.Chart()->Chart().Picture();
    int hf = 0, lf = 0, fish = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const auto p = picture.GetPixel(x, y);
            // Each comparison adds 1 when the pixel has exactly that colour, port and starboard
            // being counted together. The limits below are loose lower bounds, because later
            // drawing covers part of what was drawn earlier.
            hf += p == app.Settings().colours[HfPortColour] || p == app.Settings().colours[HfStbdColour];
            lf += p == app.Settings().colours[LfPortColour] || p == app.Settings().colours[LfStbdColour];
            fish += p == app.Settings().colours[FishColour];
        }
    EXPECT_GT(hf, 1000);
    EXPECT_GT(lf, 1000);
    EXPECT_GT(fish, 300);
    EXPECT_EQ(app.Chart()->Chart().HitCount(), 3);
    // The status pane shows the cursor's position.
    EXPECT_EQ(frame.StatusText().substr(0, 7), "  Lat: ");
    // A coverage file of the run holds every record and target.
    app.Store().CloseFile();
    // 8 bytes once, 4 * 200 records of 104 bytes and 3 targets of 684 bytes make 85260. The exact
    // size would show a single record lost on the way through the queue. The name is still the
    // starting time, as this test does not move the clock.
    EXPECT_EQ(fs::file_size(folder_ / "20200913122640.enl"), 8u + 800 * 104u + 3 * 684u);

    // The pictures go to a folder set by the build and not to folder_, which TearDown deletes.
    const fs::path shots = fs::path(COVERAGEMAPPER_SCREENSHOT_DIR);
    fs::create_directories(shots);
    EXPECT_TRUE(platform::ui::DialogDriver(frame).SaveScreenshot((shots / "coverage-survey.png").string()));
    EXPECT_TRUE(picture.SavePng((shots / "coverage-survey-chart.png").string()));
}

} // namespace
} // namespace coveragemapper
