#pragma once
// The counters of one auxiliary link, kept by the link's thread and shown by
// the connection information dialogs. Counters are atomic: a dialog reads
// them while the link runs, and two threads may count into one record.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace nerivade {

class SocketStats {
public:
    struct Values {
        std::uint64_t connections = 0;
        std::uint64_t disconnections = 0;
        std::uint64_t messagesIn = 0;
        std::uint64_t messagesOut = 0;
        std::uint64_t bytesIn = 0;
        std::uint64_t bytesOut = 0;
        std::string hostName;
        std::uint16_t port = 0;
        std::uint8_t flag = 0;
    };

    static constexpr int HostNameCapacity = 128;

    SocketStats() = default;
    virtual ~SocketStats() = default;
    SocketStats(const SocketStats&) = delete;
    SocketStats& operator=(const SocketStats&) = delete;

    std::atomic<std::uint64_t> connections{0};    // times the link came up
    std::atomic<std::uint64_t> disconnections{0}; // times it went down
    std::atomic<std::uint64_t> messagesIn{0};
    std::atomic<std::uint64_t> messagesOut{0};
    std::atomic<std::uint64_t> bytesIn{0};
    std::atomic<std::uint64_t> bytesOut{0};
    std::atomic<std::uint8_t> flag{0};            // a flag of the owning link

    void CountIn(std::uint64_t bytes);
    void CountOut(std::uint64_t bytes);

    // The peer's or the listening host (at most 127 characters) and port.
    void SetEndpoint(const std::string& hostName, std::uint16_t port);
    std::string GetHostName() const;
    std::uint16_t GetPort() const { return port_.load(); }

    Values Snapshot() const;

private:
    mutable std::mutex hostLock_;
    std::string hostName_;
    std::atomic<std::uint16_t> port_{0};
};

} // namespace nerivade
