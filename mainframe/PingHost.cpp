/*
 * Sends one ICMP echo request and reduces whatever comes back to a single result number. The
 * address text is parsed first, so a bad address fails before the socket is opened. The request is
 * then built, checksummed and sent, and incoming datagrams are judged one after another until one
 * settles the result, a socket call fails or the datagram limit is reached. A sequence counter
 * shared by all pings ties a reply to its own request.
 */
#include "mainframe/PingHost.h"

#include <cstdio>

#include "platform/net/IcmpEchoSocket.h"
#include "platform/net/SocketError.h"

namespace nerivade {

namespace {

constexpr int kBufferBytes = 100;
// Datagrams looked at per ping; a raw socket also sees other ICMP traffic.
constexpr int kMaxDatagrams = 32;
constexpr std::uint8_t kEchoReply = 0, kUnreachable = 3, kEchoRequest = 8;

std::uint16_t sequenceCounter = 0;

// Low byte first whatever the host's byte order: bytes 0x34 0x12 give 0x1234.
std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::optional<std::uint32_t> ParsePingAddress(const std::string& text)
{
    unsigned short a = 0, b = 0, c = 0, d = 0;
    // Text after the fourth number is ignored, because only the count of converted numbers is
    // tested.
    if (std::sscanf(text.c_str(), "%hu.%hu.%hu.%hu", &a, &b, &c, &d) != 4)
        return std::nullopt;
    return (static_cast<std::uint32_t>(a % 256) << 24) | (static_cast<std::uint32_t>(b % 256) << 16) |
           (static_cast<std::uint32_t>(c % 256) << 8) | static_cast<std::uint32_t>(d % 256);
}

std::uint16_t InternetChecksum(const std::uint8_t* data, int length)
{
    std::uint32_t sum = 0;
    int i = 0;
    for (; i + 1 < length; i += 2)
        sum += Word(data + i);
    // An odd last byte counts as the low half of a word whose high half is zero.
    if (i < length)
        sum += data[i];
    // Two folds are needed because the first can carry again: 0x1FFFF becomes 0x10000, and the
    // second fold brings that carry back into the low 16 bits.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

std::array<std::uint8_t, kEchoRequestBytes> BuildEchoRequest(std::uint16_t sequence)
{
    std::array<std::uint8_t, kEchoRequestBytes> r{};
    r[0] = kEchoRequest;
    r[6] = static_cast<std::uint8_t>(sequence & 0xFF);
    r[7] = static_cast<std::uint8_t>(sequence >> 8);
    for (int i = 12; i < 40; ++i)
        r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x20 + i - 12);
    // Bytes 2 and 3 must still be zero here. The last four bytes stay zero, so leaving them out
    // does not change the sum.
    const std::uint16_t sum = InternetChecksum(r.data(), 40);
    r[2] = static_cast<std::uint8_t>(sum & 0xFF);
    r[3] = static_cast<std::uint8_t>(sum >> 8);
    return r;
}

int JudgeEchoReply(const std::uint8_t* data, int length, bool withIpHeader, std::uint16_t sequence)
{
    if (!data || length <= 0)
        return 1;
    int at = 0;
    if (withIpHeader) {
        if ((data[0] >> 4) != 4)
            return 1;
        // The header length is stored in 32-bit words, so 5 means 20 bytes, the smallest valid
        // header.
        at = (data[0] & 0x0F) * 4;
        if (at < 20)
            return 1;
    }
    if (length - at < 8)
        return 1;
    const std::uint8_t* icmp = data + at;
    const auto ours = [&](const std::uint8_t* echo) {
        return Word(echo + 6) == sequence && (!withIpHeader || Word(echo + 4) == 0);
    };
    if (icmp[0] == kEchoReply && icmp[1] == 0)
        return ours(icmp) ? 0 : 1;
    // An unreachable report carries the IP header and the first 8 bytes of
    // the datagram it is about.
    if (icmp[0] == kUnreachable && withIpHeader) {
        // The quoted datagram starts after the report's own 8-byte ICMP header.
        const int inner = at + 8;
        if (length - inner < 20)
            return 1;
        const int innerHeader = (data[inner] & 0x0F) * 4;
        if ((data[inner] >> 4) != 4 || innerHeader < 20 || length - inner - innerHeader < 8)
            return 1;
        const std::uint8_t* echo = data + inner + innerHeader;
        return echo[0] == kEchoRequest && ours(echo) ? -platform::net::ErrorHostUnreachable : 1;
    }
    return 1;
}

std::uint16_t NextPingSequence() { return sequenceCounter; }

int PingHost(const std::string& address)
{
    platform::net::IcmpEchoSocket socket;
    return PingHost(address, socket);
}

int PingHost(const std::string& address, platform::net::EchoSocket& socket)
{
    namespace net = platform::net;
    const std::optional<std::uint32_t> ip = ParsePingAddress(address);
    if (!ip)
        return -net::ErrorInvalid;
    if (socket.Open() != 0)
        return -net::LastError();
    // Closes the socket on every return from here on; a failed open returns before this.
    struct Closer {
        net::EchoSocket& s;
        ~Closer() { s.Close(); }
    } closer{socket};
    // The number is used up even if sending fails, and wraps from 65535 to 0.
    const std::uint16_t sequence = sequenceCounter++;
    const auto request = BuildEchoRequest(sequence);
    if (socket.SetReceiveTimeout(kPingTimeoutMs) != 0)
        return -net::LastError();
    if (socket.SendTo(request.data(), kEchoRequestBytes, *ip) < 0)
        return -net::LastError();
    std::array<std::uint8_t, kBufferBytes> buffer{};
    // Foreign datagrams are passed over; when the limit is used up the ping counts as timed out.
    for (int i = 0; i < kMaxDatagrams; ++i) {
        std::uint32_t from = 0;
        const int n = socket.ReceiveFrom(buffer.data(), kBufferBytes, &from);
        if (n < 0)
            return -net::LastError();
        const int verdict = JudgeEchoReply(buffer.data(), n, !socket.IsDatagram(), sequence);
        // An echo reply counts only from the pinged host; an unreachable
        // report comes from whichever router gave up.
        if ((verdict == 0 && from == *ip) || verdict < 0)
            return verdict;
    }
    return -net::ErrorTimedOut;
}

}  // namespace nerivade
