// Vantu, the acquisition program. All behaviour lives in the libraries; this
// builds the window framework and the application object and runs the
// message loop.
//
// VANTU_SCREENSHOT=<file.png> (for machines without a screen): once
// VANTU_SCREENSHOT_AFTER seconds (default 8) have passed, the main window is
// saved to that file and the program exits without saving its settings.
//
// VANTU_SONAR_ON (set, not 0): once the message loop runs, pinging of each
// subsystem is switched on for the operator (the run command shows live
// pictures this way).
//
// VANTU_RECORD (set, not 0): once the message loop runs, Record To File is
// chosen (the soak script records this way).
//
// VANTU_COUNTS=<file>: the pings shown and recorded so far are written to
// that file once a second and as the program ends (the soak script reads it).

#include "core/PingCounts.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandsAtStart.h"
#include "platform/ui/CountsFile.h"
#include "platform/ui/ScreenshotAfter.h"
#include "platform/ui/TerminationAsExit.h"
#include "vantu/extensions/windows/CompiledExtensions.h"
#include "vantu/windows/CVantuApp.h"
#include "vantu/windows/VantuFrameResources.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "Vantu");
    // The counts hook outlives the application object, whose recorder writes
    // its last block as it goes: the file's last rewrite holds that block's pings.
    platform::ui::CountsFile counts("VANTU", nerivade::PingCountsText);
    vantu::CVantuApp::Services services;
    services.findExtension = vantu::FindCompiledExtension;
    vantu::CVantuApp app(services);
    // SIGTERM and SIGINT: File > Exit / Save Settings (to the current file,
    // with no dialog), once the start is over; a box of the start is answered first.
    bool started = false;
    using platform::ui::TerminationAsExit;
    TerminationAsExit exit(TerminationAsExit::UntilDone{}, TerminationAsExit::CloseOnceReady(
        [&] { return started && app.MainFrame(); },
        [&] { app.MainFrame()->SendCommand(vantu::frame_ids::AppExit); }));
    if (!app.InitInstance())
        return 1;
    started = true;

    platform::ui::CommandsAtStart("VANTU_SONAR_ON", "Vantu", [&app] { return app.MainFrame(); },
                                  {vantu::frame_ids::PingSub.begin(), vantu::frame_ids::PingSub.end()});
    platform::ui::CommandsAtStart("VANTU_RECORD", "Vantu", [&app] { return app.MainFrame(); },
                                  {vantu::frame_ids::RecordToFile});
    int code = 0;
    {
        platform::ui::ScreenshotAfter shot("VANTU", "Vantu", [&app] { return app.MainFrame(); },
                                           [&app] { app.MainFrame()->SendCommand(vantu::VantuFrame::ExitWithoutSavingCommand); });
        code = framework.Run();
    }
    started = false;  // the exit has run: a later request has nothing to do
    app.ExitInstance();
    return code;
}
