// Nerivade under a window manager (openbox on a virtual display of the
// test's own): it starts maximised over the whole screen, and the manager's
// Restore gives a window clearly smaller than the screen, not one of the
// screen's size; maximised and restored again, the same.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "nerivade/windows/tests/RunFolder.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/TestPorts.h"
#include "platform/testing/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::VirtualDisplay;

// The screen's size, and the base of the nine-tenths limits below: in whole numbers 1152 wide and
// 921 high.
constexpr int kWidth = 1280, kHeight = 1024;

// Type 4 with its links on ports of this run's own and no sonar answering,
// no companion program started.
void PrepareNerivade(const fs::path& folder)
{
    std::ofstream(folder / "QuorvaneNerivade.ini") << "[QuorvaneNerivade]\nBaseFolder=.\n";
    std::ofstream(folder / "systemType.ncf") << "4\n";
    // Unlike the two files above, which are closed at the end of their statements, this stream
    // stays open until the function returns; the program must be started only after that, or it
    // may read a file not fully written.
    std::ofstream settings(folder / "NerivadeLastVorn.Qnf");
    const std::vector<int> sonar = platform::testing::UnusedPorts(2);
    nerivade::test::WriteSonarLinks(settings, sonar[0], sonar[1]);
    settings << "[General]\nCoverageMapping=0\nTargetLogging=0\n";
}

// Looks at the vertical state alone; that is enough here because the test adds and removes both
// directions in one request.
bool Maximised(const VirtualDisplay& display, const std::string& window)
{
    return display.Property(window, "_NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos;
}

// Both sides must be under the limit: 1151 x 920 passes, while 1280 x 900 fails on its width. No
// geometry counts as not smaller, so a wait on this goes on polling.
bool SmallerThanTheScreen(const std::optional<platform::testing::WindowGeometry>& g)
{
    return g && g->width < kWidth * 9 / 10 && g->height < kHeight * 9 / 10;
}

TEST(UnderWindowManager, NerivadeRestoredFromItsFirstMaximiseIsSmallerThanTheScreen)
{
    VirtualDisplay display(kWidth, kHeight);
    if (!display.Running())
        GTEST_SKIP() << display.WhyNot();
    platform::testing::TestFolder folder("wm-nerivade");
    PrepareNerivade(folder.Path());
    fs::create_directories(folder.Path() / "registry");
    const int pid = display.Start({NERIVADE_PROGRAM}, folder.Path().string(),
                                  {{"HOME", folder.Path().string()},
                                   {"NERIVADE_WINDOW_REGISTRY", (folder.Path() / "registry").string()}});
    ASSERT_GT(pid, 0);
    const std::string window = display.WaitForWindow("Quorvane  Nerivade - Vorn-C  Dual Frequency Side-Scan");
    if (window.empty()) {
        // FAIL leaves the test at once, so the program has to be ended before it.
        platform::testing::KillChild(pid);
        FAIL() << "no window";
    }
    std::optional<platform::testing::WindowGeometry> g;
    EXPECT_TRUE(VirtualDisplay::WaitUntil([&] {
        // Emptied on every poll that finds the window hidden or not maximised, so a size from an
        // earlier state can't satisfy the width check.
        g = display.Viewable(window) && Maximised(display, window) ? display.Geometry(window) : std::nullopt;
        return g && g->width >= kWidth * 9 / 10;
    })) << "not shown maximised";
    std::optional<platform::testing::WindowGeometry> restored;
    // Round 0 restores from the program's own maximised start; round 1 has the manager maximise it
    // first, then must come back to the size kept from round 0.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            ASSERT_TRUE(display.Tool({"wmctrl", "-i", "-r", window, "-b", "add,maximized_vert,maximized_horz"}));
            EXPECT_TRUE(VirtualDisplay::WaitUntil([&] { return Maximised(display, window); }));
        }
        ASSERT_TRUE(display.Tool({"wmctrl", "-i", "-r", window, "-b", "remove,maximized_vert,maximized_horz"}));
        EXPECT_TRUE(VirtualDisplay::WaitUntil([&] {
            g = display.Geometry(window);
            return !Maximised(display, window) && SmallerThanTheScreen(g);
        })) << "restored to " << (g ? std::to_string(g->width) + " x " + std::to_string(g->height) : "nothing");
        if (round == 0) {
            restored = g;
        } else if (restored && g) {
            EXPECT_EQ(g->width, restored->width);
            EXPECT_EQ(g->height, restored->height);
        }
    }
    ASSERT_TRUE(display.Close(window));
    // No exit within the minute leaves this empty; the program is then killed, and the comparison
    // with 0 still fails.
    const std::optional<int> code = platform::testing::WaitForExit(pid, 60s);
    if (!code)
        platform::testing::KillChild(pid);
    EXPECT_EQ(code, std::optional<int>(0));
}

} // namespace
