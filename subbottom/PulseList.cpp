/*
 * Cuts a pulse list payload into fixed-size entries and copies the texts and integers out of them,
 * so the result does not depend on the payload's memory afterwards.
 */
#include "subbottom/PulseList.h"

#include "core/LittleEndian.h"

#include <cstring>

namespace subbottom {

namespace {

std::string BoundedText(const std::uint8_t* at, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, size));
}

} // namespace

std::vector<PulseListEntry> ParsePulseList(std::span<const std::uint8_t> list, std::size_t maxEntries)
{
    std::vector<PulseListEntry> entries;
    // Counts whole entries only: 800 bytes give 2, and the 80 bytes left over are ignored. This
    // keeps every subspan below inside the list.
    const std::size_t n = std::min(list.size() / PulseEntryBytes, maxEntries);
    for (std::size_t i = 0; i < n; ++i) {
        const std::span<const std::uint8_t> entry = list.subspan(i * PulseEntryBytes, PulseEntryBytes);
        PulseListEntry e;
        e.name = BoundedText(entry.data(), PulseNameBytes);
        // An empty name ends the list, so entries after it are not looked at.
        if (e.name.empty())
            break;
        e.pulseId = nerivade::LeReadI32(entry, PulseNameBytes);
        e.lengthValue = nerivade::LeReadI32(entry, PulseNameBytes + 4);
        e.description = BoundedText(entry.data() + PulseDescriptionOffset, PulseEntryBytes - PulseDescriptionOffset);
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace subbottom
