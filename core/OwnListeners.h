#pragma once
// The sockets this program listens on, process-wide, so that a client link
// can tell that its peer would be this program itself (a sonar link set to
// one of the program's own server ports). A client link never connects
// there: it would talk to itself, and its connect would displace the real
// client of that server.

#include "platform/net/Socket.h"

namespace nerivade {

// A listening socket bound and listening (its address as bound: 0.0.0.0 for
// all interfaces); removed again before the socket is closed.
void OwnListenerAdd(platform::net::SocketHandle s);
void OwnListenerRemove(platform::net::SocketHandle s);
// True when a connection to `to` would reach one of our own listeners.
bool OwnListenerAt(const platform::net::Address& to);

// The text every link reports when it is refused for that reason.
inline constexpr const char* OwnPortText = "points at this program's own port";

} // namespace nerivade
