// The display window's splitter of waterfalls and A-scans, drawn under the
// offscreen platform, and the scope's mouse gestures on the tracker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui/Splitter.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "display/waterfall/SonarDataCache.h"
#include "display/waterfall/windows/CChildFrameWaterfall.h"
#include "vantu/windows/VantuWaterfallHost.h"
#include "display/waterfall/windows/ScopeView.h"
#include "vantu/windows/tests/DisplayWindowRig.h"
#include "platform/testing/Wait.h"

namespace vantu {
namespace {

using platform::draw::Bitmap;
using platform::draw::COLORREF;
using platform::draw::RGB;
using test::DrainRepaint;
using test::Settle;

// The store is shared by the whole process, so values left by one test are still there in the
// next. Tests that depend on these fields set them before they build the window.
void SetRecord(int display, float threshold, float range, double zoom)
{
    test::EditRecord(display, [&](DisplayProcessingParameters& r) {
        r.TrackThreshold = threshold;
        r.TrackRange = range;
        r.TVGStart = 0;
        r.Zoom = zoom;
        r.MaxDepth = 0;
    });
}

// Two waterfall rows (displays 0 and 1) in a 600 x 300 window.
struct Rig : test::DisplayWindowRig {
    Rig() : DisplayWindowRig(Layout()) {}
    // Static, because it is called for the base constructor's argument, before the rig itself
    // exists.
    static FrameLayout Layout()
    {
        FrameLayout layout;
        layout.rows = 2;
        layout.rowDisplay = {0, 1};
        // The heights add up to 290 and the widths to 590, which fits the 600 x 300 window, so the
        // splitter can keep the sizes exactly as asked.
        layout.rowHeight = {145, 145};
        layout.columnWidth = {390, 200};
        return layout;
    }
};

TEST(DisplayWindow, RowsHoldTheWaterfallBesideItsScopeAtTheLayoutSizes)
{
    Rig rig;
    ASSERT_EQ(rig.window->WaterfallCount(), 2);
    EXPECT_EQ(rig.window->Waterfall(1)->Display(), 1);
    EXPECT_EQ(rig.window->Scope(1)->Display(), 1);
    int current = 0, minimum = 0;
    // Both values are filled in by reference, and the row query below overwrites them.
    rig.window->GetSplitter()->GetColumnInfo(0, current, minimum);
    EXPECT_EQ(current, 390);
    EXPECT_EQ(minimum, CChildFrameWaterfall::MinColumnWidth);
    rig.window->GetSplitter()->GetRowInfo(0, current, minimum);
    EXPECT_EQ(current, 145);
    EXPECT_GT(rig.window->Waterfall(0)->Plot().Width(), 0);
    EXPECT_GT(rig.window->Scope(0)->FullScale(), 100);
}

TEST(DisplayWindow, ScopeDrawsTheNewestTraceThresholdAndBottom)
{
    // At zoom 1 with no start offset, sample n is drawn on row n. The threshold is a percentage of
    // full scale, so 50 puts its line at w / 2.
    SetRecord(0, 50, 0, 1.0);
    Rig rig;
    SonarDataCacheElement line(100);
    line.display = 0;
    line.processed.assign(100, 0);
    // The single bright sample among zeros: the trace runs along x = 0 and reaches w - 1 on row 50
    // only.
    line.processed[50] = 255;
    rig.document.AddLine(line);
    rig.document.UpdateAllViews();
    ScopeView& scope = *rig.window->Scope(0);
    scope.Invalidate(true);
    Settle();
    const Bitmap shown = scope.Snapshot();
    const int w = scope.FullScale();
    const int grey = GeneralSettings::Instance().Get().ScopeBackgroundLevel;
    // A quarter of the width lies between the zero trace at the left edge and the threshold line
    // in the middle, so only background can be there on row 20.
    EXPECT_EQ(shown.GetPixel(w / 4, 20), RGB(grey, grey, grey));
    EXPECT_EQ(shown.GetPixel(0, 20), ScopeView::TraceColour);
    // The bright sample reaches full scale on its row.
    EXPECT_EQ(shown.GetPixel(w - 1, 50), ScopeView::TraceColour);
    EXPECT_EQ(shown.GetPixel(w / 2, 30), ScopeView::ThresholdColour);
    // The bottom line is on row 0 because TVGStart is 0; the same column was background on row 20.
    EXPECT_EQ(shown.GetPixel(w / 4, 0), ScopeView::BottomColour);
    // The waterfall beside it drew the line.
    DrainRepaint(*rig.window->Waterfall(0));
    const WaterfallPlot& plot = rig.window->Waterfall(0)->Plot();
    // The newest line is the rightmost column of the plot. Its samples 50 and 20 hold 255 and 0,
    // so equal pixels would mean the line wasn't drawn.
    EXPECT_NE(plot.Image().GetPixel(plot.Width() - 1, 50), plot.Image().GetPixel(plot.Width() - 1, 20));
}

TEST(DisplayWindow, ScopeTakesStartDepthsAtTheEndsOfTheIntRange)
{
    // The sonar's Start Depth reaches the scope as it came; drawing, a click
    // on the bottom and the readout all take it wide (the sanitiser stops
    // the test on an overflow).
    Rig rig;
    ScopeView& scope = *rig.window->Scope(0);
    struct Case {
        std::int32_t start;
        int dual;
        int maxDepth;
    };
    // Both ends of the range are paired with the dual flag and with a zero and a non-zero
    // MaxDepth, so that different branches add to the extreme start.
    const Case cases[] = {{std::numeric_limits<std::int32_t>::min(), 1, 0},
                          {std::numeric_limits<std::int32_t>::min(), 0, 0},
                          {std::numeric_limits<std::int32_t>::min(), 0, 10},
                          {std::numeric_limits<std::int32_t>::max(), 1, 0},
                          {std::numeric_limits<std::int32_t>::max(), 0, 10}};
    for (const Case& c : cases) {
        // Set again for each case, so that every case starts from the same TVGStart.
        test::EditRecord(0, [&](DisplayProcessingParameters& r) {
            r.TVGStart = 5;
            r.Zoom = 1;
            r.MaxDepth = c.maxDepth;
        });
        SonarDataCacheElement line(100);
        line.display = 0;
        line.dual = c.dual;
        line.startSample = c.start;
        line.processed.assign(100, 128);
        rig.document.AddLine(line);
        rig.document.UpdateAllViews();
        scope.Invalidate(true);
        Settle();
        EXPECT_FALSE(scope.Snapshot().IsNull()) << c.start;
        // A copy: the gesture below changes this record and not the one in the store.
        DisplayProcessingParameters r = DisplayParameterStore::Instance().GetChannelParameters(0);
        // The pointer moves one row, from 30 to 31, which still counts as a click and not as a
        // drag.
        ApplyScopeGesture(r, ScopeGesture{40, 30, 40, 31, 100, 0, 1500}, &line, VantuWaterfallHost::Instance());
        EXPECT_TRUE(std::isfinite(r.TVGStart)) << c.start;
        EXPECT_NE(ScopeReadout(r, ScopeGesture{0, 0, 50, 20, 200, 0, 1500}, &line, "M", VantuWaterfallHost::Instance())
                      .find("Value"),
                  std::string::npos);
    }
}

TEST(DisplayWindow, AGrownWindowStillShowsTheLinesItShowed)
{
    // Both rows full of lines, each line its own grey; the window then grows
    // and the picture must come back from the line cache, not only from the
    // pings that arrive afterwards.
    for (int d = 0; d < 2; ++d)
        SetRecord(d, 0, 0, 1.0);
    Rig rig;
    // More lines than the enlarged window has columns for, so the older ones it newly shows exist
    // in the cache.
    const int lines = 700;
    for (int i = 0; i < lines; ++i)
        for (int d = 0; d < 2; ++d) {
            SonarDataCacheElement line(200);
            line.display = d;
            line.processed.assign(200, static_cast<std::uint8_t>(20 + (i * 7 + d * 50) % 200));
            rig.document.AddLine(line);
        }
    rig.document.UpdateAllViews();
    // Both waterfalls must have finished; a picture taken in mid-repaint would hold only part of
    // the lines.
    const auto repainted = [&] {
        // The views' repaint timers run through the event loop.
        return platform::ui::Application::PumpUntil(
            [&] { return !rig.window->Waterfall(0)->RepaintRunning() && !rig.window->Waterfall(1)->RepaintRunning(); },
            platform::testing::kEventBound);
    };
    ASSERT_TRUE(repainted());
    std::vector<Bitmap> before;
    for (int d = 0; d < 2; ++d)
        before.push_back(rig.window->Waterfall(d)->Plot().Image());

    rig.host.resize(1000, 500);
    // The frame does not follow the host widget by itself here, so both are given the new size.
    rig.window->MoveWindow(platform::draw::Rect{0, 0, 1000, 500});
    Settle();
    ASSERT_TRUE(repainted());
    int grown = 0;
    for (int d = 0; d < 2; ++d) {
        const Bitmap& after = rig.window->Waterfall(d)->Plot().Image();
        // Counts the plots whose area increased. Without this the comparison could pass on a
        // window that never grew.
        grown += after.Width() * after.Height() > before[d].Width() * before[d].Height();
        const int rows = std::min(after.Height(), before[d].Height());
        // Columns are compared from the right edge, where the newest line stands, because extra
        // width adds older lines on the left. Each line has one grey, so every seventh row is
        // enough.
        const int columns = std::min(after.Width(), before[d].Width());
        int differing = 0;
        for (int k = 0; k < columns; ++k)
            for (int y = 0; y < rows; y += 7)
                if (after.GetPixel(after.Width() - 1 - k, y) != before[d].GetPixel(before[d].Width() - 1 - k, y))
                    ++differing;
        EXPECT_EQ(differing, 0) << "row " << d;
    }
    EXPECT_GT(grown, 0) << "a waterfall grew with the window";
}

TEST(ScopeGestures, DragsAndClicksSetTheTracker)
{
    struct Case {
        const char* name;
        ScopeGesture gesture;
        double zoom;
        float threshold, range;
    };
    DisplayProcessingParameters base;
    // Values no gesture below produces, so a field that comes out as 30 or 7 was left alone.
    base.TrackThreshold = 30;
    base.TrackRange = 7;
    const float tenSamples = static_cast<float>(SampleToUserUnits(base, 10));
    // The sideways drag covers 50 columns against 10 rows and clears both fields. The click at x =
    // 50 in a width of 100 gives 50 percent and keeps the range. The drag over 40 rows at zoom 2
    // is expected to give ten samples in user units. A width of 0 allows no percentage, so the
    // threshold stays.
    const Case cases[] = {
        {"a mostly sideways drag clears", {100, 10, 50, 20, 100, 0, 1500}, 1.0, 0, 0},
        {"a click at the middle sets 50", {50, 40, 50, 41, 100, 0, 1500}, 1.0, 50, 7},
        {"a downward drag at zoom 2 sets the window", {20, 10, 20, 50, 100, 0, 1500}, 2.0, 30, tenSamples},
        {"a click on a pane too narrow keeps the threshold", {1, 1, 1, 1, 0, 0, 1500}, 1.0, 30, 7},
    };
    for (const Case& c : cases) {
        DisplayProcessingParameters r = base;
        r.Zoom = c.zoom;
        // No sonar line is passed: gestures have to work before the first ping has arrived.
        ApplyScopeGesture(r, c.gesture, nullptr, VantuWaterfallHost::Instance());
        EXPECT_FLOAT_EQ(r.TrackThreshold, c.threshold) << c.name;
        EXPECT_FLOAT_EQ(r.TrackRange, c.range) << c.name;
    }
}

TEST(ScopeGestures, OutOfRangeSoundSpeedsShiftWith1500)
{
    DisplayProcessingParameters r;
    r.MaxDepth = 10;
    r.SampleRate = 1500;
    SonarDataCacheElement line(10);
    // The depth is stored low byte first: 0xE8 + 0x03 * 256 = 232 + 768 = 1000.
    line.header[136] = 0xE8;   // 1000 mm
    line.header[137] = 0x03;
    // One metre down and back is 2 m; at 1500 m/s and 1500 samples a second that is 2 samples.
    // Speeds 0 and 4000 must give the same 2: the first can't be divided by, and the second taken
    // as it is would give less than one sample.
    for (int c : {0, 4000, 1500})
        EXPECT_EQ(ScopeDepthShift(r, line, c), 2) << c;
    line.dual = 1;
    // A dual line gets no shift, whatever depth its header holds.
    EXPECT_EQ(ScopeDepthShift(r, line, 1500), 0);
}

TEST(ScopeGestures, TheMouseReadoutGivesRangePercentSampleAndValue)
{
    DisplayProcessingParameters r;
    r.SampleRate = 1500;
    r.Zoom = 1;
    // The pointer ends at x = 50 in a width of 200, hence 25 percent, and at y = 20, hence sample
    // 20 at zoom 1. A line starting at sample 100 makes it 120.
    const ScopeGesture g{0, 0, 50, 20, 200, 0, 1500};
    const std::string range = [&] {
        char text[32];
        // The distance is computed with the same conversion the readout uses, so the test fixes
        // the text's layout and not the unit.
        std::snprintf(text, sizeof text, "%5.1f M | ", std::fabs(SampleToUserUnits(r, 120)));
        return std::string(text);
    }();
    SonarDataCacheElement line(10);
    line.startSample = 100;
    line.levelScale = 2.56f;
    // Copied after the start and the scale are set, so the two lines differ only in their format
    // bytes.
    SonarDataCacheElement bytes = line;
    bytes.header[34] = 2;  // data format 2: the value itself
    // Read as a 16-bit number the two bytes would give 258 and the format would not be recognised.
    bytes.header[35] = 1;  // the high byte is not the format
    struct Case {
        const SonarDataCacheElement* line;
        std::string expected;
    };
    // Without a line there is no start sample to add and no value to show. The other two rows rest
    // on the same 25: 20 * log10(25) = 27.96 in decibels, or 25 itself for format 2.
    const std::vector<Case> cases = {
        {nullptr, "| 25.00% | N   20  : Value NONE"},
        {&line, range + "25.00% | N  120  Value   27.96 DB"},
        {&bytes, range + "25.00% | N  120  Value 25"},
    };
    for (const Case& c : cases) {
        const std::string text = ScopeReadout(r, g, c.line, "M", VantuWaterfallHost::Instance());
        EXPECT_TRUE(text.ends_with(c.expected)) << text;
    }
}

} // namespace
} // namespace vantu
