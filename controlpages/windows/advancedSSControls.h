#pragma once
// "Advanced Sonar Controls" of the two-frequency towfish: the power level of
// each frequency (stepped levels stored after a second of quiet), and the
// fish power and trigger polarity of the towfish's diagnostic processor,
// shown while its link is up.

#include <cstdint>
#include <string>

#include "controlpages/DeferredPowerLevel.h"
#include "controlpages/windows/ControlPanel.h"

namespace nerivade {

class DiagInterfaceLink;

class advancedSSControls : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit advancedSSControls(const ControlPanelServices& services);

    void RefreshIfChanged() override;
    void LoadFromSettings() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    DiagInterfaceLink& Link() const;
    void OnFishPower();
    void OnPolarity(int value);
    void ShowDiagnosticControls(bool show, bool enable);

    std::string m_high, m_low;
    int m_fishPower = 0;
    int m_polarity = 0;  // 0 "Positive", 1 "Negative"
    float keptLow_ = -1.0f, keptHigh_ = -1.0f;
    DeferredPowerLevel ownLow_, ownHigh_;
    std::int32_t lastLinkState_ = -1;
    // The enabled state last taken from an answered status block (-1: none yet).
    int statusEnable_ = -1;
};

}  // namespace nerivade
