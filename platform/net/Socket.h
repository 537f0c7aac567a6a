#pragma once
// Sockets in the terms of Windows Sockets 1.1, over POSIX: handles, blocking
// and non-blocking TCP and UDP, name lookup and socket options. Calls that
// fail return -1 (InvalidSocket for handle results) and leave the Windows
// error number in LastError() (see SocketError.h).
//
// Addresses are IPv4 only, as the system's links are.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::net {

using SocketHandle = int;
inline constexpr SocketHandle InvalidSocket = -1;

// The version word Startup reports: major version in the low byte.
inline constexpr std::uint16_t SocketVersion11 = 0x0101;

struct Address {
    std::uint32_t ip = 0;   // host byte order; 0 = any
    std::uint16_t port = 0; // host byte order
};

inline constexpr std::uint32_t LoopbackIp = 0x7F000001u;
inline constexpr std::uint32_t BroadcastIp = 0xFFFFFFFFu;

// Starts the library for the caller (WSAStartup). Always succeeds here and
// reports version 1.1 in *obtained; pair each successful call with Cleanup.
int Startup(std::uint16_t requested, std::uint16_t* obtained);
int Cleanup();

// Creates a TCP stream or UDP datagram socket, blocking, close-on-exec.
SocketHandle OpenTcp();
SocketHandle OpenUdp();
int Close(SocketHandle s);

int SetNonBlocking(SocketHandle s, bool nonBlocking);

// A non-blocking connect that cannot finish at once fails with
// ErrorInProgress; its outcome shows later as writable (done) or in the error
// set of Select (failed; GetPendingError tells why).
int Connect(SocketHandle s, const Address& to);

// Binding a TCP socket allows ports whose old connections are still in
// TIME_WAIT, as Windows does, so that a restarted listener gets its port back.
int Bind(SocketHandle s, const Address& local);
int Listen(SocketHandle s, int backlog);
int MaxListenBacklog();
SocketHandle Accept(SocketHandle listener, Address* peer);

// Receive: bytes received, 0 when the peer closed the connection, -1 on
// failure (ErrorWouldBlock when a non-blocking socket has nothing).
int Receive(SocketHandle s, void* buffer, int length);
// Copies what is waiting without taking it off the stream and without
// waiting: the bytes copied, 0 when nothing is waiting, -1 when the peer
// closed the connection or on failure.
int Peek(SocketHandle s, void* buffer, int length);
// Send never raises a signal on a closed connection: it fails with
// ErrorConnectionReset instead.
int Send(SocketHandle s, const void* data, int length);
int SendTo(SocketHandle s, const void* data, int length, const Address& to);
// Ends the sending half of a connection (shutdown SD_SEND): the peer reads
// what was sent, then finds the end; what it still sends can be received.
int ShutdownSend(SocketHandle s);
int ReceiveFrom(SocketHandle s, void* buffer, int length, Address* from);

// The socket's pending error (SO_ERROR) as a Windows number, 0 for none; the
// error is cleared by reading it. -1 when the socket cannot be asked.
int GetPendingError(SocketHandle s);

// Buffer sizes in the caller's terms: the sizes read back compare with the
// sizes asked for (Linux reports double, its own bookkeeping included).
int GetReceiveBufferSize(SocketHandle s, int* size);
int SetReceiveBufferSize(SocketHandle s, int size);
int GetSendBufferSize(SocketHandle s, int* size);
int SetSendBufferSize(SocketHandle s, int size);
int SetNoDelay(SocketHandle s, bool on);
int SetBroadcast(SocketHandle s, bool on);

int GetLocalAddress(SocketHandle s, Address* local);
// The far end of a connected socket.
int GetPeerAddress(SocketHandle s, Address* peer);
// True for an address of this computer: 0.0.0.0 (all of them), the loopback
// range 127.0.0.0/8, and the address of every IPv4 interface.
bool IsLocalAddress(std::uint32_t ip);
// This computer's IPv4 addresses (host byte order): one for each interface
// that is up and has an IPv4 address, loopback included, in the order the
// system lists them. Tests put their own list in its place with
// SetLocalAddressSource; an empty source gives the system's list again.
std::vector<std::uint32_t> LocalIpv4Addresses();
void SetLocalAddressSource(std::function<std::vector<std::uint32_t>()> source);

// A strict dotted quad ("a.b.c.d", each 0 … 255, nothing after it).
bool ParseDottedQuad(const std::string& text, std::uint32_t* ip);
// Looks a host name up (IPv4): 0, or ErrorHostNotFound, ErrorTryAgain or
// ErrorNoRecovery (also left in LastError()).
int LookupHost(const std::string& name, std::uint32_t* ip);
// A dotted quad is taken as it is; anything else is looked up.
int ResolveHost(const std::string& hostName, std::uint32_t* ip);

std::string FormatIp(std::uint32_t ip);

} // namespace platform::net
