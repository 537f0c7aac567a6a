#pragma once
// Colours as the system stores them: a 32-bit value 0x00BBGGRR, built with
// RGB(r, g, b); colour-table entries in blue, green, red, reserved order; and
// the 256-entry tables through which 8-bit sample values become colours.

#include <array>
#include <cstdint>

namespace platform::draw {

using COLORREF = std::uint32_t;
// What a pixel read outside the bitmap answers.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// One colour-table entry, in the byte order of device-independent bitmaps.
struct RgbQuad {
  std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
  friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};
static_assert(sizeof(RgbQuad) == 4);

constexpr RgbQuad ToQuad(COLORREF c) {
  return RgbQuad{static_cast<std::uint8_t>(GetBValue(c)), static_cast<std::uint8_t>(GetGValue(c)),
                 static_cast<std::uint8_t>(GetRValue(c)), 0};
}
constexpr COLORREF FromQuad(RgbQuad q) { return RGB(q.red, q.green, q.blue); }

using ColourTable = std::array<RgbQuad, 256>;

// Entry i = (i, i, i): the table a waterfall shows before a palette is loaded.
ColourTable GreyRamp();

}  // namespace platform::draw
