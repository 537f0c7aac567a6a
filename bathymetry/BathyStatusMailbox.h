#pragma once
// The latest block of one kind that the processor link's reader thread hands
// to a window: the results window's processor status (24 bytes) and the
// auxiliary sensors dialog's statistics (228 bytes). The reader puts, the
// window takes on the user-interface thread; both under the box's lock, so a
// window never sees half a block. Only the latest block is kept, and only
// while a window has declared itself open; a block arriving while none is
// open is dropped.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace nerivade {

class BathyStatusMailbox {
public:
    explicit BathyStatusMailbox(std::size_t size) : size_(size) {}

    // The two boxes of the program.
    static BathyStatusMailbox& ProcessorStatus();
    static BathyStatusMailbox& SensorStatistics();

    // The window that reads the box opens or closes; closing drops what waits.
    void SetOpen(bool open);
    bool IsOpen() const;
    // False (dropped) when no window is open or the block has another size.
    bool Put(std::span<const std::uint8_t> block);
    // The block that arrived since the last take, if any.
    std::optional<std::vector<std::uint8_t>> Take();

private:
    const std::size_t size_;
    mutable std::mutex lock_;
    bool open_ = false;
    bool fresh_ = false;
    std::vector<std::uint8_t> block_;
};

} // namespace nerivade
