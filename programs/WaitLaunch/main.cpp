// WaitLaunch: starts a program after a delay ("WaitLaunch 10 survey file.txt").
// The window framework is built only so that its boxes show, and only when
// there is a display: started from a boot script, over ssh or as a service
// the launcher still launches, and its usage text and errors go to the
// standard error stream. The arguments are joined back into one command line
// (quoting where needed) and read by the launcher's own rules.
//
// SIGTERM and SIGINT end the launcher as its own exit: the wait ends and
// nothing is started (status 0); a box showing closes as its close box
// closes it.
#include <atomic>
#include <optional>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TerminationAsExit.h"
#include "utilities/DelayedLaunch.h"

int main(int argc, char** argv)
{
    std::optional<platform::ui::Application> framework;
    if (platform::ui::Application::DisplayAvailable()) framework.emplace(argc, argv, "WaitLaunch");
    std::atomic<bool> exitRequested{false};
    // The main thread sleeps through the wait: the signal is taken on the
    // watcher's thread, and a box is ended on the user-interface thread.
    platform::ui::TerminationAsExit exit(
        [&exitRequested] {
            exitRequested = true;
            platform::ui::Application::PostToUiThread([] { platform::ui::Dialog::EndAllModal(); });
        },
        platform::ui::TerminationAsExit::RunOn::WatcherThread);
    std::string line = utilities::QuoteCommandWord(argc > 0 ? argv[0] : "WaitLaunch");
    for (int i = 1; i < argc; ++i) line += " " + utilities::QuoteCommandWord(argv[i]);
    return utilities::DelayedLaunchMain(line, &exitRequested);
}
