#pragma once
// A brush: solid colour, hatch in a colour (the gaps take the background
// colour in opaque mode and stay untouched in transparent mode), a pattern
// tiled from a bitmap (aligned to the bitmap's origin; a monochrome pattern
// takes the text colour for 0 bits and the background colour for 1 bits), or
// the hollow brush that fills nothing.

#include <memory>

#include "platform/draw/Bitmap.h"
#include "platform/draw/Colour.h"

namespace platform::draw {

enum : int { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = BS_NULL, BS_HATCHED = 2, BS_PATTERN = 3 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
             HS_DIAGCROSS = 5 };
enum : int { WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
             NULL_BRUSH = 5, HOLLOW_BRUSH = NULL_BRUSH };

class Brush {
 public:
  Brush() = default;  // the default brush: solid white
  static Brush Solid(COLORREF colour) { return Brush(BS_SOLID, colour, 0, nullptr); }
  static Brush Hatch(int hatch, COLORREF colour) {
    return Brush(BS_HATCHED, colour, hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS ? HS_HORIZONTAL : hatch, nullptr);
  }
  // The pattern is copied; a null bitmap gives the hollow brush.
  static Brush Pattern(const Bitmap& pattern) {
    if (pattern.IsNull()) return Null();
    return Brush(BS_PATTERN, 0, 0, std::make_shared<const Bitmap>(pattern));
  }
  static Brush Null() { return Brush(BS_NULL, 0, 0, nullptr); }
  static Brush Stock(int which) {
    switch (which) {
      case LTGRAY_BRUSH: return Solid(RGB(192, 192, 192));
      case GRAY_BRUSH: return Solid(RGB(128, 128, 128));
      case DKGRAY_BRUSH: return Solid(RGB(64, 64, 64));
      case BLACK_BRUSH: return Solid(RGB(0, 0, 0));
      case NULL_BRUSH: return Null();
      default: return Brush{};
    }
  }

  int Style() const { return style_; }
  COLORREF Colour() const { return colour_; }
  int HatchStyle() const { return hatch_; }
  const Bitmap* PatternBitmap() const { return pattern_.get(); }
  bool IsNull() const { return style_ == BS_NULL; }

  // Whether the hatch covers a pixel (8 × 8 cell anchored at the origin).
  static bool HatchCovers(int hatch, int x, int y) {
    const int px = x & 7, py = y & 7;
    switch (hatch) {
      case HS_HORIZONTAL: return py == 7;
      case HS_VERTICAL: return px == 7;
      case HS_FDIAGONAL: return px == py;
      case HS_BDIAGONAL: return px + py == 7;
      case HS_CROSS: return px == 7 || py == 7;
      case HS_DIAGCROSS: return px == py || px + py == 7;
      default: return false;
    }
  }

 private:
  Brush(int style, COLORREF colour, int hatch, std::shared_ptr<const Bitmap> pattern)
      : style_(style), colour_(colour & 0x00FFFFFF), hatch_(hatch), pattern_(std::move(pattern)) {}
  int style_ = BS_SOLID;
  COLORREF colour_ = RGB(255, 255, 255);
  int hatch_ = 0;
  std::shared_ptr<const Bitmap> pattern_;
};

}  // namespace platform::draw
