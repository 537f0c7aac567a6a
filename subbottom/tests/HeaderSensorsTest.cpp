// The sensor values of a sub-bottom data header, each calculation on its
// own: temperature by its source, attitude and heave, pressure, depth from
// pressure and the antenna offset correction.
#include "core/LittleEndian.h"
#include "core/SonarDataHeader.h"
#include "subbottom/SensorStamp.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace subbottom::test {
namespace {

TEST(SubBottomHeaderSensors, TemperatureFollowsItsSource)
{
    const struct {
        int source, channel;
        float gain, offset;
        bool fresh;
        std::int16_t analogValue;
        std::optional<std::int16_t> expected;
    } cases[] = {
        {0, 0, 1, 0, false, 0, 120},             // manual: 12 degrees
        {1, 0, 1, 0, true, 55, std::nullopt},     // the sonar's own value stays
        {2, 3, 0.1f, 2, true, 100, 120},          // (100 x 0.1 + 2) x 10
        {2, 3, 0.1f, 2, false, 100, std::nullopt}, // analog values too old
        {2, 8, 1, 0, true, 10, std::nullopt},     // no such channel
        {2, -1, 1, 0, true, 10, std::nullopt},
        {2, 3, 1, 0, true, 199, 1990},
        {2, 3, 1, 0, true, 200, std::nullopt},    // 200 degrees: not a water temperature
        {2, 3, 1, 0, true, -200, std::nullopt},
        {2, 3, std::numeric_limits<float>::quiet_NaN(), 0, true, 10, std::nullopt},
    };
    for (const auto& c : cases) {
        GeneralSettingsFields s;
        s.TemperatureSource = c.source;
        s.ManualOverrideTemperature = 12;
        s.TemperatureChannel = c.channel;
        s.TemperatureGain = c.gain;
        s.TemperatureOffset = c.offset;
        std::array<std::uint8_t, 24> analog{};
        nerivade::LeWriteI16(analog, 6, c.analogValue);
        EXPECT_EQ(TemperatureTenths(s, c.fresh, analog), c.expected) << c.source << " " << c.channel << " " << c.analogValue;
    }
    // A short analog block is not read.
    GeneralSettingsFields s;
    s.TemperatureSource = 2;
    std::array<std::uint8_t, 4> shortBlock{};
    EXPECT_EQ(TemperatureTenths(s, true, shortBlock), std::nullopt);
}

TEST(SubBottomHeaderSensors, AttitudeIsWrappedAndHeaveLimited)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        std::int16_t pitch, roll, heaveMm;
        std::uint16_t flags, heading;
        float pitchBias, rollBias, heaveScale, port, stern;
        std::int16_t expectedPitch, expectedRoll, expectedHeave;
        std::uint16_t expectedHeading;
    } cases[] = {
        {0, 0, 1500, 0, 9999, -10, 170, 1, 0, 0, 1820, -30946, 1500, 777},     // biases; heading not flagged
        {0, 32767, 0, 0x200, 12345, 0, -90, 1, 0, 0, 0, -16383, 0, 12345},     // 270 degrees is -90; heading flagged
        {0, 0, 32767, 0, 0, 0, 0, 2, 0, 0, 0, 0, 32000, 777},                 // 65.5 m is limited to 32 m
        {0, 0, 100, 0, 0, 0, 0, 1e6f, 0, 0, 0, 0, 0, 777},                    // beyond 10 km: no heave
        {0, 0, 100, 0, 0, 0, 0, nan, 0, 0, 0, 0, 0, 777},                     // no scale
        {0, 0, 0, 0, 0, 0, -90, 1, 2, 5, 0, 16383, 2000, 777},                // rolled 90: the port sensor's 2 m count
        {0, 0, 0, 0, 0, inf, nan, 1, 0, 0, 0, 0, 0, 777},                     // garbage biases count as none
    };
    for (const auto& c : cases) {
        GeneralSettingsFields s;
        s.PitchBias = c.pitchBias;
        s.RollBias = c.rollBias;
        s.HeaveScale = c.heaveScale;
        s.PortHeaveSensorOffset = c.port;
        s.SternHeaveSensorOffset = c.stern;
        std::array<std::uint8_t, 32> a{};
        nerivade::LeWriteI16(a, 12, c.pitch);
        nerivade::LeWriteI16(a, 14, c.roll);
        nerivade::LeWriteI16(a, 20, c.heaveMm);
        nerivade::LeWrite16(a, 22, c.heading);
        nerivade::LeWrite16(a, 24, c.flags);
        nerivade::SonarDataHeader h;
        h.Heading100Degrees = 777;
        StampAttitude(h, s, a);
        EXPECT_EQ(h.Pitch, c.expectedPitch) << c.pitch << " " << c.pitchBias;
        EXPECT_EQ(h.Roll, c.expectedRoll) << c.roll << " " << c.rollBias;
        EXPECT_EQ(static_cast<std::int16_t>(h.HeaveCompensationSamples), c.expectedHeave) << c.heaveMm;
        EXPECT_EQ(h.Heading100Degrees, c.expectedHeading);
    }
}

TEST(SubBottomHeaderSensors, PressureAndDepthFromPressure)
{
    GeneralSettingsFields s;
    s.PressureGain = 2.0f;
    s.PressureOffset = 1.5f;
    EXPECT_EQ(PressurePsi1000(10000, s), 21500); // (10000 x 2 x 0.001 + 1.5) x 1000
    s.PressureGain = 1e30f;
    EXPECT_EQ(PressurePsi1000(2000000000, s), 2147483647);

    const struct {
        std::int32_t psi1000;
        double temperature;
        std::int32_t expectedMm;
    } cases[] = {
        {14700, 10, 0},            // the surface
        {14000, 10, 0},            // below atmospheric: no depth
        {-5, 10, 0},
        {159700, 10, 97967},       // 145 psi of water, about 98 m
        {159700, 30, 98470},       // warmer water is lighter
        {2147483647, 10, 10000000}, // 10 km is the deepest written
    };
    for (const auto& c : cases)
        EXPECT_NEAR(DepthFromPressureMm(c.psi1000, c.temperature, 35), c.expectedMm, 1) << c.psi1000;
}

TEST(SubBottomHeaderSensors, AntennaOffsetCorrection)
{
    const struct {
        int flags;
        std::int16_t aft, starboard, course;
        std::int32_t latitudeUnits;
        double latitude, longitude;
    } cases[] = {
        {0, 1000, 0, 0, 0, 0, 0},                       // switched off
        {1, 1000, 0, 0, 0, -53.9957, 0},                // 10 m aft, heading north: south of the fish
        {1, 1000, 0, 90, 0, 0, 53.9957},                // heading east: the longitude moves
        {1, 1000, 0, 90, 60 * 60 * 10000, 0, 107.9914}, // at 60 degrees a minute of longitude is half as long
        {1, 0, 1000, 0, 0, 0, -53.9957},                // 10 m to starboard, heading north
        {1, 1000, 0, 0, 90 * 60 * 10000, -53.9957, 0},  // at the pole: no division by 0
    };
    for (const auto& c : cases) {
        nerivade::SonarDataHeader h;
        h.NMEAAntennaeR = c.aft;
        h.NMEAAntennaeO = c.starboard;
        h.NMEACourse = c.course;
        h.GroupCoordY = c.latitudeUnits;
        const AntennaCorrection a = AntennaOffsetCorrection(h, c.flags);
        EXPECT_NEAR(a.latitude, c.latitude, 1e-3) << c.aft << " " << c.starboard << " " << c.course;
        EXPECT_NEAR(a.longitude, c.longitude, 1e-3) << c.aft << " " << c.starboard << " " << c.course;
        EXPECT_TRUE(std::isfinite(a.longitude));
    }
}

} // namespace
} // namespace subbottom::test
