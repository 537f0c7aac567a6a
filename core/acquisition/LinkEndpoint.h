#pragma once
// One of Vantu's four named links: where it connects and how its socket and
// send queue are sized. Kept in section "Message" + the link's name.

#include "core/LinkEndpoint.h"

#include <string>

namespace vantu {

struct LinkEndpoint {
    std::string HostName;
    int Port = 0;
    int HandlerType = 0; // stored only
    int XmitSize = 0;
    int RecvSize = 0;
    int NagleState = 0;
    int QueueSize = 200;

    // Reads HostName, Port, HandlerType, NagleState, XmitSize, RecvSize and
    // QueueSize of `section` with the given defaults.
    void Load(const std::string& section, const std::string& host, int port, int handlerType, int nagle,
              int bufferSize, int queueSize);
    void Save(const std::string& section) const;

    // The socket layer's view of the endpoint.
    nerivade::LinkEndpoint ToCore() const;

    bool operator==(const LinkEndpoint&) const = default;
};

} // namespace vantu
