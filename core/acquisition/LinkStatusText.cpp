/*
 * Formats the counter line of both links and derives the clock correction from a sync error.
 */
#include "core/acquisition/LinkStatusText.h"

#include "core/FormatText.h"
#include "core/acquisition/NetworkLinks.h"

#include <cstdlib>

namespace vantu {

std::string LinkCounterText(const NetworkStatus& s)
{
    const auto& c = s.command;
    const auto& d = s.data;
    return nerivade::FormatText("Cmd:(X=%d R=%d C=%d L=%d) Data:(X=%d R=%d C=%d L=%d)", c.messagesSent,
                                c.messagesReceived, c.connectionCounter, c.idleTicks, d.messagesSent,
                                d.messagesReceived, d.connectionCounter, d.idleTicks);
}

std::optional<std::int32_t> TimeSyncCorrection(std::int32_t syncError)
{
    constexpr std::int32_t largest = 400;
    // Division drops the fraction: 807 gives -100, which is returned, 3200 gives -400 and so none,
    // and 7 gives 0, still a value.
    const std::int32_t b = -(syncError / 8);
    if (std::abs(b) < largest)
        return b;
    return std::nullopt;
}

} // namespace vantu
