/*
 * Holds one block of a fixed size between two threads: Put overwrites what was not yet taken, and
 * Take hands out a copy and clears only a flag, leaving the bytes in place.
 */
#include "bathymetry/BathyStatusMailbox.h"

namespace nerivade {

BathyStatusMailbox& BathyStatusMailbox::ProcessorStatus()
{
    // Constructed once at the first call, even when two threads arrive together.
    static BathyStatusMailbox box(24);
    return box;
}

BathyStatusMailbox& BathyStatusMailbox::SensorStatistics()
{
    static BathyStatusMailbox box(228);
    return box;
}

void BathyStatusMailbox::SetOpen(bool open)
{
    std::lock_guard<std::mutex> hold(lock_);
    open_ = open;
    if (!open) {
        fresh_ = false;
        block_.clear();
    }
}

bool BathyStatusMailbox::IsOpen() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return open_;
}

bool BathyStatusMailbox::Put(std::span<const std::uint8_t> block)
{
    // size_ is const, so it can be compared before the lock is taken.
    if (block.size() != size_)
        return false;
    std::lock_guard<std::mutex> hold(lock_);
    if (!open_)
        return false;
    block_.assign(block.begin(), block.end());
    fresh_ = true;
    return true;
}

std::optional<std::vector<std::uint8_t>> BathyStatusMailbox::Take()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!fresh_)
        return std::nullopt;
    fresh_ = false;
    return block_;
}

} // namespace nerivade
