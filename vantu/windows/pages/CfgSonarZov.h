#pragma once
// The only sonar tab of a Zov system ("ZovControl"): pinging, the ping
// range, the test signal and high-frequency input switches and the gains
// of channels 0 and 1 of sonar 0, with the status lines. It keeps the
// subsystem on number 20 with the ping rate taken as a range, and forces
// both whenever it exchanges (showing the page stores them). It has its
// own exchange and takes the second Enter flag.

#include "platform/ui/PropertyPage.h"
#include "vantu/windows/pages/SonarPageServices.h"

namespace vantu {

class CfgSonarZov : public platform::ui::PropertyPage {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr int ZovSubSystem = 20;
    enum : int { IdPingOn = 1038, IdRange = 1041, IdTestSignal = 1421, IdHighFrequency = 1422, IdGain0 = 1423,
                 IdGain1 = 1424, IdRateLine = 1020, IdChannelLine1 = 1223, IdChannelLine2 = 1225 };

    explicit CfgSonarZov(SonarPageServices services);

    int Exchange(int toControls);
    // The sheet's timer: reloads when the settings changed, then the status lines.
    void Refresh();

protected:
    bool OnInitDialog() override;

private:
    SonarPageServices services_;
    int sonarIndex_ = 0;
    int settingsCount_ = -1;
};

} // namespace vantu
