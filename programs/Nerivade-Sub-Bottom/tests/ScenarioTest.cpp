// Nerivade-Sub-Bottom as an operator meets it: started as its main() starts
// it, on a 1280 x 1024 screen, against the fixture sonar as a sub-bottom
// profiler on loopback; every command of every menu opened in turn through
// the menu and closed again; then File > Exit / Save Settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/windows/pages/tests/ScriptedChooser.h"
#include "platform/profile/Profile.h"
#include "platform/testing/TestFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/scenario/Scenario.h"
#include "subbottom/windows/CMainFrame.h"
#include "subbottom/windows/CfgSonar.h"
#include "subbottom/windows/SetupSheet.h"
#include "subbottom/windows/SubBottomResources.h"
#include "subbottom/windows/SubBottomTopsideApp.h"
#include "tools/SeafloorSonar.h"

namespace subbottom {
namespace {

namespace fs = std::filesystem;
namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

// The fixture sonar as a sub-bottom profiler on loopback.
nerivade::tools::SeafloorSonar::Options SubBottomSonar()
{
    nerivade::tools::SeafloorSonar::Options options;
    options.sideScan = false;
    options.pingsPerSecond = 10;
    options.samples = 800;
    return options;
}

// The settings file's links to it.
std::string SonarLinks(const nerivade::tools::SeafloorSonar& sonar)
{
    return "[Message]\nEnableNetworkIO=1\n[MessageSonarCommand]\nHostName=127.0.0.1\nPort="
           + std::to_string(sonar.CommandPort()) + "\n[MessageSonarData]\nHostName=127.0.0.1\nPort="
           + std::to_string(sonar.DataPort()) + "\n";
}

TEST(SubBottomScenario, EveryMenuCommandThenExit)
{
    platform::testing::TestFolder folder("subbottom-scenario");
    fs::current_path(folder.Path());
    nerivade::tools::SeafloorSonar sonar(SubBottomSonar());
    ASSERT_TRUE(sonar.Running());
    std::ofstream("NerivadeSBPLastUsed.Qnf") << SonarLinks(sonar);

    // As main() does it.
    int argc = 1;
    char name[] = "Nerivade-Sub-Bottom";
    char* argv[] = {name, nullptr};
    platform::ui::Application framework(argc, argv, "Nerivade-Sub-Bottom");
    SubBottomTopsideApp app;
    ASSERT_TRUE(app.InitInstance());

    bool exited = false;
    sc::ScheduleEveryCommandThenExit("File > Exit / Save Settings", 3s, true, exited);
    framework.Run();
    app.ExitInstance();

    EXPECT_TRUE(exited);
    const std::string saved = (folder.Path() / "NerivadeSBPLastUsed.Qnf").string();
    EXPECT_EQ(platform::profile::GetPrivateProfileString("MessageSonarData", "Port", "", saved),
              std::to_string(sonar.DataPort()));
    EXPECT_GT(platform::profile::GetPrivateProfileSectionNames(saved).size(), 3u);
    fs::current_path(platform::testing::ProcessFolder());
}

// The values in effect are the ones saved: a configuration loaded over the
// current one (File > Load Configuration), Sonar > Control Panel opened on
// it, then File > Exit / Save Settings.
TEST(SubBottomProgram, TheExitSavesTheLoadedDepth)
{
    platform::testing::TestFolder folder("subbottom-load-exit");
    fs::current_path(folder.Path());
    nerivade::tools::SeafloorSonar sonar(SubBottomSonar());
    ASSERT_TRUE(sonar.Running());
    const std::string links = SonarLinks(sonar);
    std::ofstream("VantuConfig.ini") << "[VantuConfig]\nMultiPingSB=1\n";
    std::ofstream("NerivadeSBPLastUsed.Qnf") << links << "[SBSonar0]\nADCDepth=300.000000\n";
    std::ofstream("survey.Qnf") << links << "[SBSonar0]\nADCDepth=250.000000\n";
    auto chooser = std::make_shared<vantu::test::ScriptedChooser>();
    chooser->answer = platform::ui::FileDialogResult{folder.Path().string(), {"survey.Qnf"}};
    const auto previous = platform::ui::SetChoosers(chooser);

    int argc = 1;
    char name[] = "Nerivade-Sub-Bottom";
    char* argv[] = {name, nullptr};
    platform::ui::Application framework(argc, argv, "Nerivade-Sub-Bottom");
    SubBottomTopsideApp app;
    ASSERT_TRUE(app.InitInstance());
    bool shown = false;
    platform::ui::Application::PostToUiThread([&] {
        CMainFrame* frame = app.MainFrame();
        frame->SendCommand(ID_LOAD_CONFIGURATION);
        frame->SendCommand(ID_CONTROL_PANEL);
        shown = platform::ui::Application::PumpUntil(
            [&] {
                auto* page = frame->GetSetupSheet() ? frame->GetSetupSheet()->FindPage<CfgSonar>() : nullptr;
                return page && page->HasWindow() && page->IsWindowVisible()
                       && page->GetDlgItemText(CfgSonar::IdDepth) == "250";
            },
            10s);
        frame->SendCommand(ID_APP_EXIT);
    });
    framework.Run();
    app.ExitInstance();
    platform::ui::SetChoosers(previous);
    EXPECT_TRUE(shown);
    EXPECT_EQ(platform::profile::GetPrivateProfileString("SBSonar0", "ADCDepth", "",
                                                         (folder.Path() / "NerivadeSBPLastUsed.Qnf").string()),
              "250.000000");
    fs::current_path(platform::testing::ProcessFolder());
}

} // namespace
} // namespace subbottom
