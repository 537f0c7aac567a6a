/*
 * Gives typed access to a raw serial port entry and cuts such entries out of a configuration
 * payload. The getters and setters work on the stored bytes themselves at fixed little-endian
 * offsets, so a changed entry keeps every byte that no setter covers.
 */
#include "navigation/SonarSerialPortEntry.h"

#include "core/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace nerivade {

std::int32_t SonarSerialPortEntry::Port() const { return LeReadI32(bytes, 0); }
std::int32_t SonarSerialPortEntry::Baud() const { return LeReadI32(bytes, 8); }
std::int32_t SonarSerialPortEntry::Parser() const { return LeReadI32(bytes, 12); }
std::uint32_t SonarSerialPortEntry::Flags() const { return LeRead32(bytes, 16); }
std::uint8_t SonarSerialPortEntry::PortType() const { return bytes[20]; }
void SonarSerialPortEntry::SetBaud(std::int32_t baud) { LeWriteI32(bytes, 8, baud); }
void SonarSerialPortEntry::SetParser(std::int32_t parser) { LeWriteI32(bytes, 12, parser); }
void SonarSerialPortEntry::SetFlags(std::uint32_t flags) { LeWrite32(bytes, 16, flags); }

bool ReadSonarSerialPortEntries(std::span<const std::uint8_t> payload, std::size_t limit,
                                std::vector<SonarSerialPortEntry>& entries) {
    constexpr std::size_t kHead = 64, kSubsystemEntry = 792;
    // Cleared before the length check, so entries from an earlier call never survive a failure.
    entries.clear();
    if (payload.size() < kHead) return false;
    const std::int32_t subsystems = LeReadI32(payload, 12);
    const std::int32_t ports = LeReadI32(payload, 16);
    if (subsystems < 0 || ports <= 0) return true;
    // The sum is done in 64 bits because the count comes from the message. With 2 subsystems the
    // first entry starts at 64 + 1584 = 1648, and entry 1 at 1712 needs a payload of at least 1776
    // bytes.
    const std::uint64_t first = kHead + kSubsystemEntry * static_cast<std::uint64_t>(subsystems);
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(ports), limit);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t at = first + SonarSerialPortEntry::Size * k;
        if (at + SonarSerialPortEntry::Size > payload.size()) break;
        SonarSerialPortEntry e;
        std::memcpy(e.bytes.data(), payload.data() + at, SonarSerialPortEntry::Size);
        entries.push_back(e);
    }
    return true;
}

}  // namespace nerivade
