#pragma once
// The placement record of a window, as stored in settings files: eleven
// integers (length 44, flags, show command, minimised and maximised
// positions, normal rectangle). Frames and dialogs read and set it the same
// way: the normal rectangle is the window's restored position and size, and a
// record whose length is not 44 is refused.

#include "platform/draw/Geometry.h"

namespace platform::ui {

struct WindowPlacement {
  int length = 44;
  int flags = 0;
  int showCmd = 1;
  platform::draw::Point ptMinPosition{-1, -1};
  platform::draw::Point ptMaxPosition{-1, -1};
  platform::draw::Rect rcNormalPosition;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

}  // namespace platform::ui
