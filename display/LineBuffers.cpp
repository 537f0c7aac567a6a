/*
 * Keeps returned line buffers in one process-wide list behind a mutex. GiveBack appends at the
 * back; Take searches from the back for an exact length and, when none fits, drops the oldest
 * buffer at the front. Line memory is cleared and freed outside the lock, so threads wait only for
 * short changes to the list.
 */
#include "display/LineBuffers.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace nerivade::LineBuffers {
namespace {

struct Pool {
    std::mutex lock;
    std::vector<std::vector<std::uint8_t>> buffers;
};

// Never destroyed: views may give buffers back from exit handlers.
Pool& Buffers() {
    static Pool* pool = new Pool;
    return *pool;
}

}  // namespace

void GiveBack(std::vector<std::uint8_t>&& bytes) {
    // Moving first leaves the caller's vector empty on every path. As owned outlives the lock, a
    // buffer beyond kKept is freed after release.
    std::vector<std::uint8_t> owned(std::move(bytes));
    bytes.clear();
    if (owned.empty()) {
        return;
    }
    Pool& pool = Buffers();
    std::lock_guard<std::mutex> hold(pool.lock);
    if (pool.buffers.size() < kKept) {
        pool.buffers.push_back(std::move(owned));
    }
}

std::vector<std::uint8_t> Take(std::size_t count, bool& reused) {
    reused = false;
    std::vector<std::uint8_t> taken;
    std::vector<std::uint8_t> dropped;  // freed outside the lock
    {
        Pool& pool = Buffers();
        std::lock_guard<std::mutex> hold(pool.lock);
        auto& buffers = pool.buffers;
        const auto it = std::find_if(buffers.rbegin(), buffers.rend(),
                                     [count](const std::vector<std::uint8_t>& b) { return b.size() == count; });
        if (it != buffers.rend()) {
            taken = std::move(*it);
            // A reverse iterator's base lies one element past it, so one more step gives the match
            // itself.
            buffers.erase(std::next(it).base());
            reused = true;
        } else if (!buffers.empty()) {
            // Buffers of a length no longer asked for make room for new ones.
            dropped = std::move(buffers.front());
            buffers.erase(buffers.begin());
        }
    }
    if (!reused) {
        taken.assign(count, 0);
    }
    return taken;
}

void Clear() {
    // Declared before the lock and so destroyed after it: the buffers are freed with the mutex
    // already released.
    std::vector<std::vector<std::uint8_t>> dropped;
    Pool& pool = Buffers();
    std::lock_guard<std::mutex> hold(pool.lock);
    dropped.swap(pool.buffers);
}

std::size_t Kept() {
    Pool& pool = Buffers();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.buffers.size();
}

}  // namespace nerivade::LineBuffers
