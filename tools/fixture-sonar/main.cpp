// The seafloor sonar as a program: serves the sonar's command and data ports
// on 127.0.0.1 until it is ended (SIGINT or SIGTERM) or its time limit passes.
// Its default ports (1700, 1701) are ports no system type of Nerivade serves.
// It also answers the device search on UDP port 1700 (answers go to 1701).
//
//   fixture-sonar [--bathymetric | --sub-bottom] [--always-on] [command port] [data port]
//                 [seconds, 0 = until ended] [pings per second, 0 = none: links only]
//                 [samples per side and frequency]
//
// Like a sonar it transmits a subsystem only between the program's Sonar On
// and Sonar Off (message 120; the bathymetric subsystem transmits with the
// low frequency). With --always-on every subsystem streams from the first
// connection, whatever the program sends.
// With --bathymetric it is a bathymetric sonar with side-scan imagery: each
// ping is the side-scan subsystems 20 and 21, then subsystem 40 (port and
// starboard), the subsystem the bathymetry processor takes. With
// --sub-bottom it is a sub-bottom profiler alone: subsystem 0, no side scan.
// With FIXTURE_SONAR_PROGRESS set it prints the pings sent so far once a
// second (the soak script's sweep reads it).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "tools/SeafloorSonar.h"

namespace {
std::atomic<bool> ended{false};
void OnSignal(int) { ended = true; }
}  // namespace

int main(int argc, char** argv)
{
    nerivade::tools::SeafloorSonar::Options options;
    options.obeySonarOn = true;
    for (; argc > 1 && std::string_view(argv[1]).starts_with("--"); --argc, ++argv) {
        const std::string_view flag = argv[1];
        if (flag == "--bathymetric") {
            options.bathymetricSubsystem = 40;
        } else if (flag == "--sub-bottom") {
            options.sideScan = false;
        } else if (flag == "--always-on") {
            options.obeySonarOn = false;
        } else {
            std::fprintf(stderr, "fixture-sonar: unknown option %s\n", argv[1]);
            return 2;
        }
    }
    options.commandPort = argc > 1 ? std::atoi(argv[1]) : 1700;
    options.dataPort = argc > 2 ? std::atoi(argv[2]) : 1701;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 0;
    if (argc > 4)
        options.pingsPerSecond = std::clamp(std::atoi(argv[4]), 0, 1000);
    if (argc > 5)
        options.samples = std::clamp(std::atoi(argv[5]), 16, 65535);
    options.searchPort = 1700;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    nerivade::tools::SeafloorSonar sonar(options);
    if (!sonar.Running()) {
        std::fprintf(stderr, "fixture-sonar: cannot listen on 127.0.0.1 ports %d and %d\n", options.commandPort,
                     options.dataPort);
        return 1;
    }
    std::printf("fixture-sonar: command port %d, data port %d, %d pings per second of %d samples, %s\n",
                sonar.CommandPort(), sonar.DataPort(), options.pingsPerSecond, options.samples,
                options.obeySonarOn ? "transmitting after Sonar On" : "always transmitting");
    if (sonar.SearchPort() != 0)
        std::printf("fixture-sonar: answers the device search on UDP port %d\n", sonar.SearchPort());
    else
        std::printf("fixture-sonar: UDP port %d taken, no device search answers\n", options.searchPort);
    std::fflush(stdout);
    const bool progress = std::getenv("FIXTURE_SONAR_PROGRESS") != nullptr;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto nextProgress = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!ended && (seconds <= 0 || std::chrono::steady_clock::now() < until)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (progress && std::chrono::steady_clock::now() >= nextProgress) {
            nextProgress += std::chrono::seconds(1);
            std::printf("fixture-sonar: %llu pings sent so far\n",
                        static_cast<unsigned long long>(sonar.PingsSent()));
            std::fflush(stdout);
        }
    }
    // Stopped first, so that no ping goes out after the count.
    sonar.Stop();
    std::printf("fixture-sonar: %llu pings sent\n", static_cast<unsigned long long>(sonar.PingsSent()));
    std::printf("fixture-sonar: commands received:\n%s", sonar.CommandSummary().c_str());
    return 0;
}
