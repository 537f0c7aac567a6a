#pragma once
// For tests that start a program of the suite and send it the system's
// request to end: whether the program has its own action for SIGTERM in
// place yet (before that, the request would end it by the default action).

#include <chrono>

namespace platform::testing {

// Polls until the process catches SIGTERM, for up to the time-out: false
// when it never did (or has ended).
bool WaitUntilTerminationIsCaught(int processId, std::chrono::milliseconds timeout);

} // namespace platform::testing
