// The sediment classification's ping processing on pings made here: the
// filter file reader, the configuration's status codes, the overlap-save
// filter against a direct convolution, the bands, and the channels it hands
// to a running data hub.
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "core/acquisition/MessageProcessor.h"
#include "vantu/DisplayParameterStore.h"
#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "vantu/extensions/CompFilterGenerator.h"
#include "vantu/extensions/SedClassIF.h"
#include "vantu/extensions/SedClassProc.h"
#include "vantu/extensions/tests/SedClassPings.h"
#include "vantu/tests/VantuTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <algorithm>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using nerivade::SonarDataHeader;
using nerivade::SonarMessage;
using nerivade::SonarMessageHeader;

class Stand {
public:
    explicit Stand(SedClassProcessingSettings p = {}) : ext(Services()), proc(ext) { Set(p); }
    void Set(const SedClassProcessingSettings& p)
    {
        ext.SetProcessingSettings(p);
        proc.RefreshSettings();
    }
    void Run(const Ping& p)
    {
        SonarMessage* m = MakePing(p);
        proc.OnMessage(m, nerivade::MessageSourceDataLink, 0);
        nerivade::SonarMessageFree(m);
    }
    SedClassIF::Services Services()
    {
        SedClassIF::Services s;
        s.dataHub = &hub;
        s.displays = &store;
        return s;
    }

    MessageProcessor hub;
    DisplayParameterStore store;
    SedClassIF ext;
    SedClassProc proc;
};

fs::path WriteFile(const std::string& name, const std::string& text)
{
    const fs::path path = fs::temp_directory_path() / (std::to_string(::getpid()) + "-" + name);
    std::ofstream(path) << text;
    return path;
}

TEST(SedClassFilterFile, BadFilesGiveNoFilter)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t values;
        double gain;
    };
    std::string many = "100000 0 1\n";
    for (int i = 0; i < SedClassProc::MaxFileValues + 1; ++i)
        many += "1 ";
    const Case cases[] = {
        {"two numbers", "1000 5\n1 2 3\n", 0, 1},
        {"a first line without end", std::string(5000, '1'), 0, 1},
        {"letters", "abc def\n", 0, 1},
        {"rate 0", "0 1 1\n1 2\n", 0, 1},
        {"rate too high", "10000001 1 1\n1 2\n", 0, 1},
        {"gain below 0", "1000 1 -2\n1 2\n", 2, 1},
        {"stops at letters", "1000 1 2\n1 2 x 3\n", 2, 2},
        {"not a number stops", "1000 1 2\n1 nan 3\n", 1, 2},
        {"a million and two", many, 0, 1},
        {"empty", "", 0, 1},
    };
    for (const Case& c : cases) {
        const auto f = SedClassProc::ParseFilterText(c.text.data(), c.text.size());
        EXPECT_EQ(f.values.size(), c.values) << c.name;
        EXPECT_EQ(f.gain, c.gain) << c.name;
    }
    EXPECT_TRUE(SedClassProc::ReadFilterFile("").values.empty());
    EXPECT_TRUE(SedClassProc::ReadFilterFile("/nonexistent/comp.dat").values.empty());
}

TEST(SedClassFilterFile, ReadsTheGeneratorsFormat)
{
    // As the compensation filter generator writes it: "%d %d %e", then
    // "%e " with a line break after every eighth value.
    std::string text = "50000 12 2.500000e+00\n";
    for (int i = 0; i < 10; ++i) {
        char v[32];
        std::snprintf(v, sizeof v, "%e ", i * 0.5 - 1);
        text += v;
        if (i % 8 == 7)
            text += "\n";
    }
    text += "\n";
    const fs::path path = WriteFile("comp.dat", text);
    const auto f = SedClassProc::ReadFilterFile(path.string());
    fs::remove(path);
    EXPECT_EQ(f.rate, 50000);
    EXPECT_EQ(f.offset, 10); // limited to the value count
    EXPECT_EQ(f.gain, 2.5);
    ASSERT_EQ(f.values.size(), 10u);
    EXPECT_FLOAT_EQ(f.values[9], 3.5f);
}

TEST(SedClassProc, StatusCodes)
{
    const fs::path longFile = [] {
        std::string text = "25000 0 1\n"; // longer than a transform at the data rate
        for (int i = 0; i < 40000; ++i)
            text += "0 ";
        return WriteFile("long.dat", text);
    }();
    const fs::path slowFile = WriteFile("slow.dat", "2 0 1\n1\n"); // far below the data rate
    struct Case {
        const char* name;
        std::uint32_t interval;
        SedClassProcessingSettings p;
        int status;
    };
    SedClassProcessingSettings bands;
    bands.Bands = 8;
    bands.Freq0 = 2000;
    bands.Freqn = 9000;
    bands.BandWidth = 1000;
    SedClassProcessingSettings narrow = bands;
    narrow.BandWidth = 2; // a band filter longer than any transform
    SedClassProcessingSettings tooLong;
    tooLong.PreFilter = longFile.string();
    SedClassProcessingSettings slow;
    slow.PreFilter = slowFile.string();
    const Case cases[] = {
        {"zero interval", 0, bands, SedClassProc::BadInterval},
        {"no filter no bands", 40000, {}, SedClassProc::BadLength},
        {"bands", 40000, bands, SedClassProc::Configured},
        {"band filter too long", 40000, narrow, SedClassProc::BadLength},
        {"filter too long", 40000, tooLong, SedClassProc::BadLength},
        {"no transform fits", 40000, slow, SedClassProc::NoTransformFitsFile},
    };
    for (const Case& c : cases) {
        Stand s(c.p);
        Ping ping;
        ping.interval = c.interval;
        ping.values = Tones(100, {{1000, 1}}, 16);
        s.Run(ping);
        EXPECT_EQ(s.proc.GetStatus(), c.status) << c.name;
    }
    fs::remove(longFile);
    fs::remove(slowFile);
}

// A filter at the data rate, h = 1, 0.5, -0.25, 0.125: the processed full
// band of two tones equals their direct convolution with h, in double
// precision, from the second transform block on (the first block starts
// before the ping, where the tones are not whole periods). The filter
// spectrum covers the positive frequencies only, so the rounding noise of
// the input that lies at negative frequencies is dropped: within 1.5.
TEST(SedClassProc, OverlapSaveEqualsDirectConvolution)
{
    const double h[] = {1, 0.5, -0.25, 0.125};
    const fs::path file = WriteFile("h.dat", "25000 0 1\n1 0.5 -0.25 0.125\n");
    SedClassProcessingSettings p;
    p.PreFilter = file.string();
    Stand s(p);
    Ping ping;
    ping.values = Tones(1200, {{5000, 1}, {3000, 3}}, 16);
    s.Run(ping);
    fs::remove(file);
    ASSERT_EQ(s.proc.GetStatus(), SedClassProc::Configured);
    const auto& out = s.proc.Trace(1);
    ASSERT_EQ(out.size(), 1000u); // 30 m at 25 kHz
    double worst = 0;
    for (int q = 11; q < 1000; ++q) {
        std::complex<double> y;
        for (int m = 0; m < 4; ++m)
            y += h[m] * std::complex<double>(ping.values[2 * (q - m)], ping.values[2 * (q - m) + 1]);
        worst = std::max(worst, std::abs(std::complex<double>(out[q]) - y));
    }
    EXPECT_LT(worst, 1.5);
    EXPECT_EQ(s.proc.TransformExponent(), 4);
}

TEST(SedClassProc, ATonesBandHoldsItAndTheOthersDoNot)
{
    SedClassProcessingSettings p;
    p.Bands = 4;
    p.Freq0 = 2000;
    p.Freqn = 8000;
    p.BandWidth = 1000;
    Stand s(p);
    Ping ping;
    // Bin 40 of the 512-point transform lies at the centre of band 0 (its
    // bins 30 .. 49).
    ping.values = Tones(1200, {{8000, 40}}, 512);
    s.Run(ping);
    ASSERT_EQ(s.proc.GetStatus(), SedClassProc::Configured);
    ASSERT_EQ(s.proc.TransformExponent(), 9);
    // The band's taper normalised so that an impulse keeps its peak: the
    // square root of a 20-point Blackman-Harris window over its sum, x 512.
    double sum = 0, centre = 0;
    for (int i = 0; i < 20; ++i) {
        const double x = 2 * std::numbers::pi * i / 20;
        const double t =
            std::sqrt(0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x));
        sum += t;
        if (i == 10)
            centre = t;
    }
    const double expected = 8000 * centre * 512 / sum;
    const auto level = [&](int k) {
        const auto& t = s.proc.Trace(k);
        double peak = 0;
        for (std::size_t i = 300; i < 700; ++i)
            peak = std::max(peak, static_cast<double>(std::abs(t[i])));
        return peak;
    };
    EXPECT_NEAR(level(2), expected, expected * 1e-3);
    for (int k = 3; k < 6; ++k)
        EXPECT_LT(20 * std::log10(level(k) / level(2) + 1e-30), -40) << "band " << k - 2;
    EXPECT_NEAR(level(1), 8000, 1);
}

TEST(SedClassProc, BadPingsGiveNothing)
{
    SedClassProcessingSettings p;
    p.Bands = 4;
    p.Freq0 = 2000;
    p.Freqn = 8000;
    p.BandWidth = 1000;
    p.InterpolationFactor = 0;
    Stand s(p);
    Ping ping;
    ping.values = Tones(50, {{8000, 1}}, 16);
    ping.declaredSamples = 60000; // far more than the payload holds
    s.Run(ping);
    EXPECT_EQ(s.proc.GetStatus(), SedClassProc::Configured);
    ping.format = 2;
    ping.values.resize(7); // odd
    s.Run(ping);
    ping.format = 3;
    s.Run(ping);
    EXPECT_TRUE(s.proc.Trace(1).empty());
    ping.format = 1;
    ping.declaredSamples = 0;
    s.Run(ping);
    EXPECT_TRUE(s.proc.Trace(1).empty());
}

SedClassProcessingSettings FourBands()
{
    SedClassProcessingSettings p;
    p.Bands = 4;
    p.Freq0 = 2000;
    p.Freqn = 8000;
    p.BandWidth = 1000;
    return p;
}

// A test impulse of 32767 x 10^(-6 / 20) at sample 100 comes out of the
// full band as itself and out of each band as the band's impulse response,
// whose peak the taper's normalisation keeps.
TEST(SedClassProc, ImpulseTestShowsTheChainsResponse)
{
    SedClassProcessingSettings p = FourBands();
    p.ImpulseTestOffset = 100;
    p.CalibrationCoefDB = -6;
    Stand s(p);
    Ping ping;
    ping.values = Tones(1200, {{8000, 3}}, 16); // replaced by the impulse
    s.Run(ping);
    const double a = 32767 * std::pow(10.0, -6 / 20.0);
    const auto& full = s.proc.Trace(1);
    ASSERT_EQ(full.size(), 1000u);
    for (int q = 0; q < 1000; ++q)
        ASSERT_NEAR(std::abs(full[q]), q == 100 ? a : 0.0, a * 1e-5) << q;
    for (int k = 2; k < 6; ++k) {
        const auto& band = s.proc.Trace(k);
        const auto peak = std::max_element(band.begin(), band.end(),
                                           [](auto x, auto y) { return std::abs(x) < std::abs(y); });
        EXPECT_EQ(peak - band.begin(), 100) << "band " << k - 2;
        EXPECT_NEAR(std::abs(*peak), a, a * 1e-4) << "band " << k - 2;
    }
}

// Four times the samples, each a quarter of the input interval apart: the
// full band follows the analytic tone between the input samples.
TEST(SedClassProc, InterpolationFourFollowsTheTone)
{
    SedClassProcessingSettings p = FourBands();
    p.InterpolationFactor = 4;
    Stand s(p);
    Ping ping;
    ping.values = Tones(1200, {{6000, 1}}, 64);
    s.Run(ping);
    const auto& full = s.proc.Trace(1);
    ASSERT_EQ(full.size(), 4000u);
    EXPECT_EQ(s.proc.Trace(2).size(), 4000u);
    double worst = 0;
    // From the second block on, where the tone fills whole periods.
    for (int q = 4 * 300; q < 4 * 900; ++q)
        worst = std::max(worst, std::abs(std::complex<double>(full[q])
                                         - std::polar(6000.0, 2 * std::numbers::pi * (q / 4.0) / 64)));
    EXPECT_LT(worst, 1.5);
}

// Real samples (format 2) are taken in pairs at twice the interval and come
// out as the complex analytic trace: a cosine keeps its amplitude.
TEST(SedClassProc, RealSamplesComeOutComplex)
{
    Stand s(FourBands());
    Ping ping;
    ping.format = 2;
    ping.interval = 20000; // 25 kHz once paired
    for (int n = 0; n < 2401; ++n) // odd: the last value is left out
        ping.values.push_back(static_cast<std::int16_t>(std::lround(7000 * std::cos(2 * std::numbers::pi * n / 16))));
    s.Run(ping);
    ASSERT_EQ(s.proc.GetStatus(), SedClassProc::Configured);
    const auto& full = s.proc.Trace(1);
    ASSERT_EQ(full.size(), 1000u); // 30 m at 25 kHz, as for complex samples
    for (int q = 300; q < 960; ++q)
        ASSERT_NEAR(std::abs(full[q]), 7000, 2) << q;
}

// Real samples in a window that does not start at 0: echoes at 12 m and
// 25 m in a 10 .. 30 m window come out at their own ranges.
TEST(SedClassProc, RealSamplesKeepTheirRangesInAWindow)
{
    SedClassProcessingSettings p = FourBands();
    p.ProcessedDataWindow0 = 10;
    p.ProcessedDataWindow1 = 30;
    Stand s(p);
    Ping ping;
    ping.format = 2;
    ping.interval = 20000; // 25 kHz once paired: 33.3 samples a metre
    ping.values.assign(2400, 0);
    const double metresPerSample = 750.0 / 25000;
    for (const double range : {12.0, 25.0}) {
        const int at = static_cast<int>(std::lround(2 * range / metresPerSample)); // in real values
        for (int n = -16; n < 16; ++n) {
            const double envelope = 0.5 + 0.5 * std::cos(std::numbers::pi * n / 16);
            ping.values[static_cast<std::size_t>(at + n)] =
                static_cast<std::int16_t>(std::lround(8000 * envelope * std::cos(2 * std::numbers::pi * n / 8)));
        }
    }
    s.Run(ping);
    ASSERT_EQ(s.proc.GetStatus(), SedClassProc::Configured);
    const auto& full = s.proc.Trace(1);
    ASSERT_EQ(full.size(), 668u); // 20 m, made even
    EXPECT_EQ(s.proc.WindowStartSample(), 333);
    const auto louder = [](auto x, auto y) { return std::abs(x) < std::abs(y); };
    const auto first = std::max_element(full.begin(), full.begin() + 330, louder);
    const auto second = std::max_element(full.begin() + 330, full.end(), louder);
    EXPECT_GT(std::abs(*first), 1000);
    EXPECT_GT(std::abs(*second), 1000);
    EXPECT_NEAR((s.proc.WindowStartSample() + (first - full.begin())) * metresPerSample, 12.0, 0.05);
    EXPECT_NEAR((s.proc.WindowStartSample() + (second - full.begin())) * metresPerSample, 25.0, 0.05);
}

// The generator's filter from a unit impulse at 40 us is zero-phase: an
// impulse ping comes out at its own sample.
TEST(SedClassProc, AGeneratedFilterKeepsAnImpulseAtItsSample)
{
    const fs::path folder = fs::temp_directory_path() / (std::to_string(::getpid()) + "-sedclass-impulse");
    fs::create_directories(folder);
    {
        std::vector<std::uint8_t> ir(12 + 4 * 64, 0);
        nerivade::LeWriteI32(ir, 0, 40000);
        nerivade::LeWriteFloat(ir, 12, 1.0f);
        std::ofstream((folder / "ir.dat").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(ir.data()), static_cast<std::streamsize>(ir.size()));
    }
    CompFilterGenerator g;
    g.settings.IRFile = (folder / "ir.dat").string();
    g.settings.CompFile = (folder / "comp.dat").string();
    g.settings.Freq0 = 1000;
    g.settings.Freq1 = 2000;
    g.settings.Freq2 = 8000;
    g.settings.Freq3 = 10000;
    ASSERT_EQ(g.Generate(), CompFilterGenerator::Result::Ok);

    SedClassProcessingSettings p;
    p.PreFilter = g.settings.CompFile;
    Stand s(p);
    Ping ping;
    ping.interval = 40000;
    ping.values.assign(2 * 1200, 0);
    ping.values[2 * 500] = 10000;
    s.Run(ping);
    fs::remove_all(folder);
    ASSERT_EQ(s.proc.GetStatus(), SedClassProc::Configured);
    const auto& full = s.proc.Trace(1);
    ASSERT_EQ(full.size(), 1000u);
    const auto peak = std::max_element(full.begin(), full.end(),
                                       [](auto x, auto y) { return std::abs(x) < std::abs(y); });
    EXPECT_EQ(peak - full.begin(), 500);
}

// A filter file whose transform the library cannot make: the configuration
// is refused with its reason, and nothing is processed.
TEST(SedClassProc, AFailedTransformRefusesTheConfiguration)
{
    // 6 values at 123 Hz: 2^23 points to reach ten times the data rate.
    const fs::path file = WriteFile("slow6.dat", "123 0 1\n1 0 0 0 0 0\n");
    SedClassProcessingSettings p;
    p.PreFilter = file.string();
    Stand s(p);
    Ping ping;
    ping.values = Tones(1200, {{5000, 1}}, 16);
    s.Run(ping);
    fs::remove(file);
    EXPECT_EQ(s.proc.GetStatus(), SedClassProc::TransformFailed);
    EXPECT_NE(s.proc.StatusReason().find("8388608 points"), std::string::npos) << s.proc.StatusReason();
    EXPECT_NE(nerivade::MessageDiagnosticLast().find("Sediment classification not configured: "), std::string::npos);
    EXPECT_TRUE(s.proc.Trace(1).empty());
    // Refused until the settings change.
    s.Run(ping);
    EXPECT_TRUE(s.proc.Trace(1).empty());
    s.Set(FourBands());
    s.Run(ping);
    EXPECT_EQ(s.proc.GetStatus(), SedClassProc::Configured);
    EXPECT_EQ(s.proc.StatusReason(), "");
}

// A new block takes effect at the next ping; bands that are off leave the
// full band alone.
TEST(SedClassProc, SettingsChangeAtTheNextPing)
{
    Stand s;
    Ping ping;
    ping.values = Tones(1200, {{8000, 40}}, 512);
    for (auto change : {+[](SedClassProcessingSettings& p) { p.Bands = 1; },
                        +[](SedClassProcessingSettings& p) { p.Freqn = p.Freq0; },
                        +[](SedClassProcessingSettings& p) { p.Bands = 22; }}) {
        s.ext.SetProcessingSettings(FourBands());
        s.Run(ping);
        ASSERT_FALSE(s.proc.Trace(5).empty());
        SedClassProcessingSettings p = FourBands();
        const fs::path file = WriteFile("unit.dat", "25000 0 1\n1\n");
        p.PreFilter = file.string();
        change(p);
        s.ext.SetProcessingSettings(p);
        EXPECT_FALSE(s.proc.Trace(5).empty());
        s.Run(ping);
        fs::remove(file);
        EXPECT_EQ(s.proc.GetStatus(), SedClassProc::Configured);
        EXPECT_FALSE(s.proc.Trace(1).empty());
        if (p.Bands == 22)
            EXPECT_FALSE(s.proc.Trace(21).empty()); // at most 20 bands
        else
            EXPECT_TRUE(s.proc.Trace(2).empty());
    }
}

// The seabed tracking moves the processing display's TVG start to the first
// echo above the threshold, keeps the display's own tracking off, and the
// swell filter moves the traces by the seabed's excursion.
TEST(SedClassProc, TracksTheSeabedAndTakesOutTheSwell)
{
    SedClassProcessingSettings p = FourBands();
    p.SwellTimeConstant = 1;
    Stand s(p);
    {
        DisplayProcessingParameters& d = s.store.LockChannelParameters(1);
        d.SampleRate = 750; // one sample a metre
        d.TrackEnabled = 1;
        d.TrackRange = 50;
        d.TrackThreshold = 50;
        d.Gain = 40;
        d.TVGStart = 300;
        s.store.UnlockChannelParameters(1);
    }
    s.proc.SetProcessingDisplay(1);
    Ping ping;
    ping.values.assign(2400, 0);
    for (int i = 320; i < 400; ++i)
        ping.values[2 * i] = 1000;
    s.Run(ping);
    const DisplayProcessingParameters d = s.store.GetChannelParameters(1);
    EXPECT_EQ(d.TrackEnabled, 0);
    EXPECT_FLOAT_EQ(d.TVGStart, 320);
    // 0.63 of the way from 0 to 320: the traces move 118 samples earlier.
    EXPECT_EQ(s.proc.SwellShift(), 118);
    const auto& full = s.proc.Trace(1);
    EXPECT_LT(std::abs(full[201]), 1);
    EXPECT_NEAR(std::abs(full[202]), 1000, 1);
}

// The processor on a running hub: the chosen channel's ping comes back as
// channels 8 (blended), 9 (full band) and 10 .. 13 (bands), from source 7,
// and those are never taken as input again; the ping lands in the cache.
TEST(SedClassProc, HandsItsChannelsToTheHub)
{
    SedClassProcessingSettings p = FourBands();
    p.InterpolationFactor = 4;
    p.Channel = 9; // its own output channel: only a sonar's channel 9 is read
    Stand s(p);
    SedClassDisplaySettings d;
    d.SeparateWaterfallEnable = 0xFFFFF & ~(1 << 3); // hide channel 11
    s.ext.SetDisplaySettings(d);
    Recorder seen;
    s.hub.AddObserver(&seen);
    s.ext.OnStartupPhase(0);
    s.ext.OnStartupPhase(0);
    s.hub.Start(50);
    Ping ping;
    ping.channel = 9;
    ping.number = 77;
    ping.values = Tones(1200, {{8000, 40}}, 512);
    ASSERT_EQ(s.hub.Post(MakePing(ping), nerivade::MessageSourceDataLink, 0), 0);
    EXPECT_TRUE(WaitFor(
        [&] { return seen.Count(nerivade::MessageTypeSonarData, SedClassProc::SedClassSource) >= 5; }, std::chrono::seconds(60)));
    s.hub.Stop();
    std::vector<int> channels;
    for (const Seen& m : seen.All()) {
        if (m.source != SedClassProc::SedClassSource)
            continue;
        channels.push_back(m.bytes[8]);
        SonarDataHeader h;
        ASSERT_TRUE(h.Read(std::span<const std::uint8_t>(m.bytes).subspan(16)));
        EXPECT_EQ(h.ChannelNumber, m.bytes[8]);
        EXPECT_EQ(m.bytes.size(), 256u + 4u * h.Samples);
        EXPECT_EQ(h.PingNumber, 77u);
        EXPECT_EQ(h.SampleIntervalInNS, 10000u); // a quarter of the input's
        EXPECT_EQ(h.Samples, m.bytes[8] == 8 ? 5u * 4001u : 4000u);
    }
    EXPECT_EQ(channels, (std::vector<int>{8, 9, 10, 12, 13}));
    std::lock_guard lock(s.ext.Lock());
    SedClassTrace e(nullptr);
    ASSERT_TRUE(s.ext.Cache().Get(0, e));
    EXPECT_EQ(e.PingNumber(), 77u);
    EXPECT_EQ(e.BlockCount(), 5);
    EXPECT_EQ(e.BlockLength(), 4000);
    EXPECT_FLOAT_EQ(e.Rate(), 100000.0f);
    EXPECT_FALSE(s.ext.Cache().Get(1, e));
    s.hub.RemoveObserver(&seen);
}

} // namespace
} // namespace vantu::test
