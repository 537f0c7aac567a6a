#pragma once
// Raising a socket buffer, shared by the sonar links and the auxiliary links:
// a buffer is never made smaller than the system already gives, and a size the
// system refuses is retried a tenth of the first request lower, down to 1460.

#include "platform/net/Socket.h"

#include <functional>
#include <string>

namespace nerivade {

inline constexpr int SocketBufferFloor = 1460;

// `current` is the size the socket has now; `kind` and `port` go into the
// diagnostic " Failed to set receive buffer for %d %d to %#x\n" (or
// "transmit") that `report` receives for every refused size.
void SocketBufferRaise(platform::net::SocketHandle s, bool receive, int requested, int current,
                       int kind, int port, const std::function<void(const std::string&)>& report);

} // namespace nerivade
