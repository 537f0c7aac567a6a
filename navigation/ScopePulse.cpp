/*
 * Writes a two-step pulse to a parallel port, claiming its registers on first use, when the
 * address changes or after a failed claim.
 */
#include "navigation/ScopePulse.h"

#include "platform/serial/ParallelPort.h"

namespace nerivade {

ScopePulse::ScopePulse() = default;
ScopePulse::~ScopePulse() = default;

void ScopePulse::Pulse(bool enabled, int port)
{
    // The upper limit keeps port + 2 within 16 bits: 0xFFFD + 2 = 0xFFFF.
    if (!enabled || port <= 0 || port > 0xFFFD)
        return;
    if (!registers_ || address_ != port) {
        address_ = port;
        registers_ = platform::serial::OpenPortRegisters(static_cast<std::uint16_t>(port));
        if (!registers_)
            return;
        registers_->Out(static_cast<std::uint16_t>(port + 2), 0);
    }
    registers_->Out(static_cast<std::uint16_t>(port), 0x0F);
    registers_->Out(static_cast<std::uint16_t>(port), 0xF0);
}

} // namespace nerivade
