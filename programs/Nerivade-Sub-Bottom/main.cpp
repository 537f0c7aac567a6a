// Nerivade-Sub-Bottom, the sub-bottom profiler's topside. All behaviour lives
// in the libraries; this builds the window framework and the application
// object and runs the message loop.
//
// SUBBOTTOM_SCREENSHOT=<file.png> (for machines without a screen): once
// SUBBOTTOM_SCREENSHOT_AFTER seconds (default 8) have passed, the main
// window is saved to that file and the program exits without saving its
// settings.
//
// SUBBOTTOM_SONAR_ON (set, not 0): once the message loop runs, the tool bar's
// Sonar On is pressed for the operator (the run command shows live pictures
// this way).
//
// SUBBOTTOM_RECORD (set, not 0): once the message loop runs, the tool bar's
// Record is pressed (the soak script records this way).
//
// SUBBOTTOM_COUNTS=<file>: the pings shown and recorded so far are written to
// that file once a second and as the program ends (the soak script reads it).

#include "core/PingCounts.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandsAtStart.h"
#include "platform/ui/CountsFile.h"
#include "platform/ui/ScreenshotAfter.h"
#include "platform/ui/TerminationAsExit.h"
#include "subbottom/windows/SubBottomResources.h"
#include "subbottom/windows/SubBottomTopsideApp.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "Nerivade-Sub-Bottom");
    // The counts hook outlives the application object, whose recorder writes
    // its last block as it goes: the file's last rewrite holds that block's pings.
    platform::ui::CountsFile counts("SUBBOTTOM", nerivade::PingCountsText);
    subbottom::SubBottomTopsideApp app;
    // SIGTERM and SIGINT: File > Exit / Save Settings (to the current file,
    // with no dialog), once the start is over; a box of the start is answered first.
    bool started = false;
    using platform::ui::TerminationAsExit;
    TerminationAsExit exit(TerminationAsExit::UntilDone{}, TerminationAsExit::CloseOnceReady(
        [&] { return started && app.MainFrame(); },
        [&] { app.MainFrame()->SendCommand(subbottom::ID_APP_EXIT); }));
    if (!app.InitInstance())
        return 1;
    started = true;

    platform::ui::CommandsAtStart("SUBBOTTOM_SONAR_ON", "Nerivade-Sub-Bottom", [&app] { return app.MainFrame(); },
                                  {subbottom::ID_SONAR_ON});
    platform::ui::CommandsAtStart("SUBBOTTOM_RECORD", "Nerivade-Sub-Bottom", [&app] { return app.MainFrame(); },
                                  {subbottom::ID_RECORD});
    int code = 0;
    {
        platform::ui::ScreenshotAfter shot("SUBBOTTOM", "Nerivade-Sub-Bottom", [&app] { return app.MainFrame(); },
                                           [&app] { app.MainFrame()->SendCommand(subbottom::ID_EXIT_NO_SAVE); });
        code = framework.Run();
    }
    started = false;  // the exit has run: a later request has nothing to do
    app.ExitInstance();
    return code;
}
