#pragma once
// "Advanced Sonar Controls" with one power level: the sub-bottom subsystem on
// the sub-bottom system types, the low-frequency side-scan on the others.
// Stepped levels are stored after a second of quiet.

#include <string>

#include "controlpages/DeferredPowerLevel.h"
#include "controlpages/windows/ControlPanel.h"

namespace nerivade {

class advancedLSSControls : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit advancedLSSControls(const ControlPanelServices& services);

    void RefreshIfChanged() override;
    void LoadFromSettings() override;
    int Slot() const { return slot_; }

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    int slot_;
    std::string m_power;
    float kept_ = -1.0f;
    DeferredPowerLevel own_;
};

class advancedSLMPDFControls : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit advancedSLMPDFControls(const ControlPanelServices& services);

    void RefreshIfChanged() override;
    void LoadFromSettings() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    std::string m_low;
    float keptLow_ = -1.0f, keptHigh_ = -1.0f;
    DeferredPowerLevel ownLow_;
};

}  // namespace nerivade
