#pragma once
// The sonar's report on its in-bottle recording: the 332-byte payload of
// message type 444.

#include <cstdint>
#include <span>
#include <string>

namespace vantu {

struct BottleStorageStatus {
    static constexpr std::size_t PayloadBytes = 332;
    static constexpr std::size_t FileBytes = 320;

    std::uint32_t State = 0;
    std::uint32_t SizeKB = 0;
    std::uint32_t FreeMB = 0;
    std::string File; // ends at its first zero or at 320 characters

    // False (and nothing changed) unless the payload is exactly 332 bytes.
    bool Read(std::span<const std::uint8_t> payload);
};

} // namespace vantu
