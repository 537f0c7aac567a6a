#pragma once
// The coverage mapper's settings record: section "Main" of ".\coverage.ini"
// (folder of new coverage files, zoom and the ten colours) and the switches
// and current file name that live only for the run.

#include <array>
#include <cstdint>
#include <string>

namespace coveragemapper {

using COLORREF = std::uint32_t;

// The colour slots, in the order the section lists them.
enum ColourSlot : int {
    ShipColour, FishColour, TargetColour, HfPortColour, HfStbdColour, LfPortColour, LfStbdColour,
    NavColour, GridColour, BackColour, ColourCount
};

struct ColourKey {
    const char* key;
    COLORREF fallback;
};
// Key and default of each slot.
extern const std::array<ColourKey, ColourCount> kColourKeys;

class CoverageMapperSettings {
public:
    static constexpr const char* kSection = "Main";
    static constexpr const char* kProfile = ".\\coverage.ini";

    std::string folderName = " ";
    float zoom = 1.0f;  // chart width in kilometres
    std::array<COLORREF, ColourCount> colours{};

    // Not saved.
    std::string currentFileName;
    int shipShown = 0;
    int fishShown = 1;
    int targetsShown = 1;
    int hfShown = 1;
    int lfShown = 1;
    int autoZoom = 1;
    int autoPan = 0;

    CoverageMapperSettings();
    // Once per run (a second call does nothing): reads section "Main" of the
    // application profile; the zoom is clamped to 1 … 10.
    void Load();
    // Only after a load.
    void Save() const;
    void ResetColours();
    bool Loaded() const { return (flags_ & 2) != 0; }

private:
    int flags_ = 0;
};

} // namespace coveragemapper
