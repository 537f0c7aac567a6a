#pragma once
// The socket sets of select: at most Capacity sockets each, as in Windows
// Sockets. Select leaves in each set only the sockets that are ready.

#include "platform/net/Socket.h"

#include <array>

namespace platform::net {

class WakeUp;

class SocketSet {
public:
    static constexpr int Capacity = 64;

    void Clear() { count_ = 0; }
    // False when the set is full or the handle is invalid.
    bool Add(SocketHandle s);
    bool Contains(SocketHandle s) const;
    int Count() const { return count_; }
    SocketHandle At(int i) const { return sockets_[static_cast<std::size_t>(i)]; }

private:
    friend int Select(SocketSet*, SocketSet*, SocketSet*, int, WakeUp*, bool*);
    std::array<SocketHandle, Capacity> sockets_{};
    int count_ = 0;
};

// Waits until a socket of the read set is readable (data, a closed peer or
// a waiting connection), one of the write set writable (also a finished
// connect), or one of the error set has a pending error, or until
// timeoutMicros passed (0 or negative = poll once; there is no endless wait).
// Returns the number of ready entries over the three sets, 0 on time-out,
// -1 on failure; a set passed as nullptr is ignored.
int Select(SocketSet* read, SocketSet* write, SocketSet* error, int timeoutMicros);

// The same, and it also returns (0 when no socket is ready) as soon as
// `wake` is signalled; a signal given before the call counts too. It takes
// the signal away and sets *woken (when given) to whether there was one.
int Select(SocketSet* read, SocketSet* write, SocketSet* error, int timeoutMicros, WakeUp* wake,
           bool* woken);

} // namespace platform::net
