// The display lines the shared waterfall gets from the display processing's
// records, and what it reads of a display channel record.
#include "subbottom/DisplayProcessingParameters.h"
#include "subbottom/windows/SubBottomDisplays.h"

#include <gtest/gtest.h>

#include <tuple>

namespace subbottom::test {
namespace {

// Builds a record for each bottom case, converts it with ToCacheLine and checks the line field by
// field; a last record with sample vectors of unequal size covers the cut.
TEST(SubBottomDisplays, ARecordBecomesTheWaterfallsLine)
{
    struct Case {
        const char* name;
        int firstSample, bottomSample;
        // The bottom expected in the line, counted from the start of the ping, whereas
        // bottomSample counts from firstSample.
        int markedBottom;
    };
    // With firstSample 100, a bottom at 240 is expected at 100 + 240 = 340. A bottom of 0 means
    // none was tracked, so it must stay 0 and not become 100. With firstSample 0 the two counts
    // agree, 17 and 17.
    const Case cases[] = {
        {"a tracked bottom is a sample number of the ping", 100, 240, 340},
        {"no tracked bottom marks none", 100, 0, 0},
        {"from the first sample", 0, 17, 17},
    };
    for (const Case& c : cases) {
        DisplayRecord r;
        r.header.PingNumber = 4711;
        r.header.MarkNumber = 3;
        r.displayChannel = 2;
        r.firstSample = c.firstSample;
        r.pairFlag = 1;
        r.bottomSample = c.bottomSample;
        r.heaveShift = -4;
        r.reflectionCoefDb = -12.5f;
        r.displayScale = 0.25f;
        r.gained = {1, 2, 3, 4, 5};
        r.ungained = {9, 8, 7, 6, 5};
        r.distanceMetres = 1234;
        // The record is not moved from here, since its sample vectors are compared with the line
        // below.
        const vantu::SonarDataCacheElement line = ToCacheLine(r);
        nerivade::SonarDataHeader back;
        // The line carries its header in serialized form, so it is parsed back before the ping and
        // mark numbers can be compared. A failed read ends the whole test, later cases included.
        ASSERT_TRUE(back.Read(line.header)) << c.name;
        EXPECT_EQ(back.PingNumber, 4711u) << c.name;
        EXPECT_EQ(back.MarkNumber, 3) << c.name;
        EXPECT_EQ(line.length, 5) << c.name;
        EXPECT_EQ(line.processed, r.gained) << c.name;
        EXPECT_EQ(line.raw, r.ungained) << c.name;
        EXPECT_EQ(line.display, 2) << c.name;
        EXPECT_EQ(line.startSample, c.firstSample) << c.name;
        EXPECT_EQ(line.dual, 1) << c.name;
        EXPECT_EQ(line.bottomSample, c.markedBottom) << c.name;
        EXPECT_EQ(line.heaveSamples, -4) << c.name;
        EXPECT_FLOAT_EQ(line.reflectionCoefficient, -12.5f) << c.name;
        EXPECT_FLOAT_EQ(line.levelScale, 0.25f) << c.name;
        EXPECT_EQ(line.distanceRun, 1234.0) << c.name;
    }
    // Lines of two lengths: both are cut to the shorter.
    DisplayRecord uneven;
    uneven.gained = {1, 2, 3, 4, 5};
    uneven.ungained = {9, 8, 7};
    const vantu::SonarDataCacheElement line = ToCacheLine(std::move(uneven));
    EXPECT_EQ(line.length, 3);
    EXPECT_EQ(line.processed, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(line.raw, (std::vector<std::uint8_t>{9, 8, 7}));
}

TEST(SubBottomDisplays, TheWaterfallReadsTheChannelsDrawingFields)
{
    DisplayProcessingParameters p;
    p.Zoom = 0.2;
    p.TraceZoomFactor = 3;
    p.ZoomAverage = 2;
    p.HeaveSource = 1;
    p.SampleRate = 15000;
    p.Channel = 5;
    p.PairFlag = 1;
    p.Pal = "palettes\\Sediment";
    p.PalInvert = 1;
    p.EventMarkWidth = 7;
    p.MaxDepth = 30;
    p.ChangeCount = 42;
    const vantu::WaterfallRecord w = ToWaterfallRecord(p);
    // Exact equality on 0.2 holds only while the zoom stays a double; a pass through float would
    // change it.
    EXPECT_EQ(w.Zoom, 0.2);
    EXPECT_EQ(w.TraceZoomFactor, 3);
    EXPECT_EQ(w.ZoomAverage, 2);
    EXPECT_EQ(w.HeaveSource, 1);
    EXPECT_EQ(w.SampleRate, 15000.0f);
    EXPECT_EQ(w.Channel, 5);
    EXPECT_EQ(w.DualChannel, 1);
    EXPECT_EQ(w.Pal, "palettes\\Sediment");
    EXPECT_EQ(w.PalInvert, 1);
    EXPECT_EQ(w.EventMarkWidth, 7);
    EXPECT_EQ(w.MaxDepth, 30);
    EXPECT_EQ(w.ChangeCount, 42);
    // The Display page's indicators, each only while its box is checked.
    EXPECT_EQ(w.DepthGridMetres, 0.0);
    EXPECT_EQ(w.DistanceGridMetres, 0.0);
    // Both spacings stay set through the loop, so the flags alone decide which grid appears.
    p.HorizontalGridSpacing = 5;
    p.VerticalGridSpacing = 20;
    // Bit 1 passes the horizontal spacing on as the depth grid, bit 2 the vertical spacing as the
    // distance grid. Flags of 3 therefore give 5 and 20, and a clear bit gives 0 although its
    // spacing is set.
    for (const auto& [flags, depth, distance] :
         {std::tuple{0, 0.0, 0.0}, std::tuple{1, 5.0, 0.0}, std::tuple{2, 0.0, 20.0}, std::tuple{3, 5.0, 20.0}}) {
        p.Flags = flags;
        EXPECT_EQ(ToWaterfallRecord(p).DepthGridMetres, depth) << flags;
        EXPECT_EQ(ToWaterfallRecord(p).DistanceGridMetres, distance) << flags;
    }
}

} // namespace
} // namespace subbottom::test
