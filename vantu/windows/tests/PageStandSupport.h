#pragma once
// What the control sheet's page tests stand on: a settings file, links, a
// configuration and a sonar interface of the test's own, the sheet's
// services over them, and a sheet that shows one page alone.

#include "platform/ui/Application.h"
#include "platform/ui/PropertySheet.h"
#include "display/waterfall/DisplaysManager.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "vantu/tests/VantuTestSupport.h"
#include "vantu/windows/CfgSheet.h"
#include "core/windows/pages/tests/ShownAlone.h"

namespace vantu::test {

// Subsystems 0, 20 and 21 at channel bases 0, 2 and 4 for SBSS.
struct SonarStand {
    explicit SonarStand(int systemType = OverallConfig::TypeSBSS, int sonars = 3)
    {
        config.ConfigurationType = systemType;
        sonar.LoadSettings(systemType);
        sonar.SetNumSonars(sonars);
        services.sonar = &sonar;
        services.config = &config;
        services.links = &links;
        services.reentry = &reentry;
        services.status = [] { return SonarStatusSnapshot{}; };
    }
    TempProfile profile;
    NetworkLinks links;
    OverallConfig config;
    SonarIF sonar{links, &config};
    TimerReentry reentry;
    CfgSheet::Services services;
};

} // namespace vantu::test
