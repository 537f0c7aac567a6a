#pragma once
// One displayed ping of one display channel: the ping's data header, the
// gained line (TVG applied) and the ungained 8-bit line, the tracked bottom,
// the heave shift, the reflection coefficient and the distance run. Made
// by the display processing, handed to the printer and queued for the views.

#include "core/SonarDataHeader.h"

#include <cstdint>
#include <vector>

namespace subbottom {

struct DisplayRecord {
    nerivade::SonarDataHeader header;
    int displayChannel = 0;  // 0..7
    int firstSample = 0;     // the header's start depth in samples
    int pairFlag = 0;
    int bottomSample = 0;    // tracked bottom, samples from the first sample
    int heaveShift = 0;      // samples
    float reflectionCoefDb = 0.0f;
    float displayScale = 0.0f; // display units per raw sample unit
    std::vector<std::uint8_t> gained;
    std::vector<std::uint8_t> ungained;
    std::int64_t distanceMetres = 0;
};

} // namespace subbottom
