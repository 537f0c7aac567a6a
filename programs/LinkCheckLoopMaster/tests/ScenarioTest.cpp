// LinkCheckLoopMaster as an engineer meets it: started as its main() starts
// it, on a 1280 x 1024 screen, COM3 a pseudo-terminal whose far end echoes
// (a loop-back plug); its system menu's About opened and closed, port 3
// typed and the test started at once with a click of the mouse, stopped with
// another, and the program left with Exit.
#include <gtest/gtest.h>

#include "platform/serial/ComPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/scenario/Scenario.h"
#include "utilities/tests/SerialBridge.h"
#include "utilities/windows/SerialLoopTestDlg.h"

namespace utilities {
namespace {

namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

TEST(LinkCheckLoopMasterScenario, AboutRunStopAndExit)
{
    serialtest::PtyPair line;
    ASSERT_TRUE(line.Valid());
    serialtest::Bridge plug(line, line);
    platform::serial::SetComPortDevice(3, line.SlavePath());

    // As main() does it.
    int argc = 1;
    char name[] = "LinkCheckLoopMaster";
    char* argv[] = {name, nullptr};
    platform::ui::Application framework(argc, argv, "LinkCheckLoopMaster");
    SerialLoopTestDlg dlg;
    sc::RunScript([&] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        sc::ExpectMainWindowAndViews();
        EXPECT_EQ(sc::ExpectEveryMenuCommand({}), std::vector<std::string>{"System > About LinkCheckLoopMaster..."});
        EXPECT_TRUE(sc::SaveMenuPicture("Context", "linkcheckloopmaster-context-menu.png"));
        EXPECT_EQ(sc::OpenFromContextMenu("About LinkCheckLoopMaster...").opened.size(), 1u);  // the same entries as the system menu
        platform::ui::DialogDriver(dlg).Retype(SerialLoopTestDlg::IDC_PORT, "3");
        ASSERT_TRUE(sc::Click("Run Test"));  // the focus still in the edit
        EXPECT_TRUE(sc::WaitForText("Looped Successfully", 30s));
        ASSERT_TRUE(sc::Click("Stop Test"));
        EXPECT_TRUE(sc::WaitForText("Test Passed", 30s));
        EXPECT_TRUE(sc::Responsive());
        EXPECT_TRUE(sc::CloseMainDialog("Exit"));
    });
    dlg.DoModal();
    platform::serial::SetComPortDevice(3, "");
}

} // namespace
} // namespace utilities
