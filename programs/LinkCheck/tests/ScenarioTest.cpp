// LinkCheck as an engineer meets it: started as its main() starts it, on a
// 1280 x 1024 screen, COM1 and COM2 joined by a null-modem cable of two
// pseudo-terminals; its system menu's About opened and closed, the test run
// with a click, and the program left with Exit.
#include <gtest/gtest.h>

#include "platform/serial/ComPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "platform/ui/Application.h"
#include "platform/ui/scenario/Scenario.h"
#include "utilities/tests/SerialBridge.h"
#include "utilities/windows/SerialPairTestDlg.h"

namespace utilities {
namespace {

namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

TEST(LinkCheckScenario, AboutRunTestAndExit)
{
    serialtest::PtyPair a;
    serialtest::PtyPair b;
    ASSERT_TRUE(a.Valid() && b.Valid());
    serialtest::Bridge cable(a, b);
    platform::serial::SetComPortDevice(1, a.SlavePath());
    platform::serial::SetComPortDevice(2, b.SlavePath());

    // As main() does it.
    int argc = 1;
    char name[] = "LinkCheck";
    char* argv[] = {name, nullptr};
    platform::ui::Application framework(argc, argv, "LinkCheck");
    SerialPairTestDlg dlg;
    sc::RunScript([&] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        sc::ExpectMainWindowAndViews();
        EXPECT_EQ(sc::ExpectEveryMenuCommand({}), std::vector<std::string>{"System > About LinkCheck..."});
        EXPECT_TRUE(sc::SaveMenuPicture("Context", "linkcheck-context-menu.png"));
        EXPECT_EQ(sc::OpenFromContextMenu("About LinkCheck...").opened.size(), 1u);  // the same entries as the system menu
        ASSERT_TRUE(sc::Click("Run Test"));
        EXPECT_TRUE(sc::WaitForText("Test Passed", 30s));
        EXPECT_TRUE(sc::Responsive());
        EXPECT_TRUE(sc::CloseMainDialog("Exit"));
    });
    dlg.DoModal();
    for (int n : {1, 2}) platform::serial::SetComPortDevice(n, "");
}

} // namespace
} // namespace utilities
