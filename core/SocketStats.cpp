/*
 * Counts one link's messages and bytes and copies the counters and endpoint out as plain values;
 * only the host name needs the mutex.
 */
#include "core/SocketStats.h"

namespace nerivade {

void SocketStats::CountIn(std::uint64_t bytes)
{
    ++messagesIn;
    bytesIn += bytes;
}

void SocketStats::CountOut(std::uint64_t bytes)
{
    ++messagesOut;
    bytesOut += bytes;
}

void SocketStats::SetEndpoint(const std::string& hostName, std::uint16_t port)
{
    std::lock_guard lock(hostLock_);
    hostName_ = hostName.substr(0, HostNameCapacity - 1);
    port_ = port;
}

std::string SocketStats::GetHostName() const
{
    std::lock_guard lock(hostLock_);
    return hostName_;
}

// Each field is loaded on its own, so a snapshot taken during CountIn can show the new message
// before its bytes.
SocketStats::Values SocketStats::Snapshot() const
{
    Values v;
    v.connections = connections.load();
    v.disconnections = disconnections.load();
    v.messagesIn = messagesIn.load();
    v.messagesOut = messagesOut.load();
    v.bytesIn = bytesIn.load();
    v.bytesOut = bytesOut.load();
    v.hostName = GetHostName();
    v.port = GetPort();
    v.flag = flag.load();
    return v;
}

} // namespace nerivade
