#pragma once
// A serial line for tests, for what a pseudo-terminal cannot show: received
// breaks, line errors, modem lines and ring indicator edges, breaks sent, the
// settings applied, refused opens and a line that dies. Install it under a COM
// number (InstallFakeComPort) and the code under test opens it like any port;
// the test plays the device through this object, from any thread.

#include "platform/serial/Port.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::serial {

class FakeLine : public std::enable_shared_from_this<FakeLine> {
public:
    explicit FakeLine(std::string name = "fake");

    // What the line sent, in order: bytes and the breaks between them.
    struct Output {
        bool isBreak = false;
        std::string bytes;
        bool operator==(const Output&) const = default;
    };

    // Device side.
    void Feed(std::string_view bytes);
    void FeedBreak();                      // a break arrives (with no data byte)
    void FeedErrors(unsigned errors);      // framing, parity, overrun (kError*)
    void SetModemLines(unsigned status);   // kModem*; changes raise their events
    void PulseRing();                      // ring indicator on, then off
    std::size_t Unread() const;            // bytes fed that the port has not read yet
    std::string TakeWritten();             // the bytes written so far, cleared
    std::vector<Output> TakeOutput();      // bytes and breaks in order, cleared
    // Waits until at least `bytes` bytes were written since the last take.
    bool WaitWritten(std::size_t bytes, int timeoutMs);
    int BreaksSent() const;                // break states entered
    bool BreakHeld() const;
    LineSettings Settings() const;         // last settings applied
    Timeouts GetTimeouts() const;
    bool IsOpen() const;
    int OpenCount() const;                 // successful opens so far
    int PurgeCount(unsigned what) const;   // purges that included `what`
    void SetRefuseOpen(bool refuse);       // opens fail while set
    void SetRefuseSettings(bool refuse);   // Configure fails while set
    void Hangup();                         // reads and writes fail from now on
    void SetWriteLimit(int bytes);         // a write takes at most this many (-1: all)

    // Port side: opens the line (exclusive: null while it is open elsewhere).
    std::unique_ptr<Port> Open();

private:
    friend class FakePort;
    const std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<unsigned char> input_;
    std::string written_;
    std::vector<Output> output_;
    unsigned errors_ = 0;
    unsigned events_ = 0;
    unsigned modem_ = 0;
    LineSettings settings_;
    Timeouts timeouts_;
    bool open_ = false;
    bool breakHeld_ = false;
    bool refuseOpen_ = false;
    bool refuseSettings_ = false;
    bool hungUp_ = false;
    int writeLimit_ = -1;
    int opens_ = 0;
    int breaks_ = 0;
    int purgesTx_ = 0;
    int purgesRx_ = 0;
};

}  // namespace platform::serial
