/*
 * Holds the links' counters in one fixed table and keeps the connection state in the parity of a
 * counter, which steps by one at each change of state.
 */
#include "core/LinkStatistics.h"

#include <array>

namespace nerivade {

LinkStatistics::Values LinkStatistics::Snapshot() const
{
    Values v;
    v.connectionCounter = connectionCounter.load();
    v.messagesIn = messagesIn.load();
    v.messagesOut = messagesOut.load();
    v.timeSyncCode = timeSyncCode.load();
    return v;
}

void LinkStatistics::ResetForNewLink()
{
    messagesIn = 0;
    messagesOut = 0;
    timeSyncCode = 0;
    MarkDisconnected();
}

void LinkStatistics::MarkConnected()
{
    // A counter of 4 becomes 5, and 5 stays 5, so a repeated call does not look like another
    // connection. Load and store are separate steps, which relies on a single writing thread.
    std::int32_t c = connectionCounter.load();
    if ((c & 1) == 0)
        connectionCounter.store(c + 1);
}

void LinkStatistics::MarkDisconnected()
{
    std::int32_t c = connectionCounter.load();
    if ((c & 1) != 0)
        connectionCounter.store(c + 1);
}

LinkStatistics& LinkStatisticsSlot(int slot)
{
    static std::array<LinkStatistics, LinkStatistics::SlotCount> table;
    if (slot < 0 || slot >= LinkStatistics::SlotCount)
        slot = 0;
    return table[static_cast<std::size_t>(slot)];
}

} // namespace nerivade
