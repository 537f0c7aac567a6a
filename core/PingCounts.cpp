/*
 * Counts lines per stage and key in two fixed arrays of atomics and reduces each stage to its
 * lowest non-zero count. Readers take no lock and do not hold up the counting threads, so figures
 * read while counting goes on may differ slightly from key to key.
 */
#include "core/PingCounts.h"

#include <array>
#include <atomic>
#include <limits>

namespace nerivade {
namespace {

using Lines = std::array<std::atomic<std::uint64_t>, PingCountKeys>;

Lines& LinesOf(PingStage stage)
{
    static Lines shown{};
    static Lines recorded{};
    return stage == PingStage::Shown ? shown : recorded;
}

// Indexed by the numeric value of PingStage, so the order must follow the enumerators.
constexpr const char* kStageNames[] = {"shown", "recorded"};

} // namespace

void CountPing(PingStage stage, int key)
{
    if (key < 0 || key >= PingCountKeys)
        return;
    LinesOf(stage)[static_cast<std::size_t>(key)].fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t PingsCounted(PingStage stage)
{
    // The maximum also marks that no key had a line. Counts of 7, 0 and 5 give 5, as a key at 0 is
    // taken as unused.
    std::uint64_t fewest = std::numeric_limits<std::uint64_t>::max();
    for (const auto& n : LinesOf(stage)) {
        const std::uint64_t v = n.load(std::memory_order_relaxed);
        if (v > 0 && v < fewest)
            fewest = v;
    }
    return fewest == std::numeric_limits<std::uint64_t>::max() ? 0 : fewest;
}

std::string PingCountsText()
{
    std::string text;
    const PingStage stages[] = {PingStage::Shown, PingStage::Recorded};
    for (PingStage stage : stages)
        text += std::string(kStageNames[static_cast<int>(stage)]) + " " + std::to_string(PingsCounted(stage)) + "\n";
    for (PingStage stage : stages) {
        text += std::string(kStageNames[static_cast<int>(stage)]) + " by key";
        const Lines& lines = LinesOf(stage);
        for (std::size_t key = 0; key < lines.size(); ++key)
            if (const std::uint64_t v = lines[key].load(std::memory_order_relaxed); v > 0)
                text += " " + std::to_string(key) + ":" + std::to_string(v);
        text += "\n";
    }
    return text;
}

} // namespace nerivade
