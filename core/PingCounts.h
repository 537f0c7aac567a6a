#pragma once
// How many pings reached the display and the recorder, for the soak script
// (each program writes them to a counts file when asked, see
// platform/ui/CountsFile.h). A line is counted where it is handed to a
// waterfall or profile view, a data message where it was written whole to a
// record file. A ping is one line or message per channel, so a stage counts
// lines per channel key, and its ping count is the fewest of any key that had
// one: a ping lost on one channel is lost.
//
// Counting is one relaxed atomic addition; any thread may count.

#include <cstdint>
#include <string>

namespace nerivade {

enum class PingStage { Shown, Recorded };

inline constexpr int PingCountKeys = 2048;

// Counts one line (one channel of a ping); a key outside 0 … PingCountKeys-1
// is not counted.
void CountPing(PingStage stage, int key);
// The key of a data message of `subsystem` and `channel`.
constexpr int PingCountKey(int subsystem, int channel) { return subsystem * 8 + (channel & 7); }

// The pings of a stage: the fewest lines of any key that had one (0 when none had).
std::uint64_t PingsCounted(PingStage stage);
// "shown <pings>", "recorded <pings>", then each stage's keys as "<key>:<lines>".
std::string PingCountsText();

} // namespace nerivade
