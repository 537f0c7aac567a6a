// The waterfall view's range scale panel, its zoom commands and the zoom to
// a range dragged in the panel, the cursor readout, the repaint in bursts,
// the row's shared scroll bar and the calls it makes to an extension's hook,
// under the offscreen platform.
#include <gtest/gtest.h>

#include "core/LittleEndian.h"
#include "platform/process/MessageBoxRecorder.h"
#include "vantu/GeneralSettings.h"
#include "display/waterfall/SonarDataCache.h"
#include "display/waterfall/WaterfallExtension.h"
#include "display/waterfall/windows/CChildFrameWaterfall.h"
#include "vantu/windows/VantuWaterfallHost.h"
#include "vantu/windows/DisplayReadout.h"
#include "display/waterfall/windows/ScopeView.h"
#include "vantu/windows/tests/DisplayWindowRig.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vantu {
namespace {

using platform::draw::Bitmap;
using platform::draw::Point;
using platform::draw::Rect;
using platform::draw::RGB;
using test::DrainRepaint;
using test::EditRecord;
using test::Settle;

// Also serves as a mask: a pixel ANDed with it keeps its three colour bytes, so whatever the top
// byte holds cannot upset a comparison.
constexpr int White = 0xFFFFFF;

// One waterfall row of display 3 in a window 400 pixels high.
struct OneWaterfall : test::DisplayWindowRig {
    OneWaterfall() : DisplayWindowRig(Layout(), 600, 400) {}
    // Static because its result is an argument of the base constructor, which runs before this
    // object exists. The row's display number 3 is the one AddLines, PlainRecord and the tests
    // use.
    static FrameLayout Layout()
    {
        FrameLayout layout;
        layout.rows = 1;
        layout.rowDisplay = {3};
        layout.rowHeight = {400};
        layout.columnWidth = {450, 140};
        return layout;
    }
    CWaterfallView& View() { return *window->Waterfall(0); }
    // Feeds the document n identical flat lines, tells the views once at the end, and then runs
    // the repaint dry. Callers can therefore look at a finished picture, and any repaint they see
    // running later was started by their own step.
    void AddLines(int n, int length, int startSample = 0)
    {
        for (int i = 0; i < n; ++i) {
            SonarDataCacheElement line(length);
            // Must equal the display of the row in Layout, as the line is meant for that row.
            line.display = 3;
            line.startSample = startSample;
            line.processed.assign(static_cast<std::size_t>(length), 40);
            document.AddLine(line);
        }
        document.UpdateAllViews();
        DrainRepaint(View());
    }
};

// Puts the display's stored record into a known state. The record lives in a program-wide store
// that outlives a test's window, so each field the expectations lean on is set here again: single
// channel, no depth reference (MaxDepth 0) and a channel number equal to the display number.
void PlainRecord(int display, double zoom)
{
    EditRecord(display, [&](DisplayProcessingParameters& r) {
        r.Zoom = zoom;
        r.MaxDepth = 0;
        r.DualChannel = 0;
        r.Channel = display;
        r.TraceZoomFactor = 1;
        r.SampleRate = 25000;
    });
}

// The zoom commands act on the plot alone. Each case sets the stored zoom, sends the commands
// through the frame window as a menu would, and then checks that the plot has moved while the
// record still holds the start value.
TEST(WaterfallZoom, CommandsThroughTheWindowZoomThePlotAndLeaveTheRecord)
{
    struct Case {
        const char* name;
        double start;
        std::vector<int> commands;
        double zoom;
    };
    // The limits are 64 at the top and 0.001 at the bottom, and a command at a limit leaves the
    // zoom as it is. Two steps out from 0.5 pass 0.25 and end at 0.125.
    const Case cases[] = {
        {"zoom in doubles", 1, {CWaterfallView::ZoomInCommand}, 2},
        {"zoom in at 64 stays 64", 64, {CWaterfallView::ZoomInCommand}, 64},
        {"zoom out halves", 1, {CWaterfallView::ZoomOutCommand}, 0.5},
        {"zoom out below 1 quantises", 0.5, {CWaterfallView::ZoomOutCommand, CWaterfallView::ZoomOutCommand}, 0.125},
        {"zoom out at the least stays", 0.001, {CWaterfallView::ZoomOutCommand}, 0.001},
        {"in then out returns", 4, {CWaterfallView::ZoomInCommand, CWaterfallView::ZoomOutCommand}, 4},
        {"the third command does nothing", 2, {CWaterfallView::ZoomNothingCommand}, 2},
    };
    OneWaterfall rig;
    for (const Case& c : cases) {
        PlainRecord(3, c.start);
        // Makes the view take the zoom from the record again. Without this the plot would still
        // have the zoom the previous case left, since one window serves all the cases; the
        // assertion below stops the test if that happens.
        rig.document.UpdateAllViews();
        ASSERT_DOUBLE_EQ(rig.View().Plot().Zoom(), c.start) << c.name;
        for (int id : c.commands) {
            platform::ui::CmdUI ui(id);
            // The command must be reported as handled and enabled before it is sent, also at a
            // zoom limit, where sending it changes nothing.
            EXPECT_TRUE(rig.window->OnUpdateCmdMsg(ui)) << c.name;
            EXPECT_TRUE(ui.Enabled()) << c.name;
            EXPECT_TRUE(rig.window->OnCmdMsg(id)) << c.name;
        }
        EXPECT_DOUBLE_EQ(rig.View().Plot().Zoom(), c.zoom) << c.name;
        EXPECT_DOUBLE_EQ(DisplayParameterStore::Instance().GetChannelParameters(3).Zoom, c.start) << c.name;
        // A changed zoom has to start a repaint. Where the zoom ends as it began, either state is
        // accepted.
        EXPECT_TRUE(rig.View().RepaintRunning() || c.zoom == c.start) << c.name;
        // Finishes this case's repaint, so that the next case does not see it as its own.
        DrainRepaint(rig.View());
    }
}

// Unlike the zoom commands, a selected range is written back to the stored record as well as to
// the plot.
TEST(WaterfallZoom, SelectedRangesSetZoomAndOffsetAndTheRecordKeepsTheZoom)
{
    struct Case {
        const char* name;
        RangeSelection selection;
        double zoom;
        int offset;
    };
    // The zoom is the height in pixels over the samples selected, and the offset is the first
    // sample. 400 pixels for samples 100 to 300 give 400 / 200 = 2 at offset 100; 1000 / 10 = 100
    // is cut to 64; 300 / 900 gives one third. A range whose end is not beyond its start leaves
    // zoom 1 and offset 0.
    const Case cases[] = {
        {"100 to 300 in 400 pixels", {400, 0, 100, 10, 300}, 2, 100},
        {"10 samples in 1000 pixels is limited to 64", {1000, 0, 0, 0, 10}, 64, 0},
        {"a third quantises", {300, 0, 20, 0, 920}, 1.0 / 3.0, 20},
        {"an upward range does nothing", {400, 0, 300, 0, 100}, 1, 0},
        {"an empty range does nothing", {400, 0, 50, 0, 50}, 1, 0},
    };
    for (const Case& c : cases) {
        // A new window for each case, because the offset stays with the plot: the 20 set by the
        // third case would otherwise show up in the two cases that expect 0.
        OneWaterfall rig;
        PlainRecord(3, 1);
        rig.document.UpdateAllViews();
        rig.View().ZoomToSelection(c.selection);
        EXPECT_NEAR(rig.View().Plot().Zoom(), c.zoom, 1e-12) << c.name;
        EXPECT_EQ(rig.View().Plot().Offset(), c.offset) << c.name;
        EXPECT_NEAR(DisplayParameterStore::Instance().GetChannelParameters(3).Zoom, c.zoom, 1e-12) << c.name;
    }
}

// Goes through the mouse handlers in the order a user causes them: press, move, release. At zoom 1
// and offset 0 a row of the panel is also a sample number, which lets the test name the expected
// range directly.
TEST(WaterfallZoom, DraggingInTheScalePanelZoomsToTheRangeAndAClickFitsTheLine)
{
    OneWaterfall rig;
    PlainRecord(3, 1);
    rig.AddLines(3, 800);
    CWaterfallView& view = rig.View();
    const Rect panel = view.ScalePanel();
    const int height = view.Plot().Height();
    ASSERT_GT(panel.Width(), 10);
    // The drag ends at row 300, which has to lie inside the plot for the expected range to hold.
    ASSERT_GT(height, 300);

    // The drag: the rubber band stays inside the panel.
    view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{panel.left + 5, 100});
    // The pointer is 200 pixels left of the panel, yet the band's left edge must stop at the
    // panel's own.
    view.OnMouseMove(platform::ui::MK_LBUTTON, Point{panel.left - 200, 300});
    ASSERT_TRUE(view.GetRubberBand().has_value());
    EXPECT_EQ(view.GetRubberBand()->left, panel.left);
    EXPECT_EQ(view.GetRubberBand()->top, 100);
    // The bottom edge is exclusive, so a band that includes row 300 ends at 301.
    EXPECT_EQ(view.GetRubberBand()->bottom, 301);
    view.OnLButtonUp(0, Point{panel.left + 5, 300});
    EXPECT_FALSE(view.GetRubberBand().has_value());
    EXPECT_EQ(view.Plot().Offset(), 100);
    // Rows 100 to 300 are 200 samples. The expectation uses the plot's real height, which need not
    // be the window's 400 pixels, and rounds it the way the plot does.
    EXPECT_DOUBLE_EQ(view.Plot().Zoom(), WaterfallPlot::QuantiseZoom(height / 200.0));

    // A click without dragging selects the whole line from the top.
    view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{panel.left + 5, 50});
    // The pointer has moved two pixels in each direction since the press, and this still counts as
    // a click, not as a range of two rows.
    view.OnLButtonUp(0, Point{panel.left + 7, 52});
    EXPECT_EQ(view.Plot().Offset(), 0);
    // The whole line is the 800 samples given to AddLines, whatever part of it was on view after
    // the drag.
    EXPECT_DOUBLE_EQ(view.Plot().Zoom(), WaterfallPlot::QuantiseZoom(height / 800.0));

    // A press on the picture itself starts nothing.
    view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{10, 50});
    EXPECT_FALSE(view.Plot().Selecting());
}

// Checks how the scale picks its grid: the least step that leaves room for two text lines is
// raised to the next 1, 2 or 5 times a power of ten, and the label format widens with the largest
// label.
TEST(WaterfallScale, LayoutRaisesTheStepToOneTwoOrFiveOfItsDecade)
{
    struct Case {
        double zoom, scale;
        int fontHeight;
        double step;
        const char* format;
    };
    // Two text lines (2 x height / zoom x scale units) is the least step.
    const Case cases[] = {
        {1, 0.03, 16, 1, "%-5.0f"},       // 0.96 -> 1
        {1, 1, 16, 50, "%-5.0f"},         // 32 -> 50
        {2, 1, 16, 20, "%-5.0f"},         // 16 -> 20
        {0.25, 0.03, 16, 5, "%-5.0f"},    // 3.84 -> 5
        {1, 100, 9, 2000, "%-7.0f"},      // 1800 -> 2000; labels to 10,000
        {1, 10000, 9, 200000, "%-7.2e"},  // labels to 1,000,000
    };
    for (const Case& c : cases) {
        WaterfallPlot plot;
        plot.SetZoom(c.zoom);
        plot.SetScale(c.scale);
        // Font sizes made up by hand, with seven pixels for each character measured, keep the
        // expected steps independent of the fonts installed on the machine.
        platform::draw::TextMetrics m;
        m.height = c.fontHeight;
        m.aveCharWidth = 7;
        m.maxCharWidth = 10;
        const ScaleLayout layout = plot.LayoutScale(m, [](const std::string& t) { return static_cast<int>(t.size()) * 7; });
        EXPECT_DOUBLE_EQ(layout.step, c.step) << c.zoom << " " << c.scale;
        // The step in pixels follows from the rounded step. For the second case it is 50 x 1 / 1 =
        // 50 pixels, above the 32 that two lines of 16 need.
        EXPECT_NEAR(layout.stepPixels, c.step * plot.Zoom() / c.scale, 1e-9);
        EXPECT_EQ(layout.format, c.format) << c.zoom << " " << c.scale;
        // Text of the widest label, a character and the unit label's two.
        EXPECT_GE(WaterfallPlot::SharedPanelWidth(), layout.panelWidth);
    }
}

// Conversions between samples and units depend on the start sample and the dual flag of the line
// drawn last, so a column is drawn after each line is added and before anything is converted.
TEST(WaterfallScale, RangesOfSingleAndDualLinesGoBothWays)
{
    WaterfallPlot plot;
    plot.SetScale(0.5);
    SonarDataCache cache(20);
    SonarDataCacheElement line(200);
    line.startSample = 10;
    cache.Add(line);
    plot.Resize(4, 10);
    plot.Update(cache);
    plot.DrawColumn(cache, 0);
    // The start sample counts in: (30 + 10) x 0.5 = 20, and the next check goes back the same way,
    // 20 / 0.5 - 10 = 30.
    EXPECT_DOUBLE_EQ(plot.SampleToUnits(30), 20);
    EXPECT_DOUBLE_EQ(plot.UnitsToSample(20), 30);
    // 2 / 0.5 - 10 is -6, before the line's first sample. A large negative number marks a value
    // that has no sample.
    EXPECT_DOUBLE_EQ(plot.UnitsToSample(2), -1e6);
    line.dual = 1;
    cache.Add(line);
    plot.DrawColumn(cache, 0);
    // Half of 200 is the centre; the first side runs upward from it.
    EXPECT_DOUBLE_EQ(plot.SampleToUnits(90), -10);
    // Sample 120 is 20 past the centre at 100, so (20 + 10) x 0.5 = 15. Sample 90 is 10 before it
    // and gives the same kind of sum with a minus sign, (10 + 10) x 0.5 = 10.
    EXPECT_DOUBLE_EQ(plot.SampleToUnits(120), 15);
    EXPECT_DOUBLE_EQ(plot.UnitsToSample(-10), 90);
    EXPECT_DOUBLE_EQ(plot.UnitsToSample(15), 120);
    // 3 / 0.5 is 6, less than the start sample 10, so the value falls in the gap between the two
    // sides. Dual lines use a different marker from single ones.
    EXPECT_DOUBLE_EQ(plot.UnitsToSample(3), -1e5);
}

TEST(WaterfallScale, PanelDrawsTicksLabelsAndTheUnitLabel)
{
    OneWaterfall rig;
    PlainRecord(3, 1);
    rig.AddLines(3, 1000);
    CWaterfallView& view = rig.View();
    // Forces a full paint, and Settle lets it happen, before the picture is copied.
    view.Invalidate(false);
    Settle();
    const Bitmap shown = view.Snapshot();
    const Rect panel = view.ScalePanel();
    platform::draw::DrawingContext dc;
    const ScaleLayout layout = view.Plot().LayoutScale(dc);
    EXPECT_EQ(panel.Width(), WaterfallPlot::SharedPanelWidth());
    // The panel's left edge, and the tick of value 0 on the first row and of
    // the next grid value one step lower.
    EXPECT_EQ(shown.GetPixel(panel.left, 200) & White, 0);
    EXPECT_EQ(shown.GetPixel(panel.left + 3, 0) & White, 0);
    // Row of the next grid value: its sample times the zoom, cut to a whole pixel as the tick is.
    const int next = static_cast<int>(std::trunc(view.Plot().UnitsToSample(layout.step) * view.Plot().Zoom()));
    ASSERT_LT(next, panel.Height());
    EXPECT_EQ(shown.GetPixel(panel.left + 3, next) & White, 0);
    // Two rows below the tick the panel is blank again, which shows that the dark pixel above
    // belongs to a thin line and not to a filled area.
    EXPECT_EQ(shown.GetPixel(panel.left + 3, next + 2) & White, White);
    // Its label lies right of the tick; the unit label down the right edge.
    const auto inked = [&](int x0, int x1, int y0, int y1) {
        // Rows are held inside the panel, because the label's box around a tick near the top or
        // bottom can reach past it.
        for (int y = std::max(y0, 0); y < std::min(y1, panel.bottom); ++y)
            for (int x = x0; x < x1; ++x)
                if ((shown.GetPixel(x, y) & White) != White)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(panel.left + 7, panel.left + 30, next - 12, next + 4));
    const int maxChar = dc.GetTextMetrics().maxCharWidth;
    EXPECT_TRUE(inked(panel.right - 2 * maxChar, panel.right, panel.top, panel.bottom));
    EXPECT_EQ(view.Plot().UnitLabel(), "M D3:C3");
}

// A dual display names both channels of an even and odd pair, its own first: 4 gives 4-5, but 5
// gives 5-4.
TEST(WaterfallScale, UnitLabelNamesTheDisplayAndItsChannels)
{
    EXPECT_EQ(WaterfallUnitLabel("M", 2, 5, false), "M D2:C5");
    EXPECT_EQ(WaterfallUnitLabel("M", 2, 4, true), "M D2:C4-5");
    EXPECT_EQ(WaterfallUnitLabel("MS", 0, 5, true), "MS D0:C5-4");
}

// Hand-built lines with a start sample, read at known mouse positions.
TEST(WaterfallReadout, TextsAtKnownMousePositions)
{
    // Age counts back from the line added last, so the cache holds ages 0 to 2. With the plot's
    // right edge at 100, the column at x shows age 99 - x.
    SonarDataCache cache(50);
    SonarDataCacheElement single(400);
    single.startSample = 10;
    cache.Add(single);                        // age 2
    SonarDataCacheElement dual(200);
    dual.dual = 1;
    dual.startSample = 10;
    cache.Add(dual);                          // age 1
    cache.Add(single);                        // age 0
    DisplayProcessingParameters record;
    record.SampleRate = 25000;
    record.TraceZoomFactor = 1;
    DisplayProcessingParameters depthRecord = record;
    depthRecord.MaxDepth = 20;
    StatusCustomBlock custom;
    custom.Flags = WaterfallReadoutSampleBit | WaterfallReadoutDepthBit;
    StatusCustomBlock sampleOnly;
    sampleOnly.Flags = WaterfallReadoutSampleBit;
    // Builds the expected depth text from the same unit conversion the program uses, so the test
    // holds in whichever user unit is set. The sign is dropped.
    const auto depth = [&](double s) {
        char t[32];
        std::snprintf(t, sizeof t, "Depth %4.1f | ", std::fabs(SampleToUserUnits(record, s)));
        return std::string(t);
    };
    struct Case {
        const char* name;
        Point p;
        int scroll;
        double zoom;
        bool left;
        const DisplayProcessingParameters* record;
        const StatusCustomBlock* custom;
        std::optional<std::string> line0;
    };
    const std::string hint = " Press Left Mouse Button for More";
    // Sample = (scroll + y) / zoom + start sample: 50 + 10 = 60 for the newest ping, (100 + 20) /
    // 2 + 10 = 70 when scrolled and zoomed. On the dual ping, rows 50 and 150 both lie 50 from the
    // centre at 100, giving -60 and 60. The depth-referenced record adds no start sample. At x = 0
    // the age is 99, far beyond three lines. The hint is absent while the button is held.
    const Case cases[] = {
        {"right of the plot", {100, 5}, 0, 1, false, &record, &custom, std::nullopt},
        {"the newest ping", {99, 50}, 0, 1, false, &record, &custom, "Sample 60 | " + depth(60) + hint},
        {"scrolled and zoomed", {99, 20}, 100, 2, false, &record, &sampleOnly, "Sample 70 | " + hint},
        {"the dual ping's first side", {98, 50}, 0, 1, false, &record, &sampleOnly, "Sample -60 | " + hint},
        {"the dual ping's second side", {98, 150}, 0, 1, true, &record, &sampleOnly, std::string("Sample 60 | ")},
        {"depth-referenced, no start shift", {99, 50}, 0, 1, true, &depthRecord, &sampleOnly, std::string("Sample 50 | ")},
        {"older than the cache holds", {0, 50}, 0, 1, false, &record, &custom, std::string("No Data At Cursor")},
    };
    for (const Case& c : cases) {
        WaterfallReadoutInput in;
        in.p = c.p;
        in.plotRight = 100;
        in.scrollPosition = c.scroll;
        in.zoom = c.zoom;
        in.leftButton = c.left;
        in.record = c.record;
        in.cache = &cache;
        in.custom = c.custom;
        const std::optional<WaterfallReadoutText> text = BuildWaterfallReadout(in);
        ASSERT_EQ(text.has_value(), c.line0.has_value()) << c.name;
        if (!text)
            continue;
        EXPECT_EQ(text->line0, *c.line0) << c.name;
        if (*c.line0 != "No Data At Cursor") {
            EXPECT_EQ(text->status.rfind("@| ", 0), 0u) << c.name;
        }
    }
}

// An extension that records what the view passes to it, with switches that let a test make it
// consume a click, throw while drawing, or paint the scale panel itself.
struct RecordingHook : WaterfallExtension {
    int OnMouseClick(int pingAge, int sample, platform::ui::View* view, int display) override
    {
        clicks.push_back({pingAge, sample, display});
        clickView = view;
        // A result other than 0 tells the view that the click is used up, and it then starts no
        // selection.
        return consume;
    }
    std::optional<std::string> GetReadoutText(int pingAge, int, platform::ui::View*, int) override
    {
        return " | hook " + std::to_string(pingAge);
    }
    int DrawPingOverlay(platform::draw::DrawingContext& dc, int pingAge, int firstSample, int x, int top, int bottom,
                        int display) override
    {
        // Throws before anything is recorded or drawn, so a failed call leaves no entry in the
        // list.
        if (throws)
            throw std::runtime_error("overlay");
        overlays.push_back({pingAge, firstSample, x, top, bottom, display});
        // A colour the grey picture does not contain, five rows below the top, by which the test
        // can find the overlay in the image.
        dc.SetPixel(x, top + 5, RGB(255, 0, 255));
        return 0;
    }
    int DrawScalePanel(platform::draw::DrawingContext& dc, const Rect& panel, platform::ui::View*, int) override
    {
        // 0 leaves the panel to the view's own ticks and labels; 1 says that the hook has drawn
        // it.
        if (!ownPanel)
            return 0;
        dc.FillSolidRect(panel, RGB(0, 128, 0));
        return 1;
    }
    std::vector<std::array<int, 3>> clicks;
    std::vector<std::array<int, 6>> overlays;
    platform::ui::View* clickView = nullptr;
    int consume = 0;
    bool throws = false;
    bool ownPanel = false;
};

TEST(WaterfallHook, CalledAtEachColumnClickReadoutAndPanel)
{
    OneWaterfall rig;
    PlainRecord(3, 2);
    RecordingHook hook;
    CWaterfallView& view = rig.View();
    // Set before the lines are added, so that their drawing already passes through the hook.
    view.SetWaterfallExtension(&hook);
    rig.AddLines(4, 300);
    const int right = view.Plot().Width();
    // Every column is offered, the newest at the right edge as age 0.
    ASSERT_FALSE(hook.overlays.empty());
    // Guards the checks inside the loop, which would pass unseen if no call had been made for the
    // right-most column.
    bool sawNewest = false;
    for (const auto& o : hook.overlays)
        if (o[2] == right - 1) {
            sawNewest = true;
            EXPECT_EQ(o[0], 0);
            EXPECT_EQ(o[1], 0);
            EXPECT_EQ(o[3], 0);
            EXPECT_EQ(o[5], 3);
        }
    EXPECT_TRUE(sawNewest);
    EXPECT_EQ(view.Plot().Image().GetPixel(right - 2, 5), RGB(255, 0, 255));

    // A click on the picture: ping age and sample at zoom 2.
    view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{right - 3, 40});
    ASSERT_EQ(hook.clicks.size(), 1u);
    // The newest ping is at right - 1, so right - 3 is age 2, and row 40 at zoom 2 is sample 20.
    EXPECT_EQ(hook.clicks[0], (std::array<int, 3>{2, 20, 3}));
    EXPECT_EQ(hook.clickView, &view);
    // A click right of the newest ping (negative age, the scale panel) is
    // not offered and starts a selection; one the hook consumes starts none.
    hook.consume = 1;
    view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{right, 40});
    EXPECT_EQ(hook.clicks.size(), 1u);
    EXPECT_TRUE(view.Plot().Selecting());
    view.OnLButtonUp(0, Point{right, 40});
    view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{right - 1, 40});
    EXPECT_EQ(hook.clicks.size(), 2u);
    EXPECT_FALSE(view.Plot().Selecting());

    // The readout: line 0 and, with the button held, the status line.
    view.OnMouseMove(platform::ui::MK_LBUTTON, Point{right - 2, 10});
    EXPECT_EQ(DisplayReadout::Instance().LastStatusText().rfind("@| ", 0), 0u);
    EXPECT_NE(DisplayReadout::Instance().LastStatusText().find(" | hook 1"), std::string::npos);
    view.OnMouseMove(0, Point{right - 1, 10});
    EXPECT_NE(DisplayReadout::Instance().Line0().find("Press Left Mouse Button"), std::string::npos);

    // The hook's own scale panel replaces the ticks.
    hook.ownPanel = true;
    // Changing the switch does not repaint by itself, so the panel is asked for again before the
    // copy is taken.
    view.Invalidate(false);
    Settle();
    const Bitmap shown = view.Snapshot();
    EXPECT_EQ(shown.GetPixel(view.ScalePanel().left + 3, 0) & White, RGB(0, 128, 0));
    // The hook is declared after the window and so is destroyed before it; the view must let go of
    // it first.
    view.SetWaterfallExtension(nullptr);
}

// Follows a picture of 100 columns from right to left: 20 drawn by Update, 30 by a burst that is
// stopped, and the last 50 by one that is not.
TEST(WaterfallRepaint, BurstsStopWhenTimeIsUpAndFinishLater)
{
    WaterfallPlot plot;
    SonarDataCache cache(50);
    SonarDataCacheElement line(100);
    line.processed.assign(100, 128);
    for (int i = 0; i < 20; ++i)
        cache.Add(line);
    plot.Resize(100, 50);
    // The 20 lines of a cache new to the plot are drawn at once (value 128
    // is grey 127); the rest of the picture waits for the bursts.
    plot.Update(cache);
    ASSERT_TRUE(plot.Repainting());
    EXPECT_EQ(plot.Image().GetPixel(99, 10) & White, RGB(127, 127, 127));
    EXPECT_EQ(plot.Image().GetPixel(80, 10) & White, RGB(127, 127, 127));
    // 20 lines fill columns 99 down to 80, so column 79 is the first still untouched.
    EXPECT_EQ(plot.Image().GetPixel(79, 10) & White, 0);
    int asked = 0;
    // The stop function is asked once for each column and ends the burst at the 30th, after
    // columns 79 to 50. A true result means that there is more to draw.
    EXPECT_TRUE(plot.ContinueUntil(cache, [&] { return ++asked >= 30; }));
    EXPECT_EQ(asked, 30);
    // The next 30 columns, older than the cache's lines: the no-data grey.
    EXPECT_EQ(plot.Image().GetPixel(79, 10) & White, RGB(210, 210, 210));
    EXPECT_EQ(plot.Image().GetPixel(50, 10) & White, RGB(210, 210, 210));
    EXPECT_EQ(plot.Image().GetPixel(49, 10) & White, 0);
    EXPECT_FALSE(plot.ContinueUntil(cache, [] { return false; }));
    EXPECT_FALSE(plot.Repainting());
    EXPECT_EQ(plot.Image().GetPixel(0, 10) & White, RGB(210, 210, 210));
}

TEST(WaterfallRepaint, TickWaitsForOtherHandlersAndReportsAnException)
{
    OneWaterfall rig;
    PlainRecord(3, 1);
    CWaterfallView& view = rig.View();
    RecordingHook hook;
    view.SetWaterfallExtension(&hook);
    rig.AddLines(2, 100);
    EXPECT_FALSE(view.RepaintRunning());
    // A zoom starts a repaint; while another periodic handler runs the tick
    // does nothing.
    ASSERT_TRUE(rig.window->OnCmdMsg(CWaterfallView::ZoomInCommand));
    ASSERT_TRUE(view.RepaintRunning());
    // Empties the record, so that any entry found after the tick must come from that tick.
    hook.overlays.clear();
    {
        // Stands for another periodic handler in progress. The inner braces end it before the next
        // tick is sent, which must then do its work.
        TimerReentry::Guard other(TimerReentry::Program());
        // Calls the handler directly, so the test does not depend on when the real timer fires.
        view.OnTimer(CWaterfallView::RepaintTimer);
    }
    EXPECT_TRUE(hook.overlays.empty());
    EXPECT_TRUE(view.RepaintRunning());
    // A throwing hook shows the box; the timer lives on and later finishes.
    platform::process::MessageBoxRecorder boxes;
    hook.throws = true;
    view.OnTimer(CWaterfallView::RepaintTimer);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Waterfall View");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Timer Exception");
    // The exception must not end the repaint, or the picture would stay half drawn.
    EXPECT_TRUE(view.RepaintRunning());
    // Has to come before the drain, which needs ticks that succeed to reach the end.
    hook.throws = false;
    DrainRepaint(view);
    EXPECT_FALSE(view.RepaintRunning());
    view.SetWaterfallExtension(nullptr);
}

// Checks the scroll bar's figures and the effect of each scroll code as plain calculations,
// without a window.
TEST(WaterfallScroll, BarFollowsTheLineTheZoomAndTheFirstSample)
{
    DisplayProcessingParameters record;
    record.SampleRate = 25000;
    SonarDataCacheElement line(1000);
    SonarDataCacheElement shortLine(100);
    SonarDataCacheElement dual(1000);
    dual.dual = 1;
    // Converted by the same function the bar is given below, so the expected range holds in any
    // user unit.
    const int metres30 = UserUnitsToSample(record, 30);
    struct Case {
        const char* name;
        const SonarDataCacheElement* line;
        double zoom;
        int maxDepth, first, height;
        int max, pos;
        unsigned page;
    };
    // Range and position are samples times zoom, and the page is the height: 1000 x 0.5 = 500 and
    // 100 x 0.5 = 50. A line shorter than the page gets a range of page + 1, here 301. A
    // depth-referenced display takes its range from MaxDepth, but a dual one keeps 1000 x 2 = 2000
    // in spite of it. Without a line there are fixed values.
    const Case cases[] = {
        {"without a line", nullptr, 2, 0, 50, 300, 200, 0, 20},
        {"the line at half zoom", &line, 0.5, 0, 100, 300, 500, 50, 300},
        {"a line shorter than the page", &shortLine, 1, 0, 0, 300, 301, 0, 300},
        {"a depth-referenced display", &line, 1, 30, 10, 300, metres30, 10, 300},
        {"a dual display keeps its length", &dual, 2, 30, 0, 300, 2000, 0, 300},
    };
    for (const Case& c : cases) {
        record.Zoom = c.zoom;
        record.MaxDepth = c.maxDepth;
        const platform::ui::ScrollInfo info =
            WaterfallScrollInfo(c.line, record, c.first, c.height, [](const WaterfallRecord& r, double v) {
                return UserUnitsToSample(r, v);
            });
        EXPECT_EQ(info.nMin, 0) << c.name;
        EXPECT_EQ(info.nMax, c.max) << c.name;
        EXPECT_EQ(info.nPos, c.pos) << c.name;
        EXPECT_EQ(info.nPage, c.page) << c.name;
    }
    // With a page of 40 a line step is a quarter of it, 10, and a page step the full 40. Thumb
    // codes take the position passed in, and the end of scrolling asks for no move.
    platform::ui::ScrollInfo bar;
    bar.nPos = 100;
    bar.nPage = 40;
    using namespace platform::ui;
    EXPECT_EQ(WaterfallScrollTo(bar, SB_LINEDOWN, 0), 110);
    EXPECT_EQ(WaterfallScrollTo(bar, SB_LINEUP, 0), 90);
    EXPECT_EQ(WaterfallScrollTo(bar, SB_PAGEDOWN, 0), 140);
    EXPECT_EQ(WaterfallScrollTo(bar, SB_PAGEUP, 0), 60);
    EXPECT_EQ(WaterfallScrollTo(bar, SB_THUMBTRACK, 7), 7);
    EXPECT_EQ(WaterfallScrollTo(bar, SB_THUMBPOSITION, 8), 8);
    EXPECT_EQ(WaterfallScrollTo(bar, SB_ENDSCROLL, 8), std::nullopt);
}

// The bar counts pixels and the plot's offset counts samples, so at zoom 2 the offset is half the
// position. The scope in the same row must follow in pixels.
TEST(WaterfallScroll, ScrollingMovesTheFirstSampleAndTheScopeBesideIt)
{
    OneWaterfall rig;
    PlainRecord(3, 2);
    rig.AddLines(3, 1000);
    CWaterfallView& view = rig.View();
    const platform::ui::ScrollInfo info = view.GetScrollInfo(platform::ui::SB_VERT);
    EXPECT_EQ(info.nMax, 2000);
    EXPECT_EQ(info.nPage, static_cast<unsigned>(view.Plot().Height()));
    view.OnVScroll(platform::ui::SB_LINEDOWN, 0);
    const int moved = static_cast<int>(info.nPage) / 4;
    EXPECT_EQ(view.GetScrollPos(platform::ui::SB_VERT), moved);
    EXPECT_EQ(view.Plot().Offset(), moved / 2);
    EXPECT_TRUE(view.RepaintRunning());
    EXPECT_EQ(rig.window->Scope(0)->GetScrollPosition().y, moved);
    view.OnVScroll(platform::ui::SB_THUMBPOSITION, 5000);
    // 5000 is past the end and is held to the last position that still fills a page: with a page
    // of 400 that would be 2000 - 400 + 1 = 1601.
    EXPECT_EQ(view.GetScrollPos(platform::ui::SB_VERT), 2000 - static_cast<int>(info.nPage) + 1);
    EXPECT_EQ(view.Plot().Offset(), view.GetScrollPos(platform::ui::SB_VERT) / 2);
    // Enough page steps to cover the full 2000 pixels and a little more, so the last one also
    // checks that the position stops at 0.
    for (int i = 0; i < 2000 / static_cast<int>(info.nPage) + 1; ++i)
        view.OnVScroll(platform::ui::SB_PAGEUP, 0);
    EXPECT_EQ(view.Plot().Offset(), 0);
}

} // namespace
} // namespace vantu
