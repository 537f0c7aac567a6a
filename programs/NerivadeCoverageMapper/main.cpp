// NerivadeCoverageMapper, the chart of the survey's coverage. All behaviour
// lives in the libraries; this builds the window framework and the
// application object and runs the message loop.
//
// COVERAGEMAPPER_SCREENSHOT=<file.png> (for machines without a screen): once
// COVERAGEMAPPER_SCREENSHOT_AFTER seconds (default 8) have passed, the main
// window is saved to that file and the program ends.

#include "coveragemapper/windows/CMainFrame.h"
#include "coveragemapper/windows/CNerivadeCoverageMapperApp.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenshotAfter.h"
#include "platform/ui/TerminationAsExit.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "NerivadeCoverageMapper");
    coveragemapper::CNerivadeCoverageMapperApp app;
    // SIGTERM and SIGINT: File > Exit, once the start is over; a box of the
    // start is answered first.
    bool started = false;
    using platform::ui::TerminationAsExit;
    TerminationAsExit exit(TerminationAsExit::UntilDone{}, TerminationAsExit::CloseOnceReady(
        [&] { return started && app.MainFrame(); }, [&] { app.MainFrame()->SendCommand(32794); }));
    if (!app.InitInstance())
        return 1;
    started = true;

    int code = 0;
    {
        platform::ui::ScreenshotAfter shot("COVERAGEMAPPER", "NerivadeCoverageMapper", [&app] { return app.MainFrame(); },
                                           [&app] { app.MainFrame()->SendCommand(32794); });  // Exit
        code = framework.Run();
    }
    started = false;  // the exit has run: a later request has nothing to do
    app.ExitInstance();
    return code;
}
