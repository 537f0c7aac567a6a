#pragma once
// The display settings of one sub-bottom display channel (section
// "DisplayProcessing%d"): gains, TVG, normalisation, bottom tracking,
// filters and the direct-path removal. The frame's commands and the pages
// change a record under the store's lock; the processing works on copies
// refreshed by the change count.

#include <cstdint>
#include <string>

namespace subbottom {

struct DisplayProcessingParameters {
    std::int32_t Flags = 0; // bit 2: distance from ManualSpeedKt; bit 3: real part of complex samples
    std::int32_t HorizontalGridSpacing = 0;
    std::int32_t VerticalGridSpacing = 0;
    float ManualSpeedKt = 0.0f;
    std::int32_t TVG = 0;
    std::int32_t TVGLimit = 10;
    std::int32_t Gain = 40;
    std::int32_t SSGain = 0;
    float RefGain0 = 0.0f;
    std::int32_t NormaliseRequested = 0;
    std::int32_t NormaliseDone = 0;
    std::int32_t Channel = -1;
    float TVGStart = 0.0f;
    float TrackRange = 0.0f;
    float TrackThreshold = 0.0f;
    std::int32_t Holdoff = 0;
    std::int32_t MaxAltitude = 0;
    float BTTimeConst = 0.0f;
    float RCTimeConst = 0.0f;
    float RCCalValue = 0.0f;
    double Zoom = 1.0;
    std::int32_t TraceZoomFactor = 1;
    std::int32_t ZoomAverage = 2;
    std::int32_t HeaveTimeConst = 0;
    std::int32_t HeaveSource = 0;
    float SampleRate = 25000.0f;
    std::int32_t MedianFilter = 0;
    float DirectPath0 = 0.0f;
    float DirectPathn = 0.0f;
    std::int32_t DirectPathTraces = 0;
    std::int32_t DirectPathFreeze = 0;
    std::int32_t DirectPathEnable = 0;
    std::int32_t DCFilter = 0;
    std::int32_t ClampAtZero = 0;
    std::int32_t PairFlag = 0;
    std::string Pal;
    std::int32_t PalInvert = 0;
    std::int32_t EventMarkWidth = 20;
    std::int32_t MaxDepth = 0;
    std::int32_t SettingsStamp = -1;
    std::int32_t ChangeCount = 0;
    std::int32_t ByteLineGain = 0; // 1: the 8-bit line carries the display gain

    void Load(int n);
    void Save(int n) const;
    // Range-unit value to samples and back (unit and sound speed of the
    // general settings, this record's sample rate).
    int UserUnitsToSample(double value) const;
    double SampleToUserUnits(double samples) const;
    // Stamps the general settings' change count and raises the own count.
    void MarkChanged();
    // Takes a moved general change count; returns the change count.
    int RefreshChangeCount();
    // 1 when the zoom changed.
    int SetZoom(double value);
};

} // namespace subbottom
