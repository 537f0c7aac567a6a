#pragma once
// "Sonar Diagnostics": runs the towfish's built-in self tests one by one or
// all together and shows their results as the sonar reports them, failures
// in red.

#include <array>
#include <string>

#include "controlpages/windows/ControlPanel.h"

namespace nerivade {

class diagTabProp : public ControlPanel {
public:
    static const platform::ui::DialogTemplate Template;
    explicit diagTabProp(const ControlPanelServices& services);

    void RefreshIfChanged() override;
    void RefreshResults();
    const std::string& ResultText(int row) const { return texts_.at(static_cast<std::size_t>(row)); }
    int Failed(int row) const { return failed_.at(static_cast<std::size_t>(row)); }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnClose() override { OnOK(); }

private:
    void Run(std::size_t row);
    void Colour();

    std::array<std::string, 7> texts_{};
    std::array<int, 7> failed_{};
};

}  // namespace nerivade
