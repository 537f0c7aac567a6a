#pragma once
// The counters of one of Vantu's sonar links: the core's counters (connection
// counter, messages received and sent, and the clock-set word as the core's
// time-sync code) and three more words of Vantu's time synchronisation.
// Written by the select thread, read by the user interface.

#include "core/LinkStatistics.h"

#include <atomic>
#include <cstdint>

namespace vantu {

class LinkStatistics : public nerivade::LinkStatistics {
public:
    // The seven words in the order the status displays show them.
    struct Words {
        std::int32_t connectionCounter = 0; // odd while connected
        std::int32_t messagesReceived = 0;
        std::int32_t messagesSent = 0;
        std::int32_t idleTicks = 0;          // modulo 64
        std::int32_t clockSetWord = 0;       // 8 x ms + 4 after a set, + 1 after a correction
        std::int32_t timeDifferenceWord = 0; // 8 x (sonar - own, ms) + 1
        std::int32_t replyDelay = 0;         // ms of the last time request
    };

    static constexpr int SlotCount = 4; // slot 0 command link, slot 1 data link

    std::atomic<std::int32_t> idleTicks{0};
    std::atomic<std::int32_t> timeDifferenceWord{0};
    std::atomic<std::int32_t> replyDelay{0};

    Words GetWords() const;
    // Words 2 to 6 to 0 and the connection counter even, as a new link does.
    void ResetForNewLink();
};

// Vantu's table of link statistics; slot is 0 … 3 (others are taken as 0).
LinkStatistics& LinkStatisticsSlot(int slot);

} // namespace vantu
