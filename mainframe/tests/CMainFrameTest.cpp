#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/SonarIF.h"
#include "core/app/ApplicationModules.h"
#include "core/app/ApplicationState.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/CWaterFallView.h"
#include "display/windows/tests/DisplayWindowTestSupport.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/MainFrameHost.h"
#include "mainframe/MainFrameMenus.h"
#include "mainframe/MainFrameToolBars.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "platform/testing/Wait.h"

// After the test support: its members are named like a toolkit macro.
#include <QPoint>
#include <QWidget>

namespace nerivade {
namespace {

using platform::ui::MenuItemTemplate;

std::vector<std::string> TopLevel(int type)
{
    std::vector<std::string> names;
    for (const MenuItemTemplate& m : MainFrameMenuFor(type))
        names.push_back(m.text);
    return names;
}

const MenuItemTemplate* FindItem(const std::vector<MenuItemTemplate>& items, int id)
{
    for (const MenuItemTemplate& m : items) {
        if (m.id == id)
            return &m;
        if (const MenuItemTemplate* inner = FindItem(m.popup, id))
            return inner;
    }
    return nullptr;
}

TEST(MainFrameMenus, MenusByType)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(TopLevel(4), (V{"&File", "&View", "&Configuration", "Co&ntrol", "&Help"}));
    EXPECT_EQ(TopLevel(27), (V{"&File", "&View", "&Configuration", "Co&ntrol", "Bathymetry", "&Help"}));
    EXPECT_TRUE(TopLevel(2).empty());  // discontinued: no menu

    struct Case { int id; int type; bool present; };
    const Case cases[] = {
        {32887, 18, true}, {32887, 4, false},    // ice draft only for 18
        {32925, 45, true}, {32925, 44, false},   // frequency selection
        {32833, 27, false}, {32833, 4, true},    // printer
        {32778, 0, false}, {32778, 4, true},     // NMEA navigation
        {32932, 4, true}, {32932, 1, false},     // image capture high
        {32927, 5, true}, {32840, 0, false},
        {1033, 49, true}, {57664, 17, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindItem(MainFrameMenuFor(c.type), c.id) != nullptr, c.present) << c.id << " type " << c.type;
    EXPECT_EQ(FindItem(MainFrameMenuFor(18), 32865)->text, "Ice Clearance Display");
    EXPECT_EQ(FindItem(MainFrameMenuFor(29), 32836)->text, "Net&work Info");
    EXPECT_EQ(FindItem(MainFrameMenuFor(33), 32911)->text, "&Binned Data Display");
}

// The application side as the frame sees it, recording what it is asked.
class RecordingHost : public MainFrameHost {
public:
    ApplicationState state;
    ApplicationModules modules;
    std::vector<std::string> calls;

    RecordingHost()
    {
        modules.SetSteps(ApplicationModules::Sequence::Stop, {{"stop", [this] { calls.push_back("StopAll"); }}});
        modules.SetRunningCounter(1);
    }
    ApplicationState& State() override { return state; }
    ApplicationModules& Modules() override { return modules; }
    void SaveConfiguration() override { calls.push_back("SaveConfiguration"); }
    void SaveConfigurationAs() override { calls.push_back("SaveConfigurationAs"); }
    void OpenConfiguration(bool defaults) override { calls.push_back(defaults ? "Open(defaults)" : "Open"); }
    void UseTemporaryProfile() override
    {
        calls.push_back("UseTemporaryProfile counter=" + std::to_string(modules.GetRunningCounter()));
    }
    void OnAppAbout() override { calls.push_back("About"); }
    void ShutdownModules() override { calls.push_back("ShutdownModules"); }
    DisplayParameterStore* DisplayStore() override { return store; }
    DisplayParameterStore* store = nullptr;
};

class TestFrame : public CMainFrame {
public:
    using CMainFrame::CMainFrame;
    using CMainFrame::OnSize;
};

std::unique_ptr<TestFrame> MakeFrame(RecordingHost& host, int type)
{
    host.state.SystemType = type;
    MainFrameRegisterResources();
    auto frame = std::make_unique<TestFrame>(host);
    EXPECT_TRUE(frame->LoadFrame(170));
    return frame;
}

TEST(MainFrame, SizeIsClampedAndStored)
{
    RecordingHost host;
    auto frame = MakeFrame(host, 4);
    struct Case { int cy, stored; };
    for (const Case c : {Case{150, 200}, Case{1500, 1200}, Case{200, 200}, Case{1200, 1200}, Case{640, 640}}) {
        frame->OnSize(platform::ui::SIZE_RESTORED, 800, c.cy);
        EXPECT_EQ(frame->LastSizeCy(), c.stored) << c.cy;
        EXPECT_EQ(frame->LastSizeCx(), 800);
    }
    EXPECT_NE(frame->MainStatusBar(), nullptr);
    EXPECT_NE(frame->SecondStatusBar(), nullptr);
    host.calls.clear();
    frame->OnExitNoSave();
}

TEST(MainFrame, ForceRelayoutBeforeTheFirstSizeDoesNothing)
{
    RecordingHost host;
    host.state.SystemType = 4;
    TestFrame frame(host);  // no window yet
    frame.ForceRelayout();
    EXPECT_EQ(frame.LastSizeCx(), 0);
}

// A shown frame of a type with its display window attached, as start-up
// leaves it.
struct FrameWithDisplay {
    explicit FrameWithDisplay(int type, int resource) : display(type)
    {
        host.state.SystemType = type;
        host.store = &display.rig.store;
        MainFrameRegisterResources();
        frame = std::make_unique<TestFrame>(host);
        EXPECT_TRUE(frame->LoadFrame(resource));
        frame->SetDisplayWindow(&window);
        EXPECT_TRUE(window.Create(frame.get()));
        frame->MoveWindow({0, 0, 1800, 700});  // wide enough for every box of the widest bar
        frame->ShowWindow(platform::ui::SW_SHOW);
        platform::ui::Application::PumpMessages();
    }
    ~FrameWithDisplay()
    {
        frame->OnExitNoSave();
        frame->SetDisplayWindow(nullptr);
    }
    // The display window's rectangle in the frame's client coordinates.
    platform::draw::Rect DisplayInFrame() const
    {
        const platform::draw::Rect area = frame->GetClientArea();
        const QPoint client = frame->ClientParent()->mapToGlobal(QPoint(0, 0)) - QPoint(area.left, area.top);
        const QPoint at = window.Widget()->mapToGlobal(QPoint(0, 0)) - client;
        return {at.x(), at.y(), at.x() + window.Widget()->width(), at.y() + window.Widget()->height()};
    }
    platform::ui::ToolBar* Bar(int index) const { return frame->ToolBars()->Bar(index).Bar(); }

    RecordingHost host;
    test::WindowHost display;
    std::unique_ptr<TestFrame> frame;
    CSubBottomWindow window{display};
};

// The status line's cursor ping follows the picture that scrolls under a
// still mouse.
TEST(MainFrame, CursorPingFollowsThePictureUnderAStillMouse)
{
    FrameWithDisplay f(4, 170);
    auto pings = [&](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t p = first; p <= last; ++p)
            ASSERT_TRUE(f.display.rig.store.PostDisplayLine(test::SideLine(5, p, std::vector<std::uint8_t>(256, 60))));
        f.window.Tick();
    };
    // The ping number the status line shows under the cursor, 0 when none.
    auto cursorPing = [&] {
        f.frame->UpdateStatusText();
        const std::string line = f.frame->MainStatusBar()->GetPaneText(0);
        const std::size_t at = line.find("Cursor:  Ping:");
        return at == std::string::npos ? 0 : std::stoi(line.substr(at + 14));
    };
    pings(1, 60);
    CWaterFallView* view = f.window.Document()->Waterfall(CSubBottomData::HighStarboard);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(cursorPing(), 0);  // the mouse has not been over a waterfall
    platform::ui::DialogDriver(*view).MouseMove(30, CWaterFallView::kStrip + 10);
    const int first = cursorPing();
    ASSERT_GT(first, 0);
    pings(61, 80);
    EXPECT_EQ(cursorPing(), first + 20);
}

// The display window fills the room between the tool bar and the two
// status bars, as they lie: with the bar shown or hidden, and on a narrow
// window whose status bars have grown by rows for their long lines.
TEST(MainFrame, DisplayWindowLiesBelowTheToolBarAboveTheStatusBars)
{
    FrameWithDisplay f(4, 170);
    const int bar = f.Bar(1)->GetWindowRect().Height();
    ASSERT_GT(bar, 0);
    std::string line;
    for (int i = 0; i < 12; ++i)
        line += " Reading " + std::to_string(i) + ":   12.5   ";
    struct Case { int width, height; bool barShown, longLines; };
    const Case cases[] = {{1800, 700, true, false}, {1800, 400, false, false}, {700, 600, true, true}};
    for (const Case& c : cases) {
        f.frame->ShowControlBar(f.Bar(1), c.barShown);
        if (c.longLines) {
            f.frame->MainStatusBar()->SetPaneText(0, line);
            f.frame->SecondStatusBar()->SetPaneText(0, line);
        }
        f.frame->MoveWindow({0, 0, c.width, c.height});
        for (int i = 0; i < 5; ++i)
            platform::ui::Application::PumpMessages();
        const platform::draw::Rect area = f.frame->GetClientArea();
        const platform::draw::Rect r = f.DisplayInFrame();
        EXPECT_EQ(r.left, 0) << c.width;
        EXPECT_EQ(r.top, c.barShown ? bar : 0) << c.width;
        EXPECT_EQ(r.Width(), c.width) << c.width;
        EXPECT_EQ(r.bottom, area.bottom) << c.width;
        // The room is all the client area's, the status bars right below it.
        const QWidget* room = f.frame->ClientParent();
        EXPECT_EQ(r.Height(), room->height()) << c.width;
        EXPECT_EQ(f.frame->MainStatusBar()->Widget()->y(), room->y() + room->height()) << c.width;
        if (c.longLines) {
            EXPECT_GT(f.frame->MainStatusBar()->Rows(), 1);
            EXPECT_GT(f.frame->SecondStatusBar()->Rows(), 1);
        }
    }
}

// The layout reset shows the tool bar that the sonar state calls for, with
// its boxes enabled unless automatic gain or TVG drives them, and the
// display window's control pages.
TEST(MainFrame, ResetLayoutRestoresToolBarsAndControlPages)
{
    struct Case { int type, resource, sonar0, sonar1, sonar2, bar; std::vector<int> boxes; };
    const Case cases[] = {
        {4, 170, 0, 0, 0, 1, {1077, 1078, 1123, 1121}},   // both off: bar 2
        {4, 170, 0, 0, 1, 2, {1274, 1275, 1212, 1214}},   // second on: bar 3
        {4, 170, 0, 1, 0, 3, {1215, 1211, 1213, 1216}},   // first on: bar 4
        {4, 170, 0, 1, 1, 0, {1072, 1073, 1074, 1124, 1122, 1120}},
        {17, 316, 1, 0, 0, 0, {1233, 1073, 1074}},        // sub-bottom, sonar on: the delay box
        {17, 316, 0, 0, 0, 1, {1077, 1078}},
        {0, 179, 0, 0, 0, 1, {1077, 1078, 1123, 1121}},
    };
    SonarIF& sonar = SonarIF::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " sonar " << c.sonar0 << c.sonar1 << c.sonar2);
        const int on[3] = {c.sonar0, c.sonar1, c.sonar2};
        for (int i = 0; i < 3; ++i) {
            SubsystemSettings s = sonar.GetSettings(i);
            s.SonarOn = on[i];
            s.EnableControl = 0;  // the exit sends nothing
            sonar.SetSettings(s, i);
        }
        FrameWithDisplay f(c.type, c.resource);
        // Automatic gain on the first channel of the bar: its gain boxes are
        // shown disabled, its TVG boxes enabled.
        const int record = c.type == 17 ? 1 : 2;
        f.display.rig.store.LockChannelParameters(record).AutoNormalizeOn = 1;
        f.display.rig.store.UnlockChannelParameters(record);
        for (int i = 0; i < 4; ++i) {
            if (f.Bar(i))
                f.frame->ShowControlBar(f.Bar(i), false);
        }
        f.window.ShowControlPages(0);
        f.frame->ResetLayout(false);
        platform::ui::Application::PumpMessages();
        EXPECT_TRUE(f.frame->ToolbarsShown());
        for (int i = 0; i < 4; ++i) {
            if (f.Bar(i)) {
                EXPECT_EQ(f.Bar(i)->IsVisible(), i == c.bar) << "bar " << i + 1;
            }
        }
        for (int id : c.boxes) {
            platform::ui::EditCtrl box(f.frame.get(), id);
            ASSERT_TRUE(box.Exists()) << id;
            EXPECT_TRUE(box.IsWindowVisible()) << id;
            const bool firstGain = id == 1073 || id == 1077 || id == 1211;
            EXPECT_EQ(box.IsWindowEnabled(), !firstGain) << id;
        }
        if (f.window.Sheet()) {
            EXPECT_TRUE(f.window.Sheet()->IsWindowVisible());
        }
        EXPECT_EQ(f.frame->GetMenu().GetSubMenu(1).GetMenuState(2, platform::ui::MF_BYPOSITION) &
                      platform::ui::MF_CHECKED,
                  platform::ui::MF_CHECKED);
    }
    for (int i = 0; i < 3; ++i) {
        SubsystemSettings s = sonar.GetSettings(i);
        s.SonarOn = 0;
        sonar.SetSettings(s, i);
    }
}

// The two-subsystem selection runs on every update: whatever moved the bars
// or boxes since (the sonar-off switch, the operator hiding the bar, the
// automatic gain of a channel), the next selection leaves them as a first
// one on the same state would.
TEST(MainFrame, TheDualBarSelectionCorrectsWhatChangedSinceTheLast)
{
    SonarIF& sonar = SonarIF::Instance();
    const auto setSonars = [&](int first, int second) {
        const int on[3] = {0, first, second};
        for (int i = 0; i < 3; ++i) {
            SubsystemSettings s = sonar.GetSettings(i);
            s.SonarOn = on[i];
            s.EnableControl = 0;  // the exit sends nothing
            sonar.SetSettings(s, i);
        }
    };
    setSonars(1, 1);
    FrameWithDisplay f(4, 170);
    const std::vector<int> barOne = {1072, 1073, 1074, 1124, 1122, 1120};
    const std::vector<int> barTwo = {1077, 1078, 1123, 1121};
    const auto expectShown = [&](int bar, const std::vector<int>& shown, const std::vector<int>& hidden,
                                 bool firstGainEnabled) {
        platform::ui::Application::PumpMessages();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.Bar(i)->IsVisible(), i == bar) << "bar " << i + 1;
        for (int id : shown) {
            platform::ui::EditCtrl box(f.frame.get(), id);
            EXPECT_TRUE(box.IsWindowVisible()) << id;
            if (id == 1073) {
                EXPECT_EQ(box.IsWindowEnabled(), firstGainEnabled);
            }
        }
        for (int id : hidden)
            EXPECT_FALSE(platform::ui::EditCtrl(f.frame.get(), id).IsWindowVisible()) << id;
    };
    f.frame->SelectDualToolBar();
    expectShown(0, barOne, barTwo, true);
    {
        SCOPED_TRACE("after the sonar-off switch");
        f.frame->ShowSonarOffToolbars();  // hides bar 1 and its boxes, shows bar 2 and its boxes
        f.frame->SelectDualToolBar();
        expectShown(0, barOne, barTwo, true);
    }
    {
        SCOPED_TRACE("after the sonar-off switch and the operator putting the bars back");
        f.frame->ShowSonarOnToolbars();
        f.frame->ShowSonarOffToolbars();
        f.frame->ShowControlBar(f.Bar(1), false);
        f.frame->ShowControlBar(f.Bar(0), true);  // the bars as the selection has them, not the boxes
        f.frame->SelectDualToolBar();
        expectShown(0, barOne, barTwo, true);
    }
    {
        SCOPED_TRACE("after the operator hid the bar");
        f.frame->ShowControlBar(f.Bar(0), false);
        f.frame->SelectDualToolBar();
        expectShown(0, barOne, barTwo, true);
    }
    {
        SCOPED_TRACE("after automatic gain came on");
        f.display.rig.store.LockChannelParameters(2).AutoNormalizeOn = 1;
        f.display.rig.store.UnlockChannelParameters(2);
        f.frame->SelectDualToolBar();
        expectShown(0, barOne, barTwo, false);
        f.display.rig.store.LockChannelParameters(2).AutoNormalizeOn = 0;
        f.display.rig.store.UnlockChannelParameters(2);
    }
    {
        SCOPED_TRACE("both off, then the bar's box hidden by the layout's hiding");
        setSonars(0, 0);
        f.frame->SelectDualToolBar();
        expectShown(1, barTwo, barOne, true);
        f.frame->HideToolBars(CMainFrame::ToolBarFamilyForView(4, true));
        f.frame->ShowToolBars(CMainFrame::ToolBarFamilyForView(4, false));
        expectShown(1, barTwo, barOne, true);
    }
    setSonars(0, 0);
}

TEST(MainFrame, ResetLayoutSetsTheSplitFractionsByType)
{
    struct Case { int type; int mask; float first, second, third; };
    const Case cases[] = {
        {4, 1, 0.0f, 0.16f, 0.16f}, {4, 2, 1.0f, 0.16f, 0.16f}, {4, 3, 0.5f, 0.16f, 0.16f},
        {12, 0, 0.0f, 0.0f, 0.08f}, {16, 0, 0.5f, 0.16f, 0.16f}, {17, 0, 0.5f, 0.08f, 0.08f},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        auto frame = MakeFrame(host, c.type);
        host.state.SideScanOnMask = c.mask;
        host.state.splitFraction[3] = 0.9f;
        frame->ResetLayout(false);
        EXPECT_FLOAT_EQ(host.state.splitFraction[0], c.first) << c.type;
        EXPECT_FLOAT_EQ(host.state.splitFraction[1], c.second) << c.type;
        EXPECT_FLOAT_EQ(host.state.splitFraction[2], c.third) << c.type;
        EXPECT_FLOAT_EQ(host.state.splitFraction[3], 0.5f);
        frame->OnExitNoSave();
    }
}

// The three exits: what each saves, then the one shut-down sequence.
TEST(MainFrame, ExitsSaveAsTheirKindThenShutDownInOrder)
{
    const std::vector<std::string> sequence = {"UseTemporaryProfile counter=1", "StopAll", "ShutdownModules"};
    struct Case { const char* how; std::vector<std::string> before; };
    const Case cases[] = {
        {"no save", {}},
        {"exit", {"SaveConfigurationAs"}},
        {"close", {"SaveConfiguration"}},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        auto frame = MakeFrame(host, 4);
        host.calls.clear();
        const std::string how = c.how;
        if (how == "no save")
            EXPECT_TRUE(frame->SendCommand(1033));
        else if (how == "exit")
            EXPECT_TRUE(frame->SendCommand(57665));
        else {
            host.state.exitRequest = 1;  // the periodic update closes the frame
            frame->PeriodicUpdate();
            platform::ui::Application::PumpUntil([&] { return frame->ShutDown(); }, platform::testing::kEventBound);
        }
        std::vector<std::string> expected = c.before;
        expected.insert(expected.end(), sequence.begin(), sequence.end());
        EXPECT_EQ(host.calls, expected) << how;
        EXPECT_EQ(host.modules.GetRunningCounter(), 0);
        // The window goes once the handler has returned.
        EXPECT_TRUE(platform::ui::Application::PumpUntil([&] { return !frame->HasWindow(); }, platform::testing::kEventBound));
        // A second exit does nothing.
        frame->OnExitNoSave();
        EXPECT_EQ(host.calls.size(), expected.size());
    }
}

// The display window's timer drives the frame's periodic update; without a
// display window (before it is made, after it has gone) the frame drives it
// itself.
TEST(MainFrame, WithoutADisplayWindowTheFrameRunsItsPeriodicUpdateItself)
{
    for (const bool hadDisplay : {false, true}) {
        RecordingHost host;
        auto frame = MakeFrame(host, 4);
        test::WindowHost display(4);
        CSubBottomWindow window{display};
        if (hadDisplay) {
            frame->SetDisplayWindow(&window);
            frame->SetDisplayWindow(nullptr);
        }
        host.state.exitRequest = 1;  // the periodic update closes the frame
        EXPECT_TRUE(platform::ui::Application::PumpUntil([&] { return frame->ShutDown(); }, platform::testing::kEventBound))
            << hadDisplay;
        EXPECT_TRUE(platform::ui::Application::PumpUntil([&] { return !frame->HasWindow(); }, platform::testing::kEventBound));
    }
}

}  // namespace
}  // namespace nerivade
