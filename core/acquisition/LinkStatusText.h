#pragma once
// What the network pages of both programs show of the sonar links: the
// counter line of both links, and the one-shot clock correction that
// follows a "Set Time" once the command link's sync error moved.

#include <cstdint>
#include <optional>
#include <string>

namespace vantu {

struct NetworkStatus;

// "Cmd:(X=%d R=%d C=%d L=%d) Data:(X=%d R=%d C=%d L=%d)".
std::string LinkCounterText(const NetworkStatus& status);
// -(sync error / 8) ms when it is below 400 ms in size, else none.
std::optional<std::int32_t> TimeSyncCorrection(std::int32_t syncError);

} // namespace vantu
