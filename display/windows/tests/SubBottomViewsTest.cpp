// The sub-bottom waterfall, trace and reflection views drawing into their bitmaps.

#include <gtest/gtest.h>

#include "display/windows/CSBWaterFallView.h"
#include "display/windows/CSBWaveFormView.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/tests/DisplayWindowTestSupport.h"

namespace nerivade {
namespace {

using namespace platform::draw;
using test::WindowHost;

DisplayMessage* SubBottomLine(int key, std::uint32_t ping, const std::vector<std::uint8_t>& bytes) {
    DisplayMessage* m = test::SideLine(key, ping, bytes);
    return m;
}

std::vector<std::uint8_t> Ramp(int count) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return b;
}

struct SubBottomRig {
    SubBottomRig() : host(5), doc(host) {
        waterfall.AttachDocument(&doc);
        trace.AttachDocument(&doc);
        doc.settingsTimeStamp -= 1000;
        waterfall.OnSize(0, 155, 121);   // 100 image columns, 120 rows of samples
        trace.OnSize(0, 257, 108);
    }
    WindowHost host;
    CSubBottomData doc;
    CSBWaterFallView waterfall;
    CSBWaveFormView trace;
};

TEST(SubBottomWaterfall, ColumnsEnterAtTheRightWithDepthDownwards) {
    SubBottomRig r;
    ASSERT_EQ(r.waterfall.DisplayIndex(), 0);
    for (std::uint32_t p = 1; p <= 7; ++p) r.doc.AddDisplayMessage(SubBottomLine(0, p, Ramp(240)));
    // The seventh line of the new length fitted the zoom: 240 samples over 121 rows, two per row.
    EXPECT_EQ(r.waterfall.Zoom(), 2);
    const Bitmap& image = r.waterfall.Image();
    const int x = r.waterfall.RightColumn();
    // The inverted grey table: sample value v shows as 255 - v; each row the largest of two.
    EXPECT_EQ(image.GetPixel(x, 10), RGB(255 - 21, 255 - 21, 255 - 21));
    EXPECT_EQ(image.GetPixel(x, 0), RGB(254, 254, 254));
    r.doc.AddDisplayMessage(SubBottomLine(0, 8, std::vector<std::uint8_t>(240, 200)));
    EXPECT_EQ(image.GetPixel(x, 10), RGB(55, 55, 55));
    EXPECT_EQ(image.GetPixel(x - 1, 10), RGB(255 - 21, 255 - 21, 255 - 21));  // moved one column left
    ASSERT_NE(r.waterfall.LineAtColumn(x - 1), nullptr);
    EXPECT_EQ(r.waterfall.LineAtColumn(x - 1)->header.PingNumber, 7u);
    // Three rows per sample.
    r.doc.zoom[CSubBottomData::SB] = 300;
    r.doc.UpdateAllViews();
    EXPECT_EQ(r.waterfall.Zoom(), 300);
    r.doc.AddDisplayMessage(SubBottomLine(0, 9, Ramp(240)));
    for (int y : {0, 1, 2}) EXPECT_EQ(image.GetPixel(x, y), RGB(255, 255, 255)) << y;
    EXPECT_EQ(image.GetPixel(x, 3), RGB(254, 254, 254));
}

TEST(SubBottomWaterfall, AbsoluteDepthMovesTheImageDown) {
    SubBottomRig r;
    r.doc.absoluteDepthDisplaySB = 1;
    DisplayMessage* m = SubBottomLine(0, 1, Ramp(240));
    m->header.DepthmM = 100000;
    m->header.SoundSpeed = 1500;
    r.doc.AddDisplayMessage(m);
    // 100 m at 1500 m/s and 40000 ns per sample.
    const WaterfallLine* line = r.waterfall.LineAtColumn(r.waterfall.RightColumn());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(r.waterfall.AbsoluteShift(*line), 3333);
    // No sound speed in the line: 1500 m/s rather than a division by zero.
    DisplayMessage* silent = SubBottomLine(0, 2, Ramp(240));
    silent->header.DepthmM = 100000;
    r.doc.AddDisplayMessage(silent);
    EXPECT_EQ(r.waterfall.AbsoluteShift(*r.waterfall.LineAtColumn(r.waterfall.RightColumn())), 3333);
    // The rows above the first sample show the no-data colour.
    EXPECT_EQ(r.waterfall.Image().GetPixel(r.waterfall.RightColumn(), 50), CSBWaterFallView::kNoData);
}

// Bad headers in absolute-depth display: a great depth over a tiny interval,
// start depths at the ends of their range. Both views draw them (the line
// far below, nothing in the window) without overflowing their arithmetic.
TEST(SubBottomWaterfall, AbsoluteDepthOfABadHeaderStaysBounded) {
    SubBottomRig r;
    r.doc.absoluteDepthDisplaySB = 1;
    r.doc.absoluteDepthDisplaySBC1 = 1;
    r.doc.bottomIndicator = 1;
    r.doc.zoom[CSubBottomData::SB] = 800;
    r.doc.UpdateAllViews();
    struct Case {
        std::int32_t depth;
        std::uint32_t interval;
        std::int32_t startDepth;
    };
    const Case cases[] = {{2147483647, 1, 0}, {2147483647, 1, 2147483647}, {1, 1, -2147483647 - 1},
                          {100000, 40000, 2147483647}};
    std::uint32_t ping = 1;
    for (const Case& c : cases) {
        DisplayMessage* m = SubBottomLine(0, ping++, Ramp(240));
        m->header.DepthmM = c.depth;
        m->header.SampleIntervalInNS = c.interval;
        m->header.StartDepth = c.startDepth;
        m->bottomSample = 120;
        r.doc.AddDisplayMessage(m);
        const WaterfallLine* line = r.waterfall.LineAtColumn(r.waterfall.RightColumn());
        ASSERT_NE(line, nullptr);
        EXPECT_GE(r.waterfall.AbsoluteShift(*line), 0) << c.depth;
        EXPECT_LE(r.waterfall.AbsoluteShift(*line), kMaxSampleOffset) << c.depth;
    }
    // A double click fits the view to the newest line, far down.
    r.waterfall.OnLButtonDblClk(0, Point{10, 10});
    r.doc.AddDisplayMessage(SubBottomLine(0, ping, Ramp(240)));
}

// Grids: dots every metre down the column, a column every second along the
// track; a new segment's separator. A redraw from the history draws them all
// again where the live drawing put them.
TEST(SubBottomWaterfall, GridsAndSeparatorsSurviveARedraw) {
    SubBottomRig r;
    r.doc.verticalGridOnSB = 1;
    r.doc.verticalGridSB = 1;    // seconds, with units in milliseconds
    r.doc.UserUnitsSB = 1;
    r.doc.UpdateAllViews();
    const Bitmap& image = r.waterfall.Image();
    auto yellowColumns = [&] {
        std::vector<int> xs;
        for (int x = 0; x <= r.waterfall.RightColumn(); ++x)
            if (image.GetPixel(x, 5) == CSBWaterFallView::kYellow && image.GetPixel(x, 60) == CSBWaterFallView::kYellow)
                xs.push_back(x);
        return xs;
    };
    std::uint32_t ping = 1;
    for (; ping <= 40; ++ping) r.doc.AddDisplayMessage(SubBottomLine(0, ping, Ramp(240)));
    // A ping number going back starts a segment.
    r.doc.AddDisplayMessage(SubBottomLine(0, 3, Ramp(240)));
    for (std::uint32_t p = 4; p <= 8; ++p) r.doc.AddDisplayMessage(SubBottomLine(0, p, Ramp(240)));
    // A grid column after every eleven lines: a second (ten pings 100 ms
    // apart) has to have passed.
    auto spacings = [](const std::vector<int>& xs) {
        std::vector<int> d;
        for (std::size_t i = 1; i < xs.size(); ++i) d.push_back(xs[i] - xs[i - 1]);
        return d;
    };
    const std::vector<int> live = yellowColumns();
    EXPECT_EQ(spacings(live), (std::vector<int>{12, 12})) << live.size();
    // The segment's separator, on the older side of its first line.
    const int segment = r.waterfall.RightColumn() - 6;  // five lines after it, and its own column
    EXPECT_EQ(image.GetPixel(segment, 60), CSBWaterFallView::kSegment);
    r.waterfall.OnSize(0, 155, 121);  // a relayout redraws from the history
    const std::vector<int> redrawn = yellowColumns();
    ASSERT_GE(redrawn.size(), 3u);
    EXPECT_EQ(spacings(redrawn), std::vector<int>(redrawn.size() - 1, 12));
    EXPECT_EQ(image.GetPixel(segment, 60), CSBWaterFallView::kSegment);

    // The horizontal grid, in metres now: 33.3 samples at two samples per
    // row, a dot every 16.7 rows.
    r.doc.UserUnitsSB = 0;
    r.doc.verticalGridOnSB = 0;
    r.doc.horizontalGridOnSB = 1;
    r.doc.horizontalGridSB = 1;
    r.doc.settingsTimeStamp -= 1000;
    r.doc.UpdateAllViews();
    ASSERT_EQ(r.waterfall.Zoom(), 2);
    r.doc.AddDisplayMessage(SubBottomLine(0, 9, Ramp(240)));
    const int x = r.waterfall.RightColumn();
    EXPECT_EQ(image.GetPixel(x, 16), CSBWaterFallView::kYellow);
    EXPECT_EQ(image.GetPixel(x, 33), CSBWaterFallView::kYellow);
    EXPECT_NE(image.GetPixel(x, 25), CSBWaterFallView::kYellow);
}

TEST(SubBottomTrace, PlotsOneRowPerStepOfTheZoom) {
    SubBottomRig r;
    r.doc.zoom[CSubBottomData::SB] = 300;
    r.doc.UpdateAllViews();
    std::vector<std::uint8_t> bytes(64, 0);
    bytes[1] = 255;
    r.doc.AddDisplayMessage(SubBottomLine(0, 1, bytes));
    const Bitmap& t = r.trace.Image();
    EXPECT_EQ(r.trace.PlotRows(), 100);
    // Sample 0 takes row 0; sample 1 (full scale) rows 1 to 3.
    EXPECT_EQ(t.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(t.GetPixel(255, 2), RGB(0, 0, 0));
    EXPECT_EQ(t.GetPixel(0, 5), RGB(0, 0, 0));
    EXPECT_EQ(t.GetPixel(100, 50), CSBWaveFormView::kBackground);
}

TEST(SubBottomTrace, MouseEditsTheBottomTrackOfItsDisplay) {
    WindowHost host(5);
    CSubBottomData doc(host);
    CSBWaveFormView trace, unnamed;
    trace.AttachDocument(&doc);
    unnamed.AttachDocument(&doc);   // view 1 of type 5 is never told its display
    trace.OnSize(0, 401, 200);
    unnamed.OnSize(0, 401, 200);
    DisplayProcessingParameters& r0 = host.rig.store.GetChannelParameters(0);
    trace.OnLButtonDblClk(0, Point{200, 50});
    EXPECT_FLOAT_EQ(r0.TrackThreshold, 49.0f);
    const float range = r0.TrackRange;
    trace.OnLButtonDown(0, Point{10, 40});
    trace.OnLButtonUp(0, Point{10, 45});   // five rows: no change
    EXPECT_FLOAT_EQ(r0.TrackRange, range);
    trace.OnLButtonDown(0, Point{10, 40});
    trace.OnLButtonUp(0, Point{10, 80});
    EXPECT_FLOAT_EQ(r0.TrackRange, r0.RangeForSamples(40));
    r0.TrackThreshold = 3;
    unnamed.OnLButtonDblClk(0, Point{200, 50});
    EXPECT_FLOAT_EQ(r0.TrackThreshold, 3.0f);
    EXPECT_FLOAT_EQ(host.rig.store.GetChannelParameters(1).TrackThreshold, 0.0f);
}

TEST(ReflectionView, GridLinesAndLabelsByHeight) {
    struct Case {
        int height, lines;
    };
    for (Case c : {Case{34, 3}, Case{35, 5}, Case{61, 5}}) {
        CReflectionView v;
        v.OnSize(0, 200, c.height);
        int lines = 0;
        for (int y = 0; y < c.height; ++y)
            if (v.Image().GetPixel(10, y) == RGB(0, 0, 0)) ++lines;
        EXPECT_EQ(lines, c.lines) << c.height;
    }
}

} // namespace
} // namespace nerivade
