#pragma once
// The processing and drawing settings of one display (sections
// "DisplayProcessing0" … "DisplayProcessing9"). The store keeps ten live
// records; the display pipeline and the views keep private copies that they
// refresh by change count.

#include "display/waterfall/WaterfallRecord.h"

#include <cstdint>
#include <string>

namespace vantu {

// The waterfall views read the fields of the base.
struct DisplayProcessingParameters : WaterfallRecord {
    static constexpr std::size_t PalMax = 59;

    std::int32_t TVG = 0;
    std::int32_t TVGLimit = 10;
    std::int32_t Gain = 40;
    std::int32_t SSGain = 0;
    float RefGain0 = 0;
    std::int32_t AdaptiveGain = 0;      // bit 0: the adaptive gain switch; not saved
    std::int32_t NormaliseRequests = 0;
    std::int32_t NormaliseDone = 0;
    std::int32_t TrackEnabled = 0;
    std::int32_t Holdoff = 0;
    std::int32_t HeaveTimeConst = 0;
    std::int32_t MedianFilter = 0;
    float DirectPath0 = 0;
    float DirectPathn = 0;
    std::int32_t DirectPathTraces = 0;
    std::int32_t DirectPathFreeze = 0;
    std::int32_t DirectPathEnable = 0;
    std::int32_t DCFilter = 0;
    std::int32_t ClampAtZero = 0;
    float ReflectionCoefDBGain = 0;
    float RCTimeConst = 0;
    std::int32_t DYLOptions = 0;
    std::int32_t GenerationStamp = -1;

    // Section "DisplayProcessing%d" of n; Channel defaults to n. DYLOptions
    // is 0 afterwards whatever the file holds.
    void Load(int n);
    // Every key but TrackEnabled; counts a change.
    void Save(int n);
    // Stamps the General settings generation and counts a change.
    void MarkChanged();
    // A new General settings generation counts as a change of this record.
    int RefreshChangeCount();
    // x >= 1: trunc(x); below: 1 / ceil(1/x - 0.25). 1 when changed.
    int SetZoom(double x);
};

} // namespace vantu
