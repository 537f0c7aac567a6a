#pragma once
// The network page's clock-offset display: a switch the operator sets, and
// the offsets (ms) between each channel's ping time and this computer's
// clock, which the status processing fills while the switch is on.

#include <array>
#include <atomic>

namespace subbottom {

constexpr int LatencyChannels = 63;

std::atomic<int>& ShowLatencyFlag();
std::array<std::atomic<int>, LatencyChannels>& ClockOffsetsMs();

} // namespace subbottom
