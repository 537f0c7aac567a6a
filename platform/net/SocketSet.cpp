/*
 * Emulates select on top of poll. The sockets of up to three sets are merged into one poll array,
 * poll waits on it, and each set is then compacted in place to its ready members. A set is
 * therefore both request and result, and a caller refills it before the next call. Both failure
 * returns come before the compaction, so a failed call leaves the sets as they were.
 */
#include "platform/net/SocketSet.h"

#include "platform/net/SocketError.h"
#include "platform/net/WakeUp.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <vector>

namespace platform::net {

bool SocketSet::Add(SocketHandle s)
{
    if (s < 0)
        return false;
    // Tested before the capacity, so adding a member again succeeds even when the set is full.
    if (Contains(s))
        return true;
    if (count_ >= Capacity)
        return false;
    sockets_[static_cast<std::size_t>(count_++)] = s;
    return true;
}

bool SocketSet::Contains(SocketHandle s) const
{
    for (int i = 0; i < count_; ++i)
        if (sockets_[static_cast<std::size_t>(i)] == s)
            return true;
    return false;
}

int Select(SocketSet* read, SocketSet* write, SocketSet* error, int timeoutMicros)
{
    return Select(read, write, error, timeoutMicros, nullptr, nullptr);
}

int Select(SocketSet* read, SocketSet* write, SocketSet* error, int timeoutMicros, WakeUp* wake, bool* woken)
{
    if (woken)
        *woken = false;
    // One poll entry per distinct socket, with the events each set asks for.
    std::vector<pollfd> fds;
    // Room for three full sets without a common socket plus the wake-up: 3 * 64 + 1 = 193 entries.
    fds.reserve(3 * SocketSet::Capacity + 1);
    auto entry = [&fds](SocketHandle s) -> pollfd& {
        for (pollfd& p : fds)
            if (p.fd == s)
                return p;
        fds.push_back(pollfd{s, 0, 0});
        return fds.back();
    };
    SocketSet* sets[3] = {read, write, error};
    // The error set asks for nothing because poll reports POLLERR, POLLHUP and POLLNVAL unasked.
    const short wanted[3] = {POLLIN, POLLOUT, 0};
    for (int k = 0; k < 3; ++k)
        if (sets[k])
            for (int i = 0; i < sets[k]->count_; ++i)
                entry(sets[k]->At(i)).events |= wanted[k];
    // The wake-up goes last, apart from the sockets; it never counts as ready.
    const bool watchWake = wake && wake->Valid();
    if (watchWake)
        fds.push_back(pollfd{wake->Handle(), POLLIN, 0});
    const std::size_t socketCount = fds.size() - (watchWake ? 1 : 0);

    // Rounds up, so a short wait does not turn into a mere poll: 1 becomes 1 ms, 1500 becomes 2
    // ms. The 64-bit sum keeps the + 999 from overflowing near the top of int.
    const int timeoutMs = timeoutMicros <= 0 ? 0 : static_cast<int>((std::int64_t{timeoutMicros} + 999) / 1000);
    int rc;
    do {
        rc = poll(fds.data(), fds.size(), timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        SetLastError(ErrorFromErrno(errno));
        return -1;
    }

    if (watchWake && (fds.back().revents & POLLIN)) {
        const bool signalled = wake->Consume();
        if (woken)
            *woken = signalled;
    }
    fds.resize(socketCount);

    auto ready = [&fds](SocketHandle s, int k) {
        for (const pollfd& p : fds) {
            if (p.fd != s)
                continue;
            if (p.revents & POLLNVAL)
                return false;
            switch (k) {
            // A hang-up counts as readable, since the reader learns of the end by receiving.
            case 0: return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            case 1: return (p.revents & (POLLOUT | POLLERR)) != 0;
            default: return (p.revents & POLLERR) != 0;
            }
        }
        return false;
    };
    // A handle that is not an open socket fails the whole call, as select does.
    for (const pollfd& p : fds)
        if (p.revents & POLLNVAL) {
            SetLastError(ErrorNotSocket);
            return -1;
        }

    int total = 0;
    for (int k = 0; k < 3; ++k) {
        if (!sets[k])
            continue;
        SocketSet& set = *sets[k];
        int kept = 0;
        // kept never passes i, so no unread member is overwritten: of {5, 6, 7} with 5 and 7
        // ready, 7 moves to slot 1 and the count becomes 2.
        for (int i = 0; i < set.count_; ++i) {
            SocketHandle s = set.At(i);
            if (ready(s, k))
                set.sockets_[static_cast<std::size_t>(kept++)] = s;
        }
        set.count_ = kept;
        // A socket ready in two sets counts twice.
        total += kept;
    }
    return total;
}

} // namespace platform::net
