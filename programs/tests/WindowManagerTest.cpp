// The programs whose main window is a dialog, as a crew meets them under a
// window manager (openbox on a virtual display of the test's own, 1920 x
// 1080): each an ordinary window (as task bars list them); minimised, each
// comes back when the manager's window list activates it; minimised again,
// its close box ends it as its own Exit does. And the
// programs that keep their place, started and ended five times, stand where
// they stood.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/profile/Profile.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/TestPorts.h"
#include "platform/testing/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::VirtualDisplay;

struct Program {
    const char* path;
    const char* title;
    std::function<void(const fs::path&)> prepare;  // the files of its working folder
};

// contactbook's links on ports of the test's own: no topside, and its
// coverage server where no other test listens.
void PrepareContactbook(const fs::path& folder)
{
    const std::vector<int> ports = platform::testing::UnusedPorts(3);
    std::ofstream(folder / "target.ini") << "[Main]\nPort=" << ports[0] << "\nPort2=" << ports[1]
                                         << "\n[COVERAGE]\nPort=" << ports[2] << "\n";
}

void PrepareSetup(const fs::path& folder)
{
    std::ofstream(folder / "systemType.ncf") << "33";
    std::ofstream(folder / "NerivadeDefaults.Qnf") << "[Storage]\nRecordDir=.\\sonar\n";
    std::ofstream(folder / "NerivadeLastUsed.Qnf") << "[Storage]\nRecordDir=.\\mine\n";
}

const Program Programs[] = {
    {CONTACTBOOK_PROGRAM, "Nerivade Contact Book", PrepareContactbook},
    {NERIVADESETUP_PROGRAM, "Nerivade Setup", PrepareSetup},
    {LINKCHECKLOOPMASTER_PROGRAM, " LINKCHECK LOOPBACK MASTER", [](const fs::path&) {}},
    {LINKCHECK_PROGRAM, "LinkCheck", [](const fs::path&) {}},
    {PORTSTORM_PROGRAM, "portStorm", [](const fs::path&) {}},
};

// The environment of a program started by these tests: its own home.
std::map<std::string, std::string> Home(const fs::path& folder) { return {{"HOME", folder.string()}}; }

// Starts the program in its folder and waits for its window: the window,
// or "" when none came (the program is then ended).
std::string StartAndWait(const VirtualDisplay& display, const Program& p, const fs::path& folder, int& pid)
{
    pid = display.Start({p.path}, folder.string(), Home(folder));
    if (pid <= 0)
        return {};
    const std::string window = display.WaitForWindow(p.title);
    if (window.empty())
        platform::testing::KillChild(pid);
    return window;
}

// What the manager shows of the program's windows, for a check that failed:
// its window list and the window's state and map state.
std::string Described(const VirtualDisplay& display, const std::string& window)
{
    const std::string list = display.Tool({"wmctrl", "-l"}).value_or("(no window list)\n");
    const std::string state = display.Property(window, "WM_STATE");
    const std::string map = display.Tool({"xwininfo", "-id", window}).value_or("");
    const std::size_t at = map.find("Map State:");
    return "\n" + list + window + " " + state + (at == std::string::npos ? "" : map.substr(at, map.find('\n', at) - at));
}

TEST(UnderWindowManager, MinimisedComesBackAndTheCloseBoxEnds)
{
    VirtualDisplay display;
    if (!display.Running())
        GTEST_SKIP() << display.WhyNot();
    for (const Program& p : Programs) {
        SCOPED_TRACE(p.title);
        platform::testing::TestFolder folder("wm");
        p.prepare(folder.Path());
        int pid = -1;
        const std::string window = StartAndWait(display, p, folder.Path(), pid);
        ASSERT_FALSE(window.empty()) << "no window";
        ASSERT_TRUE(VirtualDisplay::WaitUntil([&] { return display.Viewable(window); })) << Described(display, window);
        // An ordinary window of its own, as task bars and window lists show
        // one: on behalf of no other window, not a dialog, holding up none.
        EXPECT_NE(display.Property(window, "WM_TRANSIENT_FOR").find("not found"), std::string::npos);
        EXPECT_NE(display.Property(window, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_NORMAL"), std::string::npos);
        EXPECT_EQ(display.Property(window, "_NET_WM_STATE").find("_NET_WM_STATE_MODAL"), std::string::npos);
        const bool contactbook = std::string(p.title) == "Nerivade Contact Book";
        // contactbook's views stand beside it, and go and come back with it.
        if (contactbook) {
            EXPECT_FALSE(display.WaitForWindow("Measurements").empty());
        }

        for (int round = 0; round < 2; ++round) {
            // Asked again while it is not minimised: a window that is still
            // opening (contactbook's views come up and take the focus) may
            // come up over the first request.
            int polls = 0;
            EXPECT_TRUE(VirtualDisplay::WaitUntil([&] {
                if (polls++ % 20 == 0)
                    display.Minimise(window);
                return display.Iconic(window) == true;
            })) << round << Described(display, window);
            if (round == 1)
                break;
            ASSERT_TRUE(display.Activate(window));
            EXPECT_TRUE(VirtualDisplay::WaitUntil(
                [&] { return display.Iconic(window) == false && display.Viewable(window); }))
                << "not shown again" << Described(display, window);
            if (contactbook) {
                EXPECT_FALSE(display.WaitForWindow("Measurements").empty())
                    << "its view not shown again" << Described(display, window);
            }
        }
        // Closed while minimised.
        ASSERT_TRUE(display.Close(window));
        const std::optional<int> code = platform::testing::WaitForExit(pid, 60s);
        if (!code)
            platform::testing::KillChild(pid);
        EXPECT_EQ(code, std::optional<int>(0)) << "did not end as its Exit does" << Described(display, window);
        if (contactbook) {
            // Its Exit writes its settings and its place.
            EXPECT_FALSE(platform::profile::GetPrivateProfileSection("MainPosition",
                                                                     (folder.Path() / "target.ini").string())
                             .empty());
        }
    }
}

// contactbook's two views stand beside it, framed by the manager, covering
// neither it nor each other, and follow it when it is dragged.
TEST(UnderWindowManager, ContactbookViewsStandBesideItAndFollowIt)
{
    VirtualDisplay display;
    if (!display.Running())
        GTEST_SKIP() << display.WhyNot();
    platform::testing::TestFolder folder("wm-views");
    PrepareContactbook(folder.Path());
    // Narrow enough for the views beside it.
    std::ofstream(folder.Path() / "target.ini", std::ios::app)
        << "[MainPosition]\nleft=100\ntop=100\nright=900\nbottom=800\n";
    int pid = -1;
    const std::string main = StartAndWait(display, Programs[0], folder.Path(), pid);
    ASSERT_FALSE(main.empty()) << "no window";
    const std::string measurements = display.WaitForWindow("Measurements");
    const std::string information = display.WaitForWindow("Target Information");
    struct Frame {
        int left, top, right, bottom;
    };
    auto frame = [&](const std::string& w) -> std::optional<Frame> {
        const auto g = display.Geometry(w);
        if (!g)
            return std::nullopt;
        return Frame{g->x - g->frameLeft, g->y - g->frameTop, g->x + g->width + g->frameRight,
                     g->y + g->height + g->frameBottom};
    };
    auto apart = [](const Frame& a, const Frame& b) {
        return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    };
    std::optional<Frame> m, i, d;
    auto beside = [&] {
        d = frame(main);
        m = frame(measurements);
        i = frame(information);
        return d && m && i && apart(*m, *d) && apart(*i, *d) && apart(*m, *i) && m->left > d->right - 2 &&
               i->left > d->right - 2;
    };
    const auto text = [](const std::optional<Frame>& f) {
        return f ? std::to_string(f->left) + "," + std::to_string(f->top) + " " + std::to_string(f->right) + "," +
                       std::to_string(f->bottom)
                 : std::string("none");
    };
    EXPECT_TRUE(VirtualDisplay::WaitUntil(beside))
        << "the views cover the dialog or each other: dialog " << text(d) << ", measurements " << text(m)
        << ", information " << text(i);
    if (d && m) {
        const Frame before = *m;
        const Frame mainBefore = *d;
        ASSERT_TRUE(display.Move(main, mainBefore.left + 60, mainBefore.top + 40));
        std::optional<Frame> now, dialog;
        EXPECT_TRUE(VirtualDisplay::WaitUntil([&] {
            now = frame(measurements);
            dialog = frame(main);
            return now && dialog && dialog->left != mainBefore.left && now->left - before.left == dialog->left - mainBefore.left &&
                   now->top - before.top == dialog->top - mainBefore.top;
        })) << "the views did not follow: dialog " << text(mainBefore) << " to " << text(dialog) << ", measurements "
            << text(before) << " to " << text(now);
    }
    ASSERT_TRUE(display.Close(main));
    const std::optional<int> code = platform::testing::WaitForExit(pid, 60s);
    if (!code)
        platform::testing::KillChild(pid);
    EXPECT_EQ(code, std::optional<int>(0));
}

// The mapper's links on ports where nothing answers.
void PrepareMapper(const fs::path& folder)
{
    const std::vector<int> ports = platform::testing::UnusedPorts(3);
    std::ofstream(folder / "coverage.ini") << "[TopsideSocket]\nPort=" << ports[0] << "\n[TopsideSocket2]\nPort="
                                           << ports[1] << "\n[TargetSocket]\nPort=" << ports[2] << "\n";
}

// Started and ended (by the close box, as Exit) five times, each program
// stands where it stood; the mapper, never placed before, opens clear of the
// menu and tool bars across the top of the screen that Nerivade fills.
TEST(UnderWindowManager, ProgramsKeepTheirPlaceOverFiveStarts)
{
    VirtualDisplay display;
    if (!display.Running())
        GTEST_SKIP() << display.WhyNot();
    const Program programs[] = {
        {CONTACTBOOK_PROGRAM, "Nerivade Contact Book", PrepareContactbook},
        {NERIVADECOVERAGEMAPPER_PROGRAM, "NerivadeCoverageMapper", PrepareMapper},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.title);
        platform::testing::TestFolder folder("wm-place");
        p.prepare(folder.Path());
        std::optional<platform::testing::WindowGeometry> first;
        for (int start = 0; start < 5; ++start) {
            SCOPED_TRACE(start);
            int pid = -1;
            const std::string window = StartAndWait(display, p, folder.Path(), pid);
            ASSERT_FALSE(window.empty()) << "no window";
            std::optional<platform::testing::WindowGeometry> g;
            // Where the manager has put it once it shows.
            EXPECT_TRUE(VirtualDisplay::WaitUntil([&] {
                g = display.Viewable(window) ? display.Geometry(window) : std::nullopt;
                return g.has_value();
            }));
            ASSERT_TRUE(display.Close(window));
            const std::optional<int> code = platform::testing::WaitForExit(pid, 60s);
            if (!code)
                platform::testing::KillChild(pid);
            ASSERT_EQ(code, std::optional<int>(0));
            ASSERT_TRUE(g.has_value());
            if (!first) {
                first = g;
                if (std::string(p.title) == "NerivadeCoverageMapper") {
                    EXPECT_GE(g->y - g->frameTop, 1080 / 4 - 40) << "over the bars across the top";
                }
                continue;
            }
            EXPECT_EQ(g->x, first->x);
            EXPECT_EQ(g->y, first->y);
            EXPECT_EQ(g->width, first->width);
            EXPECT_EQ(g->height, first->height);
        }
    }
}

} // namespace
