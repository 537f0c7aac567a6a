#pragma once
// The work area (the screen less its task bars) that a window lies on.

#include "platform/draw/Geometry.h"

namespace platform::ui {

class Window;

// The work area of the screen the window is on, or of the primary screen;
// empty without a screen.
platform::draw::Rect WorkAreaOf(const Window& window);

}  // namespace platform::ui
