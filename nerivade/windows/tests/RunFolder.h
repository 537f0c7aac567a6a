#pragma once
// A child test's own run folder for the whole program: made under the
// temporary folder and entered, with the window registry, drive root and
// listening address of the program kept inside it and on this machine.

#include "core/NetworkSettings.h"
#include "platform/profile/WindowsPath.h"
#include "platform/testing/ChildTest.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/TestPorts.h"
#include "tools/SonarLinkSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>
#include <unistd.h>

namespace nerivade::test {

// `stem` begins the folder's name (unique to the test); returns it. It holds "base"
// with "systemType.ncf" for `fileType` and "QuorvaneNerivade.ini" naming it.
inline std::filesystem::path EnterRunFolder(const std::string& stem, int fileType)
{
    namespace fs = std::filesystem;
    const fs::path folder = platform::testing::MakeUniqueFolder(stem);
    fs::create_directories(folder / "base");
    fs::create_directories(folder / "registry");
    fs::current_path(folder);
    ::setenv("NERIVADE_WINDOW_REGISTRY", (folder / "registry").c_str(), 1);
    platform::profile::SetDriveRoot((folder / "drives").string());
    // The program's servers stay on this machine.
    NetworkSettings::SetListenAddress("127.0.0.1");
    std::ofstream("QuorvaneNerivade.ini") << "[QuorvaneNerivade]\nBaseFolder=" << (folder / "base").string() << "\n";
    std::ofstream(folder / "base" / "systemType.ncf") << fileType << "\n";
    return folder;
}

// The program's servers on free ports of this run's own, away from the
// defaults, so that runs side by side never collide: the port of each server
// link. The interface links (client links 2 to 4) take their entries' ports
// and the ones after them in steps of two: those six ports follow one another.
inline std::map<std::string, int> ServerPorts()
{
    static const char* const kLinks[] = {"TopsideCommand", "TopsideData", "SituationData", "NMEAData",
                                         "SBTopsideCommand", "SBTopsideData", "TargetData", "CoverageMap",
                                         "BathyCommand", "BathyDataOut", "BathyDataIn"};
    constexpr int kInterfacePorts = 6;
    const std::vector<int> free =
        platform::testing::UnusedPorts(kInterfacePorts + static_cast<int>(std::size(kLinks)), kInterfacePorts);
    std::map<std::string, int> ports;
    ports["OMBUTopsideCommand"] = free[0];
    ports["OMBUTopsideData"] = free[1];
    for (std::size_t i = 0; i < std::size(kLinks); ++i)
        ports[kLinks[i]] = free[kInterfacePorts + i];
    return ports;
}

// The program's links written to a settings file: network on, the sonar's
// command and data links to a fixture sonar on this machine, the servers on
// ports of this run's own (`servers`), and the diagnostic link to a port
// of this machine where no one listens, apart from the servers' ports (a port
// out of range would be refused with a box, one of a server's as a clash).
inline void WriteSonarLinks(std::ostream& settings, int commandPort, int dataPort,
                            const std::map<std::string, int>& servers = ServerPorts())
{
    int diagnostic = 0;
    do {
        diagnostic = platform::testing::UnusedPorts(1).front();
    } while (std::any_of(servers.begin(), servers.end(), [&](const auto& s) { return s.second == diagnostic; })
             || (servers.count("OMBUTopsideCommand") != 0 && diagnostic >= servers.at("OMBUTopsideCommand")
                 && diagnostic < servers.at("OMBUTopsideCommand") + 6));
    settings << tools::SonarLinkSettings(commandPort, dataPort)
             << "[MessageDiagnosticIO]\nHostName=127.0.0.1\nPort=" << diagnostic << "\n";
    for (const auto& [link, port] : servers)
        settings << "[Message" << link << "]\nPort=" << port << "\n";
}

// Runs this test program again with `variable` set and only the test
// `filter` (a whole program run, whose link manager and hubs start once per
// process): the exit status of the child, none when it did not end in time
// or could not start.
inline std::optional<int> RunChildTest(const char* variable, const std::string& filter,
                                       std::chrono::seconds limit = std::chrono::seconds(240))
{
    return platform::testing::RunChildTest("nerivade_windows_tests", filter, variable, "1", limit);
}

} // namespace nerivade::test
