// Nerivade-Sub-Bottom as an operator meets it: started as its main() starts
// it, on a 1280 x 1024 screen, against the fixture sonar as a sub-bottom
// profiler on loopback; every command of every menu opened in turn through
// the menu and closed again; then File > Exit / Save Settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/profile/Profile.h"
#include "platform/testing/TestFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/scenario/Scenario.h"
#include "subbottom/windows/SubBottomTopsideApp.h"
#include "tools/SeafloorSonar.h"

namespace subbottom {
namespace {

namespace fs = std::filesystem;
namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

TEST(SubBottomScenario, EveryMenuCommandThenExit)
{
    platform::testing::TestFolder folder("subbottom-scenario");
    fs::current_path(folder.Path());
    nerivade::tools::SeafloorSonar::Options options;
    options.sideScan = false;
    options.pingsPerSecond = 10;
    options.samples = 800;
    nerivade::tools::SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());
    std::ofstream("NerivadeSBPLastUsed.Qnf")
        << "[Message]\nEnableNetworkIO=1\n[MessageSonarCommand]\nHostName=127.0.0.1\nPort=" << sonar.CommandPort()
        << "\n[MessageSonarData]\nHostName=127.0.0.1\nPort=" << sonar.DataPort() << "\n";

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

} // namespace
} // namespace subbottom
