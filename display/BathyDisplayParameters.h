#pragma once

#include <array>
#include <cstdint>

namespace nerivade {

// Open state, drawing area and scales of the four bathymetry displays, and
// their filter switches. Guarded by the store's bathymetry lock.
class BathyDisplayParameters {
public:
    using Area = std::array<std::int32_t, 4>;  // left, top, right, bottom

    BathyDisplayParameters() = default;

    void Load();  // section "BathyDisplayProcessing"
    void Save();
    void MarkChanged() { ++ChangeCount; }
    std::int32_t GetChangeCount() const { return ChangeCount; }

    std::uint8_t InterferometryOpen = 0;
    Area InterferometryArea{};
    float InterferometryScaleX = 0.1f, InterferometryScaleY = 0.1f;
    std::uint8_t DisplayUnfilteredPoints = 1;
    std::uint8_t DisplayFilterFlags = 0;
    std::uint8_t DisplayNadirIndicator = 0;
    std::uint8_t DisplayBlankingIndicator = 1;
    std::uint8_t BinningOpen = 0;
    Area BinningArea{};
    float BinningScaleX = 0.1f, BinningScaleY = 0.1f;
    // 0 closed, 1 raw soundings, 2 binned soundings
    std::int32_t UncertaintyMode = 0;
    Area UncertaintyArea{};
    std::array<float, 2> Reserved{};
    std::uint8_t SeafloorOpen = 0;
    Area SeafloorArea{};
    float SeafloorScaleX = 0.1f, SeafloorScaleY = 0.1f;
    std::int32_t ChangeCount = 0;
};

} // namespace nerivade
