/*
 * Wraps a Linux eventfd, whose kernel counter sums the signals written to it until one read
 * returns the sum and resets it to zero.
 */
#include "platform/net/WakeUp.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::net {

// Non-blocking, so that Consume with nothing pending fails at once instead of hanging.
WakeUp::WakeUp() : handle_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeUp::~WakeUp()
{
    if (handle_ >= 0)
        close(handle_);
}

void WakeUp::Signal()
{
    if (handle_ < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter (never in practice) is already signalled: nothing lost.
    while (write(handle_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool WakeUp::Consume()
{
    if (handle_ < 0)
        return false;
    std::uint64_t count = 0;
    ssize_t n;
    while ((n = read(handle_, &count, sizeof count)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof count) && count > 0;
}

} // namespace platform::net
