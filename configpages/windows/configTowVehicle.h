#pragma once
// Two installation-wide choices of the general settings: the tow vehicle that
// carries the sub-bottom sonar (configTowVehicle), and the external features,
// target logging and coverage mapping (configTarget2).

#include <cstdint>

#include "configpages/windows/ConfigDialog.h"

namespace nerivade {

class configTowVehicle : public ConfigDialog {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr std::int32_t kFirstModel = 240, kSecondModel = 241;
    explicit configTowVehicle(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnVehicle(std::int32_t fishType);
    int m_vehicle = -1;
    std::int32_t shadow_ = -2;
};

class configTarget2 : public ConfigDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit configTarget2(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnCheck();
    int m_logging = 0, m_mapping = 0;
    std::int32_t shadowLogging_ = 0, shadowMapping_ = 0;
};

}  // namespace nerivade
