#pragma once
// "Advanced Sonar Controls" with a " FULL" / " OFF" transmit power per frequency.

#include "controlpages/windows/ControlPanel.h"

namespace nerivade {

class advancedHeskControls : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit advancedHeskControls(const ControlPanelServices& services);

    void RefreshIfChanged() override;
    void LoadFromSettings() override;

private:
    void OnLevel(int listId, int slot);

    float keptLow_ = -1.0f, keptHigh_ = -1.0f;
};

}  // namespace nerivade
