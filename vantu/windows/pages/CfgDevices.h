#pragma once
// The "Misc" tab: the program-wide display items of the general settings
// (range unit, sound speed and its source, event mark and annotation,
// indicator colours, bottom-track indicator offset), three sensor readout
// lines, and the devices set-up dialog.

#include "platform/ui/PropertyPage.h"
#include "vantu/SonarStatusSnapshot.h"
#include "core/windows/pages/DoIOHandler.h"

#include <functional>
#include <string>

namespace vantu {

class GeneralSettings;
class NetworkLinks;
class SonarIF;

struct DevicePageServices {
    GeneralSettings* general = nullptr;
    SonarIF* sonar = nullptr;
    NetworkLinks* links = nullptr;
    std::function<SonarStatusSnapshot()> status;
    // The display readout's first line.
    std::function<std::string()> readout;
};

class CfgDevices : public platform::ui::PropertyPage, public DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdMark = 1127, IdSoundSpeed = 1262, IdIndicatorOffset = 1263, IdPitchColour = 1443, IdRollColour = 1444,
        IdRcColour = 1447, IdUnits = 1448, IdSoundSpeedSource = 1449, IdHeaveColour = 1445, IdTrackColour = 1446,
        IdAnnotation = 1126, IdDevices = 1450, IdReadout = 1020, IdHeaderWords = 1223, IdSensors = 1225,
    };

    explicit CfgDevices(DevicePageServices services);

    // "Misc Devices Setup ...": the devices dialog, modal.
    void OpenDevices();

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

    // The readout lines of a snapshot: the header words and the sensors.
    static std::string HeaderWordsLine(const SonarStatusSnapshot& status);
    static std::string SensorLine(const SonarStatusSnapshot& status);

protected:
    bool OnInitDialog() override;

private:
    DevicePageServices services_;
    int generalCount_ = -1;
};

} // namespace vantu
