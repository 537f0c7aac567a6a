#pragma once
// The system colours by index. The window framework loads them from the
// desktop's palette at start-up and again when the desktop changes them; each
// change raises the generation, so a view that caches colours compares the
// generation (or the colours themselves) on its timer and redraws. Any thread
// may read them.

#include <cstdint>
#include <span>

#include "platform/draw/Colour.h"

namespace platform::draw {

enum : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_3DFACE = COLOR_BTNFACE,
  COLOR_3DSHADOW = COLOR_BTNSHADOW,
  COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT,
  kSystemColourCount = 25,
};

// The colour of an index; an unknown index gives black.
COLORREF GetSysColor(int index);
// Sets several colours at once (the lists pair up; extra entries of the longer
// are ignored, unknown indexes skipped) and raises the generation once when any
// colour really changed.
void SetSysColors(std::span<const int> indexes, std::span<const COLORREF> colours);
// Back to the built-in scheme (tests, and a desktop without a palette).
void ResetSysColors();
std::uint32_t GetSysColorGeneration();

}  // namespace platform::draw
