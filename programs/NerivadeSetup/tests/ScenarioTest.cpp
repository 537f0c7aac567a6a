// NerivadeSetup as a new user meets it: started as its main() starts it, on
// a 1280 x 1024 screen, in a folder holding a playback system's files; every
// window of the wizard taken with its "Next >" button, the folders it offers
// made with "Yes", until "Finish"; each window shown with a size, and the
// settings files written at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/TestFolder.h"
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
    platform::testing::TestFolder folder("setup-scenario");
    fs::current_path(folder.Path());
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
    fs::current_path(platform::testing::ProcessFolder());
}

} // namespace
} // namespace setup
