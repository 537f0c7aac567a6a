// The system configuration dialogs under the offscreen platform.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "display/windows/SystemCheckWindows.h"
#include "display/windows/VerificationChoiceDlg.h"
#include "display/windows/VerificationChoiceDlg2.h"
#include "display/windows/VerificationSwapChoiceDlg.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

using platform::ui::Dialog;
using platform::ui::DialogDriver;
using Choice = SystemCheckPrompter::Choice;

// Answers the configuration dialogs without a user: a modal hook reads a dialog's texts and clicks
// a button by its id, and that click decides the Choice the caller gets back. One test calls
// RunDialog directly. Another asks from a second thread while the test's own thread pumps events
// until the answer is in. Reports go to a message box handler instead, swapped by hand. Hook and
// handler outlive a single test, so the earlier one is put back at the end.
struct HookScope {
    explicit HookScope(Dialog::ModalHook hook) : before(Dialog::SetModalHook(std::move(hook))) {}
    // Runs on an early return too; a hook left behind would write to locals that no longer exist.
    ~HookScope() { Dialog::SetModalHook(before); }
    Dialog::ModalHook before;
};

TEST(SystemCheckWindows, DialogsShowTheirTextsAndButtons) {
    struct Case {
        int id;
        int click;
        Choice answer;
        std::string textStart;
    };
    // Button 1033 gives Switch and 1034 Continue; 389 has one row because it offers no switch.
    const Case cases[] = {
        {388, 1033, Choice::Switch, "Nerivade has identified an available system type"},
        {388, 1034, Choice::Continue, "Nerivade has identified an available system type"},
        {389, 1034, Choice::Continue, "Multiple system types may be compatible"},
        {421, 1033, Choice::Switch, "Your system will not operate correctly"},
        {421, 1034, Choice::Continue, "Your system will not operate correctly"},
    };
    for (const Case& c : cases) {
        std::string caption, text, switchText;
        HookScope hook([&](Dialog& d) {
            caption = d.GetWindowText();
            text = d.GetDlgItemText(1450);
            switchText = d.GetDlgItemText(1033);
            DialogDriver(d).Click(c.click);
        });
        EXPECT_EQ(SystemCheckWindows::RunDialog(c.id), c.answer) << c.id;
        EXPECT_EQ(caption, "System Configuration Error");
        EXPECT_NE(text.find(c.textStart), std::string::npos) << c.id << ": " << text;
        // Compares two truths, so a missing switch in 388 or 421 fails just as an extra one in 389
        // does.
        EXPECT_EQ(switchText.empty(), c.id == 389) << "dialog 389 offers no switch";
    }
}

TEST(SystemCheckWindows, AskedFromAnotherThreadTheDialogRunsOnTheUserInterfaceThread) {
    bool onUiThread = false;
    HookScope hook([&](Dialog& d) {
        onUiThread = platform::ui::Application::IsUiThread();
        DialogDriver(d).Click(1033);
    });
    SystemCheckWindows windows;
    // Starts as the opposite of the expected answer, so only the clicked Switch coming back can
    // pass.
    Choice answer = Choice::Continue;
    bool done = false;
    std::thread hub([&] {
        answer = windows.AskVerification(421);
        done = true;
    });
    // Joining straight away would block the thread the dialog needs to run on.
    platform::ui::Application::PumpUntil([&] { return done; }, platform::testing::kEventBound);
    hub.join();
    EXPECT_TRUE(onUiThread);
    EXPECT_EQ(answer, Choice::Switch);
}

TEST(SystemCheckWindows, ReportsAreStopBoxes) {
    std::vector<platform::process::MessageBoxRequest> boxes;
    auto before = platform::process::SetMessageBoxHandler([&](const platform::process::MessageBoxRequest& r) {
        boxes.push_back(r);
        return platform::process::IDOK;
    });
    SystemCheckWindows().Report("Unknown Sonar Type", "System Configuration Error");
    // Restored ahead of the ASSERT, whose early return would leave a handler holding a dead
    // vector.
    platform::process::SetMessageBoxHandler(before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unknown Sonar Type");
    EXPECT_EQ(boxes[0].caption, "System Configuration Error");
    EXPECT_EQ(boxes[0].flags & platform::process::MB_ICONHAND, platform::process::MB_ICONHAND);
}

} // namespace
} // namespace nerivade
