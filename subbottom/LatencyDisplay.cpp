/*
 * Keeps both values in function-local statics, built zeroed on the first call, whichever file
 * makes it.
 */
#include "subbottom/LatencyDisplay.h"

namespace subbottom {

std::atomic<int>& ShowLatencyFlag()
{
    static std::atomic<int> flag{0};
    return flag;
}

std::array<std::atomic<int>, LatencyChannels>& ClockOffsetsMs()
{
    static std::array<std::atomic<int>, LatencyChannels> offsets{};
    return offsets;
}

} // namespace subbottom
