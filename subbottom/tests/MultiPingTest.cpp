// The multi-ping controller: pulses in the water and ping rate from the
// live altitudes, bottom location, the pulse list lookup, and its settings.
#include "core/LittleEndian.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "subbottom/MultiPingSubBottomController.h"
#include "subbottom/MultiPingSubBottomSettings.h"
#include "subbottom/PulseList.h"
#include "subbottom/SonarIF.h"
#include "subbottom/tests/SubBottomTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace subbottom::test {
namespace {

// Builds a pulse list as raw bytes: fixed-size entries, each a name field followed by the id and
// the length as 32-bit little-endian numbers. The vector starts zeroed, so a short name is padded
// with zeros, while a name of PulseNameBytes or more fills its field and has no terminator.
std::vector<std::uint8_t> PulseListOf(const std::vector<std::tuple<std::string, std::int32_t, std::int32_t>>& entries)
{
    std::vector<std::uint8_t> list(entries.size() * PulseEntryBytes);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [name, id, length] = entries[i];
        const std::span<std::uint8_t> e(list.data() + i * PulseEntryBytes, PulseEntryBytes);
        std::memcpy(e.data(), name.data(), std::min(name.size(), PulseNameBytes));
        nerivade::LeWriteI32(e, PulseNameBytes, id);
        nerivade::LeWriteI32(e, PulseNameBytes + 4, length);
    }
    return list;
}

// One controller with its settings and a sonar whose ports are stubs. Member order matters: the
// clock is in place before the rest is built, and sonar exists before settings, which is given its
// address. The services capture this, so a Rig must not be copied or moved. They read soundSpeed
// and estimated at each call, which lets a test change them after construction.
struct Rig {
    platform::clock::ScopedTestClock clock;
    int soundSpeed = 1500;
    float estimated = 0.0f;
    SonarIF sonar{std::make_unique<SonarController>(SonarController::Ports{
        [](const void*, int, int, int, int, int) { return 0; }, [] { return 1; }, [] { return 1500; }})};
    MultiPingSubBottomSettings settings{Services()};
    MultiPingSubBottomController* controller = nullptr;

    MultiPingSubBottomSettings::Services Services()
    {
        MultiPingSubBottomSettings::Services s;
        s.sonar = &sonar;
        s.waterSoundSpeed = [this] { return soundSpeed; };
        s.estimatedAltitude = [this] { return estimated; };
        return s;
    }
    explicit Rig(const std::function<void(MultiPingSettingsRecord&)>& change = {})
    {
        sonar.Controller()->SetSettings({});
        settings.OnStartupPhase(0);
        controller = settings.Controller();
        MultiPingSettingsRecord r = settings.GetSettings();
        // Algorithm 1 is the starting point; change runs after it, so a test can override the
        // algorithm as well as the other fields.
        r.Algorithm = 1;
        if (change)
            change(r);
        settings.SetSettings(r);
        controller->OnMessage(nullptr, -1, 0);
    }
    // Hands one type 80 message straight to the controller on the test's own thread, so a test can
    // check the results as soon as this returns. The defaults, source 2 and subsystem 0, make a
    // live sub-bottom ping. The rig creates and frees the message itself.
    void Ping(std::int32_t altitudeMm, int pulseId = 0, int source = 2, int subsystem = 0)
    {
        nerivade::SonarDataHeader h;
        h.Altitude = altitudeMm;
        h.PulseID = static_cast<std::uint16_t>(pulseId);
        std::vector<std::uint8_t> payload(nerivade::SonarDataHeader::Size);
        h.Write(payload);
        nerivade::SonarMessage* m = nerivade::SonarMessageCreate(
            nerivade::SonarMessageHeader::Make(80, 0, static_cast<std::uint8_t>(subsystem), 0, 0), payload);
        controller->OnMessage(m, source, 0);
        nerivade::SonarMessageFree(m);
    }
    void Pings(std::int32_t altitudeMm, int n = 3, int pulseId = 0, int source = 2)
    {
        for (int i = 0; i < n; ++i)
            Ping(altitudeMm, pulseId, source);
    }
};

// With no pulse list loaded, the expected rates follow n x 750 / (altitude + 100), where 750 is
// half the sound speed and 100 m the default sub-bottom depth per ping. At 320 m two pulses give
// 1500 / 420 = 3.5714; at 2000 m the limit of two gives 1500 / 2100 = 0.7143.
TEST(MultiPing, PulsesInTheWaterAndTheRateTheySet)
{
    struct Case {
        const char* name;
        std::int32_t altitudeMm;
        std::function<void(MultiPingSettingsRecord&)> change;
        int soundSpeed;
        int pulsesInWater; // 0: nothing computed or sent
        float pingRate;
    } cases[] = {
        {"320 m: three pulses leave too little water column, two fit", 320000, {}, 1500, 2, 3.5714f},
        {"300 m in 32-bit floats: two pulses miss by a hair", 300000, {}, 1500, 1, 1.875f},
        {"below the water column: the full two-way time", 50000, {}, 1500, 1, 5.0f},
        {"the rate limit holds with one pulse", 50000, [](MultiPingSettingsRecord& r) { r.MPMaxPingRate = 2; }, 1500, 1,
         2.0f},
        {"no more pulses than allowed", 2000000, [](MultiPingSettingsRecord& r) { r.MaxPulsesInWater = 2; }, 1500, 2,
         0.7143f},
        {"a sub-bottom depth of 10 m or less computes nothing", 320000,
         [](MultiPingSettingsRecord& r) { r.SBDepthPerPing = 10; }, 1500, 0, 0},
        {"no sound speed sends nothing", 320000, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new rig per case starts the result counter at 0, so a count of 1 shows that these
        // three pings caused exactly one computation.
        Rig rig(c.change);
        rig.soundSpeed = c.soundSpeed;
        // Taken before the pings, because a case that computes nothing must leave the sonar's rate
        // as it was.
        const float before = rig.sonar.GetSettings().PingRate;
        rig.Pings(c.altitudeMm);
        const MultiPingResults status = rig.settings.GetStatus();
        const SubsystemSettings s = rig.sonar.GetSettings();
        if (c.pulsesInWater == 0) {
            EXPECT_EQ(status.resultCounter, 0) << c.name;
            EXPECT_EQ(s.PingRate, before) << c.name;
            continue;
        }
        EXPECT_EQ(status.resultCounter, 1) << c.name;
        EXPECT_EQ(status.pulsesInWater, c.pulsesInWater) << c.name;
        EXPECT_NEAR(s.PingRate, c.pingRate, 1e-3) << c.name;
        EXPECT_FLOAT_EQ(s.ADCDelay, c.altitudeMm * 0.001f) << c.name;
        EXPECT_EQ(s.ADCDepth, 0.0f);
        EXPECT_EQ(s.RangeOrRate, 0);
        EXPECT_EQ(s.ADCFrameDecimator, 1);
    }
}

TEST(MultiPing, ThePulseLengthComesFromTheSonarsPulseList)
{
    Rig rig;
    // Reply 122 brings the pulse list. The pings carry id 7, so the length 100 has to be found by
    // id, not by position.
    rig.sonar.Controller()->OnReply(122, 0, PulseListOf({{"CW", 3, 5}, {"FM 2-12", 7, 100}}));
    rig.Pings(320000, 3, 7);
    EXPECT_EQ(rig.controller->PulseLength(), 100);
    // 100 x 1500 x 0.0006 = 90 m more per ping: one pulse, (320 + 190) / 750 s.
    EXPECT_EQ(rig.settings.GetStatus().pulsesInWater, 1);
    EXPECT_NEAR(rig.sonar.GetSettings().PingRate, 750.0f / 510.0f, 1e-3);
}

// Ids equal positions here, so id 49 is the fiftieth entry, with length 49 x 10 = 490. Id 55 is in
// the list that was sent but beyond the limit, and gives the same -1 as id 99, which is not in the
// list. One ping is enough: the lookup does not wait for three altitudes.
TEST(MultiPing, TheLengthLookupStaysWithinFiftyEntries)
{
    std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> entries;
    for (int i = 0; i < 60; ++i)
        entries.emplace_back("P" + std::to_string(i), i, i * 10);
    struct Case {
        int pulseId;
        std::int32_t length;
    } cases[] = {{49, 490}, {55, -1}, {99, -1}};
    for (const Case& c : cases) {
        Rig rig;
        rig.sonar.Controller()->OnReply(122, 0, PulseListOf(entries));
        rig.Ping(320000, c.pulseId);
        EXPECT_EQ(rig.controller->PulseLength(), c.length) << c.pulseId;
    }
}

TEST(MultiPing, ThreeLiveAltitudesAndOneComputationPerInterval)
{
    Rig rig;
    rig.Ping(320000);
    rig.Ping(320000);
    EXPECT_EQ(rig.settings.GetStatus().resultCounter, 0) << "two samples are not enough";
    rig.Ping(320000);
    EXPECT_EQ(rig.settings.GetStatus().resultCounter, 1) << "a new setting computes at once";
    // Six samples would be enough for two more computations, but the test clock has not moved.
    rig.Pings(320000, 6);
    EXPECT_EQ(rig.settings.GetStatus().resultCounter, 1) << "the interval has not passed";
    rig.clock.AdvanceMs(5001);
    rig.Pings(320000, 3);
    EXPECT_EQ(rig.settings.GetStatus().resultCounter, 2);
    // Played back, of another subsystem, or a negative altitude: no samples.
    rig.clock.AdvanceMs(5001);
    rig.Pings(100000, 5, 0, 5);
    rig.Ping(100000, 0, 2, 1);
    rig.Pings(-5, 3);
    EXPECT_EQ(rig.settings.GetStatus().resultCounter, 2);
    // Still the rate for 320 m; samples of 100 m would have given 750 / 200 = 3.75.
    EXPECT_NEAR(rig.sonar.GetSettings().PingRate, 3.5714f, 1e-3);
}

// Algorithm 2 takes its rate from BottomLocationPingRate instead of the altitude, so the mean
// altitude is reported as -1 and the delay is 0 rather than 40 m. Unlike algorithm 1 it does not
// compute again when the interval has passed.
TEST(MultiPing, BottomLocationSetsItsSlowRateOnce)
{
    Rig rig([](MultiPingSettingsRecord& r) { r.Algorithm = 2, r.BottomLocationPingRate = 0.5f; });
    rig.Pings(40000);
    MultiPingResults status = rig.settings.GetStatus();
    EXPECT_EQ(status.resultCounter, 1);
    EXPECT_EQ(status.pulsesInWater, 1);
    EXPECT_EQ(status.meanAltitude, -1.0f);
    const SubsystemSettings s = rig.sonar.GetSettings();
    EXPECT_EQ(s.PingRate, 0.5f);
    EXPECT_EQ(s.ADCDelay, 0.0f);
    EXPECT_EQ(s.ADCDepth, 0.0f);
    rig.clock.AdvanceMs(5001);
    rig.Pings(40000);
    EXPECT_EQ(rig.settings.GetStatus().resultCounter, 1) << "already set";
}

// Keys missing from the file keep their defaults, such as 100 for SBDepthPerPing, and an interval
// of 0 is taken as given. A load and a SetSettings each add one to the change count.
TEST(MultiPing, SettingsFile)
{
    TempProfile profile;
    profile.Write("[MultipingSBIF]\nMultipingSubbottomAlgorithm=2\nMPMaxPingRate=7.5\nUpdateInterval=0\n");
    MultiPingSubBottomSettings settings({});
    const int before = settings.GetChangeCount();
    settings.LoadSettings();
    MultiPingSettingsRecord r = settings.GetSettings();
    EXPECT_EQ(r.Algorithm, 2);
    EXPECT_EQ(r.MPMaxPingRate, 7.5f);
    EXPECT_EQ(r.UpdateInterval, 0);
    EXPECT_EQ(r.SBDepthPerPing, 100.0f);
    EXPECT_EQ(settings.GetChangeCount(), before + 1);
    r.WatercolumnDepthPerPing = 55;
    settings.SetSettings(r);
    EXPECT_EQ(settings.GetChangeCount(), before + 2);
    settings.SaveSettings();
    // Floats are saved with six decimals. MaxPulsesInWater was neither in the file nor changed,
    // yet its default is written too.
    EXPECT_EQ(profile.Read("MultipingSBIF", "MultipingSubbottomWatercolumnDepthPerPing"), "55.000000");
    EXPECT_EQ(profile.Read("MultipingSBIF", "MaxPulsesInWater"), "4");
}

} // namespace
} // namespace subbottom::test
