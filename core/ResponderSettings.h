#pragma once
// The responder block (section "Responder"), sent whole to the sonar as
// message 1210. 136 bytes: the message word, the responder parameter that the
// pages set, the trigger mode, three words, the trigger rate and 27 words
// that the program only carries.

#include <array>
#include <cstdint>
#include <span>

namespace nerivade {

struct ResponderSettings {
    static constexpr std::size_t Size = 136;
    static constexpr std::int32_t SendMessageWord = 11; // the first word as sent

    std::int32_t MessageWord = 0;
    std::int32_t ResponderParameter = 0;
    std::int32_t TriggerMode = 0;
    std::array<std::int32_t, 3> Words{};
    float TriggerRate = 1.0f;
    std::array<std::uint32_t, 27> Further{};

    bool operator==(const ResponderSettings&) const = default;

    std::array<std::uint8_t, Size> ToBytes() const;
    // False (and *this untouched) when fewer than Size bytes are given.
    bool FromBytes(std::span<const std::uint8_t> bytes);

    // "TriggerMode" and "TriggerRate" of section "Responder"; the other words
    // are kept.
    void Load();
    void Save() const;
};

} // namespace nerivade
