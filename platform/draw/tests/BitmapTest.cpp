/*
 * Checks bitmap storage and the system colour scheme by exact values: what each format keeps of a
 * written colour, how monochrome bits are packed, and whether a PNG round trip preserves the
 * pixels. The scheme is shared by the whole process, so its test resets it first and last and
 * counts generations from a starting value.
 */
#include "platform/draw/Bitmap.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/draw/SystemColours.h"

namespace platform::draw {
namespace {

TEST(Bitmap, StoresTheNearestColourItsFormatHolds) {
  ColourTable table = GreyRamp();
  // One non-grey entry in the ramp: RGB(198, 12, 9) differs from it by only 2, 2 and 1, so it must
  // win over the greys.
  table[7] = ToQuad(RGB(200, 10, 10));
  struct Case {
    BitmapFormat format;
    COLORREF written;
    COLORREF read;
  } cases[] = {
      {BitmapFormat::Rgb32, RGB(1, 2, 3), RGB(1, 2, 3)},
      {BitmapFormat::Mono1, RGB(200, 200, 200), RGB(255, 255, 255)},
      {BitmapFormat::Mono1, RGB(100, 100, 100), RGB(0, 0, 0)},
      {BitmapFormat::Indexed8, RGB(198, 12, 9), RGB(200, 10, 10)},
      {BitmapFormat::Indexed8, RGB(51, 50, 49), RGB(50, 50, 50)},
  };
  for (const Case& c : cases) {
    Bitmap b(13, 5, c.format);
    b.SetColourTable(table);
    b.SetPixel(9, 3, c.written);
    EXPECT_EQ(b.GetPixel(9, 3), c.read) << static_cast<int>(c.format);
    // Relies on a new bitmap reading as black.
    EXPECT_EQ(b.GetPixel(8, 3), RGB(0, 0, 0)) << "neighbours untouched";
    EXPECT_EQ(b.GetPixel(13, 0), CLR_INVALID);
    EXPECT_EQ(b.GetPixel(-1, 0), CLR_INVALID);
    b.SetPixel(13, 5, RGB(255, 255, 255));  // ignored, no write past the rows
  }
}

TEST(Bitmap, MonochromeBitsRunFromTheLeftmostMostSignificantBit) {
  Bitmap b(20, 2, BitmapFormat::Mono1);
  // Twenty pixels fill 3 bytes; the stride of 4 includes one byte of padding.
  EXPECT_EQ(b.Stride(), 4);
  b.SetPixel(0, 1, RGB(255, 255, 255));
  b.SetPixel(9, 1, RGB(255, 255, 255));
  EXPECT_EQ(b.Row(1)[0], 0x80);
  // Pixel 9 is bit 1 of byte 1, counted from the left: 0x80 >> 1 = 0x40.
  EXPECT_EQ(b.Row(1)[1], 0x40);
  EXPECT_EQ(b.Row(0)[0], 0x00);
}

TEST(Bitmap, SavesPngThatReadsBackPixelForPixel) {
  const auto path = std::filesystem::temp_directory_path() / "draw_bitmap_roundtrip.png";
  for (BitmapFormat format : {BitmapFormat::Rgb32, BitmapFormat::Mono1, BitmapFormat::Indexed8}) {
    Bitmap b(31, 17, format);
    b.Fill(RGB(255, 255, 255));
    b.SetPixel(30, 16, RGB(0, 0, 0));
    b.SetPixel(3, 4, RGB(128, 128, 128));
    ASSERT_TRUE(b.SavePng(path.string()));
    const Bitmap back = Bitmap::LoadImageFile(path.string());
    ASSERT_EQ(back.GetSize(), b.GetSize());
    // Compares with what the bitmap holds, not with the colour written, because Mono1 cannot keep
    // the grey 128.
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) ASSERT_EQ(back.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
  }
  std::filesystem::remove(path);
  EXPECT_TRUE(Bitmap::LoadImageFile(path.string()).IsNull());
  EXPECT_FALSE(Bitmap{}.SavePng(path.string()));
}

TEST(SystemColours, AChangeRaisesTheGenerationOnce) {
  ResetSysColors();
  const std::uint32_t g = GetSysColorGeneration();
  // Index 99 lies beyond the 25 known colours, so its entry must be skipped without spoiling the
  // other two.
  const int idx[] = {COLOR_BTNFACE, COLOR_BTNTEXT, 99};
  const COLORREF col[] = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)};
  SetSysColors(idx, col);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), RGB(4, 5, 6));
  EXPECT_EQ(GetSysColor(99), RGB(0, 0, 0));
  EXPECT_EQ(GetSysColorGeneration(), g + 1);
  SetSysColors(idx, col);  // the same colours again: no change
  EXPECT_EQ(GetSysColorGeneration(), g + 1);
  ResetSysColors();
  EXPECT_NE(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
  // The reset restores two colours but counts as one change.
  EXPECT_EQ(GetSysColorGeneration(), g + 2);
}

}  // namespace
}  // namespace platform::draw
