/*
 * Implements the bitmap's storage, its conversion between colours and stored values, and its
 * exchange with Qt images. Colours go in through RawFor and SetRaw and come out through GetRaw and
 * ColourOfRaw, so the three formats differ only in those four methods and in Fill. GetPixel and
 * SetPixel add the bounds checks that the raw accessors leave to their callers. SavePng and
 * painting work on an ImageView, which borrows the pixels instead of copying them.
 */
#include "platform/draw/Bitmap.h"

#include <QImage>
#include <QList>

#include "platform/draw/BitmapImage.h"

namespace platform::draw {
namespace {

QImage::Format QtFormat(BitmapFormat f) {
  switch (f) {
    case BitmapFormat::Indexed8: return QImage::Format_Indexed8;
    case BitmapFormat::Mono1: return QImage::Format_Mono;
    case BitmapFormat::Rgb32: break;
  }
  return QImage::Format_RGB32;
}

QList<QRgb> QtTable(const Bitmap& b) {
  QList<QRgb> t;
  const int n = b.Format() == BitmapFormat::Mono1 ? 2 : 256;
  t.reserve(n);
  for (int i = 0; i < n; ++i) {
    const RgbQuad q = b.GetColourTable()[i];
    t.push_back(qRgb(q.red, q.green, q.blue));
  }
  return t;
}

int Distance(COLORREF a, RgbQuad b) {
  const int dr = GetRValue(a) - b.red, dg = GetGValue(a) - b.green, db = GetBValue(a) - b.blue;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

Bitmap::Bitmap(int width, int height, BitmapFormat format) : format_(format) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  const long long bits = static_cast<long long>(width) * BitsPerPixel();
  // Rows are rounded up to whole 32-bit words: 10 indexed pixels are 80 bits, (80 + 31) / 32 = 3
  // words, so 12 bytes.
  stride_ = static_cast<int>(((bits + 31) / 32) * 4);
  data_.assign(static_cast<std::size_t>(stride_) * height, 0);
  if (format == BitmapFormat::Rgb32) {
    // The zeroed buffer is not yet valid black, because stored colour pixels carry 0xFF in the top
    // byte.
    Fill(RGB(0, 0, 0));
  } else if (format == BitmapFormat::Indexed8) {
    table_ = GreyRamp();
  } else {
    table_[1] = RgbQuad{255, 255, 255, 0};
  }
}

int Bitmap::BitsPerPixel() const {
  switch (format_) {
    case BitmapFormat::Indexed8: return 8;
    case BitmapFormat::Mono1: return 1;
    case BitmapFormat::Rgb32: break;
  }
  return 32;
}

void Bitmap::SetColourTable(const ColourTable& table) {
  if (format_ == BitmapFormat::Indexed8) table_ = table;
}

// Neither this nor SetRaw checks its coordinates; callers must keep x and y inside the bitmap.
std::uint32_t Bitmap::GetRaw(int x, int y) const {
  switch (format_) {
    case BitmapFormat::Rgb32: return Row32(y)[x];
    case BitmapFormat::Indexed8: return Row(y)[x];
    case BitmapFormat::Mono1: return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1u;
  }
  return 0;
}

void Bitmap::SetRaw(int x, int y, std::uint32_t value) {
  switch (format_) {
    case BitmapFormat::Rgb32: Row32(y)[x] = value | 0xFF000000u; break;
    case BitmapFormat::Indexed8: Row(y)[x] = static_cast<std::uint8_t>(value); break;
    case BitmapFormat::Mono1: {
      std::uint8_t& byte = Row(y)[x >> 3];
      // The leftmost pixel is the top bit: x = 10 is in byte 1 with mask 0x80 >> 2 = 0x20.
      const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
      byte = value & 1u ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
      break;
    }
  }
}

std::uint32_t Bitmap::RawFor(COLORREF colour) const {
  switch (format_) {
    case BitmapFormat::Rgb32: return ToPixel(colour);
    case BitmapFormat::Mono1:
      // The channel sum runs to 765, so grey 127 (381) becomes black and grey 128 (384) white.
      return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) >= 383 ? 1u : 0u;
    case BitmapFormat::Indexed8: {
      int best = 0, bestDistance = Distance(colour, table_[0]);
      // An exact match ends the search early, and the strict comparison below keeps the lowest
      // index among equally near entries.
      for (int i = 1; i < 256 && bestDistance != 0; ++i) {
        const int d = Distance(colour, table_[i]);
        if (d < bestDistance) best = i, bestDistance = d;
      }
      return static_cast<std::uint32_t>(best);
    }
  }
  return 0;
}

COLORREF Bitmap::ColourOfRaw(std::uint32_t raw) const {
  if (format_ == BitmapFormat::Rgb32) return FromPixel(raw);
  return FromQuad(table_[raw & 0xFF]);
}

COLORREF Bitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  return ColourOfRaw(GetRaw(x, y));
}

void Bitmap::SetPixel(int x, int y, COLORREF colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  SetRaw(x, y, RawFor(colour));
}

void Bitmap::Fill(COLORREF colour) {
  if (IsNull()) return;
  const std::uint32_t raw = RawFor(colour);
  if (format_ == BitmapFormat::Rgb32) {
    for (int y = 0; y < height_; ++y) std::fill_n(Row32(y), width_, raw);
  } else {
    // Row padding is filled too, which is harmless; in monochrome one byte sets eight pixels at
    // once.
    std::fill(data_.begin(), data_.end(),
              format_ == BitmapFormat::Mono1 ? (raw ? 0xFF : 0x00) : static_cast<std::uint8_t>(raw));
  }
}

bool Bitmap::SavePng(const std::string& path) const {
  if (IsNull()) return false;
  return ImageView(*this).save(QString::fromStdString(path), "PNG");
}

Bitmap Bitmap::LoadImageFile(const std::string& path) {
  QImage image;
  if (!image.load(QString::fromStdString(path))) return Bitmap{};
  image = image.convertToFormat(QImage::Format_RGB32);
  Bitmap b(image.width(), image.height());
  for (int y = 0; y < b.Height(); ++y) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    std::uint32_t* dst = b.Row32(y);
    for (int x = 0; x < b.Width(); ++x) dst[x] = src[x] | 0xFF000000u;
  }
  return b;
}

QImage ImageView(Bitmap& bitmap) {
  // The image does not own the pixels, but its colour table is a copy, so a later SetColourTable
  // does not reach an existing view.
  if (bitmap.IsNull()) return QImage{};
  QImage image(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QtFormat(bitmap.Format()));
  if (bitmap.Format() != BitmapFormat::Rgb32) image.setColorTable(QtTable(bitmap));
  return image;
}

QImage ImageView(const Bitmap& bitmap) {
  if (bitmap.IsNull()) return QImage{};
  QImage image(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QtFormat(bitmap.Format()));
  if (bitmap.Format() != BitmapFormat::Rgb32) image.setColorTable(QtTable(bitmap));
  return image;
}

}  // namespace platform::draw
