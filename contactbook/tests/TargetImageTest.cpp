// The target pictures: layout, along-track rows, side-scan and sub-bottom
// pixels, the strip, recent targets.

#include "contactbook/ContactbookSettings.h"
#include "contactbook/Target.h"
#include "contactbook/TargetImage.h"
#include "contactbook/tests/ContactbookTestSupport.h"

#include <gtest/gtest.h>

namespace contactbook {
namespace {

using test::LineSpec;
using test::MakeLine;

struct LayoutCase {
    int w, h;
    PixelRect main, strip;
    int thumbnails;
};

TEST(TargetImageLayout, AreasForClientSizes)
{
    const LayoutCase cases[] = {
        {1000, 700, {135, 50, 735, 450}, {135, 475, 735, 515}, 6},
        {600, 700, {5, 50, 385, 450}, {5, 475, 385, 515}, 0},
        {930, 700, {115, 50, 715, 450}, {115, 475, 715, 515}, 6},
        {400, 150, {5, 50, 400, 85}, {5, 110, 400, 150}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const ImageLayout l = LayoutImageAreas(c.w, c.h);
        EXPECT_EQ(l.main.left, c.main.left);
        EXPECT_EQ(l.main.right, c.main.right);
        EXPECT_EQ(l.main.top, c.main.top);
        EXPECT_EQ(l.main.bottom, c.main.bottom);
        EXPECT_EQ(l.strip.top, c.strip.top);
        EXPECT_EQ(l.strip.bottom, c.strip.bottom);
        EXPECT_EQ(l.VisibleThumbnails(), c.thumbnails);
    }
    const ImageLayout big = LayoutImageAreas(1000, 700);
    EXPECT_EQ(big.slots[5].top, 550);
    EXPECT_EQ(big.slots[5].bottom, 630);
    EXPECT_EQ(big.slots[0].left, 5);
    EXPECT_EQ(big.slots[0].right, 125);
    // Fewer slots fit a lower window, each no higher than 80 rows.
    const ImageLayout low = LayoutImageAreas(1000, 400);
    EXPECT_EQ(low.VisibleThumbnails(), 5);
    EXPECT_LE(low.slots[0].bottom - low.slots[0].top, 80);
}

TEST(TargetImageRows, AlongTrackRowsFromSpeedAndTime)
{
    struct Case {
        std::int16_t speed;
        std::uint32_t dt;
        double scale, rows;
    };
    const Case cases[] = {
        {50, 100, 0.5, 0.5144},   // 5 kn, 100 ms
        {50, 100, 0.1, 2.572},
        {50, 6000, 0.5, 1.0},     // a gap: one row
        {0, 100, 0.5, 1.0},       // no speed
        {50, 5, 10.0, 0.04},      // raised to 0.04
        {200, 4000, 0.01, 10.0},  // exactly 4 s is no gap; more than 10 rows are 10
        {200, 4001, 0.01, 1.0},   // beyond 4 s: a gap
    };
    for (const auto& c : cases) {
        LineSpec a, b;
        a.speedTenths = b.speedTenths = c.speed;
        a.msToday = 1000000;
        b.msToday = 1000000 + c.dt;
        target t;
        ASSERT_TRUE(t.AddLine(0, MakeLine(a)));
        ASSERT_TRUE(t.AddLine(1, MakeLine(b)));
        EXPECT_NEAR(AlongTrackRows(*t.Line(0), *t.Line(1), c.scale), c.rows, 1e-9) << c.speed << " " << c.dt;
    }
}

using test::Synthetic;

class TargetImageTest : public ::testing::Test {
protected:
    ContactbookSettings settings;
    TargetDisplay display{settings};
    void SetUp() override { display.Layout(600, 700, true); }  // main 380 x 400
};

TEST_F(TargetImageTest, SideScanStarboardPixels)
{
    auto t = Synthetic(false);
    display.RedrawTarget(*t);
    const CodeImage& m = display.Main();
    ASSERT_EQ(m.width, 380);
    ASSERT_EQ(m.height, 400);
    EXPECT_DOUBLE_EQ(t->groundRange, 30.0);
    EXPECT_NEAR(display.Geometry().rangeOffset, 11.0, 1e-9);
    EXPECT_EQ(display.TargetPosition(), 190);
    // Pixel i shows sample 111 + i; beyond sample 399 there is no data.
    for (int i : {0, 1, 100, 288})
        EXPECT_EQ(m.At(i, 200), 111 + i <= 255 ? 111 + i : (111 + i) & 0xFF) << i;
    EXPECT_EQ(m.At(289, 200), CodeImage::NoData);
    EXPECT_EQ(m.At(379, 200), CodeImage::NoData);
    // The RGB buffer carries the palette colours and the no-data colour.
    const auto& rgb = display.ImageBuffer();
    const std::size_t at = (200 * 380 + 0) * 3;
    EXPECT_EQ(rgb[at], 111);
    EXPECT_EQ(rgb[at + 1], 255 - 111);
    EXPECT_EQ(rgb[at + 2], 7);
    const std::size_t nodata = (200 * 380 + 300) * 3;
    EXPECT_EQ(rgb[nodata], 4);
    EXPECT_EQ(rgb[nodata + 1], 12);
    EXPECT_EQ(rgb[nodata + 2], 100);
}

TEST_F(TargetImageTest, PortLinesAreMirrored)
{
    auto t = Synthetic(true);
    display.RedrawTarget(*t);
    const CodeImage& m = display.Main();
    EXPECT_EQ(display.TargetPosition(), 380 - 190 - 1);
    EXPECT_EQ(m.At(379, 200), 111);  // near range at the right edge
    EXPECT_EQ(m.At(378, 200), 112);
    EXPECT_EQ(m.At(0, 200), CodeImage::NoData);
}

TEST_F(TargetImageTest, FineScaleGivesEachPingTwoOrThreeRows)
{
    // 5 kn, 100 ms, 0.1 m per pixel: 2.572 rows per ping.
    auto t = Synthetic(false);
    display.RedrawTarget(*t);
    const auto& rows = display.Geometry().rowToLine;
    EXPECT_EQ(rows[200], 10);
    for (int line = 9; line >= 5; --line) {
        int run = 0;
        for (int r = 201; r < 400; ++r)
            run += rows[static_cast<std::size_t>(r)] == line ? 1 : 0;
        EXPECT_TRUE(run == 2 || run == 3) << line << ": " << run;
    }
}

TEST(TargetImageMerge, CoarseScaleMergesPairs)
{
    ContactbookSettings settings;
    TargetDisplay display(settings);
    display.Layout(600, 700, true);
    auto t = Synthetic(false);
    t->scale = 0.5;
    display.RedrawTarget(*t);
    const auto& rows = display.Geometry().rowToLine;
    const auto& first = display.FirstLines();
    // Downward: row 200 line 10 alone; then groups of two lines per row, the
    // first row's line merged into the first group.
    EXPECT_EQ(rows[200], 10);
    EXPECT_EQ(rows[201], 8);
    EXPECT_EQ(first[201], 10);
    EXPECT_EQ(rows[202], 6);
    EXPECT_EQ(first[202], 7);
    // Upward from row 199: line 11 alone, then pairs.
    EXPECT_EQ(rows[199], 11);
    EXPECT_EQ(rows[198], 13);
    EXPECT_EQ(first[198], 11);
}

TEST_F(TargetImageTest, GapTakesOneRow)
{
    // Pings 6 s apart everywhere: every line one row.
    auto gap = std::make_unique<target>();
    gap->soundSpeed = 2000;
    for (int i = 0; i < 5; ++i) {
        LineSpec s;
        s.ping = 10 + i;
        s.samples = 100;
        s.intervalNs = 100000;
        s.altitudeMm = 0;
        s.bottom = 0;
        s.speedTenths = 50;
        s.msToday = 6000 * static_cast<std::uint32_t>(i);
        gap->AddLine(i, MakeLine(s));
    }
    gap->storedLines = 5;
    gap->SetKeyLine(2);
    gap->currentPing = 12;
    gap->currentSample = 50;
    gap->state = target::Complete;
    display.RedrawTarget(*gap);
    const auto& rows = display.Geometry().rowToLine;
    EXPECT_EQ(rows[200], 2);
    EXPECT_EQ(rows[201], 1);
    EXPECT_EQ(rows[202], 0);
    EXPECT_EQ(rows[203], -1);
    EXPECT_EQ(rows[199], 3);
    EXPECT_EQ(rows[198], 4);
    EXPECT_EQ(rows[197], -1);
}

TEST_F(TargetImageTest, ShortGroundRangeKeepsRangeOffsetAtTenthOfAltitude)
{
    auto t = Synthetic(false);
    t->currentSample = 50;  // 5 m: less than half the width times the scale
    display.RedrawTarget(*t);
    EXPECT_DOUBLE_EQ(display.Geometry().rangeOffset, 0.0);  // 0.1 x altitude 0
    EXPECT_EQ(display.TargetPosition(), 50);
    EXPECT_LT(display.TargetPosition(), 190);
}

TEST_F(TargetImageTest, SubBottomColumnsStartAtTheSeafloor)
{
    auto t = Synthetic(false, SubBottomDataKind);
    display.RedrawTarget(*t);
    const CodeImage& m = display.Main();
    // Bottom sample 50 at 0.1 m: row i shows sample 51 + i.
    EXPECT_EQ(m.At(190, 0), 51);
    EXPECT_EQ(m.At(190, 10), 61);
    EXPECT_EQ(m.At(185, 0), 51);
    EXPECT_EQ(m.At(100, 0), CodeImage::Background);  // no line there
    EXPECT_EQ(m.At(190, 349), CodeImage::NoData);  // beyond sample 399
    EXPECT_EQ(display.Geometry().rowToLine[190], 10);
    EXPECT_EQ(display.Geometry().rowToLine[200], 20);
    EXPECT_EQ(display.Geometry().rowToLine[180], 0);
    EXPECT_EQ(display.Geometry().rowToLine[179], -1);
    // The target's sample 300 is shown on row 249, where the mark goes.
    EXPECT_EQ(display.TargetPosition(), 249);
    EXPECT_EQ(m.At(190, 249), 300 & 0xFF);
}

TEST_F(TargetImageTest, StripShowsNearbyLinesWithBottomMarks)
{
    auto t = Synthetic(false);
    display.RedrawTarget(*t);
    const CodeImage& s = display.Strip();
    ASSERT_EQ(s.height, 40);
    // All 21 lines lie within 20 pings: rows 39 … 19, line 0 at the bottom.
    EXPECT_EQ(display.Geometry().firstStripLine, 0);
    EXPECT_EQ(s.At(5, 39), 11);                   // larger of samples 10 and 11
    EXPECT_EQ(s.At(0, 39), CodeImage::Red);       // ping 100: 10 away, bottom marked
    EXPECT_EQ(s.At(0, 39 - 10), 1);               // ping 110 itself: no mark
    EXPECT_EQ(s.At(0, 39 - 13), 1);               // 3 away: no mark
    EXPECT_EQ(s.At(0, 39 - 14), CodeImage::Red);  // 4 away
    EXPECT_EQ(s.At(200, 39), CodeImage::Background);  // 400 samples fill 200 pixels
    EXPECT_EQ(s.At(5, 18), CodeImage::Background);
}

TEST_F(TargetImageTest, TargetWithoutKeyLineLeavesTheAreasCleared)
{
    auto t = Synthetic(false);
    display.RedrawTarget(*t);
    ASSERT_TRUE(display.HasImage());
    target bare;
    bare.state = target::CandidateComplete;
    display.RedrawTarget(bare);
    EXPECT_FALSE(display.HasImage());
    EXPECT_EQ(display.Main().At(0, 200), CodeImage::Background);
    EXPECT_EQ(display.Strip().At(5, 39), CodeImage::Background);
    EXPECT_EQ(display.Geometry().rowToLine[200], -1);
}

TEST_F(TargetImageTest, BottomConfirmedOnTheStripRowsItShows)
{
    auto t = Synthetic(false);
    display.RedrawTarget(*t);
    const PixelRect strip = display.Areas().strip;
    // The bottom row shows line 0 (ping 100); the tenth row up line 10.
    ASSERT_TRUE(ConfirmBottom(*t, display.Geometry(), {strip.left + 30, strip.bottom - 1}));
    EXPECT_EQ(t->confirmedBottomSample, 60);
    ASSERT_TRUE(ConfirmBottom(*t, display.Geometry(), {strip.left + 7, strip.bottom - 11}));
    EXPECT_EQ(t->confirmedBottomSample, 14);
    EXPECT_FALSE(ConfirmBottom(*t, display.Geometry(), {strip.left + 7, strip.top}));  // above the lines
}

TEST_F(TargetImageTest, ClaimedSamplesBeyondStoredBytesShowNoData)
{
    auto t = Synthetic(false);
    LineSpec s;
    s.ping = 110;
    s.samples = 4000;      // the header claims 4000
    s.sampleBytes = 400;   // 200 are stored
    s.firstSample = 0;
    s.intervalNs = 100000;
    s.altitudeMm = 0;
    s.bottom = 0;
    ASSERT_TRUE(t->AddLine(10, MakeLine(s)));
    t->SetKeyLine(10);
    display.RedrawTarget(*t);
    EXPECT_EQ(display.Main().At(0, 200), 111);
    EXPECT_EQ(display.Main().At(88, 200), 199);
    EXPECT_EQ(display.Main().At(89, 200), CodeImage::NoData);
}

std::unique_ptr<target> Numbered(int number)
{
    auto t = Synthetic(false);
    t->state = target::Saved;
    t->targetNumber = number;
    return t;
}

TEST(TargetImageRecent, FullListEvictsTheLowestAndSorts)
{
    ContactbookSettings settings;
    TargetDisplay display(settings);
    display.Layout(1000, 700, true);
    for (int n : {50, 10, 40, 30, 20, 60})
        display.AddRecentTarget(Numbered(n));
    auto numbers = [&] {
        std::vector<int> out;
        for (const auto& t : display.Recent())
            out.push_back(t ? t->targetNumber : -1);
        return out;
    };
    EXPECT_EQ(numbers(), (std::vector<int>{10, 20, 30, 40, 50, 60}));
    display.AddRecentTarget(Numbered(35));
    EXPECT_EQ(numbers(), (std::vector<int>{20, 30, 35, 40, 50, 60}));
    // Candidates sort by their candidate number.
    auto candidate = Synthetic(false);
    candidate->candidateNumber = 25;
    display.AddRecentTarget(std::move(candidate));
    EXPECT_EQ(display.Recent()[0]->candidateNumber, 25);
    // Thumbnails draw each recent target in its slot.
    display.RenderThumbnails();
    const CodeImage& thumb = display.Thumbnail(0);
    EXPECT_EQ(thumb.width, 120);
    EXPECT_EQ(thumb.height, 80);
    EXPECT_NE(thumb.At(60, 40), CodeImage::Background);
}

// Recent targets of large snippets: the lowest go once together they pass
// their budget; the one just added always stays.
TEST(TargetImageRecent, LargeTargetsKeepTheListWithinItsBudget)
{
    ContactbookSettings settings;
    TargetDisplay display(settings);
    display.Layout(1000, 700, true);
    const auto line = MakeLine({.samples = 65535});
    const int linesEach = static_cast<int>(MaxRecentSampleBytes / 3 / line.size());
    for (int n = 1; n <= 6; ++n) {
        auto t = Numbered(n);
        for (int i = 0; i < linesEach; ++i)
            ASSERT_TRUE(t->AddLine(i, line));
        display.AddRecentTarget(std::move(t));
    }
    std::size_t total = 0;
    std::vector<int> kept;
    for (const auto& t : display.Recent())
        if (t) {
            total += t->SampleBytes();
            kept.push_back(t->targetNumber);
        }
    EXPECT_LE(total, MaxRecentSampleBytes);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), 6);
}

TEST(TargetImageRecent, NoVisibleSlotLeavesTheListAlone)
{
    ContactbookSettings settings;
    TargetDisplay display(settings);
    display.Layout(600, 700, true);
    display.AddRecentTarget(Numbered(5));
    EXPECT_TRUE(display.Recent().empty());
    EXPECT_FALSE(display.SwapThumbnail({10, 60}));
}

} // namespace
} // namespace contactbook
