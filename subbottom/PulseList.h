#pragma once
// The sonar's pulse list as reply 122 brings it: 360-byte entries, each a
// pulse name (bytes 0..91, the value the settings' Pulse selects), two
// 32-bit values (bytes 92..99: the pulse ID and its length value) and a
// description (bytes 100..359). The list ends at the first empty name or
// at the end of the payload; a reader also names how many entries it looks
// at. Texts stop at their zero byte or at their field's end, never beyond.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace subbottom {

struct PulseListEntry {
    std::string name;
    std::int32_t pulseId = 0;
    std::int32_t lengthValue = 0;
    std::string description;
};

constexpr std::size_t PulseEntryBytes = 360;
constexpr std::size_t PulseNameBytes = 92;
constexpr std::size_t PulseDescriptionOffset = 100;

std::vector<PulseListEntry> ParsePulseList(std::span<const std::uint8_t> list, std::size_t maxEntries);

} // namespace subbottom
