/*
 * Loads the folder, zoom and colours from one profile section and writes them back. One key table
 * drives reset, load and save, so a slot's key and default stay the same in all three.
 * Construction sets the default colours, Load replaces them once, and Save works only after a Load
 * has finished.
 */
#include "coveragemapper/CoverageMapperSettings.h"

#include "core/SettingsSection.h"

#include <algorithm>

namespace coveragemapper {

namespace {
// Red goes in the low byte: Rgb(56, 158, 200) gives 0xC89E38.
constexpr COLORREF Rgb(int r, int g, int b)
{
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}
} // namespace

//                                       key                     default
const std::array<ColourKey, ColourCount> kColourKeys = {{
    {"ShipColor", Rgb(223, 224, 220)},
    {"FishColor", Rgb(244, 255, 40)},
    {"TargetColor", Rgb(232, 0, 232)},
    {"hfCoverageColorPort", Rgb(64, 239, 64)},
    {"hfCoverageColorStbd", Rgb(255, 138, 21)},
    {"lfCoverageColorPort", Rgb(64, 64, 239)},
    {"lfCoverageColorStbd", Rgb(255, 64, 64)},
    {"NavColor", Rgb(223, 224, 220)},
    {"GridColor", Rgb(255, 159, 223)},
    {"BackColor", Rgb(56, 158, 200)},
}};

CoverageMapperSettings::CoverageMapperSettings()
{
    ResetColours();
}

void CoverageMapperSettings::ResetColours()
{
    for (int i = 0; i < ColourCount; ++i)
        colours[i] = kColourKeys[i].fallback;
}

void CoverageMapperSettings::Load()
{
    if (flags_ & 1)
        return;
    // Bit 1 marks a load begun and blocks a second; bit 2, set after the last read, lets Save
    // write.
    flags_ |= 1;
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, kSection);
    folderName = nerivade::SettingsReadString(s, "FolderName", " ");
    // For example 12.5 becomes 10, 0.2 becomes 0.5, and -2 becomes 1.
    const float z = nerivade::SettingsReadFloat(s, "Zoom", 1.0f);
    // The range Zoom In and Zoom Out keep to (0.5 to 10 km); a text that is
    // not a number (read as 0) gives the default.
    zoom = z >= 0.5f ? std::min(z, 10.0f) : (z > 0.0f ? 0.5f : 1.0f);
    for (int i = 0; i < ColourCount; ++i)
        colours[i] = static_cast<COLORREF>(
            nerivade::SettingsReadInt(s, kColourKeys[i].key, static_cast<int>(kColourKeys[i].fallback)));
    flags_ |= 2;
}

void CoverageMapperSettings::Save() const
{
    // Without this, saving before a load would overwrite the stored section with defaults.
    if (!(flags_ & 2))
        return;
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, kSection);
    nerivade::SettingsWriteString(s, "FolderName", folderName);
    nerivade::SettingsWriteFloat(s, "Zoom", zoom);
    for (int i = 0; i < ColourCount; ++i)
        nerivade::SettingsWriteInt(s, kColourKeys[i].key, static_cast<int>(colours[i]));
}

} // namespace coveragemapper
