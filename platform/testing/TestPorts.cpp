#include "platform/testing/TestPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace platform::testing {

std::vector<int> UnusedPorts(int count)
{
    std::vector<int> sockets;
    std::vector<int> ports;
    for (int i = 0; i < count; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t size = sizeof a;
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
            if (s >= 0) ::close(s);
            for (int held : sockets) ::close(held);
            throw std::runtime_error("cannot choose a free port");
        }
        sockets.push_back(s);
        ports.push_back(ntohs(a.sin_port));
    }
    for (int s : sockets) ::close(s);
    return ports;
}

} // namespace platform::testing
