#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/app/ApplicationModules.h"
#include "core/app/ApplicationState.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/MainFrameHost.h"
#include "mainframe/MainFrameMenus.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"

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
        EXPECT_EQ(frame->GetMenu().GetSubMenu(1).GetMenuState(1, platform::ui::MF_BYPOSITION) &
                      platform::ui::MF_CHECKED,
                  platform::ui::MF_CHECKED);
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
            platform::ui::Application::PumpUntil([&] { return frame->ShutDown(); }, std::chrono::seconds(5));
        }
        std::vector<std::string> expected = c.before;
        expected.insert(expected.end(), sequence.begin(), sequence.end());
        EXPECT_EQ(host.calls, expected) << how;
        EXPECT_EQ(host.modules.GetRunningCounter(), 0);
        // The window goes once the handler has returned.
        EXPECT_TRUE(platform::ui::Application::PumpUntil([&] { return !frame->HasWindow(); }, std::chrono::seconds(5)));
        // A second exit does nothing.
        frame->OnExitNoSave();
        EXPECT_EQ(host.calls.size(), expected.size());
    }
}

}  // namespace
}  // namespace nerivade
