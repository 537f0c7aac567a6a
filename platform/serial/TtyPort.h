#pragma once
// A serial line on a Linux tty (a UART, a USB adapter or a pseudo-terminal).

#include "platform/serial/Port.h"

#include <memory>
#include <string>

struct termios;

namespace platform::serial {

// Fills the tty settings for `settings` (raw line, no flow control, no break
// or parity translation); false for settings no tty can take. The speed is
// left at 38400 for rates the POSIX table lacks, which Configure then sets
// exactly.
bool FillTermios(const LineSettings& settings, termios& t);

class TtyPort final : public Port {
public:
    // Opens an existing tty for reading and writing, exclusively (a second
    // open of the same device fails until this one is closed). Returns null
    // when the device is missing, is not a tty, or is in use.
    static std::unique_ptr<TtyPort> Open(const std::string& device);
    ~TtyPort() override;

    const std::string& Device() const override { return device_; }
    bool Configure(const LineSettings& settings) override;
    LineSettings Settings() const override { return settings_; }
    void SetTimeouts(const Timeouts& timeouts) override { timeouts_ = timeouts; }
    Timeouts GetTimeouts() const override { return timeouts_; }
    int Read(void* buffer, int count) override;
    int Write(const void* data, int count) override;
    void Purge(unsigned what) override;
    unsigned TakeErrors() override;
    bool SetBreak(bool on) override;
    unsigned ModemStatus() override;
    unsigned WaitEvent(unsigned mask, int timeoutMs) override;

private:
    struct Counters {
        bool valid = false;
        int brk = 0, frame = 0, parity = 0, overrun = 0, rng = 0, cts = 0, dsr = 0, dcd = 0;
    };
    TtyPort(int fd, std::string device);
    Counters ReadCounters() const;
    // Waits for input up to `ms` (negative: no limit); false on time-out.
    bool WaitReadable(int ms, bool& hangup) const;

    int fd_;
    std::string device_;
    LineSettings settings_;
    Timeouts timeouts_;
    Counters errorBase_;
};

}  // namespace platform::serial
