#pragma once
// The two settings blocks of the sediment classification (section
// "SedClass"): what the ping processing does, and how its traces, layers and
// plots are shown. Each block is copied whole between the extension, its
// pages and the processor, which compare change counts to see a new one.

#include "core/SettingsSection.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantu {

struct SedClassProcessingSettings {
    static constexpr int MaxBands = 20;
    static constexpr std::size_t PreFilterChars = 199; // the stored path, at most

    std::int32_t Freq0 = 0;             // centre of the first band, Hz
    std::int32_t Freqn = 20000;         // centre of the last band, Hz
    std::int32_t BandWidth = 0;         // Hz
    std::int32_t Bands = 0;             // 0 .. 20
    std::int32_t ExtraGainDB = 0;       // gain of the band filters
    std::int32_t CalibrationCoefDB = 0; // gain of the input samples
    std::int32_t Channel = 0;           // input channel processed
    std::int32_t ImpulseTestOffset = -1; // sample replaced by a test impulse; -1 off
    std::string PreFilter;              // compensation filter file
    std::int32_t TraceCacheSize = 1000; // pings kept in the trace cache
    std::int32_t SwellTimeConstant = 0; // pings; 0 off
    std::int32_t PressureTimeConstant = 0; // pings; 0 off
    std::int32_t InterpolationFactor = 1; // 1, 2, 4, 8, 16 or 32
    std::int32_t ProcessedDataWindow0 = 0; // m
    std::int32_t ProcessedDataWindow1 = 30; // m

    void Load(nerivade::SettingsSection& section);
    void Save(nerivade::SettingsSection& section) const;
    bool operator==(const SedClassProcessingSettings&) const = default;
};

struct SedClassDisplaySettings {
    static constexpr std::int32_t NoColor = -1;
    static constexpr std::int32_t SeabedColor = 255;    // red, 0x00BBGGRR
    static constexpr std::int32_t LayerColor = 65280;   // green
    static constexpr std::int32_t AllBandChannels = 0xFFFFF;
    static constexpr int BandColumns = 21;              // full band and 20 bands
    static constexpr std::size_t MatlabFileChars = 79;

    std::int32_t SearchRange = 0;           // samples either side of a pick
    std::int32_t DispersionSearchRange = 3; // samples either side of a mark
    std::int32_t LayerColor0 = SeabedColor;
    std::int32_t LayerColor1 = LayerColor;
    std::int32_t LayerShow = 7;             // bit 0 marks; bit 1 seabed; bit 2 internal layer
    // Plot colour of layer i, band j (0 the full band); -1 none.
    std::array<std::array<std::int32_t, BandColumns>, 2> LayerBandColor = Filled(NoColor);
    std::array<std::int32_t, 2> PlotShow{}; // bit 0 this layer; bit j + 1 band j
    std::int32_t BlendedWaterfallEnable = 0x7FFF; // bit 0 build; bit j + 1 band j
    std::int32_t SeparateWaterfallEnable = AllBandChannels; // bit 0 single bands; bit k channel 8 + k
    std::int32_t MouseClickLayerMode = 0;   // 0 none, 1 seabed, 2 internal layer
    std::int32_t SedimentSoundSpeed = 1500; // m/s
    std::string MatlabFile = "MatlabData.txt";

    // SeparateWaterfallEnable is set to every band channel at each load.
    void Load(nerivade::SettingsSection& section);
    void Save(nerivade::SettingsSection& section) const;
    bool operator==(const SedClassDisplaySettings&) const = default;

private:
    static std::array<std::array<std::int32_t, BandColumns>, 2> Filled(std::int32_t v)
    {
        std::array<std::array<std::int32_t, BandColumns>, 2> a{};
        for (auto& row : a)
            row.fill(v);
        return a;
    }
};

// The blocks the blended trace holds, in its order: 0 the full band, then
// bands 1 .. Bands, each when BlendedWaterfallEnable chooses it (bit c + 1
// for block c; bit 0 builds the trace at all); the bands only while they are
// on (at least two, Freqn above Freq0 and a band width). The processor, the
// scale panel and the separators between segments all follow it.
std::vector<int> BlendedBlocks(const SedClassProcessingSettings& p, const SedClassDisplaySettings& d);

} // namespace vantu
