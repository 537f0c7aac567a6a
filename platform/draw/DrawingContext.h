#pragma once
// A drawing context over a memory bitmap: the pen, brush, font, colours and
// modes every drawing call uses, and the calls themselves. Views and printouts
// draw into their bitmap through a context; the window framework copies the
// bitmap to the screen.
//
//   Bitmap image(width, height);
//   DrawingContext dc(image);
//   dc.FillSolidRect(Rect{0, 0, width, height}, RGB(223, 223, 223));
//   dc.SelectPen(Pen(PS_DOT, 1, RGB(0, 0, 255)));
//   dc.MoveTo(0, 20);
//   dc.LineTo(width, 20);                  // the end point itself stays undrawn
//   dc.SetTextAlign(TA_RIGHT | TA_TOP);
//   dc.SetBkMode(TRANSPARENT);
//   dc.TextOut(width - 2, 2, "100 m");     // x is the right edge
//   dc.ScrollRect(Rect{0, 17, width, height}, 0, 1);   // waterfall: one line down
//   dc.DrawIndexedRow(0, 17, samples, count, palette);
//
// Everything is clipped to the selected bitmap; with no bitmap selected every
// call does nothing. One-pixel pens, rectangles, fills, blits, rows and scrolls
// give exact pixels; ellipses, wide pens and text go through Qt's raster
// painter without anti-aliasing. A context is used by one thread at a time.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Colour.h"
#include "platform/draw/Font.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Pen.h"

namespace platform::draw {

// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// Text alignment: one horizontal and one vertical flag.
enum : unsigned { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24 };
// Text formats of DrawText.
enum : unsigned { DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
                  DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000 };
// Raster operations of the blits.
enum : std::uint32_t { SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                       NOTSRCCOPY = 0x00330008, DSTINVERT = 0x00550009, PATCOPY = 0x00F00021,
                       BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062 };

class DrawingContext {
 public:
  DrawingContext() = default;
  explicit DrawingContext(Bitmap& bitmap) : bitmap_(&bitmap) {}
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

  // Selections return what was selected before.
  Bitmap* SelectBitmap(Bitmap* bitmap);
  Bitmap* GetBitmap() const { return bitmap_; }
  Pen SelectPen(const Pen& pen);
  Brush SelectBrush(const Brush& brush);
  Font SelectFont(const Font& font);
  const Pen& GetPen() const { return pen_; }
  const Brush& GetBrush() const { return brush_; }
  const Font& GetFont() const { return font_; }

  COLORREF SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const { return textColour_; }
  COLORREF SetBkColor(COLORREF colour);
  COLORREF GetBkColor() const { return bkColour_; }
  int SetBkMode(int mode);
  int GetBkMode() const { return bkMode_; }
  unsigned SetTextAlign(unsigned align);
  unsigned GetTextAlign() const { return textAlign_; }

  // Lines with the pen, from the current position; the end point is not drawn.
  Point MoveTo(int x, int y);
  Point GetCurrentPosition() const { return position_; }
  void LineTo(int x, int y);
  // Lines through the points; the current position is neither used nor moved.
  void Polyline(std::span<const Point> points);

  // Outline with the pen, inside with the brush. The rectangle covers
  // left..right-1 and top..bottom-1; with the null pen the filled area loses
  // its last column and row.
  void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const Rect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void Ellipse(int left, int top, int right, int bottom);
  void Ellipse(const Rect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
  // Fills with a brush, ignoring the pen.
  void FillRect(const Rect& r, const Brush& brush);
  void FillSolidRect(const Rect& r, COLORREF colour);
  // A one-pixel border drawn with a brush.
  void FrameRect(const Rect& r, const Brush& brush);
  // Inverts every colour inside the rectangle.
  void InvertRect(const Rect& r);
  // A dotted rectangle drawn by inverting pixels; drawing it again removes it.
  void DrawFocusRect(const Rect& r);

  // Returns the colour actually stored (nearest the bitmap can hold), or
  // CLR_INVALID outside the bitmap.
  COLORREF SetPixel(int x, int y, COLORREF colour);
  COLORREF GetPixel(int x, int y) const;

  // Text with the font and text colour at (x, y), aligned by the text
  // alignment; in opaque mode the text box is first filled with the
  // background colour.
  void TextOut(int x, int y, std::string_view text);
  // Text laid out in a rectangle; returns the height of the text. With
  // DT_CALCRECT nothing is drawn and the rectangle's right and bottom edges
  // are set to what the text needs. "&x" shows x (and "&&" an ampersand)
  // unless DT_NOPREFIX.
  int DrawText(std::string_view text, Rect& r, unsigned format);
  Size GetTextExtent(std::string_view text) const;
  TextMetrics GetTextMetrics() const;

  // Copies a rectangle of another context's bitmap (or of a bitmap) to
  // (x, y). Colour reaches a monochrome bitmap as white where it equals the
  // source context's background colour and black elsewhere; a monochrome
  // source reaches a colour bitmap as this context's text colour for 0 bits
  // and background colour for 1 bits. Overlapping copies within one bitmap
  // are safe.
  void BitBlt(int x, int y, int width, int height, const DrawingContext& source, int sx, int sy,
              std::uint32_t rop = SRCCOPY);
  void BitBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy,
              std::uint32_t rop = SRCCOPY);
  // Scales by dropping or repeating pixels. A negative width or height on one
  // side mirrors the picture (the rectangle then runs leftwards or upwards
  // from its origin).
  void StretchBlt(int x, int y, int width, int height, const DrawingContext& source, int sx, int sy, int sWidth,
                  int sHeight, std::uint32_t rop = SRCCOPY);
  void StretchBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy, int sWidth,
                  int sHeight, std::uint32_t rop = SRCCOPY);
  // Copies every source pixel except those of the key colour.
  void TransparentBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy, COLORREF key);

  // 8-bit sample values drawn through a 256-entry colour table: a row of
  // count pixels starting at (x, y), running leftwards from x when mirrored
  // (values[0] at x); a column running down from (x, y) with step bytes
  // between values (a column buffer of 32-bit entries has step 4); and a
  // block of width × height values, stride bytes apart, top row first.
  void DrawIndexedRow(int x, int y, const std::uint8_t* values, int count, const ColourTable& table,
                      bool mirrored = false);
  void DrawIndexedColumn(int x, int y, const std::uint8_t* values, int count, const ColourTable& table,
                         int step = 1);
  void DrawIndexedBlock(int x, int y, int width, int height, const std::uint8_t* values, int stride,
                        const ColourTable& table);

  // Moves the pixels of a rectangle by (dx, dy) within it: what leaves the
  // rectangle is dropped, and the uncovered strip keeps its old pixels for
  // the caller to draw over.
  void ScrollRect(const Rect& r, int dx, int dy);

 private:
  void Plot(int x, int y, COLORREF colour);
  void FillSpan(int x0, int x1, int y, const Brush& brush);
  void StyledLine(Point from, Point to);
  void WideLine(Point from, Point to);
  void Blit(int x, int y, int width, int height, const Bitmap& source, COLORREF sourceBk, int sx, int sy, int sWidth,
            int sHeight, std::uint32_t rop, const COLORREF* key);

  Bitmap* bitmap_ = nullptr;
  Pen pen_;
  Brush brush_;
  Font font_;
  COLORREF textColour_ = RGB(0, 0, 0);
  COLORREF bkColour_ = RGB(255, 255, 255);
  int bkMode_ = OPAQUE;
  unsigned textAlign_ = TA_LEFT | TA_TOP;
  Point position_;
  int styleStep_ = 0;  // where the pen's dash pattern has got to
};

}  // namespace platform::draw
