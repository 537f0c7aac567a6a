// The compensation filter design against analytic results (tolerances beside
// each check), the gating, the filter file read back as the processing reads
// it, the settings, and the impulse response files and settings that must
// fail the generation with nothing written.
#include "vantu/extensions/CompFilterGenerator.h"

#include "vantu/extensions/SedClassProc.h"

#include "core/LittleEndian.h"
#include "vantu/GraphMath.h"
#include "platform/process/MessageBoxRecorder.h"
#include "vantu/tests/VantuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <vector>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using Complex = std::complex<double>;
using Result = CompFilterGenerator::Result;

// A folder of the test's own for the impulse response and the filter.
struct Files {
    // The folder is named after the running test, so tests do not share files. It is emptied first
    // because an aborted run may have left one behind.
    Files()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / (std::string("compgen-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // Runs when a fatal assertion leaves the test early as well, so a failed test also clears its
    // folder.
    ~Files() { fs::remove_all(folder); }
    std::string Path(const char* name) const { return (folder / name).string(); }

    // An impulse response file: the header, then the values as f32.
    std::string WriteIR(std::int32_t interval, std::int32_t format, std::int32_t divisor,
                        const std::vector<float>& values, const char* name = "ir.dat") const
    {
        // Three 32-bit header fields take 12 bytes and each value 4 more. Nothing here checks the
        // value count against the format, which lets a test write half a pair.
        std::vector<std::uint8_t> bytes(12 + 4 * values.size());
        nerivade::LeWriteI32(bytes, 0, interval);
        nerivade::LeWriteI32(bytes, 4, format);
        nerivade::LeWriteI32(bytes, 8, divisor);
        for (std::size_t i = 0; i < values.size(); ++i)
            nerivade::LeWriteFloat(bytes, 12 + 4 * i, values[i]);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
        return Path(name);
    }

    fs::path folder;
};

// 100 kHz sampling; taper bins on the 4c = 256 grid of a 64-sample response:
// 12, 25, 76 and 102.
void Configure(CompFilterGenerator& g, const Files& files, float maxGain = 5.0f)
{
    // Only names are set here; the test has to write ir.dat itself. One bin of the 256 grid is
    // 100000 / 256 = 390.625 Hz, so 5000 Hz falls at 12.8 and is cut to bin 12, and 40000 Hz at
    // 102.4 is cut to 102.
    g.settings.IRFile = files.Path("ir.dat");
    g.settings.CompFile = files.Path("comp.dat");
    g.settings.Freq0 = 5000;
    g.settings.Freq1 = 10000;
    g.settings.Freq2 = 30000;
    g.settings.Freq3 = 40000;
    g.settings.MaxGain = maxGain;
}

std::vector<float> Impulse(int length, int at, std::vector<float> tail = {})
{
    std::vector<float> v(std::size_t(length), 0.0f);
    // The test for i == 0 gives an empty tail one pass, which places a single 1. The caller keeps
    // at plus the tail length within length, as the writes are not checked.
    for (std::size_t i = 0; i < tail.size() || i == 0; ++i)
        v[std::size_t(at) + i] = tail.empty() ? 1.0f : tail[i];
    return v;
}

// The taper as designed, at bin i.
double Taper(int i, int k0, int k1, int k2, int k3)
{
    // Testing the outer limits first also keeps the divisions below sound: when k0 equals k1 the
    // rising branch is not reached, and when k2 equals k3 neither is the falling one.
    if (i < k0 || i >= k3)
        return 0;
    // The rise is half a cosine, 0 at k0 and reaching 1 at k1. With k0 = 12 and k1 = 25, bin 18
    // gives (cos(7/13 pi) + 1) / 2, about 0.44.
    if (i < k1)
        return (std::cos(double(k1 - i) / (k1 - k0) * std::numbers::pi) + 1) / 2;
    if (i < k2)
        return 1;
    return (std::cos(double(i - k2) / (k3 - k2) * std::numbers::pi) + 1) / 2;
}

// Spectra are stored as flat floats, real and imaginary in turn, so a spectrum of 256 bins has 512
// values.
Complex Bin(const std::vector<float>& bins, int i) { return {bins[2 * std::size_t(i)], bins[2 * std::size_t(i) + 1]}; }

// The discrete Fourier transform of real values at bin k of n, in double.
Complex Dft(const std::vector<float>& values, int k, int n)
{
    // Summed directly from the definition, so it does not lean on the transform under test. When n
    // is greater than the number of values, the rest counts as zeros, which gives the finer grid
    // the design works on.
    Complex sum = 0;
    for (std::size_t j = 0; j < values.size(); ++j)
        sum += double(values[j]) * std::polar(1.0, -2 * std::numbers::pi * double(j) * k / n);
    return sum;
}

// Runs the design up to the ungated series.
void DesignTo(CompFilterGenerator& g, bool series = true)
{
    // Each stage works on the result of the one before, so the order is fixed. A fatal assertion
    // here leaves only this helper and not the calling test, which goes on to its own checks.
    ASSERT_TRUE(g.ReadImpulseResponse());
    ASSERT_TRUE(g.ComputeImpulseSpectrum());
    ASSERT_EQ(g.ComputeCompensationSpectrum(), Result::Ok);
    if (series) {
        ASSERT_TRUE(g.ComputeTimeSeries());
    }
}

// The filter file as the processing reads its pre-filter.
SedClassProc::FilterFile ReadFilter(const std::string& path) { return SedClassProc::ReadFilterFile(path); }

// The number of values on the first line after the header.
int ValuesOnFirstLine(const std::string& path)
{
    // The first line is read and thrown away as the header. Counting spaces gives the number of
    // values only while the file puts one space to each value.
    std::ifstream lines(path);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    return static_cast<int>(std::count(line.begin(), line.end(), ' '));
}

// A unit impulse has a flat spectrum of 1, so nothing needs compensating and the designed spectrum
// must be the taper alone, with no imaginary part.
TEST(CompFilterGenerator, AUnitImpulseGivesTheTaperAndAnEvenFilterInTheMiddle)
{
    Files files;
    files.WriteIR(10000, 0, 0, Impulse(64, 0));
    CompFilterGenerator g;
    Configure(g, files);
    DesignTo(g);
    ASSERT_EQ(g.BlockSize(), 64);
    ASSERT_EQ(g.CompensationSpectrum().size(), 2u * 256);
    // 5000 Hz lies at 12.8 bins and 40000 Hz at 102.4; both are cut down, not rounded, or the
    // first would be 13.
    EXPECT_EQ(CompFilterGenerator::TaperBin(5000, 256, 1e5), 12);
    EXPECT_EQ(CompFilterGenerator::TaperBin(40000, 256, 1e5), 102);
    for (int i = 0; i < 256; ++i) {
        const Complex c = Bin(g.CompensationSpectrum(), i);
        EXPECT_NEAR(c.real(), Taper(i, 12, 25, 76, 102), 1e-6) << i;
        EXPECT_NEAR(c.imag(), 0, 1e-6) << i;
    }
    // The filter is real and even about sample 4c = 256 of its 512; its
    // values stay within 1e-6 of the peak's scale.
    const std::vector<float>& s = g.TimeSeries();
    // The block size c is 64, so the spectrum has 4c = 256 bins and the series 8c = 512 values.
    // The size is asserted because the indexing below depends on it.
    ASSERT_EQ(s.size(), 512u);
    const float peak = s[256];
    double sum = 0;
    // A real filter has a mirrored conjugate for each bin, hence the factor 2. Bin 0 is left out
    // of the sum, which costs nothing as the taper is 0 below bin 12.
    for (int i = 1; i < 256; ++i)
        sum += 2 * Taper(i, 12, 25, 76, 102);
    EXPECT_NEAR(peak, sum / 512, 1e-6) << "the mean of the whole spectrum";
    for (int d = 1; d < 256; ++d) {
        // Sample 0 has no partner on the other side of 256, so the distance stops at 255.
        EXPECT_NEAR(s[std::size_t(256 + d)], s[std::size_t(256 - d)], 1e-6 * peak) << d;
        EXPECT_LT(std::fabs(s[std::size_t(256 + d)]), peak) << d;
    }
    // Through a unit response the chain is the filter itself: its flat band
    // has level 1, and the one-sided, twice finer chain peaks at a quarter of
    // the filter's peak, so the filter's peak becomes full scale and the gain
    // the peak itself (1 % for the gating and the finer grid).
    ASSERT_EQ(g.Generate(), Result::Ok);
    EXPECT_NEAR(g.FileGain(), peak, 0.01 * peak);
    EXPECT_NEAR(g.TimeSeries()[std::size_t(g.PeakOffset())], 32767.0, 0.01 * 32767);
}

TEST(CompFilterGenerator, ADelayedImpulseGivesTheSameFilterShiftedBackAndTheSameFile)
{
    Files files;
    const int delay = 5;
    CompFilterGenerator unit, delayed;
    Configure(unit, files);
    Configure(delayed, files);
    files.WriteIR(10000, 0, 0, Impulse(64, 0), "unit.dat");
    files.WriteIR(10000, 0, 0, Impulse(64, delay), "delayed.dat");
    // Configure points both generators at the same two files; these four names separate them
    // again.
    unit.settings.IRFile = files.Path("unit.dat");
    delayed.settings.IRFile = files.Path("delayed.dat");
    unit.settings.CompFile = files.Path("unit.txt");
    delayed.settings.CompFile = files.Path("delayed.txt");
    DesignTo(unit);
    DesignTo(delayed);
    // A delay of d response samples is 2d filter samples; tolerance 1e-5 of the peak.
    const std::vector<float>& a = unit.TimeSeries();
    const std::vector<float>& b = delayed.TimeSeries();
    const std::size_t n = a.size();
    // The filter makes up for the delay by running ahead, and what leaves at the start comes back
    // at the end. With 512 values and a delay of 5, b[0] matches a[10] and b[502] matches a[0].
    for (std::size_t j = 0; j < n; ++j)
        EXPECT_NEAR(b[j], a[(j + 2 * delay) % n], 1e-5 * a[256]) << j;

    ASSERT_EQ(unit.Generate(), Result::Ok);
    ASSERT_EQ(delayed.Generate(), Result::Ok);
    // In the files the shift is gone: gating cuts the values before the first one above the
    // threshold, so both filters start at the same point of their shape and the peak offsets
    // agree.
    const auto fa = ReadFilter(unit.settings.CompFile), fb = ReadFilter(delayed.settings.CompFile);
    EXPECT_EQ(fa.rate, fb.rate);
    EXPECT_EQ(fa.offset, fb.offset);
    EXPECT_NEAR(fa.gain, fb.gain, 1e-4 * fa.gain);
    // Asserted before the loop, which indexes both files by the length of the first.
    ASSERT_EQ(fa.values.size(), fb.values.size());
    for (std::size_t j = 0; j < fa.values.size(); ++j)
        EXPECT_NEAR(fa.values[j], fb.values[j], 1e-5 * 32767) << j;
}

TEST(CompFilterGenerator, GainOneOnlyEqualisesThePhaseAndTapers)
{
    Files files;
    files.WriteIR(10000, 0, 0, Impulse(64, 0, {1.0f, -0.6f, 0.3f, 0.1f}));
    // A limit of 0.5 or even -3 is expected to act like 1, so a limit below 1 neither weakens nor
    // inverts the filter.
    for (float maxGain : {1.0f, 0.5f, -3.0f}) {
        CompFilterGenerator g;
        Configure(g, files, maxGain);
        DesignTo(g, false);
        for (int i = 0; i < 256; ++i) {
            const Complex c = Bin(g.CompensationSpectrum(), i);
            // The filter's bin times the response's bin is the chain. No imaginary part and no
            // negative real part mean that the phase is cancelled, while the magnitude of c alone
            // shows that the amplitude is left to the taper.
            const Complex chain = c * Bin(g.ImpulseSpectrum(), i);
            const double h = Taper(i, 12, 25, 76, 102);
            EXPECT_NEAR(std::abs(c), h, 1e-5) << maxGain << " bin " << i;
            EXPECT_NEAR(chain.imag(), 0, 1e-5) << "zero phase, bin " << i;
            EXPECT_GE(chain.real(), -1e-6) << i;
        }
    }
}

TEST(CompFilterGenerator, TheFilterConvolvedWithItsResponseHasTheTapersMagnitude)
{
    // |S| runs from 0.5 to 1.5, within the gain limit of 100: the whole band
    // is equalised. The chain is taken at the response's bins, the filter's
    // transform over its 8c values at twice the rate; tolerance 1e-4 of P.
    Files files;
    const std::vector<float> ir = Impulse(64, 0, {1.0f, 0.5f});
    files.WriteIR(10000, 0, 0, ir);
    CompFilterGenerator g;
    Configure(g, files, 100.0f);
    DesignTo(g);
    double peak = 0;
    // The reference is the largest response magnitude inside the taper, whose nonzero bins end at
    // 101; the chain is brought to that level rather than to 1.
    for (int i = 12; i < 102; ++i)
        peak = std::max(peak, std::abs(Dft(ir, i, 256)));
    for (int i = 0; i < 128; ++i) {
        // Bin i means the same frequency in both transforms: 200 kHz over 512 and 100 kHz over 256
        // are both 390.625 Hz. Taking the magnitude drops the phase that comes from the filter
        // sitting in the middle of its series.
        const double chain = std::abs(Dft(g.TimeSeries(), i, 512) * Dft(ir, i, 256));
        EXPECT_NEAR(chain / peak, Taper(i, 12, 25, 76, 102), 1e-4) << i;
    }
}

TEST(CompFilterGenerator, AThreeSampleComplexResponseHasSixteenBins)
{
    Files files;
    const std::vector<float> pairs{1.0f, 0.5f, -0.25f, 2.0f, 0.75f, -1.0f};
    // A format of 9 is read as pairs here, as 1 is elsewhere, so the six floats make three complex
    // samples.
    files.WriteIR(20000, 9, 0, pairs);
    CompFilterGenerator g;
    Configure(g, files);
    ASSERT_TRUE(g.ReadImpulseResponse());
    ASSERT_TRUE(g.ComputeImpulseSpectrum());
    EXPECT_EQ(g.Response().Samples(), 3);
    // Three samples round up to a block of 4, and four times that gives 16 bins, or 32 floats.
    EXPECT_EQ(g.BlockSize(), 4);
    ASSERT_EQ(g.ImpulseSpectrum().size(), 32u);
    for (int k = 0; k < 16; ++k) {
        Complex sum = 0;
        // The reference sums the three samples over a period of 16, which is the same as padding
        // them with zeros to the grid size.
        for (int t = 0; t < 3; ++t)
            sum += Complex(pairs[2 * std::size_t(t)], pairs[2 * std::size_t(t) + 1])
                   * std::polar(1.0, -2 * std::numbers::pi * t * k / 16);
        EXPECT_NEAR(std::abs(Bin(g.ImpulseSpectrum(), k) - sum), 0, 1e-5) << k;
    }
}

TEST(CompFilterGenerator, TheTaperStartsAtFullHeightWhenItsFirstTwoFrequenciesMeet)
{
    Files files;
    files.WriteIR(10000, 0, 0, Impulse(64, 0));
    // Only Freq1 changes. At 5000 it equals Freq0, so there is no rise and bin 12 is already 1; at
    // 10000 the rise starts from 0 in that bin. Bin 11 lies below the taper either way.
    for (int freq1 : {5000, 10000}) {
        CompFilterGenerator g;
        Configure(g, files);
        g.settings.Freq1 = freq1;
        DesignTo(g, false);
        EXPECT_NEAR(Bin(g.CompensationSpectrum(), 12).real(), freq1 == 5000 ? 1.0 : 0.0, 1e-6) << freq1;
        EXPECT_EQ(Bin(g.CompensationSpectrum(), 11), Complex(0, 0));
    }
}

TEST(CompFilterGenerator, GatingKeepsFromTheFirstToBeforeTheLastValueAboveTheThreshold)
{
    // The threshold is a percentage of the largest magnitude, sign ignored. In the first row the
    // peak is 10, so 10 % gives 1.0: the first value above it is -10, the last is 3.0, and the cut
    // keeps from the one up to just before the other. In the second row the threshold is 0.1, so
    // 0.5 comes first.
    const struct {
        std::vector<float> in;
        int percent;
        std::vector<float> out;
    } cases[] = {
        {{0.0f, 0.5f, -10.0f, 0.2f, 3.0f, 0.01f}, 10, {-10.0f, 0.2f}},        // 0.5 and 0.2 below 1.0; 3.0 dropped
        {{0.0f, 0.5f, -10.0f, 0.2f, 3.0f, 0.01f}, 1, {0.5f, -10.0f, 0.2f}},
        {{0.0f, 0.5f, -10.0f, 0.2f, 3.0f, 0.01f}, 0, {0.5f, -10.0f, 0.2f}}, // taken as 1 %
        {{5.0f, 0.0f, 10.0f, 0.0f}, 10, {5.0f, 0.0f, 10.0f, 0.0f}},             // first value above: no cut
        {{0.0f, 10.0f, 0.0f}, 50, {0.0f, 10.0f, 0.0f}},                         // one value above: no cut
        {{0.0f, 0.0f}, 10, {0.0f, 0.0f}},
        {{}, 10, {}},
    };
    for (const auto& c : cases) {
        // Gate changes its argument in place, so it gets a copy and the table keeps the input for
        // the message.
        std::vector<float> v = c.in;
        CompFilterGenerator::Gate(v, c.percent);
        EXPECT_EQ(v, c.out) << c.percent << " on " << c.in.size() << " values";
    }
}

TEST(CompFilterGenerator, TheFileReadsBackAsThePreFilter)
{
    Files files;
    // Format 1 makes these 40 complex samples, and the header's divisor of 4 scales them on
    // reading. Index 2k is the real part of sample k and 2k + 1 the imaginary part, so pairs[9]
    // belongs to sample 4.
    files.WriteIR(10000, 1, 4, [] {
        std::vector<float> pairs(2 * 40, 0.0f);
        pairs[0] = 4.0f;        // 1 after the divisor
        pairs[2] = -2.0f;
        pairs[3] = 1.0f;
        pairs[9] = 0.8f;
        return pairs;
    }());
    CompFilterGenerator g;
    Configure(g, files);
    // A shift other than zero makes the last check below tell the stored offset from the plain
    // peak position.
    g.settings.Shift = 3;
    g.settings.TimePercent = 2;
    ASSERT_EQ(g.Generate(), Result::Ok);
    EXPECT_EQ(g.Response().values[0], 1.0f);
    const auto f = ReadFilter(g.settings.CompFile);
    // An interval of 10000 ns is 100 kHz, and the filter runs twice as fast.
    EXPECT_EQ(f.rate, 200000) << "twice the response's rate";
    EXPECT_EQ(f.offset, g.PeakOffset());
    EXPECT_NEAR(f.gain, g.FileGain(), 1e-6 * g.FileGain());
    ASSERT_EQ(f.values.size(), g.TimeSeries().size());
    ASSERT_GT(f.values.size(), 8u);
    for (std::size_t i = 0; i < f.values.size(); ++i)
        EXPECT_NEAR(f.values[i], g.TimeSeries()[i], 1e-5 * 32767) << i;
    // Reached only with more than 8 values, as asserted above, so the first line can be a full
    // one.
    EXPECT_EQ(ValuesOnFirstLine(g.settings.CompFile), 8);
    // The peak of the scaled filter, less the shift.
    int peak = 0;
    // Magnitudes are compared because the peak may be negative. The strict comparison keeps the
    // first of equal peaks.
    for (std::size_t i = 0; i < f.values.size(); ++i)
        if (std::fabs(f.values[i]) > std::fabs(f.values[std::size_t(peak)]))
            peak = int(i);
    EXPECT_EQ(f.offset, peak - 3);
}

TEST(CompFilterGenerator, WindowsFormNamesReachTheSameFilesFromCaptureToProcessing)
{
    // The operator names the files as the settings do (".\\filters\\..."):
    // the graph's capture, the generator and the processing all find them
    // where the one mapping puts them.
    Files files;
    fs::create_directories(files.folder / "filters");
    // The names under test are relative, so the test has to run from its own folder. The directory
    // belongs to the whole process and must be put back for the tests that follow.
    const fs::path cwd = fs::current_path();
    fs::current_path(files.folder);
    GraphTrace trace;
    trace.sampleInterval = 10000;
    trace.format = GraphTrace::Complex;
    trace.adcGain = 4;
    trace.values.assign(2 * 40, 0.0f);
    trace.values[0] = 4.0f;
    trace.values[2] = -2.0f;
    trace.values[9] = 0.8f;
    // The capture goes through its own name mapping, and its result may be empty, so it is
    // asserted before use.
    const auto name = GraphCaptureFileName(".\\filters\\ir.dat");
    ASSERT_TRUE(name);
    ASSERT_TRUE(GraphWriteCapture(name->path, trace, std::nullopt));
    CompFilterGenerator g;
    Configure(g, files);
    g.settings.IRFile = ".\\filters\\ir.dat";
    g.settings.CompFile = ".\\filters\\comp.dat";
    // The result is held and checked after the directory is restored, so a failed check on it does
    // not leave the process in a folder that is about to be removed. The filter is read back
    // before that because its name is relative too.
    const Result result = g.Generate();
    const auto f = SedClassProc::ReadFilterFile(".\\filters\\comp.dat");
    fs::current_path(cwd);
    EXPECT_TRUE(fs::exists(files.folder / "filters" / "ir.dat"));
    EXPECT_TRUE(fs::exists(files.folder / "filters" / "comp.dat"));
    ASSERT_EQ(result, Result::Ok);
    EXPECT_EQ(f.values.size(), g.TimeSeries().size());
    EXPECT_GT(f.values.size(), 8u);
}

TEST(CompFilterGenerator, AResponseOfMoreThanAHundredThousandValuesIsCutThere)
{
    Files files;
    // 50 values more than are kept. The two that are not zero stand near the start, so the cut
    // does not change the response itself.
    std::vector<float> values(100050, 0.0f);
    values[10] = 1.0f;
    values[11] = -0.4f;
    files.WriteIR(10000, 0, 0, values);
    CompFilterGenerator g;
    Configure(g, files);
    g.settings.TimePercent = 5;
    ASSERT_EQ(g.Generate(), Result::Ok);
    EXPECT_EQ(g.Response().Samples(), 100000);
    // The next power of two above 100000, which is 2^17.
    EXPECT_EQ(g.BlockSize(), 131072);
    const auto f = ReadFilter(g.settings.CompFile);
    EXPECT_EQ(f.values.size(), g.TimeSeries().size());
    EXPECT_GT(f.gain, 0);
}

TEST(CompFilterGenerator, BadResponsesAndSettingsFailWithNothingWritten)
{
    Files files;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto header = [&](int bytes) {
        // Writes the given number of bytes and no valid header. Eleven bytes is one short of the
        // 12 the header takes.
        std::ofstream(files.Path("ir.dat"), std::ios::binary | std::ios::trunc) << std::string(std::size_t(bytes), '\1');
    };
    // The loop writes a good response and good settings before each prepare, so a row needs to
    // spoil just one thing. A null box means that the failure must stay silent; of these rows only
    // the taper errors show a message.
    const struct {
        const char* what;
        std::function<void(CompFilterGenerator&)> prepare;
        Result result;
        const char* box;
    } cases[] = {
        {"no file", [&](CompFilterGenerator& g) { g.settings.IRFile = files.Path("missing.dat"); },
         Result::NoImpulseResponse, nullptr},
        {"empty file", [&](CompFilterGenerator&) { header(0); }, Result::NoImpulseResponse, nullptr},
        {"short header", [&](CompFilterGenerator&) { header(11); }, Result::NoImpulseResponse, nullptr},
        {"header only", [&](CompFilterGenerator&) { files.WriteIR(10000, 0, 0, {}); }, Result::NoImpulseResponse,
         nullptr},
        {"one value of a pair", [&](CompFilterGenerator&) { files.WriteIR(10000, 1, 0, {1.0f}); },
         Result::NoImpulseResponse, nullptr},
        {"not a number", [&](CompFilterGenerator&) { files.WriteIR(10000, 0, 0, {1.0f, nan}); },
         Result::NoImpulseResponse, nullptr},
        {"infinite", [&](CompFilterGenerator&) { files.WriteIR(10000, 0, 0, {inf, 1.0f}); }, Result::NoImpulseResponse,
         nullptr},
        {"taper falls", [&](CompFilterGenerator& g) { g.settings.Freq2 = 8000; }, Result::TaperNotMonotonic,
         CompFilterGenerator::TaperErrorText},
        {"taper starts above its end",
         [&](CompFilterGenerator& g) {
             // Freq0 now lies above Freq3, while Freq1 and Freq2 keep the values from Configure.
             g.settings.Freq0 = 50000;
             g.settings.Freq3 = 45000;
         },
         Result::TaperNotMonotonic, CompFilterGenerator::TaperErrorText},
        {"taper beyond the sample rate",
         [&](CompFilterGenerator& g) {
             // The four frequencies still rise, so the order check passes, but all lie above the
             // 100 kHz sample rate. No bin falls inside the taper, and the failure is a missing
             // filter rather than a bad taper.
             g.settings.Freq0 = 200000;
             g.settings.Freq1 = 300000;
             g.settings.Freq2 = 400000;
             g.settings.Freq3 = 500000;
         },
         Result::NoFilter, nullptr},
        {"silent response", [&](CompFilterGenerator&) { files.WriteIR(10000, 0, 0, std::vector<float>(64, 0.0f)); },
         Result::NoFilter, nullptr},
        {"no folder for the filter",
         [&](CompFilterGenerator& g) { g.settings.CompFile = files.Path("none/comp.dat"); }, Result::NotWritten,
         nullptr},
        {"no filter name", [&](CompFilterGenerator& g) { g.settings.CompFile.clear(); }, Result::NotWritten, nullptr},
    };
    for (const auto& c : cases) {
        // Restored for each row, since an earlier prepare may have overwritten the response.
        files.WriteIR(10000, 0, 0, Impulse(64, 0, {1.0f, 0.5f}));
        fs::remove(files.Path("comp.dat"));
        // Made anew for each row, so the boxes counted below come from this generation alone.
        platform::process::MessageBoxRecorder boxes;
        CompFilterGenerator g;
        Configure(g, files);
        c.prepare(g);
        EXPECT_EQ(g.Generate(), c.result) << c.what;
        EXPECT_FALSE(fs::exists(files.Path("comp.dat"))) << c.what;
        // The row without a folder for the filter must not have one created for it.
        EXPECT_FALSE(fs::exists(files.Path("none"))) << c.what;
        // The count is asserted first, as the lines below read the first box.
        ASSERT_EQ(boxes.Boxes().size(), c.box ? 1u : 0u) << c.what;
        if (c.box) {
            EXPECT_EQ(boxes.Boxes()[0].text, c.box);
            EXPECT_EQ(boxes.Boxes()[0].caption, CompFilterGenerator::TaperErrorTitle);
        }
    }

    // A filter made earlier stays as it was when the next generation fails.
    files.WriteIR(10000, 0, 0, Impulse(64, 0));
    // A generator that succeeded once is used again with one setting changed, so the failing run
    // starts with a finished filter both in memory and on disk.
    CompFilterGenerator g;
    Configure(g, files);
    ASSERT_EQ(g.Generate(), Result::Ok);
    const auto before = ReadFilter(g.settings.CompFile);
    platform::process::MessageBoxRecorder boxes;
    // Freq1 falls below the 5000 of Freq0, so the taper no longer rises.
    g.settings.Freq1 = 1000;
    EXPECT_EQ(g.Generate(), Result::TaperNotMonotonic);
    EXPECT_EQ(ReadFilter(g.settings.CompFile).values, before.values);
}

TEST(CompFilterGenerator, SettingsLoadWithDefaultsAndSaveEveryKey)
{
    // Stands in front of the first load so that the settings come from an empty profile of the
    // test's own, and what is read are the defaults.
    TempProfile profile;
    CompFilterSettings s;
    s.Load();
    EXPECT_EQ(s.Freq0, 1000);
    EXPECT_EQ(s.Freq3, 12000);
    EXPECT_EQ(s.IRFile, "IRFile.Dat");
    EXPECT_EQ(s.CompFile, "CompFile.Dat");
    EXPECT_EQ(s.MaxGain, 5.0f);
    EXPECT_EQ(s.TimePercent, 1);

    // The name is 150 characters long to show the cut to 99 on loading.
    profile.Write("[SedClasCompGen]\nFreq1=1500\nIRFile=" + std::string(150, 'x') + "\nMaxGain=2.5\nShift=-4\n");
    s.Load();
    EXPECT_EQ(s.Freq1, 1500);
    EXPECT_EQ(s.IRFile, std::string(99, 'x'));
    EXPECT_EQ(s.MaxGain, 2.5f);
    EXPECT_EQ(s.Shift, -4);

    s.TimePercent = 7;
    s.CompFile = "Filters\\Comp.Dat";
    s.Save();
    // The gain is stored as text with six decimals, so 2.5 comes back in this longer form.
    EXPECT_EQ(profile.Read("SedClasCompGen", "MaxGain"), "2.500000");
    EXPECT_EQ(profile.Read("SedClasCompGen", "TimePercent"), "7");
    EXPECT_EQ(profile.Read("SedClasCompGen", "CompFile"), "Filters\\Comp.Dat");
    // This key was not in the text written above; finding its default in the profile shows that
    // Save writes unchanged fields too.
    EXPECT_EQ(profile.Read("SedClasCompGen", "Freq2"), "10000");
}

} // namespace
} // namespace vantu::test
