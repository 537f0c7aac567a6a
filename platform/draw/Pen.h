#pragma once
// A pen: style, width in pixels and colour. A one-pixel pen draws exact
// pixels (the end point of a line excluded); wider pens draw round-ended
// strokes centred on the line.

#include "platform/draw/Colour.h"

namespace platform::draw {

enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
             PS_INSIDEFRAME = 6 };
enum : int { WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8 };

class Pen {
 public:
  Pen() = default;  // the default pen: solid, one pixel, black
  Pen(int style, int width, COLORREF colour)
      : style_(style < PS_SOLID || style > PS_INSIDEFRAME ? PS_SOLID : style), width_(width < 1 ? 1 : width),
        colour_(colour & 0x00FFFFFF) {}

  int Style() const { return style_; }
  int Width() const { return width_; }
  COLORREF Colour() const { return colour_; }
  bool IsNull() const { return style_ == PS_NULL; }

  // WHITE_PEN, BLACK_PEN or NULL_PEN; anything else gives the black pen.
  static Pen Stock(int which) {
    if (which == WHITE_PEN) return Pen(PS_SOLID, 1, RGB(255, 255, 255));
    if (which == NULL_PEN) return Pen(PS_NULL, 1, 0);
    return Pen{};
  }
  friend bool operator==(const Pen&, const Pen&) = default;

 private:
  int style_ = PS_SOLID;
  int width_ = 1;
  COLORREF colour_ = 0;
};

}  // namespace platform::draw
