// LinkCheckLoopMaster: builds the window framework and runs its one dialog modally.
//
// LINKCHECKLOOPMASTER_SCREENSHOT=<file.png> (for machines without a screen): the dialog
// is saved to that file once it shows, and the program ends.
#include <cstdlib>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "utilities/windows/SerialLoopTestDlg.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "LinkCheckLoopMaster");
    const char* shot = std::getenv("LINKCHECKLOOPMASTER_SCREENSHOT");
    if (shot && *shot) {
        const std::string path = shot;
        platform::ui::Dialog::SetModalHook([path](platform::ui::Dialog& dialog) {
            platform::ui::DialogDriver(dialog).SaveScreenshot(path);
            dialog.EndDialog(platform::ui::IDCANCEL);
        });
    }
    utilities::SerialLoopTestDlg dlg;
    dlg.DoModal();
    return 0;
}
