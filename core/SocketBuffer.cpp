/*
 * Tries the requested buffer size and goes down in equal steps until the system accepts one, the
 * next size would be smaller than the current buffer, or the floor is reached. Refused sizes are
 * reported as they occur.
 */
#include "core/SocketBuffer.h"

#include <cstdio>

namespace nerivade {

void SocketBufferRaise(platform::net::SocketHandle s, bool receive, int requested, int current,
                       int kind, int port, const std::function<void(const std::string&)>& report)
{
    // A request of 65536 has a step of 6553 and tries 65536, 58983, 52430 and so on.
    const int step = requested / 10 > 0 ? requested / 10 : 1;
    for (int size = requested; size > SocketBufferFloor; size -= step) {
        if (size < current)
            return;
        int rc = receive ? platform::net::SetReceiveBufferSize(s, size)
                         : platform::net::SetSendBufferSize(s, size);
        if (rc == 0)
            return;
        char text[160];
        std::snprintf(text, sizeof text,
                      receive ? " Failed to set receive buffer for %d %d to %#x\n"
                              : " Failed to set transmit buffer for %d %d to %#x\n",
                      kind, port, static_cast<unsigned>(size));
        if (report)
            report(text);
    }
}

} // namespace nerivade
