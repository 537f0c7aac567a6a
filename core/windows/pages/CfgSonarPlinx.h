#pragma once
// "Plinx Options": sonar 0's input multiplexer, the common ADC gain of its
// eight channels and the pulse power. It has its own exchange and takes
// the second Enter flag; the sheet's timer refreshes it.

#include "platform/ui/PropertyPage.h"
#include "core/windows/pages/PlinxSettingsAccess.h"

namespace vantu {

class CfgSonarPlinx : public platform::ui::PropertyPage {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int { IdMuxFirst = 1185, IdGain1 = 1033, IdGain2 = 1167, IdGain4 = 1228, IdGain8 = 1230,
                 IdPower = 1306, IdPowerSpin = 1008 };
    static constexpr std::int32_t MuxWords[4] = {0x11111111, 0x22222222, 0x44444444,
                                                 static_cast<std::int32_t>(0x88888888u)};

    explicit CfgSonarPlinx(PlinxSettingsAccess& settings);

    int Exchange(int toControls);
    // The sheet's timer: reloads while shown when the settings changed.
    void Refresh();

    int muxChoice = -1;
    int gainChoice = -1;

protected:
    bool OnInitDialog() override;

private:
    PlinxSettingsAccess& settings_;
    int settingsCount_ = -1;
};

} // namespace vantu
