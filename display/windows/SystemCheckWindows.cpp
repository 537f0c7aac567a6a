/*
 * Asks the operator how to go on after a configuration mismatch and turns the dialog's result into
 * a choice. A call on the user-interface thread runs the dialog directly; one from another thread
 * posts it there and waits on a future. Without an application the answer is Continue, so a switch
 * needs an explicit OK.
 */
#include "display/windows/SystemCheckWindows.h"

#include <chrono>
#include <future>
#include <memory>

#include "display/windows/VerificationChoiceDlg.h"
#include "display/windows/VerificationChoiceDlg2.h"
#include "display/windows/VerificationSwapChoiceDlg.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/Application.h"

namespace nerivade {

// An id that matches no template leaves IDCANCEL in place and so yields Continue.
SystemCheckPrompter::Choice SystemCheckWindows::RunDialog(int dialogId) {
    int result = platform::ui::IDCANCEL;
    if (dialogId == VerificationChoiceDlg::Template.id) {
        VerificationChoiceDlg dlg;
        result = dlg.DoModal();
    } else if (dialogId == VerificationChoiceDlg2::Template.id) {
        VerificationChoiceDlg2 dlg;
        result = dlg.DoModal();
    } else if (dialogId == VerificationSwapChoiceDlg::Template.id) {
        VerificationSwapChoiceDlg dlg;
        result = dlg.DoModal();
    }
    return result == platform::ui::IDOK ? Choice::Switch : Choice::Continue;
}

SystemCheckPrompter::Choice SystemCheckWindows::AskVerification(int dialogId) {
    if (platform::ui::Application::Instance() == nullptr) {
        return Choice::Continue;  // no windows (yet): nobody to ask
    }
    // Posting and then waiting here would block the very thread that has to run the dialog.
    if (platform::ui::Application::IsUiThread()) {
        return RunDialog(dialogId);
    }
    // Shared, because the wait can be given up while the posted call still has to set its answer.
    auto answer = std::make_shared<std::promise<Choice>>();
    std::future<Choice> result = answer->get_future();
    platform::ui::Application::PostToUiThread([answer, dialogId] { answer->set_value(RunDialog(dialogId)); });
    // The operator may take as long as needed; a program that shuts down
    // meanwhile (no application any more) is not waited for.
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // Checked about every 100 ms, as a posted call that is never run would leave the future
        // unready for good.
        if (platform::ui::Application::Instance() == nullptr) {
            return Choice::Continue;
        }
    }
    return result.get();
}

void SystemCheckWindows::Report(const std::string& text, const std::string& title) {
    platform::process::MessageBox(text, title, platform::process::MB_OK | platform::process::MB_ICONHAND);
}

} // namespace nerivade
