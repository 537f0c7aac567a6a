/*
 * Carries a Windows-style socket interface over to POSIX calls. Addresses are in host byte order
 * for the caller and change to network order on the way into the system and back on the way out. A
 * failed system call on a socket goes through Fail, which stores the translated errno for
 * LastError() and gives -1; name lookup returns its error number instead. The data transfer calls
 * start again when a signal interrupts them. The replaceable address list behind
 * LocalIpv4Addresses is shared by all threads and guarded by a mutex.
 */
#include "platform/net/Socket.h"

#include "platform/net/SocketError.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {

namespace {

// Call it directly after the failed system call, since another call in between may overwrite
// errno.
int Fail()
{
    SetLastError(ErrorFromErrno(errno));
    return -1;
}

sockaddr_in ToSockaddr(const Address& a)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(a.ip);
    sa.sin_port = htons(a.port);
    return sa;
}

Address FromSockaddr(const sockaddr_in& sa)
{
    Address a;
    a.ip = ntohl(sa.sin_addr.s_addr);
    a.port = ntohs(sa.sin_port);
    return a;
}

// A negative length cast to size_t would become a huge count; it is taken as 0 instead.
int Length(int length)
{
    return length < 0 ? 0 : length;
}

int GetIntOption(SocketHandle s, int level, int name, int* value)
{
    socklen_t len = sizeof(*value);
    if (getsockopt(s, level, name, value, &len) != 0)
        return Fail();
    return 0;
}

int SetIntOption(SocketHandle s, int level, int name, int value)
{
    if (setsockopt(s, level, name, &value, sizeof(value)) != 0)
        return Fail();
    return 0;
}

} // namespace

int Startup(std::uint16_t, std::uint16_t* obtained)
{
    if (obtained)
        *obtained = SocketVersion11;
    return 0;
}

int Cleanup()
{
    return 0;
}

SocketHandle OpenTcp()
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return Fail();
    return s;
}

SocketHandle OpenUdp()
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return Fail();
    return s;
}

int Close(SocketHandle s)
{
    // Reported here as ErrorNotSocket (10038); close itself would give EBADF, which maps to
    // ErrorBadHandle (10009).
    if (s < 0) {
        SetLastError(ErrorNotSocket);
        return -1;
    }
    // Not repeated after EINTR: Linux has released the descriptor by then, and a second close
    // could hit one just given to another thread.
    if (close(s) != 0)
        return Fail();
    return 0;
}

int SetNonBlocking(SocketHandle s, bool nonBlocking)
{
    // The current flags are read first so that only O_NONBLOCK changes and the others survive.
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0)
        return Fail();
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (fcntl(s, F_SETFL, flags) != 0)
        return Fail();
    return 0;
}

int Connect(SocketHandle s, const Address& to)
{
    sockaddr_in sa = ToSockaddr(to);
    if (connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0)
        return Fail();
    return 0;
}

int Bind(SocketHandle s, const Address& local)
{
    int type = 0;
    if (GetIntOption(s, SOL_SOCKET, SO_TYPE, &type) != 0)
        return -1;
    // SO_REUSEADDR has to be set before bind to have effect on it. Stream sockets alone get it: on
    // Linux it would let two UDP sockets share one port. The option helpers have already stored
    // the error, so a plain -1 is enough here.
    if (type == SOCK_STREAM && SetIntOption(s, SOL_SOCKET, SO_REUSEADDR, 1) != 0)
        return -1;
    sockaddr_in sa = ToSockaddr(local);
    if (bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0)
        return Fail();
    return 0;
}

int Listen(SocketHandle s, int backlog)
{
    if (listen(s, backlog) != 0)
        return Fail();
    return 0;
}

int MaxListenBacklog()
{
    return SOMAXCONN;
}

SocketHandle Accept(SocketHandle listener, Address* peer)
{
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    // On Linux the new socket inherits neither close-on-exec nor non-blocking mode from the
    // listener; the first is asked for here, and a caller that needs the second must set it.
    int s = accept4(listener, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    if (s < 0)
        return Fail();
    if (peer)
        *peer = FromSockaddr(sa);
    return s;
}

int Receive(SocketHandle s, void* buffer, int length)
{
    for (;;) {
        ssize_t n = recv(s, buffer, static_cast<size_t>(Length(length)), 0);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR)
            return Fail();
    }
}

// The results differ from Receive: there 0 means the peer has closed, here it means nothing is
// waiting. A close gives -1 without touching LastError(). The length must be at least 1, because a
// read of 0 bytes counts as a close.
int Peek(SocketHandle s, void* buffer, int length)
{
    for (;;) {
        // MSG_DONTWAIT holds for this one call, so a blocking socket keeps its mode.
        ssize_t n = recv(s, buffer, static_cast<size_t>(Length(length)), MSG_PEEK | MSG_DONTWAIT);
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0)
            return -1;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return Fail();
    }
}

// May take fewer bytes than asked for, above all on a non-blocking socket; the caller sends the
// rest, going by the count returned.
int Send(SocketHandle s, const void* data, int length)
{
    for (;;) {
        ssize_t n = send(s, data, static_cast<size_t>(Length(length)), MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR)
            return Fail();
    }
}

int ShutdownSend(SocketHandle s)
{
    if (shutdown(s, SHUT_WR) != 0)
        return Fail();
    return 0;
}

int SendTo(SocketHandle s, const void* data, int length, const Address& to)
{
    sockaddr_in sa = ToSockaddr(to);
    for (;;) {
        ssize_t n = sendto(s, data, static_cast<size_t>(Length(length)), MSG_NOSIGNAL,
                           reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR)
            return Fail();
    }
}

int ReceiveFrom(SocketHandle s, void* buffer, int length, Address* from)
{
    sockaddr_in sa{};
    for (;;) {
        // Set anew for each attempt, since recvfrom takes the size of the address space from it
        // and writes the actual size back. A datagram longer than the buffer is cut, and its
        // remainder is lost.
        socklen_t len = sizeof(sa);
        ssize_t n = recvfrom(s, buffer, static_cast<size_t>(Length(length)), 0,
                             reinterpret_cast<sockaddr*>(&sa), &len);
        if (n >= 0) {
            if (from)
                *from = FromSockaddr(sa);
            return static_cast<int>(n);
        }
        if (errno != EINTR)
            return Fail();
    }
}

// The pending error is the return value and is not stored in LastError(): a refused connection
// gives 10061 here.
int GetPendingError(SocketHandle s)
{
    int err = 0;
    if (GetIntOption(s, SOL_SOCKET, SO_ERROR, &err) != 0)
        return -1;
    return err == 0 ? 0 : ErrorFromErrno(err);
}

// Halves the kernel's figure: a request for 8192 is held as 16384 on Linux and read back as 8192.
int GetReceiveBufferSize(SocketHandle s, int* size)
{
    int v = 0;
    if (GetIntOption(s, SOL_SOCKET, SO_RCVBUF, &v) != 0)
        return -1;
    *size = v / 2;
    return 0;
}

// Linux silently caps the request at net.core.rmem_max, so success does not prove the full size;
// read it back to know.
int SetReceiveBufferSize(SocketHandle s, int size)
{
    return SetIntOption(s, SOL_SOCKET, SO_RCVBUF, size);
}

int GetSendBufferSize(SocketHandle s, int* size)
{
    int v = 0;
    if (GetIntOption(s, SOL_SOCKET, SO_SNDBUF, &v) != 0)
        return -1;
    *size = v / 2;
    return 0;
}

int SetSendBufferSize(SocketHandle s, int size)
{
    return SetIntOption(s, SOL_SOCKET, SO_SNDBUF, size);
}

int SetNoDelay(SocketHandle s, bool on)
{
    return SetIntOption(s, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

// Without this option Linux refuses a send to a broadcast address with EACCES, which becomes
// ErrorAccess.
int SetBroadcast(SocketHandle s, bool on)
{
    return SetIntOption(s, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

// After binding to port 0, this tells which port the system chose.
int GetLocalAddress(SocketHandle s, Address* local)
{
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    if (getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return Fail();
    *local = FromSockaddr(sa);
    return 0;
}

int GetPeerAddress(SocketHandle s, Address* peer)
{
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    if (getpeername(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return Fail();
    *peer = FromSockaddr(sa);
    return 0;
}

// Asks the system itself, not the list set by SetLocalAddressSource, and also counts interfaces
// that are down. If the interfaces cannot be listed, the answer is false.
bool IsLocalAddress(std::uint32_t ip)
{
    if (ip == 0 || (ip >> 24) == 127)
        return true;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    // ifa_addr is null for an interface without an address, so it is tested before its family is
    // read.
    for (ifaddrs* i = list; i && !found; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
            found = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr) == ip;
    freeifaddrs(list);
    return found;
}

namespace {
std::mutex localSourceLock;
std::function<std::vector<std::uint32_t>()> localSource;
} // namespace

std::vector<std::uint32_t> LocalIpv4Addresses()
{
    {
        // The source runs with the lock held, and the mutex is not recursive: a source that calls
        // this function or SetLocalAddressSource would deadlock.
        std::lock_guard hold(localSourceLock);
        if (localSource)
            return localSource();
    }
    std::vector<std::uint32_t> found;
    ifaddrs* list = nullptr;
    // A failure shows as an empty list, with LastError() unchanged.
    if (getifaddrs(&list) != 0)
        return found;
    for (ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_UP) != 0)
            found.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
    freeifaddrs(list);
    return found;
}

void SetLocalAddressSource(std::function<std::vector<std::uint32_t>()> source)
{
    std::lock_guard hold(localSourceLock);
    localSource = std::move(source);
}

bool ParseDottedQuad(const std::string& text, std::uint32_t* ip)
{
    in_addr a{};
    // inet_pton wants all four parts, so "10.1" is refused. On failure *ip keeps its value.
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    *ip = ntohl(a.s_addr);
    return true;
}

int LookupHost(const std::string& name, std::uint32_t* ip)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    // The first result is the one used.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    int rc = getaddrinfo(name.c_str(), nullptr, &hints, &result);
    int error = 0;
    if (rc == 0 && result && result->ai_addr && result->ai_addrlen >= sizeof(sockaddr_in)) {
        sockaddr_in sa{};
        std::memcpy(&sa, result->ai_addr, sizeof(sa));
        *ip = ntohl(sa.sin_addr.s_addr);
    } else if (rc == EAI_AGAIN) {
        error = ErrorTryAgain;
    } else if (rc == EAI_FAIL) {
        error = ErrorNoRecovery;
    } else {
        error = ErrorHostNotFound;
    }
    if (result)
        freeaddrinfo(result);
    if (error != 0)
        SetLastError(error);
    return error;
}

int ResolveHost(const std::string& hostName, std::uint32_t* ip)
{
    // Trying the quad first spares a complete address the resolver.
    if (ParseDottedQuad(hostName, ip))
        return 0;
    return LookupHost(hostName, ip);
}

std::string FormatIp(std::uint32_t ip)
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
}

} // namespace platform::net
