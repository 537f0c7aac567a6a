// portStorm, the socket load test: builds the window framework and runs its
// one dialog modally; the settings file is "./portStorm.ini".
//
// PORTSTORM_SCREENSHOT=<file.png> (for machines without a screen): the dialog
// is saved to that file once it shows, and the program ends.
#include <cstdlib>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "utilities/windows/SocketLoadTestDlg.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "portStorm");
    const char* shot = std::getenv("PORTSTORM_SCREENSHOT");
    if (shot && *shot) {
        const std::string path = shot;
        platform::ui::Dialog::SetModalHook([path](platform::ui::Dialog& dialog) {
            platform::ui::DialogDriver(dialog).SaveScreenshot(path);
            dialog.EndDialog(platform::ui::IDCANCEL);
        });
    }
    utilities::SocketLoadTestDlg dlg;
    dlg.DoModal();
    return 0;
}
