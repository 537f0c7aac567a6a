#pragma once
// Ports of 127.0.0.1 that no one listens on, for tests whose programs take
// their server ports from settings files. The ports are the system's own
// choice (ephemeral), all held at once while they are chosen so that they
// differ, then freed for the program to take.

#include <vector>

namespace platform::testing {

// `count` distinct TCP ports free on 127.0.0.1 at the time of the call. The
// first `run` of them follow one another (first, first + 1, …): for a server
// whose links take the ports after its configured one, all of which must be
// free, not only the configured one.
std::vector<int> UnusedPorts(int count, int run = 1);

} // namespace platform::testing
