#pragma once
// A memory bitmap: 32-bit colour, 8-bit palette-indexed (with its own
// 256-entry colour table) or 1-bit monochrome (bit 0 black, bit 1 white, most
// significant bit leftmost). Rows run top-down; each row starts on a 4-byte
// boundary. A bitmap is a plain value: copying it copies the pixels.
//
// Colour pixels are stored as 0xFFRRGGBB words so that the window framework,
// printing and image capture use them without conversion.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/Colour.h"
#include "platform/draw/Geometry.h"

namespace platform::draw {

enum class BitmapFormat { Rgb32, Indexed8, Mono1 };

class Bitmap {
 public:
  Bitmap() = default;
  // Cleared to black (colour, and index 0 of a grey-ramp table) or to 0 bits.
  Bitmap(int width, int height, BitmapFormat format = BitmapFormat::Rgb32);

  bool IsNull() const { return width_ <= 0 || height_ <= 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  Size GetSize() const { return Size{width_, height_}; }
  Rect Bounds() const { return Rect{0, 0, width_, height_}; }
  BitmapFormat Format() const { return format_; }
  int BitsPerPixel() const;
  int Stride() const { return stride_; }

  std::uint8_t* Bits() { return data_.data(); }
  const std::uint8_t* Bits() const { return data_.data(); }
  std::uint8_t* Row(int y) { return data_.data() + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* Row(int y) const { return data_.data() + static_cast<std::size_t>(y) * stride_; }
  std::uint32_t* Row32(int y) { return reinterpret_cast<std::uint32_t*>(Row(y)); }
  const std::uint32_t* Row32(int y) const { return reinterpret_cast<const std::uint32_t*>(Row(y)); }

  // The colour table of an 8-bit bitmap (a grey ramp until set); a monochrome
  // bitmap answers black and white in entries 0 and 1.
  const ColourTable& GetColourTable() const { return table_; }
  void SetColourTable(const ColourTable& table);

  // Pixels as colours. Reads outside give CLR_INVALID; writes outside are
  // ignored. An indexed or monochrome bitmap stores the nearest colour it has.
  COLORREF GetPixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF colour);
  // The stored value: 0xFFRRGGBB word, table index, or bit.
  std::uint32_t GetRaw(int x, int y) const;
  void SetRaw(int x, int y, std::uint32_t value);
  // The stored value that best shows a colour in this bitmap's format.
  std::uint32_t RawFor(COLORREF colour) const;
  COLORREF ColourOfRaw(std::uint32_t raw) const;

  void Fill(COLORREF colour);

  // PNG files (the tests' screenshots; the program's own artwork).
  bool SavePng(const std::string& path) const;
  // Loads any image Qt reads, as a 32-bit bitmap; a null bitmap on failure.
  static Bitmap LoadImageFile(const std::string& path);

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  BitmapFormat format_ = BitmapFormat::Rgb32;
  std::vector<std::uint8_t> data_;
  ColourTable table_{};
};

// Colour to a stored 32-bit pixel and back.
constexpr std::uint32_t ToPixel(COLORREF c) {
  return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | static_cast<std::uint32_t>(GetBValue(c));
}
constexpr COLORREF FromPixel(std::uint32_t p) {
  return RGB(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
}

}  // namespace platform::draw
