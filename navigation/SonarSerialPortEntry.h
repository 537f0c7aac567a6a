#pragma once
// The sonar's own serial ports as its system configuration message (type 182)
// reports them, one 64-byte entry per port, and the same entry carried whole
// in a serial port configuration command (type 1400).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace nerivade {

struct SonarSerialPortEntry {
    static constexpr std::size_t Size = 64;
    static constexpr std::uint32_t FlagEnabled = 0x10;
    static constexpr std::uint32_t FlagFixed = 0x20;  // not changeable from the topside

    std::array<std::uint8_t, Size> bytes {};  // every byte carried back unchanged

    std::int32_t Port() const;
    std::int32_t Baud() const;
    std::int32_t Parser() const;
    std::uint32_t Flags() const;
    std::uint8_t PortType() const;
    void SetBaud(std::int32_t baud);
    void SetParser(std::int32_t parser);
    void SetFlags(std::uint32_t flags);
};

// The serial port entries of a type-182 payload, at most `limit`: the payload
// holds at 12 the subsystem entry count n and at 16 the port entry count m;
// entry k starts at 64 + 792 n + 64 k. Counts that are negative or reach past
// the payload give only the entries that lie wholly inside it; a payload too
// short for its head gives none and returns false.
bool ReadSonarSerialPortEntries(std::span<const std::uint8_t> payload, std::size_t limit,
                                std::vector<SonarSerialPortEntry>& entries);

}  // namespace nerivade
