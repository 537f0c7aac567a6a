/*
 * Take posts a due result at once or files it in the sorted table, then drains the table from the
 * front until its lowest result is no longer due; last_ and pair_ together decide what is due.
 */
#include "bathymetry/PendingResults.h"

#include <algorithm>

namespace nerivade {

void PendingResults::Clear()
{
    slots_.clear();
    slots_.reserve(kSlots);
    // last_ + 1 wraps to 0 from here, which makes sequence 0 the first one due.
    last_ = 0xFFFFFFFFu;
    pair_ = false;
}

bool PendingResults::InsertPendingResult(std::uint32_t sequence, Result&& result)
{
    if (slots_.size() >= kSlots) {
        ++dropped_;
        return false;
    }
    // After the waiting results of the same sequence: arrival order is kept.
    const auto at = std::upper_bound(slots_.begin(), slots_.end(), sequence,
                                     [](std::uint32_t s, const auto& slot) { return s < slot.first; });
    slots_.insert(at, {sequence, std::move(result)});
    return true;
}

bool PendingResults::TakeNextPendingResult(Result& out)
{
    if (slots_.empty()) {
        return false;
    }
    const std::uint32_t s = slots_.front().first;
    if (s == last_ && pair_) {
        pair_ = false;
    } else if (s == last_ + 1 && !pair_) {
        pair_ = true;
    } else if (slots_.size() >= kSlots - 1) {
        // Forced out of turn: if 10 is lowest, it counts as the first of its pair and a second 10
        // is due next.
        pair_ = true;
    } else {
        return false;
    }
    last_ = s;
    out = std::move(slots_.front().second);
    slots_.erase(slots_.begin());
    return true;
}

void PendingResults::Take(std::uint32_t sequence, Result&& result, const Post& post)
{
    if (sequence == last_ && pair_) {
        pair_ = false;
        post(std::move(result));
    } else if (sequence == last_ + 1 && !pair_) {
        pair_ = true;
        last_ = sequence;
        post(std::move(result));
    } else {
        InsertPendingResult(sequence, std::move(result));
    }
    Result next;
    // One result can release several: after 4, 4 with 6, 6 waiting, the second 5 lets both go.
    while (TakeNextPendingResult(next)) {
        post(std::move(next));
    }
}

} // namespace nerivade
