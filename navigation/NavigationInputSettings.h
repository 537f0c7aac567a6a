#pragma once
// The navigation settings block: the configuration pages copy it, change it
// and hand it back whole under the navigation lock.

#include <array>
#include <cstdint>

namespace nerivade {

struct NavigationPortSettings {
    std::int32_t baud = 4800;
    std::int32_t port = 0;    // COM number; 0 = none
    std::int32_t enable = 0;
};

// Positions of the offsets in the offset copies.
enum NavigationOffset : int {
    OffsetX = 0,
    OffsetY = 1,
    OffsetLat = 2,
    OffsetLon = 3,
    OffsetAft = 4,
    OffsetStarboard = 5,
    OffsetDepth = 6,
    OffsetHeading = 8,
    OffsetPitch = 9,
    OffsetRoll = 10,
    OffsetYaw = 11,
    OffsetHeight = 12,
};

struct NavigationInputSettings {
    static constexpr int TimePort = 3;  // entries 0..2 are Nav0..Nav2, 3 NavTime

    std::array<NavigationPortSettings, 4> ports {};
    std::array<float, 16> offsets {};           // the offsets in force (copy A)
    std::int32_t offsetsChangeCount = 0;
    std::array<float, 16> configuredOffsets {}; // as loaded or edited (copy B)
    std::int32_t configuredOffsetsChangeCount = 0;
    std::array<float, 16> recordedOffsets {};   // as taken from a recording
    std::int32_t recordedOffsetsChangeCount = 0;
    std::uint8_t keepConfiguredOffsets = 0;     // recorded offsets do not replace those in force
    std::uint8_t portConfigured = 0;            // computed by the load
    std::int32_t changeCounter = 0;
    std::int32_t gxyAsGgu = 0;
};

}  // namespace nerivade
