#pragma once
// The socket layer of a test's links: a socket manager of the test's own,
// put in use when made; its thread stopped and the layer let go when the
// test ends, however it ends. A failed ASSERT returns from the test early:
// declared before the links and sonars, the layer still outlives them, and
// no link made later (or at the program's exit) finds the test's freed
// sockets.

#include "core/NetworkIO.h"
#include "core/SocketIOManager.h"

namespace nerivade::test {

struct SocketLayer {
    SocketLayer() { NetworkIO::UseSocketManager(&manager); }
    ~SocketLayer()
    {
        manager.StopThread();
        NetworkIO::UseSocketManager(nullptr);
    }
    SocketLayer(const SocketLayer&) = delete;
    SocketLayer& operator=(const SocketLayer&) = delete;

    SocketIOManager manager;
};

} // namespace nerivade::test
