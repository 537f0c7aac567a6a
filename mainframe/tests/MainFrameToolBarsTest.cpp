/*
 * Checks the building and painting of the frame's bars: which tool bars and panes each system type
 * gets, where their boxes sit, the colour bands behind the buttons and the colours of the status
 * panes. The structural tests load a new frame for each type and compare it with the plan from
 * ToolBarPlansFor. The painting tests render into bitmaps and compare pixels. Two of them hold the
 * status bar's kept pane images against a fresh painting, which ForgetPaneImages forces. The last
 * one saves pictures of whole frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/ApplicationModules.h"
#include "core/app/ApplicationState.h"
#include "core/windows/CColorStatusBar.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/CToolBarNew.h"
#include "mainframe/MainFrameHost.h"
#include "mainframe/MainFrameMenus.h"
#include "mainframe/MainFrameToolBars.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/SystemColours.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/ToolBar.h"

namespace nerivade {
namespace {

using platform::draw::COLORREF;
using platform::draw::RGB;

// The least a frame needs: a state and modules, with the other actions empty. It has no display
// store of its own, so these tests cover the bars as built and not the values written into them.
class QuietHost : public MainFrameHost {
public:
    ApplicationState state;
    ApplicationModules modules;
    ApplicationState& State() override { return state; }
    ApplicationModules& Modules() override { return modules; }
    void SaveConfiguration() override {}
    void SaveConfigurationAs() override {}
    void OpenConfiguration(bool) override {}
    void UseTemporaryProfile() override {}
    void OnAppAbout() override {}
    void ShutdownModules() override {}
};

// Loads a frame but does not show it; tests that need a shown window call ShowWindow themselves.
// The host comes first so that it outlives the frame.
struct Frame {
    QuietHost host;
    std::unique_ptr<CMainFrame> frame;
    explicit Frame(int type)
    {
        // Has to precede LoadFrame, which builds the bars for this type.
        host.state.SystemType = type;
        MainFrameRegisterResources();
        frame = std::make_unique<CMainFrame>(host);
        // A fatal assertion cannot be used in a constructor, so a failed load is reported and the
        // test goes on.
        EXPECT_TRUE(frame->LoadFrame(170)) << "type " << type;
    }
    ~Frame()
    {
        if (frame->HasWindow() && !frame->ShutDown())
            frame->OnExitNoSave();
    }
};

// Compares each built bar item by item with the contents its plan lists, so plan and window cannot
// drift apart unnoticed.
TEST(MainFrameToolBars, EveryTypeGetsTheBarsButtonsEditsAndPanesOfItsLayout)
{
    struct Case {
        int type;
        ToolBarLayout layout;
        std::vector<int> resources;  // bars 1 to 4, 0 where none
        std::vector<int> visibleEdits;  // on bar 2
        std::size_t statusPanes;
    };
    const Case cases[] = {
        {0, ToolBarLayout::Playback, {179, 179, 0, 0}, {1077, 1078, 1123, 1121}, 3},
        {2, ToolBarLayout::Playback, {179, 179, 0, 0}, {1077, 1078, 1123, 1121}, 3},
        {1, ToolBarLayout::SingleA, {128, 1075, 0, 0}, {1077, 1078}, 8},
        {4, ToolBarLayout::Dual, {352, 1107, 350, 348}, {1077, 1078, 1123, 1121}, 6},
        {47, ToolBarLayout::Dual, {352, 1107, 350, 348}, {1077, 1078, 1123, 1121}, 6},
        {5, ToolBarLayout::Delay, {316, 318, 0, 0}, {1077, 1078}, 7},
        {12, ToolBarLayout::SingleB, {289, 291, 0, 0}, {1077, 1078}, 6},
        {27, ToolBarLayout::SingleB, {385, 386, 0, 0}, {1077, 1078}, 6},
        {13, ToolBarLayout::DualRecord, {301, 303, 307, 309}, {1077, 1078, 1123, 1121}, 8},
        {16, ToolBarLayout::SingleC, {383, 384, 0, 0}, {1077, 1078}, 6},
        {18, ToolBarLayout::ManualValues, {334, 392, 0, 0}, {1077, 1078}, 6},
        {29, ToolBarLayout::Interface, {379, 379, 0, 0}, {1077, 1078, 1123, 1121, 1440, 1441}, 3},
        {48, ToolBarLayout::Rate, {1671, 1673, 0, 0}, {1077, 1078, 1123, 1121}, 7},
        {49, ToolBarLayout::Rate, {1683, 1673, 0, 0}, {1077, 1078, 1123, 1121}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        EXPECT_EQ(ToolBarLayoutFor(c.type), c.layout);
        Frame f(c.type);
        const MainFrameToolBars* bars = f.frame->ToolBars();
        ASSERT_NE(bars, nullptr);
        const auto plans = ToolBarPlansFor(c.type);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(plans[static_cast<std::size_t>(i)].resource, c.resources[static_cast<std::size_t>(i)]) << "bar " << i + 1;
            platform::ui::ToolBar* bar = bars->Bar(i).Bar();
            // A bar must exist exactly where the plan has a resource; a 0 means no bar object, not
            // an empty one.
            ASSERT_EQ(bar != nullptr, c.resources[static_cast<std::size_t>(i)] != 0) << "bar " << i + 1;
            if (!bar)
                continue;
            // Only bar 2 is visible after building.
            EXPECT_EQ(bar->IsVisible(), i == 1) << "bar " << i + 1;
            // Every item in place: buttons by command, edit boxes in 46-pixel
            // separators (the rate box, of six characters, 64), other separators 18.
            const std::vector<int> commands = ToolBarCommands(plans[static_cast<std::size_t>(i)].contents);
            const std::vector<int> edits = ToolBarEdits(plans[static_cast<std::size_t>(i)].contents);
            // The command list holds a 0 for each separator, so it has one entry for every item of
            // the bar and the same index serves both.
            ASSERT_EQ(bar->GetCount(), static_cast<int>(commands.size()));
            // Points at the next box expected. It moves on only when a separator carries that
            // box's number, so the boxes must come in the order of the plan.
            std::size_t edit = 0;
            for (int k = 0; k < bar->GetCount(); ++k) {
                if (commands[static_cast<std::size_t>(k)] != 0) {
                    EXPECT_EQ(bar->GetItemID(k), commands[static_cast<std::size_t>(k)]);
                    continue;
                }
                EXPECT_EQ(bar->GetButtonStyle(k), platform::ui::TBBS_SEPARATOR);
                const bool carriesEdit = edit < edits.size() && bar->GetItemID(k) == edits[edit];
                const int editWidth = bar->GetItemID(k) == 1675 ? 64 : 46;
                // A box out of order is taken for a plain separator and fails here, since its
                // width is not 18.
                EXPECT_EQ(bar->GetItemRect(k).Width(), carriesEdit ? editWidth : 18) << "item " << k;
                edit += carriesEdit ? 1 : 0;
            }
            // Every box of the plan was met; one left out would otherwise go unnoticed.
            EXPECT_EQ(edit, edits.size());
        }
        for (int id : c.visibleEdits) {
            platform::ui::EditCtrl box(f.frame.get(), id);
            ASSERT_TRUE(box.Exists()) << id;
            EXPECT_EQ(box.GetWindowText(), "0") << id;
        }
        EXPECT_EQ(f.frame->MainStatusBar()->GetCount(), static_cast<int>(c.statusPanes));
        // The colour records are kept beside the panes, and there must be one for each pane.
        EXPECT_EQ(static_cast<CColorStatusBar*>(f.frame->MainStatusBar())->PaneInfoCount(),
                  static_cast<int>(c.statusPanes));
        EXPECT_EQ(static_cast<CColorStatusBar*>(f.frame->SecondStatusBar())->PaneInfoCount(), 1);
    }
}

// Looks at the boxes right after loading, before an update has written values or chosen a bar. The
// rate box starts with two decimals, the others with a plain 0.
TEST(MainFrameToolBars, HiddenBarsCarryTheirEditBoxesHiddenWithTheirStartingTexts)
{
    struct Case { int type; int id; const char* text; };
    const Case cases[] = {
        {48, 1675, "0.00"}, {5, 1233, "0"}, {4, 1215, "0"}, {4, 1274, "0"}, {13, 1216, "0"}, {18, 1474, "0"},
        {18, 1476, "0"},  // on the visible bar, yet hidden until the sonar-off bar is selected
    };
    for (const Case& c : cases) {
        Frame f(c.type);
        platform::ui::EditCtrl box(f.frame.get(), c.id);
        ASSERT_TRUE(box.Exists()) << c.type << " " << c.id;
        EXPECT_EQ(box.GetWindowText(), c.text);
        EXPECT_FALSE(box.IsWindowVisible()) << c.type << " " << c.id;
    }
    Frame f(18);
    EXPECT_EQ(platform::ui::DialogDriver(*f.frame).ToolTip(1474), "Manual Speed");
}

// The texts begin at pane 1. For type 1, seven texts and pane 0 make up the eight panes of the
// layout table.
TEST(MainFrameToolBars, StatusPanesStartWithTheirIndicatorTexts)
{
    Frame f(1);
    platform::ui::StatusBar* bar = f.frame->MainStatusBar();
    const std::vector<std::string> texts = {"Sonar: ERROR", "GPS: ERROR", "Record: ERROR", "Net: ERROR",
                                            "Power: ERROR", "AGC: ERROR  ", "Receive: NONE"};
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(bar->GetPaneText(static_cast<int>(i) + 1), texts[i]);
    // Type 29 has just three panes, and here Net comes before GPS.
    Frame interface(29);
    EXPECT_EQ(interface.frame->MainStatusBar()->GetPaneText(1), "Net: ERROR");
    EXPECT_EQ(interface.frame->MainStatusBar()->GetPaneText(2), "GPS: ERROR");
}

// Paints the background of a bar that has no window, straight into a bitmap. The type is passed in
// and the two flags are set by hand, so each combination can be tried without a frame.
TEST(CToolBarNew, BandsFollowTheTypeAndTheBandFlags)
{
    const COLORREF F = platform::draw::GetSysColor(platform::draw::COLOR_BTNFACE);
    const COLORREF B = RGB(18, 64, 255), Y = RGB(244, 255, 40), M = RGB(255, 0, 255);
    // A probe is a column and the colour expected there, mostly on both sides of a band's edge.
    // For type 0, column 297 is still blue and 298 is face colour, so the band is 298 pixels wide.
    struct Case { int type, a, b; std::vector<std::pair<int, COLORREF>> probes; };
    const Case cases[] = {
        {0, 0, 0, {{0, B}, {297, B}, {298, F}, {449, Y}, {755, Y}, {756, F}, {1199, F}}},
        {29, 1, 1, {{300, F}, {339, Y}, {646, M}, {888, M}, {889, F}}},
        {48, 0, 0, {{31, F}, {32, B}, {300, F}, {449, Y}, {715, F}}},
        {48, 1, 0, {{141, F}, {142, B}, {407, B}, {408, F}, {513, Y}, {778, Y}, {779, F}}},
        {4, 0, 0, {{338, B}, {339, F}, {490, Y}, {838, F}}},
        {40, 1, 1, {{448, B}, {449, F}, {577, Y}, {1034, Y}, {1035, F}}},
        {52, 1, 0, {{448, B}, {577, Y}, {728, F}}},
        {4, 0, 1, {{141, B}, {142, F}, {270, Y}, {728, F}}},
        {13, 0, 0, {{141, F}, {142, B}, {449, Y}, {756, F}}},
        {22, 1, 1, {{118, F}, {119, B}, {536, Y}, {953, F}}},
        {13, 1, 0, {{119, B}, {536, F}, {1000, F}}},
        {13, 0, 1, {{119, Y}, {535, Y}, {536, F}}},
        {1, 1, 1, {{0, F}, {600, F}}},
    };
    for (const Case& c : cases) {
        CToolBarNew bar;
        bar.m_bandLayoutA = static_cast<std::uint8_t>(c.a);
        bar.m_bandLayoutB = static_cast<std::uint8_t>(c.b);
        // Declared before the context that draws on it, so it is destroyed after it.
        platform::draw::Bitmap bitmap(1200, 26);
        platform::draw::DrawingContext dc;
        dc.SelectBitmap(&bitmap);
        // A colour that no band uses, so a column the erase leaves untouched cannot pass for a
        // painted one.
        dc.FillSolidRect({0, 0, 1200, 26}, RGB(1, 2, 3));
        EXPECT_EQ(bar.OnEraseBkgnd(dc, 1200, 26, c.type), 0);
        for (const auto& [x, colour] : c.probes) {
            // The top row and the bottom row are both read, to show that a band fills the full
            // height of 26.
            EXPECT_EQ(bitmap.GetPixel(x, 0), colour) << "type " << c.type << " flags " << c.a << c.b << " x " << x;
            EXPECT_EQ(bitmap.GetPixel(x, 25), colour) << "type " << c.type << " x " << x;
        }
    }
}

// Sets text, colours, flag and style of one pane and reads the result from a rendered bitmap.
TEST(CColorStatusBar, PanesPaintTheirColoursForTheirStates)
{
    Frame f(4);
    f.frame->ShowWindow(platform::ui::SW_SHOW);
    auto* bar = static_cast<CColorStatusBar*>(f.frame->MainStatusBar());
    // Valid indexes end at the count minus one; the count itself and -1 both give null, so callers
    // can test for it.
    EXPECT_EQ(bar->GetStatusPaneInfo(bar->PaneInfoCount()), nullptr);
    EXPECT_EQ(bar->GetStatusPaneInfo(-1), nullptr);
    bar->SetPaneColors(99, nullptr);  // ignored

    const COLORREF face = platform::draw::GetSysColor(platform::draw::COLOR_BTNFACE);
    const COLORREF alarm = RGB(204, 64, 64), warning = RGB(240, 250, 64), good = RGB(29, 217, 38);
    // fill and ink are the colours that must appear in the bitmap, which are not the ones set when
    // the flag is 0 or the pane is disabled.
    struct Case { COLORREF background; COLORREF text; int backgroundFlag; bool disabled; COLORREF fill; COLORREF ink; };
    const Case cases[] = {
        {alarm, RGB(255, 255, 255), 1, false, alarm, RGB(255, 255, 255)},
        {warning, RGB(0, 0, 0), 1, false, warning, RGB(0, 0, 0)},
        {good, RGB(0, 0, 0), 1, false, good, RGB(0, 0, 0)},
        {alarm, RGB(0, 0, 255), 0, false, face, RGB(0, 0, 255)},  // background flag 0: face whatever the colour
        {good, RGB(0, 0, 255), 1, true, good, RGB(128, 128, 128)},  // disabled: grey text whatever its colour
    };
    for (const Case& c : cases) {
        CStatusPaneInfo info(c.background, c.text, std::nullopt, c.backgroundFlag, 1);
        bar->SetPaneTextAndColors(1, "Sonar: ON", &info);
        // Written to the pane's own record too, so the expected fill does not depend on whether
        // the call above took the flag from info.
        bar->GetStatusPaneInfo(1)->SetBackgroundFlag(c.backgroundFlag);
        bar->SetPaneStyle(1, c.disabled ? platform::ui::SBPS_DISABLED : platform::ui::SBPS_NORMAL);
        const platform::draw::Rect r = bar->GetItemRect(1);
        platform::draw::Bitmap painted(bar->GetClientRect().Width(), bar->GetClientRect().Height());
        bar->Render(painted);
        // Three pixels in from the lower right corner, which keeps clear of the border.
        EXPECT_EQ(painted.GetPixel(r.right - 3, r.bottom - 3), c.fill);
        // One pixel in the exact text colour is enough, so the shapes of the letters do not
        // matter. The loops leave out the outermost pixels, so that the border's grey is not taken
        // for the grey text of a disabled pane.
        bool inked = false;
        for (int y = r.top + 1; y < r.bottom - 1 && !inked; ++y)
            for (int x = r.left + 1; x < r.right - 1 && !inked; ++x)
                inked = painted.GetPixel(x, y) == c.ink;
        EXPECT_TRUE(inked) << "text colour " << c.ink;
        // A sunken border: shadow on the left edge.
        EXPECT_EQ(painted.GetPixel(r.left, r.top + 2), platform::draw::GetSysColor(platform::draw::COLOR_BTNSHADOW));
    }
    // Null restores the menu colours.
    bar->SetPaneColors(1, nullptr);
    EXPECT_EQ(bar->GetStatusPaneInfo(1)->GetBackgroundColor(), platform::draw::GetSysColor(platform::draw::COLOR_MENU));
    EXPECT_EQ(bar->GetStatusPaneInfo(1)->GetTextColor(), platform::draw::GetSysColor(platform::draw::COLOR_MENUTEXT));
}

// A pane may be drawn from an image kept from an earlier paint. After each change to what it
// shows, that must look the same as painting it from scratch, or the bar would go on showing an
// old state.
TEST(CColorStatusBar, APaneKeptFromItsLastPaintLooksAsIfPaintedAnew)
{
    Frame f(4);
    f.frame->ShowWindow(platform::ui::SW_SHOW);
    auto* bar = static_cast<CColorStatusBar*>(f.frame->MainStatusBar());
    ASSERT_GE(bar->GetCount(), 3);
    // Used by the steps until the end, so the pane's record must stay in place while texts, styles
    // and widths change.
    CStatusPaneInfo* info = bar->GetStatusPaneInfo(1);
    ASSERT_NE(info, nullptr);
    bar->SetPaneText(0, "Ping 1200  Alt 12.5 m");
    bar->SetPaneText(1, "Sonar: ON");
    struct Step { const char* what; std::function<void()> change; };
    // The steps add up: each starts from what the ones before it left. Returning to an earlier
    // text tests that an image of the text in between is not shown, and changing pane 0 tests that
    // pane 1 is unaffected.
    const Step steps[] = {
        {"nothing", [] {}},
        {"text", [&] { bar->SetPaneText(1, "Sonar: OFF"); }},
        {"text back", [&] { bar->SetPaneText(1, "Sonar: ON"); }},
        {"other pane's text", [&] { bar->SetPaneText(0, "Ping 1201  Alt 12.5 m"); }},
        {"text colour", [&] { info->SetTextColor(RGB(0, 0, 255)); }},
        {"background", [&] { info->SetBackgroundFlag(1); info->SetBackgroundColor(RGB(204, 64, 64)); }},
        {"background colour", [&] { info->SetBackgroundColor(RGB(29, 217, 38)); }},
        {"opaque text", [&] { info->SetTransparentFlag(0); }},
        {"font", [&] { info->SetFont(platform::draw::Font("MS Sans Serif", -11, 700)); }},
        {"disabled", [&] { bar->SetPaneStyle(1, platform::ui::SBPS_DISABLED); }},
        {"width", [&] { bar->SetPaneInfo(1, bar->GetItemID(1), platform::ui::SBPS_NORMAL, 40); }},
        {"nothing again", [] {}},
    };
    const platform::draw::Rect client = bar->GetClientRect();
    platform::draw::Bitmap kept(client.Width(), client.Height());
    platform::draw::Bitmap anew(client.Width(), client.Height());
    // Gives the bar images to keep, so even the first step, which changes nothing, can be drawn
    // from them.
    bar->Render(anew);
    for (const Step& step : steps) {
        step.change();
        // May use kept images. This has to come before ForgetPaneImages, or both bitmaps would be
        // painted anew and the comparison would prove nothing.
        bar->Render(kept);
        bar->ForgetPaneImages();
        // Painted from scratch, and it leaves new images behind for the next step.
        bar->Render(anew);
        // Whole rows are compared byte by byte, which needs rows of equal length in both bitmaps.
        ASSERT_EQ(kept.Stride(), anew.Stride());
        bool same = true;
        for (int y = 0; y < kept.Height() && same; ++y)
            same = std::equal(kept.Row(y), kept.Row(y) + kept.Stride(), anew.Row(y));
        EXPECT_TRUE(same) << "after a change of " << step.what;
    }
}

// A blinking pane comes back to looks it had two or more paints ago. The first pass paints every
// look from scratch as a reference; the second shows the same looks in the same order while the
// bar may reuse its images.
TEST(CColorStatusBar, ABlinkingPaneShownFromItsEarlierLooksLooksAsIfPaintedAnew)
{
    Frame f(4);
    f.frame->ShowWindow(platform::ui::SW_SHOW);
    auto* bar = static_cast<CColorStatusBar*>(f.frame->MainStatusBar());
    CStatusPaneInfo* info = bar->GetStatusPaneInfo(1);
    ASSERT_NE(info, nullptr);
    // With the flag at 0 the pane is filled with the face colour, and the backgrounds of the looks
    // would make no difference.
    info->SetBackgroundFlag(1);
    bar->SetPaneText(0, "Ping 1200  Alt 12.5 m");
    struct Look { const char* text; COLORREF ink; COLORREF background; };
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), red = RGB(200, 0, 0);
    // A pane blinking between two looks, a third look, the blink again, a
    // change of text in the same colours, and back.
    const Look looks[] = {
        {"NET:OFF", black, red},  {"NET:OFF", white, red},   {"NET:OFF", black, red},  {"NET:OFF", white, red},
        {"NET:OFF", black, red},  {"NET:OFF", white, RGB(29, 217, 38)}, {"NET:OFF", black, red},
        {"NET:OFF", white, red},  {"NET:OFF", black, red},   {"NET:ON", black, red},   {"NET:OFF", black, red},
        {"NET:ON", black, red},   {"NET:OFF", white, red},
    };
    auto show = [&](const Look& look) {
        info->SetTextColor(look.ink);
        info->SetBackgroundColor(look.background);
        bar->SetPaneText(1, look.text);
    };
    const platform::draw::Rect client = bar->GetClientRect();
    std::vector<platform::draw::Bitmap> anew;
    for (const Look& look : looks) {
        show(look);
        // Before each look, so that no reference can come from a kept image.
        bar->ForgetPaneImages();
        anew.emplace_back(client.Width(), client.Height());
        bar->Render(anew.back());
    }
    // Drops what the last reference left behind. From here on nothing is forgotten, so images
    // build up over the looks as they do in use.
    bar->ForgetPaneImages();
    platform::draw::Bitmap kept(client.Width(), client.Height());
    for (std::size_t i = 0; i < std::size(looks); ++i) {
        show(looks[i]);
        bar->Render(kept);
        ASSERT_EQ(kept.Stride(), anew[i].Stride());
        bool same = true;
        for (int y = 0; y < kept.Height() && same; ++y)
            same = std::equal(kept.Row(y), kept.Row(y) + kept.Stride(), anew[i].Row(y));
        // The index tells which look failed, and so which earlier looks the bar had seen by then.
        EXPECT_TRUE(same) << "look " << i;
    }
}

// Saves a frame of the Dual, Rate and Interface layouts for viewing; no pixels are compared.
TEST(MainFrameToolBars, ScreenshotsOfTheFrameWithItsToolBars)
{
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    for (int type : {4, 48, 29}) {
        Frame f(type);
        f.frame->ShowWindow(platform::ui::SW_SHOW);
        f.frame->MoveWindow({0, 0, 1100, 400});
        auto* status = static_cast<CColorStatusBar*>(f.frame->MainStatusBar());
        CStatusPaneInfo alarm(RGB(204, 64, 64), RGB(255, 255, 255), std::nullopt, 1, 1);
        // Turns the background on for this pane, so that the red of the alarm is painted and not
        // the face colour.
        status->GetStatusPaneInfo(1)->SetBackgroundFlag(1);
        status->SetPaneTextAndColors(1, "Sonar: OFF", &alarm);
        f.frame->UpdateCommandUI();  // buttons whose commands have no handler yet are disabled
        // The band test writes to the same folder but adds the bar number to its names, so the two
        // do not overwrite each other.
        const std::string path = (folder / ("mainframe-type" + std::to_string(type) + ".png")).string();
        // The result is checked as well as the file below, since a picture from an earlier run
        // would satisfy that second check by itself.
        EXPECT_TRUE(platform::ui::DialogDriver(*f.frame).SaveScreenshot(path));
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

}  // namespace
}  // namespace nerivade
