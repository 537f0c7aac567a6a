/*
 * These tests drive the JPEG calls from outside by encoding small synthetic pictures, decoding
 * them again and comparing pixels, sizes or statuses. Each picture goes through one Properties
 * block: the pixel side and the JPEG side are filled in after Init, Write encodes, and Read
 * decodes either the named file or the bytes left in the same block. Because JPEG is lossy, pixels
 * are compared within a few grey levels. File output goes to a temporary folder that the fixture
 * makes and deletes around each test.
 */
#include "platform/jpeg/Jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform::jpeg {
namespace {

namespace fs = std::filesystem;

class JpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/jpegtestXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// A picture with a distinct flat value per 16-row band, so that row order
// survives the lossy round trip.
std::vector<std::uint8_t> Bands(int width, int lines, int channels) {
  std::vector<std::uint8_t> v(static_cast<std::size_t>(width) * lines * channels);
  // With three channels the bytes of a pixel are the band value plus 0, 60 and 120, so a swapped
  // channel shows as clearly as a swapped row. Row 20 lies in band 1 and holds 40, 100, 160. The
  // bands match whole 8 x 8 and 16 x 16 coding blocks, which keeps the loss small.
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < width * channels; ++x)
      v[static_cast<std::size_t>(y) * width * channels + x] =
          static_cast<std::uint8_t>((y / 16) * 40 + (channels == 3 ? (x % 3) * 60 : 0));
  return v;
}

TEST_F(JpegTest, GreyFileRoundTripKeepsSizeOrderAndContent) {
  const int width = 64, lines = 48;
  std::vector<std::uint8_t> pixels = Bands(width, lines, 1);  // stored bottom-up
  Properties p;
  ASSERT_EQ(Init(p), kOk);
  p.dibBytes = pixels.data();
  p.dibWidth = width;
  p.dibHeight = lines;
  p.jpegFile = (folder_ / "grey.jpg").string();
  p.jpegWidth = width;
  p.jpegHeight = lines;
  p.quality = 95;
  ASSERT_EQ(Write(p), kOk);
  Free(p);

  Properties r;
  Init(r);
  r.jpegFile = (folder_ / "grey.jpg").string();
  // Parameters mode runs before any pixel buffer is attached, so a caller can learn the size first
  // and then allocate.
  ASSERT_EQ(Read(r, ReadMode::Parameters), kOk);
  EXPECT_EQ(r.jpegWidth, width);
  EXPECT_EQ(r.jpegHeight, lines);
  EXPECT_EQ(r.jpegColour, ColourSpace::Grey);
  std::vector<std::uint8_t> back(pixels.size());
  r.dibBytes = back.data();
  r.dibWidth = width;
  r.dibHeight = -lines;  // read top-down: row 0 is the picture's top
  ASSERT_EQ(Read(r, ReadMode::Image), kOk);
  for (int y = 0; y < lines; ++y) {
    // The source was written bottom-up and is read back top-down, so row y matches source row 47 -
    // y. For y = 0 that is row 47 in band 2, value 80.
    const int expected = pixels[static_cast<std::size_t>(lines - 1 - y) * width];  // bottom-up source
    EXPECT_NEAR(back[static_cast<std::size_t>(y) * width + width / 2], expected, 3) << "row " << y;
  }
}

TEST_F(JpegTest, ColourMemoryRoundTripWithPaddingAndChannelOrder) {
  const int width = 32, lines = 32, pad = 3;
  std::vector<std::uint8_t> flat = Bands(width, lines, 3);
  // The source stride is 32 * 3 + 3 = 99 bytes. The 0xEE filler would shift or tint the picture if
  // the padding were taken for pixels.
  std::vector<std::uint8_t> padded(static_cast<std::size_t>(width * 3 + pad) * lines, 0xEE);
  for (int y = 0; y < lines; ++y)
    std::copy_n(flat.begin() + y * width * 3, width * 3, padded.begin() + y * (width * 3 + pad));
  for (Subsampling s : {Subsampling::None, Subsampling::Horizontal, Subsampling::Both}) {
    Properties p;
    Init(p);
    p.dibBytes = padded.data();
    p.dibWidth = width;
    p.dibHeight = -lines;
    p.dibPadBytes = pad;
    p.dibColour = ColourSpace::Bgr;
    p.jpegWidth = width;
    p.jpegHeight = lines;
    p.jpegColour = ColourSpace::Rgb;
    p.subsampling = s;
    p.quality = 100;
    ASSERT_EQ(Write(p), kOk);
    ASSERT_GT(p.jpegBytes.size(), 100u);

    std::vector<std::uint8_t> back(flat.size());
    // The block that wrote the picture also reads it: no file is named, so the encoded bytes are
    // still in jpegBytes. Only the pixel side changes, to an unpadded buffer in the other channel
    // order.
    p.dibBytes = back.data();
    p.dibPadBytes = 0;
    p.dibColour = ColourSpace::Rgb;  // read back in the other order
    ASSERT_EQ(Read(p, ReadMode::Image), kOk);
    EXPECT_EQ(p.jpegColour, ColourSpace::Rgb);
    // Rows 4 and 20 are sampled, one inside each band and away from its edges. Offset 9 is the
    // first byte of pixel 3; in row 20 the source holds 40 there and 160 two bytes on, so the read
    // must give about 160 and 40.
    for (int y = 4; y < lines; y += 16) {
      const std::size_t i = static_cast<std::size_t>(y) * width * 3 + 9;
      EXPECT_NEAR(back[i + 0], flat[i + 2], 6);  // red read = blue written
      EXPECT_NEAR(back[i + 2], flat[i + 0], 6);
    }
    Free(p);
    EXPECT_TRUE(p.jpegBytes.empty());
  }
}

TEST_F(JpegTest, QualityChangesTheSize) {
  std::vector<std::uint8_t> pixels(256 * 256);
  // The products wrap round in a byte and give a busy texture (0, 221, 187, ...), so there is fine
  // detail for a higher quality to spend bytes on.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
  std::size_t previous = 0;
  for (int q : {1, 20, 100}) {
    Properties p;
    Init(p);
    p.dibBytes = pixels.data();
    p.dibWidth = p.jpegWidth = 256;
    p.dibHeight = p.jpegHeight = 256;
    p.quality = q;
    ASSERT_EQ(Write(p), kOk);
    EXPECT_GT(p.jpegBytes.size(), previous) << q;
    previous = p.jpegBytes.size();
  }
}

TEST_F(JpegTest, RefusalsAndDamage) {
  std::vector<std::uint8_t> pixels(16 * 16, 128);
  // Each case starts from a fresh block that Write accepts and then spoils one field, so the
  // status can be traced to that field alone.
  auto ready = [&] {
    Properties p;
    Init(p);
    p.dibBytes = pixels.data();
    p.dibWidth = p.jpegWidth = 16;
    p.dibHeight = p.jpegHeight = 16;
    return p;
  };
  struct Case {
    const char* what;
    void (*change)(Properties&);
    int status;
  };
  const Case cases[] = {
      {"not initialised", [](Properties& p) { p.initialised = false; }, kNotInitialised},
      {"quality 0", [](Properties& p) { p.quality = 0; }, kInvalidParameters},
      {"quality 101", [](Properties& p) { p.quality = 101; }, kInvalidParameters},
      {"no buffer", [](Properties& p) { p.dibBytes = nullptr; }, kInvalidParameters},
      {"sizes differ", [](Properties& p) { p.jpegHeight = 15; }, kInvalidParameters},
      {"grey to colour", [](Properties& p) { p.jpegColour = ColourSpace::Rgb; }, kInvalidParameters},
      {"no folder", [](Properties& p) { p.jpegFile = "/nonexistent-folder/x.jpg"; }, kFileError},
  };
  for (const Case& c : cases) {
    Properties p = ready();
    c.change(p);
    EXPECT_EQ(Write(p), c.status) << c.what;
  }

  Properties good = ready();
  ASSERT_EQ(Write(good), kOk);
  Properties damaged;
  Init(damaged);
  // Forty bytes cannot even hold the 64-entry quantisation table that comes before the picture
  // data, so the stream ends inside its headers.
  damaged.jpegBytes.assign(good.jpegBytes.begin(), good.jpegBytes.begin() + 40);
  std::vector<std::uint8_t> back(pixels.size());
  damaged.dibBytes = back.data();
  damaged.dibWidth = 16;
  damaged.dibHeight = 16;
  EXPECT_EQ(Read(damaged, ReadMode::Image), kDecodeError);
  damaged.jpegBytes.assign(100, 0x55);
  EXPECT_EQ(Read(damaged, ReadMode::Parameters), kDecodeError);
  damaged.jpegBytes.clear();
  // Once a file is named it takes precedence over the memory image, so the missing file decides
  // the status.
  damaged.jpegFile = (folder_ / "missing.jpg").string();
  EXPECT_EQ(Read(damaged, ReadMode::Parameters), kFileError);

  // A decode into a buffer of the wrong size is refused before any pixel is written.
  Properties wrong = good;
  wrong.dibWidth = 8;
  EXPECT_EQ(Read(wrong, ReadMode::Image), kInvalidParameters);
}

}  // namespace
}  // namespace platform::jpeg
