#pragma once
// The "Display" pages: zoom, video delay and lines per ping of each waterfall
// display, the link of a frequency's port and starboard displays, and the
// palette of each display, all kept in the display data object.
//
//   auto* page = new FormatPage(FormatKind::Format, &data);   // "High:" and "Low:" rows
//
// A zoom is held as a line-rate code (see DisplayLineRateFromPercent); the
// spins walk the zoom ladder. The palette lists are filled at the page's
// first activation from the palette folder.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controlpages/windows/DisplaySetupPage.h"
#include "display/windows/CSubBottomData.h"
#include "display/Palette.h"

namespace nerivade {

enum class FormatKind { Format, FormatSS, FormatSB, FormatSBPP };

class FormatPage final : public DisplaySetupPage {
public:
    template <class T>
    using Field = T CSubBottomData::*;
    // One display's three fields: zoom, video delay, lines per ping.
    struct Side {
        int display;  // CSubBottomData::Display
        int x, y;
        int zoomEdit, zoomSpin, delayEdit, delaySpin, linesEdit, linesSpin;
    };
    struct Row {
        const char* label;  // "" for none
        std::vector<Side> sides;
        Field<std::int32_t> linked;  // null: no link
        int linkId;
        Field<std::int32_t> slantRange, speedCorrect;  // null: always enabled
    };
    struct PaletteList {
        int id;
        Field<std::string> palette;
        int display;  // as CSubBottomData::SetPalette numbers it
        int x, y;
    };
    struct Layout {
        int templateId;
        int slot;
        const char *zoomLabel, *delayLabel, *linesLabel, *linkLabel;
        int zoomWidth, delayWidth, linesWidth;
        std::vector<Row> rows;
        std::vector<PaletteList> palettes;
    };
    enum Value { Zoom = 0, Delay = 1, Lines = 2 };

    static const Layout& LayoutOf(FormatKind kind);
    static const platform::ui::DialogTemplate& TemplateOf(FormatKind kind);

    FormatPage(FormatKind kind, CSubBottomData* data, std::string paletteFolder = kPaletteFolder);
    ~FormatPage() override;

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnSetActive() override;


private:
    struct RowState {
        std::vector<std::array<std::string, 3>> texts;
        std::vector<std::array<std::int32_t, 3>> shadows;
        int link = 0;
        std::int32_t slantKept = 0, speedKept = 0;
    };
    std::int32_t& ValueOf(Value value, int display) const;
    void OnTyped(std::size_t row, std::size_t side, Value value);
    void OnSpin(std::size_t row, std::size_t side, Value value, int direction);
    void AfterChange(std::size_t row, std::size_t side, Value value);
    void OnLink(std::size_t row);
    void OnPalette(const PaletteList& list);
    void EnableRow(const Row& row, bool zoomAndDelay, bool enable);

    const Layout& layout_;
    std::vector<RowState> rows_;
    std::string paletteFolder_;
    std::vector<std::string> paletteNames_;
    bool palettesFilled_ = false;
};

}  // namespace nerivade
