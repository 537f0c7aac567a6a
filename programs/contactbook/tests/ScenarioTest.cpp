// contactbook as an operator meets it: started as its main() starts it, on a
// 1280 x 1024 screen, its links on ports of the test's own; every command of
// every menu of its main dialog opened in turn through the menu and closed
// again; then File > Exit, which writes its settings and window place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "contactbook/windows/CContactbookApp.h"
#include "core/NetworkSettings.h"
#include "platform/profile/Profile.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/TestPorts.h"
#include "platform/ui/Application.h"
#include "platform/ui/scenario/Scenario.h"

namespace contactbook {
namespace {

namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

TEST(ContactbookScenario, EveryMenuCommandThenExit)
{
    const platform::testing::WorkingFolder folder("contactbook-scenario");
    nerivade::NetworkSettings::SetListenAddress("127.0.0.1");
    // No topside (and no other test's server in its place); the coverage
    // server's port.
    const platform::testing::RefusingPort topside;
    const std::vector<int> ports = {topside.Port(), platform::testing::UnusedPorts(1).front()};
    std::ofstream("target.ini") << "[MAIN]\nTOPSIDE=127.0.0.1\nPort=" << ports[0] << "\n[COVERAGE]\nPort=" << ports[1]
                                << "\n";

    // As main() does it: the main dialog lasts the whole run.
    int argc = 1;
    char name[] = "contactbook";
    char* argv[] = {name, nullptr};
    platform::ui::Application framework(argc, argv, "contactbook");
    CContactbookApp app;
    bool exited = false;
    sc::ScheduleEveryCommandThenExit("File > Exit", 1s, false, exited, [] {
        // The View menu once its commands have run, a window or two showing.
        EXPECT_TRUE(sc::Choose("View > Measurements"));
        EXPECT_TRUE(sc::Responsive());
        EXPECT_TRUE(sc::SaveMenuPicture("View", "contactbook-view-menu.png"));
    });
    EXPECT_EQ(app.InitInstance(), 0);

    EXPECT_TRUE(exited);
    const std::string saved = (folder.Path() / "target.ini").string();
    EXPECT_FALSE(platform::profile::GetPrivateProfileSection("MainPosition", saved).empty());
    EXPECT_FALSE(platform::profile::GetPrivateProfileSection("Main", saved).empty());
}

} // namespace
} // namespace contactbook
