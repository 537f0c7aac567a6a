#pragma once
// Byte buffers of display lines handed back by the views that kept them, for
// the display processing to fill again. A new line needs two buffers per side
// and ping; allocating and clearing them anew each time costs the processing
// more than filling them. Shared by all threads; holds a few buffers at most.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nerivade::LineBuffers {

// The display gives back once a tick, two buffers per line: at 30 pings a
// second of a dual-frequency side-scan that is about 24, so a tick's worth
// and more are kept (under 1 MB for lines of 16,384 samples).
inline constexpr std::size_t kKept = 48;

// Keeps the buffer for a later Take (an empty one, or one beyond the few
// kept, is simply freed).
void GiveBack(std::vector<std::uint8_t>&& bytes);
// A buffer of `count` bytes: one given back, holding what it last held
// (`reused` true), else a new one cleared to 0.
std::vector<std::uint8_t> Take(std::size_t count, bool& reused);
// Frees every buffer kept.
void Clear();
std::size_t Kept();

}  // namespace nerivade::LineBuffers
