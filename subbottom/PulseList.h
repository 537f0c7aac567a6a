#pragma once
// The sonar's pulse list (the payload of its type-122 reply): 360-byte
// entries, each with the pulse name (what the subsystem settings select), a
// pulse ID and a length value, and a description for the pulse choice.
// Every text is read within its entry, and the list ends at the first empty
// name or at the end of the payload, so a malformed reply cannot lead a
// reader past it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace subbottom {

struct PulseEntry {
    static constexpr std::size_t Bytes = 360;
    static constexpr std::size_t NameBytes = 92;
    static constexpr std::size_t IdAt = 92;
    static constexpr std::size_t LengthAt = 96;
    static constexpr std::size_t DescriptionAt = 100;

    std::string name;
    std::int32_t id = 0;
    std::int32_t length = 0;
    std::string description;
};

// At most `limit` entries.
std::vector<PulseEntry> ReadPulseList(std::span<const std::uint8_t> payload, std::size_t limit = SIZE_MAX);

// The length value of the first entry with the pulse ID, among the first
// 50 entries; none when there is no such entry.
inline constexpr std::size_t PulseLookupEntries = 50;
std::optional<std::int32_t> FindPulseLength(std::span<const std::uint8_t> payload, std::int32_t id);

} // namespace subbottom
