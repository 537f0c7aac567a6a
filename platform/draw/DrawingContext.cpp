/*
 * Draws lines, shapes, text and bitmap copies into the selected bitmap, using a pen, brush, font,
 * colours and modes that stay in force until replaced. Thin lines, fills, inversions and copies
 * write stored pixel values directly, while wide lines, ellipses and text are painted by Qt
 * through a short-lived Canvas. For indexed and monochrome bitmaps the Canvas works on a copy
 * taken when it opens, so direct writes belong before it opens or after it closes. Public methods
 * test for a missing bitmap before they call helpers such as Plot, FillSpan and WideLine, which do
 * not. Rectangles include their left and top edges and exclude right and bottom.
 */
#include "platform/draw/DrawingContext.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/draw/BitmapImage.h"
#include "platform/draw/FontImpl.h"

namespace platform::draw {
namespace {

// Qt paints 32-bit images only; an indexed or monochrome bitmap is painted
// through a 32-bit copy whose changed pixels go back, mapped to the nearest
// colour the bitmap holds, when the canvas closes.
class Canvas {
 public:
  explicit Canvas(Bitmap& bitmap) : bitmap_(bitmap) {
    if (bitmap.Format() == BitmapFormat::Rgb32) {
      // The bitmap is not const here, so this picks the writable view and Qt paints straight into
      // its pixels. A view over const data would detach at the first stroke and the drawing would
      // never arrive.
      image_ = ImageView(bitmap);
    } else {
      before_ = ImageView(bitmap).convertToFormat(QImage::Format_RGB32);
      // A deep copy, so that painting leaves before_ as the record of what each pixel was.
      image_ = before_.copy();
    }
    painter_.emplace(&image_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
    painter_->setBrushOrigin(0, 0);
  }
  ~Canvas() {
    // Painting has to end before the pixels are read back and before image_ is destroyed.
    painter_.reset();
    if (bitmap_.Format() == BitmapFormat::Rgb32) return;
    // Converted pixels have a zero top byte, so this start value matches none of them and the
    // first changed pixel gets a real lookup. After that, runs of one colour skip the search
    // through the 256 entries.
    COLORREF lastColour = CLR_INVALID;
    std::uint32_t lastRaw = 0;
    for (int y = 0; y < image_.height(); ++y) {
      const auto* now = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
      const auto* was = reinterpret_cast<const QRgb*>(before_.constScanLine(y));
      for (int x = 0; x < image_.width(); ++x) {
        // Untouched pixels are not mapped again. With two equal colours in the table, a round trip
        // could otherwise change an index that nobody painted.
        if (now[x] == was[x]) continue;
        const COLORREF c = FromPixel(now[x]);
        if (c != lastColour) lastColour = c, lastRaw = bitmap_.RawFor(c);
        bitmap_.SetRaw(x, y, lastRaw);
      }
    }
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  QPainter& Painter() { return *painter_; }

 private:
  Bitmap& bitmap_;
  QImage before_;
  QImage image_;
  std::optional<QPainter> painter_;
};

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Dash patterns of the one-pixel styled pens, in pixels on, off, on, off...
std::span<const int> DashPattern(int style) {
  // Static storage is required because the function returns a span over these arrays. Even
  // positions are drawn and odd ones are gaps. The periods are 24 pixels, except 6 for the dotted
  // pen.
  static constexpr std::array<int, 2> dash{18, 6};
  static constexpr std::array<int, 2> dot{3, 3};
  static constexpr std::array<int, 4> dashDot{9, 6, 3, 6};
  static constexpr std::array<int, 6> dashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return {};
  }
}

// The colours of a brush pixel; nullopt leaves the pixel as it is.
std::optional<COLORREF> BrushColourAt(const Brush& brush, int x, int y, COLORREF text, COLORREF bk, int bkMode) {
  // Coordinates are those of the destination bitmap, not of the shape being filled, so
  // neighbouring fills with the same brush join without a seam.
  switch (brush.Style()) {
    case BS_SOLID: return brush.Colour();
    case BS_HATCHED:
      if (Brush::HatchCovers(brush.HatchStyle(), x, y)) return brush.Colour();
      if (bkMode == OPAQUE) return bk;
      return std::nullopt;
    case BS_PATTERN: {
      const Bitmap& p = *brush.PatternBitmap();
      // The remainder of a negative number is negative in C++, so the width is added and the
      // remainder taken again: with width 8, x = -1 gives -1, then 7, the last column of the tile.
      const int px = ((x % p.Width()) + p.Width()) % p.Width();
      const int py = ((y % p.Height()) + p.Height()) % p.Height();
      if (p.Format() == BitmapFormat::Mono1) return p.GetRaw(px, py) ? bk : text;
      return p.GetPixel(px, py);
    }
    default: return std::nullopt;
  }
}

// The brush as Qt paints it (for ellipses), tiled from the origin.
QBrush ToQBrush(const Brush& brush, COLORREF text, COLORREF bk, int bkMode) {
  switch (brush.Style()) {
    case BS_SOLID: return QBrush(ToQColor(brush.Colour()));
    case BS_HATCHED:
    case BS_PATTERN: {
      const int w = brush.Style() == BS_HATCHED ? 8 : brush.PatternBitmap()->Width();
      const int h = brush.Style() == BS_HATCHED ? 8 : brush.PatternBitmap()->Height();
      // One 8 × 8 cell is enough for a hatch, since it repeats with that period. The tile needs
      // alpha: pixels that BrushColourAt leaves alone become fully transparent, and ToPixel makes
      // the others opaque.
      QImage tile(w, h, QImage::Format_ARGB32);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const auto c = BrushColourAt(brush, x, y, text, bk, bkMode);
          tile.setPixel(x, y, c ? ToPixel(*c) : 0u);
        }
      return QBrush(tile);
    }
    default: return QBrush(Qt::NoBrush);
  }
}

// "&x" shows x and "&&" an ampersand.
std::string StripPrefixes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skipping the ampersand and then copying whatever follows covers both cases, so "a&b&&c"
    // gives "ab&c". A lone ampersand at the end is dropped.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    out.push_back(text[i]);
  }
  return out;
}

struct Clip {
  int x0, x1;  // destination columns [x0, x1)
};

}  // namespace

// Like the other setters below, this returns the previous value so that a caller can put it back
// afterwards. Null may be selected, and drawing then has no effect.
Bitmap* DrawingContext::SelectBitmap(Bitmap* bitmap) { return std::exchange(bitmap_, bitmap); }
Pen DrawingContext::SelectPen(const Pen& pen) { return std::exchange(pen_, pen); }
Brush DrawingContext::SelectBrush(const Brush& brush) { return std::exchange(brush_, brush); }
Font DrawingContext::SelectFont(const Font& font) { return std::exchange(font_, font); }
// The top byte is cleared because colours read back from a bitmap have none, and Blit compares the
// two for equality.
COLORREF DrawingContext::SetTextColor(COLORREF colour) { return std::exchange(textColour_, colour & 0x00FFFFFF); }
COLORREF DrawingContext::SetBkColor(COLORREF colour) { return std::exchange(bkColour_, colour & 0x00FFFFFF); }
int DrawingContext::SetBkMode(int mode) {
  // Any mode but TRANSPARENT is stored as OPAQUE, so the drawing code needs to test for only one
  // value.
  return std::exchange(bkMode_, mode == TRANSPARENT ? TRANSPARENT : OPAQUE);
}
unsigned DrawingContext::SetTextAlign(unsigned align) { return std::exchange(textAlign_, align); }

// Clips to the bitmap but does not test that one is selected; callers must have done so. On an
// indexed bitmap each call may search the whole table, so loops in one colour should look the raw
// value up once, as FillSpan does.
void DrawingContext::Plot(int x, int y, COLORREF colour) {
  if (x < 0 || y < 0 || x >= bitmap_->Width() || y >= bitmap_->Height()) return;
  bitmap_->SetRaw(x, y, bitmap_->RawFor(colour));
}

COLORREF DrawingContext::SetPixel(int x, int y, COLORREF colour) {
  if (!bitmap_) return CLR_INVALID;
  if (x < 0 || y < 0 || x >= bitmap_->Width() || y >= bitmap_->Height()) return CLR_INVALID;
  Plot(x, y, colour);
  // Reads the pixel back, so the result is the colour really stored: on a monochrome bitmap,
  // setting RGB(200, 200, 200) answers white.
  return bitmap_->GetPixel(x, y);
}

COLORREF DrawingContext::GetPixel(int x, int y) const {
  return bitmap_ ? bitmap_->GetPixel(x, y) : CLR_INVALID;
}

Point DrawingContext::MoveTo(int x, int y) {
  // A new starting point begins the dash pattern afresh, whereas successive LineTo calls carry it
  // on round the corners.
  styleStep_ = 0;
  return std::exchange(position_, Point{x, y});
}

void DrawingContext::LineTo(int x, int y) {
  const Point from = position_;
  // The position moves even when nothing can be drawn, so the next line still starts at the right
  // place.
  position_ = Point{x, y};
  if (!bitmap_ || pen_.IsNull()) return;
  if (pen_.Width() > 1) WideLine(from, position_);
  else StyledLine(from, position_);
}

void DrawingContext::Polyline(std::span<const Point> points) {
  if (points.size() < 2) return;
  const Point saved = position_;
  const int savedStep = styleStep_;
  // MoveTo resets the dash phase, so the pattern starts at the first point and runs through all
  // segments. The caller's position and phase are restored at the end, as if no line had been
  // drawn.
  MoveTo(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].x, points[i].y);
  position_ = saved;
  styleStep_ = savedStep;
}

// Integer line stepping that leaves out the end point, so joined segments plot their shared pixel
// once and a line of no length draws nothing. From (0,0) to (3,1) it plots (0,0), (1,0) and (2,1).
void DrawingContext::StyledLine(Point from, Point to) {
  const std::span<const int> pattern = DashPattern(pen_.Style());
  int period = 0;
  for (int n : pattern) period += n;
  const int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  int err = dx + dy;
  int x = from.x, y = from.y;
  while (x != to.x || y != to.y) {
    if (period == 0) {
      Plot(x, y, pen_.Colour());
    } else {
      // Finds the dash element holding the current step. For PS_DASHDOT {9, 6, 3, 6} at step 16:
      // 16 - 9 = 7, 7 - 6 = 1, which falls in element 2, an even one, so the pen colour is drawn.
      // The search ends inside the array because the step is below the period.
      int at = styleStep_ % period, i = 0;
      while (at >= pattern[i]) at -= pattern[i++];
      if (i % 2 == 0) Plot(x, y, pen_.Colour());
      else if (bkMode_ == OPAQUE) Plot(x, y, bkColour_);
      ++styleStep_;
    }
    // The doubled error is taken once, before either update, so that both tests judge the same
    // position. When both hold, the step is diagonal.
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

// Wide lines are solid whatever the pen's style, and they do not advance the dash phase. The round
// caps also cover the end point, unlike StyledLine.
void DrawingContext::WideLine(Point from, Point to) {
  Canvas canvas(*bitmap_);
  QPen pen(ToQColor(pen_.Colour()), pen_.Width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  canvas.Painter().setPen(pen);
  canvas.Painter().drawLine(from.x, from.y, to.x, to.y);
}

// Fills columns x0 up to but not including x1 of one row, clipped to the bitmap. A bitmap must be
// selected.
void DrawingContext::FillSpan(int x0, int x1, int y, const Brush& brush) {
  if (y < 0 || y >= bitmap_->Height() || brush.IsNull()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, bitmap_->Width());
  if (x0 >= x1) return;
  if (brush.Style() == BS_SOLID) {
    // The colour is mapped once for the whole span, which matters for indexed bitmaps, where the
    // mapping is a table search.
    const std::uint32_t raw = bitmap_->RawFor(brush.Colour());
    if (bitmap_->Format() == BitmapFormat::Rgb32) {
      std::fill(bitmap_->Row32(y) + x0, bitmap_->Row32(y) + x1, raw);
    } else {
      for (int x = x0; x < x1; ++x) bitmap_->SetRaw(x, y, raw);
    }
    return;
  }
  for (int x = x0; x < x1; ++x) {
    if (auto c = BrushColourAt(brush, x, y, textColour_, bkColour_, bkMode_)) Plot(x, y, *c);
  }
}

void DrawingContext::FillRect(const Rect& r, const Brush& brush) {
  if (!bitmap_) return;
  Rect n = r;
  n.Normalize();
  // Rows are limited to the bitmap here and columns in FillSpan, so a rectangle far larger than
  // the bitmap costs no extra time.
  for (int y = std::max(n.top, 0); y < std::min(n.bottom, bitmap_->Height()); ++y) FillSpan(n.left, n.right, y, brush);
}

void DrawingContext::FillSolidRect(const Rect& r, COLORREF colour) { FillRect(r, Brush::Solid(colour)); }

void DrawingContext::FrameRect(const Rect& r, const Brush& brush) {
  if (!bitmap_) return;
  Rect n = r;
  n.Normalize();
  if (n.IsEmpty()) return;
  FillRect(Rect{n.left, n.top, n.right, n.top + 1}, brush);
  FillRect(Rect{n.left, n.bottom - 1, n.right, n.bottom}, brush);
  // The sides leave out the top and bottom rows already drawn. In a 4 × 3 frame, rows 0 and 2 are
  // filled whole and row 1 gets only columns 0 and 3.
  FillRect(Rect{n.left, n.top + 1, n.left + 1, n.bottom - 1}, brush);
  FillRect(Rect{n.right - 1, n.top + 1, n.right, n.bottom - 1}, brush);
}

void DrawingContext::Rectangle(int left, int top, int right, int bottom) {
  if (!bitmap_) return;
  Rect n{left, top, right, bottom};
  n.Normalize();
  if (pen_.IsNull()) {
    // Without an outline the fill stops one pixel short at the right and bottom: Rectangle(0, 0,
    // 10, 10) covers columns and rows 0 to 8.
    FillRect(Rect{n.left, n.top, n.right - 1, n.bottom - 1}, brush_);
    return;
  }
  const int w = pen_.Width();
  FillRect(Rect{n.left + w, n.top + w, n.right - w, n.bottom - w}, brush_);
  if (w == 1) {
    // The outline as four lines, so styled pens keep their pattern round it.
    const Point saved = position_;
    MoveTo(n.left, n.top);
    // The outline runs along the last column and row inside the rectangle. Each line omits its end
    // point, which the next line plots as its start, so every corner is drawn once and the dashes
    // stay continuous.
    LineTo(n.right - 1, n.top);
    LineTo(n.right - 1, n.bottom - 1);
    LineTo(n.left, n.bottom - 1);
    LineTo(n.left, n.top);
    position_ = saved;
    return;
  }
  // Wider pens keep inside the rectangle.
  const Brush band = Brush::Solid(pen_.Colour());
  // The limits keep each band inside the rectangle when the pen is wider than the rectangle
  // itself.
  FillRect(Rect{n.left, n.top, n.right, std::min(n.top + w, n.bottom)}, band);
  FillRect(Rect{n.left, std::max(n.bottom - w, n.top), n.right, n.bottom}, band);
  FillRect(Rect{n.left, n.top, std::min(n.left + w, n.right), n.bottom}, band);
  FillRect(Rect{std::max(n.right - w, n.left), n.top, n.right, n.bottom}, band);
}

void DrawingContext::Ellipse(int left, int top, int right, int bottom) {
  if (!bitmap_) return;
  Rect n{left, top, right, bottom};
  n.Normalize();
  if (n.Width() < 2 || n.Height() < 2) return;
  Canvas canvas(*bitmap_);
  QPainter& p = canvas.Painter();
  if (pen_.IsNull()) p.setPen(Qt::NoPen);
  else p.setPen(QPen(ToQColor(pen_.Colour()), pen_.Width() > 1 ? pen_.Width() : 0));
  p.setBrush(ToQBrush(brush_, textColour_, bkColour_, bkMode_));
  // Without antialiasing, Qt's outline with a one-pixel pen reaches one pixel beyond the given
  // size, so the size is reduced by one to stay within the right and bottom edges.
  p.drawEllipse(QRect(n.left, n.top, n.Width() - 1, n.Height() - 1));
}

void DrawingContext::InvertRect(const Rect& r) {
  if (!bitmap_) return;
  Rect n = r;
  n.Normalize();
  n = n.Intersect(bitmap_->Bounds());
  // The mask covers just the bits that hold a value, so inverting twice restores the pixel.
  // 0xFF102030 becomes 0xFFEFDFCF. On an indexed bitmap the index is inverted, 10 becoming 245,
  // and the colour shown depends on the table.
  const std::uint32_t mask = bitmap_->Format() == BitmapFormat::Rgb32 ? 0x00FFFFFFu
                             : bitmap_->Format() == BitmapFormat::Mono1 ? 1u : 0xFFu;
  for (int y = n.top; y < n.bottom; ++y)
    for (int x = n.left; x < n.right; ++x) bitmap_->SetRaw(x, y, bitmap_->GetRaw(x, y) ^ mask);
}

void DrawingContext::DrawFocusRect(const Rect& r) {
  if (!bitmap_) return;
  Rect n = r;
  n.Normalize();
  if (n.IsEmpty()) return;
  const std::uint32_t mask = bitmap_->Format() == BitmapFormat::Rgb32 ? 0x00FFFFFFu
                             : bitmap_->Format() == BitmapFormat::Mono1 ? 1u : 0xFFu;
  // Inverts every other pixel, chosen by its position in the bitmap. Drawing the same rectangle a
  // second time therefore removes it.
  auto flip = [&](int x, int y) {
    if ((x + y) % 2 != 0 || x < 0 || y < 0 || x >= bitmap_->Width() || y >= bitmap_->Height()) return;
    bitmap_->SetRaw(x, y, bitmap_->GetRaw(x, y) ^ mask);
  };
  for (int x = n.left; x < n.right; ++x) {
    flip(x, n.top);
    // In a rectangle one row high, top and bottom are the same row, and flipping it twice would
    // leave nothing visible. The column test below guards the same case.
    if (n.bottom - 1 != n.top) flip(x, n.bottom - 1);
  }
  for (int y = n.top + 1; y < n.bottom - 1; ++y) {
    flip(n.left, y);
    if (n.right - 1 != n.left) flip(n.right - 1, y);
  }
}

Size DrawingContext::GetTextExtent(std::string_view text) const {
  return Size{font_.Impl().TextWidth(text), font_.Impl().Metrics().height};
}

TextMetrics DrawingContext::GetTextMetrics() const { return font_.Impl().Metrics(); }

void DrawingContext::TextOut(int x, int y, std::string_view text) {
  if (!bitmap_ || text.empty()) return;
  const TextMetrics& m = font_.Impl().Metrics();
  const int width = font_.Impl().TextWidth(text);
  int left = x;
  // The whole TA_CENTER value is compared, and before TA_RIGHT, because centring contains the bit
  // for right alignment. TA_BASELINE and TA_BOTTOM below are related in the same way.
  if ((textAlign_ & TA_CENTER) == TA_CENTER) left = x - width / 2;
  else if (textAlign_ & TA_RIGHT) left = x - width;
  int top = y;
  if ((textAlign_ & TA_BASELINE) == TA_BASELINE) top = y - m.ascent;
  else if (textAlign_ & TA_BOTTOM) top = y - m.height;
  // This must come before the Canvas opens. On an indexed bitmap the Canvas would otherwise hold
  // the old background, and text pixels equal to it would count as unchanged and be lost.
  if (bkMode_ == OPAQUE) FillSolidRect(Rect{left, top, left + width, top + m.height}, bkColour_);
  Canvas canvas(*bitmap_);
  QPainter& p = canvas.Painter();
  p.setFont(font_.Impl().Qt());
  p.setPen(ToQColor(textColour_));
  p.drawText(QPoint(left, top + m.ascent), ToQString(text));
}

// Breaks the text into lines, then either measures or draws them, and returns the total height in
// both cases. With DT_CALCRECT nothing is drawn; r keeps its left and top and is resized to the
// text, with the incoming width used as the limit for word breaks.
int DrawingContext::DrawText(std::string_view text, Rect& r, unsigned format) {
  const std::string shown = format & DT_NOPREFIX ? std::string(text) : StripPrefixes(text);
  const FontImpl& font = font_.Impl();
  const TextMetrics& m = font.Metrics();
  // Lay the text out in lines.
  std::vector<std::string> lines;
  if (format & DT_SINGLELINE) {
    lines.push_back(shown);
  } else {
    std::size_t start = 0;
    // The test includes the end of the text, so empty text gives one empty line and a final
    // newline adds one more. Both count in the height.
    while (start <= shown.size()) {
      std::size_t end = shown.find('\n', start);
      if (end == std::string::npos) end = shown.size();
      std::string para = shown.substr(start, end - start);
      if (!para.empty() && para.back() == '\r') para.pop_back();
      if (format & DT_WORDBREAK) {
        std::string line;
        std::size_t i = 0;
        while (i < para.size()) {
          std::size_t next = para.find(' ', i);
          if (next == std::string::npos) next = para.size();
          const std::string word = para.substr(i, next - i);
          const std::string candidate = line.empty() ? word : line + " " + word;
          // Words are added while the line still fits. With 10-pixel characters and a width of 50,
          // "aa bb cc" breaks after "aa bb", which is exactly 50. A single word wider than the
          // rectangle is not split; it keeps a line of its own.
          if (!line.empty() && font.TextWidth(candidate) > r.Width()) {
            lines.push_back(line);
            line = word;
          } else {
            line = candidate;
          }
          i = next + 1;
        }
        lines.push_back(line);
      } else {
        lines.push_back(para);
      }
      start = end + 1;
    }
  }
  const int height = m.height * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, font.TextWidth(l));
    r.right = r.left + widest;
    r.bottom = r.top + height;
    return height;
  }
  if (!bitmap_) return height;
  int y = r.top;
  // Vertical placement applies only to single-line text; several lines start at the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = r.top + (r.Height() - m.height) / 2;
    else if (format & DT_BOTTOM) y = r.bottom - m.height;
  }
  Canvas canvas(*bitmap_);
  QPainter& p = canvas.Painter();
  if (!(format & DT_NOCLIP)) p.setClipRect(QRect(r.left, r.top, r.Width(), r.Height()));
  p.setFont(font.Qt());
  // Left-aligned text on a transparent background needs no width: measuring
  // would lay each line out a second time.
  const bool needWidth = (format & (DT_CENTER | DT_RIGHT)) != 0 || bkMode_ == OPAQUE;
  for (const auto& l : lines) {
    const int w = needWidth ? font.TextWidth(l) : 0;
    int x = r.left;
    if (format & DT_CENTER) x = r.left + (r.Width() - w) / 2;
    else if (format & DT_RIGHT) x = r.right - w;
    if (bkMode_ == OPAQUE && w > 0) p.fillRect(QRect(x, y, w, m.height), ToQColor(bkColour_));
    p.setPen(ToQColor(textColour_));
    p.drawText(QPoint(x, y + m.ascent), ToQString(l));
    y += m.height;
  }
  return height;
}

void DrawingContext::BitBlt(int x, int y, int width, int height, const DrawingContext& source, int sx, int sy,
                            std::uint32_t rop) {
  if (!source.bitmap_) return;
  // The source's background colour goes along because it decides which pixels become 1 on a
  // monochrome destination. The overloads that take a plain Bitmap have no such colour and pass
  // white.
  Blit(x, y, width, height, *source.bitmap_, source.bkColour_, sx, sy, width, height, rop, nullptr);
}

void DrawingContext::BitBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy,
                            std::uint32_t rop) {
  Blit(x, y, width, height, source, RGB(255, 255, 255), sx, sy, width, height, rop, nullptr);
}

void DrawingContext::StretchBlt(int x, int y, int width, int height, const DrawingContext& source, int sx, int sy,
                                int sWidth, int sHeight, std::uint32_t rop) {
  if (!source.bitmap_) return;
  Blit(x, y, width, height, *source.bitmap_, source.bkColour_, sx, sy, sWidth, sHeight, rop, nullptr);
}

void DrawingContext::StretchBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy,
                                int sWidth, int sHeight, std::uint32_t rop) {
  Blit(x, y, width, height, source, RGB(255, 255, 255), sx, sy, sWidth, sHeight, rop, nullptr);
}

void DrawingContext::TransparentBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy,
                                    COLORREF key) {
  // Blit compares the key with colours whose top byte is zero, so a key with any bits there would
  // never match.
  const COLORREF k = key & 0x00FFFFFF;
  Blit(x, y, width, height, source, RGB(255, 255, 255), sx, sy, width, height, SRCCOPY, &k);
}

// Common path of all block copies. It first handles operations that read no source, then tries a
// fast row copy, and otherwise samples, converts and combines pixel by pixel. Negative sizes
// mirror the picture.
void DrawingContext::Blit(int x, int y, int width, int height, const Bitmap& source, COLORREF sourceBk, int sx,
                          int sy, int sWidth, int sHeight, std::uint32_t rop, const COLORREF* key) {
  if (!bitmap_ || width == 0 || height == 0) return;
  Rect dest{x, y, x + width, y + height};
  dest.Normalize();
  // These operations come before the source check, so they work with a null source bitmap as well.
  switch (rop) {
    case PATCOPY: FillRect(dest, brush_); return;
    case DSTINVERT: InvertRect(dest); return;
    case BLACKNESS:
    case WHITENESS: {
      dest = dest.Intersect(bitmap_->Bounds());
      // On an indexed bitmap these are indices 0 and 255, whatever colours the table holds there.
      const std::uint32_t raw = rop == BLACKNESS ? 0u
                                : bitmap_->Format() == BitmapFormat::Rgb32 ? 0xFFFFFFFFu
                                : bitmap_->Format() == BitmapFormat::Mono1 ? 1u : 0xFFu;
      for (int yy = dest.top; yy < dest.bottom; ++yy)
        for (int xx = dest.left; xx < dest.right; ++xx) bitmap_->SetRaw(xx, yy, raw);
      return;
    }
    default: break;
  }
  if (source.IsNull() || sWidth == 0 || sHeight == 0) return;
  // A copy within one bitmap reads from a snapshot unless it is the plain row copy below.
  const bool same = &source == bitmap_;
  // A null bitmap without storage; it receives pixels only if a snapshot is needed.
  Bitmap local(0, 0);
  // Monochrome is excluded because eight pixels share a byte and the two sides may start at
  // different bits.
  const bool plainCopy = rop == SRCCOPY && !key && width == sWidth && height == sHeight && width > 0 && height > 0 &&
                         source.Format() == bitmap_->Format() && source.Format() != BitmapFormat::Mono1;
  const Bitmap* src = &source;
  if (same && !plainCopy) {
    // The pixel loop runs top-down and left to right, so without this copy an overlapping transfer
    // would read pixels it had already overwritten.
    local = source;
    src = &local;
  }
  const Bitmap& s = *src;
  Rect srcRect{sx, sy, sx + sWidth, sy + sHeight};
  srcRect.Normalize();
  // Opposite signs mirror the axis, while two negative sizes cancel out.
  const bool mirrorX = (width < 0) != (sWidth < 0);
  const bool mirrorY = (height < 0) != (sHeight < 0);
  const int dw = dest.Width(), dh = dest.Height(), sw = srcRect.Width(), sh = srcRect.Height();
  const Rect clipped = dest.Intersect(bitmap_->Bounds());
  if (clipped.IsEmpty()) return;

  if (plainCopy) {
    // Same format, no scaling: row copies, ordered so that an overlap is safe.
    const int bytes = s.BitsPerPixel() / 8;
    int x0 = clipped.left, x1 = clipped.right;
    // Keeps only columns that exist in the source. With the destination at 10 and the source
    // starting at -3, source column 0 lands at 13, so copying begins there.
    x0 = std::max(x0, dest.left + (0 - srcRect.left));
    x1 = std::min(x1, dest.left + (s.Width() - srcRect.left));
    if (x0 >= x1) return;
    std::vector<int> rows;
    for (int yy = clipped.top; yy < clipped.bottom; ++yy) {
      const int syy = srcRect.top + (yy - dest.top);
      if (syy >= 0 && syy < s.Height()) rows.push_back(yy);
    }
    // When the picture moves down within one bitmap, the lowest row goes first; top-down order
    // would overwrite source rows before they were read. Overlap within a row is handled by
    // memmove.
    if (same && dest.top > srcRect.top) std::reverse(rows.begin(), rows.end());
    for (int yy : rows) {
      const int syy = srcRect.top + (yy - dest.top);
      std::memmove(bitmap_->Row(yy) + static_cast<std::size_t>(x0) * bytes,
                   s.Row(syy) + static_cast<std::size_t>(srcRect.left + (x0 - dest.left)) * bytes,
                   static_cast<std::size_t>(x1 - x0) * bytes);
    }
    return;
  }

  const std::uint32_t mask = bitmap_->Format() == BitmapFormat::Rgb32 ? 0x00FFFFFFu
                             : bitmap_->Format() == BitmapFormat::Mono1 ? 1u : 0xFFu;
  COLORREF lastColour = CLR_INVALID;
  std::uint32_t lastRaw = 0;
  for (int yy = clipped.top; yy < clipped.bottom; ++yy) {
    // Samples the source at the centre of each destination pixel. Shrinking 4 rows to 2 picks rows
    // 1 and 3, enlarging 2 to 4 picks 0, 0, 1, 1, and equal sizes map one to one. The result
    // always stays below sh, and the wide type keeps the product from overflowing.
    int j = static_cast<int>((static_cast<long long>(yy - dest.top) * 2 + 1) * sh / (2LL * dh));
    if (mirrorY) j = sh - 1 - j;
    const int syy = srcRect.top + j;
    if (syy < 0 || syy >= s.Height()) continue;
    for (int xx = clipped.left; xx < clipped.right; ++xx) {
      int i = static_cast<int>((static_cast<long long>(xx - dest.left) * 2 + 1) * sw / (2LL * dw));
      if (mirrorX) i = sw - 1 - i;
      const int sxx = srcRect.left + i;
      // Where the source has no pixel, the destination keeps its own.
      if (sxx < 0 || sxx >= s.Width()) continue;
      const std::uint32_t sraw = s.GetRaw(sxx, syy);
      std::uint32_t value;
      COLORREF colour;
      if (s.Format() == BitmapFormat::Mono1) {
        // A monochrome source has no colours of its own: 1 bits take this context's background
        // colour and 0 bits its text colour.
        colour = sraw ? bkColour_ : textColour_;
        if (bitmap_->Format() == BitmapFormat::Mono1) {
          value = sraw;
        } else {
          if (colour != lastColour) lastColour = colour, lastRaw = bitmap_->RawFor(colour);
          value = lastRaw;
        }
      } else {
        colour = s.ColourOfRaw(sraw);
        if (bitmap_->Format() == BitmapFormat::Mono1) {
          // Reducing to monochrome marks the source's background as 1 and everything else as 0,
          // which is how a mask is made. Brightness plays no part.
          value = colour == sourceBk ? 1u : 0u;
        } else if (bitmap_->Format() == BitmapFormat::Rgb32) {
          value = ToPixel(colour);
        } else {
          if (colour != lastColour) lastColour = colour, lastRaw = bitmap_->RawFor(colour);
          value = lastRaw;
        }
      }
      if (key && colour == *key) continue;
      const std::uint32_t d = bitmap_->GetRaw(xx, yy);
      // The operations combine stored values, so on an indexed bitmap they act on index bits and
      // not on colours. A code not listed behaves as a plain copy.
      switch (rop) {
        case SRCPAINT: value = d | value; break;
        case SRCAND: value = d & value; break;
        case SRCINVERT: value = d ^ value; break;
        case NOTSRCCOPY: value = ~value; break;
        default: break;
      }
      // The mask removes bits outside the format, such as those set by inverting: ~1 becomes 0 on
      // a monochrome bitmap.
      bitmap_->SetRaw(xx, yy, value & mask);
    }
  }
}

void DrawingContext::DrawIndexedRow(int x, int y, const std::uint8_t* values, int count, const ColourTable& table,
                                    bool mirrored) {
  if (!bitmap_ || !values || count <= 0 || y < 0 || y >= bitmap_->Height()) return;
  // Value k lands at x + k, or at x - k when mirrored.
  int k0 = 0, k1 = count;
  if (mirrored) {
    // Limits k so that x - k stays inside the row. In a bitmap 100 wide, x = 102 starts at k = 3
    // (column 99); with x = 5, k = 5 is the last value and lands in column 0.
    k0 = std::max(k0, x - (bitmap_->Width() - 1));
    k1 = std::min(k1, x + 1);
  } else {
    // With x = -3 the first three values are skipped and value 3 lands in column 0.
    k0 = std::max(k0, -x);
    k1 = std::min(k1, bitmap_->Width() - x);
  }
  if (k0 >= k1) return;
  if (bitmap_->Format() == BitmapFormat::Rgb32) {
    // Converting the table once leaves a single lookup for each pixel, which pays off for long
    // rows.
    std::array<std::uint32_t, 256> lut;
    for (int i = 0; i < 256; ++i) lut[i] = ToPixel(FromQuad(table[i]));
    std::uint32_t* row = bitmap_->Row32(y);
    if (mirrored) {
      for (int k = k0; k < k1; ++k) row[x - k] = lut[values[k]];
    } else {
      std::uint32_t* out = row + x;
      for (int k = k0; k < k1; ++k) out[k] = lut[values[k]];
    }
    return;
  }
  // Other formats must find the nearest colour for each pixel, which is much slower on an indexed
  // bitmap.
  for (int k = k0; k < k1; ++k) Plot(mirrored ? x - k : x + k, y, FromQuad(table[values[k]]));
}

// Draws downwards from y, taking every step-th value. With step equal to the row length of a
// row-major block, this draws one of its columns. The caller must supply at least (count - 1) *
// step + 1 values.
void DrawingContext::DrawIndexedColumn(int x, int y, const std::uint8_t* values, int count, const ColourTable& table,
                                       int step) {
  if (!bitmap_ || !values || count <= 0 || step <= 0 || x < 0 || x >= bitmap_->Width()) return;
  // With y = -2 drawing begins at value 2 * step in row 0. When nothing is visible the range is
  // empty and neither loop runs.
  const int k0 = std::max(0, -y), k1 = std::min(count, bitmap_->Height() - y);
  if (bitmap_->Format() == BitmapFormat::Rgb32) {
    std::array<std::uint32_t, 256> lut;
    for (int i = 0; i < 256; ++i) lut[i] = ToPixel(FromQuad(table[i]));
    for (int k = k0; k < k1; ++k) bitmap_->Row32(y + k)[x] = lut[values[static_cast<std::size_t>(k) * step]];
    return;
  }
  for (int k = k0; k < k1; ++k) Plot(x, y + k, FromQuad(table[values[static_cast<std::size_t>(k) * step]]));
}

void DrawingContext::DrawIndexedBlock(int x, int y, int width, int height, const std::uint8_t* values, int stride,
                                      const ColourTable& table) {
  if (!values || width <= 0 || height <= 0) return;
  // DrawIndexedRow tests the bitmap and drops rows outside it. The signed offset also permits a
  // negative stride, with values pointing at the row to be shown on top.
  for (int row = 0; row < height; ++row)
    DrawIndexedRow(x, y + row, values + static_cast<std::ptrdiff_t>(row) * stride, width, table);
}

// Moves the pixels inside the rectangle by dx and dy. The strip left behind keeps its old pixels,
// so the caller has to repaint it. A shift as large as the rectangle moves nothing.
void DrawingContext::ScrollRect(const Rect& r, int dx, int dy) {
  if (!bitmap_) return;
  Rect n = r;
  n.Normalize();
  n = n.Intersect(bitmap_->Bounds());
  const int w = n.Width(), h = n.Height();
  if (n.IsEmpty() || (dx == 0 && dy == 0) || std::abs(dx) >= w || std::abs(dy) >= h) return;
  const int moveW = w - std::abs(dx);
  // For a rectangle 10 wide at 0 and dx = 3, seven columns move from 0 to 3. With dx = -3 they
  // move from 3 to 0.
  const int dstX = n.left + std::max(dx, 0), srcX = n.left + std::max(-dx, 0);
  const int firstRow = n.top + std::max(dy, 0), lastRow = n.bottom + std::min(dy, 0);  // destination rows
  Bitmap& b = *bitmap_;
  if (b.Format() == BitmapFormat::Mono1) {
    // A whole row is read before any of it is written, so overlap within the row does no harm.
    std::vector<std::uint32_t> line(static_cast<std::size_t>(moveW));
    auto copyRow = [&](int yy) {
      for (int i = 0; i < moveW; ++i) line[i] = b.GetRaw(srcX + i, yy - dy);
      for (int i = 0; i < moveW; ++i) b.SetRaw(dstX + i, yy, line[i]);
    };
    // Moving down starts at the bottom and moving up at the top, so each source row is read before
    // it is overwritten.
    if (dy > 0) for (int yy = lastRow - 1; yy >= firstRow; --yy) copyRow(yy);
    else for (int yy = firstRow; yy < lastRow; ++yy) copyRow(yy);
    return;
  }
  const int bytes = b.BitsPerPixel() / 8;
  // One block move is possible only if the rows have no padding and the rectangle spans the full
  // width. An indexed bitmap 10 wide has 12-byte rows and goes row by row.
  if (dx == 0 && n.left == 0 && n.right == b.Width() && b.Stride() == b.Width() * bytes) {
    // Whole rows: one move of the block.
    std::memmove(b.Row(firstRow), b.Row(firstRow - dy), static_cast<std::size_t>(lastRow - firstRow) * b.Stride());
    return;
  }
  auto moveRow = [&](int yy) {
    std::memmove(b.Row(yy) + static_cast<std::size_t>(dstX) * bytes,
                 b.Row(yy - dy) + static_cast<std::size_t>(srcX) * bytes, static_cast<std::size_t>(moveW) * bytes);
  };
  if (dy > 0) for (int yy = lastRow - 1; yy >= firstRow; --yy) moveRow(yy);
  else for (int yy = firstRow; yy < lastRow; ++yy) moveRow(yy);
}

}  // namespace platform::draw
