/*
 * Converts a window placement field by field instead of copying the struct, so the stored bytes
 * depend on neither padding nor the machine's byte order. Both directions must list the eleven
 * words in the same order.
 */
#include "core/windows/WindowPlacementBytes.h"

#include "core/LittleEndian.h"

#include <span>

namespace vantu {

OverallConfig::Placement PlacementToBytes(const platform::ui::WindowPlacement& p)
{
    OverallConfig::Placement bytes{};
    const int words[11] = {p.length,
                           p.flags,
                           p.showCmd,
                           p.ptMinPosition.x,
                           p.ptMinPosition.y,
                           p.ptMaxPosition.x,
                           p.ptMaxPosition.y,
                           p.rcNormalPosition.left,
                           p.rcNormalPosition.top,
                           p.rcNormalPosition.right,
                           p.rcNormalPosition.bottom};
    // Eleven 4-byte words make 44 bytes; adding a word without enlarging the stored form stops the
    // build here.
    static_assert(sizeof words == OverallConfig::PlacementBytes);
    for (std::size_t i = 0; i < 11; ++i)
        nerivade::LeWriteI32(std::span<std::uint8_t>(bytes), i * 4, words[i]);
    return bytes;
}

// Word i is read at byte i * 4, so the normal rectangle starts at byte 28. Values are taken as
// stored, the length included, with no range check.
platform::ui::WindowPlacement PlacementFromBytes(const OverallConfig::Placement& bytes)
{
    const std::span<const std::uint8_t> b(bytes);
    auto word = [&](std::size_t i) { return nerivade::LeReadI32(b, i * 4); };
    platform::ui::WindowPlacement p;
    p.length = word(0);
    p.flags = word(1);
    p.showCmd = word(2);
    p.ptMinPosition = {word(3), word(4)};
    p.ptMaxPosition = {word(5), word(6)};
    p.rcNormalPosition = {word(7), word(8), word(9), word(10)};
    return p;
}

} // namespace vantu
