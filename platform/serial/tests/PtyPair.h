#pragma once
// A pseudo-terminal for serial tests: the code under test opens the slave
// path like a serial device, the test plays the device on the master.

#include "platform/testing/Wait.h"
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace serialtest {

class PtyPair {
public:
    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            char name[128] = {};
            if (ptsname_r(master_, name, sizeof name) == 0) slave_ = name;
        }
        // Keep the slave side alive between opens of the code under test, so
        // that the line does not hang up when that code closes and reopens it.
        if (!slave_.empty()) keeper_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (keeper_ >= 0) {
            termios t {};
            tcgetattr(keeper_, &t);
            cfmakeraw(&t);
            tcsetattr(keeper_, TCSANOW, &t);
        }
    }
    ~PtyPair() {
        if (keeper_ >= 0) ::close(keeper_);
        CloseMaster();
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slave_; }
    int Master() const { return master_; }
    bool Valid() const { return master_ >= 0 && !slave_.empty(); }

    void Write(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    // Reads until `count` bytes came or `timeoutMs` passed.
    std::string Read(std::size_t count, int timeoutMs = static_cast<int>(platform::testing::kEventBound.count())) {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p {master_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - out.size()));
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    // Everything that arrives within `quietMs` of silence.
    std::string Drain(int quietMs = 50) {
        std::string out;
        while (true) {
            pollfd p {master_, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0) break;
            char buffer[4096];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    void CloseKeeper() {
        if (keeper_ >= 0) ::close(keeper_);
        keeper_ = -1;
    }

private:
    int master_ = -1;
    int keeper_ = -1;
    std::string slave_;
};

}  // namespace serialtest
