// NerivadeSetup as a new user meets it: started as its main() starts it, on
// a 1280 x 1024 screen, in a folder holding a playback system's files; every
// window of the wizard taken with its "Next >" button, the folders it offers
// made with "Yes", until "Finish"; each window shown with a size, and the
// settings files written at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/process/Program.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/TestPrograms.h"
#include "platform/ui/Application.h"
#include "platform/ui/scenario/Scenario.h"
#include "setup/windows/CNerivadeSetupApp.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

TEST(NerivadeSetupScenario, EveryPageToFinish)
{
    const platform::testing::WorkingFolder folder("setup-scenario");
    std::ofstream("systemType.ncf") << "33";  // playback
    std::ofstream("NerivadeDefaults.Qnf") << "[Storage]\nRecordDir=.\\sonar\n[General]\nPallantPort=0\n";
    std::ofstream("NerivadeLastUsed.Qnf") << "[Storage]\nRecordDir=.\\mine\n";

    // As main() does it.
    int argc = 1;
    char name[] = "NerivadeSetup";
    char* argv[] = {name, nullptr};
    platform::ui::Application framework(argc, argv, "NerivadeSetup");
    sc::ClickThrough person({"Finish", "Yes", "Next >"});
    CNerivadeSetupApp app;
    app.InitInstance();

    const auto steps = person.Steps();
    for (const auto& step : steps) {
        EXPECT_TRUE(step.window.visible) << step.window.title;
        EXPECT_GT(step.window.width, 0) << step.window.title;
        EXPECT_GT(step.window.height, 0) << step.window.title;
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().button, "Next >");
    EXPECT_EQ(steps.back().button, "Finish");

    // Finishing keeps the operator's old settings beside the new ones.
    EXPECT_TRUE(fs::exists("NerivadeLastUsed.Qnf.old"));
    EXPECT_TRUE(fs::exists("NerivadeLastUsed.Qnf"));
    EXPECT_TRUE(fs::exists("target.ini"));
}

// The system's request to end (SIGTERM) taken as the wizard's own exit,
// through the program itself: it ends with status 0 as cancelled, and the
// operator's settings stay as they were.
TEST(NerivadeSetupProgram, TheRequestToEndCancelsTheWizard)
{
    namespace pp = platform::process;
    platform::testing::TestFolder folder("setup-end");
    fs::current_path(folder.Path());
    std::ofstream("systemType.ncf") << "33";
    std::ofstream("NerivadeDefaults.Qnf") << "[Storage]\nRecordDir=.\\sonar\n";
    const std::string mine = "[Storage]\nRecordDir=.\\mine\n";
    std::ofstream("NerivadeLastUsed.Qnf") << mine;

    const auto id = pp::StartProgram(NERIVADESETUP_PROGRAM);
    fs::current_path(platform::testing::ProcessFolder());
    ASSERT_TRUE(id);
    // Asked to end whatever happens, so that no program outlives the test.
    const bool caught = platform::testing::WaitUntilTerminationIsCaught(*id, 30s);
    pp::AskProgramToEnd(*id);
    const auto status = pp::WaitForProgram(*id, 60s);
    ASSERT_TRUE(caught) << "SIGTERM is not caught";
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 0);
    std::stringstream kept;
    kept << std::ifstream(folder / "NerivadeLastUsed.Qnf").rdbuf();
    EXPECT_EQ(kept.str(), mine);
    EXPECT_FALSE(fs::exists(folder / "NerivadeLastUsed.Qnf.setup"));
    EXPECT_FALSE(fs::exists(folder / "target.ini"));
}

} // namespace
} // namespace setup
