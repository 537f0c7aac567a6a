// WaitLaunch: starts a program after a delay ("WaitLaunch 10 survey file.txt").
// The window framework is built only so that its boxes show; the arguments
// are joined back into one command line (quoting where needed) and read by
// the launcher's own rules.
#include <string>

#include "platform/ui/Application.h"
#include "utilities/DelayedLaunch.h"

int main(int argc, char** argv)
{
    platform::ui::Application framework(argc, argv, "WaitLaunch");
    std::string line = utilities::QuoteCommandWord(argc > 0 ? argv[0] : "WaitLaunch");
    for (int i = 1; i < argc; ++i) line += " " + utilities::QuoteCommandWord(argv[i]);
    return utilities::DelayedLaunchMain(line);
}
