#pragma once
// "Alerts": which limits raise an alert (roll, pitch, altitude, temperature,
// the remote converter input, free disk space, the navigation input) and
// how the speaker sounds while one stands. Edits the status module's alert
// settings.

#include "core/windows/pages/DoIOHandler.h"
#include "platform/ui/PropertyPage.h"

namespace subbottom {

class StatusAlertManager;

class SetupAlert : public platform::ui::PropertyPage, public vantu::DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdAltitudeSource = 1414, IdAltitudeMin = 1129, IdAltitude = 1213, IdRollMin = 1130, IdRollMax = 1298,
        IdRoll = 1308, IdPitchMin = 1299, IdPitchMax = 1300, IdPitch = 1215, IdTemperatureMax = 1302,
        IdTemperature = 1216, IdMiscSource = 1415, IdMiscMin = 1304, IdMiscMax = 1305, IdMisc = 1217,
        IdMinFree = 1142, IdDisk = 1218, IdGps = 1219, IdBeepInterval = 1301, IdBeepTone = 1303, IdBeepDuration = 1137,
    };

    explicit SetupAlert(StatusAlertManager& status);

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    platform::ui::Dialog* GetWindow() override { return this; }

protected:
    bool OnInitDialog() override;

private:
    StatusAlertManager& status_;
};

} // namespace subbottom
