#include "subbottom/PulseList.h"

#include "core/LittleEndian.h"

#include <cstring>

namespace subbottom {

namespace {

std::string BoundedText(std::span<const std::uint8_t> bytes)
{
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    return std::string(text, strnlen(text, bytes.size()));
}

} // namespace

std::vector<PulseEntry> ReadPulseList(std::span<const std::uint8_t> payload, std::size_t limit)
{
    std::vector<PulseEntry> list;
    const std::size_t count = std::min(payload.size() / PulseEntry::Bytes, limit);
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> entry = payload.subspan(i * PulseEntry::Bytes, PulseEntry::Bytes);
        PulseEntry e;
        e.name = BoundedText(entry.first(PulseEntry::NameBytes));
        if (e.name.empty())
            break;
        e.id = nerivade::LeReadI32(entry, PulseEntry::IdAt);
        e.length = nerivade::LeReadI32(entry, PulseEntry::LengthAt);
        e.description = BoundedText(entry.subspan(PulseEntry::DescriptionAt));
        list.push_back(std::move(e));
    }
    return list;
}

std::optional<std::int32_t> FindPulseLength(std::span<const std::uint8_t> payload, std::int32_t id)
{
    for (const PulseEntry& e : ReadPulseList(payload, PulseLookupEntries))
        if (e.id == id)
            return e.length;
    return std::nullopt;
}

} // namespace subbottom
