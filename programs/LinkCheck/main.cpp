// LinkCheck: builds the window framework and runs its one dialog modally.
//
// LINKCHECK_SCREENSHOT=<file.png> (for machines without a screen): the dialog
// is saved to that file once it shows, and the program ends.
#include "platform/serial/ComPort.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalScreenshot.h"
#include "platform/ui/TerminationAsExit.h"
#include "utilities/windows/SerialPairTestDlg.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "LinkCheck");
    platform::serial::LoadComPortMap();
    platform::ui::ArmModalScreenshot("LINKCHECK", "LinkCheck");
    utilities::SerialPairTestDlg dlg;
    // SIGTERM and SIGINT: the dialog closes as its close box closes it.
    platform::ui::TerminationAsExit exit([&dlg] {
        if (dlg.IsModal())
            dlg.EndDialog(platform::ui::IDCANCEL);
    });
    dlg.RunAsMainWindow();
    return 0;
}
