#pragma once
// The scope output of the navigation inputs: for every received line a
// short pulse on the data lines of a parallel port (0x0F, then 0xF0), so
// that an oscilloscope shows when each line arrived. The control register
// is cleared once when a port is first used. Where the port's registers
// cannot be claimed nothing is written, and the next pulse tries again.
// Belongs to the one reader thread that pulses it.

#include <cstdint>
#include <memory>

namespace platform::serial {
class PortRegisters;
}

namespace nerivade {

class ScopePulse {
public:
    ScopePulse();
    ~ScopePulse();
    ScopePulse(const ScopePulse&) = delete;
    ScopePulse& operator=(const ScopePulse&) = delete;

    // One pulse when enabled and `port` (the register base) is not 0.
    void Pulse(bool enabled, int port);

private:
    std::unique_ptr<platform::serial::PortRegisters> registers_;
    int address_ = 0;
};

} // namespace nerivade
