// The display window's plot row: the strip chart of pitch, roll and
// reflection coefficient with its zoom buttons, its readout and an
// extension's values in place of its curves; the graph canvas beside it.
// Drawn under the offscreen platform.
#include <gtest/gtest.h>

#include "core/LittleEndian.h"
#include "vantu/GeneralSettings.h"
#include "display/waterfall/SonarDataCache.h"
#include "display/waterfall/WaterfallExtension.h"
#include "vantu/windows/DisplayReadout.h"
#include "display/waterfall/windows/PlotView.h"
#include "vantu/windows/tests/DisplayWindowRig.h"

namespace vantu {
namespace {

using platform::draw::Bitmap;
using platform::draw::COLORREF;
using platform::draw::Point;
using platform::draw::Rect;
using platform::draw::RGB;
using test::Settle;

// Doubles as the mask in At, since its 24 set bits cover exactly the red, green and blue bytes.
constexpr COLORREF White = 0xFFFFFF;
constexpr COLORREF Pitch = RGB(0, 0, 255);
constexpr COLORREF Roll = RGB(255, 0, 0);
constexpr COLORREF Reflection = RGB(0, 160, 0);
// 910 units are 910 * 180 / 32768 = 4.9988 degrees, a hair under five. The row tests below depend
// on that shortfall, while a text with two decimals still shows 5.00.
constexpr int FiveDegrees = 910;  // 180/32768 degree units

// The mask drops whatever the pixel holds above its 24 colour bits, so the result compares
// directly with RGB values.
COLORREF At(const Bitmap& b, int x, int y)
{
    return b.GetPixel(x, y) & White;
}

// The curves' colours for one test, restored afterwards.
struct Colours {
    // Copies the whole settings record and changes three colours in the copy, so the other
    // settings stay as they were. The settings are one shared instance. The tests declare this
    // object before the rig, so it is destroyed after it and the old colours return only once the
    // window is gone.
    Colours(COLORREF pitch, COLORREF roll, COLORREF rc) : saved(GeneralSettings::Instance().Get())
    {
        GeneralSettingsFields g = saved;
        g.RGBPitch = static_cast<std::int32_t>(pitch);
        g.RGBRoll = static_cast<std::int32_t>(roll);
        g.RGBRC = static_cast<std::int32_t>(rc);
        GeneralSettings::Instance().Set(g);
    }
    ~Colours() { GeneralSettings::Instance().Set(saved); }
    GeneralSettingsFields saved;
};

// Builds a line for display 4, the display both rows of PlotRig show. The ping number goes into
// the header as 32 bits at offset 8, pitch and roll as signed 16-bit values at 174 and 176, all
// little endian. Angles are in units of 180/32768 degree, so an argument must fit 16 bits. The
// reflection coefficient is a field of its own, in dB.
SonarDataCacheElement Ping(int number, int pitch, int roll, float rc)
{
    SonarDataCacheElement line(50);
    line.display = 4;
    nerivade::LeWrite32(line.header, 8, static_cast<std::uint32_t>(number));
    nerivade::LeWriteI16(line.header, 174, static_cast<std::int16_t>(pitch));
    nerivade::LeWriteI16(line.header, 176, static_cast<std::int16_t>(roll));
    line.reflectionCoefficient = rc;
    return line;
}

// A plot row and one waterfall row of display 4; the plot row 100 pixels high.
struct PlotRig : test::DisplayWindowRig {
    PlotRig() : DisplayWindowRig(Layout(), 600, 300) {}
    // Static because its result is an argument to the base class constructor, which runs before
    // any member of this object exists.
    static FrameLayout Layout()
    {
        FrameLayout layout;
        layout.rows = 2;
        layout.plot = true;
        layout.rowDisplay = {4, 4};
        layout.rowHeight = {100, 190};
        layout.columnWidth = {450, 140};
        return layout;
    }
    PlotView& Plot() { return *window->Plot(); }
    // Adding the line alone is not enough for a test: the views are told of it by the second call,
    // so the order matters.
    void Add(const SonarDataCacheElement& line)
    {
        document.AddLine(line);
        document.UpdateAllViews();
    }
    // Settles before the snapshot, so a test can add pings or click and then look at the result
    // without a step of its own.
    Bitmap Shown()
    {
        Settle();
        return Plot().Snapshot();
    }
};

// Level 3q + r stands for 10^q times 1, 2 or 5 as r is 0, 1 or 2: level 4 is q 1, r 1, so 20, and
// level 29 is q 9, r 2, so 5e9. A negative level is the reciprocal, level -8 giving 1/500. Levels
// 30 and -30 are expected at 1e9 and 1e-9, outside that series. The text puts X before a factor of
// 1 or more and a slash before the divisor otherwise.
TEST(StripChartZoom, LevelsGiveOneTwoFiveSteps)
{
    struct Case {
        int level;
        double factor;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, "X 1"},
        {1, 2, "X 2"},
        {3, 10, "X 10"},
        {4, 20, "X 20"},
        {-7, 1.0 / 200, "/ 200"},  // the formula's value
        {-8, 1.0 / 500, "/ 500"},
        {29, 5e9, "X 5000000000"},
        {30, 1e9, "X 1000000000"},
        {-30, 1e-9, "/ 1000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(PlotZoomFactor(c.level), c.factor) << c.level;
        EXPECT_EQ(PlotZoomText(c.level), c.text) << c.level;
    }
}

// The rows are worked out while the tables are filled, so the loop at the end only compares. At X
// 1 the half height stands for five degrees: 4.9988 degrees over 50 rows is 49.99, the fraction is
// dropped, and 50 - 49 gives row 1. At / 2 the offset is 24.99, hence 50 - 24 = 26. The value
// 30000, about 165 degrees, still ends on row 1. Reflection spreads 20 dB over the full 100 rows,
// five rows to a dB, so -10 dB is row 50 and -20 dB would be row 100, held at 99.
TEST(StripChartRows, AttitudeAndReflectionRows)
{
    struct Case {
        const char* name;
        int row, expected;
    };
    const Case cases[] = {
        {"+5 degrees reaches the top row but one", PlotAttitudeRow(FiveDegrees, 1, 50, 50), 1},
        {"-5 degrees the bottom row", PlotAttitudeRow(-FiveDegrees, 1, 50, 50), 99},
        {"level sits on the centre", PlotAttitudeRow(0, 1, 50, 50), 50},
        {"2.5 degrees at X 2 is the top but one", PlotAttitudeRow(FiveDegrees / 2, 2, 50, 50), 1},
        {"+5 degrees at / 2 halfway up", PlotAttitudeRow(FiveDegrees, 0.5, 50, 50), 26},
        {"beyond the chart is held inside", PlotAttitudeRow(30000, 1, 50, 50), 1},
        {"an odd height", PlotAttitudeRow(FiveDegrees, 1, 50, 51), 1},
        {"0 dB at the top", PlotReflectionRow(0, 0, 50, 100), 0},
        {"-10 dB at the centre", PlotReflectionRow(-10, 0, 50, 100), 50},
        {"-20 dB on the bottom row", PlotReflectionRow(-20, 0, 50, 100), 99},
        {"no echo (-1000) on the bottom row", PlotReflectionRow(-1000, 0, 50, 100), 99},
        {"above 0 dB held at the top", PlotReflectionRow(5, 0, 50, 100), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.row, c.expected) << c.name;
}

TEST(PlotView, DrawsGridCurvesScaleAndButtons)
{
    // The three curves get different colours and, with the pings below, different rows: pitch near
    // the top, roll about three quarters down, reflection on the last row. No curve can hide
    // another at the column tested.
    Colours colours(Pitch, Roll, Reflection);
    PlotRig rig;
    ASSERT_NE(rig.window->Plot(), nullptr);
    ASSERT_NE(rig.window->XYPlot(), nullptr);
    EXPECT_EQ(rig.Plot().Display(), 4);
    EXPECT_EQ(rig.window->WaterfallCount(), 1);
    rig.Add(Ping(1, FiveDegrees, -FiveDegrees / 2, -20));
    rig.Add(Ping(2, FiveDegrees, -FiveDegrees / 2, -20));
    // Up and down again: the whole chart is drawn afresh at X 1.
    const Rect plot = rig.Plot().PlotRect();
    // The margin right of the chart holds the buttons: a click near the top raises the level, one
    // near the bottom lowers it.
    rig.Plot().OnLButtonDown(platform::ui::MK_LBUTTON, Point{plot.right + 10, 5});
    rig.Plot().OnLButtonDown(platform::ui::MK_LBUTTON, Point{plot.right + 10, plot.bottom - 5});
    ASSERT_EQ(rig.Plot().ZoomLevel(), 0);
    const Bitmap shown = rig.Shown();
    EXPECT_EQ(plot.right, rig.Plot().GetClientRect().right - WaterfallPlot::SharedPanelWidth());
    const int mid = plot.bottom / 2;
    // Taken as the remainder and not as bottom / 2, so an odd height gives the lower half the
    // extra row and mid + half is still the bottom.
    const int half = plot.bottom - mid;
    // The right edge is exclusive, so this is the chart's last column, where the newest ping is
    // drawn.
    const int x = plot.right - 1;
    EXPECT_EQ(At(shown, x, 1), Pitch);
    EXPECT_EQ(At(shown, x, PlotAttitudeRow(-FiveDegrees / 2, 1, mid, half)), Roll);
    EXPECT_EQ(At(shown, x, plot.bottom - 1), Reflection);
    // The grid and, at the right edge, the scale line with its ticks.
    EXPECT_EQ(At(shown, 10, mid), PlotView::GridColour);
    // At X 1 the half height is five degrees, so half / 5 is the step between grid lines. The
    // points tested are one degree below the centre and four above it; mid + 3 falls between two
    // lines and must stay white.
    EXPECT_EQ(At(shown, 10, mid + half / 5), PlotView::GridColour);
    EXPECT_EQ(At(shown, 10, mid - 4 * half / 5), PlotView::GridColour);
    EXPECT_EQ(At(shown, 10, mid + 3), White);
    EXPECT_EQ(At(shown, plot.right, mid + 3), 0u);
    // Three pixels right of the scale line, level with a grid line, lies a tick.
    EXPECT_EQ(At(shown, plot.right + 3, mid + half / 5), 0u);
    // The plus button above the centre, the minus below, both grey with a black bar.
    const int bx = plot.right + 10;
    EXPECT_EQ(At(shown, bx + 3, 8), PlotView::ButtonColour);
    EXPECT_EQ(At(shown, bx + 3, plot.bottom - 8), PlotView::ButtonColour);
    // The plus button is taken to run from 6 below the top to 14 above the centre, and the minus
    // button mirrors it. On a chart 100 rows high the middles are rows (6 + 36) / 2 = 21 and (64 +
    // 94) / 2 = 79, where the horizontal bars are looked for.
    const int plusMiddle = ((plot.top + 6) + (mid - 14)) / 2;
    EXPECT_EQ(At(shown, bx + 8, plusMiddle), 0u);
    EXPECT_EQ(At(shown, bx + 8, (mid + 14 + plot.bottom - 6) / 2), 0u);
}

// A curve whose colour is 0 is left out, not drawn in black. The pings hold values well away from
// the centre, so a black curve would give pixels that are neither white nor grid and fail the
// scan.
TEST(PlotView, OnlyTheGridWithoutColoursOrHook)
{
    Colours colours(0, 0, 0);
    PlotRig rig;
    for (int i = 0; i < 5; ++i)
        rig.Add(Ping(i, FiveDegrees, -FiveDegrees, -20));
    const Bitmap shown = rig.Shown();
    const Rect plot = rig.Plot().PlotRect();
    for (int y = 0; y < plot.bottom; ++y)
        for (int x = 0; x < plot.right; ++x) {
            const COLORREF c = At(shown, x, y);
            // ASSERT ends the test at the first wrong pixel; EXPECT would report every one of
            // them.
            ASSERT_TRUE(c == White || c == PlotView::GridColour) << x << "," << y;
        }
}

// The first ping has its pitch on row 1 and the second on the centre row, so the two can be told
// apart after the shift. A picture is taken between them, and each ping is painted in its own
// turn.
TEST(PlotView, ANewPingScrollsTheChartByOneColumn)
{
    Colours colours(Pitch, 0, 0);
    PlotRig rig;
    rig.Add(Ping(1, FiveDegrees, 0, 0));
    const Rect plot = rig.Plot().PlotRect();
    const int mid = plot.bottom / 2;
    EXPECT_EQ(At(rig.Shown(), plot.right - 1, 1), Pitch);
    rig.Add(Ping(2, 0, 0, 0));
    const Bitmap shown = rig.Shown();
    EXPECT_EQ(At(shown, plot.right - 2, 1), Pitch);
    EXPECT_EQ(At(shown, plot.right - 1, mid), Pitch);
    // The newest column must not keep the old ping's pixel, and the third column from the right
    // must still be empty: at X 1 one ping moves the chart by exactly one column.
    EXPECT_EQ(At(shown, plot.right - 1, 1), White);
    EXPECT_EQ(At(shown, plot.right - 3, 1), White);
}

// Follows one level through the clicks: 0 to 1, unchanged by two clicks that miss the buttons,
// down to -1, then to both ends.
TEST(PlotView, ButtonsInTheMarginZoomWithinTheLevels)
{
    Colours colours(Pitch, 0, 0);
    PlotRig rig;
    rig.Add(Ping(1, FiveDegrees / 2, 0, 0));
    PlotView& view = rig.Plot();
    const Rect plot = view.PlotRect();
    const int mid = plot.bottom / 2;
    const int x = plot.right + 10;
    view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{x, 5});
    EXPECT_EQ(view.ZoomLevel(), 1);
    // At X 2 the 2.5 degree ping reaches the top row but one.
    EXPECT_EQ(At(rig.Shown(), plot.right - 1, 1), Pitch);
    view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{x, mid + 1});
    view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{plot.right - 5, 5});
    EXPECT_EQ(view.ZoomLevel(), 1) << "the centre and the chart itself do nothing";
    // Two clicks take the level from 1 through 0 to -1, so the way down crosses X 1 without
    // stopping.
    view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{x, plot.bottom - 5});
    view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{x, plot.bottom - 5});
    EXPECT_EQ(view.ZoomLevel(), -1);
    // Clicks past the end must leave the level there. Forty clicks from -1 have to reach MaxLevel,
    // which is therefore 39 at most, and the eighty below are then enough to go from one end to
    // the other.
    for (int i = 0; i < 40; ++i)
        view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{x, 5});
    EXPECT_EQ(view.ZoomLevel(), PlotView::MaxLevel);
    for (int i = 0; i < 80; ++i)
        view.OnLButtonDown(platform::ui::MK_LBUTTON, Point{x, plot.bottom - 5});
    EXPECT_EQ(view.ZoomLevel(), -PlotView::MaxLevel);
}

// The chart is 200 columns wide and the newest ping sits at its right end, so the age of the ping
// under the mouse is (199 - x) / zoomFactor. At factor 1, x 198 is age 1, ping 6; at factor 2, x
// 198 is still age 0, ping 7, and x 196 is age 1. Age 2 has no ping and gives a message, while x
// 200 is off the chart and gives no text at all. The height of the mouse plays no part.
TEST(StripChartReadout, TextsAtKnownMousePositions)
{
    SonarDataCache cache(40);
    cache.Add(Ping(6, 0, 0, -1000));
    // -3.25 has an exact float value, so its text carries no rounding. The angles are 4.9988 and
    // -2.4994 degrees and round to 5.00 and -2.50.
    cache.Add(Ping(7, FiveDegrees, -FiveDegrees / 2, -3.25f));
    struct Case {
        Point p;
        int zoomFactor;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {{199, 10}, 1, "Ping 7 Pitch    5.00 Roll   -2.50 RC -3.25"},
        {{198, 90}, 1, "Ping 6 Pitch    0.00 Roll    0.00 RC -1000.00"},
        {{198, 90}, 2, "Ping 7 Pitch    5.00 Roll   -2.50 RC -3.25"},
        {{196, 90}, 2, "Ping 6 Pitch    0.00 Roll    0.00 RC -1000.00"},
        {{197, 90}, 1, "No Data At Cursor"},
        {{200, 10}, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlotReadout(&cache, 200, c.zoomFactor, c.p), c.text) << c.p.x;
}

// Supplies three layers of fixed colour and row and ends the list by returning 0 for index 3. Each
// request is recorded, so a test can check what the view passed.
struct OverlayHook : WaterfallExtension {
    int GetOverlayValue(int index, int pingAge, int half, float scale, int& colour, int& y, platform::ui::View*) override
    {
        // Recorded before the index is checked, so the closing request for index 3 is counted too.
        asked.push_back({index, pingAge, half});
        lastScale = scale;
        const int points[3][2] = {{static_cast<int>(RGB(255, 0, 255)), 10}, {static_cast<int>(RGB(0, 255, 255)), 20},
                                  {static_cast<int>(RGB(255, 255, 0)), 2 * half}};
        if (index >= 3)
            return 0;
        colour = points[index][0];
        y = points[index][1];
        return 1;
    }
    std::optional<std::string> GetReadoutText(int pingAge, int, platform::ui::View*, int display) override
    {
        return "layer " + std::to_string(pingAge) + " of " + std::to_string(display);
    }
    void DrawGraph(platform::draw::DrawingContext& dc, platform::ui::View*) override
    {
        // Right and bottom are exclusive: pixel 10,10 lies inside the square and 20,20 outside it.
        dc.FillSolidRect(Rect{5, 5, 15, 15}, RGB(0, 0, 128));
    }
    std::vector<std::array<int, 3>> asked;
    float lastScale = 0;
};

// The curves' colours are all set and the ping has five degrees of pitch, so a white pixel on row
// 1 proves that the extension took the place of the view's own curves.
TEST(PlotView, AHookReplacesTheCurvesAndAddsToTheReadout)
{
    Colours colours(Pitch, Roll, Reflection);
    PlotRig rig;
    OverlayHook hook;
    rig.Plot().SetWaterfallExtension(&hook);
    rig.Add(Ping(1, FiveDegrees, 0, -20));
    const Bitmap shown = rig.Shown();
    const Rect plot = rig.Plot().PlotRect();
    const int x = plot.right - 1;
    const int half = plot.bottom - plot.bottom / 2;
    EXPECT_EQ(At(shown, x, 10), RGB(255, 0, 255));
    EXPECT_EQ(At(shown, x, 11), RGB(255, 0, 255));
    EXPECT_EQ(At(shown, x, 20), RGB(0, 255, 255));
    EXPECT_EQ(At(shown, x, 1), White) << "no pitch curve of its own";
    // One column takes at least four requests: three layers and the one answered with 0. Without
    // this check the index below could run past an empty list.
    ASSERT_GE(hook.asked.size(), 4u);
    EXPECT_EQ(hook.asked[0], (std::array<int, 3>{0, 0, half}));
    EXPECT_FLOAT_EQ(hook.lastScale, 1.0f);

    rig.Plot().OnMouseMove(0, Point{x, 10});
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with the ping's own readout. The extension's text goes to the status line beside it.
    EXPECT_EQ(DisplayReadout::Instance().Line0().rfind("Ping 1 Pitch", 0), 0u);
    EXPECT_EQ(DisplayReadout::Instance().LastStatusText(), "layer 0 of 4");
    // The view holds a plain pointer, and hook, declared after rig, is destroyed first. Without
    // this the view would keep the address of a dead object while the window closes.
    rig.Plot().SetWaterfallExtension(nullptr);
}

TEST(XYPlotView, BlankWithoutAHookAndTheHooksGraphWithOne)
{
    PlotRig rig;
    XYPlotView& xy = *rig.window->XYPlot();
    EXPECT_EQ(xy.Display(), 4);
    Settle();
    Bitmap shown = xy.Snapshot();
    // Makes sure the scan below has columns to look at and that x 10 and x 20 lie within the
    // picture.
    ASSERT_GT(shown.Width(), 20);
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x)
            ASSERT_EQ(At(shown, x, y), White) << x << "," << y;
    OverlayHook hook;
    xy.SetWaterfallExtension(&hook);
    Settle();
    shown = xy.Snapshot();
    EXPECT_EQ(At(shown, 10, 10), RGB(0, 0, 128));
    EXPECT_EQ(At(shown, 20, 20), White);
    xy.SetWaterfallExtension(nullptr);
}

} // namespace
} // namespace vantu
