#pragma once
// The tab through which the operator runs one sonar subsystem: pinging,
// pulse, power, ping rate, acquisition window, decimation, trigger
// coupling, data format and receiver gain, with three status lines. It
// edits a copy of the subsystem's live record and hands it back to the
// sonar interface, which sends what changed. The sheet makes one page per
// configured sonar and tells each its index.

#include "platform/ui/PropertyPage.h"
#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/PageExchange.h"
#include "vantu/windows/pages/SonarPageServices.h"

#include <memory>
#include <string>
#include <vector>

namespace vantu {

class SetupSonar;

class CfgSonar : public platform::ui::PropertyPage, public DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr const char* FormatWarningText =
        "Warning.  Storing Data in a format other than Analytic is UNACCEPTABLE for many applications.  "
        "Change the format back when done with your diagnostic.";
    static constexpr const char* FormatWarningCaption = "You will not be warned again";
    enum : int {
        IdPingOn = 1038, IdPower = 1306, IdPingAt = 1041, IdRangeOrRate = 1427, IdPulse = 135, IdTrigger = 1424,
        IdMaster = 1428, IdDelay = 1237, IdCouplingDecimator = 1248, IdWindowStart = 1039, IdWindowSize = 1040,
        IdWindowUnits = 1431, IdTraceDecimator = 1236, IdPixelDecimator = 1245, IdDataFormat = 1425, IdMux = 1426,
        IdGain = 1429, IdAgc = 1430, IdRateLine = 1020, IdChannelLine1 = 1223, IdChannelLine2 = 1225,
        IdAdvanced = 1446,
    };

    CfgSonar(SonarPageServices services, int sonarIndex = 0);
    ~CfgSonar() override;

    void SetSonarIndex(int index) { sonarIndex_ = index; }
    int SonarIndex() const { return sonarIndex_; }
    int FormatWarnings() const { return formatWarnings_; }
    // The advanced-options dialog (null until first opened).
    SetupSonar* GetAdvancedDialog() const { return advanced_.get(); }
    void OpenAdvancedOptions();

    // The "Master:" entries: each configured sonar's subsystem number with
    // its configured name, else the fixed label of its row.
    static std::vector<std::pair<std::int32_t, std::string>> MasterEntries(const SonarPageServices& services);

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

protected:
    bool OnInitDialog() override;

private:
    void RefillPulseList();

    SonarPageServices services_;
    int sonarIndex_;
    int pulseListCount_ = 0;
    int settingsCount_ = -1;
    int formatWarnings_ = 0;
    std::unique_ptr<SetupSonar> advanced_;
};

} // namespace vantu
