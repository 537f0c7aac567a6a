/*
 * Checks font metrics, text placement and text layout. The shapes of the letters depend on the
 * installed fonts, so sizes are checked as ranges or against the context's own measurements, and
 * drawn text by the rectangle its pixels cover. Tests that only measure use a context without a
 * bitmap. Qt's application object must exist before any of them runs.
 */
#include <gtest/gtest.h>

#include "platform/draw/DrawingContext.h"

namespace platform::draw {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The smallest rectangle holding every pixel of colour c (empty when none).
Rect Extent(const Bitmap& b, COLORREF c) {
  // Starts inside out, so the first pixel found sets all four edges. The right and bottom edges
  // are excluded: a single pixel at (3, 4) gives {3, 4, 4, 5}. Without a match the rectangle stays
  // reversed and is returned as zeros.
  Rect r{b.Width(), b.Height(), 0, 0};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.GetPixel(x, y) == c) {
        r.left = std::min(r.left, x), r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
      }
  return r.IsEmpty() ? Rect{} : r;
}

TEST(Fonts, DefaultFontHasEightPixelCellsOnRowsOfAtMostSixteen) {
  DrawingContext dc;
  const TextMetrics m = dc.GetTextMetrics();
  EXPECT_EQ(m.aveCharWidth, 8);
  EXPECT_LE(m.height, 16);
  EXPECT_GE(m.height, 13);
  EXPECT_EQ(dc.GetTextExtent("1234567890").cx, 80);
  EXPECT_EQ(m.height, m.ascent + m.descent);
}

TEST(Fonts, HeightsFollowTheSignRuleAndWeightsWiden) {
  struct Case {
    const char* face;
    int height;
    int minCell, maxCell;
  } cases[] = {
      {"MS Sans Serif", -20, 21, 26},  // character height 20: the cell adds the leading
      {"Courier New", 24, 20, 24},     // cell height 24
      {"Times Roman", -12, 12, 16},
      {"MS Sans Serif", -8, 12, 15},   // never below the raster face's smallest size
  };
  for (const Case& c : cases) {
    DrawingContext dc;
    dc.SelectFont(Font(c.face, c.height));
    const TextMetrics m = dc.GetTextMetrics();
    EXPECT_GE(m.height, c.minCell) << c.face << " " << c.height;
    EXPECT_LE(m.height, c.maxCell) << c.face << " " << c.height;
    EXPECT_GE(m.maxCharWidth, m.aveCharWidth);
  }
  DrawingContext dc;
  dc.SelectFont(Font("Arial", -16, FW_NORMAL));
  const int normal = dc.GetTextExtent("Waterfall").cx;
  dc.SelectFont(Font("Arial", -16, FW_HEAVY));
  // Face and height are the same in both measurements, so the weight alone must account for the
  // extra width.
  EXPECT_GT(dc.GetTextExtent("Waterfall").cx, normal);
  EXPECT_EQ(dc.GetTextExtent("").cx, 0);
}

TEST(Text, AlignmentPlacesTheTextBoxAroundThePoint) {
  struct Case {
    unsigned align;
    int x, y;
  } cases[] = {{TA_LEFT | TA_TOP, 20, 10}, {TA_RIGHT | TA_TOP, 100, 10}, {TA_CENTER | TA_BOTTOM, 60, 40},
               {TA_LEFT | TA_BASELINE, 20, 30}};
  for (const Case& c : cases) {
    Bitmap b(120, 50);
    b.Fill(kWhite);
    DrawingContext dc(b);
    // The background mode is not set: the test counts on a new context being opaque.
    dc.SetTextAlign(c.align);
    dc.SetBkColor(kBlue);
    dc.SetTextColor(kRed);
    dc.TextOut(c.x, c.y, "M88");
    const Size ext = dc.GetTextExtent("M88");
    const TextMetrics m = dc.GetTextMetrics();
    int left = c.x, top = c.y;
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. The larger value
    // must therefore be compared whole and tested first, or centred text would count as
    // right-aligned.
    if ((c.align & TA_CENTER) == TA_CENTER) left -= ext.cx / 2;
    else if (c.align & TA_RIGHT) left -= ext.cx;
    if ((c.align & TA_BASELINE) == TA_BASELINE) top -= m.ascent;
    else if (c.align & TA_BOTTOM) top -= m.height;
    const Rect box{left, top, left + ext.cx, top + ext.cy};
    // Opaque mode: the whole box is background or text, nothing outside it is touched.
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const COLORREF p = b.GetPixel(x, y);
        // Only two colours may occur because text is drawn without anti-aliasing by default.
        if (box.Contains(Point{x, y})) ASSERT_TRUE(p == kBlue || p == kRed) << x << "," << y;
        else ASSERT_EQ(p, kWhite) << x << "," << y;
      }
    // A box filled with background alone would pass the loop, so some text must be seen too.
    EXPECT_FALSE(Extent(b, kRed).IsEmpty());
  }
}

TEST(Text, TransparentTextIntoAMonochromeBitmapSetsOnlyTextDots) {
  Bitmap b(360, 16, BitmapFormat::Mono1);
  b.Fill(kWhite);
  DrawingContext dc(b);
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut(0, 1, "1234");
  const Rect ink = Extent(b, kBlack);
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_LE(ink.right, 4 * 8);  // 8 dots per character
  EXPECT_GE(ink.top, 1);
  EXPECT_LE(ink.bottom, 16);
}

TEST(Text, DrawTextMeasuresWrapsAndAligns) {
  DrawingContext measure;
  const int line = measure.GetTextMetrics().height;
  Rect calc{0, 0, 60, 0};
  // With 8 pixels a character, "one two" takes 56 of the 60 pixels and "three four" would take 80,
  // so the lines are "one two", "three" and "four".
  EXPECT_EQ(measure.DrawText("one two three four", calc, DT_WORDBREAK | DT_CALCRECT), 3 * line);
  EXPECT_LE(calc.Width(), 60);
  Rect single{0, 0, 0, 0};
  // The ampersand marks the shortcut letter and takes no width.
  measure.DrawText("&File", single, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(single.Width(), measure.GetTextExtent("File").cx);

  Bitmap b(100, 40);
  b.Fill(kWhite);
  DrawingContext dc(b);
  dc.SetBkMode(TRANSPARENT);
  Rect r{10, 0, 90, 40};
  dc.DrawText("ab", r, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
  const Rect ink = Extent(b, kBlack);
  EXPECT_LE(ink.right, 90);
  // The text is two 8-pixel cells wide, so its pixels start no further left than 90 - 16 = 74.
  EXPECT_GE(ink.left, 90 - dc.GetTextExtent("ab").cx);
  EXPECT_GE(ink.top, (40 - line) / 2);
}

}  // namespace
}  // namespace platform::draw
