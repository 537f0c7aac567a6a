// NerivadeSetup, the first-run wizard: builds the window framework and runs
// the application object, which works in the current directory.
//
// NERIVADESETUP_SCREENSHOT=<file.png> (for machines without a screen): the
// first dialog is saved to that file once it shows, and the run is cancelled.
#include <cstdlib>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDriver.h"
#include "setup/windows/CNerivadeSetupApp.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "NerivadeSetup");
    const char* shot = std::getenv("NERIVADESETUP_SCREENSHOT");
    if (shot && *shot) {
        const std::string path = shot;
        platform::ui::Dialog::SetModalHook([path](platform::ui::Dialog& dialog) {
            platform::ui::DialogDriver(dialog).SaveScreenshot(path);
            dialog.EndDialog(platform::ui::IDCANCEL);
        });
    }
    setup::CNerivadeSetupApp app;
    app.InitInstance();
    return 0;
}
