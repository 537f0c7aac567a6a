#pragma once
// For tests that judge windows as a window manager handles them: a virtual X
// display (Xvfb) of the test's own, with openbox managing its windows, and
// the window manager's own requests (minimise, activate from its window
// list, the close box) sent with the X tools (xdotool, wmctrl, xprop).
// Programs of the suite are started on it as child processes with the
// toolkit's X platform.
//
// The display number is the test process's own (taken from its process id;
// the next free one when another server holds it). When Xvfb or openbox
// cannot start, Running() is false and WhyNot() says why: the test skips.

#include "platform/testing/Wait.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

struct WindowGeometry {
    // The client area on the screen, and the frame the manager put round it.
    int x = 0, y = 0, width = 0, height = 0;
    int frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;
};

class VirtualDisplay {
public:
    explicit VirtualDisplay(int width = 1920, int height = 1080);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Running() const { return running_; }
    const std::string& WhyNot() const { return whyNot_; }
    // ":<number>"
    const std::string& Name() const { return name_; }

    // Starts a program on the display (the toolkit's X platform, DISPLAY set,
    // the extra variables added), in `folder`; its process id, or -1.
    int Start(const std::vector<std::string>& argv, const std::string& folder,
              const std::map<std::string, std::string>& environment = {}) const;
    // Runs one of the X tools on the display and returns what it printed
    // (nullopt when it failed or did not end within 20 s).
    std::optional<std::string> Tool(const std::vector<std::string>& argv) const;

    // The window of exactly this title as the manager lists it ("0x..."),
    // waited for up to `timeout`; empty when none came.
    std::string WaitForWindow(const std::string& title,
                              std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    bool HasWindow(const std::string& title) const;
    // The manager's requests, as its buttons and window list make them.
    bool Minimise(const std::string& window) const;
    bool Activate(const std::string& window) const;
    bool Close(const std::string& window) const;
    // Moves the window's frame to (x, y), as dragging its title bar does.
    bool Move(const std::string& window, int x, int y) const;
    // Whether the window is iconic (minimised); nullopt when it is gone.
    std::optional<bool> Iconic(const std::string& window) const;
    // Whether the window is mapped and viewable (shown on the screen).
    bool Viewable(const std::string& window) const;
    std::optional<WindowGeometry> Geometry(const std::string& window) const;
    // A property of the window as xprop prints it ("" when it could not be read).
    std::string Property(const std::string& window, const std::string& name) const;
    // Waits (WaitFor) until `done` holds, looking every 50 ms: a look at
    // the display runs one of its tools.
    template <typename Done>
    static bool WaitUntil(Done done, std::chrono::milliseconds timeout = kEventBound)
    {
        return WaitFor(done, timeout, std::chrono::milliseconds(50));
    }

private:
    bool StartServer(int number, int width, int height);
    bool StartManager();

    bool running_ = false;
    std::string whyNot_;
    std::string name_;
    int server_ = -1;
    int manager_ = -1;
};

// Waits for a child process to end, up to `timeout`: its exit code (or
// 128 + signal), nullopt when it still runs.
std::optional<int> WaitForExit(int processId, std::chrono::milliseconds timeout);
// Ends a child that still runs (SIGKILL) and collects it.
void KillChild(int processId);

void SleepBriefly();

} // namespace platform::testing
