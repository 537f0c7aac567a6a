/*
 * Holds spin steps back until they pause: Step arms the wait, Due ends it and Typed cancels it.
 */
#include "controlpages/DeferredPowerLevel.h"

#include <algorithm>

namespace nerivade {

float DeferredPowerLevel::Step(int direction, std::uint32_t now)
{
    if (direction == 0)
        return own_;
    own_ = std::clamp(own_ + static_cast<float>(direction > 0 ? 1 : -1), Lowest, Highest);
    lastStep_ = now;
    waiting_ = true;
    return own_;
}

void DeferredPowerLevel::Typed(float value)
{
    own_ = value;
    waiting_ = false;
}

std::optional<float> DeferredPowerLevel::Due(float live, std::uint32_t now)
{
    if (!waiting_) {
        own_ = live;
        return std::nullopt;
    }
    // Exactly 1000 ms still waits, and each further step restarts the count.
    if (static_cast<std::uint32_t>(now - lastStep_) <= QuietMs)
        return std::nullopt;
    waiting_ = false;
    lastStep_ = now;
    // Steps that end at the live level, such as 50 to 51 and back, store nothing.
    if (own_ == live)
        return std::nullopt;
    return own_;
}

}  // namespace nerivade
