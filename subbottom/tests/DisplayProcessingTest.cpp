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
        profile.Write(general + "[DisplayProcessing0]\nChannel=0\n" + display);
        GeneralSettings::Instance().LoadSettings();
        store.LoadSettings();
        store.AddChannel();
        header.SampleIntervalInNS = 40000;
    }
    std::unique_ptr<DisplayRecord> Ping(const std::vector<std::int16_t>& values, bool own = true)
    {
        const auto bytes = Samples(values);
        processor.ProcessPing(0, header, bytes, own);
        return store.TakeDisplayRecord();
    }
};

TEST(SubBottomDisplay, FullScaleShowsAsFullWhiteWithoutGain)
{
    Rig rig;
    const auto r = rig.Ping({0, 32767, -32767, 16384});
    ASSERT_NE(r, nullptr);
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
    for (int channel : {0, 5}) {
        auto* m = message(channel);
        rig.processor.OnMessage(m, 2, 0);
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

TEST(SubBottomDisplay, NormalisationMeasuresOnePingAndAppliesFromTheNext)
{
    Rig rig;
    rig.store.Modify(0, [](DisplayProcessingParameters& r) {
        ++r.NormaliseRequested;
        return true;
    });
    rig.Ping({0, 1000, 4000});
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
    for (int i = 40; i < 44; ++i)
        ping[static_cast<std::size_t>(i)] = 30000;
    const auto r = rig.Ping(ping);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(rig.store.PeekRecord(0).TVGStart, 40.0f) << "samples, the unit in use";
    EXPECT_EQ(r->bottomSample, 40);
    EXPECT_NEAR(r->reflectionCoefDb, 20.0 * std::log10(30000.0 / 32767.0), 1e-3);
}

} // namespace
} // namespace subbottom::test
