// The engineer's tools under a window manager: openbox on a virtual X display
// of the test's own (scripts/under-window-manager.sh starts both and runs one
// test in each process, as each program's main makes its application). The
// window manager keeps Alt+Space for its own window menu, so each tool's
// about box opens from the tool's own context menu; a port typed and Enter
// runs the serial tests; WaitLaunch's error box is wide enough for its title.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/serial/ComPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "platform/testing/TestFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/Messages.h"
#include "platform/ui/scenario/Scenario.h"
#include "utilities/DelayedLaunch.h"
#include "utilities/tests/SerialBridge.h"
#include "utilities/windows/SerialLoopTestDlg.h"
#include "utilities/windows/SerialPairTestDlg.h"
#include "utilities/windows/SocketLoadTestDlg.h"

namespace utilities {
namespace {

namespace sc = platform::ui::scenario;
namespace ui = platform::ui;
using namespace std::chrono_literals;

// The program's application object, as its main() makes it.
struct Program {
    explicit Program(const char* programName) : name(programName), argv{name.data(), nullptr}, framework(argc, argv.data(), programName) {}
    std::string name;
    int argc = 1;
    std::array<char*, 2> argv;
    ui::Application framework;
};

// The about box opened from the main window's context menu, shown, and
// closed as a person closes it.
void AboutFromContextMenu(const std::string& entry, const std::string& title)
{
    const sc::Outcome about = sc::OpenFromContextMenu(entry);
    ASSERT_TRUE(about.enabled) << entry;
    ASSERT_EQ(about.opened.size(), 1u) << entry;
    EXPECT_EQ(about.opened[0].title, title);
    EXPECT_TRUE(about.opened[0].visible);
    EXPECT_GT(about.opened[0].width, 0);
    EXPECT_TRUE(about.allClosed) << about.closedWith;
}

TEST(ToolsUnderAWindowManager, LinkCheckLoopMaster)
{
    serialtest::PtyPair line;
    ASSERT_TRUE(line.Valid());
    serialtest::Bridge plug(line, line);
    platform::serial::SetComPortDevice(3, line.SlavePath());
    Program p("LinkCheckLoopMaster");
    SerialLoopTestDlg dlg;
    sc::RunScript([&] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        AboutFromContextMenu("About LinkCheckLoopMaster...", "About LinkCheck");
        ui::DialogDriver drive(dlg);
        drive.Retype(SerialLoopTestDlg::IDC_PORT, "3");
        drive.PressKey(SerialLoopTestDlg::IDC_PORT, ui::VK_RETURN);
        EXPECT_TRUE(sc::WaitForText("Looped Successfully", 30s));
        ASSERT_TRUE(sc::Click("Stop Test"));
        EXPECT_TRUE(sc::WaitForText("Test Passed", 30s));
        EXPECT_TRUE(sc::CloseMainDialog("Exit"));
    });
    dlg.DoModal();
    platform::serial::SetComPortDevice(3, "");
}

TEST(ToolsUnderAWindowManager, LinkCheck)
{
    serialtest::PtyPair a;
    serialtest::PtyPair b;
    ASSERT_TRUE(a.Valid() && b.Valid());
    serialtest::Bridge cable(a, b);
    platform::serial::SetComPortDevice(3, a.SlavePath());
    platform::serial::SetComPortDevice(5, b.SlavePath());
    Program p("LinkCheck");
    SerialPairTestDlg dlg;
    sc::RunScript([&] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        AboutFromContextMenu("About LinkCheck...", "About LinkCheck");
        ui::DialogDriver drive(dlg);
        drive.Retype(SerialPairTestDlg::IDC_FIRST_PORT, "3");
        drive.Retype(SerialPairTestDlg::IDC_SECOND_PORT, "5");
        drive.PressKey(SerialPairTestDlg::IDC_SECOND_PORT, ui::VK_RETURN);
        EXPECT_TRUE(sc::WaitForText("Test Passed", 30s));
        EXPECT_TRUE(sc::CloseMainDialog("Exit"));
    });
    dlg.DoModal();
    for (int n : {3, 5}) platform::serial::SetComPortDevice(n, "");
}

TEST(ToolsUnderAWindowManager, portStorm)
{
    platform::testing::TestFolder folder("portstorm-window-manager");
    Program p("portStorm");
    SocketLoadTestDlg dlg;
    sc::RunScript([&] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        AboutFromContextMenu("About portStorm...", "About portStorm");
        EXPECT_TRUE(sc::CloseMainDialog());
    });
    dlg.DoModal();
}

TEST(ToolsUnderAWindowManager, WaitLaunch)
{
    Program p("WaitLaunch");
    int boxWidth = 0;
    int titleWidth = 0;
    sc::RunScript([&] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QFont bold = QApplication::font();
        bold.setBold(true);
        titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        boxWidth = box->width();
        EXPECT_TRUE(sc::CloseMainDialog());
    });
    EXPECT_EQ(DelayedLaunchMain(QuoteCommandWord("WaitLaunch") + " 0 /nonexistent/x"), 1);
    // Room for the title beside the window manager's buttons.
    EXPECT_GE(boxWidth, titleWidth + 100) << "the title would be cut";
}

} // namespace
} // namespace utilities

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "no display: run under scripts/under-window-manager.sh\n");
        return 77;
    }
    return RUN_ALL_TESTS();
}
