/*
 * Polls the signal mask in a process's /proc status until it shows a handler for SIGTERM.
 */
#include "platform/testing/TestPrograms.h"
#include "platform/testing/Wait.h"

#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace platform::testing {

namespace {

// The "SigCgt" mask of /proc/<pid>/status holds a bit per caught signal.
bool CatchesTermination(int processId)
{
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const std::uint64_t mask = std::stoull(line.substr(7), nullptr, 16);
            // Signal n is bit n - 1: SIGTERM is 15, so a mask of 4000 (hex) has it caught.
            return (mask >> (SIGTERM - 1) & 1u) != 0;
        }
    }
    // Without a readable status file the loop sees no line and ends here.
    return false;
}

} // namespace

bool WaitUntilTerminationIsCaught(int processId, std::chrono::milliseconds timeout)
{
    return WaitFor([processId] { return CatchesTermination(processId); }, timeout, std::chrono::milliseconds(10));
}

} // namespace platform::testing
