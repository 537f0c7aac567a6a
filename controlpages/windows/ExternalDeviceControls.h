#pragma once
// The external device strips: the towfish's responder (on, external or
// internal trigger, internal trigger rate) and the zeroing of the pressure
// sensor; the second strip has the zeroing alone.

#include <string>

#include "controlpages/windows/ControlPanel.h"

namespace nerivade {

class ExternalDeviceControlDialog : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit ExternalDeviceControlDialog(const ControlPanelServices& services);

    void RefreshIfChanged() override;
    void LoadFromSettings() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnRateTyped();
    void OnRateSpin(int direction);

    int m_on = 0;
    int m_trigger = 0;  // 0 "External Trigger", 1 "Internal Trigger"
    std::string m_rate;
    int keptOn_ = -1, keptTrigger_ = -1;
    float keptRate_ = -1.0f;
};

class ExternalDeviceControl1Dialog : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit ExternalDeviceControl1Dialog(const ControlPanelServices& services);
};

// "Zero Pressure Sensor": asks the towfish to zero its pressure sensor.
void ZeroPressureSensor(SonarIF& sonar);

}  // namespace nerivade
