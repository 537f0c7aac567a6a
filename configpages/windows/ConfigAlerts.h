#pragma once
// The alert configuration: the warning level, switch and audible switch of
// altitude, depth, roll, pitch and temperature in the status store's alert
// settings.

#include <array>
#include <string>

#include "configpages/windows/ConfigDialog.h"

namespace nerivade {

class ConfigAlerts : public ConfigDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit ConfigAlerts(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    struct Row;
    static const std::array<Row, 5> kRows;
    void OnCheck(int row, bool audible);
    void OnLevel(int row);

    std::array<std::string, 5> m_level;
    std::array<int, 5> m_active{}, m_audible{};
    // The fields last loaded, compared by the refresh.
    AlertSettings shadow_;
};

}  // namespace nerivade
