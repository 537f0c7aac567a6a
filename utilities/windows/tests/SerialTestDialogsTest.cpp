// The two serial test dialogs as the engineer uses them, over
// pseudo-terminals: values committed and refused, a loop test run and
// stopped on its timer, the two-port test in its button, the about box from
// the system menu; with screenshots in the build tree.

#include "utilities/windows/SerialLoopTestDlg.h"
#include "utilities/windows/SerialPairTestDlg.h"
#include "utilities/windows/ToolAbout.h"

#include "platform/process/MessageBoxRecorder.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/SystemMenu.h"
#include "utilities/tests/SerialBridge.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace utilities {
namespace {

namespace ui = platform::ui;
using serialtest::Bridge;
using serialtest::PtyPair;

// Creates the screenshot directory on every call, which does nothing when it exists, so that
// saving works in a fresh build tree.
std::string Shot(const char* name)
{
    std::filesystem::create_directories(UTILITIES_SCREENSHOT_DIR);
    return std::string(UTILITIES_SCREENSHOT_DIR) + "/" + name;
}

// COM4 and COM6 are mapped to two pseudo-terminals, and the tests type those two numbers into the
// dialogs. The recorder collects message boxes, so a test can count how many values were refused,
// or check that none was.
class SerialDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without both pseudo-terminals there is no path to map. A fatal failure in SetUp keeps
        // the test body from running.
        ASSERT_TRUE(a_.Valid() && b_.Valid());
        platform::serial::SetComPortDevice(4, a_.SlavePath());
        platform::serial::SetComPortDevice(6, b_.SlavePath());
    }
    void TearDown() override
    {
        // The port mapping is set through free functions and outlives the fixture, so both entries
        // are replaced here, while the pseudo-terminals still exist: a_ and b_ are destroyed only
        // after TearDown.
        platform::serial::SetComPortDevice(4, "");
        platform::serial::SetComPortDevice(6, "");
    }
    PtyPair a_;
    PtyPair b_;
    platform::process::MessageBoxRecorder boxes_;
};

TEST_F(SerialDialogsTest, LoopDialogRunsAndStopsOnItsTimer)
{
    SerialLoopTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(ui::SW_SHOW);
    ui::DialogDriver drive(dlg);
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_PORT), "1");
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_BAUD), "38400");

    // A port outside 1..15 is refused with the framework's message.
    drive.Retype(SerialLoopTestDlg::IDC_PORT, "16");
    // Moving the focus out of the port edit is what commits it. The 16 is refused at that moment,
    // which gives the one recorded box.
    drive.Focus(SerialLoopTestDlg::IDC_BAUD);
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    drive.Retype(SerialLoopTestDlg::IDC_PORT, "4");
    drive.Retype(SerialLoopTestDlg::IDC_BAUD, "2400");
    // Leaving the baud edit commits 2400. It is accepted as a number without a box; only the start
    // of the test replaces it.
    drive.Focus(SerialLoopTestDlg::IDC_PORT);

    // With the same line at both ends, what the dialog sends comes back to it. The echo has to
    // exist before the click, because the click starts the test.
    Bridge echo(a_, a_);
    drive.Click(SerialLoopTestDlg::IDC_RUN_TEST);
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_BAUD), "38400");  // 2400 is not a test baud
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_RUN_TEST), "Stop Test");
    // The loops advance on the dialog's timer, so messages must be pumped for the count to grow.
    // The bound ends the wait if it never reaches 3.
    ASSERT_TRUE(ui::Application::PumpUntil([&] { return dlg.Test().Loops() >= 3; }, platform::testing::kEventBound));
    // A result of 0 from rfind with position 0 means "starts with"; what follows the prefix is
    // left unchecked, since the number of loops reached varies.
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_STATUS).rfind("Looped Successfully:  ", 0), 0u);
    EXPECT_TRUE(drive.SaveScreenshot(Shot("LinkCheckLoopMaster.png")));
    // The same button now stops the running test, and a stop with no failure so far counts as a
    // pass.
    drive.Click(SerialLoopTestDlg::IDC_RUN_TEST);
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_STATUS), "Test Passed\n");
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_RUN_TEST), "Run Test");
    // Still the single box from port 16: replacing 2400 by 38400 and stopping the test raised no
    // message.
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    dlg.DestroyWindow();
}

TEST_F(SerialDialogsTest, LoopDialogFailureEndsTheTest)
{
    // The port typed is the test's, whether Run Test is clicked at once (the
    // focus still in the edit) or Enter is pressed in the edit.
    for (bool enter : {false, true}) {
        // Names the pass in failure messages, as both passes run the same checks.
        SCOPED_TRACE(enter ? "Enter" : "click");
        SerialLoopTestDlg dlg;
        ASSERT_TRUE(dlg.Create());
        dlg.ShowWindow(ui::SW_SHOW);
        ui::DialogDriver drive(dlg);
        drive.Retype(SerialLoopTestDlg::IDC_PORT, "4");
        if (enter)
            drive.PressKey(SerialLoopTestDlg::IDC_PORT, ui::VK_RETURN);
        else
            drive.Click(SerialLoopTestDlg::IDC_RUN_TEST);  // nothing echoes
        EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_RUN_TEST), "Stop Test");
        // Nothing is clicked here: the test must stop by itself once it has waited in vain for its
        // data.
        ASSERT_TRUE(ui::Application::PumpUntil([&] { return !dlg.Test().Running(); }, platform::testing::kEventBound));
        // No byte comes back, so not even the first loop completes and the count stays at 0.
        EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_STATUS), "Test Failed after 0 loops\n\nNo data");
        EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_RUN_TEST), "Run Test");
        dlg.DestroyWindow();
    }
    // A refused port runs nothing, typed with Enter or clicked.
    SerialLoopTestDlg dlg;
    // A new dialog, so that neither pass of the loop above has left a port or a status in it.
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(ui::SW_SHOW);
    ui::DialogDriver drive(dlg);
    drive.Retype(SerialLoopTestDlg::IDC_PORT, "16");
    drive.PressKey(SerialLoopTestDlg::IDC_PORT, ui::VK_RETURN);
    // One attempt gives exactly one box. The refusal moves the focus back to the edit, and that
    // focus change must not commit, and so refuse, a second time.
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    drive.Click(SerialLoopTestDlg::IDC_RUN_TEST);
    // The 16 is still in the edit, so the click tries to commit it again and is refused again: two
    // attempts, two boxes in total.
    EXPECT_EQ(boxes_.Boxes().size(), 2u);
    EXPECT_FALSE(dlg.Test().Running());
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_RUN_TEST), "Run Test");
    dlg.DestroyWindow();
}

TEST_F(SerialDialogsTest, PairDialogAndAboutBox)
{
    SerialPairTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(ui::SW_SHOW);
    ui::DialogDriver drive(dlg);
    EXPECT_EQ(dlg.GetDlgItemText(SerialPairTestDlg::IDC_FIRST_PORT), "1");
    EXPECT_EQ(dlg.GetDlgItemText(SerialPairTestDlg::IDC_SECOND_PORT), "2");
    drive.Retype(SerialPairTestDlg::IDC_FIRST_PORT, "4");
    drive.Retype(SerialPairTestDlg::IDC_SECOND_PORT, "6");
    // Takes the focus out of the second edit, so that the 6 is committed as well before the button
    // is used.
    drive.Focus(SerialPairTestDlg::IDC_FIRST_PORT);
    {
        // The cable joins COM4 to COM6 for this block only. The two-port test runs to its end
        // inside the click, which is why the status can be checked without pumping and the cable
        // may go when the block closes.
        Bridge cable(a_, b_);
        drive.Click(SerialPairTestDlg::IDC_RUN_TEST);
    }
    EXPECT_EQ(dlg.GetDlgItemText(SerialPairTestDlg::IDC_STATUS), "Test Passed\n");
    EXPECT_TRUE(drive.SaveScreenshot(Shot("LinkCheck.png")));
    drive.Click(SerialPairTestDlg::IDC_RUN_TEST);  // no cable now
    // The bytes written to COM4 no longer reach COM6, and the message names the port that waited
    // for them.
    EXPECT_EQ(dlg.GetDlgItemText(SerialPairTestDlg::IDC_STATUS), "Test Failed\n\nDid not read on COM6");

    std::string aboutText;
    // The about box is modal, so the hook must be in place before the menu item is chosen: it
    // notes the caption, takes the screenshot and ends the box with IDOK, with no user there to
    // close it.
    const auto previous = ui::Dialog::SetModalHook([&](ui::Dialog& box) {
        aboutText = box.Template().caption;
        ui::DialogDriver(box).SaveScreenshot(Shot("LinkCheckAbout.png"));
        box.EndDialog(ui::IDOK);
    });
    EXPECT_TRUE(ui::ChooseSystemMenuItem(dlg, kAboutCommandFirst));
    // The hook holds a reference to the local aboutText, so the earlier hook is put back before
    // this test returns.
    ui::Dialog::SetModalHook(previous);
    EXPECT_EQ(aboutText, "About LinkCheck");
    EXPECT_TRUE(boxes_.Boxes().empty());
    dlg.DestroyWindow();
}


// The engineer names the lines in the base settings file of the working
// folder ("COM3=/dev/pts/N"), as for a USB adapter ("COM6=/dev/ttyUSB0"); the
// programs load that map at start-up, as every program does.
class MappedLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(a_.Valid() && b_.Valid());
        ASSERT_NE(a_.SlavePath().rfind("/dev/ttyS", 0), 0u);  // a device outside the default's built-in ports
        // The process id and the test name keep test runs in parallel, and the two tests of this
        // fixture, out of each other's folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("linkmap-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before LoadComPortMap reads it.
        std::ofstream(folder_ / "QuorvaneNerivade.ini")
            << "[SerialPorts]\nCOM3=" << a_.SlavePath() << "\nCOM5=" << b_.SlavePath() << "\n";
        // The working folder belongs to the whole process, so it is remembered for TearDown. The
        // change must come before the map is loaded, since the settings file is looked for there.
        cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        platform::serial::LoadComPortMap();
    }
    void TearDown() override
    {
        platform::serial::SetComPortLookup(nullptr);
        // The test folder is left before it is removed. The error_code form of remove_all keeps a
        // failed clean-up from throwing.
        std::filesystem::current_path(cwd_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Leaves bytes in the receive buffer of a line, as an earlier session
    // or a device talking before the test would.
    static void LeaveStaleBytes(PtyPair& line, const std::string& bytes)
    {
        line.Write(bytes);
        // O_NOCTTY keeps the line from becoming the controlling terminal of the test process, and
        // O_NONBLOCK keeps the open from waiting for a carrier.
        const int fd = ::open(line.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        pollfd p{fd, POLLIN, 0};
        // Waits up to 10 seconds for the bytes to become readable, so the dialog is certain to
        // find them waiting when it opens the line.
        EXPECT_EQ(::poll(&p, 1, 10000), 1);  // arrived, not read
        ::close(fd);
    }
    PtyPair a_;
    PtyPair b_;
    std::filesystem::path folder_;
    std::filesystem::path cwd_;
    platform::process::MessageBoxRecorder boxes_;
};

TEST_F(MappedLinesTest, PairTestPassesOverMappedLinesWithStaleBytesWaiting)
{
    // Checks the map itself first, so that a settings file that was not read is not mistaken for a
    // failing line test.
    EXPECT_EQ(platform::serial::ComPortDevice(5), b_.SlavePath());
    // Both lines hold old bytes, so a pass shows that neither port takes them for the test's own
    // data.
    LeaveStaleBytes(b_, "0123456789");
    LeaveStaleBytes(a_, "stale");
    SerialPairTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(ui::SW_SHOW);
    ui::DialogDriver drive(dlg);
    drive.Retype(SerialPairTestDlg::IDC_FIRST_PORT, "3");
    drive.Retype(SerialPairTestDlg::IDC_SECOND_PORT, "5");
    drive.Focus(SerialPairTestDlg::IDC_FIRST_PORT);
    {
        Bridge cable(a_, b_);
        drive.Click(SerialPairTestDlg::IDC_RUN_TEST);
    }
    EXPECT_EQ(dlg.GetDlgItemText(SerialPairTestDlg::IDC_STATUS), "Test Passed\n");
    EXPECT_TRUE(boxes_.Boxes().empty());
    dlg.DestroyWindow();
}

TEST_F(MappedLinesTest, LoopTestPassesOverAMappedLineWithStaleBytesWaiting)
{
    LeaveStaleBytes(a_, "old bytes");
    SerialLoopTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(ui::SW_SHOW);
    ui::DialogDriver drive(dlg);
    drive.Retype(SerialLoopTestDlg::IDC_PORT, "3");
    drive.Focus(SerialLoopTestDlg::IDC_BAUD);
    Bridge echo(a_, a_);
    drive.Click(SerialLoopTestDlg::IDC_RUN_TEST);
    // Also stops waiting when the test has ended, so a failure is reported at once by the next
    // check, with its status text, and not by running into the bound.
    ASSERT_TRUE(ui::Application::PumpUntil([&] { return dlg.Test().Loops() >= 3 || !dlg.Test().Running(); },
                                           platform::testing::kEventBound));
    EXPECT_FALSE(dlg.Test().Failed()) << dlg.GetDlgItemText(SerialLoopTestDlg::IDC_STATUS);
    drive.Click(SerialLoopTestDlg::IDC_RUN_TEST);
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_STATUS), "Test Passed\n");
    dlg.DestroyWindow();
}

}  // namespace
}  // namespace utilities
