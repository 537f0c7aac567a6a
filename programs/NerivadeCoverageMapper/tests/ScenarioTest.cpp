// NerivadeCoverageMapper as an operator meets it: started as its main()
// starts it, on a 1280 x 1024 screen, its links pointed at ports of the
// test's own; every command of every menu opened in turn through the menu
// and closed again; then File > Exit, which writes its settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "coveragemapper/windows/CNerivadeCoverageMapperApp.h"
#include "platform/profile/Profile.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/TestPorts.h"
#include "platform/ui/Application.h"
#include "platform/ui/scenario/Scenario.h"

namespace coveragemapper {
namespace {

namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

TEST(CoverageMapperScenario, EveryMenuCommandThenExit)
{
    const platform::testing::WorkingFolder folder("mapper-scenario");
    // Its links' peers are not there, and no other test's server answers
    // in their place.
    const platform::testing::RefusingPort absent[3];
    const std::vector<int> ports = {absent[0].Port(), absent[1].Port(), absent[2].Port()};
    std::ofstream("coverage.ini") << "[TopsideSocket]\nPort=" << ports[0] << "\n[TopsideSocket2]\nPort=" << ports[1]
                                  << "\n[TargetSocket]\nPort=" << ports[2] << "\n";

    // As main() does it.
    int argc = 1;
    char name[] = "NerivadeCoverageMapper";
    char* argv[] = {name, nullptr};
    platform::ui::Application framework(argc, argv, "NerivadeCoverageMapper");
    CNerivadeCoverageMapperApp app;
    ASSERT_TRUE(app.InitInstance());

    bool exited = false;
    sc::ScheduleEveryCommandThenExit("File > Exit", 2s, true, exited, {},
                                     [] { EXPECT_TRUE(sc::SaveMenuPicture("View", "coveragemapper-view-menu.png")); });
    framework.Run();
    app.ExitInstance();

    EXPECT_TRUE(exited);
    const std::string saved = (folder.Path() / "coverage.ini").string();
    EXPECT_NE(platform::profile::GetPrivateProfileString("Main", "Zoom", "", saved), "");
    EXPECT_EQ(platform::profile::GetPrivateProfileString("TargetSocket", "Port", "", saved), std::to_string(ports[2]));
}

} // namespace
} // namespace coveragemapper
