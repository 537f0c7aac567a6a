/*
 * Sends ICMP echo messages and waits for replies on one socket, whose kind Open picks.
 * SetReceiveTimeout turns a duration into a moment on the steady clock, and ReceiveFrom measures
 * its waits against that moment, so a caller that discards a foreign reply and receives again
 * gains no extra time. Open must come before sending, receiving or setting the time-out, which
 * otherwise fail with ErrorNotSocket; it also clears an earlier time-out.
 */
#include "platform/net/IcmpEchoSocket.h"

#include <cerrno>
#include <chrono>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/SocketError.h"

namespace platform::net {

namespace {

std::int64_t NowMs()
{
    // The kernel's wait is real time; a test clock cannot shorten it.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int Fail(int error)
{
    SetLastError(error);
    return -1;
}

} // namespace

IcmpEchoSocket::~IcmpEchoSocket() { Close(); }

int IcmpEchoSocket::Open()
{
    // Opening twice releases the earlier descriptor instead of leaking it.
    Close();
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    // Taken from the first attempt alone, so a fallback to the raw kind leaves this false.
    datagram_ = s >= 0;
    if (s < 0) {
        s = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (s < 0)
            return Fail(ErrorFromErrno(errno));
    }
    handle_ = s;
    deadlineMs_ = 0;
    return 0;
}

int IcmpEchoSocket::SetReceiveTimeout(int milliseconds)
{
    if (handle_ < 0)
        return Fail(ErrorNotSocket);
    if (milliseconds < 0)
        return Fail(ErrorInvalid);
    deadlineMs_ = NowMs() + milliseconds;
    return 0;
}

int IcmpEchoSocket::SendTo(const void* data, int length, std::uint32_t ip)
{
    if (handle_ < 0)
        return Fail(ErrorNotSocket);
    if (length < 0)
        return Fail(ErrorInvalid);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(ip);
    for (;;) {
        const ssize_t n = sendto(handle_, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                 reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR)
            return Fail(ErrorFromErrno(errno));
    }
}

int IcmpEchoSocket::ReceiveFrom(void* buffer, int length, std::uint32_t* fromIp)
{
    if (handle_ < 0)
        return Fail(ErrorNotSocket);
    if (length < 0)
        return Fail(ErrorInvalid);
    for (;;) {
        // -1 makes poll wait without limit when no deadline is set.
        int wait = -1;
        if (deadlineMs_ != 0) {
            const std::int64_t left = deadlineMs_ - NowMs();
            if (left <= 0)
                return Fail(ErrorTimedOut);
            // Fits an int, because what is left cannot exceed the milliseconds given: of 1000 with
            // 300 used up, 700 remain.
            wait = static_cast<int>(left);
        }
        pollfd p{handle_, POLLIN, 0};
        const int ready = poll(&p, 1, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Fail(ErrorFromErrno(errno));
        }
        if (ready == 0)
            return Fail(ErrorTimedOut);
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        // Readiness is a hint: the message may be gone by now, for instance taken by another
        // reader. MSG_DONTWAIT then gives EAGAIN, and the loop polls again for the time left
        // instead of blocking past the deadline.
        const ssize_t n = recvfrom(handle_, buffer, static_cast<size_t>(length), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n >= 0) {
            if (fromIp)
                *fromIp = ntohl(from.sin_addr.s_addr);
            return static_cast<int>(n);
        }
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            continue;
        return Fail(ErrorFromErrno(errno));
    }
}

void IcmpEchoSocket::Close()
{
    if (handle_ < 0)
        return;
    shutdown(handle_, SHUT_RDWR);
    close(handle_);
    handle_ = InvalidSocket;
}

} // namespace platform::net
