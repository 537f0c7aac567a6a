/*
 * Draws on small bitmaps and compares the resulting pixels with exact expectations, covering
 * lines, shapes, brushes, blits, indexed data and scrolling. A typical test fills a bitmap with
 * white, attaches a context to it, draws, and then reads the bitmap itself, so drawing must reach
 * the bitmap at once, without a closing step. Expected rows are written as strings in which '#'
 * marks one chosen colour, so the same row is often checked once for each colour.
 */
#include "platform/draw/DrawingContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::draw {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The pixels of one row as a string: '#' for colour c, '.' for anything else.
std::string RowOf(const Bitmap& b, int y, COLORREF c, int x0 = 0, int x1 = -1) {
  // A negative x1 stands for the bitmap's width. The string starts at x0, so with x0 = 2 and x1 =
  // 9 it has seven characters and the first is column 2.
  std::string s;
  for (int x = x0; x < (x1 < 0 ? b.Width() : x1); ++x) s += b.GetPixel(x, y) == c ? '#' : '.';
  return s;
}

Bitmap White(int w, int h, BitmapFormat f = BitmapFormat::Rgb32) {
  Bitmap b(w, h, f);
  b.Fill(kWhite);
  return b;
}

TEST(DrawingContext, OnePixelLinesLeaveTheirEndPointUndrawn) {
  // The last case is a shallow line running left, of which two pixels are checked. At x = 1 five
  // of its six steps are done, so y = 2 * 5 / 6 = 1.67, which rounds to 2.
  struct Case {
    Point from, to;
    std::vector<Point> drawn;
    Point notDrawn;
  } cases[] = {
      {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, {5, 1}},
      {{2, 5}, {2, 2}, {{2, 5}, {2, 4}, {2, 3}}, {2, 2}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}, {3, 3}},
      {{6, 0}, {0, 2}, {{6, 0}, {0 + 1, 2}}, {0, 2}},
  };
  for (const Case& c : cases) {
    Bitmap b = White(8, 8);
    DrawingContext dc(b);
    dc.SelectPen(Pen(PS_SOLID, 1, kRed));
    dc.MoveTo(c.from.x, c.from.y);
    dc.LineTo(c.to.x, c.to.y);
    for (Point p : c.drawn) EXPECT_EQ(b.GetPixel(p.x, p.y), kRed) << p.x << "," << p.y;
    EXPECT_EQ(b.GetPixel(c.notDrawn.x, c.notDrawn.y), kWhite);
    // The position moves to the end point although that pixel stays undrawn; a following LineTo
    // starts there and draws it.
    EXPECT_EQ(dc.GetCurrentPosition(), c.to);
  }
}

TEST(DrawingContext, DottedPenFillsItsGapsOnlyInOpaqueMode) {
  for (int mode : {TRANSPARENT, OPAQUE}) {
    Bitmap b = White(14, 1);
    DrawingContext dc(b);
    dc.SetBkMode(mode);
    dc.SetBkColor(kBlue);
    dc.SelectPen(Pen(PS_DOT, 1, kRed));
    dc.MoveTo(0, 0);
    dc.LineTo(14, 0);
    // The dots repeat every 6 pixels, 3 drawn and 3 left out, so 14 pixels end with the first two
    // of a third dot.
    EXPECT_EQ(RowOf(b, 0, kRed), "###...###...##");
    // The gaps lie in the same columns in both modes; only their colour differs, the background
    // colour or the untouched white.
    EXPECT_EQ(RowOf(b, 0, mode == OPAQUE ? kBlue : kWhite), "...###...###..");
  }
}

TEST(DrawingContext, PolylineKeepsTheCurrentPositionAndAWidePenCoversItsWidth) {
  Bitmap b = White(20, 20);
  DrawingContext dc(b);
  dc.MoveTo(19, 19);
  const Point pts[] = {{1, 1}, {10, 1}, {10, 10}};
  dc.Polyline(pts);
  EXPECT_EQ(dc.GetCurrentPosition(), (Point{19, 19}));
  EXPECT_EQ(b.GetPixel(1, 1), kBlack);
  EXPECT_EQ(b.GetPixel(10, 1), kBlack);  // a corner is drawn by the next segment
  EXPECT_EQ(b.GetPixel(10, 9), kBlack);
  // Only the end of the last segment is left out.
  EXPECT_EQ(b.GetPixel(10, 10), kWhite);

  // Four pixels centred on row 15 reach about two rows to each side: rows 14 and 16 are covered,
  // row 11 is well outside.
  dc.SelectPen(Pen(PS_SOLID, 4, kBlue));
  dc.MoveTo(2, 15);
  dc.LineTo(17, 15);
  EXPECT_EQ(b.GetPixel(9, 14), kBlue);
  EXPECT_EQ(b.GetPixel(9, 16), kBlue);
  EXPECT_EQ(b.GetPixel(9, 11), kWhite);
}

TEST(DrawingContext, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  Bitmap b = White(10, 8);
  DrawingContext dc(b);
  dc.SelectPen(Pen(PS_SOLID, 1, kRed));
  dc.SelectBrush(Brush::Solid(kBlue));
  // Right and bottom are excluded, so the outline runs through columns 1 to 6 and rows 1 to 5, and
  // the brush fills columns 2 to 5 between them.
  dc.Rectangle(1, 1, 7, 6);
  EXPECT_EQ(RowOf(b, 1, kRed), ".######...");
  EXPECT_EQ(RowOf(b, 3, kRed), ".#....#...");
  EXPECT_EQ(RowOf(b, 3, kBlue), "..####....");
  EXPECT_EQ(RowOf(b, 5, kRed), ".######...");
  EXPECT_EQ(RowOf(b, 6, kWhite), "##########");

  // With the null pen the fill loses its last column and row.
  b.Fill(kWhite);
  dc.SelectPen(Pen::Stock(NULL_PEN));
  dc.Rectangle(1, 1, 7, 6);
  EXPECT_EQ(RowOf(b, 1, kBlue), ".#####....");
  EXPECT_EQ(RowOf(b, 5, kBlue), "..........");

  b.Fill(kWhite);
  // The null pen is still selected here; the frame must appear all the same, since it is drawn
  // with the brush passed in.
  dc.FrameRect(Rect{0, 0, 4, 3}, Brush::Solid(kRed));
  EXPECT_EQ(RowOf(b, 0, kRed), "####......");
  EXPECT_EQ(RowOf(b, 1, kRed), "#..#......");
  EXPECT_EQ(RowOf(b, 2, kRed), "####......");
}

TEST(DrawingContext, HatchAndPatternBrushesTileFromTheOrigin) {
  Bitmap b = White(16, 8);
  DrawingContext dc(b);
  dc.SetBkColor(kBlue);
  dc.SetBkMode(TRANSPARENT);
  // The tile is 8 pixels wide with its line in the last column, hence columns 7 and 15. In
  // transparent mode the pixels between the lines keep their white.
  dc.FillRect(Rect{0, 0, 16, 8}, Brush::Hatch(HS_VERTICAL, kRed));
  EXPECT_EQ(RowOf(b, 3, kRed), ".......#.......#");
  EXPECT_EQ(RowOf(b, 3, kWhite), "#######.#######.");
  dc.SetBkMode(OPAQUE);
  // On this diagonal the column equals the row within each tile, so row 2 has its dots at columns
  // 2 and 2 + 8 = 10. Opaque mode paints the rest blue and so covers the earlier hatch as well.
  dc.FillRect(Rect{0, 0, 16, 8}, Brush::Hatch(HS_FDIAGONAL, kRed));
  EXPECT_EQ(RowOf(b, 2, kRed), "..#.......#.....");
  EXPECT_EQ(RowOf(b, 2, kBlue), "##.#######.#####");

  // A monochrome pattern shows 0 bits in the text colour and 1 bits in the background colour.
  Bitmap pattern(3, 1, BitmapFormat::Mono1);
  pattern.SetPixel(1, 0, kWhite);
  dc.SetTextColor(kRed);
  // The tile is counted from the bitmap's origin, not from the rectangle's left edge: column 2
  // shows pattern column 2, and column 4 shows 4 mod 3 = 1, the white one.
  dc.FillRect(Rect{2, 0, 9, 1}, Brush::Pattern(pattern));
  EXPECT_EQ(RowOf(b, 0, kRed, 2, 9), "##.##.#");  // columns 4 and 7 fall on the 1 bit
  EXPECT_EQ(RowOf(b, 0, kBlue, 2, 9), "..#..#.");
}

TEST(DrawingContext, EllipseFillsInsideItsRectangleOnly) {
  Bitmap b = White(21, 15);
  DrawingContext dc(b);
  dc.SelectPen(Pen(PS_SOLID, 1, kRed));
  dc.SelectBrush(Brush::Solid(kBlue));
  // Odd sides give an exact centre at (10, 7), and the outline must touch columns 0 and 20, the
  // last one inside the excluded right edge. The corners lie outside the curve and stay white.
  dc.Ellipse(0, 0, 21, 15);
  EXPECT_EQ(b.GetPixel(10, 7), kBlue);
  EXPECT_EQ(b.GetPixel(10, 0), kRed);
  EXPECT_EQ(b.GetPixel(0, 7), kRed);
  EXPECT_EQ(b.GetPixel(20, 7), kRed);
  EXPECT_EQ(b.GetPixel(0, 0), kWhite);
  EXPECT_EQ(b.GetPixel(20, 14), kWhite);
}

TEST(DrawingContext, FocusRectangleDrawnTwiceLeavesNoTrace) {
  Bitmap b = White(12, 9);
  DrawingContext dc(b);
  // Red on the left and white on the right let one rectangle show its inversion on two
  // backgrounds: red turns to cyan, white to black.
  dc.FillSolidRect(Rect{0, 0, 6, 9}, kRed);
  // The comparison below needs a copy whose pixels do not follow later drawing into b.
  const Bitmap before = b;
  dc.DrawFocusRect(Rect{1, 1, 11, 8});
  EXPECT_EQ(b.GetPixel(1, 1), RGB(0, 255, 255));
  // The border is dotted: of the pixels checked, those with an even x + y, (1, 1) and (10, 2), are
  // inverted, while (2, 1) is left alone.
  EXPECT_EQ(b.GetPixel(2, 1), kRed);
  EXPECT_EQ(b.GetPixel(10, 2), RGB(0, 0, 0));
  dc.DrawFocusRect(Rect{1, 1, 11, 8});
  for (int y = 0; y < 9; ++y) EXPECT_EQ(RowOf(b, y, kRed), RowOf(before, y, kRed));
  dc.InvertRect(Rect{0, 0, 2, 1});
  EXPECT_EQ(b.GetPixel(0, 0), RGB(0, 255, 255));
}

TEST(DrawingContext, BlitsConvertBetweenMonochromeAndColourByTheContextColours) {
  Bitmap mono(4, 1, BitmapFormat::Mono1);
  mono.SetPixel(1, 0, kWhite);
  mono.SetPixel(3, 0, kWhite);
  Bitmap colour = White(6, 2);
  DrawingContext dc(colour);
  dc.SetTextColor(kRed);
  dc.SetBkColor(kBlue);
  // The bits 0, 1, 0, 1 land in columns 1 to 4: a 0 bit takes the text colour red, a 1 bit the
  // background colour blue.
  dc.BitBlt(1, 1, 4, 1, mono, 0, 0);
  EXPECT_EQ(RowOf(colour, 1, kRed), ".#.#..");
  EXPECT_EQ(RowOf(colour, 1, kBlue), "..#.#.");

  // Colour to monochrome: the source's background colour becomes white.
  Bitmap target(6, 2, BitmapFormat::Mono1);
  DrawingContext monoDc(target);
  // Set on the source context, whose background colour decides the conversion. Row 1 of the source
  // is white, red, blue, red, blue, white, so only its two ends become white.
  dc.SetBkColor(kWhite);
  monoDc.BitBlt(0, 0, 6, 2, dc, 0, 0);
  EXPECT_EQ(RowOf(target, 0, kWhite), "######");
  EXPECT_EQ(RowOf(target, 1, kWhite), "#....#");
}

TEST(DrawingContext, StretchMirrorAndTransparentBlits) {
  Bitmap src(3, 1);
  src.SetPixel(0, 0, kRed);
  src.SetPixel(1, 0, kBlack);
  src.SetPixel(2, 0, kBlue);
  Bitmap b = White(8, 3);
  DrawingContext dc(b);
  // Three columns stretched over six: each source column is doubled, so red fills columns 0 and 1
  // and blue columns 4 and 5.
  dc.StretchBlt(0, 0, 6, 2, src, 0, 0, 3, 1);
  EXPECT_EQ(RowOf(b, 0, kRed), "##......");
  EXPECT_EQ(RowOf(b, 1, kBlue), "....##..");
  dc.StretchBlt(3, 2, -3, 1, src, 0, 0, 3, 1);  // mirrored: runs leftwards from x = 3
  // Source column 0 (red) lands in column 2 and source column 2 (blue) in column 0.
  EXPECT_EQ(RowOf(b, 2, kBlue), "#.......");
  EXPECT_EQ(RowOf(b, 2, kRed), "..#.....");
  // Black is the colour left out, so column 6 keeps the white that was there before.
  dc.TransparentBlt(5, 2, 3, 1, src, 0, 0, kBlack);
  EXPECT_EQ(RowOf(b, 2, kWhite, 5, 8), ".#.");
  EXPECT_EQ(b.GetPixel(5, 2), kRed);
}

TEST(DrawingContext, RasterOperationsCombineSourceAndDestination) {
  // Red has bits in both pixels (0x0F and 0x3F), green and blue only in the source, so the
  // operations can be told apart. For red, OR gives 0x3F, AND 0x0F and XOR 0x30.
  struct Case {
    std::uint32_t rop;
    COLORREF result;
  } cases[] = {
      {SRCCOPY, RGB(0x0F, 0xF0, 0x33)},   {SRCPAINT, RGB(0x3F, 0xF0, 0x33)}, {SRCAND, RGB(0x0F, 0x00, 0x00)},
      {SRCINVERT, RGB(0x30, 0xF0, 0x33)}, {NOTSRCCOPY, RGB(0xF0, 0x0F, 0xCC)}, {DSTINVERT, RGB(0xC0, 0xFF, 0xFF)},
      {BLACKNESS, kBlack},                {WHITENESS, kWhite},
  };
  Bitmap src(1, 1);
  src.SetPixel(0, 0, RGB(0x0F, 0xF0, 0x33));
  for (const Case& c : cases) {
    Bitmap b(1, 1);
    b.SetPixel(0, 0, RGB(0x3F, 0x00, 0x00));
    DrawingContext dc(b);
    dc.BitBlt(0, 0, 1, 1, src, 0, 0, c.rop);
    EXPECT_EQ(b.GetPixel(0, 0), c.result) << std::hex << c.rop;
  }
}

TEST(DrawingContext, OverlappingCopyWithinOneBitmapIsSafe) {
  Bitmap b(6, 1);
  // Each pixel carries its own column number in red, which shows where a copied pixel came from.
  for (int x = 0; x < 6; ++x) b.SetPixel(x, 0, RGB(x, 0, 0));
  DrawingContext dc(b);
  // Source and target share columns 1 to 4. A plain copy from left to right would read pixels it
  // had just overwritten and spread column 0 over the row.
  dc.BitBlt(1, 0, 5, 1, dc, 0, 0);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(b.GetPixel(x, 0), RGB(x - 1, 0, 0));
  dc.StretchBlt(0, 0, 6, 1, dc, 0, 0, 3, 1);
  // The first copy left the reds 0, 0, 1, 2, 3, 4. Column 5 takes source column 5 * 3 / 6 = 2,
  // which holds 1.
  EXPECT_EQ(b.GetPixel(5, 0), RGB(1, 0, 0));
}

TEST(DrawingContext, IndexedRowsAndColumnsGoThroughTheColourTable) {
  ColourTable table = GreyRamp();
  table[1] = ToQuad(kRed);
  table[2] = ToQuad(kBlue);
  const std::uint8_t row[] = {1, 2, 1, 1, 2};
  Bitmap b = White(6, 6);
  DrawingContext dc(b);
  // Only the values 1, 2, 1 fit, in columns 3 to 5.
  dc.DrawIndexedRow(3, 0, row, 5, table);  // clipped at the right edge
  EXPECT_EQ(RowOf(b, 0, kRed), "...#.#");
  EXPECT_EQ(RowOf(b, 0, kBlue), "....#.");
  // The row runs leftwards from x = 2, so columns 2, 1 and 0 take the values 1, 2, 1 and the last
  // two values are dropped.
  dc.DrawIndexedRow(2, 1, row, 5, table, true);  // mirrored, clipped at the left edge
  EXPECT_EQ(RowOf(b, 1, kRed), "#.#...");
  EXPECT_EQ(RowOf(b, 1, kBlue), ".#....");
  // A column buffer of 32-bit entries, the value in the low byte.
  const std::uint32_t column[] = {2, 1, 2, 255};
  // The entries are 4 bytes apart, and the first byte of each is the value on a little-endian
  // machine.
  dc.DrawIndexedColumn(5, 2, reinterpret_cast<const std::uint8_t*>(column), 4, table, 4);
  EXPECT_EQ(b.GetPixel(5, 2), kBlue);
  EXPECT_EQ(b.GetPixel(5, 3), kRed);
  // Entry 255 is still the white end of the grey ramp, since only entries 1 and 2 were replaced.
  EXPECT_EQ(b.GetPixel(5, 5), kWhite);
  // Two rows of 4 bytes, of which only the first 2 are picture; the zeros fill up the row.
  const std::uint8_t block[] = {1, 2, 0, 0, 2, 1, 0, 0};
  dc.DrawIndexedBlock(0, 4, 2, 2, block, 4, table);
  EXPECT_EQ(RowOf(b, 4, kRed, 0, 2), "#.");
  EXPECT_EQ(RowOf(b, 5, kRed, 0, 2), ".#");
}

TEST(DrawingContext, ScrollMovesASubRectangleAndKeepsTheUncoveredStrip) {
  // The rectangle below starts at column 1. In a monochrome bitmap that is inside a byte, so the
  // move must work on bits and leave column 0 alone.
  for (BitmapFormat format : {BitmapFormat::Rgb32, BitmapFormat::Indexed8, BitmapFormat::Mono1}) {
    Bitmap b(8, 6, format);
    b.Fill(kWhite);
    DrawingContext dc(b);
    b.SetPixel(2, 1, kBlack);
    b.SetPixel(2, 4, kBlack);
    b.SetPixel(0, 0, kBlack);  // outside the scrolled rectangle
    // Rows 1 and 2 move to rows 3 and 4. Row 4 would land on row 6, outside the rectangle, so its
    // black pixel disappears.
    dc.ScrollRect(Rect{1, 1, 8, 5}, 0, 2);
    EXPECT_EQ(b.GetPixel(2, 3), kBlack) << "moved down";
    EXPECT_EQ(b.GetPixel(2, 1), kBlack) << "uncovered strip keeps its pixels";
    EXPECT_EQ(b.GetPixel(2, 4), kWhite) << "row 2 moved into row 4";
    EXPECT_EQ(b.GetPixel(2, 5), kWhite) << "what left the rectangle is dropped";
    EXPECT_EQ(b.GetPixel(0, 0), kBlack);
    // Now the black pixel of row 3 moves from column 2 to column 1, and the white one from column
    // 3 takes its place.
    dc.ScrollRect(Rect{1, 1, 8, 5}, -1, 0);
    EXPECT_EQ(b.GetPixel(1, 3), kBlack);
    EXPECT_EQ(b.GetPixel(2, 3), kWhite);
  }
  // A whole-width scroll (the waterfall's) moves every row.
  Bitmap b = White(4, 4);
  DrawingContext dc(b);
  dc.FillSolidRect(Rect{0, 0, 4, 1}, kRed);
  dc.ScrollRect(Rect{0, 0, 4, 4}, 0, 1);
  EXPECT_EQ(RowOf(b, 1, kRed), "####");
  EXPECT_EQ(RowOf(b, 0, kRed), "####");
  // Scrolling back up brings the red row 1 to row 0 and the white row 2 to row 1.
  dc.ScrollRect(Rect{0, 0, 4, 4}, 0, -1);
  EXPECT_EQ(RowOf(b, 0, kRed), "####");
  EXPECT_EQ(RowOf(b, 1, kRed), "....");
}

TEST(DrawingContext, WithoutABitmapNothingHappens) {
  // A context without a bitmap accepts drawing calls and ignores them; the pixel calls answer
  // CLR_INVALID. The text tests use such a context just for measuring.
  DrawingContext dc;
  dc.LineTo(5, 5);
  dc.FillSolidRect(Rect{0, 0, 5, 5}, kRed);
  dc.TextOut(0, 0, "x");
  EXPECT_EQ(dc.SetPixel(0, 0, kRed), CLR_INVALID);
  EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
}

}  // namespace
}  // namespace platform::draw
