#pragma once
// The loudspeaker beep: a tone of the frequency for the duration, returning
// when the tone ends (the callers pace their alarms by it). Tests install a
// handler that records the tones instead.

#include <functional>

namespace platform::process {

void Beep(int frequencyHz, int durationMs);

using BeepHandler = std::function<void(int frequencyHz, int durationMs)>;
// Returns the handler in force before; an empty one restores the speaker.
BeepHandler SetBeepHandler(BeepHandler handler);

}  // namespace platform::process
