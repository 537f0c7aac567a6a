#pragma once
// The "Nav" tab: the three serial navigation ports, time synchronisation
// from navigation sentences, the position and time sentences used, the
// antenna offsets, the navigation input's status, and on request the latest
// navigation values or the raw sentences.

#include "vantu/GeneralSettings.h"
#include "vantu/NavigationInput.h"
#include "core/windows/pages/DoIOHandler.h"

#include "platform/ui/PropertyPage.h"

#include <array>
#include <string>
#include <vector>

namespace vantu {

class SetupNav : public platform::ui::PropertyPage, public DoIOHandler {
public:
    enum : int {
        IdSaveCorrected = 1107, IdNegateNS = 1105, IdNegateEW = 1106, IdSsbl = 1104, IdLayback = 1394,
        IdStbd = 1266, IdBack = 1265, IdPositionSource = 1442, IdTimeSource = 1443, IdTimeSync = 1320,
        IdBias = 1026, IdScopeOut = 1319, IdScopePort = 1027, IdShowNav = 1024, IdShowRaw = 1023, IdList = 1025,
        IdStatus = 1020,
    };
    struct PortIds {
        int baud, com, enable;
    };
    static constexpr std::array<PortIds, 3> Ports{{{1021, 1022, 1321}, {1028, 1029, 1322}, {1030, 1031, 1323}}};

    explicit SetupNav(NavigationInput& input = NavigationInput::Instance(),
                      GeneralSettings& general = GeneralSettings::Instance());

    // DoIOHandler
    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

    // The lines of "Show Nav Data".
    std::vector<std::string> NavDataLines();

private:
    void Fill(const std::vector<std::string>& lines);

    NavigationInput& input_;
    GeneralSettings& general_;
};

} // namespace vantu
