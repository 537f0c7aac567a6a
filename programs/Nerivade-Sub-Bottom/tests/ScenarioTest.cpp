// Nerivade-Sub-Bottom as an operator meets it: started as its main() starts
// it, on a 1280 x 1024 screen, against the fixture sonar as a sub-bottom
// profiler on loopback; every command of every menu opened in turn through
// the menu and closed again; then File > Exit / Save Settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/windows/pages/tests/ScriptedChooser.h"
#include "display/waterfall/windows/CChildFrameWaterfall.h"
#include "display/waterfall/windows/ScopeView.h"
#include "platform/profile/Profile.h"
#include "platform/testing/TestFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Document.h"
#include "platform/ui/MdiFrameWindow.h"
#include "platform/ui/scenario/Scenario.h"
#include "recording/tests/SegyTestFiles.h"
#include "subbottom/windows/CMainFrame.h"
#include "subbottom/windows/CfgSonar.h"
#include "subbottom/windows/SetupSheet.h"
#include "subbottom/windows/SubBottomResources.h"
#include "subbottom/windows/SubBottomTopsideApp.h"
#include "tools/SeafloorSonar.h"
#include "tools/SonarLinkSettings.h"
#include "platform/testing/Wait.h"

namespace subbottom {
namespace {

namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

// The program in a working folder of the test's own, against the fixture
// sonar as a sub-bottom profiler on loopback.
class SubBottomScenario : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sonar.Running()); }

    // The settings file the program starts from: the links to the sonar,
    // then `sections`.
    void WriteSettings(const std::string& sections = "") const
    {
        std::ofstream("NerivadeSBPLastUsed.Qnf") << nerivade::tools::SonarLinkSettings(sonar) << sections;
    }
    // As main() does it: the window framework, then the program's start-up.
    bool Start()
    {
        framework = std::make_unique<platform::ui::Application>(argc, argv, "Nerivade-Sub-Bottom");
        app = std::make_unique<SubBottomTopsideApp>();
        return app->InitInstance();
    }

    const platform::testing::WorkingFolder folder{"subbottom-scenario"};
    nerivade::tools::SeafloorSonar sonar{nerivade::tools::SubBottomProfiler(10, 800)};
    int argc = 1;
    char name[20] = "Nerivade-Sub-Bottom";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<platform::ui::Application> framework;
    std::unique_ptr<SubBottomTopsideApp> app;
};
using SubBottomProgram = SubBottomScenario;

TEST_F(SubBottomScenario, EveryMenuCommandThenExit)
{
    WriteSettings();
    ASSERT_TRUE(Start());

    // The display window: a waterfall beside its scope on every display's
    // row, the strip chart above them, all on the one sub-bottom document.
    int rows = 0;
    const auto displayWindows = [&] {
        const std::vector<platform::ui::MdiChildWindow*> children = app->MainFrame()->GetChildren();
        ASSERT_FALSE(children.empty());
        for (platform::ui::MdiChildWindow* child : children) {
            auto* window = dynamic_cast<vantu::CChildFrameWaterfall*>(child->GetView());
            ASSERT_NE(window, nullptr) << "a display window is the shared display frame";
            ASSERT_GT(window->WaterfallCount(), 0);
            for (int i = 0; i < window->WaterfallCount(); ++i) {
                ASSERT_NE(window->Waterfall(i), nullptr);
                ASSERT_NE(window->Scope(i), nullptr) << "row " << i;
                EXPECT_TRUE(window->Waterfall(i)->IsWindowVisible());
                EXPECT_TRUE(window->Scope(i)->IsWindowVisible());
                EXPECT_GT(window->Scope(i)->GetClientRect().Width(), 0);
                EXPECT_EQ(window->Waterfall(i)->Display(), window->Scope(i)->Display());
                ++rows;
            }
            EXPECT_NE(window->Plot(), nullptr) << "the default layout has a plot row";
            ASSERT_NE(child->GetDocument(), nullptr);
            EXPECT_EQ(child->GetDocument()->GetTitle(), "Subbottom Real-Time Channel 0");
        }
    };
    bool exited = false;
    sc::ScheduleEveryCommandThenExit("File > Exit / Save Settings", 3s, true, exited, displayWindows,
                                     [] { EXPECT_TRUE(sc::SaveMenuPicture("View", "subbottom-view-menu.png")); });
    framework->Run();
    app->ExitInstance();

    EXPECT_TRUE(exited);
    // NumSplits0 4 with its plot row: displays 0, 1 and 2.
    EXPECT_EQ(rows, 3);
    const std::string saved = (folder.Path() / "NerivadeSBPLastUsed.Qnf").string();
    EXPECT_EQ(platform::profile::GetPrivateProfileString("MessageSonarData", "Port", "", saved),
              std::to_string(sonar.DataPort()));
    EXPECT_GT(platform::profile::GetPrivateProfileSectionNames(saved).size(), 3u);
}

// The values in effect are the ones saved: a configuration loaded over the
// current one (File > Load Configuration), Sonar > Control Panel opened on
// it, then File > Exit / Save Settings.
TEST_F(SubBottomProgram, TheExitSavesTheLoadedDepth)
{
    std::ofstream("VantuConfig.ini") << "[VantuConfig]\nMultiPingSB=1\n";
    WriteSettings("[SBSonar0]\nADCDepth=300.000000\n");
    std::ofstream("survey.Qnf") << nerivade::tools::SonarLinkSettings(sonar) << "[SBSonar0]\nADCDepth=250.000000\n";
    auto chooser = std::make_shared<vantu::test::ScriptedChooser>();
    chooser->answer = platform::ui::FileDialogResult{folder.Path().string(), {"survey.Qnf"}};
    const auto previous = platform::ui::SetChoosers(chooser);

    ASSERT_TRUE(Start());
    bool shown = false;
    platform::ui::Application::PostToUiThread([&] {
        CMainFrame* frame = app->MainFrame();
        frame->SendCommand(ID_LOAD_CONFIGURATION);
        frame->SendCommand(ID_CONTROL_PANEL);
        shown = platform::ui::Application::PumpUntil(
            [&] {
                auto* page = frame->GetSetupSheet() ? frame->GetSetupSheet()->FindPage<CfgSonar>() : nullptr;
                return page && page->HasWindow() && page->IsWindowVisible()
                       && page->GetDlgItemText(CfgSonar::IdDepth) == "250";
            },
            platform::testing::kEventBound);
        frame->SendCommand(ID_APP_EXIT);
    });
    framework->Run();
    app->ExitInstance();
    platform::ui::SetChoosers(previous);
    EXPECT_TRUE(shown);
    EXPECT_EQ(platform::profile::GetPrivateProfileString("SBSonar0", "ADCDepth", "",
                                                         (folder.Path() / "NerivadeSBPLastUsed.Qnf").string()),
              "250.000000");
}

// A SEG-Y file the player refuses: the running program's Playback page
// says why, with the file's name, and the program goes on.
TEST_F(SubBottomScenario, ARefusedRecordingSaysWhyOnThePlaybackPage)
{
    nerivade::test::SegyTestLayout layout;
    layout.format = 3;
    const std::vector<std::uint8_t> bytes = nerivade::test::SegyTestFile(layout);
    std::ofstream("integers.sgy", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    WriteSettings("[Storage]\nPlaybackDir=" + folder.Path().string() + "\nPlaybackFile=integers.sgy\n");
    ASSERT_TRUE(Start());

    bool told = false, exited = false;
    sc::RunScript([&] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        sc::Pump(1s);
        EXPECT_TRUE(sc::Choose("Sonar > Playback / Pause"));
        sc::Pump(500ms);
        EXPECT_TRUE(sc::Choose("Sonar > Control Panel..."));
        EXPECT_TRUE(sc::ChooseTab("Playback"));
        told = sc::WaitForText("integers.sgy: SEG-Y sample format 3 (16-bit integers) cannot be played", 30s);
        EXPECT_TRUE(sc::Responsive());
        exited = sc::Finish("File > Exit / Save Settings");
    });
    framework->Run();
    app->ExitInstance();
    EXPECT_TRUE(told);
    EXPECT_TRUE(exited);
}

} // namespace
} // namespace subbottom
