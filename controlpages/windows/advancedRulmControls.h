#pragma once
// "Advanced Sonar Controls" of the single-frequency bathymetric models: the
// transmit level, the single or dual pulse mode (type 27 only), and the pulse
// the operator chooses while "Override" is checked.

#include "controlpages/windows/ControlPanel.h"
#include "controlpages/windows/PulseListRow.h"

namespace nerivade {

class advancedRulmControls : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit advancedRulmControls(const ControlPanelServices& services);

    void RefreshIfChanged() override;
    void LoadFromSettings() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnMode(int mode);

    PulseListRow list_{272, 1};
    float keptLevel_ = -1.0f;
    int m_mode = 0;
    int keptAutoPulse_ = -2;
    int m_override = 0;
    int keptOverride_ = -1;
    bool listFilled_ = false;
    bool modeShown_ = false;
};

}  // namespace nerivade
