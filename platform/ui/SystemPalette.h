#pragma once
// Keeps the system colours of the drawing surface in step with the desktop:
// loaded from the application palette when the first frame is built and again
// whenever the desktop changes the palette (which raises their generation).

namespace platform::ui {

// Loads the colours now and watches for changes; safe to call repeatedly.
void WatchSystemColours();

}  // namespace platform::ui
