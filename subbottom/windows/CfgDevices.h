#pragma once
// "Misc": installation-wide values of the general settings: display units,
// sound speed, annotation and event mark, plot and indicator colours, the
// track indicator offset, and the temperature and salinity of the
// depth-from-pressure estimate.

#include "core/windows/pages/DoIOHandler.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/windows/SetupPageServices.h"

namespace subbottom {

class CfgDevices : public platform::ui::PropertyPage, public vantu::DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdUnits = 1423, IdSoundSpeed = 1262, IdAnnotation = 1126, IdMark = 1127, IdNewMark = 1015,
        IdPitchColour = 1419, IdRollColour = 1420, IdCoefColour = 1418, IdScale = 1425, IdTrackColour = 1421,
        IdHeaveColour = 1422, IdTrackOffset = 1263, IdTemperatureSource = 1424, IdTemperature = 1264,
        IdSalinity = 1265,
    };

    explicit CfgDevices(SetupPageServices services);

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    platform::ui::Dialog* GetWindow() override { return this; }

protected:
    bool OnInitDialog() override;

private:
    SetupPageServices services_;
};

} // namespace subbottom
