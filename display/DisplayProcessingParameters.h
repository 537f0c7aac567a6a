#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/SonarDataHeader.h"

namespace nerivade {

// The half-line of a side-scan ping that waits for its partner side. It has
// one owner, the store's record: copying a record never copies the half (a
// copy starts with none), so no two records share or duplicate the block.
struct PendingHalfLine {
    PendingHalfLine() = default;
    PendingHalfLine(const PendingHalfLine&) {}
    PendingHalfLine& operator=(const PendingHalfLine&) { return *this; }

    SonarDataHeader header;
    std::vector<std::uint8_t> samples;
    std::int32_t size = 0;
    std::uint8_t flag = 0;
};

// Every parameter that shapes one display channel. Two-valued fields are per
// side: the first value the port (first) side, the second the starboard side.
class DisplayProcessingParameters {
public:
    DisplayProcessingParameters();

    // Section "DisplayProcessing<index>" of the application profile.
    void Load(int channelIndex, int systemType);
    void Save(int channelIndex);

    // Raise the change counter and remember the general settings' counter.
    void MarkChanged(std::int32_t generalChangeCount);
    // When the general settings changed since the last change, the record
    // counts as changed too; returns the change counter.
    std::int32_t RefreshChangeCount(std::int32_t generalChangeCount);

    std::int32_t SamplesForRange(float rangeMetres) const;
    float RangeForSamples(std::int32_t samples) const;

    PendingHalfLine pending;

    std::int32_t CaptureEnable = 0;
    std::int32_t ExportSuppress = 0;
    std::int32_t PairingMode = 0;
    std::int32_t TVG = 0, TVG2 = 0;
    std::int32_t TVGLimit = 60, TVGLimit2 = 60;
    float RefTVG = 0.0f;
    std::uint8_t TVGOrigin = 1;
    std::uint8_t OverlapSuppression = 0;
    std::int32_t Gain = 0, Gain2 = 0;
    std::int32_t GainOffset = 0, GainOffset2 = 0;
    float RefGain0 = 0.0f, RefGain1 = 0.0f;
    float NormalizeLevel = 0.0f;
    std::int32_t Compression = 0, Compression2 = 0;
    std::uint8_t AutoNormalizeOn = 0;
    std::int32_t NormalizeRequests = 0;
    std::int32_t NormalizeRequests2 = 0;
    std::int32_t NormalizeDone = 0;
    std::uint8_t AutoTvgOn = 0;
    std::int32_t TvgRequests = 0;
    std::int32_t TvgDone = 0;
    std::int32_t Channel = -1, Channel2 = -1;
    // 2: raw display bytes carry the gain; 1: without gain; other: none.
    std::int32_t OutputMode = 2;
    float TVGStart = 0.0f;
    float TrackRange = 0.0f;
    float TrackThreshold = 0.0f;
    std::int32_t TrackEnable = 0;
    std::int32_t Holdoff = 0;
    std::uint8_t TrackReset = 1;
    float LayerStart = 0.0f, LayerRange = 0.0f, LayerThreshold = 0.0f;
    std::int32_t LayerEnable = 0, LayerHoldOff = 0;
    std::array<float, 4> BottomLevelTimeConst{};
    std::array<float, 4> BottomLevelOffset{};
    double Zoom = 1.0;
    std::int32_t ZoomAverage = 0;
    std::int32_t HeaveTimeConst = 0;
    std::int32_t HeaveSource = 0;
    float SampleRate = 25000.0f;
    float SoundSpeed = 1500.0f;
    float DirectPath0 = 0.0f, DirectPathn = 0.0f;
    std::int32_t DirectPathTraces = 0, DirectPathFreeze = 0, DirectPathEnable = 0;
    float DirectPath02 = 0.0f, DirectPathn2 = 0.0f;
    std::int32_t DirectPathTraces2 = 0, DirectPathFreeze2 = 0, DirectPathEnable2 = 0;
    std::int32_t GeneralStamp = -1;
    std::int32_t ChangeCount = 0;
    // This channel's lines go to the printer (not kept in the settings).
    std::int32_t PrinterOn = 0;
};

} // namespace nerivade
