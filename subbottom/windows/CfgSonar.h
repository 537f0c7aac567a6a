#pragma once
// "Sonar Control": the transmit, triggering and acquisition settings of the
// sub-bottom sonar, which become sonar commands when stored, with its two
// status lines. The pulse choice shows the descriptions of the sonar's
// pulse list and selects by pulse name.

#include "core/windows/pages/DoIOHandler.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/windows/SetupPageServices.h"

#include <string>
#include <vector>

namespace subbottom {

class CfgSonar : public platform::ui::PropertyPage, public vantu::DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr std::size_t PulseEntriesShown = 30;
    static constexpr int StatusChannels = 3;
    enum : int {
        IdSonarOn = 1038, IdPulse = 135, IdPower = 1306, IdPingRate = 1041, IdRangeOrRate = 1410, IdTrigger = 1411,
        IdMaster = 1412, IdDelay = 1237, IdDecimator = 1248, IdInitialDepth = 1039, IdDepth = 1040, IdGain = 1408,
        IdAgc = 1034, IdDataFormat = 1409, IdStatus1 = 1020, IdStatus2 = 1223,
    };

    explicit CfgSonar(SetupPageServices services);

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

    // The status lines for a status block, sonar settings and acquire mode.
    static std::string StatusLine1(const SonarStatusLines& status, int acquireMode);
    static std::string StatusLine2(const SonarStatusLines& status, int channelOffset, int inputChannels);

protected:
    bool OnInitDialog() override;

private:
    void RefreshPulseList();
    std::vector<std::string> PulseNames() const;

    SetupPageServices services_;
    int pulseListCount_ = 0;
    int settingsCount_ = -1;
    int sonarOnShown_ = -1;
};

} // namespace subbottom
