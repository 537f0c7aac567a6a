// The sub-bottom topside against the fixture sonar on 127.0.0.1, offscreen:
// it starts from its settings file, connects, draws the pings in the shared
// waterfall view, writes a bottom-digitize line for a click on a ping,
// switches the transmitter, and at the exit turns it off, asks for the
// status four times, stops every thread and leaves its settings file as it
// was.
#include "core/PingCounts.h"
#include "core/SocketIOManager.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "core/windows/pages/EnterFlags.h"
#include "core/windows/pages/tests/ScriptedChooser.h"
#include "display/waterfall/JpegCapture.h"
#include "display/waterfall/JpegCodec.h"
#include "display/waterfall/SonarDataCache.h"
#include "display/waterfall/windows/CChildFrameWaterfall.h"
#include "display/waterfall/windows/CWaterfallView.h"
#include "display/waterfall/windows/ScopeView.h"
#include "platform/draw/Bitmap.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/CountsFile.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/MdiFrameWindow.h"
#include "subbottom/ConfigurationFileManager.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/NavigationSettings.h"
#include "subbottom/QdxFileFormat.h"
#include "subbottom/SegyFileFormat.h"
#include "subbottom/SonarIF.h"
#include "subbottom/StorageManager.h"
#include "subbottom/StorageSettingsStore.h"
#include "subbottom/SubBottomLinks.h"
#include "subbottom/windows/CfgCapture.h"
#include "subbottom/windows/CfgSonar.h"
#include "subbottom/windows/SetupSheet.h"
#include "subbottom/windows/SubBottomResources.h"
#include "subbottom/windows/SubBottomTopsideApp.h"
#include "subbottom/windows/tests/SubBottomAppFixture.h"
#include "subbottom/ThermalPrinterOutput.h"
#include "recording/tests/PrintTestSupport.h"
#include "tools/SeafloorSonar.h"
#include "tools/SonarLinkSettings.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace subbottom::test {
namespace {

using nerivade::tools::SeafloorSonar;
using nerivade::tools::SonarLinkSettings;
using platform::ui::Application;

// The fixture as a sub-bottom profiler: 40 pings a second of 800 samples.
SeafloorSonar::Options SubBottomPings() { return nerivade::tools::SubBottomProfiler(40, 800); }

TEST_F(SubBottomApp, RunsAgainstTheFixtureSonarAndStopsEverythingAtTheExit)
{
    SeafloorSonar sonar(SubBottomPings());
    ASSERT_TRUE(sonar.Running());
    std::ostringstream settings;
    // One display window of one waterfall row, the whole window high.
    settings << SonarLinkSettings(sonar) << "[Nav]\nBottomDigitizeFile=digitized\nFlags=2\n"
             << "[OverallConfig]\nNumSplits0=1\nHasPlot0=0\n";
    Write("NerivadeSBPLastUsed.Qnf", settings.str());
    const std::string before = ReadAll("NerivadeSBPLastUsed.Qnf");

    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    CMainFrame* frame = p.app.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(platform::process::WindowTitleRegistry::IsRegistered(SubBottomTopsideApp::Title)) << frame->GetWindowText();
    auto* window = dynamic_cast<vantu::CChildFrameWaterfall*>(frame->GetChildren().front()->GetView());
    ASSERT_NE(window, nullptr) << "the display window is the shared display frame";
    vantu::CWaterfallView* view = window->Waterfall(0);
    ASSERT_NE(view, nullptr) << "its first row shows the shared waterfall view";
    ASSERT_NE(p.app.Document(), nullptr);
    const vantu::SonarDataCache* cache = p.app.Document()->GetDisplayCache(0);
    ASSERT_NE(cache, nullptr);

    // The link comes up, the panes say so, and pings are drawn.
    ASSERT_TRUE(Application::PumpUntil(
        [&] { return (CommandLinkCounter(p.links) & 1) == 1 && cache->GetAddCount() > 10; }, std::chrono::seconds(30)));
    // The newest column of the view's image is the newest line through the
    // plot's palette (the bottom-track mark aside), once a repaint that a
    // new layout started has come round.
    const vantu::WaterfallPlot& plot = view->Plot();
    int same = 0;
    int shades = 0;
    const auto newestColumn = [&] {
        const vantu::SonarDataCacheElement* newest = cache->GetRecent(0);
        if (!newest || newest->length <= 0 || plot.Width() <= 0 || plot.Height() <= 0)
            return false;
        const std::vector<std::uint8_t> column = plot.ColumnIndices(newest, plot.Height());
        same = 0;
        shades = 0;
        for (int y = 0; y < plot.Height(); ++y) {
            const platform::draw::RgbQuad entry = plot.Palette()[column[static_cast<std::size_t>(y)]];
            same += plot.Image().GetPixel(plot.Width() - 1, y) == platform::draw::FromQuad(entry);
            shades += y > 0 && column[static_cast<std::size_t>(y)] != column[static_cast<std::size_t>(y - 1)];
        }
        return same >= plot.Height() - 4;
    };
    EXPECT_TRUE(Application::PumpUntil(newestColumn, platform::testing::kEventBound))
        << "the pixels are the plot's own: " << same << " of " << plot.Height();
    EXPECT_GT(shades, 5) << "water, seabed and layers differ";

    // The menu's zoom commands reach the view.
    const double zoom = plot.Zoom();
    frame->SendCommand(ID_ZOOM_IN);
    EXPECT_EQ(plot.Zoom(), zoom * 2);
    frame->SendCommand(ID_ZOOM_OUT);
    EXPECT_EQ(plot.Zoom(), zoom);

    // A click on the newest ping writes its bottom-digitize line.
    view->OnLButtonDown(0, {plot.Width() - 1, plot.Height() / 2});
    const std::string digitized = NavigationSettings::Instance().DigitizeFileName();
    ASSERT_FALSE(digitized.empty());
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(std::ifstream(digitized).rdbuf()), {}, '\n'), 1);
    ASSERT_TRUE(Application::PumpUntil([&] { return frame->PaneText(2) == "NET:ON"; }, platform::testing::kEventBound));
    EXPECT_EQ(frame->PaneText(1), "GPS:OFF");
    EXPECT_EQ(p.manager.GetRunningCounter(), 1);
    EXPECT_TRUE(Application::PumpUntil([&] { return sonar.ReceivedCount(1101) >= 1; }, platform::testing::kEventBound))
        << "the settings went to the sonar";

    // Pinging on through the tool bar's command.
    frame->SendCommand(ID_SONAR_ON);
    ASSERT_TRUE(Application::PumpUntil(
        [&] {
            int sub = -1;
            const auto last = sonar.LastPayload(120, &sub);
            return last.size() == 4 && last[0] == 1;
        },
        platform::testing::kEventBound));

    // The exit without saving.
    const std::size_t mark = sonar.Commands().size();
    frame->SendCommand(ID_EXIT_NO_SAVE);
    EXPECT_TRUE(p.app.ShutdownDone());
    EXPECT_EQ(p.app.ShutdownCommands(), 5);
    // The sonar reads on its own thread: the last commands may reach it after the end.
    std::vector<std::pair<int, int>> sent;
    (void)platform::testing::WaitFor([&] {
        const auto after = sonar.Commands();
        sent.clear();
        for (std::size_t i = mark; i < after.size(); ++i)
            if (after[i].type == 120 || after[i].type == 40)
                sent.push_back({after[i].type, after[i].payload.empty() ? -1 : after[i].payload[0]});
        return sent.size() >= 5;
    });
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{120, 0}, {40, -1}, {40, -1}, {40, -1}, {40, -1}}));
    EXPECT_EQ(p.links.CommandHub().GetState(), nerivade::MessageProcessor::Ended);
    EXPECT_EQ(p.links.DataHub().GetState(), nerivade::MessageProcessor::Ended);
    EXPECT_EQ(p.manager.GetRunningCounter(), 0);
    EXPECT_EQ(p.manager.ThreadCount(), 0);
    EXPECT_EQ(platform::profile::ApplicationProfile(), ".\\temp.ini");
    Application::PumpUntil([&] { return !frame->HasWindow(); }, platform::testing::kEventBound);
    EXPECT_FALSE(frame->HasWindow());
    EXPECT_EQ(ReadAll("NerivadeSBPLastUsed.Qnf"), before) << "nothing saved";
}

TEST_F(SubBottomApp, StartUpMakesThePrinterWhichPrintsThePingsUntilTheExit)
{
    SeafloorSonar sonar(SubBottomPings());
    ASSERT_TRUE(sonar.Running());
    std::ostringstream settings;
    settings << SonarLinkSettings(sonar) << "[Print0]\nEnabled=1\nPrinter=Strip\nPort=888\n";
    Write("NerivadeSBPLastUsed.Qnf", settings.str());
    Write("PrintCap.ini", "[Strip]\nPixelsPerLine=500\nIOMethod=2\n");
    nerivade::test::ScopedRegisters registers;

    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    EXPECT_EQ(&Printer(), &p.printer) << "the start-up put the printer behind the seam";
    EXPECT_TRUE(p.printer.IsEnabled());
    ASSERT_TRUE(Application::PumpUntil([&] { return p.printer.GetPrinterStatus(0)[4] >= 5; }, std::chrono::seconds(30)));
    EXPECT_GE(registers.log->To(0x378).size(), 5u * 500u);

    p.app.MainFrame()->SendCommand(ID_EXIT_NO_SAVE);
    EXPECT_TRUE(p.app.ShutdownDone());
    // The printer thread was woken and joined: nothing is written any more.
    const std::size_t written = registers.log->To(0x378).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(registers.log->To(0x378).size(), written);
    // Each line (the section, the annotation strip) strobed byte by byte and
    // finished before the thread ended; while it ran, a line could be half out.
    EXPECT_EQ(written % 500, 0u);
    EXPECT_EQ(p.printer.GetPrinterStatus(0)[5], 0);
}

TEST_F(SubBottomApp, ImageCaptureCollectsWhileTheOptionsSheetIsHidden)
{
    SeafloorSonar sonar(SubBottomPings());
    ASSERT_TRUE(sonar.Running());
    const std::string stem = (dir_ / "Images").string();
    Write("NerivadeSBPLastUsed.Qnf", SonarLinkSettings(sonar) + "[JpegCapture0]\nFileName=" + stem + "\n");

    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    CMainFrame* frame = p.app.MainFrame();
    SetupSheet* sheet = frame->GetSetupSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->HasWindow());
    EXPECT_FALSE(sheet->IsWindowVisible()) << "made hidden";
    vantu::JpegCapture& capture = *p.app.Capture();
    EXPECT_EQ(capture.GetSettings().FileName, stem) << "the sheet loaded its section";
    const vantu::SonarDataCache* cache = p.app.Document()->GetDisplayCache(0);
    ASSERT_TRUE(Application::PumpUntil([&] { return cache->GetAddCount() > 5; }, std::chrono::seconds(30)));

    // "Begin Capture" on the shown sheet, which then goes away again.
    frame->SendCommand(ID_CONTROL_PANEL);
    auto* page = sheet->FindPage<CfgCapture>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(page));
    Application::PumpMessages();
    platform::ui::DialogDriver(*page).Click(CfgCapture::IdBegin);
    EXPECT_EQ(capture.State(), vantu::JpegCapture::Acquiring);
    frame->SendCommand(ID_CONTROL_PANEL);
    ASSERT_FALSE(sheet->IsWindowVisible());

    // The sheet's tick collects the fixture's pings while nothing shows it.
    EXPECT_TRUE(Application::PumpUntil([&] { return capture.Collected().Lines >= 40; }, std::chrono::seconds(30)))
        << capture.Collected().Lines << " lines";
    EXPECT_FALSE(sheet->IsWindowVisible());

    // Shown again, the next tick tells how far it got.
    frame->SendCommand(ID_CONTROL_PANEL);
    EXPECT_TRUE(Application::PumpUntil(
        [&] { return page->GetDlgItemText(CfgCapture::IdStatus).rfind("ACQUIRE Ping ", 0) == 0; },
        platform::testing::kEventBound))
        << page->GetDlgItemText(CfgCapture::IdStatus);
    platform::ui::DialogDriver(*page).Click(CfgCapture::IdEnd);
    EXPECT_EQ(capture.State(), vantu::JpegCapture::Idle) << capture.LastError();
    const fs::path image = dir_ / "Images.jpg";
    ASSERT_TRUE(fs::exists(image));
    // A grey picture of at least the collected lines across, whose pixels
    // show water, seabed and layers; a copy goes beside the screenshots.
    platform::jpeg::Properties jpeg;
    platform::jpeg::Init(jpeg);
    jpeg.jpegFile = image.string();
    ASSERT_EQ(platform::jpeg::Read(jpeg, platform::jpeg::ReadMode::Parameters), platform::jpeg::kOk);
    platform::jpeg::Free(jpeg);
    EXPECT_GE(jpeg.jpegWidth, 40);
    EXPECT_GT(jpeg.jpegHeight, 100);
    vantu::ImageRecordHeader h;
    h.Width = static_cast<std::int16_t>(jpeg.jpegWidth);
    h.Height = static_cast<std::int16_t>(jpeg.jpegHeight);
    h.Kind = vantu::ImageRecordHeader::GreyJpeg;
    std::vector<std::uint8_t> record(vantu::ImageRecordHeader::Size);
    h.Write(record);
    vantu::JpegCodec codec;
    codec.SetPixelLimit(vantu::JpegCodec::VideoPixelLimit);
    const std::vector<std::uint8_t>* pixels = codec.Decode(record, image.string());
    ASSERT_NE(pixels, nullptr) << codec.LastError();
    const auto [darkest, lightest] = std::minmax_element(pixels->begin() + vantu::ImageRecordHeader::Size, pixels->end());
    EXPECT_GT(*lightest - *darkest, 64);
    platform::draw::Bitmap picture(jpeg.jpegWidth, jpeg.jpegHeight);
    for (int y = 0; y < jpeg.jpegHeight; ++y)
        for (int x = 0; x < jpeg.jpegWidth; ++x) {
            const std::uint8_t v = (*pixels)[vantu::ImageRecordHeader::Size + std::size_t(y * jpeg.jpegWidth + x)];
            picture.SetPixel(x, y, platform::draw::RGB(v, v, v));
        }
    fs::create_directories(SUBBOTTOM_SCREENSHOT_DIR);
    EXPECT_TRUE(picture.SavePng((fs::path(SUBBOTTOM_SCREENSHOT_DIR) / "ImageCapture.png").string()));

    frame->SendCommand(ID_EXIT_NO_SAVE);
    EXPECT_TRUE(p.app.ShutdownDone());
}

// Pings of 40,000 samples recorded to SEG-Y: the warning box comes once, the
// file pane turns to a steady alarm, and the alarm panes are drawn red (the
// picture goes beside the screenshots). The traces are halved to 20,000
// samples.
TEST_F(SubBottomApp, LongPingsRaiseTheSegySizeWarningOnceWithARedPane)
{
    SeafloorSonar::Options options = SubBottomPings();
    options.pingsPerSecond = 5;
    options.samples = 40000;
    SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());
    const fs::path rec = dir_ / "rec";
    fs::create_directories(rec);
    Write("NerivadeSBPLastUsed.Qnf", SonarLinkSettings(sonar) + "[Storage]\nRecordDir=" + rec.string() +
                                         "\nRecordFile=Long\nRecordMode=0\n");
    platform::process::MessageBoxRecorder boxes;
    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    CMainFrame* frame = p.app.MainFrame();
    StorageManager* storage = p.app.Recorder();
    ASSERT_NE(storage, nullptr);
    // SEG-Y beside the QDX file, as the record page chooses it.
    StorageSettings s = StorageSettingsStore::Instance().GetSettings();
    s.StorageFormat = 3;
    StorageSettingsStore::Instance().SetSettings(s);
    frame->SendCommand(ID_RECORD);
    ASSERT_TRUE(Application::PumpUntil([&] { return frame->PaneText(3) == "R:000"; }, platform::testing::kEventBound));
    ASSERT_TRUE(Application::PumpUntil(
        [&] {
            const auto all = boxes.Boxes();
            return std::any_of(all.begin(), all.end(), [](const auto& b) { return b.caption == "SEG-Y Size Warning"; });
        },
        std::chrono::seconds(30)));
    ASSERT_TRUE(Application::PumpUntil([&] { return frame->PaneMode(2) == 2; }, platform::testing::kEventBound));
    // More long pings, and no second box.
    const double after = storage->GetFileStatus().qdxBytes;
    ASSERT_TRUE(Application::PumpUntil([&] { return storage->GetFileStatus().qdxBytes > after + 3 * 80000; },
                                       std::chrono::seconds(30)));
    const auto all = boxes.Boxes();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& b) { return b.caption == "SEG-Y Size Warning"; }), 1);
    EXPECT_EQ(frame->PaneText(3), "R:000");

    const fs::path shots = SUBBOTTOM_SCREENSHOT_DIR;
    fs::create_directories(shots);
    const std::string shot = (shots / "subbottom-alarm-panes.png").string();
    ASSERT_TRUE(platform::ui::DialogDriver(*frame).SaveScreenshot(shot));
    const platform::draw::Bitmap picture = platform::draw::Bitmap::LoadImageFile(shot);
    int red = 0;
    for (int y = 0; y < picture.GetSize().cy; ++y)
        for (int x = 0; x < picture.GetSize().cx; ++x)
            red += picture.GetPixel(x, y) == platform::draw::RGB(200, 0, 0) ? 1 : 0;
    EXPECT_GT(red, 200) << "the alarm panes are painted red";

    frame->SendCommand(ID_RECORD);
    ASSERT_TRUE(Application::PumpUntil([&] { return storage->GetFileStatus().recordState == 4; }, platform::testing::kEventBound));
    std::FILE* segyFile = std::fopen((rec / "Long.sgy").c_str(), "rb");
    ASSERT_NE(segyFile, nullptr);
    SegyFileFormat segy;
    ASSERT_TRUE(segy.Identify(segyFile));
    std::int64_t count = 0;
    nerivade::SonarMessage* m = segy.ReadMessage(segyFile, count);
    ASSERT_NE(m, nullptr);
    nerivade::SonarDataHeader d;
    ASSERT_TRUE(d.Read(nerivade::SonarMessagePayload(m)));
    EXPECT_EQ(d.Samples, 20000);
    nerivade::SonarMessageFree(m);
    std::fclose(segyFile);

    frame->SendCommand(ID_EXIT_NO_SAVE);
    EXPECT_TRUE(p.app.ShutdownDone());
}

// The counts file the soak script reads: with SUBBOTTOM_COUNTS set, the
// program's hook rewrites it while the pings are drawn and recorded, and the
// recorded count is the number of pings the record file holds.
TEST_F(SubBottomApp, ThePingsShownAndRecordedReachTheCountsFile)
{
    SeafloorSonar sonar(SubBottomPings());
    ASSERT_TRUE(sonar.Running());
    const fs::path rec = dir_ / "rec";
    fs::create_directories(rec);
    Write("NerivadeSBPLastUsed.Qnf", SonarLinkSettings(sonar) + "[Storage]\nRecordDir=" + rec.string() +
                                         "\nRecordFile=Counted\nRecordMode=0\n");
    const fs::path countsPath = dir_ / "counts.txt";
    setenv("SUBBOTTOM_COUNTS", countsPath.c_str(), 1);
    // What the file says a stage has counted, or -1 while it has no such line.
    const auto counted = [&](const std::string& stage) -> long long {
        std::ifstream in(countsPath);
        std::string word;
        long long n = -1;
        while (in >> word)
            if (word == stage && in >> n)
                return n;
        return -1;
    };
    const std::uint64_t shownBefore = nerivade::PingsCounted(nerivade::PingStage::Shown);
    const std::uint64_t recordedBefore = nerivade::PingsCounted(nerivade::PingStage::Recorded);
    {
        Program p;
        ASSERT_TRUE(p.app.InitInstance());
        platform::ui::CountsFile counts("SUBBOTTOM", nerivade::PingCountsText);
        CMainFrame* frame = p.app.MainFrame();
        StorageManager* storage = p.app.Recorder();
        ASSERT_NE(storage, nullptr);
        EXPECT_TRUE(fs::exists(countsPath)) << "written at once";
        frame->SendCommand(ID_RECORD);
        ASSERT_TRUE(Application::PumpUntil(
            [&] {
                return counted("shown") >= static_cast<long long>(shownBefore) + 20 &&
                       counted("recorded") >= static_cast<long long>(recordedBefore) + 20;
            },
            std::chrono::seconds(60)))
            << "shown " << counted("shown") << ", recorded " << counted("recorded");
        frame->SendCommand(ID_RECORD);
        ASSERT_TRUE(
            Application::PumpUntil([&] { return storage->GetFileStatus().recordState == 4; }, platform::testing::kEventBound));
        const std::uint64_t recorded = nerivade::PingsCounted(nerivade::PingStage::Recorded) - recordedBefore;

        std::FILE* qdxFile = std::fopen((rec / "Counted.qdx").c_str(), "rb");
        ASSERT_NE(qdxFile, nullptr);
        QdxFileFormat qdx;
        ASSERT_TRUE(qdx.Identify(qdxFile));
        std::uint64_t pings = 0;
        std::int64_t count = 0;
        while (nerivade::SonarMessage* m = qdx.ReadMessage(qdxFile, count)) {
            pings += nerivade::SonarMessageType(m) == 80 ? 1 : 0;
            nerivade::SonarMessageFree(m);
        }
        std::fclose(qdxFile);
        EXPECT_EQ(recorded, pings);
        frame->SendCommand(ID_EXIT_NO_SAVE);
        EXPECT_TRUE(p.app.ShutdownDone());
    }
    unsetenv("SUBBOTTOM_COUNTS");
    // The last rewrite, as the hook ended, holds the final counts.
    EXPECT_EQ(counted("recorded"), static_cast<long long>(nerivade::PingsCounted(nerivade::PingStage::Recorded)));
    EXPECT_EQ(counted("shown"), static_cast<long long>(nerivade::PingsCounted(nerivade::PingStage::Shown)));
    EXPECT_FALSE(fs::exists(countsPath.string() + ".new"));
}

TEST_F(SubBottomApp, ASecondInstanceEndsAtOnce)
{
    auto held = platform::process::WindowTitleRegistry::Register(SubBottomTopsideApp::Title);
    ASSERT_TRUE(held.IsHeld());
    Write("NerivadeSBPLastUsed.Qnf", "[Message]\nEnableNetworkIO=0\n");
    Program p;
    EXPECT_FALSE(p.app.InitInstance());
    EXPECT_EQ(p.app.MainFrame(), nullptr);
}

// The program's Enter flags live in its configuration manager: once the
// program has ended, a page taking or clearing a flag must not reach them.
TEST_F(SubBottomApp, TheEnterFlagsEndWithTheProgram)
{
    Write("NerivadeSBPLastUsed.Qnf", "[Message]\nEnableNetworkIO=0\n");
    auto p = std::make_unique<Program>();
    ASSERT_TRUE(p->app.InitInstance());
    p->manager.EnterKeyFlag = 1;
    EXPECT_TRUE(vantu::TakeEnterFlag(vantu::EnterFlag::Second)) << "the running program's flag";
    p->manager.EnterKeyFlag = 1;
    p.reset();
    EXPECT_FALSE(vantu::TakeEnterFlag(vantu::EnterFlag::Second));
    EXPECT_FALSE(vantu::TakeEnterFlag(vantu::EnterFlag::Page));
    vantu::ClearEnterFlags();
}

// A display window per display group of the layout, each a waterfall
// beside its scope per display and the strip chart where the group has
// one, the displays counted on across the windows and held to the eight
// the program keeps.
TEST_F(SubBottomApp, EveryDisplayGroupGetsItsWindowOfWaterfallAndScopeRows)
{
    Write("NerivadeSBPLastUsed.Qnf", "[Message]\nEnableNetworkIO=0\n[OverallConfig]\nNumSplits0=2\nHasPlot0=0\n"
                                     "NumSplits1=9\nHasPlot1=1\n");
    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    const std::vector<platform::ui::MdiChildWindow*> children = p.app.MainFrame()->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    std::vector<int> displays;
    std::vector<bool> plots;
    for (platform::ui::MdiChildWindow* child : children) {
        auto* window = dynamic_cast<vantu::CChildFrameWaterfall*>(child->GetView());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(child->GetDocument(), p.app.Document()) << "every window shows the one document";
        plots.push_back(window->Plot() != nullptr);
        for (int i = 0; i < window->WaterfallCount(); ++i) {
            ASSERT_NE(window->Scope(i), nullptr);
            EXPECT_EQ(window->Scope(i)->Display(), window->Waterfall(i)->Display());
            displays.push_back(window->Waterfall(i)->Display());
        }
    }
    EXPECT_EQ(p.app.Document()->GetTitle(), "Subbottom Real-Time Channel 0");
    EXPECT_EQ(plots, (std::vector<bool>{false, true}));
    // The second group's nine rows are cut to the six the eight displays
    // leave it: its strip chart and displays 2 to 6.
    EXPECT_EQ(displays, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(SubBottomApp, GainCommandsStopAtTheirLimitsAndTheCloseBoxSaves)
{
    Write("NerivadeSBPLastUsed.Qnf", "[Message]\nEnableNetworkIO=0\n[SBSonar0]\nEnableControl=0\n"
                                     "[DisplayProcessing0]\nGain=396\n");
    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    CMainFrame* frame = p.app.MainFrame();
    const auto gain = [] { return DisplayParameterStore::Instance().PeekRecord(0).Gain; };
    frame->SendCommand(ID_GAIN_UP);
    EXPECT_EQ(gain(), 399);
    frame->SendCommand(ID_GAIN_UP);
    EXPECT_EQ(gain(), 400);
    platform::ui::CmdUI up(ID_GAIN_UP);
    frame->OnUpdateCmdMsg(up);
    EXPECT_FALSE(up.Enabled());
    frame->OnToolBarWndNotify(IDC_GAIN0, CSpinButtonWithLabel::Reset);
    EXPECT_EQ(gain(), 0);
    frame->OnToolBarWndNotify(IDC_TVG, CSpinButtonWithLabel::Up);
    EXPECT_EQ(DisplayParameterStore::Instance().PeekRecord(0).TVG, 3);
    ASSERT_NE(frame->SpinButton(IDC_GAIN0), nullptr);
    EXPECT_EQ(frame->SpinButton(IDC_GAIN0)->GetValueText(), "00 Gain");
    EXPECT_EQ(frame->SpinButton(IDC_GAIN0)->GetLabel(), "Gain 0");
    EXPECT_EQ(frame->SpinButton(IDC_TVG)->GetValueText(), "03 TVG");

    // The close box saves into the profile, then shuts down without a
    // sonar under control: no command, no wait.
    frame->SendCommand(ID_APP_EXIT);
    EXPECT_TRUE(p.app.ShutdownDone());
    EXPECT_EQ(p.app.ShutdownCommands(), 0);
    const std::string file = (dir_ / "NerivadeSBPLastUsed.Qnf").string();
    EXPECT_EQ(platform::profile::GetPrivateProfileString("Main", "SystemVersion", "", file), "11");
    EXPECT_EQ(platform::profile::GetPrivateProfileString("DisplayProcessing0", "TVG", "", file), "3");
    EXPECT_EQ(platform::profile::GetPrivateProfileString("SBSonar0", "SonarOn", "", file), "0");
    // The layout's placement as 88 letters.
    EXPECT_EQ(platform::profile::GetPrivateProfileString("OverallConfig", "MainWindowPos", "", file).size(), 88u);
}

TEST_F(SubBottomApp, ControlPanelShowsAndHidesTheOptionsSheetMadeHiddenAtStart)
{
    Write("NerivadeSBPLastUsed.Qnf", "[Message]\nEnableNetworkIO=0\n[SBSonar0]\nEnableControl=0\n");
    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    CMainFrame* frame = p.app.MainFrame();
    SetupSheet* sheet = frame->GetSetupSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->HasWindow());
    EXPECT_FALSE(sheet->IsWindowVisible());
    EXPECT_EQ(sheet->GetFlags() & SetupSheet::SettingsLoaded, SetupSheet::SettingsLoaded);
    platform::ui::CmdUI check(ID_CONTROL_PANEL);
    frame->SendCommand(ID_CONTROL_PANEL);
    EXPECT_TRUE(sheet->IsWindowVisible());
    frame->OnUpdateCmdMsg(check);
    EXPECT_EQ(check.Checked(), std::optional<bool>(true));
    frame->SendCommand(ID_CONTROL_PANEL);
    EXPECT_FALSE(sheet->IsWindowVisible());
    frame->SendCommand(ID_EXIT_NO_SAVE);
}

TEST_F(SubBottomApp, RecordsTheFixturePingsAndPlaysThemBackThroughTheDisplay)
{
    SeafloorSonar sonar(SubBottomPings());
    ASSERT_TRUE(sonar.Running());
    const fs::path rec = dir_ / "rec";
    fs::create_directories(rec);
    std::ostringstream settings;
    settings << SonarLinkSettings(sonar) << "[Storage]\nRecordDir="
             << rec.string() << "\nRecordFile=Line\nPlaybackDir=" << rec.string()
             << "\nPlaybackFile=Line.qdx\nPlaybackRate=1000\nRecordMode=0\n";
    Write("NerivadeSBPLastUsed.Qnf", settings.str());

    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    CMainFrame* frame = p.app.MainFrame();
    StorageManager* storage = p.app.Recorder();
    ASSERT_NE(storage, nullptr);
    ASSERT_NE(p.app.Document(), nullptr);
    const vantu::SonarDataCache* cache = p.app.Document()->GetDisplayCache(0);
    ASSERT_NE(cache, nullptr);
    ASSERT_TRUE(Application::PumpUntil([&] { return cache->GetAddCount() > 5; }, std::chrono::seconds(30)));
    EXPECT_EQ(storage->GetFileStatus().recordState, 4) << "the program starts stopped";

    // SEG-Y beside the QDX file, as the record page chooses it; then the
    // tool bar's record button, twice.
    StorageSettingsStore& store = StorageSettingsStore::Instance();
    StorageSettings s = store.GetSettings();
    s.StorageFormat = 3;
    store.SetSettings(s);
    frame->SendCommand(ID_RECORD);
    ASSERT_TRUE(Application::PumpUntil([&] { return storage->GetFileStatus().qdxBytes > 30 * (16 + 240 + 1600); },
                                       std::chrono::seconds(30)));
    ASSERT_TRUE(Application::PumpUntil([&] { return frame->PaneText(3) == "R:000"; }, platform::testing::kEventBound));
    // The frame while recording: the record pane and the status lines.
    const fs::path shots = SUBBOTTOM_SCREENSHOT_DIR;
    fs::create_directories(shots);
    EXPECT_TRUE(platform::ui::DialogDriver(*frame).SaveScreenshot((shots / "subbottom-recording.png").string()));
    frame->SendCommand(ID_RECORD);
    ASSERT_TRUE(Application::PumpUntil([&] { return storage->GetFileStatus().recordState == 4; }, platform::testing::kEventBound));

    // Every recorded ping is in both files.
    std::FILE* qdxFile = std::fopen((rec / "Line.qdx").c_str(), "rb");
    ASSERT_NE(qdxFile, nullptr);
    QdxFileFormat qdx;
    ASSERT_TRUE(qdx.Identify(qdxFile));
    int pings = 0;
    std::int64_t count = 0;
    while (nerivade::SonarMessage* m = qdx.ReadMessage(qdxFile, count)) {
        EXPECT_EQ(nerivade::SonarMessageType(m), 80);
        ++pings;
        nerivade::SonarMessageFree(m);
    }
    EXPECT_EQ(count, 0) << "the QDX file ends after a whole message";
    std::fclose(qdxFile);
    EXPECT_GT(pings, 30);
    std::FILE* segyFile = std::fopen((rec / "Line.sgy").c_str(), "rb");
    ASSERT_NE(segyFile, nullptr);
    SegyFileFormat segy;
    ASSERT_TRUE(segy.Identify(segyFile));
    int traces = 0;
    while (nerivade::SonarMessage* m = segy.ReadMessage(segyFile, count)) {
        nerivade::SonarDataHeader d;
        ASSERT_TRUE(d.Read(nerivade::SonarMessagePayload(m)));
        EXPECT_EQ(d.Samples, 800);
        ++traces;
        nerivade::SonarMessageFree(m);
    }
    std::fclose(segyFile);
    EXPECT_EQ(traces, pings);

    // XTF from the display processing: the taken name moves the set on.
    s = store.GetSettings();
    s.StorageFormat = 4;
    store.SetSettings(s);
    frame->SendCommand(ID_RECORD);
    const double xtfRecord = 1984; // 800 samples: 1600 bytes, 320 of headers, 64 of padding
    ASSERT_TRUE(Application::PumpUntil([&] { return storage->GetFileStatus().xtfBytes > 1024 + 10 * xtfRecord; },
                                       std::chrono::seconds(30)));
    EXPECT_EQ(storage->GetFileStatus().fileNumber, 1);
    frame->SendCommand(ID_RECORD);
    ASSERT_TRUE(Application::PumpUntil([&] { return storage->GetFileStatus().recordState == 4; }, platform::testing::kEventBound));
    const auto xtfBytes = static_cast<double>(fs::file_size(rec / "Line.001.xtf"));
    EXPECT_EQ(std::fmod(xtfBytes - 1024, xtfRecord), 0.0);
    EXPECT_EQ(ReadAll("rec/Line.001.xtf").substr(0, 10), std::string("\x7b\x01QV N-SB "));

    // The play button plays the file into the display, live data stays
    // away, and the end of the file shows on the file pane.
    const auto before = cache->GetAddCount();
    frame->SendCommand(ID_PLAYBACK);
    EXPECT_EQ(storage->GetAcquireMode(), 1);
    ASSERT_TRUE(Application::PumpUntil([&] { return storage->GetFileStatus().playbackState == 2; }, std::chrono::seconds(30)));
    ASSERT_TRUE(Application::PumpUntil([&] { return frame->PaneText(3) == "EOF"; }, platform::testing::kEventBound));
    EXPECT_EQ(storage->GetFileStatus().playbackBytesRead, static_cast<double>(fs::file_size(rec / "Line.qdx")));
    ASSERT_TRUE(Application::PumpUntil([&] { return cache->GetAddCount() >= before + pings; }, platform::testing::kEventBound));

    frame->SendCommand(ID_EXIT_NO_SAVE);
    EXPECT_TRUE(p.app.ShutdownDone());
    EXPECT_EQ(p.links.DataHub().GetState(), nerivade::MessageProcessor::Ended);
}

} // namespace
TEST_F(SubBottomApp, RecordsIntoTheDefaultFolderAndShowsAFolderThatCannotBeWrittenInTheMainWindow)
{
    // No record folder in the settings: the default "C:" is the drive's
    // folder under the drive root, made on first use.
    UseOwnDrives();
    SeafloorSonar sonar(SubBottomPings());
    ASSERT_TRUE(sonar.Running());
    Write("NerivadeSBPLastUsed.Qnf", SonarLinkSettings(sonar) + "[Storage]\nRecordFile=Line\n");
    {
        Program p;
        ASSERT_TRUE(p.app.InitInstance());
        CMainFrame* frame = p.app.MainFrame();
        StorageManager* storage = p.app.Recorder();
        ASSERT_NE(storage, nullptr);
        StorageSettingsStore& store = StorageSettingsStore::Instance();
        EXPECT_EQ(store.GetSettings().RecordDir, "C:");
        frame->SendCommand(ID_RECORD);
        const fs::path file = dir_ / "drives" / "C" / "Line.qdx";
        EXPECT_TRUE(Application::PumpUntil([&] { return fs::exists(file) && fs::file_size(file) > 0; },
                                           std::chrono::seconds(30)));
        EXPECT_TRUE(Application::PumpUntil([&] { return frame->PaneText(3) == "R:000"; }, platform::testing::kEventBound))
            << frame->PaneText(3);
        frame->SendCommand(ID_RECORD);
        ASSERT_TRUE(Application::PumpUntil([&] { return storage->GetFileStatus().recordState == 4; },
                                           platform::testing::kEventBound));

        // A folder that cannot take the files: the main window says so.
        StorageSettings s = store.GetSettings();
        s.RecordDir = "C:\\no such folder";
        store.SetSettings(s);
        frame->SendCommand(ID_RECORD);
        EXPECT_TRUE(Application::PumpUntil([&] { return frame->PaneText(3) == "Record:ERROR"; },
                                           platform::testing::kEventBound))
            << frame->PaneText(3);
        frame->SendCommand(ID_EXIT_NO_SAVE);
    }
}

TEST_F(SubBottomApp, PlaybackWithThePageDefaultsPlaysTheRecordingMadeWithTheRecorderDefaults)
{
    // Neither page's names set: the recorder writes "SonarData.qdx" into
    // "C:", and the playback page's "SonarData" in "C:" names that recording.
    UseOwnDrives();
    SeafloorSonar sonar(SubBottomPings());
    ASSERT_TRUE(sonar.Running());
    Write("NerivadeSBPLastUsed.Qnf", SonarLinkSettings(sonar) + "[Storage]\nPlaybackRate=1000\n");
    {
        Program p;
        ASSERT_TRUE(p.app.InitInstance());
        CMainFrame* frame = p.app.MainFrame();
        StorageManager* storage = p.app.Recorder();
        ASSERT_NE(storage, nullptr);
        frame->SendCommand(ID_RECORD);
        const fs::path file = dir_ / "drives" / "C" / "SonarData.qdx";
        EXPECT_TRUE(Application::PumpUntil([&] { return storage->GetFileStatus().qdxBytes > 10 * (16 + 240 + 1600); },
                                           std::chrono::seconds(30)));
        frame->SendCommand(ID_RECORD);
        ASSERT_TRUE(Application::PumpUntil([&] { return storage->GetFileStatus().recordState == 4; },
                                           platform::testing::kEventBound));
        ASSERT_TRUE(fs::exists(file));
        frame->SendCommand(ID_PLAYBACK);
        EXPECT_TRUE(Application::PumpUntil([&] { return storage->GetFileStatus().playbackState == 2; },
                                           std::chrono::seconds(30)))
            << storage->GetFileStatus().playbackState;
        EXPECT_EQ(storage->GetFileStatus().playbackBytesRead, static_cast<double>(fs::file_size(file)));
        frame->SendCommand(ID_EXIT_NO_SAVE);
    }
}

TEST_F(SubBottomApp, TheFirstVisitOfEveryOptionsPageAfterAnEnterElsewhereChangesNoSetting)
{
    Write("NerivadeSBPLastUsed.Qnf", "[Message]\nEnableNetworkIO=0\n[Storage]\nRecordFile=Line\nPlaybackFile=Line.qdx\n");
    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    SetupSheet* sheet = p.app.MainFrame()->GetSetupSheet();
    ASSERT_NE(sheet, nullptr);
    p.app.SaveAll();
    const std::string file = platform::profile::NativePath(platform::profile::ApplicationProfile());
    const std::string before = ReadAll(file);
    ASSERT_FALSE(before.empty()) << file;
    p.app.MainFrame()->SendCommand(ID_CONTROL_PANEL);
    for (int page = 0; page < sheet->GetPageCount(); ++page) {
        // An Enter pressed in another window arms both flags.
        p.manager.PageEnterKeyFlag = 1;
        p.manager.EnterKeyFlag = 1;
        sheet->SetActivePage(page);
        Application::PumpMessages();
        sheet->Tick();
    }
    p.app.SaveAll();
    // The display window's pane sizes follow the window as it settles; they
    // are the layout, not a page's setting.
    const auto settings = [](const std::string& text) {
        std::istringstream in(text);
        std::string out, line;
        while (std::getline(in, line))
            if (!line.starts_with("PixelsRows") && !line.starts_with("PixelsColumns"))
                out += line + "\n";
        return out;
    };
    EXPECT_EQ(settings(ReadAll(file)), settings(before));
    EXPECT_EQ(StorageSettingsStore::Instance().GetSettings().RecordFile, "Line");
    p.app.MainFrame()->SendCommand(ID_EXIT_NO_SAVE);
    vantu::ClearEnterFlags();
}

} // namespace subbottom::test

namespace subbottom::test {

void SubBottomApp::ExitAfterLoadAndControlPanel()
{
    SeafloorSonar sonar(SubBottomPings());
    ASSERT_TRUE(sonar.Running());
    Write("NerivadeSBPLastUsed.Qnf", SonarLinkSettings(sonar) + "[SBSonar0]\nADCDepth=300.000000\n");
    Write("survey.Qnf", SonarLinkSettings(sonar) + "[SBSonar0]\nADCDepth=250.000000\n");
    auto chooser = std::make_shared<vantu::test::ScriptedChooser>();
    chooser->answer = platform::ui::FileDialogResult{dir_.string(), {"survey.Qnf"}};
    const auto previous = platform::ui::SetChoosers(chooser);
    {
        Program p;
        ASSERT_TRUE(p.app.InitInstance());
        CMainFrame* frame = p.app.MainFrame();
        frame->SendCommand(ID_LOAD_CONFIGURATION);
        ASSERT_EQ(p.sonar.GetSettings().ADCDepth, 250.0f);
        frame->SendCommand(ID_CONTROL_PANEL);
        SetupSheet* sheet = frame->GetSetupSheet();
        ASSERT_NE(sheet, nullptr);
        // The sonar page shows the loaded depth; the sheet's timer polls it meanwhile.
        ASSERT_TRUE(Application::PumpUntil(
            [&] {
                auto* page = sheet->FindPage<CfgSonar>();
                return page && page->HasWindow() && page->GetDlgItemText(CfgSonar::IdDepth) == "250";
            },
            platform::testing::kEventBound));
        frame->SendCommand(ID_APP_EXIT);
        Application::PumpUntil([&] { return !frame->HasWindow(); }, platform::testing::kEventBound);
        p.app.ExitInstance();
    }
    platform::ui::SetChoosers(previous);
    EXPECT_EQ(platform::profile::GetPrivateProfileString("SBSonar0", "ADCDepth", "", (dir_ / "NerivadeSBPLastUsed.Qnf").string()),
              "250.000000");
}

namespace {

// The values in effect are the ones saved: a configuration loaded over the
// current one, then the control panel opened on it, then the exit.
TEST_F(SubBottomApp, TheExitSavesTheLoadedDepthAfterTheControlPanelShowedIt)
{
    for (const bool multiPing : {false, true}) {
        SCOPED_TRACE(multiPing ? "multi-ping" : "single ping");
        Write("VantuConfig.ini", multiPing ? "[VantuConfig]\nMultiPingSB=1\n" : "");
        ExitAfterLoadAndControlPanel();
    }
}

} // namespace
} // namespace subbottom::test
