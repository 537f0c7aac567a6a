#pragma once
// The two settings files a whole run of Vantu starts from in its working
// folder: its configuration ("VantuConfig.ini") and its settings
// ("VantuDefaults.Qnf") with both sonar links on this machine.

#include "tools/SonarLinkSettings.h"

#include <fstream>
#include <string>

namespace vantu::test {

// Writes "VantuConfig.ini" with the keys of `config` (lines such as
// "Config=SBSS") and starts "VantuDefaults.Qnf" in the current folder with
// the network on and the sonar links at the ports given; the settings file
// is returned open, for the test's own sections.
inline std::ofstream WriteVantuSettings(const std::string& config, int commandPort, int dataPort)
{
    std::ofstream("VantuConfig.ini") << "[VantuConfig]\n" << config << "\n";
    std::ofstream defaults("VantuDefaults.Qnf");
    defaults << nerivade::tools::SonarLinkSettings(commandPort, dataPort);
    return defaults;
}

} // namespace vantu::test
