#pragma once
// "Advanced Sonar Controls" of the bathymetric two-frequency models: per
// frequency a transmit level, an "Override" of the automatic pulse choice
// and the pulse list the operator then chooses from.

#include <array>

#include "controlpages/windows/ControlPanel.h"
#include "controlpages/windows/PulseListRow.h"

namespace nerivade {

class advancedSibbControls : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit advancedSibbControls(const ControlPanelServices& services);

    void RefreshIfChanged() override;
    void LoadFromSettings() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    struct Row {
        Row(int level, int overrideCheck, int list, int slot) : levelId(level), overrideId(overrideCheck), list(list, slot) {}
        int levelId, overrideId;
        PulseListRow list;
        float keptLevel = -1.0f;
        int check = 0;
        int keptOverride = -1;
    };
    void OnOverride(Row& row);
    void FillLists();

    std::array<Row, 2> rows_;  // high, low
    bool listsFilled_ = false;
};

}  // namespace nerivade
