// The engineer's tools as an engineer meets them under a window manager
// (openbox on a virtual display of the test's own), worked with the X
// server's own mouse and keys (xdotool): the window manager keeps Alt+Space
// for its own window menu, so each tool's about box opens from a right click
// on the tool's dialog; in the serial tools a port typed and Enter runs the
// test on that port, as the bytes arriving on the port's pseudo-terminal
// show.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/serial/tests/PtyPair.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::VirtualDisplay;
using serialtest::PtyPair;

// The windows of the program that show on the screen (its menus too).
int ShownWindows(const VirtualDisplay& display, int pid)
{
    const std::optional<std::string> list =
        display.Tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", ""});
    if (!list)
        return 0;
    std::istringstream lines(*list);
    int n = 0;
    for (std::string line; std::getline(lines, line);)
        n += !line.empty();
    return n;
}

// A tool started in a folder of its own, its window shown and active.
struct Tool {
    Tool(const VirtualDisplay& d, const char* path, std::string windowTitle, const std::string& serialPorts = "")
        : display(d), folder("wm-tool"), title(std::move(windowTitle))
    {
        if (!serialPorts.empty())
            std::ofstream(folder.Path() / "QuorvaneNerivade.ini") << "[SerialPorts]\n" << serialPorts;
        pid = display.Start({path}, folder.Path().string(), {{"HOME", folder.Path().string()}});
        window = pid > 0 ? display.WaitForWindow(title) : "";
        if (!window.empty()) {
            VirtualDisplay::WaitUntil([&] { return display.Viewable(window); });
            display.Activate(window);
        }
    }
    ~Tool()
    {
        if (pid <= 0)
            return;
        if (!window.empty())
            display.Close(window);
        if (!platform::testing::WaitForExit(pid, 30s))
            platform::testing::KillChild(pid);
    }
    bool Keys(const std::vector<std::string>& keys) const
    {
        std::vector<std::string> argv{"xdotool", "key", "--delay", "50"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        return display.Tool(argv).has_value();
    }
    bool Type(const std::string& text) const { return display.Tool({"xdotool", "type", "--delay", "50", text}).has_value(); }

    const VirtualDisplay& display;
    platform::testing::TestFolder folder;
    std::string title;
    int pid = -1;
    std::string window;
};

// A right click on the dialog's background opens its menu; its first entry,
// chosen with the keys, opens the about box, which its close box closes.
void AboutFromTheContextMenu(const Tool& tool, const std::string& aboutTitle)
{
    const int before = ShownWindows(tool.display, tool.pid);
    ASSERT_TRUE(tool.display.Tool({"xdotool", "mousemove", "--window", tool.window, "6", "100", "click", "3"}));
    ASSERT_TRUE(VirtualDisplay::WaitUntil([&] { return ShownWindows(tool.display, tool.pid) > before; }))
        << "no menu opened";
    ASSERT_TRUE(tool.Keys({"Down", "Return"}));
    const std::string about = tool.display.WaitForWindow(aboutTitle);
    ASSERT_FALSE(about.empty()) << "no about box";
    ASSERT_TRUE(tool.display.Close(about));
    EXPECT_TRUE(VirtualDisplay::WaitUntil([&] { return !tool.display.HasWindow(aboutTitle); }));
    tool.display.Activate(tool.window);
}

TEST(ToolsUnderAWindowManager, LinkCheckLoopMasterAboutAndAPortTypedWithEnter)
{
    VirtualDisplay display;
    if (!display.Running())
        GTEST_SKIP() << display.WhyNot();
    PtyPair line;
    ASSERT_TRUE(line.Valid());
    const Tool tool(display, LINKCHECKLOOPMASTER_PROGRAM, " LINKCHECK LOOPBACK MASTER",
                    "COM3=" + line.SlavePath() + "\n");
    ASSERT_FALSE(tool.window.empty());
    AboutFromTheContextMenu(tool, "About LinkCheck");
    // The port edit has the focus, as when the dialog opened.
    ASSERT_TRUE(tool.Keys({"ctrl+a"}));
    ASSERT_TRUE(tool.Type("3"));
    ASSERT_TRUE(tool.Keys({"Return"}));
    EXPECT_NE(line.Read(90).find("THE QUICK BROWN FOX"), std::string::npos) << "no test line on COM3";
}

TEST(ToolsUnderAWindowManager, LinkCheckAboutAndPortsTypedWithEnter)
{
    VirtualDisplay display;
    if (!display.Running())
        GTEST_SKIP() << display.WhyNot();
    PtyPair first;
    PtyPair second;
    ASSERT_TRUE(first.Valid() && second.Valid());
    const Tool tool(display, LINKCHECK_PROGRAM, "LinkCheck",
                    "COM3=" + first.SlavePath() + "\nCOM5=" + second.SlavePath() + "\n");
    ASSERT_FALSE(tool.window.empty());
    AboutFromTheContextMenu(tool, "About LinkCheck");
    ASSERT_TRUE(tool.Keys({"ctrl+a"}));
    ASSERT_TRUE(tool.Type("3"));
    ASSERT_TRUE(tool.Keys({"Tab", "ctrl+a"}));
    ASSERT_TRUE(tool.Type("5"));
    ASSERT_TRUE(tool.Keys({"Return"}));
    EXPECT_EQ(first.Read(10), "ABCDEFGHIJ") << "no block on COM3";
}

TEST(ToolsUnderAWindowManager, PortStormAbout)
{
    VirtualDisplay display;
    if (!display.Running())
        GTEST_SKIP() << display.WhyNot();
    const Tool tool(display, PORTSTORM_PROGRAM, "portStorm");
    ASSERT_FALSE(tool.window.empty());
    AboutFromTheContextMenu(tool, "About portStorm");
}

} // namespace
