#include "platform/testing/TestPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace platform::testing {

namespace {

// A socket bound to the port of 127.0.0.1 (0: the system chooses), or -1.
int Hold(int port, int* bound)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t size = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        ::close(s);
        return -1;
    }
    *bound = ntohs(a.sin_port);
    return s;
}

void Release(std::vector<int>& sockets)
{
    for (int s : sockets)
        ::close(s);
    sockets.clear();
}

} // namespace

std::vector<int> UnusedPorts(int count, int run)
{
    std::vector<int> sockets;
    std::vector<int> ports;
    const auto fail = [&] {
        Release(sockets);
        throw std::runtime_error("cannot choose a free port");
    };
    // The run: a port of the system's choice and the ones after it, tried
    // again from another port while one of them is taken.
    for (int attempt = 0; run > 1 && ports.empty(); ++attempt) {
        if (attempt == 200)
            fail();
        int first = 0;
        const int s = Hold(0, &first);
        if (s < 0)
            fail();
        sockets.push_back(s);
        ports.push_back(first);
        for (int i = 1; i < run && !ports.empty(); ++i) {
            int bound = 0;
            const int next = first + i <= 65535 ? Hold(first + i, &bound) : -1;
            if (next < 0) {
                Release(sockets);
                ports.clear();
            } else {
                sockets.push_back(next);
                ports.push_back(bound);
            }
        }
    }
    while (static_cast<int>(ports.size()) < count) {
        int port = 0;
        const int s = Hold(0, &port);
        if (s < 0)
            fail();
        sockets.push_back(s);
        ports.push_back(port);
    }
    Release(sockets);
    return ports;
}

} // namespace platform::testing
