#pragma once
// "Advanced Sonar Controls" of the single-frequency towfish (system types 1
// and 10), all on the low-frequency side-scan subsystem: the number of
// pulses, the power level (stepped levels stored after a second of quiet),
// AGC, the gain the sonar reports and the gain level.

#include <cstdint>
#include <string>

#include "controlpages/DeferredPowerLevel.h"
#include "controlpages/windows/ControlPanel.h"

namespace nerivade {

class controlDialogs : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit controlDialogs(const ControlPanelServices& services);

    void RefreshIfChanged() override;
    void LoadFromSettings() override;
    void ShowReportedGain();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void FillPulsesList();
    void OnPulses();
    void OnPowerTyped();
    void OnPowerSpin(int direction);
    void OnAgc();
    void OnGainTyped();
    void OnGainSpin(int direction);

    int m_agc = 0;
    std::string m_power, m_gain, m_reportedGain;
    float keptLevel_ = -1.0f, keptGain_ = -1.0f;
    DeferredPowerLevel own_;
    int shownPulses_ = -1;
    bool listFilled_ = false;
    int reportedGain_ = 1000;
    std::uint32_t lastGainQuery_ = 0;
    bool queried_ = false;
};

}  // namespace nerivade
