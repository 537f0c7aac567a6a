/*
 * Turns the two reply forms into one byte layout of fixed-size entries and picks a pulse from it.
 * Both factories drop a partial last entry and hand out a const table, so nothing changes the
 * bytes after that. The field readers work on the span that Entry returns, and Choose combines
 * them with a class ceiling from ClassCeiling.
 */
#include "core/PulseTable.h"

#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"

#include <algorithm>
#include <cstring>

namespace nerivade {

std::shared_ptr<const PulseTable> PulseTable::FromShortEntries(std::span<const std::uint8_t> payload)
{
    const std::size_t n = payload.size() / ShortEntrySize;
    if (n * ShortEntrySize != payload.size())
        MessageDiagnostic("Pulse table reply of %zu bytes holds %zu whole entries; the last %zu bytes are dropped",
                          payload.size(), n, payload.size() - n * ShortEntrySize);
    auto table = std::make_shared<PulseTable>();
    std::vector<std::uint8_t>& out = table->bytes_;
    // Everything starts as zero, so the fields that are not written below stay zero. The 16 bytes
    // at the end are shorter than an entry and can't be counted as one.
    out.assign(n * EntrySize + 16, 0);
    for (std::size_t e = 0; e < n; ++e) {
        const std::span<const std::uint8_t> in = payload.subspan(e * ShortEntrySize, ShortEntrySize);
        const std::span<std::uint8_t> entry = std::span<std::uint8_t>(out).subspan(e * EntrySize, EntrySize);
        std::memcpy(entry.data(), in.data(), NameSize);
        LeWrite16(entry, 80, LeRead16(in, 80));
        LeWrite16(entry, 82, 1);
        LeWriteFloat(entry, 84, static_cast<float>(in[82]));
        LeWriteFloat(entry, 88, static_cast<float>(in[83]));
        // The short form has one value where the long form has sixteen, so each is repeated over
        // the whole array.
        for (std::size_t k = 0; k < 16; ++k) {
            LeWriteFloat(entry, 92 + 4 * k, static_cast<float>(LeRead32(in, 84)));
            LeWriteFloat(entry, 156 + 4 * k, static_cast<float>(LeRead32(in, 88)));
            LeWriteFloat(entry, 220 + 4 * k, static_cast<float>(LeRead32(in, 92)));
        }
        LeWrite16(entry, 284, LeRead16(in, 96));
        std::memcpy(entry.data() + 288, in.data() + 100, 256);
        LeWrite32(entry, 544, LeRead32(in, 356));
    }
    return table;
}

std::shared_ptr<const PulseTable> PulseTable::FromEntries(std::span<const std::uint8_t> payload)
{
    // Rounds down to whole entries: 1300 bytes keep 2 entries, 1232 bytes.
    const std::size_t whole = payload.size() / EntrySize * EntrySize;
    if (whole != payload.size())
        MessageDiagnostic("Pulse table of %zu bytes holds %zu whole entries; the last %zu bytes are dropped",
                          payload.size(), payload.size() / EntrySize, payload.size() - whole);
    auto table = std::make_shared<PulseTable>();
    table->bytes_.assign(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(whole));
    return table;
}

std::size_t PulseTable::EntryCount() const
{
    std::size_t n = 0;
    // The size test comes first, so the name byte is read only inside a whole entry.
    while ((n + 1) * EntrySize <= bytes_.size() && bytes_[n * EntrySize] != 0)
        ++n;
    return n;
}

std::span<const std::uint8_t> PulseTable::Entry(std::size_t index) const
{
    // Only the size limits the index here; an entry past the end of the names is still returned,
    // one past the bytes gives an empty span.
    if ((index + 1) * EntrySize > bytes_.size())
        return {};
    return std::span<const std::uint8_t>(bytes_).subspan(index * EntrySize, EntrySize);
}

std::string PulseTable::Name(std::span<const std::uint8_t> entry)
{
    const std::size_t limit = std::min(entry.size(), NameSize);
    const auto* begin = reinterpret_cast<const char*>(entry.data());
    return std::string(begin, strnlen(begin, limit));
}

int PulseTable::PulseClass(std::span<const std::uint8_t> entry)
{
    const std::uint16_t code = LeRead16(entry, 80);
    // Code 0 counts as class 1, not 0; code 53 gives class 3, as the low four bits are dropped.
    return code == 0 ? 1 : code >> 4;
}

float PulseTable::Rate(std::span<const std::uint8_t> entry) { return LeReadFloat(entry, 84); }

// Reads the first of the sixteen lengths; in a rebuilt entry they are all equal.
float PulseTable::Length(std::span<const std::uint8_t> entry) { return LeReadFloat(entry, 220); }

int PulseTable::ClassCeiling(int limitA, int limitB)
{
    // The stricter of the two limits wins, and the result is one above it because Choose takes
    // classes below the ceiling: limits 3 and 1 give 2, so only classes up to 1 pass. Without a
    // limit of 1 to 3 the ceiling is 5.
    if (limitA == 1 || limitB == 1)
        return 2;
    if (limitA == 2 || limitB == 2)
        return 3;
    if (limitA == 3 || limitB == 3)
        return 4;
    return 5;
}

std::optional<std::size_t> PulseTable::Choose(float range, int classCeiling) const
{
    std::optional<std::size_t> best;
    std::optional<std::size_t> fallback;
    int bestClass = -1;
    float bestLength = -1.0f;
    // Also the bound for the fallback: an entry reaching 2000 m or more can't become it.
    float smallestReach = 2000.0f;
    const std::size_t count = EntryCount();
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> entry = Entry(i);
        const int k = PulseClass(entry);
        const float rate = Rate(entry);
        const float length = Length(entry);
        // Once a best entry is found, later ones must beat it in class, or in length at equal
        // class. The rate test also keeps the division below away from zero. Class 2 at rate 10
        // with length 40 gives (0.2 - 0.05) * 750 = 112.5 m.
        if (!(k < classCeiling && rate > 0.0f && (k > bestClass || (k == bestClass && length > bestLength))))
            continue;
        // How far the pulse reaches: its repetition time less its own length,
        // in metres of two-way travel.
        const float reach = static_cast<float>((static_cast<double>(k) / static_cast<double>(rate)
                                                - static_cast<double>(length) * 0.00125) * 750.0);
        if (range > reach) {
            best = i;
            bestClass = k;
            bestLength = length;
        } else if (reach < smallestReach) {
            fallback = i;
            smallestReach = reach;
        }
    }
    // The fallback counts only when the range exceeded no reach at all.
    return best ? best : fallback;
}

} // namespace nerivade
