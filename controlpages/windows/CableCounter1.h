#pragma once
// The cable counter window: the current cable out and cable speed in large type.

#include <string>

#include "controlpages/windows/ControlPanel.h"

namespace nerivade {

class CableCounter1 : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit CableCounter1(const ControlPanelServices& services);

    void RefreshIfChanged() override;
    void UpdateText() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnClose() override { CloseAndClearFlag(); }

private:
    std::pair<float, float> Reading() const;

    std::string m_out, m_speed;
    float keptOut_ = -1.0f, keptSpeed_ = -1.0f;
};

}  // namespace nerivade
