// The graph window's value logic, its settings record and the property
// list's value rules, all without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/SettingsSection.h"
#include "vantu/windows/PlotValues.h"
#include "vantu/windows/PropertyList.h"

namespace vantu {
namespace {

// Checks value functions on small inputs whose results can be worked out by hand: storing traces,
// scaling, statistics, zoom and pixel mapping, then the bytes of the settings record and the
// parsing and formatting of properties. The plot functions take their state as arguments, chiefly
// a settings value that starts from its defaults and a buffer holding the traces one after
// another. Results come back through references, and several tests check that a refused call
// leaves them as they were.
TEST(PlotStoreTrace, RefusesWhatItCannotHold)
{
    PlotSettings s;
    std::vector<float> buffer;
    int perTrace = 0;
    std::vector<float> samples(2000001, 1.0f);
    struct Case {
        const char* why;
        const float* samples;
        int count, trace, traces;
    };
    // Each case breaks one rule and keeps the others. Count 0 is refused only because the buffer
    // is empty; on a filled one it clears a trace, as the next test shows.
    const Case cases[] = {
        {"beyond 2,000,000 samples", samples.data(), 2000001, 0, 1},
        {"negative count", samples.data(), -1, 0, 1},
        {"negative trace", samples.data(), 10, -1, 1},
        {"trace beyond the traces", samples.data(), 10, 1, 1},
        {"null samples", nullptr, 10, 0, 1},
        {"count 0 on an empty buffer", samples.data(), 0, 0, 1},
    };
    // The buffer and the per-trace count are shared by the cases, so each refusal must leave both
    // untouched.
    for (const Case& c : cases) {
        EXPECT_EQ(PlotStoreTrace(s, buffer, perTrace, c.traces, c.samples, c.count, c.trace), TraceStore::Refused)
            << c.why;
        EXPECT_TRUE(buffer.empty()) << c.why;
        EXPECT_EQ(perTrace, 0) << c.why;
    }
}

TEST(PlotStoreTrace, ResizingZeroesEveryTraceAndCountZeroClearsOne)
{
    PlotSettings s;
    std::vector<float> buffer(100, 3.0f);  // 2 traces of 50
    int perTrace = 50;
    std::vector<float> samples(100, 9.0f);
    // 100 samples do not fit the layout of 50, so the buffer grows to 2 x 100. The old values of
    // both traces are dropped, and trace 1 starts at index 100.
    ASSERT_EQ(PlotStoreTrace(s, buffer, perTrace, 2, samples.data(), 100, 1), TraceStore::Stored);
    ASSERT_EQ(buffer.size(), 200u);
    EXPECT_EQ(perTrace, 100);
    EXPECT_EQ(std::vector<float>(buffer.begin(), buffer.begin() + 100), std::vector<float>(100, 0.0f));
    EXPECT_EQ(std::vector<float>(buffer.begin() + 100, buffer.end()), samples);
    // Clearing keeps the layout: the buffer stays at 200 values.
    ASSERT_EQ(PlotStoreTrace(s, buffer, perTrace, 2, samples.data(), 0, 1), TraceStore::Cleared);
    EXPECT_EQ(buffer, std::vector<float>(200, 0.0f));
}

TEST(PlotStoreTrace, FftShiftSwapsTheHalvesAndTheAxisCentresOnZero)
{
    PlotSettings s;
    s.flags |= PlotSettings::FftShift;
    std::vector<float> buffer;
    int perTrace = 0;
    const float five[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(PlotStoreTrace(s, buffer, perTrace, 1, five, 5, 0), TraceStore::Stored);
    // With five samples the split is at index 5 / 2 = 2: samples 3, 4 and 5 move to the front, and
    // 1 and 2 follow.
    EXPECT_EQ(buffer, (std::vector<float>{3, 4, 5, 1, 2}));
    float low = 0, high = 0;
    // The span of 100 is kept and moved to lie evenly around zero.
    ASSERT_TRUE(PlotXAxis(0, 100, true, low, high));
    EXPECT_EQ(low, -50.0f);
    EXPECT_EQ(high, 50.0f);
    // An axis without a span is refused and leaves the earlier limits in place.
    EXPECT_FALSE(PlotXAxis(5, 5, false, low, high));
    EXPECT_EQ(low, -50.0f);
}

TEST(PlotStoreTrace, TimeConstantAveragesOverPings)
{
    struct Case {
        int timeConstant;
        float first, second;
    };
    // The results fit a new-ping weight of 1000 / timeConstant, at most 1. With 2000 the weight is
    // one half: the new buffer starts from 0, so 10 gives 5, then 5 + (10 - 5) / 2 = 7.5. With
    // 1000 or 0 the new sample replaces the old one.
    const Case cases[] = {{2000, 5.0f, 7.5f}, {1000, 10.0f, 10.0f}, {0, 10.0f, 10.0f}};
    for (const Case& c : cases) {
        PlotSettings s;
        s.timeConstant = c.timeConstant;
        std::vector<float> buffer;
        int perTrace = 0;
        const float ten = 10.0f;
        PlotStoreTrace(s, buffer, perTrace, 1, &ten, 1, 0);
        EXPECT_EQ(buffer[0], c.first) << c.timeConstant;
        PlotStoreTrace(s, buffer, perTrace, 1, &ten, 1, 0);
        EXPECT_EQ(buffer[0], c.second) << c.timeConstant;
    }
}

TEST(PlotAutoScale, DbSpanIsAtMost150)
{
    EXPECT_EQ(PlotDb(1.0f), 0.0f);
    // Decibels are 20 times the base-10 logarithm, so 1e-9 gives -180.
    EXPECT_NEAR(PlotDb(1e-9f), -180.0f, 1e-3f);
    // Zero has no logarithm and is given 0 dB.
    EXPECT_EQ(PlotDb(0.0f), 0.0f);
    float low = 1, high = 2;
    // The values span -180 to 0 dB; the top is kept and the bottom is raised to 150 below it.
    ASSERT_TRUE(PlotAutoScaleRange({1.0f, 1e-9f}, true, low, high));
    EXPECT_NEAR(low, -150.0f, 1e-3f);
    EXPECT_EQ(high, 0.0f);
    // The NaN is passed over, and the other two values set the range.
    ASSERT_TRUE(PlotAutoScaleRange({4.0f, std::numeric_limits<float>::quiet_NaN(), -2.0f}, false, low, high));
    EXPECT_EQ(low, -2.0f);
    EXPECT_EQ(high, 4.0f);
    EXPECT_FALSE(PlotAutoScaleRange({3.0f, 3.0f}, false, low, high));  // no span: unchanged
    EXPECT_FALSE(PlotAutoScaleRange({}, false, low, high));
    EXPECT_EQ(low, -2.0f);
}

TEST(PlotXFormat, DependsOnTheSignsAndTheLargerValue)
{
    struct Case {
        double a, b;
        const char* format;
    };
    // For values on one side of zero, the larger magnitude picks the decimals: six for 0.5, four
    // for 20, three for 250. Very small or large values and ranges across zero use %g.
    const Case cases[] = {{0, 0.5, "%3.6f"}, {0, 0.05, "%g"}, {12, 250, "%3.3f"}, {-1, 1, "%g"},
                          {0, 0, "%3.5f"},   {-3, -20, "%3.4f"}, {0, 1e6, "%g"}};
    for (const Case& c : cases) EXPECT_EQ(PlotXFormat(c.a, c.b), c.format) << c.a << " " << c.b;
    EXPECT_EQ(PlotXText("%3.3f", 12.0), "X = 12.000");
}

TEST(PlotStatistics, OfAKnownTraceAndNeverTheRootOfANegative)
{
    PlotSettings s;
    s.flags = PlotSettings::StatisticsMask;
    const float trace[] = {1, 2, 3, 4};
    PlotStatistics st;
    ASSERT_TRUE(PlotComputeStatistics(s, trace, 4, st));
    // The squares sum to 30, so the mean square is 7.5 and the RMS its root, 2.739. The deviation
    // is the root of 7.5 - 2.5 x 2.5 = 1.25, which is 1.12.
    EXPECT_EQ(PlotStatisticsText(s, st, 0, 1.0f), " AVG 2.5  RMS 2.739  SDEV 1.12  N 4  PSD 7.50  MAX 4.00 ");
    // A spectrum's RMS covers the visible band and takes the amplitude scale.
    s.xZoomMax = 0.5f;
    ASSERT_TRUE(PlotComputeStatistics(s, trace, 4, st));  // samples 0 and 1
    // The flags pick which of the figures already computed are written, so they can change after
    // the computation.
    s.flags = PlotSettings::Rms | PlotSettings::Psd;
    EXPECT_EQ(PlotStatisticsText(s, st, 1, 2.0f), " RMS 2.236  PSD 10.00 ");
    // A constant in float: the mean square can round below the squared mean.
    s = PlotSettings{};
    s.flags = PlotSettings::StdDev;
    const std::vector<float> constant(1000, 0.1f);
    ASSERT_TRUE(PlotComputeStatistics(s, constant.data(), 1000, st));
    // A difference slightly below zero must count as zero, since its root would be NaN.
    EXPECT_EQ(PlotStatisticsText(s, st, 0, 1.0f), " SDEV 0.00 ");
    // A visible band of no width has no samples to measure, whatever the length of the trace.
    s.xZoomMin = s.xZoomMax = 0.5f;
    EXPECT_FALSE(PlotComputeStatistics(s, constant.data(), 1000, st));
}

TEST(PlotStyle, AutomaticBarsOnlyForFewSamplesOfOneTrace)
{
    PlotSettings s;
    int i0 = 0, i1 = 0;
    // Both indexes are inclusive: the full zoom of 8 samples gives 0 to 7.
    PlotVisibleIndexes(s, 8, i0, i1);
    EXPECT_EQ(i0, 0);
    EXPECT_EQ(i1, 7);
    EXPECT_EQ(PlotChooseStyle(kPlotAuto, i0, i1, 1), kPlotBars);
    EXPECT_EQ(PlotChooseStyle(kPlotAuto, i0, i1, 2), kPlotLines);
    // 0 to 11 is 12 samples, too many for automatic bars; a style chosen outright, as in the next
    // check, is kept.
    EXPECT_EQ(PlotChooseStyle(kPlotAuto, 0, 11, 1), kPlotLines);
    EXPECT_EQ(PlotChooseStyle(kPlotDots, 0, 11, 1), kPlotDots);
    s.xZoomMin = s.xZoomMax = 1.0f;
    PlotVisibleIndexes(s, 8, i0, i1);
    // Even a zoom of no width at the right end yields two neighbouring indexes.
    EXPECT_EQ(i1, i0 + 1);
}

TEST(PlotZoom, RectanglesDoubleClicksAndExpandY)
{
    // Left, top, right and bottom: the plot is 100 pixels each way and starts at x = 10.
    const PlotArea plot{10, 0, 110, 100};
    PlotSettings s;
    EXPECT_FALSE(PlotZoomToRectangle(s, plot, PlotArea{20, 20, 23, 80}));  // 3 pixels wide
    EXPECT_EQ(s.xZoomMin, 0.0f);
    EXPECT_FALSE(PlotZoomToRectangle(s, plot, PlotArea{120, 20, 150, 80}));  // beside the plot
    // X is measured from the plot's left edge: (35 - 10) / 100 = 0.25 and (60 - 10) / 100 = 0.5.
    ASSERT_TRUE(PlotZoomToRectangle(s, plot, PlotArea{35, 25, 60, 75}));
    EXPECT_FLOAT_EQ(s.xZoomMin, 0.25f);
    EXPECT_FLOAT_EQ(s.xZoomMax, 0.5f);
    EXPECT_FLOAT_EQ(s.yZoomMin, 0.25f);
    EXPECT_FLOAT_EQ(s.yZoomMax, 0.75f);
    PlotZoomOut(s);
    EXPECT_EQ(s.xZoomMin, 0.0f);
    EXPECT_EQ(s.xZoomMax, 1.0f);
    EXPECT_EQ(s.yZoomMin, 0.0f);
    EXPECT_EQ(s.yZoomMax, 1.0f);

    s.yZoomMin = 0.25f;
    s.yZoomMax = 0.75f;
    // Both calls fit a doubling of the range around its centre: 0.25..0.75 becomes 0..1, then
    // -0.5..1.5. The Y zoom may therefore leave 0..1.
    ASSERT_TRUE(PlotExpandY(s));
    EXPECT_EQ(s.yZoomMin, 0.0f);
    EXPECT_EQ(s.yZoomMax, 1.0f);
    ASSERT_TRUE(PlotExpandY(s));
    EXPECT_EQ(s.yZoomMin, -0.5f);
    EXPECT_EQ(s.yZoomMax, 1.5f);
}

TEST(PlotMapping, ValuesPixelsAndMarkerPresses)
{
    const PlotArea plot{10, 0, 110, 100};
    PlotSettings s;  // Y 0..20
    // 100 pixels for 20 units is 5 pixels a unit, counted upward from the bottom edge, so 10 lies
    // at y = 50.
    EXPECT_EQ(PlotValueToY(s, plot, 10.0f), 50);
    EXPECT_EQ(PlotValueToY(s, plot, 99.0f), 0);    // clamped to the plot
    EXPECT_EQ(PlotValueToY(s, plot, -99.0f), 100);
    EXPECT_FLOAT_EQ(PlotYToValue(s, plot, 25), 15.0f);
    const PlotTraceScale t = PlotTraceMapping(s, plot.Height());
    EXPECT_EQ(t.Y(10.0f, plot), 50);
    // Converting an infinity or a NaN to an int is undefined in C++, so the mapping must settle
    // them first: infinity goes to the top edge and NaN to the bottom.
    EXPECT_EQ(t.Y(std::numeric_limits<float>::infinity(), plot), 0);
    EXPECT_EQ(t.Y(std::numeric_limits<float>::quiet_NaN(), plot), 100);
    std::vector<float> samples(11);
    float axisMin = 0, axisMax = 0;
    PlotXAxis(0, 100, false, axisMin, axisMax);
    // 11 samples make 10 steps across the plot; x = 60 is its middle, hence 50 on the axis.
    EXPECT_FLOAT_EQ(PlotXToValue(s, plot, samples.size(), axisMin, axisMax, 60), 50.0f);
    // A single sample has no step to measure by, so the result is 0.
    EXPECT_EQ(PlotXToValue(s, plot, 1, axisMin, axisMax, 60), 0.0f);

    // Left of the axis within 9 pixels of a marker drags it, markers shown or not.
    s.marker1 = 10.0f;  // y 50
    s.marker2 = 5.0f;   // y 75
    // 58 is 8 pixels from marker 1. In the next check 66 is 9 from marker 2, the farthest that
    // still counts.
    EXPECT_EQ(PlotPressMode(s, plot, 5, 58), 2);
    EXPECT_EQ(PlotPressMode(s, plot, 5, 66), 3);
    EXPECT_EQ(PlotPressMode(s, plot, 5, 20), 0);
    // Inside the plot a press gives mode 1, even at a marker's height.
    EXPECT_EQ(PlotPressMode(s, plot, 50, 50), 1);
}

TEST(PlotSettingsRecord, StoredBytesRoundTripAndBadRecordsFallBack)
{
    PlotSettings s;
    EXPECT_EQ(s.flags, 38u);
    s.xZoomMin = 0.25f;
    s.yMax = 120.0f;
    s.timeConstant = 2500;
    s.marker2 = -3.5f;
    // Bits 11 and 12 are left out, because they would not survive loading; the flags case below
    // sets them.
    s.flags = 0xE7FF;
    s.changeCount = 7;
    const PlotSettings::Bytes b = s.ToBytes();
    EXPECT_EQ(b[4 + 3], 0x3F);  // 1.0f little-endian: 00 00 80 3F
    // The time constant starts at byte 24, lowest byte first.
    EXPECT_EQ(b[24], 2500 & 0xFF);
    PlotSettings back;
    ASSERT_TRUE(back.FromBytes(b.data(), PlotSettings::StoredSize));
    EXPECT_EQ(back.ToBytes(), b);
    // One byte short of the stored size.
    EXPECT_FALSE(back.FromBytes(b.data(), 83));
    EXPECT_FALSE(back.FromBytes(nullptr, 84));

    // The bytes are taken by value, so `b` stays intact for every case and calls can be nested to
    // damage two fields.
    auto put = [](PlotSettings::Bytes bytes, int at, float v) {
        std::memcpy(&bytes[static_cast<std::size_t>(at)], &v, 4);
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* why;
        PlotSettings::Bytes bytes;
    };
    PlotSettings::Bytes flagsGarbage = b;
    flagsGarbage[77] = 0xFF;  // bits 8..15, 11 and 12 among them
    flagsGarbage[78] = 0xFF;
    PlotSettings::Bytes negativeTime = b;
    // The highest byte of the time constant; 0x80 sets its sign bit.
    negativeTime[27] = 0x80;
    const Case cases[] = {
        {"equal X zoom", put(put(b, 0, 0.5f), 4, 0.5f)},
        {"X zoom beyond 1", put(b, 4, 1.5f)},
        {"NaN Y zoom", put(b, 8, nan)},
        {"equal Y zoom", put(put(b, 8, 0.3f), 12, 0.3f)},
        {"falling Y range", put(b, 16, 500.0f)},
        {"infinite Y range", put(b, 20, std::numeric_limits<float>::infinity())},
        {"NaN marker", put(b, 28, nan)},
        {"negative time constant", negativeTime},
        {"meaningless flag bits", flagsGarbage},
    };
    for (const Case& c : cases) {
        PlotSettings r;
        // A damaged field does not refuse the record: loading succeeds, and the field must come
        // out usable. Only a wrong length or a null pointer is refused above.
        ASSERT_TRUE(r.FromBytes(c.bytes.data(), PlotSettings::StoredSize)) << c.why;
        EXPECT_LT(r.xZoomMin, r.xZoomMax) << c.why;
        EXPECT_GE(r.xZoomMin, 0.0f) << c.why;
        EXPECT_LE(r.xZoomMax, 1.0f) << c.why;
        EXPECT_LT(r.yZoomMin, r.yZoomMax) << c.why;
        EXPECT_LT(r.yMin, r.yMax) << c.why;
        EXPECT_TRUE(std::isfinite(r.yMax) && std::isfinite(r.marker1)) << c.why;
        EXPECT_GE(r.timeConstant, 0) << c.why;
        EXPECT_EQ(r.flags & ~static_cast<std::uint32_t>(PlotSettings::KnownMask), 0u) << c.why;
    }
    PlotSettings r;
    r.FromBytes(put(put(b, 0, 0.5f), 4, 0.5f).data(), PlotSettings::StoredSize);
    EXPECT_EQ(r.xZoomMin, 0.0f);
    EXPECT_EQ(r.xZoomMax, 1.0f);
    EXPECT_EQ(r.timeConstant, 2500);  // the other fields stay as stored
}

TEST(PlotSettingsRecord, OwnersKeepItAsLetterPairsInTheirSection)
{
    // The process id keeps test runs at the same time from sharing a file.
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("plot-settings-" + std::to_string(::getpid()) + ".ini"))
                                 .string();
    nerivade::SettingsSection section;
    nerivade::SettingsOpenSectionInFile(section, "Graph", file.c_str());
    PlotSettings s;
    s.yMin = -40.0f;
    s.flags |= PlotSettings::HorizontalMarkers;
    ASSERT_TRUE(s.Save(section, "TimePlot"));
    PlotSettings loaded;
    ASSERT_TRUE(loaded.Load(section, "TimePlot"));
    EXPECT_EQ(loaded.ToBytes(), s.ToBytes());
    // Two letter pairs are far fewer than the record needs.
    nerivade::SettingsWriteString(section, "Short", "abcd");
    EXPECT_FALSE(loaded.Load(section, "Short"));
    EXPECT_FALSE(loaded.Load(section, "Missing"));
    // Neither failed load has touched the settings loaded before.
    EXPECT_EQ(loaded.yMin, -40.0f);
    std::filesystem::remove(file);
}

TEST(PropertyValues, NumbersAreScaledRoundedAndClamped)
{
    std::int32_t stored = 0;
    PropertyItem item;
    item.kind = PropertyItem::Number;
    item.number = &stored;
    item.minimum = 0;
    item.maximum = 100000;
    item.decimals = 3;
    struct Case {
        const char* text;
        bool taken;
        std::int32_t value;
        const char* shown;
    };
    // The integer holds thousandths, so "2.5" is 2500 and the maximum is 100.000. The order of the
    // rows matters: refused text leaves the value of the row before, as "nan" keeps 2500. 1e30 is
    // clamped to the maximum, since it would not fit the integer.
    const Case cases[] = {
        {"2.5", true, 2500, "  2.500"},   {"200", true, 100000, "100.000"}, {"-1", true, 0, "  0.000"},
        {"abc", false, 0, "  0.000"},     {"2.50", true, 2500, "  2.500"},  {"nan", false, 2500, "  2.500"},
        {"1e30", true, 100000, "100.000"}, {"", false, 100000, "100.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PropertyParseValue(item, c.text), c.taken) << c.text;
        EXPECT_EQ(stored, c.value) << c.text;
        EXPECT_EQ(PropertyFormatValue(item), c.shown) << c.text;
    }
    item.decimals = 0;
    // Below the minimum of 0: limits apply when text is parsed, not when a value is shown.
    stored = -12;
    EXPECT_EQ(PropertyFormatValue(item), "-12");
}

TEST(PropertyValues, FlagsTextsAndHeadings)
{
    std::uint32_t flags = 1u << 9;
    PropertyItem flag;
    flag.kind = PropertyItem::Flag;
    flag.flagWord = &flags;
    flag.bit = 9;
    EXPECT_EQ(PropertyFormatValue(flag), "Yes");
    // The first label stands for a clear bit, the second for a set one.
    flag.labels = std::make_pair(std::string("CLICK"), std::string("Wait..."));
    EXPECT_EQ(PropertyFormatValue(flag), "Wait...");
    EXPECT_FALSE(PropertyParseValue(flag, "No"));
    flag.bit = 3;
    EXPECT_EQ(PropertyFormatValue(flag), "CLICK");

    char buffer[6] = "abc";
    PropertyItem text;
    text.kind = PropertyItem::Text;
    text.text = buffer;
    text.size = sizeof buffer;
    EXPECT_EQ(PropertyFormatValue(text), "abc");
    EXPECT_TRUE(PropertyParseValue(text, "longer than six"));
    // Six bytes hold five characters and the terminator; the longer text is cut, yet still counts
    // as taken.
    EXPECT_EQ(std::string(buffer), "longe");

    // An item whose kind is not set is a heading: it shows no value and takes none.
    PropertyItem heading;
    heading.name = "Options";
    EXPECT_EQ(PropertyFormatValue(heading), "");
    EXPECT_FALSE(PropertyParseValue(heading, "1"));
}

} // namespace
} // namespace vantu
