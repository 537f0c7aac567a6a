#pragma once
// The far end of serial tests over pseudo-terminals: a thread that passes
// whatever arrives on one master to the other (a cable) or back to the same
// one (an echo plug), optionally changing it on the way.

#include "platform/serial/tests/PtyPair.h"

#include <atomic>
#include <functional>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace serialtest {

// Plays the far end of one or two pseudo-terminals: whatever arrives on a
// master goes, through `change`, to the master of `to` until stopped.
class Bridge {
public:
    using Change = std::function<void(std::string&)>;
    Bridge(PtyPair& from, PtyPair& to, Change change = {}) : thread_([&from, &to, change, this] {
        // A cable passes bytes at once; the programs' read time-outs are a
        // tenth of a second. On a loaded machine an ordinary thread can wait
        // longer than that for the processor, so the bridge asks for the
        // real-time class where the system grants it (and runs as before
        // where it does not).
        sched_param realTime{};
        realTime.sched_priority = 1;
        (void)::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &realTime);
        while (!stop_) {
            pollfd p[2] = {{from.Master(), POLLIN, 0}, {to.Master(), POLLIN, 0}};
            const int count = &from == &to ? 1 : 2;
            if (::poll(p, static_cast<nfds_t>(count), 20) <= 0) continue;
            for (int i = 0; i < count; ++i) {
                if (!(p[i].revents & POLLIN)) continue;
                char buffer[512];
                const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
                if (n <= 0) continue;
                std::string bytes(buffer, static_cast<std::size_t>(n));
                if (change) change(bytes);
                (i == 0 ? to : from).Write(bytes);
            }
        }
    }) {}
    ~Bridge()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace serialtest
