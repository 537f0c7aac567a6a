// Vantu from start to shut-down in a child process (the program's links and
// hubs are process-wide and start once): the child starts a seafloor sonar
// on loopback, prepares its files in a folder of its own, runs the whole
// start-up, sees both sonar links come up and data flow, sees its settings
// reach the sonar, closes the main window and checks that every thread the
// program made has ended.
#include "platform/testing/ProcessThreads.h"
#include "platform/process/MessageBoxRecorder.h"
#include "vantu/tests/ChildTest.h"
#include "platform/testing/TestFolder.h"
#include "vantu/tests/VantuSettingsFiles.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "tools/SeafloorSonar.h"
#include "vantu/ApplicationModules.h"
#include "core/acquisition/NetworkLinks.h"
#include "vantu/SonarIF.h"
#include "vantu/StorageSettings.h"
#include "display/waterfall/SonarDataCache.h"
#include "vantu/windows/CVantuApp.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "display/waterfall/windows/CChildFrameWaterfall.h"
#include "vantu/windows/VantuWaterfallHost.h"
#include "display/waterfall/DisplaysManager.h"
#include "vantu/CaptureWiring.h"
#include "vantu/windows/CMainFrame.h"
#include "vantu/windows/CfgCapture.h"
#include "vantu/windows/CfgSheet.h"
#include "vantu/windows/DisplayReadout.h"
#include "display/waterfall/windows/PlotView.h"
#include "vantu/windows/SetupTelemetry.h"
#include "vantu/windows/VantuFrameResources.h"
#include "vantu/windows/pages/CfgDisplay.h"
#include "vantu/windows/pages/CfgSonar.h"
#include "vantu/windows/pages/CfgStorage.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using nerivade::tools::SeafloorSonar;
using platform::testing::ProcessThreadCount;
using platform::ui::Application;

// The commands of a type and subsystem the sonar received, by first word.
std::vector<int> FirstWords(const SeafloorSonar& sonar, int type, int subsystem)
{
    std::vector<int> words;
    for (const auto& c : sonar.Commands())
        if (c.type == type && c.subsystem == subsystem && c.payload.size() >= 4)
            words.push_back(c.payload[0] | c.payload[1] << 8 | c.payload[2] << 16 | c.payload[3] << 24);
    return words;
}

TEST(VantuEndToEnd, Child)
{
    if (!std::getenv("VANTU_E2E_CHILD"))
        GTEST_SKIP() << "run by VantuEndToEnd.StartsDrivesTheSonarAndStops";
    const platform::testing::WorkingFolder run("vantu-e2e");
    const fs::path& folder = run.Path();
    // The default record folder "C:" is the drive's folder under this root.
    platform::profile::SetDriveRoot((folder / "drives").string());

    SeafloorSonar::Options options;
    options.pingsPerSecond = 20;
    options.samples = 500;
    SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());
    WriteVantuSettings("Config=SBSS", sonar.CommandPort(), sonar.DataPort())
        << "[SBSonar1]\nPingRate=5.000000\n"
        << "[Logging]\nEnablePerFileLog=1\nCommentLine1=Line 7 north\n"
        << "[JpegCapture0]\nQualityFactor=55\nFileName=LiveCapture\n";

    const int threadsBefore = ProcessThreadCount();
    platform::process::MessageBoxRecorder boxes;
    {
        CVantuApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.MainFrame(), nullptr);
        EXPECT_TRUE(app.MainFrame()->IsWindowVisible());
        EXPECT_EQ(ApplicationModules::Instance().GetRunningCounter(), 1);
        EXPECT_EQ(SonarIF::Instance().GetNumSonars(), 3);

        // Both links come up and the sonar's pings arrive.
        NetworkLinks& links = NetworkLinks::Instance();
        NetworkStatus status;
        EXPECT_TRUE(Application::PumpUntil([&] {
            links.GetLinkState(status);
            return (status.command.connectionCounter & 1) && (status.data.connectionCounter & 1)
                && status.data.messagesReceived > 20;
        }, std::chrono::seconds(30))) << "command " << status.command.connectionCounter << " data "
                                      << status.data.connectionCounter << " in " << status.data.messagesReceived;

        // The default layout shows one window with waterfalls of displays
        // 0, 1 and 2; the display pipeline and the manager's tick draw the
        // sonar's pings into display 0's waterfall.
        std::vector<CWaterfallView*> waterfalls;
        PlotView* plotRow = nullptr;
        for (platform::ui::MdiChildWindow* child : app.MainFrame()->GetChildren())
            if (auto* window = dynamic_cast<CChildFrameWaterfall*>(child->GetView())) {
                for (int i = 0; i < window->WaterfallCount(); ++i)
                    waterfalls.push_back(window->Waterfall(i));
                if (!plotRow)
                    plotRow = window->Plot();
            }
        ASSERT_EQ(waterfalls.size(), 3u);
        ASSERT_NE(plotRow, nullptr);
        EXPECT_EQ(plotRow->Display(), 0);
        EXPECT_EQ(waterfalls[0]->Display(), 0);
        EXPECT_EQ(waterfalls[2]->Display(), 2);
        {
            // The whole ping within the row's height.
            DisplayParameterStore& store = DisplayParameterStore::Instance();
            DisplayProcessingParameters& r = store.LockChannelParameters(0);
            r.Zoom = 0.25;
            r.MarkChanged();
            store.UnlockChannelParameters(0);
        }
        auto* document = dynamic_cast<CWaterfallDoc*>(waterfalls[0]->GetDocument());
        ASSERT_NE(document, nullptr);
        // A drawn column holds more than one colour (the no-data grey alone
        // would be one).
        const auto drawnColumns = [&] {
            const WaterfallPlot& plot = waterfalls[0]->Plot();
            int columns = 0;
            for (int x = 0; x < plot.Width(); ++x) {
                const auto top = plot.Image().GetPixel(x, 0);
                for (int y = 1; y < plot.Height(); ++y)
                    if (plot.Image().GetPixel(x, y) != top) {
                        ++columns;
                        break;
                    }
            }
            return columns;
        };
        EXPECT_TRUE(Application::PumpUntil([&] {
            return document->GetDisplayCache(0)->GetAddCount() > 5 && drawnColumns() > 5;
        }, std::chrono::seconds(30))) << document->GetDisplayCache(0)->GetAddCount() << " lines, "
                                      << drawnColumns() << " columns drawn in " << waterfalls[0]->Plot().Width() << " x "
                                      << waterfalls[0]->Plot().Height();
        // The plot row above draws the sonar's pitch and roll, one column a ping.
        const GeneralSettingsFields colours = GeneralSettings::Instance().Get();
        const auto chartColumns = [&] {
            const platform::draw::Rect chart = plotRow->PlotRect();
            platform::draw::Bitmap& surface = plotRow->Surface();
            int columns = 0;
            for (int x = 0; x < chart.right && x < surface.Width(); ++x)
                for (int y = 0; y < chart.bottom && y < surface.Height(); ++y) {
                    const auto c = surface.GetPixel(x, y) & 0xFFFFFF;
                    if (c == static_cast<platform::draw::COLORREF>(colours.RGBPitch)
                        || c == static_cast<platform::draw::COLORREF>(colours.RGBRoll)) {
                        ++columns;
                        break;
                    }
                }
            return columns;
        };
        EXPECT_TRUE(Application::PumpUntil([&] { return chartColumns() > 5; }, std::chrono::seconds(30)))
            << chartColumns() << " chart columns";
        // Zoom In from the main window's command route reaches the active
        // display window's first waterfall; the record keeps its zoom.
        EXPECT_TRUE(app.MainFrame()->OnCmdMsg(CWaterfallView::ZoomInCommand));
        EXPECT_DOUBLE_EQ(waterfalls[0]->Plot().Zoom(), 0.5);
        EXPECT_DOUBLE_EQ(DisplayParameterStore::Instance().GetChannelParameters(0).Zoom, 0.25);
        // The cursor over the newest ping reads it.
        waterfalls[0]->OnMouseMove(0, platform::draw::Point{waterfalls[0]->Plot().Width() - 1, 20});
        EXPECT_NE(DisplayReadout::Instance().Line0().find("Press Left Mouse Button"), std::string::npos)
            << DisplayReadout::Instance().Line0();
        {
            // The capture page shows the loaded capture settings; a capture
            // switched on collects the live pings and writes them as a JPEG.
            CfgSheet* sheet = DisplaysManager::Instance().GetCfgSheet();
            ASSERT_NE(sheet, nullptr);
            ASSERT_EQ(sheet->SelectPageByCaption("Capture"), 1);
            auto* page = dynamic_cast<CfgCapture*>(sheet->GetActivePage());
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(Application::PumpUntil([&] { return page->GetDlgItemText(CfgCapture::IdQuality) == "55"; },
                                               platform::testing::kEventBound));
            platform::ui::DialogDriver driver(*page);
            driver.Click(CfgCapture::IdBegin);
            EXPECT_EQ(VantuCapture().State(), JpegCapture::Acquiring);
            // Collection goes on while another tab is shown.
            ASSERT_EQ(sheet->SelectPageByCaption("Network"), 1);
            EXPECT_TRUE(Application::PumpUntil([&] { return VantuCapture().Collected().Lines >= 12; },
                                               std::chrono::seconds(30)))
                << VantuCapture().Collected().Lines << " lines";
            ASSERT_EQ(sheet->SelectPageByCaption("Capture"), 1);
            EXPECT_TRUE(Application::PumpUntil([&] {
                return page->GetDlgItemText(CfgCapture::IdStatus).starts_with("ACQUIRE Ping ");
            }, platform::testing::kEventBound)) << page->GetDlgItemText(CfgCapture::IdStatus);
            driver.Click(CfgCapture::IdEnd);
            EXPECT_EQ(VantuCapture().State(), JpegCapture::Idle) << VantuCapture().LastError();
            std::ifstream jpeg(folder / "LiveCapture.jpg", std::ios::binary);
            std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(jpeg)), {});
            ASSERT_GT(bytes.size(), 100u);
            EXPECT_EQ(bytes[0], 0xFF);
            EXPECT_EQ(bytes[1], 0xD8);
            EXPECT_TRUE(Application::PumpUntil([&] { return page->GetDlgItemText(CfgCapture::IdStatus) == "IDLE "; },
                                               platform::testing::kEventBound));
        }
        {
            // "Check Time" on the network page reaches the sonar as a
            // header-only time message.
            CfgSheet* sheet = DisplaysManager::Instance().GetCfgSheet();
            ASSERT_EQ(sheet->SelectPageByCaption("Network"), 1);
            auto* page = dynamic_cast<SetupTelemetry*>(sheet->GetActivePage());
            ASSERT_NE(page, nullptr);
            const auto timeChecks = [&] {
                int n = 0;
                for (const auto& c : sonar.Commands())
                    n += c.type == SetupTelemetry::TimeSyncMessage && c.commandType == 1 && c.payload.empty();
                return n;
            };
            const int before = timeChecks();
            platform::ui::DialogDriver(*page).Click(SetupTelemetry::IdCheckTime);
            EXPECT_TRUE(Application::PumpUntil([&] { return timeChecks() == before + 1; }, platform::testing::kEventBound));
            EXPECT_TRUE(Application::PumpUntil([&] {
                return page->GetDlgItemText(SetupTelemetry::IdStatus).starts_with("Cmd:(X=");
            }, std::chrono::seconds(5))) << page->GetDlgItemText(SetupTelemetry::IdStatus);
        }
        if (const char* shot = std::getenv("VANTU_E2E_SCREENSHOT")) {
            // All three windows, after a few seconds of pings.
            app.MainFrame()->MDITile();
            Application::PumpUntil([] { return false; }, std::chrono::seconds(4));
            platform::ui::DialogDriver(*app.MainFrame()).SaveScreenshot(shot);
        }
        {
            // A palette file of the working folder (found with its ".qsp")
            // named in display 0's settings colours its waterfall.
            fs::create_directories(folder / "palettes");
            std::ofstream(folder / "palettes" / "Sea.qsp") << "255 255 0 0\n";
            DisplayParameterStore& store = DisplayParameterStore::Instance();
            DisplayProcessingParameters& r = store.LockChannelParameters(0);
            r.Pal = "palettes\\Sea";
            r.MarkChanged();
            store.UnlockChannelParameters(0);
            EXPECT_TRUE(Application::PumpUntil([&] {
                return platform::draw::FromQuad(waterfalls[0]->Plot().Palette()[255]) == platform::draw::RGB(255, 0, 0);
            }, platform::testing::kEventBound));
        }

        // The periodic update sends the settings: subsystem 1 (number 20) pings at 5 per second.
        EXPECT_TRUE(Application::PumpUntil([&] { return !FirstWords(sonar, 124, 20).empty(); },
                                           platform::testing::kEventBound));
        EXPECT_EQ(FirstWords(sonar, 124, 20).front(), 5000);
        // The sonar's pulse list reached the program.
        std::vector<std::string> pulses;
        EXPECT_TRUE(Application::PumpUntil([&] {
            SonarIF::Instance().GetPulseNames(pulses, 1);
            return !pulses.empty();
        }, platform::testing::kEventBound));

        // Start-up opened the "Status And Control" sheet; "Control Panel"
        // hides and shows it. A ping rate typed on subsystem 1's tab and
        // confirmed with Enter reaches the sonar.
        CfgSheet* sheet = DisplaysManager::Instance().GetCfgSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->IsWindowVisible());
        app.MainFrame()->SendCommand(frame_ids::ControlPanel);
        EXPECT_FALSE(sheet->IsWindowVisible());
        app.MainFrame()->SendCommand(frame_ids::ControlPanel);
        EXPECT_TRUE(sheet->IsWindowVisible());
        ASSERT_EQ(sheet->SelectPageByCaption("SSL"), 1);
        CfgSonar* page = sheet->GetSonarPage(1);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(Application::PumpUntil([&] { return page->GetDlgItemText(CfgSonar::IdPingAt) == "5.00"; },
                                           platform::testing::kEventBound));
        platform::ui::DialogDriver pageDriver(*page);
        pageDriver.Retype(CfgSonar::IdPingAt, "7");
        pageDriver.PressKey(CfgSonar::IdPingAt, platform::ui::VK_RETURN);
        EXPECT_TRUE(Application::PumpUntil([&] {
            const auto words = FirstWords(sonar, 124, 20);
            return !words.empty() && words.back() == 7000;
        }, platform::testing::kEventBound)) << "the page's ping rate reached the sonar";

        // A gain typed on display 0's tab reaches the live display record
        // that the display pipeline reads.
        ASSERT_EQ(sheet->SelectPageByCaption("D0"), 1);
        auto* displayPage = dynamic_cast<CfgDisplay*>(sheet->GetActivePage());
        ASSERT_NE(displayPage, nullptr);
        EXPECT_TRUE(Application::PumpUntil([&] { return !displayPage->GetDlgItemText(CfgDisplay::IdGain).empty(); },
                                           platform::testing::kEventBound));
        platform::ui::DialogDriver displayDriver(*displayPage);
        displayDriver.Retype(CfgDisplay::IdGain, "63");
        displayDriver.PressKey(CfgDisplay::IdGain, platform::ui::VK_RETURN);
        EXPECT_EQ(DisplayParameterStore::Instance().GetChannelParameters(0).Gain, 63);
        EXPECT_TRUE(Application::PumpUntil([&] {
            return displayPage->GetDlgItemText(CfgDisplay::IdStatusLine).rfind("Ping:", 0) == 0;
        }, platform::testing::kEventBound)) << "the newest ping of the display";

        // "Record" on the "Disk" tab writes the sonar's pings into the first
        // record file of the default folder "C:", which is the drive's folder
        // under the drive root; "Stop" closes it whole.
        StorageSettingsStore& storage = StorageSettingsStore::Instance();
        StorageSettings record = storage.GetSettings();
        EXPECT_EQ(record.Mode, StorageSettings::Stopped);
        ASSERT_EQ(sheet->SelectPageByCaption("Disk"), 1);
        auto* disk = dynamic_cast<CfgStorage*>(sheet->GetActivePage());
        ASSERT_NE(disk, nullptr);
        platform::ui::DialogDriver diskDriver(*disk);
        EXPECT_TRUE(Application::PumpUntil([&] { return disk->GetDlgItem(CfgStorage::IdRecord).IsWindowEnabled(); },
                                           platform::testing::kEventBound));
        EXPECT_EQ(storage.GetSettings().RecordDir, "C:");
        EXPECT_EQ(disk->GetDlgItemText(CfgStorage::IdRecordDir), "C:");
        diskDriver.Click(CfgStorage::IdRecord);
        EXPECT_EQ(storage.GetSettings().Mode, StorageSettings::Record);
        const fs::path drive = folder / "drives" / "C";
        const fs::path recorded = drive / "SonarData000.qdx";
        EXPECT_TRUE(Application::PumpUntil([&] { return fs::exists(recorded) && fs::file_size(recorded) > 20000; },
                                           platform::testing::kEventBound));
        EXPECT_TRUE(Application::PumpUntil([&] { return storage.GetFileStatus().State == RecordFileStatus::Recording; },
                                           platform::testing::kEventBound));
        EXPECT_TRUE(Application::PumpUntil([&] {
            return disk->GetDlgItemText(CfgStorage::IdStatusLine).rfind("RECORD  File:", 0) == 0;
        }, platform::testing::kEventBound)) << disk->GetDlgItemText(CfgStorage::IdStatusLine);
        EXPECT_FALSE(disk->GetDlgItem(CfgStorage::IdRecord).IsWindowEnabled());
        auto* mainFrame = dynamic_cast<CMainFrame*>(app.MainFrame());
        ASSERT_NE(mainFrame, nullptr);
        EXPECT_TRUE(Application::PumpUntil([&] { return mainFrame->MainStatusBar()->GetPaneText(3) == "R:000"; },
                                           platform::testing::kEventBound))
            << "the main window shows the recording: " << mainFrame->MainStatusBar()->GetPaneText(3);
        diskDriver.Click(CfgStorage::IdStop);
        EXPECT_TRUE(Application::PumpUntil([&] { return storage.GetFileStatus().State == RecordFileStatus::IdleLive; },
                                           platform::testing::kEventBound));
        record = storage.GetSettings();
        {
            // Whole messages back to back, each starting with the marker.
            std::ifstream in(recorded, std::ios::binary);
            std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
            std::size_t at = 0;
            int messages = 0;
            while (at + 16 <= bytes.size() && bytes[at] == 0x01 && bytes[at + 1] == 0x16) {
                at += 16 + (bytes[at + 12] | bytes[at + 13] << 8 | bytes[at + 14] << 16 | std::size_t(bytes[at + 15]) << 24);
                ++messages;
            }
            EXPECT_EQ(at, bytes.size());
            EXPECT_GT(messages, 5);
        }
        {
            // The text log beside the record file describes the survey, the
            // sonar's subsystems and the sensors.
            const fs::path log = drive / "SonarData000.txt";
            const auto text = [&] {
                std::ifstream in(log);
                return std::string((std::istreambuf_iterator<char>(in)), {});
            };
            EXPECT_TRUE(Application::PumpUntil([&] { return text().find("Sensors: ") != std::string::npos; },
                                               platform::testing::kEventBound));
            const std::string written = text();
            for (const char* line : {"=======: Line 7 north\n", "GPS    : ", " Mark 0\n", "Sonar0 : On 0 PingNum ",
                                     "Sonar1 : On ", "Sonar2 : On 0 PingNum ", "\n   ADC : Delay  0 Depth 500 Decimation 1 1 ",
                                     "\n   DAC : DACGain   100.0 of  100.0 ", "Sensors: "})
                EXPECT_NE(written.find(line), std::string::npos) << line << " in " << written;
        }

        // The operator switches subsystem 1 on; at exit it is told to stop.
        // With the playback file as the source, that returns to the sonar.
        record.AcquireMode = 1;
        storage.SetSettings(record);
        EXPECT_TRUE(storage.IsPlayback());
        SubsystemSettings on = SonarIF::Instance().GetSettings(1);
        on.SonarOn = 1;
        SonarIF::Instance().SetSettings(on, 1);
        EXPECT_EQ(storage.GetSettings().AcquireMode, 0);
        EXPECT_TRUE(Application::PumpUntil([&] {
            const auto words = FirstWords(sonar, 120, 20);
            return !words.empty() && words.back() == 1;
        }, platform::testing::kEventBound));

        // The close box: saves into the settings file, then the exit sequence.
        platform::ui::DialogDriver(*app.MainFrame()).Close();
        EXPECT_TRUE(app.ExitDone());
        EXPECT_GE(app.ExitCount(), 2);
        EXPECT_TRUE(Application::PumpUntil([&] {
            const auto words = FirstWords(sonar, 120, 20);
            return !words.empty() && words.back() == 0;
        }, platform::testing::kEventBound)) << "the stop reached the sonar";
        EXPECT_EQ(links.CommandHub().GetState(), nerivade::MessageProcessor::Ended);
        EXPECT_EQ(links.DataHub().GetState(), nerivade::MessageProcessor::Ended);
        EXPECT_EQ(ApplicationModules::Instance().GetRunningCounter(), 0);
        EXPECT_EQ(platform::profile::ApplicationProfile(), ".\\temp.ini");
        EXPECT_TRUE(Application::PumpUntil([&] { return !app.MainFrame()->HasWindow(); }, platform::testing::kEventBound));
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(Application::PumpUntil([&] { return ProcessThreadCount() <= threadsBefore; }, platform::testing::kEventBound))
        << ProcessThreadCount() << " threads, " << threadsBefore << " before";
    const std::string saved = (folder / "VantuDefaults.Qnf").string();
    EXPECT_EQ(platform::profile::GetPrivateProfileString("Main", "SystemVersion", "", saved), "11");
    EXPECT_EQ(platform::profile::GetPrivateProfileString("MessageSonarData", "Port", "", saved),
              std::to_string(sonar.DataPort()));
    EXPECT_EQ(platform::profile::GetPrivateProfileString("SBSonar1", "SubSystem", "", saved), "20");
    EXPECT_EQ(platform::profile::GetPrivateProfileString("SBSonar1", "PingRate", "", saved), "7.000000")
        << "the rate stored on the sheet's page";
    EXPECT_FALSE(platform::profile::GetPrivateProfileSection("JpegCapture0", saved).empty())
        << "the loaded sheet saves the capture settings";
    EXPECT_EQ(platform::profile::GetPrivateProfileString("JpegCapture0", "QualityFactor", "", saved), "55");
}

TEST(VantuEndToEnd, StartsDrivesTheSonarAndStops)
{
    if (std::getenv("VANTU_E2E_CHILD"))
        GTEST_SKIP();
    const std::optional<int> status = RunChildTest("vantu_windows_tests", "VantuEndToEnd.Child", "VANTU_E2E_CHILD");
    ASSERT_TRUE(status.has_value()) << "the child did not end";
    EXPECT_EQ(*status, 0);
}

} // namespace
} // namespace vantu::test
