#pragma once
// "Sonar Control Page 2": the multi-ping controller's settings, the
// altitude source, the reflection coefficient calibration and whether this
// topside controls the sonar at all.

#include "core/windows/pages/DoIOHandler.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/windows/SetupPageServices.h"

namespace subbottom {

class SetupSonar : public platform::ui::PropertyPage, public vantu::DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdAlgorithm = 1417, IdBottomRate = 1043, IdWaterDepth = 1044, IdSbDepth = 1048, IdInterval = 1045,
        IdMaxRate = 1046, IdMaxPulses = 1047, IdSource = 1414, IdEstimated = 1041, IdTrackChannel = 1288,
        IdCoef = 1049, IdApplyCoef = 1015, IdEnableControl = 1076, IdStatus = 1020,
    };

    explicit SetupSonar(SetupPageServices services);

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

protected:
    bool OnInitDialog() override;

private:
    SetupPageServices services_;
    int multiPingCount_ = -1;
};

} // namespace subbottom
