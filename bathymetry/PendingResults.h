#pragma once
// Puts the bathymetry results of the processing program back in order. They
// come in pairs (port and starboard) sharing one sequence number; a result is
// due when it is the second of the pair last posted or the first of the next
// sequence. Early results wait, sorted, in at most 32 places; when 31 wait,
// the lowest is posted anyway and order continues from it, so a gap in the
// sequence never holds results back for long. A result that finds the table
// full is dropped and counted. Owned by the data reader thread alone.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace nerivade {

class PendingResults {
public:
    static constexpr std::size_t kSlots = 32;
    using Result = std::vector<std::uint8_t>;
    using Post = std::function<void(Result&&)>;

    PendingResults() { Clear(); }
    // Empties the table; the last sequence becomes -1 (as unsigned), the pair flag clear.
    void Clear();
    // Takes one result of sequence s and posts, in order, every result now due.
    void Take(std::uint32_t sequence, Result&& result, const Post& post);

    bool InsertPendingResult(std::uint32_t sequence, Result&& result);
    bool TakeNextPendingResult(Result& out);

    std::size_t Waiting() const { return slots_.size(); }
    std::uint32_t LastSequence() const { return last_; }
    bool PairFlag() const { return pair_; }
    std::uint64_t Dropped() const { return dropped_; }

private:
    std::vector<std::pair<std::uint32_t, Result>> slots_;
    std::uint32_t last_ = 0xFFFFFFFFu;
    bool pair_ = false;
    std::uint64_t dropped_ = 0;
};

} // namespace nerivade
