/*
 * Starts a program after a delay, both taken from one command line. DelayedLaunchMain drives the
 * run: the line is parsed into a LaunchRequest, the delay becomes milliseconds, the wait runs in
 * short sleeps, and only then is the command split into words and handed to StartProgram. A line
 * that cannot be used ends in the usage box before any waiting. The exit flag is the one piece of
 * state shared with other threads, and it is looked at both during the wait and after it.
 */
#include "utilities/DelayedLaunch.h"

#include "platform/clock/Clock.h"
#include "platform/process/MessageBox.h"
#include "platform/process/Program.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

namespace utilities {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view& s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
}

// C's atoi: leading white space, an optional sign, digits; anything else ends
// the number. Saturates instead of overflowing.
long long ReadDecimal(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (IsBlank(s[i]) || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long value = 0;
    // The cap is applied after each digit, so the product stays far inside long long however many
    // digits follow: "4294967296" reaches 429496729 after nine digits, and the tenth gives
    // INT_MAX.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) value = std::min<long long>(value * 10 + (s[i] - '0'), INT_MAX);
    return negative ? -value : value;
}

// Waits on the program's clock, so a test clock can stand in for the wait,
// until the time is up or the exit is asked for.
void WaitMilliseconds(int ms, const std::atomic<bool>* exitRequested)
{
    const std::uint64_t start = platform::clock::TickCount64();
    for (;;) {
        if (exitRequested != nullptr && exitRequested->load()) return;
        // Unsigned subtraction gives the time passed without comparing absolute tick values.
        const std::uint64_t waited = platform::clock::TickCount64() - start;
        if (waited >= static_cast<std::uint64_t>(ms)) return;
        const std::uint64_t left = static_cast<std::uint64_t>(ms) - waited;
        // Sleeps last at most 50 ms, so a set exit flag or a clock that jumped ahead is noticed
        // soon. The last sleep is just the rest: with 120 ms to wait, about 50, 50 and 20.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint64_t>(left, 50)));
    }
}

}  // namespace

LaunchRequest ParseLaunchCommandLine(std::string_view line)
{
    LaunchRequest request;
    if (!line.empty() && line.front() == '"') {
        const std::size_t close = line.find('"', 1);
        // A name whose quote is never closed swallows the whole line, which then counts as empty
        // and asks for the usage text.
        line.remove_prefix(close == std::string_view::npos ? line.size() : close + 1);
    } else {
        std::size_t blank = 0;
        while (blank < line.size() && !IsBlank(line[blank])) ++blank;
        line.remove_prefix(blank);
    }
    SkipBlanks(line);
    if (line.empty() || line == "/?") {
        request.usage = true;
        return request;
    }
    // The number is read from the start of the word, and the loop below then drops the word as a
    // whole. So "2.5 app" gives delay 2 and command "app", with no ".5" left in front of it.
    const long long delay = ReadDecimal(line);
    while (!line.empty() && !IsBlank(line.front())) line.remove_prefix(1);
    SkipBlanks(line);
    // A negative delay would become a wait of some fifty days.
    if (line.empty() || delay < 0 || delay > INT_MAX / 1000) {
        request.usage = true;
        return request;
    }
    // The cast cannot lose anything: the check above leaves 0 to 2147483, and that upper end times
    // 1000 is 2147483000, still within int.
    request.delaySeconds = static_cast<int>(delay);
    request.command = std::string(line);
    return request;
}

std::vector<std::string> SplitCommandLine(std::string_view command)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    for (;;) {
        while (i < command.size() && IsBlank(command[i])) ++i;
        if (i >= command.size()) break;
        std::string word;
        bool quoted = false;
        // Inside quotes blanks belong to the word, and an unclosed quote runs to the end of the
        // command. Because the word is stored even when it stayed empty, "" yields an empty
        // argument.
        while (i < command.size() && (quoted || !IsBlank(command[i]))) {
            const char c = command[i];
            if (c == '\\') {
                std::size_t run = 0;
                while (i < command.size() && command[i] == '\\') ++run, ++i;
                // Three backslashes and a quote give one backslash and a literal quote, which is
                // consumed here. After two backslashes the quote is left in place, so the next
                // pass takes it as the start or end of a quoted stretch.
                if (i < command.size() && command[i] == '"') {
                    word.append(run / 2, '\\');
                    if (run % 2) {
                        word.push_back('"');
                        ++i;
                    }
                } else {
                    word.append(run, '\\');
                }
            } else if (c == '"') {
                quoted = !quoted;
                ++i;
            } else {
                word.push_back(c);
                ++i;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string QuoteCommandWord(std::string_view word)
{
    // Backslashes alone need no quoting, since SplitCommandLine keeps them unless a quote follows.
    // An empty word must be quoted or it would vanish when split.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string_view::npos) return std::string(word);
    std::string out = "\"";
    // Backslashes are held back until the next character is known, because their number depends on
    // it. One backslash before a quote is written as three, which SplitCommandLine turns back into
    // one and a literal quote.
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(2 * backslashes + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    // Backslashes at the end stand before the closing quote, so they are doubled to keep that
    // quote from being read as a literal one.
    out.append(2 * backslashes, '\\');
    out.push_back('"');
    return out;
}

// The product fits an int up to a delay of 2147483, the bound ParseLaunchCommandLine enforces;
// another caller must keep to it.
int LaunchWaitMilliseconds(int delaySeconds) { return delaySeconds == 0 ? 1 : delaySeconds * 1000; }

int DelayedLaunchMain(std::string_view commandLine, const std::atomic<bool>* exitRequested)
{
    namespace pp = platform::process;
    const LaunchRequest request = ParseLaunchCommandLine(commandLine);
    if (request.usage) {
        pp::MessageBox(kLaunchUsageText, kLaunchUsageTitle, pp::MB_OK | pp::MB_ICONQUESTION);
        return -1;
    }
    WaitMilliseconds(LaunchWaitMilliseconds(request.delaySeconds), exitRequested);
    // The wait returns the same way when the time is up and when the exit was asked for, so the
    // flag is read again before anything starts.
    if (exitRequested != nullptr && exitRequested->load()) return 0;

    const std::vector<std::string> words = SplitCommandLine(request.command);
    int error = 0;
    // Taking the arguments from begin() + 1 needs at least one word.
    if (!words.empty()) {
        const std::vector<std::string> args(words.begin() + 1, words.end());
        if (pp::StartProgram(words.front(), args, &error)) return 0;
    } else {
        error = ENOENT;
    }
    std::string text = "Error creating process:\n" + request.command + "\n\n";
    if (error != 0) {
        text += ": ";
        text += std::strerror(error);
    } else {
        char code[40];
        std::snprintf(code, sizeof code, ": error code %u\n", static_cast<unsigned>(error));
        text += code;
    }
    pp::MessageBox(text, kLaunchErrorTitle, pp::MB_OK | pp::MB_ICONERROR);
    return 1;
}

}  // namespace utilities
