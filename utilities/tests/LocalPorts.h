#pragma once
// A TCP or UDP port of 127.0.0.1 that nothing listens on at the moment, for
// tests of the load test's links.

#include "platform/net/Socket.h"

#include <cstdint>

namespace utilities::test {

inline std::uint16_t UnusedPort()
{
    namespace net = platform::net;
    net::SocketHandle s = net::OpenTcp();
    net::Bind(s, net::Address{net::LoopbackIp, 0});
    net::Address a;
    net::GetLocalAddress(s, &a);
    net::Close(s);
    return a.port;
}

}  // namespace utilities::test
