#pragma once
// The "Alerts" tab: the limits and switches with which the status
// processing raises alerts, and the current alert text.

#include "vantu/StatusSettingsStore.h"
#include "vantu/windows/pages/SetupPage.h"

namespace vantu {

class SetupAlert : public SetupPage {
public:
    enum : int {
        IdAltitudeDisplay = 1128, IdAltitudeMin = 1129, IdRollMin = 1130, IdRollMax = 1298, IdPitchMin = 1299,
        IdPitchMax = 1300, IdInterval = 1301, IdTemperatureMax = 1302, IdTone = 1303, IdDuration = 1137,
        IdMiscMin = 1304, IdMiscMax = 1305, IdMiscChan = 1141, IdMinFree = 1142, IdStatus = 1020,
    };
    // The alert switches: check box and bit of AlertFlags.
    struct Switch {
        int id;
        int bit;
        const char* label;
    };
    static const Switch Switches[];

    explicit SetupAlert(StatusSettingsStore& store = StatusSettingsStore::Instance());
    int Exchange(int toControls) override;

protected:
    int OwnerChangeCount() override { return store_.GetAlertSettings().ChangeCount; }
    void OnRefresh() override;

private:
    StatusSettingsStore& store_;
};

} // namespace vantu
