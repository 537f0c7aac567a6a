// Nerivade, the main survey topside program. All behaviour lives in the
// libraries; this builds the window framework and the application object and
// runs the message loop.
//
// NERIVADE_SCREENSHOT=<file.png> (for machines without a screen): once
// NERIVADE_SCREENSHOT_AFTER seconds (default 8) have passed, the main window
// is saved to that file and the program exits without saving its settings.
//
// NERIVADE_SONAR_ON (set, not 0): once the message loop runs, the tool bar's
// Sonar On of both frequencies is pressed for the operator (the run command
// shows live pictures this way).
//
// NERIVADE_RECORD (set, not 0): once the message loop runs, the tool bar's
// Record is pressed (the soak script records this way).
//
// NERIVADE_COUNTS=<file>: the pings shown and recorded so far are written to
// that file once a second and as the program ends (the soak script reads it).

#include "nerivade/windows/CVantu2App.h"
#include "mainframe/CMainFrame.h"
#include "core/PingCounts.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandsAtStart.h"
#include "platform/ui/CountsFile.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScreenshotAfter.h"
#include "platform/ui/TerminationAsExit.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "Nerivade");
    // The counts hook outlives the application object, whose recorder writes
    // its last block as it goes: the file's last rewrite holds that block's pings.
    platform::ui::CountsFile counts("NERIVADE", nerivade::PingCountsText);
    nerivade::CVantu2App app;
    // SIGTERM and SIGINT: the close box from outside, saved to the current
    // settings file with no dialog. A box of the start is answered first and
    // the exit waits for the start to end.
    bool started = false;
    platform::ui::TerminationAsExit exit(platform::ui::TerminationAsExit::UntilDone{}, [&app, &started] {
        if (started && app.MainFrame())
            return app.MainFrame()->CloseFromOutside();
        platform::ui::Dialog::EndAllModal();
        return false;
    });
    if (!app.InitInstance(argc > 1 ? argv[1] : ""))
        return 1;
    started = true;

    // Sonar On of the first frequency (or the sub-bottom) and of the second.
    constexpr int kSonarOnFirst = 32786, kSonarOnSecond = 32816;
    platform::ui::CommandsAtStart("NERIVADE_SONAR_ON", "Nerivade", [&app] { return app.MainFrame(); },
                                  {kSonarOnFirst, kSonarOnSecond});
    // The tool bar's Record.
    constexpr int kRecord = 32795;
    platform::ui::CommandsAtStart("NERIVADE_RECORD", "Nerivade", [&app] { return app.MainFrame(); }, {kRecord});
    int code = 0;
    {
        platform::ui::ScreenshotAfter shot("NERIVADE", "Nerivade", [&app] { return app.MainFrame(); },
                                           [&app] { app.MainFrame()->SendCommand(1033); });  // exit without saving
        code = framework.Run();
    }
    started = false;  // the exit has run: a later request has nothing to do
    app.ExitInstance();
    return code;
}
