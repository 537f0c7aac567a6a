// The graph page's arithmetic against known results: spectra of tones and of
// DC, the cross-correlation of a shifted copy, the time graph kinds, the
// transform plan, scaling and mean removal, data messages that lie about
// their size, the unit conversions and the capture files.
#include "core/LittleEndian.h"
#include "core/SonarDataHeader.h"
#include "vantu/DSPLibIF.h"
#include "vantu/GraphMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;

// Builds a real-valued trace for the other tests. Only the format, the sample interval and the
// values are set; tests that need a scale, a start depth or an ADC gain set it on the result.
GraphTrace RealTrace(std::vector<float> values)
{
    GraphTrace t;
    t.format = 0;
    // In nanoseconds, so the traces are sampled at 1 MHz.
    t.sampleInterval = 1000;
    t.values = std::move(values);
    return t;
}

// The frequency is a fraction of the sample rate: 0.125 gives a cosine that repeats every 8
// samples. The phase is in radians.
std::vector<float> Tone(int n, double cyclesPerSample, double phase = 0)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = static_cast<float>(std::cos(2 * std::numbers::pi * cyclesPerSample * i + phase));
    return v;
}

// Searches from first up to but not including last and returns an index counted from the start of
// m, not from first. Of equal maxima the lowest index wins.
int PeakBin(const std::vector<float>& m, int first, int last)
{
    return int(std::max_element(m.begin() + first, m.begin() + last) - m.begin());
}

TEST(GraphMath, AToneUnderEachWindowPeaksAtItsBin)
{
    auto dsp = DSPLibIF::Create(0);
    ASSERT_TRUE(dsp);
    // 1024 samples at fs = 1 MHz; a tone of f = 125 kHz lies in bin f·N/fs = 128.
    const GraphTrace trace = RealTrace(Tone(1024, 0.125));
    // The size must lie above the window length, so 1024 samples do not fit a transform of 1024
    // points and are padded with zeros to 2048.
    const GraphTransformPlan plan = GraphPlanTransform(0, 1024, true);
    ASSERT_EQ(plan.points, 2048) << "the smallest power of two above the window";
    std::vector<float> work, m;
    for (int window : {WindowRectangular, WindowHanning, WindowHamming, WindowBlackman}) {
        ASSERT_TRUE(GraphSpectrum(*dsp, trace, 0, 1024, plan, window, work, m));
        ASSERT_EQ(m.size(), 2048u);
        // With 2048 points the bins are half as wide as with 1024, which moves the tone from bin
        // 128 to 0.125 * 2048 = 256. The search stops at the middle because the mirror peak is
        // equally high.
        EXPECT_EQ(PeakBin(m, 0, 1024), 0.125 * 2048) << "window " << window;
        EXPECT_EQ(PeakBin(m, 1024, 2048), 2048 - 256) << "the mirror of a real tone, window " << window;
    }
}

// A constant trace checks both the gain and the leakage. Without scaling by the transform size the
// gain stays 2, so bin zero must hold 2 * 3 * 511 = 3066.
TEST(GraphMath, DcPutsAllItsEnergyInBinZero)
{
    auto dsp = DSPLibIF::Create(0);
    const GraphTrace trace = RealTrace(std::vector<float>(512, 3.0f));
    const GraphTransformPlan plan = GraphPlanTransform(0, 511, false);
    ASSERT_EQ(plan.points, 512);
    std::vector<float> work, m;
    ASSERT_TRUE(GraphSpectrum(*dsp, trace, 0, 511, plan, WindowRectangular, work, m));
    // The first sample of the ping counts like any other: 511 samples of 3, gain 2.
    EXPECT_NEAR(m[0], 2.0f * 3.0f * 511, 1e-2);
    // The window fills 511 of the 512 points, so the other bins are not exactly zero. Each holds
    // about 2 * 3 = 6, well under the limit of about 30.7.
    for (std::size_t j = 1; j < m.size(); ++j)
        ASSERT_LT(m[j], 1e-2f * m[0]) << "bin " << j;
}

// Noise is correlated with a delayed copy of itself, and the bin of the peak must equal the delay
// in samples. Noise suits this because it resembles itself at no other shift, whereas a tone would
// peak once per period.
TEST(GraphMath, CrossCorrelationOfAShiftedCopyPeaksAtTheShift)
{
    auto dsp = DSPLibIF::Create(0);
    std::vector<float> noise(600);
    std::uint32_t seed = 7;
    for (float& v : noise) {
        // A fixed seed gives the same noise on every run. The unsigned product wraps modulo 2^32,
        // which the generator relies on.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly. Dividing by 2^24 and subtracting 0.5 gives values
        // from -0.5 up to but not including 0.5, so the noise has hardly any constant part.
        v = static_cast<float>(seed >> 8) / float(1 << 24) - 0.5f;
    }
    for (int shift : {0, 5, 37}) {
        std::vector<float> shifted(600, 0.0f);
        // The copy starts at index shift, leaves zeros before it and drops the last shift values,
        // so both traces keep 600 samples.
        std::copy(noise.begin(), noise.end() - shift, shifted.begin() + shift);
        const GraphTransformPlan plan = GraphPlanTransform(0, 600, true);
        std::vector<float> w0, w1, m;
        ASSERT_TRUE(GraphCrossCorrelation(*dsp, RealTrace(noise), RealTrace(shifted), 0, 600, plan, w0, w1, m));
        EXPECT_EQ(PeakBin(m, 0, plan.points), shift);
    }
    // Traces of different lengths are not correlated.
    std::vector<float> w0, w1, m;
    EXPECT_FALSE(GraphCrossCorrelation(*dsp, RealTrace(noise), RealTrace(std::vector<float>(599, 1.0f)), 0, 600,
                                       GraphPlanTransform(0, 600, true), w0, w1, m));
}

TEST(GraphMath, TimeGraphKindsOfComplexData)
{
    // e^{jωn}: a constant envelope, angles that walk, a phase reference that
    // turns the middle sample onto the real axis.
    GraphTrace t;
    t.format = GraphTrace::Complex;
    const double w = 0.3;
    for (int n = 0; n < 100; ++n) {
        // Complex samples are stored as real and imaginary parts in turn, so these 200 floats
        // count as 100 samples. The amplitude of 2 keeps the envelope apart from a unit phasor.
        t.values.push_back(float(2 * std::cos(w * n)));
        t.values.push_back(float(2 * std::sin(w * n)));
    }
    ASSERT_EQ(t.Count(), 100);
    std::vector<float> v;
    GraphTimeValues(t, PlotEnvelope, 1, 0, v);
    ASSERT_EQ(v.size(), 100u);
    for (float e : v)
        ASSERT_NEAR(e, 2.0f, 1e-5);
    GraphTimeValues(t, PlotImag, 1, 0, v);
    // Sample 10 has the angle 0.3 * 10 = 3 radians.
    EXPECT_NEAR(v[10], 2 * std::sin(3.0), 1e-5);
    GraphTimeValues(t, PlotAngle, 1, 0, v);
    // Angles come out in degrees: one step of 0.3 radians is about 17.19.
    EXPECT_NEAR(v[1], 0.3 * 180 / std::numbers::pi, 1e-3);
    float c = 0, s = 0;
    // The limits 0 and 1 span the whole trace, whose middle is sample 50. The reference is the
    // unit phasor of that sample, so its amplitude of 2 must not show up in c and s.
    GraphPhaseReference(t, PlotPhase0, 0.0f, 1.0f, c, s);
    EXPECT_NEAR(c, std::cos(w * 50), 1e-5);
    EXPECT_NEAR(s, std::sin(w * 50), 1e-5);
    GraphTimeValues(t, PlotPhase0, c, s, v);
    // Turning by the reference puts sample 50 on the real axis: its in-phase part is the full
    // amplitude 2 and its 90 degree part is 0.
    EXPECT_NEAR(v[50], 2.0f, 1e-5);
    GraphTimeValues(t, PlotPhase90, c, s, v);
    EXPECT_NEAR(v[50], 0.0f, 1e-5);
    GraphTimeValues(t, PlotAngle0, c, s, v);
    // Sample 51 lies one step after the reference, so its relative angle is again 0.3 radians.
    EXPECT_NEAR(v[51], 0.3 * 180 / std::numbers::pi, 1e-3);
    // Real data shows as it is, whatever the kind; a zero value gives no reference.
    GraphTimeValues(RealTrace({1, -2, 3}), PlotAngle, 1, 0, v);
    EXPECT_EQ(v, (std::vector<float>{1, -2, 3}));
    GraphTrace zero;
    zero.format = GraphTrace::Complex;
    zero.values.assign(8, 0.0f);
    GraphPhaseReference(zero, PlotAngle0, 0.0f, 1.0f, c, s);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(s, 0.0f);
}

TEST(GraphMath, TransformPlanSizesAndGains)
{
    // Each row gives a window and the plan expected for it. The transform has between 512 and
    // 32768 points. Scaling by size gives a gain of 2/n and an amplitude factor of 0.5 * sqrt(n),
    // where n is the number of samples used: a window of 100 gives 0.02 and 5. Without that
    // scaling the factors are 2 and 0.5, and an empty or reversed window gets 1 for both.
    struct Row {
        int start, end;
        bool byFftSize;
        int points;
        float gain, amplitude;
    } rows[] = {
        {0, 100, true, 512, 2.0f / 100, 0.5f * 10.0f},
        {0, 511, true, 512, 2.0f / 511, 0.5f * std::sqrt(511.0f)},
        {0, 512, true, 1024, 2.0f / 512, 0.5f * std::sqrt(512.0f)},
        {0, 100000, true, 32768, 2.0f / 32768, 0.5f * std::sqrt(32768.0f)},
        {0, 100, false, 512, 2.0f, 0.5f},
        {50, 50, true, 512, 1.0f, 1.0f},
        {60, 10, true, 512, 1.0f, 1.0f},
    };
    for (const Row& r : rows) {
        const GraphTransformPlan p = GraphPlanTransform(r.start, r.end, r.byFftSize);
        EXPECT_EQ(p.points, r.points) << r.start << ".." << r.end;
        EXPECT_FLOAT_EQ(p.gain, r.gain) << r.start << ".." << r.end;
        EXPECT_FLOAT_EQ(p.amplitudeScale, r.amplitude) << r.start << ".." << r.end;
    }
    // A window longer than the transform takes its first 32768 samples.
    const GraphTrace long_ = RealTrace(std::vector<float>(40000, 1.0f));
    std::vector<float> in;
    EXPECT_EQ(GraphFillInputs(long_, 0, 40000, GraphPlanTransform(0, 40000, true), in), 32768);
    // An empty or reversed window gives zeros.
    auto dsp = DSPLibIF::Create(0);
    std::vector<float> work, m;
    ASSERT_TRUE(GraphSpectrum(*dsp, long_, 60, 10, GraphPlanTransform(60, 10, true), WindowHanning, work, m));
    EXPECT_EQ(m.size(), 512u);
    EXPECT_TRUE(std::all_of(m.begin(), m.end(), [](float x) { return x == 0.0f; }));
    // The start depth moves the window onto the ping's own samples.
    GraphTrace deep = RealTrace({1, 2, 3, 4});
    deep.startDepth = 100;
    // A gain of 1 passes the samples through unscaled, so the inputs can be compared directly.
    GraphTransformPlan unity;
    unity.gain = 1.0f;
    // With a start depth of 100, the window 101 to 104 covers the ping's own samples 1 to 3, which
    // hold 2, 3 and 4.
    ASSERT_EQ(GraphFillInputs(deep, 101, 104, unity, in), 3);
    EXPECT_EQ(in[0], 2.0f);
    // The inputs are complex pairs, so the third sample lands at index 4.
    EXPECT_EQ(in[4], 4.0f);
}

// A type-80 payload: the data header and the samples.
std::vector<std::uint8_t> DataPayload(int dataFormat, int values, int weighting, int adcGain, int extraBytes = 0)
{
    // Formats 7 and 10 carry 32-bit floats; every other format is built from 16-bit integers.
    const std::size_t bytesPerValue = dataFormat == 7 || dataFormat == 10 ? 4 : 2;
    // The samples follow a header of 240 bytes. The extra bytes at the end make a payload that
    // does not hold a whole number of values.
    std::vector<std::uint8_t> p(240 + bytesPerValue * std::size_t(values) + std::size_t(extraBytes));
    nerivade::SonarDataHeader h;
    h.DataFormat = std::uint16_t(dataFormat);
    h.SampleIntervalInNS = 2000;
    h.StartDepth = 7;
    h.ADCGain = std::uint16_t(adcGain);
    h.WeightingFactor = std::int16_t(weighting);
    h.Write(p);
    // Floats count upwards and integers downwards, so reading the 16-bit values as unsigned or in
    // the wrong width gives a visibly wrong number.
    for (int i = 0; i < values; ++i) {
        if (bytesPerValue == 4)
            nerivade::LeWriteFloat(p, 240 + 4 * std::size_t(i), float(i));
        else
            nerivade::LeWrite16(p, 240 + 2 * std::size_t(i), std::uint16_t(std::int16_t(-i)));
    }
    return p;
}

TEST(GraphMath, CapturesReadTheHeaderAndRefuseBadSizes)
{
    // The values column counts single numbers, so 10 values of a complex format make 5 samples.
    // The scale is 2 to the power of minus the weighting: 3 gives 1/8, and an ADC gain of 4, when
    // asked for, raises that to 0.5.
    struct Row {
        int format, values, weighting, gain;
        bool xAdc;
        int extra;
        bool taken;
        int count, traceFormat;
        float scale;
        const char* why;
    } rows[] = {
        {0, 10, 3, 0, false, 0, true, 10, 0, 0.125f, "W 3 gives 1/8"},
        {0, 10, 3, 0, true, 0, true, 10, 0, 0.125f, "ADC gain 0 is ignored"},
        {0, 10, 3, 4, true, 0, true, 10, 0, 0.5f, "ADC gain multiplies"},
        {0, 10, 3, 4, false, 0, true, 10, 0, 0.125f, "unless asked for"},
        {9, 10, 0, 0, false, 0, true, 5, 1, 1.0f, "format 9: 16-bit complex"},
        {7, 10, 0, 0, false, 0, true, 5, 1, 1.0f, "format 7: float complex"},
        {10, 10, 0, 0, false, 3, true, 10, 2, 1.0f, "format 10: floats; a ragged tail is dropped"},
        {0, 0, 0, 0, false, 1, false, 0, 0, 0, "no whole value"},
        {0, 0, 0, 0, false, 0, false, 0, 0, 0, "no values"},
        {0, 500000, 0, 0, false, 0, false, 0, 0, 0, "500,000 values"},
        {0, 499999, 0, 0, false, 0, true, 499999, 0, 1.0f, "the largest"},
        {55, 10, 0, 0, false, 0, true, 10, 55, 1.0f, "an unknown format reads 16-bit real"},
    };
    for (const Row& r : rows) {
        GraphTrace t;
        // A marker that no good capture produces. A refused payload must leave the trace as it
        // was, so the marker has to survive.
        t.scale = -1;
        EXPECT_EQ(GraphReadCapture(DataPayload(r.format, r.values, r.weighting, r.gain, r.extra), r.xAdc, t), r.taken)
            << r.why;
        if (!r.taken) {
            EXPECT_EQ(t.scale, -1) << r.why;
            continue;
        }
        EXPECT_EQ(t.Count(), r.count) << r.why;
        EXPECT_EQ(t.format, r.traceFormat) << r.why;
        EXPECT_FLOAT_EQ(t.scale, r.scale) << r.why;
        EXPECT_EQ(t.sampleInterval, 2000);
        EXPECT_EQ(t.startDepth, 7);
        // The third value shows that reading starts right after the header and uses the right
        // number type.
        EXPECT_EQ(t.values[2], r.format == 7 || r.format == 10 ? 2.0f : -2.0f) << r.why;
    }
    GraphTrace t;
    EXPECT_FALSE(GraphReadCapture(std::vector<std::uint8_t>(239), false, t)) << "shorter than a header";
    // The header's own sample count is not trusted: the payload decides.
    auto lying = DataPayload(0, 10, 0, 0);
    nerivade::LeWrite16(lying, 114, 60000);
    ASSERT_TRUE(GraphReadCapture(lying, false, t));
    EXPECT_EQ(t.Count(), 10);
}

TEST(GraphMath, ShownValuesAreScaledAndLoseTheirMean)
{
    GraphTrace capture = RealTrace({1, 2, 3, 6});
    capture.scale = 0.5f;
    GraphTrace shown;
    GraphShowCapture(capture, false, shown);
    EXPECT_EQ(shown.values, (std::vector<float>{0.5f, 1, 1.5f, 3}));
    GraphShowCapture(capture, true, shown);
    // The scaled values 0.5, 1, 1.5 and 3 have a mean of 1.5, which is taken off each of them.
    EXPECT_EQ(shown.values, (std::vector<float>{-1, -0.5f, 0, 1.5f}));
    capture.scale = 0;
    GraphShowCapture(capture, false, shown);
    EXPECT_EQ(shown.values, capture.values) << "a scale of 0 counts as 1";
    // Complex: the real and imaginary means apart.
    GraphTrace complex;
    complex.format = GraphTrace::Complex;
    complex.values = {1, 10, 3, 20};
    GraphShowCapture(complex, true, shown);
    // The real parts 1 and 3 have a mean of 2, the imaginary parts 10 and 20 a mean of 15. One
    // common mean would mix the two.
    EXPECT_EQ(shown.values, (std::vector<float>{-1, -5, 1, 5}));
}

// The unit argument is 0 for metres, 1 for milliseconds and 2 for microseconds. Metres count half
// the travelled path, since the sound goes out and back: 1 ms at 1500 m/s is 1.5 m of path and
// 0.75 m of range.
TEST(GraphMath, UnitConversions)
{
    // 1000 ns samples: 1000 samples are 1 ms, or 0.75 m at 1500 m/s two-way.
    EXPECT_FLOAT_EQ(GraphSamplesToUnits(1000, 1000, 1, 1500), 1.0f);
    EXPECT_FLOAT_EQ(GraphSamplesToUnits(1000, 1000, 0, 1500), 0.75f);
    EXPECT_FLOAT_EQ(GraphSamplesToUnits(1000, 1000, 2, 1500), 1000.0f);
    EXPECT_EQ(GraphUnitsToSamples(1.0f, 1000, 1, 1500), 1000);
    EXPECT_EQ(GraphUnitsToSamples(0.75f, 1000, 0, 1500), 1000);
    EXPECT_EQ(GraphUnitsToSamples(12.7f, 1000, 2, 1500), 12) << "truncated";
    // No sample interval: the axis counts samples, nothing divides by zero.
    EXPECT_FLOAT_EQ(GraphSamplesToUnits(40, 0, 1, 1500), 40.0f);
    EXPECT_EQ(GraphUnitsToSamples(40.0f, 0, 0, 1500), 40);
    // The result is held at the largest int, because converting a float beyond that range is
    // undefined in C++.
    EXPECT_EQ(GraphUnitsToSamples(1e30f, 1, 1, 1500), 2147483647);
}

// Moves the whole process into a temporary folder for the life of the object, so relative capture
// names land there. The process id in the name keeps test processes running at the same time
// apart.
struct InFolder {
    InFolder() : dir(fs::temp_directory_path() / ("graph-" + std::to_string(::getpid())))
    {
        fs::create_directories(dir);
        previous = fs::current_path();
        fs::current_path(dir);
    }
    ~InFolder()
    {
        // Go back first, so that the folder being deleted is no longer the current one.
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    fs::path dir, previous;
};

TEST(GraphMath, CaptureNamesNumberFreeFiles)
{
    InFolder folder;
    auto name = GraphCaptureFileName("run");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->path, "run000.dat");
    EXPECT_EQ(name->number, 0);
    // The file has to exist for its number to count as taken; asking for a name alone reserves
    // nothing.
    std::ofstream("run000.dat") << "x";
    name = GraphCaptureFileName("run");
    EXPECT_EQ(name->path, "run001.dat");
    std::ofstream("run001.dat") << "x";
    name = GraphCaptureFileName("run001");
    EXPECT_EQ(name->path, "run002.dat") << "trailing digits are cut";
    EXPECT_EQ(name->stem, "run");
    name = GraphCaptureFileName("ping.bin");
    // A name with an extension is used as it stands, and the number -1 says that none was
    // assigned.
    EXPECT_EQ(name->path, "ping.bin");
    EXPECT_EQ(name->number, -1);
    EXPECT_FALSE(GraphCaptureFileName("")) << "no name";
    EXPECT_FALSE(GraphCaptureFileName("0042")) << "digits only";
}

TEST(GraphMath, GatedCapturesWriteWholeValuesOfTheVisiblePart)
{
    InFolder folder;
    GraphTrace t = RealTrace({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    t.adcGain = 3;
    // 40 bytes, 0.25 … 0.75: bytes 10.5 → 8 and 30.5 → 28: values 2 … 6.
    const GraphByteRange r = GraphGatedBytes(40, 0, 0.25f, 0.75f);
    EXPECT_EQ(r.lo, 8u);
    EXPECT_EQ(r.hi, 28u);
    ASSERT_TRUE(GraphWriteCapture("gated.dat", t, r));
    std::ifstream in("gated.dat", std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    // The file starts with three 32-bit integers, among them the sample interval and the ADC gain,
    // followed by the 20 bytes from 8 up to but not including 28, which are five floats.
    ASSERT_EQ(b.size(), 12u + 20u);
    EXPECT_EQ(nerivade::LeReadI32(b, 0), 1000);
    EXPECT_EQ(nerivade::LeReadI32(b, 4), 0);
    EXPECT_EQ(nerivade::LeReadI32(b, 8), 3);
    EXPECT_EQ(nerivade::LeReadFloat(b, 12), 2.0f);
    // Offset 28 is the 12 header bytes plus four floats, so this is the fifth and last value.
    EXPECT_EQ(nerivade::LeReadFloat(b, 28), 6.0f);
    // Complex pairs stay whole; limits outside the record are cut.
    EXPECT_EQ(GraphGatedBytes(80, GraphTrace::Complex, 0.3f, 0.7f).lo, 24u);
    EXPECT_EQ(GraphGatedBytes(80, GraphTrace::Complex, -1.0f, 2.0f).lo, 0u);
    EXPECT_EQ(GraphGatedBytes(80, GraphTrace::Complex, -1.0f, 2.0f).hi, 80u);
    EXPECT_FALSE(GraphWriteCapture((folder.dir / "no-such" / "x.dat").string(), t, std::nullopt))
        << "an unwritable folder";
}

} // namespace
} // namespace vantu::test
