#pragma once

#include <array>
#include <cstdint>

namespace nerivade {

// Parameters of the across-track binning, section "BathyBinning".
class BathyBinningParameters {
public:
    BathyBinningParameters() = default;

    // maxSwath is the bathymetry parameters' MaxSwath (m): half of it is each
    // side's across-track gate.
    void Load(float maxSwath);
    void Save();
    void MarkChanged() { ++ChangeCount; }

    std::int32_t binningMethod = 1;  // 0 none, 1 by distance, 2 by angle
    std::int32_t numberOfBins = 200;
    float distanceBinSize = 0.35f;
    float SwathWidth = 0.0f;
    float angleBinSize = 0.5f;
    float FixedLimit = 0.0f;
    std::array<float, 2> AcrossTrackGate{};  // port, starboard (m)
    std::array<float, 2> AngleLimit{};       // port, starboard (degrees)
    float maxSwathGate = 10.0f;
    std::int32_t EnableMaxSwathGate = 0;
    std::int32_t WaterColumnFilter = 1;
    std::int32_t ChangeCount = 0;
    std::int32_t Flags = 0;  // bit value 2: loaded
};

} // namespace nerivade
