#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace nerivade {

// One point of a bathymetry display frame, in pixels of the display's area.
struct BathyPoint {
    float x = 0.0f;
    float y = 0.0f;
    std::uint8_t flag = 0;
};

// A frame for one of the four bathymetry displays: the head, then the points.
// Every head field starts at zero, so a display never reads an unset value.
struct BathyPointFrame {
    std::array<std::int32_t, 4> area{};  // left, top, right, bottom
    std::int32_t pointCount = 0;
    float xScale = 0.0f;
    float yScale = 0.0f;
    std::int32_t xOrigin = 0;
    std::int32_t yOrigin = 0;
    // Display marks in the order each frame kind defines (pixels unless stated).
    std::array<float, 12> marks{};
    std::vector<BathyPoint> points;
};

} // namespace nerivade
