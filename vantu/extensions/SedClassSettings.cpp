#include "vantu/extensions/SedClassSettings.h"

#include <cstdio>

namespace vantu {

using namespace nerivade;

namespace {

template <class Block>
struct IntKey {
    const char* key;
    std::int32_t Block::*field;
};

constexpr IntKey<SedClassProcessingSettings> ProcessingKeys[] = {
    {"Freq0", &SedClassProcessingSettings::Freq0},
    {"Freqn", &SedClassProcessingSettings::Freqn},
    {"BandWidth", &SedClassProcessingSettings::BandWidth},
    {"Bands", &SedClassProcessingSettings::Bands},
    {"ExtraGainDB", &SedClassProcessingSettings::ExtraGainDB},
    {"CalibrationCoefDB", &SedClassProcessingSettings::CalibrationCoefDB},
    {"Channel", &SedClassProcessingSettings::Channel},
    {"ImpulseTestOffset", &SedClassProcessingSettings::ImpulseTestOffset},
    {"TraceCacheSize", &SedClassProcessingSettings::TraceCacheSize},
    {"SwellTimeConstant", &SedClassProcessingSettings::SwellTimeConstant},
    {"PressureTimeConstant", &SedClassProcessingSettings::PressureTimeConstant},
    {"InterpolationFactor", &SedClassProcessingSettings::InterpolationFactor},
    {"ProcessedDataWindow0", &SedClassProcessingSettings::ProcessedDataWindow0},
    {"ProcessedDataWindow1", &SedClassProcessingSettings::ProcessedDataWindow1},
};

constexpr IntKey<SedClassDisplaySettings> DisplayKeys[] = {
    {"SearchRange", &SedClassDisplaySettings::SearchRange},
    {"DispersionSearchRange", &SedClassDisplaySettings::DispersionSearchRange},
    {"LayerColor0", &SedClassDisplaySettings::LayerColor0},
    {"LayerColor1", &SedClassDisplaySettings::LayerColor1},
    {"LayerShow", &SedClassDisplaySettings::LayerShow},
    {"BlendedWaterfallEnable", &SedClassDisplaySettings::BlendedWaterfallEnable},
    {"SeparateWaterfallEnable", &SedClassDisplaySettings::SeparateWaterfallEnable},
    {"MouseClickLayerMode", &SedClassDisplaySettings::MouseClickLayerMode},
    {"SedimentSoundSpeed", &SedClassDisplaySettings::SedimentSoundSpeed},
};

template <class Block, std::size_t N>
void LoadInts(SettingsSection& s, Block& block, const IntKey<Block> (&keys)[N])
{
    const Block defaults;
    for (const auto& k : keys)
        block.*k.field = SettingsReadInt(s, k.key, defaults.*k.field);
}

template <class Block, std::size_t N>
void SaveInts(SettingsSection& s, const Block& block, const IntKey<Block> (&keys)[N])
{
    for (const auto& k : keys)
        SettingsWriteInt(s, k.key, block.*k.field);
}

std::string ReadText(SettingsSection& s, const char* key, const std::string& fallback, std::size_t limit)
{
    std::string text = SettingsReadString(s, key, fallback.c_str());
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

std::string BandColorKey(int layer, int band)
{
    char key[32];
    std::snprintf(key, sizeof key, "LayerColor%d%d", layer, band);
    return key;
}

std::string PlotShowKey(int layer)
{
    char key[32];
    std::snprintf(key, sizeof key, "PlotShow%d", layer);
    return key;
}

} // namespace

void SedClassProcessingSettings::Load(SettingsSection& section)
{
    LoadInts(section, *this, ProcessingKeys);
    PreFilter = ReadText(section, "PreFilter", "", PreFilterChars);
}

void SedClassProcessingSettings::Save(SettingsSection& section) const
{
    SaveInts(section, *this, ProcessingKeys);
    SettingsWriteString(section, "PreFilter", PreFilter);
}

void SedClassDisplaySettings::Load(SettingsSection& section)
{
    LoadInts(section, *this, DisplayKeys);
    if (LayerColor0 == NoColor)
        LayerColor0 = SeabedColor;
    if (LayerColor1 == NoColor)
        LayerColor1 = LayerColor;
    for (int layer = 0; layer < 2; ++layer) {
        for (int band = 0; band < BandColumns; ++band)
            LayerBandColor[layer][band] = SettingsReadInt(section, BandColorKey(layer, band), NoColor);
        PlotShow[layer] = SettingsReadInt(section, PlotShowKey(layer), 0);
    }
    MatlabFile = ReadText(section, "MatlabFile", SedClassDisplaySettings{}.MatlabFile, MatlabFileChars);
    // The single band channels are all shown after a load; the page hides
    // them again one by one.
    SeparateWaterfallEnable = AllBandChannels;
}

void SedClassDisplaySettings::Save(SettingsSection& section) const
{
    SaveInts(section, *this, DisplayKeys);
    for (int layer = 0; layer < 2; ++layer) {
        for (int band = 0; band < BandColumns; ++band)
            SettingsWriteInt(section, BandColorKey(layer, band), LayerBandColor[layer][band]);
        SettingsWriteInt(section, PlotShowKey(layer), PlotShow[layer]);
    }
    SettingsWriteString(section, "MatlabFile", MatlabFile);
}

} // namespace vantu
