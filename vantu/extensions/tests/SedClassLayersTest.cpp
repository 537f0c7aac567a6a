// The layer workflow on hand-built display and trace caches: clicks, the
// layer following, the reset, the text export and the fitted line.
#include "core/LittleEndian.h"
#include "display/waterfall/SonarDataCache.h"
#include "vantu/extensions/SedClassLayers.h"
#include "vantu/extensions/SedClassTraceCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vantu::test {
namespace {

using namespace vantu::sedclass;

// Samples are numbered 0 to 63, and the export test puts a mark on the last one.
constexpr int Samples = 64;

// A display cache of lines for pings first .. last (the last the newest).
SonarDataCache Lines(int first, int last, int size = 40)
{
    SonarDataCache cache(size);
    for (int ping = first; ping <= last; ++ping) {
        SonarDataCacheElement line(8);
        // The ping number sits at byte 8 of the line's header. It is what pairs a line with its
        // trace, since the same ping can have a different age in each cache.
        nerivade::LeWriteI32(line.header, 8, ping);
        cache.Add(line);
    }
    return cache;
}

// A trace cache of pings first .. last with 3 blocks of Samples, silent
// except for the peaks given as (ping, sample, magnitude) in every block.
struct Peak {
    int ping;
    int sample;
    int magnitude;
};
// Appends to the ring it is given. A slot can be a reused one, so samples and words are cleared
// before the peaks are written.
void Traces(SedClassTraceCache& cache, int first, int last, const std::vector<Peak>& peaks = {}, int capacity = 40)
{
    for (int ping = first; ping <= last; ++ping) {
        SedClassTrace* t = cache.Entry(Samples, 3, capacity);
        ASSERT_NE(t, nullptr);
        for (int b = 0; b < 3; ++b)
            for (int s = 0; s < Samples; ++s)
                t->SetRaw(b, s, 0, 0);
        // The block length and count are left alone because Entry has just set them and they
        // describe the entry's shape. The ping and position words are among those cleared, so they
        // are written afterwards.
        for (int w = 0; w < 32; ++w)
            if (w != SedClassTrace::BlockLengthWord && w != SedClassTrace::BlockCountWord)
                (*t)[w] = 0;
        (*t)[SedClassTrace::PingWord] = ping;
        (*t)[SedClassTrace::GroupXWord] = 100 + ping;
        (*t)[SedClassTrace::GroupYWord] = 200 + ping;
        t->SetRate(25000.0f);
        for (const Peak& p : peaks)
            if (p.ping == ping)
                for (int b = 0; b < 3; ++b)
                    t->SetRaw(b, p.sample, static_cast<std::int16_t>(p.magnitude), 0);
        cache.Advance();
    }
}

// Returns -1 when there is no trace of that age, which keeps a missing trace apart from an
// unmarked one, whose mark is 0.
int TraceMark(SedClassTraceCache& cache, int age, int k)
{
    SedClassTrace t(nullptr);
    return cache.Get(age, t) ? t.Mark(k) : -1;
}

// Mode 1 sets layerMarks[0], the seabed, and mode 2 sets layerMarks[1]. Other modes and ages
// without a line are refused.
TEST(SedClassLayers, ClickMarksAndClearsNeighbours)
{
    SonarDataCache cache = Lines(1, 20);
    struct Case {
        int age, mode;
        bool taken;
    };
    for (Case c : {Case{3, 0, false}, {3, 3, false}, {-1, 1, false}, {500, 1, false}, {5, 1, true}, {5, 2, true}}) {
        EXPECT_EQ(ClickMark(cache, c.age, 17, c.mode), c.taken) << c.age << " mode " << c.mode;
    }
    EXPECT_EQ(cache.GetRecent(5)->layerMarks[0], 17);
    // Both marks stand on the same line: a click clears neighbours in its own layer and leaves the
    // other layer alone.
    EXPECT_EQ(cache.GetRecent(5)->layerMarks[1], 17);
    // A second seabed mark two pings away clears the first; three away not.
    ASSERT_TRUE(ClickMark(cache, 7, 20, 1));
    EXPECT_EQ(cache.GetRecent(5)->layerMarks[0], 0);
    EXPECT_EQ(cache.GetRecent(5)->layerMarks[1], 17);
    ASSERT_TRUE(ClickMark(cache, 10, 22, 1));
    EXPECT_EQ(cache.GetRecent(7)->layerMarks[0], 20);
    // Near the newest line the missing neighbours are skipped.
    EXPECT_TRUE(ClickMark(cache, 0, 9, 2));
    EXPECT_EQ(cache.GetRecent(0)->layerMarks[1], 9);
}

TEST(SedClassLayers, ClassifyFollowsBothLayersToThePeaks)
{
    // Lines 1 .. 30, traces 5 .. 32 (newer than every line): the walk skips
    // traces until the ping numbers meet.
    SonarDataCache lines = Lines(1, 30);
    // The newest trace is ping 32 and the newest line ping 30, so ping 28 is age 2 among the lines
    // but age 4 among the traces. The checks below therefore use 32 - ping for traces.
    SedClassTraceCache traces;
    // Ping 25 has a peak 2 from the interpolated seabed; ping 24 two equal
    // peaks, the earlier wins; ping 23 a peak out of reach.
    Traces(traces, 5, 32, {{25, 22, 1000}, {24, 18, 500}, {24, 22, 500}, {23, 40, 9000}});
    // Seabed marks at pings 28 (age 2) and 20 (age 10): 20 .. 20.
    // Internal layer at 28 only: nothing to follow.
    lines.GetRecent(2)->layerMarks[0] = 20;
    lines.GetRecent(10)->layerMarks[0] = 20;
    lines.GetRecent(2)->layerMarks[1] = 40;
    // The last argument is how far, in samples, a peak may lie from the interpolated position: 22
    // is within 2 of 20, and 40 is not. The result is 1 because the seabed alone has two marks to
    // run between.
    EXPECT_EQ(Classify(lines, traces, 2), 1);
    for (int age = 2; age <= 10; ++age) {
        const int ping = 30 - age;
        const int want = ping == 25 ? 22 : ping == 24 ? 18 : 20;
        EXPECT_EQ(lines.GetRecent(age)->layerMarks[0], want) << "ping " << ping;
        // The followed sample is written to the matching trace as well as the line, since the
        // export reads its marks from the traces.
        EXPECT_EQ(TraceMark(traces, 32 - ping, 0), want) << "ping " << ping;
    }
    // Ages 1 and 11 lie just outside the two seabed marks; following must not run past its ends.
    EXPECT_EQ(lines.GetRecent(1)->layerMarks[0], 0);
    EXPECT_EQ(lines.GetRecent(11)->layerMarks[0], 0);
    EXPECT_EQ(TraceMark(traces, 32 - 27, 1), 0);
}

TEST(SedClassLayers, FollowInterpolatesBetweenMarks)
{
    SonarDataCache lines = Lines(1, 20);
    SedClassTraceCache traces;
    Traces(traces, 1, 20);
    lines.GetRecent(0)->layerMarks[1] = 10;
    lines.GetRecent(4)->layerMarks[1] = 30;
    // The layer runs from 10 at age 0 to 30 at age 4, so each ping adds (30 - 10) / 4 = 5 samples.
    // Both caches hold pings 1 to 20, so a ping has the same age in each.
    FollowLayer(lines, traces, 0, 4, 4, 1, 3);
    // No peaks: the interpolated samples stay.
    const int want[] = {10, 15, 20, 25, 30};
    for (int r = 0; r <= 4; ++r) {
        EXPECT_EQ(lines.GetRecent(r)->layerMarks[1], want[r]);
        EXPECT_EQ(TraceMark(traces, r, 1), want[r]);
    }
}

TEST(SedClassLayers, ClassifyWithoutMarksOrMatchesDoesNothing)
{
    SonarDataCache lines = Lines(1, 10);
    SedClassTraceCache traces;
    Traces(traces, 50, 60);
    lines.GetRecent(1)->layerMarks[0] = 5;
    lines.GetRecent(5)->layerMarks[0] = 5;
    EXPECT_EQ(Classify(lines, traces, 1), 0);
    SonarDataCache empty(0);
    EXPECT_EQ(Classify(empty, traces, 1), 0);
}

TEST(SedClassLayers, ResetClearsLinesAndTraces)
{
    SonarDataCache lines = Lines(1, 20);
    SedClassTraceCache traces;
    Traces(traces, 1, 20);
    lines.GetRecent(3)->layerMarks = {5, 6};
    SedClassTrace t(nullptr);
    ASSERT_TRUE(traces.Get(7, t));
    // The trace is a view of the cache's entry, so this assignment changes the cache itself.
    // Several tests below place their marks this way.
    t.Mark(0) = 9;
    // The result counts the marks cleared: two on the line at age 3 and one on the trace at age 7.
    // A second reset finds nothing and returns 0.
    EXPECT_EQ(ResetLayers(&lines, traces), 3);
    EXPECT_EQ(lines.GetRecent(3)->layerMarks[0], 0);
    EXPECT_EQ(TraceMark(traces, 7, 0), 0);
    EXPECT_EQ(ResetLayers(&lines, traces), 0);
    // The display cache may be absent; the reset then has just the traces to work on.
    EXPECT_EQ(ResetLayers(nullptr, traces), 0);
}

// The line ends are removed, and a file that cannot be opened gives an empty list.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class SedClassExport : public ::testing::Test {
protected:
    // The test's name is part of the path, so the tests of one run do not append to each other's
    // file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("sedclass_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt"))
                           .string();
    SedClassProcessingSettings processing;
    SedClassDisplaySettings display;
    void SetUp() override
    {
        // The export appends, so a file left from an earlier run would change the line counts.
        std::filesystem::remove(path);
        processing.Freq0 = 2000;
        processing.Freqn = 8000;
        // The export looks for each layer's peak up to this many samples either side of its mark.
        display.DispersionSearchRange = 2;
    }
    void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(SedClassExport, FullCacheOldestFirstAndAppended)
{
    SedClassTraceCache traces;
    // The capacity equals the number of pings, so the ring is exactly full and its oldest entry,
    // age 999, must still be written, and written first.
    Traces(traces, 1, 1000, {}, 1000);
    for (int age = 0; age < 1000; ++age) {
        SedClassTrace t(nullptr);
        ASSERT_TRUE(traces.Get(age, t));
        t.Mark(0) = 10;
        t.Mark(1) = 30;
    }
    ASSERT_EQ(ExportTraces(traces, processing, display, path), ExportResult::Written);
    auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1001u);
    // rfind with position 0 tests how the line begins. Ping 1 was given the position 100 + 1 and
    // 200 + 1, followed here by its number, both marks and the rate.
    EXPECT_EQ(lines.front().rfind("101 201 1  10  30 25000.0 ", 0), 0u) << lines.front();
    EXPECT_EQ(lines[999].rfind("1100 1200 1000 ", 0), 0u) << lines[999];
    EXPECT_EQ(lines.back(), "====");
    // A second save appends.
    ASSERT_EQ(ExportTraces(traces, processing, display, path), ExportResult::Written);
    // Each save writes 1000 traces and its own closing line, so two saves give 2 x 1001 = 2002
    // lines.
    EXPECT_EQ(ReadLines(path).size(), 2002u);
}

TEST_F(SedClassExport, PeaksLevelsAndSkippedTraces)
{
    SedClassTraceCache traces;
    // Ping 3: seabed peak 1 after the mark; internal layer: an equal peak
    // earlier and on the mark, the mark wins. Ping 2 has one mark only.
    Traces(traces, 1, 3, {{3, 11, 1000}, {3, 28, 400}, {3, 30, 400}});
    SedClassTrace t(nullptr);
    ASSERT_TRUE(traces.Get(0, t));
    t.Mark(0) = 10;
    t.Mark(1) = 30;
    // Halves block 1 alone, so its levels are those of 500 and 200 where the other blocks have
    // 1000 and 400.
    t.Exponent(1) = 1;
    ASSERT_TRUE(traces.Get(1, t));
    t.Mark(0) = 10;
    ASSERT_EQ(ExportTraces(traces, processing, display, path), ExportResult::Written);
    auto lines = ReadLines(path);
    // One trace and the closing line: ping 2 has a single mark and ping 1 has none, so neither is
    // written.
    ASSERT_EQ(lines.size(), 2u);
    char want[512];
    // After the rate, each block gives its frequency, then peak sample and level for the seabed
    // and for the layer. Block 0 is written with frequency 0, and the two bands with 2000 and
    // 8000. The level is 20 log10 of the magnitude, so 1000 prints as 60.0.
    std::snprintf(want, sizeof want,
                  "103 203 3  10  30 25000.0 0 11 %7.1f 30 %7.1f 2000 11 %7.1f 30 %7.1f 8000 11 %7.1f 30 %7.1f ",
                  20 * std::log10(1000.0), 20 * std::log10(400.0), 20 * std::log10(500.0), 20 * std::log10(200.0),
                  20 * std::log10(1000.0), 20 * std::log10(400.0));
    EXPECT_EQ(lines[0], want);
}

TEST_F(SedClassExport, NothingToWriteAndUnopenableFile)
{
    SedClassTraceCache traces;
    EXPECT_EQ(ExportTraces(traces, processing, display, path), ExportResult::NoData);
    Traces(traces, 1, 5);
    // Five traces without marks count as no data, just like an empty cache, and the next check
    // shows that not even an empty file is created.
    EXPECT_EQ(ExportTraces(traces, processing, display, path), ExportResult::NoData);
    EXPECT_FALSE(std::filesystem::exists(path));
    SedClassTrace t(nullptr);
    ASSERT_TRUE(traces.Get(0, t));
    t.Mark(0) = 3;
    t.Mark(1) = 4;
    // The marks set above matter here: without a trace to write, the result would be NoData before
    // the path came into question.
    EXPECT_EQ(ExportTraces(traces, processing, display, path + ".missing/dir/file.txt"), ExportResult::CannotOpen);
    // The mark at the block's edge reads the missing samples as silence.
    t.Mark(1) = Samples - 1;
    ASSERT_EQ(ExportTraces(traces, processing, display, path), ExportResult::Written);
    // With a mark at 63 and a range of 2, the search would reach sample 65. A silent peak is
    // printed as -99999.0, since zero has no logarithm.
    EXPECT_NE(ReadLines(path)[0].find(" -99999.0 "), std::string::npos);
}

TEST(SedClassLayers, BlockFrequencies)
{
    // Block 0 has frequency 0, and blocks 1 to bands are spread evenly from f0 to fn in whole
    // hertz: block 2 of 3 is 1000 + 1001 / 2 = 1500. A single band has no spacing to divide by and
    // gives f0.
    struct Case {
        int w, bands, f0, fn, hz;
    };
    for (Case c : {Case{0, 5, 1000, 9000, 0}, {1, 5, 1000, 9000, 1000}, {5, 5, 1000, 9000, 9000}, {2, 3, 1000, 2001, 1500},
                   {1, 1, 4000, 8000, 4000}})
        EXPECT_EQ(BlockFrequency(c.w, c.bands, c.f0, c.fn), c.hz) << c.w << " of " << c.bands;
}

TEST(SedClassLayers, FittedLineThroughAKnownLine)
{
    std::vector<float> y;
    for (int i = 0; i < 9; ++i)
        y.push_back(2.5f * i - 4.0f);
    const FittedLine line = FitLine(y);
    EXPECT_DOUBLE_EQ(line.slope, 2.5);
    EXPECT_DOUBLE_EQ(line.start, -4.0);
    // The end is the line's value at the last index, 2.5 x 8 - 4 = 16, and the start is its value
    // at index 0.
    EXPECT_DOUBLE_EQ(line.end, 16.0);
    // Scattered about a line: the least-squares answer.
    const FittedLine two = FitLine(std::vector<float>{1, 3, 2});
    // The mean is 2 at index 1, and the slope is (-1 x 1 + 0 x 3 + 1 x 2) / 2 = 0.5, so the line
    // starts at 2 - 0.5 = 1.5.
    EXPECT_DOUBLE_EQ(two.slope, 0.5);
    EXPECT_DOUBLE_EQ(two.start, 1.5);
    // One point has no spread to take a slope from, so the line is level through it; no points
    // give zeros.
    const FittedLine one = FitLine(std::vector<float>{7});
    EXPECT_DOUBLE_EQ(one.slope, 0);
    EXPECT_DOUBLE_EQ(one.start, 7);
    EXPECT_DOUBLE_EQ(FitLine({}).start, 0);
}

TEST(SedClassLayers, AttenuationTexts)
{
    // The first argument is divided by the span in kHz and by twice the thickness, the way down
    // and back: 12 / (6 x 2 x 0.5) = 2.00.
    const AttenuationTexts t = DescribeAttenuation(12.0, 2000, 8000, 10, 0.5);
    EXPECT_EQ(t.coefficient, "Coef =    2.00 dB/m/kHz");
    EXPECT_EQ(t.thickness, "Layer Thickness =     0.5 M");
    // A span under 1 kHz is not cut to zero.
    EXPECT_EQ(DescribeAttenuation(1.0, 1000, 1500, 4, 1.0).coefficient, "Coef =    1.00 dB/m/kHz");
    struct Case {
        int f0, fn, bands;
        double thickness;
    };
    // No span, a reversed span, a single band or no thickness leaves nothing to divide by. Both
    // texts are replaced together, even where the thickness itself is usable.
    for (Case c : {Case{8000, 8000, 10, 1.0}, {9000, 2000, 10, 1.0}, {2000, 8000, 1, 1.0}, {2000, 8000, 10, 0.0}}) {
        const AttenuationTexts none = DescribeAttenuation(3.0, c.f0, c.fn, c.bands, c.thickness);
        EXPECT_EQ(none.coefficient, "No Coef");
        EXPECT_EQ(none.thickness, "No Distance");
    }
}

} // namespace
} // namespace vantu::test
