#pragma once
// "Navigation": the three serial navigation inputs and the kilometre-post
// input, the time sync of navigation to this computer, the coordinate
// units, the antenna offsets, the track and bottom-digitize files, and a
// look at the parsed navigation or the raw lines.

#include "core/windows/pages/DoIOHandler.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/NavigationSettings.h"
#include "subbottom/windows/SetupPageServices.h"

#include <string>
#include <vector>

namespace subbottom {

struct GeneralSettingsFields;
struct NavigationSummary;

class SetupNav : public platform::ui::PropertyPage, public vantu::DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdBaud0 = 1021, IdPort0 = 1022, IdEnable0 = 1321, IdBaud1 = 1028, IdPort1 = 1029, IdEnable1 = 1322,
        IdBaud2 = 1030, IdPort2 = 1031, IdEnable2 = 1323, IdKpBaud = 1443, IdKpPort = 1442, IdKpEnable = 1441,
        IdTimeSync = 1320, IdBias = 1026, IdUnits = 1420, IdApplyOffsets = 1394, IdBack = 1265, IdStarboard = 1266,
        IdTrackFileOn = 1324, IdDigitizeOn = 1325, IdTrackFile = 1027, IdDigitizeFile = 1032, IdLayer = 1421,
        IdBrowseTrack = 1279, IdBrowseDigitize = 1280, IdShowNav = 1024, IdShowRaw = 1023, IdLines = 1025,
        IdStatus = 1020,
    };

    explicit SetupNav(SetupPageServices services);

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

    // The lines of "Show Nav" for a summary in coordinate units `units`.
    static std::vector<std::string> NavigationLines(const NavigationSummary& summary, const NavigationCounts& counts,
                                                    int units);

protected:
    bool OnInitDialog() override;

private:
    void ExchangeKp(int toControls, GeneralSettingsFields& g, int& changes);
    void Fill(const std::vector<std::string>& lines);

    SetupPageServices services_;
    NavigationFiles files_;
    bool skipKp_ = false;
};

} // namespace subbottom
