/*
 * Feeds synthetic pings through the display processor and compares the record it puts in the
 * store's queue with bytes worked out by hand or by a plain reference loop. A Rig writes a
 * temporary profile, loads the settings from it and hands its pings straight to the processor,
 * then takes the finished record. Settings reach a test either as profile text before the load or
 * by changing the stored record between pings. The general settings are one shared instance that
 * each Rig loads anew, so a test relies on its latest Rig.
 */
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/SubBottomDisplayProcessor.h"
#include "subbottom/tests/SubBottomTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace subbottom::test {
namespace {

using nerivade::SonarDataHeader;

// Lays 16-bit samples out low byte first, as the processor reads them: -32767 (0x8001) becomes 01
// 80.
std::vector<std::uint8_t> Samples(const std::vector<std::int16_t>& values)
{
    std::vector<std::uint8_t> b;
    for (std::int16_t v : values) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    return b;
}

// A store of the test's own with one display channel showing channel 0.
struct Rig {
    TempProfile profile;
    DisplayParameterStore store;
    SubBottomDisplayProcessor processor{store};
    SonarDataHeader header;

    explicit Rig(const std::string& general = "[General]\nAltitudeSource=0\n", const std::string& display = "")
    {
        // The display text is appended last so that its lines fall into the [DisplayProcessing0]
        // section; each piece must end with a newline.
        profile.Write(general + "[DisplayProcessing0]\nChannel=0\n" + display);
        GeneralSettings::Instance().LoadSettings();
        store.LoadSettings();
        store.AddChannel();
        // 40000 ns between samples is 25000 samples a second.
        header.SampleIntervalInNS = 40000;
    }
    std::unique_ptr<DisplayRecord> Ping(const std::vector<std::int16_t>& values, bool own = true)
    {
        const auto bytes = Samples(values);
        processor.ProcessPing(0, header, bytes, own);
        // Null when the ping completed no record, as for an empty ping or the first half of a
        // pair.
        return store.TakeDisplayRecord();
    }
};

TEST(SubBottomDisplay, FullScaleShowsAsFullWhiteWithoutGain)
{
    Rig rig;
    const auto r = rig.Ping({0, 32767, -32767, 16384});
    ASSERT_NE(r, nullptr);
    // 255 x 16384 / 32767 is 127.5, cut to 127; the ungained line shows negative samples as 0.
    EXPECT_EQ(r->ungained, (std::vector<std::uint8_t>{0, 255, 0, 127}));
    // The gained line without TVG: negative values show as their magnitude.
    EXPECT_EQ(r->gained, (std::vector<std::uint8_t>{0, 255, 255, 127}));
    EXPECT_EQ(rig.store.PeekRecord(0).SampleRate, 25000.0f);
}

// Any start depth the sonar sends is processed without arithmetic beyond the
// integer range (the sanitizer build aborts on it), whatever tracks the
// bottom: the ping is shown and the tracked bottom stays within its line.
TEST(SubBottomDisplay, ExtremeStartDepthsAreProcessed)
{
    const char* sources[] = {"0", "1", "4"};
    const std::int32_t depths[] = {INT32_MIN, INT32_MIN + 1, -1, 0, INT32_MAX};
    for (const char* source : sources) {
        for (const char* tvgStart : {"5", "-5"}) {
            Rig rig(std::string("[General]\nAltitudeSource=") + source + "\nWaterSoundSpeed=1500\n",
                    std::string("TVG=10\nTVGStart=") + tvgStart +
                        "\nTrackRange=1\nTrackThreshold=10\nHoldoff=1\nMaxAltitude=50\nHeaveSource=1\nHeaveTimeConst=2\n");
            rig.header.Altitude = 3000;
            // One Rig takes all the depths in turn, so whatever the processor keeps from one ping
            // meets the opposite extreme in a later one.
            for (std::int32_t depth : depths) {
                SCOPED_TRACE(testing::Message() << source << " " << tvgStart << " " << depth);
                rig.header.StartDepth = depth;
                const auto r = rig.Ping({0, 100, 32767, 100, 0, -32767, 200, 50});
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->firstSample, depth);
                EXPECT_EQ(r->gained.size(), 8u);
            }
        }
    }
}

// XTF takes each shown ping once, however many displays show its channel,
// and no ping of a channel no display shows.
TEST(SubBottomDisplay, XtfTakesEachShownPingOnce)
{
    FakeStorage storage;
    Rig rig;
    rig.store.AddChannel(); // a second display of channel 0
    const auto message = [&](int channel) {
        SonarDataHeader h = rig.header;
        h.ChannelNumber = channel;
        std::vector<std::uint8_t> payload(SonarDataHeader::Size);
        h.Write(payload);
        const auto samples = Samples({1, 2, 3, 4});
        payload.insert(payload.end(), samples.begin(), samples.end());
        const auto mh = nerivade::SonarMessageHeader::Make(80, 0, 0, static_cast<std::uint8_t>(channel),
                                                           static_cast<std::uint32_t>(payload.size()));
        return nerivade::SonarMessageCreate(mh, payload);
    };
    // Channel 0 has two displays and channel 5 none, so a single 0 is expected.
    for (int channel : {0, 5}) {
        auto* m = message(channel);
        rig.processor.OnMessage(m, 2, 0);
        // The message still belongs to the test after OnMessage.
        nerivade::SonarMessageFree(m);
    }
    EXPECT_EQ(storage.xtfChannels, std::vector<int>{0});
}

TEST(SubBottomDisplay, EdgeCasesOfTheLineAndItsParts)
{
    {
        // Without an altitude source the tracked bottom is cleared.
        Rig rig("[General]\nAltitudeSource=0\n", "TVGStart=12.5\n");
        rig.Ping({1, 2, 3});
        EXPECT_EQ(rig.store.PeekRecord(0).TVGStart, 0.0f);
    }
    {
        // A ping of more samples than the line holds uses the first 500000.
        Rig rig;
        std::vector<std::int16_t> many(SubBottomDisplayProcessor::MaxSamples + 10, 100);
        const auto r = rig.Ping(many);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->gained.size(), static_cast<std::size_t>(SubBottomDisplayProcessor::MaxSamples));
    }
    {
        // A ping without samples shows nothing.
        Rig rig;
        EXPECT_EQ(rig.Ping({}), nullptr);
    }
    {
        // With its pair shown, the own part twice drops the first record;
        // the pair completes a line of both, the own part reversed from the
        // middle outwards with the middle marked.
        Rig rig;
        rig.store.Modify(0, [](DisplayProcessingParameters& r) {
            r.PairFlag = 1;
            return true;
        });
        EXPECT_EQ(rig.Ping({10000, 20000, 30000}), nullptr);
        EXPECT_EQ(rig.Ping({10000, 20000, 30000}), nullptr);
        const auto r = rig.Ping({30000, 20000, 10000}, false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->gained.size(), 6u);
        // 10000, 20000 and 30000 scale to 77, 155 and 233. The own part reversed is 233 155 77,
        // the other part 233 155 77; the marks then overwrite the two middle bytes with 0 and
        // their neighbours with 255.
        EXPECT_EQ(r->gained, (std::vector<std::uint8_t>{233, 255, 0, 0, 255, 77}));
        EXPECT_EQ(rig.store.GetQueueCount(), 0u);
    }
    {
        // A heave shift of the whole line or more leaves it as it is.
        Rig rig("[General]\nAltitudeSource=0\n", "HeaveSource=2\n");
        rig.header.HeaveCompensationSamples = static_cast<std::uint16_t>(30000); // 30 m
        const auto r = rig.Ping({1000, 2000, 3000, 4000});
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->ungained, (std::vector<std::uint8_t>{7, 15, 23, 31}));
    }
}

// The gains and the TVG as a plain sample-by-sample loop: what every record
// of the processing must equal byte for byte (no filters, no heave, no pair).
struct ReferenceLine {
    std::vector<std::uint8_t> gained, ungained;
};

// Makes the scaled line and the ungained bytes in a first pass, then applies the TVG in a second.
// The settings must be those the ping was processed with.
ReferenceLine SampleBySample(const SonarDataHeader& h, const std::vector<std::int16_t>& values,
                             const DisplayProcessingParameters& r)
{
    const bool complex = h.SampleFormat() == 1;
    const std::size_t n = complex ? values.size() / 2 : values.size();
    // A weighting factor of 2 divides the samples by 4, and -3 multiplies them by 8.
    const double w = std::pow(2.0, -h.WeightingFactor);
    const double g = std::pow(10.0, r.Gain / 20.0);
    // The weighted sample value shown as 255: 32767 at a RefGain0 of 0, about 103618 at the -10
    // used below.
    const double m = 32767.0 * std::pow(10.0, -r.RefGain0 / 20.0);
    const double k = w * 255.0 / m;
    std::vector<float> line(n);
    ReferenceLine out;
    for (std::size_t s = 0; s < n; ++s) {
        double u = 0.0;
        if (!complex)
            u = k * values[s];
        else if (r.Flags & 8)
            u = k * std::abs(static_cast<double>(values[2 * s]));
        else
            u = k * std::sqrt(static_cast<double>(values[2 * s]) * values[2 * s] +
                              static_cast<double>(values[2 * s + 1]) * values[2 * s + 1]);
        const double v = g * u;
        // Narrowed to float because the gained bytes below are made from floats; keeping the
        // double could change a byte near a whole number.
        line[s] = static_cast<float>(v);
        const double b = r.ByteLineGain == 1 ? v : u;
        // Written as not greater than 0 so that a NaN also gives 0; the cast is reached only by
        // values it can hold.
        out.ungained.push_back(static_cast<std::uint8_t>(!(b > 0.0) ? 0 : b >= 255.0 ? 255 : static_cast<int>(b)));
    }
    const GeneralSettingsFields general = GeneralSettings::Instance().Get();
    const double b = r.SampleRate > 0 ? std::pow(10.0, general.SedimentSoundSpeed * static_cast<double>(r.TVG) / (r.SampleRate * 4000.0)) : 1.0;
    // The dB one sample adds. At 25000 Hz, a sound speed of 1600 and TVG 40, b is 10^0.00064 and
    // the step 0.0128 dB, so a limit of 30 lasts 2344 samples.
    const double step = std::fabs(20.0 * std::log10(b));
    // Counted from the line's first sample, hence less the start depth; a negative start changes
    // the gain from the first sample on. In 64 bits, as the difference can leave the 32-bit range.
    const std::int64_t start = (general.AltitudeSource != 0 ? r.UserUnitsToSample(std::fabs(r.TVGStart)) : 0) - std::int64_t{h.StartDepth};
    double budget = r.TVGLimit;
    double factor = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        double x = factor * line[i];
        // An overflowed factor is infinite, and infinity times a 0 sample is NaN.
        if (std::isnan(x))
            x = 0.0;
        // Before the cap, so that -300 folds to 300 and then shows as 255.
        if (x < 0)
            x = r.ClampAtZero ? 0.0 : -x;
        if (x > 255)
            x = 255;
        out.gained.push_back(static_cast<std::uint8_t>(x));
        // Tested after the byte is stored: with a start of 0, sample 2 is the first with a changed
        // gain. The budget may go below 0 once, and a limit of -1 allows no step at all.
        if (static_cast<std::int64_t>(i) > start && budget >= 0) {
            factor *= b;
            budget -= step;
        }
    }
    return out;
}

TEST(SubBottomDisplay, TheRecordBytesAreThoseOfTheSampleBySampleProcessing)
{
    struct Case {
        const char* name;
        std::string general;
        std::string display;
        std::uint16_t format;
        std::int16_t weighting;
        std::int32_t startDepth;
    };
    // Altitude source 5 leaves TVGStart where the settings put it.
    const std::string fixedStart = "[General]\nAltitudeSource=5\nSedimentSoundSpeed=1600\n";
    const Case cases[] = {
        {"no TVG", "[General]\nAltitudeSource=0\n", "Gain=6\n", 0, 0, 0},
        {"TVG from the first sample, spent", "[General]\nAltitudeSource=0\n", "TVG=40\nTVGLimit=30\n", 0, 2, 0},
        {"TVG from a start inside the line", fixedStart, "TVG=40\nTVGLimit=30\nTVGStart=300\n", 0, 0, 0},
        {"TVG never spent, start above the line", fixedStart, "TVG=40\nTVGLimit=100000\nTVGStart=2\n", 0, 0, 2000},
        {"start below the line", fixedStart, "TVG=40\nTVGStart=100000\n", 0, 0, 0},
        {"no budget", fixedStart, "TVG=40\nTVGLimit=-1\n", 0, 0, 0},
        {"falling TVG, clamped at zero, gained bytes", fixedStart,
         "TVG=-60\nTVGLimit=20\nClampAtZero=1\nGain=30\nByteLineGain=1\n", 0, -3, 0},
        {"steep TVG that overflows", fixedStart, "TVG=90000\nTVGLimit=2000000000\n", 0, 0, 0},
        {"complex magnitudes", fixedStart, "TVG=40\nTVGLimit=20\nTVGStart=10\n", 1, 1, 0},
        {"complex real parts", fixedStart, "TVG=40\nTVGLimit=20\nFlags=8\n", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.general, c.display + "RefGain0=-10\n");
        rig.header.DataFormat = c.format;
        rig.header.WeightingFactor = c.weighting;
        rig.header.StartDepth = c.startDepth;
        // Lines of changing lengths through the same channel, and a TVG
        // change before the last: the kept gains must follow both.
        const int lengths[] = {3000, 6000, 1500, 6000};
        std::uint32_t seed = 4321;
        for (int p = 0; p < 4; ++p) {
            // The last line has the second one's length, so gains kept by length alone would be
            // stale here.
            if (p == 3)
                rig.store.Modify(0, [](DisplayProcessingParameters& r) {
                    r.TVG += 7;
                    return true;
                });
            std::vector<std::int16_t> values;
            for (int i = 0; i < lengths[p] * (c.format == 1 ? 2 : 1); ++i) {
                seed = seed * 1664525u + 1013904223u;
                // The fixed seed repeats the same samples on each run. -32768 is mixed in because
                // its magnitude does not fit 16 bits; 501 is odd, so in complex pings it falls on
                // both real and imaginary parts.
                values.push_back(i % 501 == 0 ? std::int16_t{-32768} : static_cast<std::int16_t>(seed >> 16));
            }
            const auto r = rig.Ping(values);
            ASSERT_NE(r, nullptr) << p;
            const ReferenceLine expected = SampleBySample(rig.header, values, rig.store.PeekRecord(0));
            EXPECT_EQ(r->gained, expected.gained) << "ping " << p;
            EXPECT_EQ(r->ungained, expected.ungained) << "ping " << p;
        }
    }
}

TEST(SubBottomDisplay, NormalisationMeasuresOnePingAndAppliesFromTheNext)
{
    Rig rig;
    rig.store.Modify(0, [](DisplayProcessingParameters& r) {
        ++r.NormaliseRequested;
        return true;
    });
    rig.Ping({0, 1000, 4000});
    // The peak 4000 becomes full scale, a RefGain0 of about 18.27 dB.
    EXPECT_NEAR(rig.store.PeekRecord(0).RefGain0, -20.0 * std::log10(4000.0 / 32767.0), 1e-3);
    const auto r = rig.Ping({0, 1000, 4000});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ungained[2], 255);
    EXPECT_EQ(rig.store.PeekRecord(0).NormaliseDone, 1);
}

TEST(SubBottomDisplay, TheBottomIsTrackedAndItsReflectionMeasured)
{
    Rig rig("[General]\nAltitudeSource=4\nUserUnits=2\n",
            "TrackRange=50\nTrackThreshold=50\nTVGStart=1\n");
    std::vector<std::int16_t> ping(100, 10);
    // Four strong samples from 40 on; TVGStart begins at 1, so the 40 below must come from
    // tracking.
    for (int i = 40; i < 44; ++i)
        ping[static_cast<std::size_t>(i)] = 30000;
    const auto r = rig.Ping(ping);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(rig.store.PeekRecord(0).TVGStart, 40.0f) << "samples, the unit in use";
    EXPECT_EQ(r->bottomSample, 40);
    // 30000 of 32767 is about -0.77 dB.
    EXPECT_NEAR(r->reflectionCoefDb, 20.0 * std::log10(30000.0 / 32767.0), 1e-3);
}

} // namespace
} // namespace subbottom::test
