// Stands in for the bathymetry processing program: registers the window
// title "Swath Forge", connects to the three bathymetry links of a Nerivade
// on this computer (ports 2050, 2051, 2052, or the three given) and answers
// every ping with a pair of seafloor results (a full swath each), until it is
// ended.

#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/process/WindowTitleRegistry.h"
#include "tools/BathyProcessorPeer.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }
} // namespace

int main(int argc, char** argv)
{
    std::array<int, 3> ports = {2050, 2052, 2051};  // command, data in, data out
    if (argc == 4) {
        ports = {std::atoi(argv[1]), std::atoi(argv[3]), std::atoi(argv[2])};
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    auto title = platform::process::WindowTitleRegistry::Register("Swath Forge");
    nerivade::BathyProcessorPeer peer(ports, 1000, true, 240);
    while (stopRequested == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}
