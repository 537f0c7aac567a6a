#pragma once
// What a test writes to point a program at a sonar on this machine: the
// settings-file sections that switch the network on and connect the two
// sonar links (command and data) to ports of 127.0.0.1, and the fixture
// sonar's options as a sub-bottom profiler alone. Every program reads the
// same three sections, so one text serves Nerivade, Vantu and the
// sub-bottom topside.

#include "tools/SeafloorSonar.h"

#include <string>

namespace nerivade::tools {

// "[Message]" with the network on, then "[MessageSonarCommand]" and
// "[MessageSonarData]" at the ports given; ends with a line break, so the
// test's own sections follow.
inline std::string SonarLinkSettings(int commandPort, int dataPort)
{
    return "[Message]\nEnableNetworkIO=1\n[MessageSonarCommand]\nHostName=127.0.0.1\nPort="
           + std::to_string(commandPort) + "\n[MessageSonarData]\nHostName=127.0.0.1\nPort="
           + std::to_string(dataPort) + "\n";
}

inline std::string SonarLinkSettings(const SeafloorSonar& sonar)
{
    return SonarLinkSettings(sonar.CommandPort(), sonar.DataPort());
}

// The fixture as a sub-bottom profiler: no side-scan subsystems, only
// subsystem 0's pings of `samples` samples, `pingsPerSecond` of them.
inline SeafloorSonar::Options SubBottomProfiler(int pingsPerSecond, int samples)
{
    SeafloorSonar::Options options;
    options.sideScan = false;
    options.pingsPerSecond = pingsPerSecond;
    options.samples = samples;
    return options;
}

} // namespace nerivade::tools
