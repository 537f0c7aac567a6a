/*
 * Reads and writes the two settings blocks through tables that pair a key with a member pointer
 * and a range, so one pair of templates serves the integer keys of both. Strings and the per-layer
 * arrays do not fit the tables and are handled beside them, under the same keys in Load and Save.
 * Ranges are applied on loading alone; saving writes the fields as they stand. BlendedBlocks then
 * combines both blocks to tell which parts the blended trace holds.
 */
#include "vantu/extensions/SedClassSettings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace vantu {

using namespace nerivade;

namespace {

// Each key with the range the settings page keeps it in; a stored value
// outside it is brought back in when loaded (colours and bit sets take any).
template <class Block>
struct IntKey {
    const char* key;
    // A pointer to member lets the same loop read or write whichever field the row names.
    std::int32_t Block::*field;
    // A row that gives no range gets the whole 32-bit span, which makes the clamp do nothing.
    std::int32_t low = INT32_MIN;
    std::int32_t high = INT32_MAX;
};

// An integer field without a row here is neither loaded nor saved.
constexpr IntKey<SedClassProcessingSettings> ProcessingKeys[] = {
    {"Freq0", &SedClassProcessingSettings::Freq0, 0, 1000000},
    {"Freqn", &SedClassProcessingSettings::Freqn, 0, 1000000},
    {"BandWidth", &SedClassProcessingSettings::BandWidth, 0, 1000000},
    {"Bands", &SedClassProcessingSettings::Bands, 0, SedClassProcessingSettings::MaxBands},
    {"ExtraGainDB", &SedClassProcessingSettings::ExtraGainDB, -500, 500},
    {"CalibrationCoefDB", &SedClassProcessingSettings::CalibrationCoefDB, -500, 500},
    {"Channel", &SedClassProcessingSettings::Channel, 0, 16},
    {"ImpulseTestOffset", &SedClassProcessingSettings::ImpulseTestOffset, -1, 100000},
    {"TraceCacheSize", &SedClassProcessingSettings::TraceCacheSize, 1, 100000},
    {"SwellTimeConstant", &SedClassProcessingSettings::SwellTimeConstant, 0, 1000},
    {"PressureTimeConstant", &SedClassProcessingSettings::PressureTimeConstant, 0, 1000},
    {"InterpolationFactor", &SedClassProcessingSettings::InterpolationFactor, 1, 32},
    {"ProcessedDataWindow0", &SedClassProcessingSettings::ProcessedDataWindow0, 0, 100000},
    {"ProcessedDataWindow1", &SedClassProcessingSettings::ProcessedDataWindow1, 0, 100000},
};

constexpr IntKey<SedClassDisplaySettings> DisplayKeys[] = {
    {"SearchRange", &SedClassDisplaySettings::SearchRange, 0, 1000},
    {"DispersionSearchRange", &SedClassDisplaySettings::DispersionSearchRange, 0, 1000},
    {"LayerColor0", &SedClassDisplaySettings::LayerColor0},
    {"LayerColor1", &SedClassDisplaySettings::LayerColor1},
    {"LayerShow", &SedClassDisplaySettings::LayerShow},
    {"BlendedWaterfallEnable", &SedClassDisplaySettings::BlendedWaterfallEnable},
    {"SeparateWaterfallEnable", &SedClassDisplaySettings::SeparateWaterfallEnable},
    {"MouseClickLayerMode", &SedClassDisplaySettings::MouseClickLayerMode, 0, 2},
    {"SedimentSoundSpeed", &SedClassDisplaySettings::SedimentSoundSpeed, 1, 10000},
};

template <class Block, std::size_t N>
void LoadInts(SettingsSection& s, Block& block, const IntKey<Block> (&keys)[N])
{
    // Fallbacks come from a fresh block, not from the present values, so a missing key puts its
    // field back to the default.
    const Block defaults;
    // For example, a stored Bands of 25 becomes 20 and a TraceCacheSize of 0 becomes 1.
    for (const auto& k : keys)
        block.*k.field = std::clamp(SettingsReadInt(s, k.key, defaults.*k.field), k.low, k.high);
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
    // The limit counts bytes, without a terminator.
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

std::string BandColorKey(int layer, int band)
{
    // The layer is a single digit, so the joined numbers stay distinct: layer 1, band 20 gives
    // LayerColor120. Band keys have at least two digits and cannot meet LayerColor0 or LayerColor1
    // of the table.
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
    // The oversampling is a power of two: the one at or below the stored value.
    int factor = 1;
    // The table has already brought the value into 1 to 32, so the doubling ends early and cannot
    // overflow. A stored 20 gives 1, 2, 4, 8, 16 and stops, since 32 is above 20.
    while (factor * 2 <= InterpolationFactor)
        factor *= 2;
    InterpolationFactor = factor;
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
    // These rows have no range, so a stored -1 gets through the clamp and is replaced here. The
    // band colours below keep it, as there it means no colour.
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

std::vector<int> BlendedBlocks(const SedClassProcessingSettings& p, const SedClassDisplaySettings& d)
{
    std::vector<int> blocks;
    if ((d.BlendedWaterfallEnable & 1) == 0)
        return blocks;
    // A single band does not count: with Bands at 1 only block 0 can be chosen.
    const bool bandsOn = p.Bands > 1 && p.Freqn > p.Freq0 && p.BandWidth > 0;
    const int last = bandsOn ? std::min<int>(p.Bands, SedClassProcessingSettings::MaxBands) : 0;
    // The shift binds before the mask. With the default 0x7FFF and 20 bands, bits 1 to 14 choose
    // blocks 0 to 13, and blocks 14 to 20 stay out. The blocks come out in ascending order.
    for (int c = 0; c <= last; ++c)
        if (d.BlendedWaterfallEnable >> (c + 1) & 1)
            blocks.push_back(c);
    return blocks;
}

} // namespace vantu
