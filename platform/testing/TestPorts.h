#pragma once
// Ports of 127.0.0.1 that no one listens on, for tests whose programs take
// their server ports from settings files. The ports are the system's own
// choice (ephemeral), all held at once while they are chosen so that they
// differ, then freed for the program to take.

#include <chrono>
#include <vector>

namespace platform::testing {

// `count` distinct TCP ports free on 127.0.0.1 at the time of the call. The
// first `run` of them follow one another (first, first + 1, …): for a server
// whose links take the ports after its configured one, all of which must be
// free, not only the configured one.
std::vector<int> UnusedPorts(int count, int run = 1);

// A port chosen free is only free when chosen: until a test's own server
// listens on it, a server of another test process may hold it for as long as
// that test runs, and a client connecting meanwhile reaches that server. A
// test's client connects once its own server listens.

// Whether a socket of this process listens on TCP `port` where connections
// to 127.0.0.1 arrive (127.0.0.1 or every address, IPv4 or IPv6).
bool ListensHere(int port);
// Waits (polling) until one does; false when none did within `timeout`.
bool WaitUntilListensHere(int port, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A TCP port of 127.0.0.1 that refuses every connection while this lives:
// held bound, not listening, so that no other process can listen there. For
// a link pointed at a peer that is not there.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

} // namespace platform::testing
