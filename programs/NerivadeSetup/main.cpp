// NerivadeSetup, the first-run wizard: builds the window framework and runs
// the application object, which works in the current directory.
//
// NERIVADESETUP_SCREENSHOT=<file.png> (for machines without a screen): the
// first dialog is saved to that file once it shows, and the run is cancelled.
#include "platform/ui/Application.h"
#include "platform/ui/ModalScreenshot.h"
#include "platform/ui/TerminationAsExit.h"
#include "setup/windows/CNerivadeSetupApp.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "NerivadeSetup");
    platform::ui::ArmModalScreenshot("NERIVADESETUP", "NerivadeSetup");
    setup::CNerivadeSetupApp app;
    // SIGTERM and SIGINT: the wizard's own exit, as cancelled.
    platform::ui::TerminationAsExit exit([&app] { app.Exit(); });
    app.InitInstance();
    return 0;
}
