/*
 * Runs an X server and a window manager as child processes and drives windows by running
 * command-line tools and reading their printed text. The constructor starts the server, then the
 * manager, which needs the server's display name; the destructor ends them in the opposite order.
 * Spawn starts each child, ReadAll takes its output under a deadline, and WaitForExit or KillChild
 * collects it. Tool joins these three, and the window queries and requests go through it. Programs
 * begun with Start are the caller's to wait for or end, since their ids are not kept.
 */
#include "platform/testing/VirtualDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The process's environment with `set` put over it.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& set)
{
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        // Names that `set` gives are left out here, so that none stands in the list twice with two
        // values.
        if (set.find(key) == set.end())
            out.push_back(entry);
    }
    for (const auto& [key, value] : set)
        out.push_back(key + "=" + value);
    return out;
}

// The pointers lead into the strings of `texts`, which must outlive them and stay unchanged. The
// closing null marks the end of the array for the spawn call.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Starts a child; `output` (when not -1) becomes its standard output; its
// errors are dropped when `quiet`.
int Spawn(std::vector<std::string> argv, const std::map<std::string, std::string>& environment,
          const std::string& folder, int output, bool quiet = true)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // This descriptor closes itself in the child; the copies made below at 0, 1 and 2 stay open
    // there.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, null, 0);
    posix_spawn_file_actions_adddup2(&actions, output >= 0 ? output : null, 1);
    if (quiet)
        posix_spawn_file_actions_adddup2(&actions, null, 2);
    // The folder changes in the child alone; the test process keeps its own.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> env = EnvironmentWith(environment);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    pid_t pid = -1;
    // A name without a slash is looked up in PATH. The error comes back as the result, not in
    // errno.
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (null >= 0)
        ::close(null);
    return error == 0 ? pid : -1;
}

// Reads what a descriptor gives until its end (or, with `oneLine`, a line
// end) or the deadline.
std::optional<std::string> ReadAll(int fd, Clock::time_point deadline, bool oneLine = false)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        // Worked out afresh each turn, so output that trickles in cannot stretch the deadline.
        // Less than a millisecond left rounds down to 0 and counts as late.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the output and a read error both give what came so far, perhaps an empty
        // text; a passed deadline gives nullopt even when some text had come.
        if (n <= 0)
            return out;
        out.append(buffer, static_cast<std::size_t>(n));
        // A server that keeps running keeps its end of the pipe open, so waiting for the end would
        // last until the deadline.
        if (oneLine && out.find('\n') != std::string::npos)
            return out;
    }
}

} // namespace

void SleepBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

std::optional<int> WaitForExit(int processId, std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(processId, &status, WNOHANG);
        // An exit code of 3 gives 3; an end by SIGKILL (9) gives 137. This call also collects the
        // child, so its id must not be signalled afterwards.
        if (done == processId)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // waitpid fails for a process that is no child or was collected already; that gives
        // nullopt at once, without waiting out the time.
        if (done < 0 || Clock::now() > end)
            return std::nullopt;
        SleepBriefly();
    }
}

void KillChild(int processId)
{
    // kill takes 0 and negative numbers as process groups, -1 as every process it may signal, so
    // an id of -1 from a failed start must stop here.
    if (processId <= 0)
        return;
    ::kill(processId, SIGKILL);
    int status = 0;
    ::waitpid(processId, &status, 0);
}

VirtualDisplay::VirtualDisplay(int width, int height)
{
    // Process 12345 gives 300 + 2345 = 2645 and tries 2645 to 2664. Test processes running side by
    // side thus mostly begin at different numbers.
    const int first = 300 + static_cast<int>(::getpid() % 5000);
    for (int number = first; number < first + 20 && !running_; ++number)
        if (StartServer(number, width, height))
            running_ = true;
    if (!running_) {
        // A reason that StartServer left is more exact and is kept.
        if (whyNot_.empty())
            whyNot_ = "Xvfb could not start";
        return;
    }
    // When this fails, server_ stays set, so the destructor still ends the server.
    if (!StartManager()) {
        running_ = false;
        whyNot_ = "openbox could not start on " + name_;
    }
}

VirtualDisplay::~VirtualDisplay()
{
    // The manager goes first, as it is a client of the server. An id of -1 was never started or
    // has been collected.
    for (int pid : {manager_, server_}) {
        if (pid <= 0)
            continue;
        ::kill(pid, SIGTERM);
        if (!WaitForExit(pid, std::chrono::seconds(10)))
            KillChild(pid);
    }
}

bool VirtualDisplay::StartServer(int number, int width, int height)
{
    // The server writes its number on this pipe once it takes clients.
    int ready[2];
    if (::pipe(ready) != 0) {
        whyNot_ = "no pipe";
        return false;
    }
    const std::string display = ":" + std::to_string(number);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The number goes to descriptor 1, which Spawn makes the pipe. Our own copy of the write end
    // is closed right after, or the read below would never see the end when the server dies.
    const int pid = Spawn({"Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp", "-displayfd", "1"}, {}, "",
                          ready[1]);
    ::close(ready[1]);
    if (pid < 0) {
        ::close(ready[0]);
        whyNot_ = "Xvfb is not installed";
        return false;
    }
    const std::optional<std::string> said = ReadAll(ready[0], Clock::now() + std::chrono::seconds(30), true);
    ::close(ready[0]);
    // Nothing said means it ended (another server holds the number) or took too long.
    if (said && !said->empty() && std::atoi(said->c_str()) == number) {
        // Kept only once the server has answered with the number asked for; one that did not is
        // ended and collected below, before the next number is tried.
        server_ = pid;
        name_ = display;
        return true;
    }
    ::kill(pid, SIGTERM);
    if (!WaitForExit(pid, std::chrono::seconds(10)))
        KillChild(pid);
    return false;
}

bool VirtualDisplay::StartManager()
{
    manager_ = Spawn({"openbox"}, {{"DISPLAY", name_}}, "", -1);
    if (manager_ < 0)
        return false;
    // Managing once it names its check window on the root.
    return WaitUntil([&] {
        // This look collects a manager that has ended. Its id may then pass to another process, so
        // it is cleared before the destructor could signal it.
        if (WaitForExit(manager_, std::chrono::milliseconds(0))) {
            manager_ = -1;
            return true;  // it ended: fails below
        }
        const std::optional<std::string> root = Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
        return root && root->find("window id") != std::string::npos;
    }) && manager_ > 0;
}

int VirtualDisplay::Start(const std::vector<std::string>& argv, const std::string& folder,
                          const std::map<std::string, std::string>& environment) const
{
    std::map<std::string, std::string> env = environment;
    // Set after the caller's variables, so these two win over them.
    env["DISPLAY"] = name_;
    env["QT_QPA_PLATFORM"] = "xcb";
    // The X platform's session bus library keeps a block to the process's
    // end, which the leak check of a sanitizer build would take for ours.
    if (env.find("ASAN_OPTIONS") == env.end()) {
        // A value in the test's own environment is kept in front: "halt_on_error=1" becomes
        // "halt_on_error=1:detect_leaks=0". One passed in `environment` is taken as it stands.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                              "detect_leaks=0";
    }
    // Standard output is dropped, while errors go where the test's own go.
    return Spawn(argv, env, folder, -1, false);
}

std::optional<std::string> VirtualDisplay::Tool(const std::vector<std::string>& argv) const
{
    int out[2];
    if (::pipe(out) != 0)
        return std::nullopt;
    const int pid = Spawn(argv, {{"DISPLAY", name_}}, "", out[1]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    // Read before waiting for the exit: a tool that fills the pipe blocks until someone reads, and
    // would never end.
    const std::optional<std::string> text = ReadAll(out[0], Clock::now() + std::chrono::seconds(20));
    ::close(out[0]);
    const std::optional<int> code = WaitForExit(pid, std::chrono::seconds(20));
    if (!code) {
        KillChild(pid);
        return std::nullopt;
    }
    if (*code != 0)
        return std::nullopt;
    return text;
}

std::string VirtualDisplay::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const
{
    std::string found;
    WaitUntil([&] {
        const std::optional<std::string> list = Tool({"wmctrl", "-l"});
        if (!list)
            return false;
        // "<id> <desktop> <host> <title>"
        std::istringstream lines(*list);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string id, desktop, host;
            fields >> id >> desktop >> host;
            std::string rest;
            std::getline(fields, rest);
            // The line "0x01400003  0 host Main" leaves " Main" here. Just the one separating
            // space goes, so spaces that belong to the title still count.
            if (!rest.empty() && rest.front() == ' ')
                rest.erase(0, 1);
            if (rest == title) {
                found = id;
                return true;
            }
        }
        return false;
    }, timeout);
    return found;
}

bool VirtualDisplay::HasWindow(const std::string& title) const
{
    // A bound of zero makes WaitUntil look exactly once.
    return !WaitForWindow(title, std::chrono::milliseconds(0)).empty();
}

bool VirtualDisplay::Minimise(const std::string& window) const
{
    // True means the tool ended with code 0; whether the window is minimised yet is for Iconic to
    // tell.
    return Tool({"xdotool", "windowminimize", window}).has_value();
}

bool VirtualDisplay::Activate(const std::string& window) const
{
    // With -i the window is given by its id, not by its title.
    return Tool({"wmctrl", "-i", "-a", window}).has_value();
}

bool VirtualDisplay::Close(const std::string& window) const
{
    return Tool({"wmctrl", "-i", "-c", window}).has_value();
}

bool VirtualDisplay::Move(const std::string& window, int x, int y) const
{
    // Gravity, x, y, width, height, where -1 keeps a size: (40, 60) gives "0,40,60,-1,-1".
    return Tool({"wmctrl", "-i", "-r", window, "-e",
                 "0," + std::to_string(x) + "," + std::to_string(y) + ",-1,-1"}).has_value();
}

std::optional<bool> VirtualDisplay::Iconic(const std::string& window) const
{
    const std::optional<std::string> state = Tool({"xprop", "-id", window, "WM_STATE"});
    if (!state)
        return std::nullopt;
    return state->find("Iconic") != std::string::npos;
}

bool VirtualDisplay::Viewable(const std::string& window) const
{
    const std::optional<std::string> info = Tool({"xwininfo", "-id", window});
    return info && info->find("IsViewable") != std::string::npos;
}

std::string VirtualDisplay::Property(const std::string& window, const std::string& name) const
{
    return Tool({"xprop", "-id", window, name}).value_or("");
}

std::optional<WindowGeometry> VirtualDisplay::Geometry(const std::string& window) const
{
    const std::optional<std::string> info = Tool({"xwininfo", "-id", window});
    const std::optional<std::string> frame = Tool({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
    if (!info || !frame)
        return std::nullopt;
    WindowGeometry g;
    auto number = [&](const char* label, int& value) {
        const std::size_t at = info->find(label);
        if (at == std::string::npos)
            return false;
        // atoi skips the spaces after the label and stops at the line's end.
        value = std::atoi(info->c_str() + at + std::strlen(label));
        return true;
    };
    if (!number("Absolute upper-left X:", g.x) || !number("Absolute upper-left Y:", g.y) ||
        !number("Width:", g.width) || !number("Height:", g.height))
        return std::nullopt;
    // "= 1, 1, 20, 5" is left, right, top, bottom. A window without the property prints no '=',
    // which gives nullopt.
    const std::size_t eq = frame->find('=');
    if (eq == std::string::npos ||
        std::sscanf(frame->c_str() + eq + 1, " %d, %d, %d, %d", &g.frameLeft, &g.frameRight, &g.frameTop,
                    &g.frameBottom) != 4)
        return std::nullopt;
    return g;
}

} // namespace platform::testing
