// contactbook, the target logger. All behaviour lives in the libraries; this
// builds the window framework and runs the application object, whose main
// dialog lasts the whole run.
//
// CONTACTBOOK_SCREENSHOT=<file.png> (for machines without a screen): once
// CONTACTBOOK_SCREENSHOT_AFTER seconds (default 5) have passed, the main
// dialog is saved to that file and the program ends.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "contactbook/windows/CContactbookApp.h"
#include "contactbook/windows/CContactbookDlg.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TerminationAsExit.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "contactbook");
    contactbook::CContactbookApp app;

    const char* shot = std::getenv("CONTACTBOOK_SCREENSHOT");
    platform::ui::Dialog::ModalHook previous;
    if (shot && *shot) {
        const char* after = std::getenv("CONTACTBOOK_SCREENSHOT_AFTER");
        const int seconds = after ? std::atoi(after) : 5;
        const std::string path = shot;
        previous = platform::ui::Dialog::SetModalHook([path, seconds](platform::ui::Dialog& dialog) {
            platform::ui::Application::PumpUntil([] { return false; }, std::chrono::seconds(seconds));
            if (platform::ui::DialogDriver(dialog).SaveScreenshot(path))
                std::printf("contactbook: screenshot saved to %s\n", path.c_str());
            else
                std::printf("contactbook: the screenshot could not be saved to %s\n", path.c_str());
            std::fflush(stdout);
            dialog.EndDialog(platform::ui::IDOK);
        });
    }
    // SIGTERM and SIGINT: File > Exit, once the main dialog runs; the boxes
    // and dialogs over it, or a box before it (a second instance's, one of
    // the start), are answered first as their Cancel.
    using platform::ui::TerminationAsExit;
    TerminationAsExit exit(TerminationAsExit::UntilDone{}, [&app] {
        contactbook::CContactbookDlg* dialog = app.Dialog() && app.Dialog()->IsModal() ? app.Dialog() : nullptr;
        if (platform::ui::Dialog::EndAllModal(dialog) || dialog == nullptr)
            return false;
        dialog->Exit();
        return true;
    });
    return app.InitInstance();
}
