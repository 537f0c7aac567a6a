#pragma once
// The "Grids" pages (grid lines, intervals and units of the waterfalls, kept
// in the display data object) and the "Heave" page of the dual-channel
// sub-bottom types (heave correction of display channels 0 and 1 and the
// absolute depth display of both sub-bottom displays).
//
//   auto* grids = new GridsPage(GridsKind::Motif, &data);   // "High:" and "Low:" rows
//   auto* heave = new proppageHeave(&data);

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controlpages/windows/DisplaySetupPage.h"
#include "display/windows/CSubBottomData.h"

namespace nerivade {

enum class GridsKind { Motif, MotifSS, MotifSB };

// The units label texts of a units code: horizontal, then vertical.
// Code 1 (time) reads "meters:" vertically while slant range correction is on.
std::array<const char*, 2> GridUnitsLabels(int code, bool slantRange);

class GridsPage final : public DisplaySetupPage {
public:
    template <class T>
    using Field = T CSubBottomData::*;
    struct Row {
        const char* label;
        int hCheck, hEdit, hSpin, hLabel, vCheck, vEdit, vSpin, vLabel;
        std::array<int, 4> radios;  // "Meters", "Milliseconds", "Feet", "Yards"
        Field<std::uint8_t> hOn, vOn;
        Field<std::int32_t> hInterval, vInterval, units;
        Field<std::int32_t> slantRange;  // null: no slant range rule
        bool fillsLabels;
    };
    struct Layout {
        int templateId;
        int slot;
        std::vector<Row> rows;
    };
    static const Layout& LayoutOf(GridsKind kind);
    static const platform::ui::DialogTemplate& TemplateOf(GridsKind kind);

    GridsPage(GridsKind kind, CSubBottomData* data);
    ~GridsPage() override;

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    struct RowState {
        int hOn = 0, vOn = 0, radio = -1;
        std::string hInterval, vInterval, hLabel, vLabel;
        std::int32_t slantKept = 0;
    };
    void OnCheck(std::size_t row, bool vertical);
    void OnTyped(std::size_t row, bool vertical);
    void OnSpin(std::size_t row, bool vertical, int direction);
    void OnRadio(std::size_t row, int index);
    void SetLabels(std::size_t row, int code);
    void Changed();

    const Layout& layout_;
    std::vector<RowState> rows_;
};

class proppageHeave final : public DisplaySetupPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit proppageHeave(CSubBottomData* data);
    ~proppageHeave() override;

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnSource(int source);
    void OnSwellTyped();
    void OnSwellSpin(int direction);
    void OnAbsoluteDepth(bool upper);
    // Both sub-bottom channels under the (re-entrant) channel lock at once.
    template <class Edit>
    void EditBoth(Edit&& edit);

    std::string m_swell;
    int m_source = 0;
    int m_upperDepth = 0, m_lowerDepth = 0;
};

}  // namespace nerivade
