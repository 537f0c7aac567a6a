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

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace utilities {
namespace {

namespace ui = platform::ui;
using serialtest::Bridge;
using serialtest::PtyPair;

std::string Shot(const char* name)
{
    std::filesystem::create_directories(UTILITIES_SCREENSHOT_DIR);
    return std::string(UTILITIES_SCREENSHOT_DIR) + "/" + name;
}

class SerialDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(a_.Valid() && b_.Valid());
        platform::serial::SetComPortDevice(4, a_.SlavePath());
        platform::serial::SetComPortDevice(6, b_.SlavePath());
    }
    void TearDown() override
    {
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
    drive.Focus(SerialLoopTestDlg::IDC_BAUD);
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    drive.Retype(SerialLoopTestDlg::IDC_PORT, "4");
    drive.Retype(SerialLoopTestDlg::IDC_BAUD, "2400");
    drive.Focus(SerialLoopTestDlg::IDC_PORT);

    Bridge echo(a_, a_);
    drive.Click(SerialLoopTestDlg::IDC_RUN_TEST);
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_BAUD), "38400");  // 2400 is not a test baud
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_RUN_TEST), "Stop Test");
    ASSERT_TRUE(ui::Application::PumpUntil([&] { return dlg.Test().Loops() >= 3; }, std::chrono::seconds(20)));
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_STATUS).rfind("Looped Successfully:  ", 0), 0u);
    EXPECT_TRUE(drive.SaveScreenshot(Shot("LinkCheckLoopMaster.png")));
    drive.Click(SerialLoopTestDlg::IDC_RUN_TEST);
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_STATUS), "Test Passed\n");
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_RUN_TEST), "Run Test");
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    dlg.DestroyWindow();
}

TEST_F(SerialDialogsTest, LoopDialogFailureEndsTheTest)
{
    SerialLoopTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(ui::SW_SHOW);
    ui::DialogDriver drive(dlg);
    drive.Retype(SerialLoopTestDlg::IDC_PORT, "4");
    drive.Click(SerialLoopTestDlg::IDC_RUN_TEST);  // nothing echoes
    ASSERT_TRUE(ui::Application::PumpUntil([&] { return !dlg.Test().Running(); }, std::chrono::seconds(20)));
    EXPECT_EQ(dlg.GetDlgItemText(SerialLoopTestDlg::IDC_STATUS), "Test Failed after 0 loops\n\nNo data");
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
    drive.Focus(SerialPairTestDlg::IDC_FIRST_PORT);
    {
        Bridge cable(a_, b_);
        drive.Click(SerialPairTestDlg::IDC_RUN_TEST);
    }
    EXPECT_EQ(dlg.GetDlgItemText(SerialPairTestDlg::IDC_STATUS), "Test Passed\n");
    EXPECT_TRUE(drive.SaveScreenshot(Shot("LinkCheck.png")));
    drive.Click(SerialPairTestDlg::IDC_RUN_TEST);  // no cable now
    EXPECT_EQ(dlg.GetDlgItemText(SerialPairTestDlg::IDC_STATUS), "Test Failed\n\nDid not read on COM6");

    std::string aboutText;
    const auto previous = ui::Dialog::SetModalHook([&](ui::Dialog& box) {
        aboutText = box.Template().caption;
        ui::DialogDriver(box).SaveScreenshot(Shot("LinkCheckAbout.png"));
        box.EndDialog(ui::IDOK);
    });
    EXPECT_TRUE(ui::ChooseSystemMenuItem(dlg, kAboutCommandFirst));
    ui::Dialog::SetModalHook(previous);
    EXPECT_EQ(aboutText, "About LinkCheck");
    EXPECT_TRUE(boxes_.Boxes().empty());
    dlg.DestroyWindow();
}

}  // namespace
}  // namespace utilities
