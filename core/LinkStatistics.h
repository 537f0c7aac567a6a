#pragma once
// Counters of one link to the sonar electronics. The select thread writes
// them while the user interface reads them, so each field is atomic; a
// consistent-enough copy for display is taken with Snapshot().

#include <atomic>
#include <cstdint>

namespace nerivade {

class LinkStatistics {
public:
    // A plain copy of the counters, as GetLinkState hands them out.
    struct Values {
        std::int32_t connectionCounter = 0; // odd while connected
        std::int32_t messagesIn = 0;
        std::int32_t messagesOut = 0;
        std::int32_t timeSyncCode = 0;      // milliseconds * 8 + event code
    };

    static constexpr int SlotCount = 4; // slot 0 command link, slot 1 data link

    std::atomic<std::int32_t> connectionCounter{0};
    std::atomic<std::int32_t> messagesIn{0};
    std::atomic<std::int32_t> messagesOut{0};
    std::atomic<std::int32_t> timeSyncCode{0};

    Values Snapshot() const;

    // Zero the message counts and the time-sync code and make the connection
    // counter even (not connected), as a new link does with its slot.
    void ResetForNewLink();

    // Make the counter odd (connected) or even (not connected), adding 1 when
    // it must change.
    void MarkConnected();
    void MarkDisconnected();
};

// The global table of link statistics; slot is 0 … SlotCount-1.
LinkStatistics& LinkStatisticsSlot(int slot);

} // namespace nerivade
