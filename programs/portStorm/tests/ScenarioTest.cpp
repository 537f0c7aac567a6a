// portStorm as an engineer meets it: started as its main() starts it, on a
// 1280 x 1024 screen, in a folder of its own whose "portStorm.ini" names
// free ports; its system menu's About opened and closed, a server made
// with a click, and the program left with Save and Exit, which
// writes the settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/profile/Profile.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/TestPorts.h"
#include "platform/ui/Application.h"
#include "platform/ui/scenario/Scenario.h"
#include "utilities/windows/SocketLoadTestDlg.h"

namespace utilities {
namespace {

namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

TEST(PortStormScenario, AboutServerClientAndSaveAndExit)
{
    const platform::testing::WorkingFolder folder("portstorm-scenario");
    const int port = platform::testing::UnusedPorts(1).front();
    std::ofstream("portStorm.ini") << "[Main]\nServer=127.0.0.1\nClient=127.0.0.1\nSocketServer=" << port
                                   << "\nSocketClient=" << port << "\n";

    // As main() does it.
    int argc = 1;
    char name[] = "portStorm";
    char* argv[] = {name, nullptr};
    platform::ui::Application framework(argc, argv, "portStorm");
    SocketLoadTestDlg dlg;
    sc::RunScript([&] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        sc::ExpectMainWindowAndViews();
        EXPECT_EQ(sc::ExpectEveryMenuCommand({}), std::vector<std::string>{"System > About portStorm..."});
        EXPECT_TRUE(sc::SaveMenuPicture("Context", "portstorm-context-menu.png"));
        EXPECT_EQ(sc::OpenFromContextMenu("About portStorm...").opened.size(), 1u);  // the same entries as the system menu
        ASSERT_TRUE(sc::Click("Create Server"));
        sc::Pump(1s);
        EXPECT_TRUE(sc::Responsive());
        EXPECT_TRUE(sc::CloseMainDialog("Save and Exit"));
    });
    dlg.DoModal();

    const std::string saved = (folder.Path() / "portStorm.ini").string();
    EXPECT_EQ(platform::profile::GetPrivateProfileString("Main", "SocketServer", "", saved), std::to_string(port));
    EXPECT_NE(platform::profile::GetPrivateProfileString("Main", "BroadcastMessageSize", "", saved), "");
}

} // namespace
} // namespace utilities
