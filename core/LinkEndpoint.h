#pragma once
// One named link of the link table: where it connects or listens, the socket
// buffer sizes to ask for and the capacity of its outgoing queue.

#include <string>

namespace nerivade {

struct SettingsSection;

class LinkEndpoint {
public:
    std::string hostName;
    int port = 0;
    bool server = false;   // Nerivade listens (set by the table, never stored)
    int sendBufferSize = 0;
    int receiveBufferSize = 0;
    bool noDelay = false;  // TCP_NODELAY (set by the table, never stored)
    int queueSize = DefaultQueueSize;
    int timeout = -1;      // for the links that use one; not the sonar links

    static constexpr int DefaultQueueSize = 200;
    // Bounds of the settings: a queue of more entries would take memory
    // without end. The ports every link of every program takes, from its
    // settings or an operator (the auxiliary endpoints, ESocket, take the
    // same): one rule in the suite.
    static constexpr int MaxQueueSize = 10000;
    static constexpr int MinPort = 500;
    static constexpr int MaxPort = 65000;
    static constexpr bool IsLinkPort(int port) { return port >= MinPort && port <= MaxPort; }

    // Reads "HostName", "Port", "XmitSize", "RecvSize", "QueueSize" and
    // "Timeout" of `section`, with the given defaults for the first five. A
    // port out of range is reported and the default kept; a queue size out
    // of range is reported and brought into 1 … MaxQueueSize (the default
    // when it was below 1). Every program reads its links through this.
    void Load(const std::string& section, const std::string& defaultHost, int defaultPort,
              int defaultSendSize, int defaultReceiveSize, int defaultQueueSize = DefaultQueueSize);
    void Save(const std::string& section) const;

    bool operator==(const LinkEndpoint&) const = default;
};

} // namespace nerivade
