#pragma once
// The holder of one auxiliary link's ESocket (not to be confused with the
// socket layer's SocketMessageHandler). It owns the endpoint and closes both
// of its sockets when it goes.

#include <memory>

namespace nerivade {

class ESocket;

class SonarMessageHandler {
public:
    // Takes ownership of `socket` (may be null).
    explicit SonarMessageHandler(ESocket* socket);
    virtual ~SonarMessageHandler();
    SonarMessageHandler(const SonarMessageHandler&) = delete;
    SonarMessageHandler& operator=(const SonarMessageHandler&) = delete;

    ESocket* GetSocket() const { return socket_.get(); }

private:
    std::unique_ptr<ESocket> socket_;
};

} // namespace nerivade
