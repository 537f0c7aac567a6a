/*
 * Holds the table of link counters and copies one link's counters out for display. Each word is
 * loaded separately, so a copy made while the link runs can mix values of slightly different
 * moments.
 */
#include "core/acquisition/LinkStatistics.h"

#include <array>

namespace vantu {

LinkStatistics::Words LinkStatistics::GetWords() const
{
    Words w;
    w.connectionCounter = connectionCounter.load();
    w.messagesReceived = messagesIn.load();
    w.messagesSent = messagesOut.load();
    w.idleTicks = idleTicks.load();
    w.clockSetWord = timeSyncCode.load();
    w.timeDifferenceWord = timeDifferenceWord.load();
    w.replyDelay = replyDelay.load();
    return w;
}

void LinkStatistics::ResetForNewLink()
{
    nerivade::LinkStatistics::ResetForNewLink();
    // replyDelay is not cleared here and keeps its last value.
    idleTicks = 0;
    timeDifferenceWord = 0;
}

LinkStatistics& LinkStatisticsSlot(int slot)
{
    static std::array<LinkStatistics, LinkStatistics::SlotCount> table;
    if (slot < 0 || slot >= LinkStatistics::SlotCount)
        slot = 0;
    return table[static_cast<std::size_t>(slot)];
}

} // namespace vantu
