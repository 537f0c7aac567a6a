#pragma once
// A socket for ICMP echo (ping) to an IPv4 host. Windows opens a raw ICMP
// socket for this; Linux lets an unprivileged process open an ICMP datagram
// socket when net.ipv4.ping_group_range holds one of its groups, and needs
// CAP_NET_RAW for a raw one. Open tries the datagram kind first, then raw.
//
// The two kinds differ in what they hand back, and the caller must judge the
// reply by its kind:
//   - datagram: the ICMP message alone; the kernel sets the identifier of the
//     request (and fills in the checksum) and delivers only replies to it;
//   - raw: the whole IPv4 datagram, header first, and every ICMP message the
//     host receives (on loopback the request itself as well).
//
// Failures return -1 with the Windows error number in LastError(); a receive
// that waits past the time-out fails with ErrorTimedOut.

#include <cstdint>

#include "platform/net/Socket.h"

namespace platform::net {

// What a ping needs of its socket, so that a test can stand in a socket of
// its own (one that never answers, or one that records what was sent).
class EchoSocket {
public:
    virtual ~EchoSocket() = default;
    // 0 or -1 (LastError() tells why).
    virtual int Open() = 0;
    // True when the socket hands back the ICMP message without the IP header.
    virtual bool IsDatagram() const = 0;
    // The total time the following receives may wait, from now on.
    virtual int SetReceiveTimeout(int milliseconds) = 0;
    virtual int SendTo(const void* data, int length, std::uint32_t ip) = 0;
    // Bytes received, or -1 (ErrorTimedOut once the time-out has passed).
    virtual int ReceiveFrom(void* buffer, int length, std::uint32_t* fromIp) = 0;
    virtual void Close() = 0;
};

class IcmpEchoSocket final : public EchoSocket {
public:
    IcmpEchoSocket() = default;
    ~IcmpEchoSocket() override;
    IcmpEchoSocket(const IcmpEchoSocket&) = delete;
    IcmpEchoSocket& operator=(const IcmpEchoSocket&) = delete;

    int Open() override;
    bool IsDatagram() const override { return datagram_; }
    int SetReceiveTimeout(int milliseconds) override;
    int SendTo(const void* data, int length, std::uint32_t ip) override;
    int ReceiveFrom(void* buffer, int length, std::uint32_t* fromIp) override;
    // Shuts the socket down first, so that a receive blocked in another
    // thread returns, then closes it.
    void Close() override;

private:
    SocketHandle handle_ = InvalidSocket;
    bool datagram_ = false;
    std::int64_t deadlineMs_ = 0;  // steady clock; 0: no time-out
};

} // namespace platform::net
