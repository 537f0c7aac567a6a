#pragma once
// Links of a test pointed at the two fixture sonars on this machine (the
// command port and the data port) and started.

#include "core/acquisition/NetworkLinks.h"

namespace vantu::test {

inline void StartLinksOn(NetworkLinks& links, int commandPort, int dataPort)
{
    links.LoadSettings();
    NetworkSettings s = links.GetSettings();
    s.SonarCommand.HostName = s.SonarData.HostName = "127.0.0.1";
    s.SonarCommand.Port = commandPort;
    s.SonarData.Port = dataPort;
    links.SetSettings(s);
    links.Start();
}

} // namespace vantu::test
