#pragma once
// WaitLaunch: starts a program after a delay given in seconds on its command
// line ("waitlaunch 10 survey.exe file.txt"), so a computer can settle before
// the program starts. Windowless; it shows a box only for its usage text and
// when the program cannot be started.
//
// The command is split into the program and its arguments (double quotes
// group words, as a Windows command line does) and started directly, never
// through a shell, so ";", "|" or "$" in an argument reach the program as
// they are.

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace utilities {

inline constexpr const char* kLaunchUsageText =
    "Launches an application after a specified delay.\n\n"
    "SYNTAX: waitlaunch <delay> <app and args>\n\n"
    "  delay - time, in seconds, to wait before starting app\n"
    "  app   - filespec of application to launch\n"
    "  args  - any arguments for the app\n";
inline constexpr const char* kLaunchUsageTitle = "Pemro WaitLaunch, Ver 4.02.950";
inline constexpr const char* kLaunchErrorTitle = "WaitLaunch error !";

struct LaunchRequest {
    bool usage = false;   // show the usage text and do nothing else
    int delaySeconds = 0;
    std::string command;  // the program and its arguments, as typed
};

// Reads a whole command line, the launcher's own name first (quoted or not),
// then the delay, then the command. Nothing after the name, exactly "/?",
// no command behind the delay, or a negative delay asks for the usage text.
// The delay is read as C's atoi reads it: letters give 0, "2.5" gives 2.
LaunchRequest ParseLaunchCommandLine(std::string_view commandLine);

// Splits a command into words: blanks and tabs separate words outside double
// quotes; a quote starts or ends a quoted stretch; 2n backslashes before a
// quote give n backslashes, 2n+1 give n and a literal quote; other
// backslashes are kept.
std::vector<std::string> SplitCommandLine(std::string_view command);

// The inverse for one word: quoted (with the backslash rules above) only
// when it is empty or holds a blank, a tab or a quote.
std::string QuoteCommandWord(std::string_view word);

// The wait in milliseconds for a delay: delay x 1000, 1 for a delay of 0.
int LaunchWaitMilliseconds(int delaySeconds);

// The whole run: parse, wait on the program's clock, start the command.
// Returns 0 after a start, -1 after the usage box, 1 when the program could
// not be started (after the error box). Once `exitRequested` (may be null)
// is set the wait ends and nothing is started (0: the launcher's own exit).
int DelayedLaunchMain(std::string_view commandLine, const std::atomic<bool>* exitRequested = nullptr);

}  // namespace utilities
