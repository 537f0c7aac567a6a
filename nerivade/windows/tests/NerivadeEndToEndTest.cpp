// Nerivade from start to shut-down, one system type per child process (the
// link manager and its hubs are process-wide and start once): the child
// starts a seafloor sonar on loopback, prepares a base folder, runs the whole
// start-up, sees both sonar links come up and data flow, closes the main
// window and checks that every module thread has ended.
#include "nerivade/windows/tests/RunFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/MessageProcessor.h"
#include "core/NetworkLinks.h"
#include "core/NetworkSettings.h"
#include "core/SonarIF.h"
#include "core/app/SystemTypes.h"
#include "nerivade/windows/CVantu2App.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/CWaterFallView.h"
#include "mainframe/CMainFrame.h"
#include "platform/testing/ProcessThreads.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/Program.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StatusBar.h"
#include "tools/SeafloorSonar.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;
using platform::testing::ProcessThreadCount;
using platform::ui::Application;

std::vector<std::string> Sections(const std::string& file)
{
    return platform::profile::GetPrivateProfileSectionNames(file);
}

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The child's part: one whole run of the type in NERIVADE_E2E_TYPE.
TEST(NerivadeEndToEnd, OneType)
{
    const char* typeText = std::getenv("NERIVADE_E2E_TYPE");
    if (!typeText)
        GTEST_SKIP() << "run by NerivadeEndToEnd.SeveralTypes";
    const int fileType = std::atoi(typeText);
    const fs::path folder = nerivade::test::EnterRunFolder("nerivade-e2e", fileType);

    tools::SeafloorSonar::Options options;
    options.pingsPerSecond = 20;
    options.samples = 500;
    tools::SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());

    const std::string base = (folder / "base").string();
    const int type = SystemTypeLookup(fileType).action == SystemTypeAction::RunsAsOther ? SystemTypeLookup(fileType).runsAs
                                                                                        : fileType;
    const SystemTypeInfo& row = SystemTypeLookup(type);
    const std::string current = (folder / "base" / row.currentFile).string();
    {
        std::ofstream f(current);
        test::WriteSonarLinks(f, sonar.CommandPort(), sonar.DataPort());
        // The placement types open maximised unless the saved normal rectangle
        // is at least 100 by 100: 27 has one 99 wide, 33 one 100 wide.
        if (type == 27 || type == 33)
            f << "[Position]\nmaximized=0\nstatus=1\nleft=10\ntop=10\nright=" << (type == 27 ? 109 : 110)
              << "\nbottom=410\n";
            }

    const int threadsBefore = ProcessThreadCount();
    platform::process::MessageBoxRecorder boxes;
    {
        CVantu2App app;
        const char* argument = std::getenv("NERIVADE_E2E_ARGUMENT");
        ASSERT_TRUE(app.InitInstance(argument ? argument : ""));
        // Only "minimized" spelt so starts the window minimised.
        EXPECT_EQ(app.MainFrame()->IsIconic(), argument && std::string(argument) == "minimized");
        EXPECT_EQ(app.State().SystemType.load(), type);
        ASSERT_NE(app.MainFrame(), nullptr);
        EXPECT_EQ(app.MainFrame()->GetWindowText(), row.windowTitle);
        // A second start of the type would find this window.
        EXPECT_TRUE(platform::process::WindowTitleRegistry::IsRegistered(row.windowTitle));
        EXPECT_EQ(app.State().lastUsedPath, base + "\\" + row.currentFile);
        EXPECT_EQ(app.Modules().GetConfigurationFile(), app.State().lastUsedPath);
        EXPECT_EQ(app.Modules().GetRunningCounter(), 1);
        if (type == 27 || type == 33) {
            EXPECT_EQ(app.MainFrame()->IsZoomed(), type == 27);
        }

        // Load-all before start-all, each in its order.
        const auto trace = app.Modules().Trace();
        const auto at = [&](const char* name) { return std::find(trace.begin(), trace.end(), name) - trace.begin(); };
        EXPECT_LT(at("GeneralSettings::Load"), at("NetworkLinks::LoadSettings"));
        EXPECT_LT(at("NmeaOutputSettings::LoadSettings"), at("GeneralSettings::Start"));
        EXPECT_LT(at("GeneralSettings::Start"), at("DisplayParameterStore::Start"));
        EXPECT_LT(at("DisplayParameterStore::Start"), at("NavigationInput::Start"));
        EXPECT_LT(at("NavigationInput::Start"), at("SonarIF::Start"));
        EXPECT_LT(at("SystemConfiguration::BuildExpected"), at("NmeaOutputSettings::Start"));
        EXPECT_EQ(Has(trace, "BathyBinningParameters::Start"), SystemTypeHasBathymetricModules(type));

        // Both sonar links come up and the sonar's pings arrive on the data hub.
        NetworkLinks& links = NetworkLinks::Instance();
        NetworkStatus status;
        const bool up = Application::PumpUntil([&] {
            links.GetLinkState(status);
            return (status.command.connectionCounter & 1) && (status.data.connectionCounter & 1) &&
                   status.data.messagesIn > 20;
        }, std::chrono::seconds(30));
        EXPECT_TRUE(up) << "command " << status.command.connectionCounter << " data " << status.data.connectionCounter
                        << " in " << status.data.messagesIn;
        // The program's link is up once its connect is through; the sonar
        // counts the connection once it has accepted it, which may come after.
        EXPECT_TRUE(Application::PumpUntil([&] { return sonar.CommandConnections() >= 1 && sonar.DataConnections() >= 1; },
                                           platform::testing::kEventBound))
            << "command " << sonar.CommandConnections() << " data " << sonar.DataConnections();
        // The display window fills the frame and drives its periodic update;
        // on the side-scan types the sonar's lines reach the waterfalls.
        CSubBottomWindow* display = app.DisplayWindow();
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(display->HasWindow());
        EXPECT_EQ(app.MainFrame()->GetDisplayWindow(), display);
        // It has the frame's client area to itself, not a sliver beside another child.
        // The area is read again at each look: the status bar grows a row as
        // readings arrive, and the frame lays the display out after it.
        platform::ui::Rect area;
        EXPECT_TRUE(Application::PumpUntil([&] {
            area = app.MainFrame()->GetClientArea();
            const platform::ui::Rect r = display->GetClientRect();
            return r.Height() > 0 && r.Height() == area.Height() && r.Width() == area.Width();
        }, std::chrono::seconds(30))) << display->GetClientRect().Height() << " of " << area.Height();
        if (type == 4 || type == 15) {
            const bool lines = Application::PumpUntil([&] {
                for (int slot = 0; slot < 4; ++slot)
                    if (CWaterFallView* v = display->Document()->Waterfall(slot); v && v->HistoryLine(0))
                        return true;
                return false;
            }, std::chrono::seconds(30));
            EXPECT_TRUE(lines) << "no line reached a waterfall";
        }
        // The status cycle shows the command link in its NET pane.
        EXPECT_TRUE(Application::PumpUntil([&] {
            platform::ui::StatusBar* bar = app.MainFrame()->MainStatusBar();
            for (int pane = 1; pane < bar->GetCount(); ++pane)
                if (bar->GetPaneText(pane) == "NET: ON ")
                    return true;
            return false;
        }, platform::testing::kEventBound));

        // The operator switched the low-frequency sonar on; at exit it is told
        // to stop. A subsystem the program does not control is left alone.
        SonarIF& sonarIF = SonarIF::Instance();
        SubsystemSettings on = sonarIF.GetSettings(1);
        on.EnableControl = 1;
        on.SonarOn = 1;
        sonarIF.SetSettings(on, 1);
        SubsystemSettings uncontrolled = sonarIF.GetSettings(2);
        uncontrolled.EnableControl = 0;
        uncontrolled.SonarOn = 1;
        sonarIF.SetSettings(uncontrolled, 2);
        // The switch-on itself reaches the sonar first; count from after it.
        const int onBefore = sonar.ReceivedCount(120);
        sonarIF.Update();
        EXPECT_TRUE(Application::PumpUntil([&] { return sonar.ReceivedCount(120) > onBefore; }, platform::testing::kEventBound));
        Application::PumpUntil([] { return false; }, std::chrono::milliseconds(500));
        if (type == 4) {
            // "Increase Range" on the tool bar: the next range of the list reaches the sonar.
            SubsystemSettings range = sonarIF.GetSettings(1);
            range.PingRate = 120;
            range.RangeOrRate = 1;
            range.RangeFactor = 1;
            range.RetardationFactor = 1;
            sonarIF.SetSettings(range, 1);
            sonarIF.Update();
            EXPECT_TRUE(Application::PumpUntil([&] {
                return sonar.LastPayload(128) == std::vector<std::uint8_t>{0xC0, 0xD4, 0x01, 0x00};  // 120000
            }, platform::testing::kEventBound));
            const int rangesBefore = sonar.ReceivedCount(128);
            EXPECT_TRUE(app.MainFrame()->SendCommand(32788));
            EXPECT_EQ(sonarIF.GetSettings(1).PingRate, 125.0f);
            EXPECT_TRUE(Application::PumpUntil([&] { return sonar.ReceivedCount(128) > rangesBefore; },
                                               platform::testing::kEventBound));
            int rangeSubsystem = -1;
            EXPECT_EQ(sonar.LastPayload(128, &rangeSubsystem), (std::vector<std::uint8_t>{0x48, 0xE8, 0x01, 0x00}));  // 125000
            EXPECT_EQ(rangeSubsystem, range.SubSystem);
            EXPECT_EQ(platform::ui::EditCtrl(app.MainFrame(), 1072).GetWindowText(), "125");
        }
        const int offBefore = sonar.ReceivedCount(120);

        // The close box: saves to the current settings file, then shuts down.
        app.State().exitRequest = 1;
        EXPECT_TRUE(Application::PumpUntil([&] { return !app.MainFrame()->HasWindow(); }, std::chrono::seconds(30)));
        EXPECT_EQ(app.Modules().GetRunningCounter(), 0);
        EXPECT_FALSE(platform::process::WindowTitleRegistry::IsRegistered(row.windowTitle));
        // The sonar reads on its own thread: the switch-off may reach it after the end.
        EXPECT_TRUE(platform::testing::WaitFor([&] { return sonar.ReceivedCount(120) > offBefore; }));
        EXPECT_EQ(sonar.ReceivedCount(120), offBefore + 1);
        int subsystem = -1;
        EXPECT_EQ(sonar.LastPayload(120, &subsystem), (std::vector<std::uint8_t>{0, 0, 0, 0}));
        EXPECT_EQ(subsystem, on.SubSystem);
        EXPECT_EQ(sonarIF.GetSettings(1).SonarOn, 1);  // the live settings stay as they were
        EXPECT_EQ(links.CommandHub().GetState(), MessageProcessor::Ended);
        EXPECT_EQ(links.DataHub().GetState(), MessageProcessor::Ended);
        EXPECT_EQ(platform::profile::ApplicationProfile(), ".\\temp.ini");
        app.ExitInstance();
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    // Every thread the start-up made has ended.
    EXPECT_TRUE(Application::PumpUntil([&] { return ProcessThreadCount() <= threadsBefore; }, platform::testing::kEventBound))
        << ProcessThreadCount() << " threads, " << threadsBefore << " before";

    const auto sections = Sections(current);
    for (const char* s : {"Position", "Motif", "InterferometryPosition", "AdvBathyParametersPosition", "General", "Message",
                          "MessageSonarCommand", "Storage"})
        EXPECT_TRUE(Has(sections, s)) << s;
    EXPECT_EQ(platform::profile::GetPrivateProfileString("MessageSonarData", "Port", "", current),
              std::to_string(sonar.DataPort()));
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
}

// The parent: one child process per system type.
TEST(NerivadeEndToEnd, SeveralTypes)
{
    if (std::getenv("NERIVADE_E2E_TYPE"))
        GTEST_SKIP();
    // Dual-frequency side-scan, its alias, a multi-pulse type, and two
    // bathymetric types with their window placements.
    struct Run { int type; const char* argument; };
    for (const Run run : {Run{4, "minimized"}, Run{11, "MINIMIZED"}, Run{13, ""}, Run{27, ""}, Run{33, ""}}) {
        const int type = run.type;
        ::setenv("NERIVADE_E2E_TYPE", std::to_string(type).c_str(), 1);
        ::setenv("NERIVADE_E2E_ARGUMENT", run.argument, 1);
        auto child = platform::process::StartProgram("nerivade_windows_tests",
                                                     {"--gtest_filter=NerivadeEndToEnd.OneType"});
        ::unsetenv("NERIVADE_E2E_TYPE");
        ::unsetenv("NERIVADE_E2E_ARGUMENT");
        ASSERT_TRUE(child.has_value());
        const std::optional<int> status = platform::process::WaitForProgram(*child, std::chrono::seconds(200));
        ASSERT_TRUE(status.has_value()) << "type " << type << " did not end";
        EXPECT_EQ(*status, 0) << "type " << type;
    }
}

}  // namespace
}  // namespace nerivade
