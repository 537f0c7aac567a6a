// portStorm, the socket load test: builds the window framework and runs its
// one dialog modally; the settings file is "./portStorm.ini".
//
// PORTSTORM_SCREENSHOT=<file.png> (for machines without a screen): the dialog
// is saved to that file once it shows, and the program ends.
#include "platform/ui/Application.h"
#include "platform/ui/ModalScreenshot.h"
#include "platform/ui/TerminationAsExit.h"
#include "utilities/windows/SocketLoadTestDlg.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "portStorm");
    platform::ui::ArmModalScreenshot("PORTSTORM", "portStorm");
    utilities::SocketLoadTestDlg dlg;
    // SIGTERM and SIGINT: Save and Exit.
    platform::ui::TerminationAsExit exit([&dlg] {
        if (dlg.IsModal())
            dlg.SaveAndExit();
    });
    dlg.RunAsMainWindow();
    return 0;
}
