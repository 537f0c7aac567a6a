/*
 * Copies pulse table entries into a panel's list and turns a chosen index back into a name to
 * store. Both fill functions share one walk and differ in how far it goes and which entries it
 * accepts. Accepted entries are packed together, so an index refers to the filled list, not the
 * table, and ChoosePulse needs the same entries the panel shows.
 */
#include "controlpages/PulseList.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "core/LittleEndian.h"
#include "core/PulseTable.h"

namespace nerivade {

namespace {

constexpr std::size_t kTextOffset = 288;
constexpr std::size_t kTextSize = 256;
constexpr std::size_t kVehicleOffset = 544;
constexpr std::size_t kTypeCodeOffset = 80;
// Pulses of a type code above this one can be calibrated.
constexpr unsigned kCalibrationTypeCodeMin = 31;

std::string Cut(const std::string& s) { return s.substr(0, PulseTable::NameSize); }

}  // namespace

bool SamePulseName(const std::string& a, const std::string& b) { return Cut(a) == Cut(b); }

namespace {

// The walk of both lists: entries in table order until the first empty name,
// those `take` accepts placed at consecutive positions, at most 30; `walkAll`
// goes on past the 30th entry of the table (when some are skipped).
template <class Take>
PulseListFill Walk(const PulseTable* table, const std::string& currentPulse, bool walkAll, Take take)
{
    PulseListFill fill;
    if (table == nullptr)
        return fill;
    // With a filter the whole table is searched, so a match at table position 40 can still be
    // listed.
    const std::size_t count = walkAll ? table->EntryCount() : std::min(table->EntryCount(), kPulseListMax);
    for (std::size_t i = 0; i < count && fill.entries.size() < kPulseListMax; ++i) {
        const auto entry = table->Entry(i);
        if (entry.size() < PulseTable::EntrySize)
            break;
        PulseChoice c;
        c.name = Cut(PulseTable::Name(entry));
        const auto* text = reinterpret_cast<const char*>(entry.data() + kTextOffset);
        // The text may fill all 256 bytes without a terminator, hence the bounded length.
        c.text.assign(text, ::strnlen(text, kTextSize));
        // This comes before `take` because an empty name ends the table, whether or not the filter
        // would accept the entry.
        if (c.name.empty())
            break;
        if (!take(entry))
            continue;
        // The size before the push is this entry's own position. A current pulse that the filter
        // skips leaves `selected` at -1.
        if (SamePulseName(c.name, currentPulse))
            fill.selected = static_cast<int>(fill.entries.size());
        fill.entries.push_back(std::move(c));
    }
    return fill;
}

}  // namespace

PulseListFill FillPulseList(const PulseTable* table, const std::string& currentPulse, std::optional<int> towVehicle)
{
    return Walk(table, currentPulse, towVehicle.has_value(), [&](std::span<const std::uint8_t> entry) {
        return !towVehicle || LeReadI32(entry, kVehicleOffset) == *towVehicle;
    });
}

PulseListFill FillCalibrationPulseList(const PulseTable* table, const std::string& currentPulse)
{
    return Walk(table, currentPulse, true, [](std::span<const std::uint8_t> entry) {
        return LeRead16(entry, kTypeCodeOffset) > kCalibrationTypeCodeMin;
    });
}

std::optional<std::string> ChoosePulse(const std::vector<PulseChoice>& entries, int index,
                                       const std::string& currentPulse)
{
    if (index < 0 || index >= static_cast<int>(kPulseListMax) || index >= static_cast<int>(entries.size()))
        return std::nullopt;
    const std::string& name = entries[static_cast<std::size_t>(index)].name;
    // Choosing the current pulse again yields nothing, so the caller has no change to store.
    if (name.empty() || SamePulseName(name, currentPulse))
        return std::nullopt;
    return name;
}

}  // namespace nerivade
