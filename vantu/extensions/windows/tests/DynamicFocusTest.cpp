// Dynamic focus against a fixture sonar on 127.0.0.1: the blending mode
// reaches the sonar as command 1320 on the first connection of the command
// link, again after every reconnection and after every choice (also while
// the page is hidden), and never while the link is down. Then the whole
// start-up of Vantu with a system configuration that asks for it.
#include "core/LittleEndian.h"
#include "vantu/extensions/windows/tests/ExtensionStand.h"
#include "core/SocketIOManager.h"
#include "core/tests/FixtureSonar.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "tools/SeafloorSonar.h"
#include "vantu/ApplicationModules.h"
#include "display/waterfall/DisplaysManager.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "vantu/extensions/windows/CompiledExtensions.h"
#include "vantu/extensions/windows/DFExtensionIF.h"
#include "vantu/extensions/windows/MPExtensionIF.h"
#include "vantu/extensions/SedClassIF.h"
#include "vantu/extensions/windows/SedClassCfg.h"
#include "vantu/extensions/windows/SedClassWindows.h"
#include "vantu/tests/ChildTest.h"
#include "platform/testing/TestFolder.h"
#include "vantu/tests/VantuSettingsFiles.h"
#include "vantu/tests/VantuTestSupport.h"
#include "vantu/windows/CVantuApp.h"
#include "vantu/windows/CfgSheet.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using namespace platform::ui;
using nerivade::FixtureSonar;

// The modes of the 1320 commands (set) the sonar received.
std::vector<std::int32_t> Modes(ExtensionStand& stand)
{
    std::vector<std::int32_t> modes;
    for (const auto& body : stand.Bodies(DFExtensionIF::ModeMessage))
        if (body.size() == 4)
            modes.push_back(nerivade::LeReadI32(body, 0));
    return modes;
}

// Ticks the sheet until the sonar has `count` modes.
bool TicksUntil(ExtensionStand& stand, std::size_t count)
{
    return Pump([&] {
        stand.sheet->Tick();
        return Modes(stand).size() >= count;
    });
}

TEST(DynamicFocus, SettingsLoadWithDefaultsAndSaveBothKeys)
{
    TempProfile profile;
    const struct {
        const char* text;
        std::int32_t subsystem, mode;
    } cases[] = {
        {"", 20, -1},
        {"[DynamicFocus]\nSubsystem=21\nBlendingMode=3\n", 21, 3},
        {"[DynamicFocus]\nSubsystem=\nBlendingMode=\n", 20, -1},
    };
    for (const auto& c : cases) {
        profile.Write(c.text);
        DFExtensionIF extension;
        extension.LoadSettings();
        EXPECT_EQ(extension.Subsystem, c.subsystem) << c.text;
        EXPECT_EQ(extension.BlendingMode, c.mode) << c.text;
        EXPECT_EQ(extension.changeCount, 1);
        extension.BlendingMode = 4;
        extension.SaveSettings();
        EXPECT_EQ(profile.Read("DynamicFocus", "BlendingMode"), "4");
        EXPECT_EQ(profile.Read("DynamicFocus", "Subsystem"), std::to_string(c.subsystem));
    }
}

TEST(DynamicFocus, ThePageJoinsTheSheetAtPhaseOneOnly)
{
    ExtensionStand stand;
    DFExtensionIF extension({&stand.links(), &stand.displays, {}});
    for (int phase : {0, 1, 2, 3})
        extension.OnStartupPhase(phase);
    EXPECT_EQ(extension.Page(), nullptr) << "no sheet, no page";
    stand.displays.SetCfgSheet(&*stand.sheet);
    const int pages = stand.sheet->GetPageCount();
    for (int phase : {0, 2, 3, 7})
        extension.OnStartupPhase(phase);
    EXPECT_EQ(stand.sheet->GetPageCount(), pages);
    extension.OnStartupPhase(1);
    ASSERT_NE(extension.Page(), nullptr);
    ASSERT_EQ(stand.sheet->GetPageCount(), pages + 1);
    EXPECT_EQ(stand.sheet->GetTabCaption(pages), "Dynamic Focus");
}

TEST(DynamicFocus, TheModeReachesTheSonarOnEachConnectionAndAfterEachChoice)
{
    ExtensionStand stand;
    DFExtensionIF extension({&stand.links(), &stand.displays, {}});
    extension.LoadSettings();
    stand.displays.SetCfgSheet(&*stand.sheet);
    extension.OnStartupPhase(1);
    SetupDynamicFocus* page = extension.Page();
    ASSERT_NE(page, nullptr);

    // First connection, page never shown: the mode never chosen goes as -1, once.
    ASSERT_TRUE(Pump([&] { return stand.Connection() & 1; }));
    ASSERT_TRUE(TicksUntil(stand, 1));
    for (int i = 0; i < 5; ++i)
        stand.sheet->Tick();
    EXPECT_EQ(Modes(stand), (std::vector<std::int32_t>{-1}));

    // The sonar drops the link; the reconnection (after the link's retry
    // interval) sends the mode again.
    const int before = stand.Connection();
    stand.commandSonar.Drop();
    ASSERT_TRUE(Application::PumpUntil([&] {
        stand.sheet->Tick();
        const int c = stand.Connection();
        return (c & 1) && c != before;
    }, std::chrono::milliseconds(3 * nerivade::NetworkIO::ReconnectIntervalMs)));
    ASSERT_TRUE(TicksUntil(stand, 2));
    EXPECT_EQ(Modes(stand), (std::vector<std::int32_t>{-1, -1}));

    // The operator chooses "Focussed" on the shown page; the sheet is hidden
    // before the next tick, which still sends it.
    ASSERT_TRUE(stand.sheet->Create());
    stand.sheet->ShowWindow(SW_SHOW);
    ASSERT_EQ(stand.sheet->SelectPageByCaption("Dynamic Focus"), 1);
    Application::PumpMessages();
    EXPECT_EQ(page->GetComboBox(SetupDynamicFocus::IdMode).GetCurSel(), -1) << "no mode chosen yet";
    DialogDriver(*page).ChooseComboItem(SetupDynamicFocus::IdMode, 1);
    EXPECT_EQ(extension.BlendingMode, 1);
    stand.sheet->ShowWindow(SW_HIDE);
    ASSERT_TRUE(TicksUntil(stand, 3));
    EXPECT_EQ(Modes(stand).back(), 1);

    // Chosen while the link is down: nothing goes until it is up again.
    stand.SetLinksOn(false);
    ASSERT_TRUE(Pump([&] { return (stand.Connection() & 1) == 0; }));
    stand.sheet->ShowWindow(SW_SHOW);
    Application::PumpMessages();
    DialogDriver(*page).ChooseComboItem(SetupDynamicFocus::IdMode, 4);
    EXPECT_EQ(extension.BlendingMode, 4);
    for (int i = 0; i < 5; ++i)
        stand.sheet->Tick();
    EXPECT_EQ(Modes(stand).size(), 3u);
    stand.SetLinksOn(true);
    ASSERT_TRUE(TicksUntil(stand, 4));
    EXPECT_EQ(Modes(stand).back(), 4);
    EXPECT_EQ(Modes(stand).size(), 4u);

    // A mode loaded from a settings file shows on the page at the next tick.
    extension.BlendingMode = 2;
    ++extension.changeCount;
    stand.sheet->Tick();
    EXPECT_EQ(page->GetComboBox(SetupDynamicFocus::IdMode).GetCurSel(), 2);

    const fs::path folder = fs::current_path() / "screenshots";
    fs::create_directories(folder);
    const std::string shot = (folder / "vantu-dynamic-focus.png").string();
    ASSERT_TRUE(DialogDriver(*stand.sheet).SaveScreenshot(shot));
    EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull());
}

TEST(DynamicFocus, TheFinderKnowsTheCompiledExtensions)
{
    EXPECT_EQ(FindCompiledExtension("DFExtensionIF"), &DFExtensionIF::Instance());
    EXPECT_EQ(FindCompiledExtension("SedClassIF"), &SedClassIF::Instance());
    EXPECT_EQ(FindCompiledExtension("Other"), nullptr);
    EXPECT_EQ(FindCompiledExtension(nullptr), nullptr);
}

// Vantu's whole start-up in a child process (the program's links and hubs
// are process-wide): "MultiPing" 2 registers dynamic focus, its tab is in
// the sheet and the sonar receives 1320 once the command link is up.
TEST(DynamicFocusStartUp, Child)
{
    if (!std::getenv("VANTU_DF_CHILD"))
        GTEST_SKIP() << "run by DynamicFocusStartUp.MultiPingTwoSendsTheModeToTheSonar";
    const platform::testing::WorkingFolder run("vantu-df");

    nerivade::tools::SeafloorSonar::Options options;
    nerivade::tools::SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());
    // "mp": the multi-ping extension instead; "sc": the sediment
    // classification alone.
    const bool multiPing = std::string(std::getenv("VANTU_DF_CHILD")) == "mp";
    const bool sediment = std::string(std::getenv("VANTU_DF_CHILD")) == "sc";
    WriteVantuSettings("Config=DYL\nMultiPing=" + std::to_string(sediment ? 0 : multiPing ? 1 : 2)
                           + "\nSedimentClassification=" + std::to_string(sediment ? 1 : 0),
                       sonar.CommandPort(), sonar.DataPort())
        << "[DynamicFocus]\nSubsystem=21\nBlendingMode=5\n"
        << "[SedClass]\nBands=4\n";
    platform::process::MessageBoxRecorder boxes;
    {
        CVantuApp::Services services;
        services.findExtension = FindCompiledExtension;
        CVantuApp app(services);
        ASSERT_TRUE(app.InitInstance());
        const auto& registered = ApplicationModules::Instance().Extensions();
        ASSERT_EQ(registered.size(), 1u);
        CfgSheet* sheet = DisplaysManager::Instance().GetCfgSheet();
        ASSERT_NE(sheet, nullptr);
        if (sediment) {
            // Its tab, once shown, holds the settings loaded.
            EXPECT_EQ(registered[0], &SedClassIF::Instance());
            SedClassCfg* page = SedClassWindows::Instance().CfgPage();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(sheet->GetTabCaption(sheet->GetPageCount() - 2), "Sed Class");
            EXPECT_EQ(sheet->GetTabCaption(sheet->GetPageCount() - 1), "Sed Class Graphs");
            sheet->ShowWindow(SW_SHOW);
            EXPECT_EQ(sheet->SelectPageByCaption("Sed Class"), 1);
            EXPECT_TRUE(Application::PumpUntil([&] { return page->GetDlgItemText(SedClassCfg::IdBands) == "4"; },
                                               std::chrono::seconds(30)));
            DialogDriver(*app.MainFrame()).Close();
            EXPECT_TRUE(app.ExitDone());
            return;
        }
        if (multiPing) {
            // Its tab, once shown, asks the sonar for the calibration.
            EXPECT_EQ(registered[0], &MPExtensionIF::Instance());
            ASSERT_NE(MPExtensionIF::Instance().Page(), nullptr);
            EXPECT_EQ(sheet->GetTabCaption(sheet->GetPageCount() - 1), "MultiPing");
            sheet->ShowWindow(SW_SHOW);
            EXPECT_EQ(sheet->SelectPageByCaption("MultiPing"), 1);
            const auto queries = [&] {
                int n = 0;
                for (const auto& c : sonar.Commands())
                    n += c.type == MPMessageHandler::CalibrationMessage && c.commandType == 1 && c.subsystem == 20;
                return n;
            };
            EXPECT_TRUE(Application::PumpUntil([&] { return queries() > 0; }, std::chrono::seconds(30)))
                << sonar.CommandSummary();
            DialogDriver(*app.MainFrame()).Close();
            EXPECT_TRUE(app.ExitDone());
            return;
        }
        EXPECT_EQ(registered[0], &DFExtensionIF::Instance());
        EXPECT_EQ(DFExtensionIF::Instance().BlendingMode, 5);
        ASSERT_NE(DFExtensionIF::Instance().Page(), nullptr);
        EXPECT_EQ(sheet->GetTabCaption(sheet->GetPageCount() - 1), "Dynamic Focus");
        // The sheet's own timer sends the mode once the command link is up.
        const auto modes = [&] {
            std::vector<int> found;
            for (const auto& c : sonar.Commands())
                if (c.type == DFExtensionIF::ModeMessage && c.subsystem == 21 && c.payload.size() == 4)
                    found.push_back(c.payload[0] | c.payload[1] << 8 | c.payload[2] << 16 | c.payload[3] << 24);
            return found;
        };
        EXPECT_TRUE(Application::PumpUntil([&] { return !modes().empty(); }, std::chrono::seconds(30)))
            << sonar.CommandSummary();
        EXPECT_EQ(modes(), std::vector<int>{5});
        DialogDriver(*app.MainFrame()).Close();
        EXPECT_TRUE(app.ExitDone());
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(platform::profile::GetPrivateProfileString("DynamicFocus", "BlendingMode", "",
                                                         (run / "VantuDefaults.Qnf").string()),
              "5");
}

// Runs the child with the extension named by `which`; its exit status.
std::optional<int> RunChild(const char* which)
{
    return RunChildTest("vantu_extensions_windows_tests", "DynamicFocusStartUp.Child", "VANTU_DF_CHILD", which);
}

TEST(DynamicFocusStartUp, MultiPingTwoSendsTheModeToTheSonar)
{
    if (std::getenv("VANTU_DF_CHILD"))
        GTEST_SKIP();
    EXPECT_EQ(RunChild("df"), std::optional<int>(0));
}

TEST(DynamicFocusStartUp, SedimentClassificationAddsItsTab)
{
    if (std::getenv("VANTU_DF_CHILD"))
        GTEST_SKIP();
    EXPECT_EQ(RunChild("sc"), std::optional<int>(0));
}

TEST(DynamicFocusStartUp, MultiPingOneAsksForTheCalibration)
{
    if (std::getenv("VANTU_DF_CHILD"))
        GTEST_SKIP();
    EXPECT_EQ(RunChild("mp"), std::optional<int>(0));
}

} // namespace
} // namespace vantu::test
