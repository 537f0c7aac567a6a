#pragma once
// Drawing text needs the toolkit's application object (it owns the fonts).
// Programs with windows have one; a tool that only draws into bitmaps (a
// batch converter, a fuzz target) calls this once first.

namespace platform::draw {

// Makes the toolkit's application object on the offscreen platform when the
// process has none yet; it lasts until the process ends. Not thread-safe:
// call it from the thread that draws, before any drawing.
void StartOffscreenDrawing();

}  // namespace platform::draw
