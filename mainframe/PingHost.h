#pragma once
// The towfish ping: one ICMP echo request to the sonar electronics' host,
// one reply waited for, and a small result the diagnostic pages explain:
//   0       our echo came back (the host is reachable);
//   -10060  no echo reply to this request within 200 ms;
//   -10065  the host is unreachable;
//   -10022  the address text is not four dotted numbers (nothing is sent);
//   other negative values: another socket error, as the negated Windows number.
// User-interface thread only: the sequence counter is the module's state.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::net {
class EchoSocket;
}

namespace nerivade {

inline constexpr int kPingTimeoutMs = 200;
inline constexpr int kEchoRequestBytes = 44;

// "%hu.%hu.%hu.%hu", each number taken modulo 256; the address in host order.
std::optional<std::uint32_t> ParsePingAddress(const std::string& text);

// The 44-byte echo request with the sequence number stored low byte first.
std::array<std::uint8_t, kEchoRequestBytes> BuildEchoRequest(std::uint16_t sequence);

// The Internet checksum (RFC 1071) of a buffer, words in memory order.
std::uint16_t InternetChecksum(const std::uint8_t* data, int length);

// Whether a datagram read back is the echo reply to the request with this
// sequence: an IPv4 header is skipped when the socket includes it (a raw
// socket); the identifier is checked only there, since the kernel sets it on
// a datagram socket. 0 yes; -10065 an unreachable report quoting our
// request; 1 anything else (short, foreign, or our own request).
int JudgeEchoReply(const std::uint8_t* data, int length, bool withIpHeader, std::uint16_t sequence);

// The ping on a fresh ICMP echo socket.
int PingHost(const std::string& address);
// The same on a socket given (tests).
int PingHost(const std::string& address, platform::net::EchoSocket& socket);

// The sequence number the next request will carry.
std::uint16_t NextPingSequence();

}  // namespace nerivade
