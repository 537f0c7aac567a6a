// The JPEG codec on image records: round trips and the records it refuses.

#include "display/waterfall/JpegCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace vantu {
namespace {

// Fills the left half with 30 and the right half with 220, alike in every channel. Flat areas
// change little under JPEG, so single pixels far from the edge can be compared.
std::vector<std::uint8_t> Gradient(int width, int height, int channels)
{
    std::vector<std::uint8_t> p(static_cast<std::size_t>(width * height * channels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                p[static_cast<std::size_t>((y * width + x) * channels + c)] = static_cast<std::uint8_t>(x < width / 2 ? 30 : 220);
    return p;
}

TEST(JpegCodec, EncodeCutsToMultiplesOfFourAndDecodesBack)
{
    for (bool colour : {false, true}) {
        const int channels = colour ? 3 : 1;
        const std::vector<std::uint8_t> pixels = Gradient(18, 11, channels);
        JpegCodec codec;
        // The third argument is the length of a row in bytes: 18 for grey, 54 for colour.
        ASSERT_TRUE(codec.Encode(pixels.data(), 18, 18 * channels, 11, 90, colour)) << codec.LastError();
        // A copy, so the record stays as it was while the same codec decodes it.
        std::vector<std::uint8_t> record = codec.Record();
        ImageRecordHeader h;
        ASSERT_TRUE(h.Read(record));
        // 18 by 11 is cut down to 16 by 8.
        EXPECT_EQ(h.Width, 16);
        EXPECT_EQ(h.Height, 8);
        EXPECT_EQ(h.Kind, colour ? ImageRecordHeader::ColourJpeg : ImageRecordHeader::GreyJpeg);
        EXPECT_EQ(static_cast<std::size_t>(h.DataSize), record.size() - ImageRecordHeader::Size);

        const std::vector<std::uint8_t>* decoded = codec.Decode(record);
        ASSERT_NE(decoded, nullptr) << codec.LastError();
        ImageRecordHeader d;
        d.Read(*decoded);
        // Decoding changes the kind from JPEG to pixels, and the size of the data then follows
        // from width, height and channels.
        EXPECT_EQ(d.Kind, colour ? ImageRecordHeader::ColourPixels : ImageRecordHeader::GreyPixels);
        ASSERT_EQ(decoded->size(), ImageRecordHeader::Size + d.PixelBytes());
        EXPECT_EQ(d.PixelBytes(), static_cast<std::size_t>(16 * 8 * channels));
        const std::uint8_t* px = decoded->data() + ImageRecordHeader::Size;
        EXPECT_LT(std::abs(px[0] - 30), 12);
        // The first channel of the last pixel, which lies in the right half.
        EXPECT_LT(std::abs(px[(16 * 8 - 1) * channels] - 220), 12);
    }
}

TEST(JpegCodec, RefusesRecordsThatLie)
{
    const std::vector<std::uint8_t> pixels = Gradient(8, 8, 1);
    JpegCodec codec;
    ASSERT_TRUE(codec.Encode(pixels.data(), 8, 8, 8, 50, false));
    const std::vector<std::uint8_t> good = codec.Record();

    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
    };
    // Rewrites one header field and leaves the JPEG bytes alone, so each case differs from the
    // good record in its header.
    auto header = [](std::vector<std::uint8_t>& r, auto f) {
        ImageRecordHeader h;
        h.Read(r);
        f(h);
        h.Write(r);
    };
    const Case cases[] = {
        {"short", [](auto& r) { r.resize(40); }},
        {"data size beyond the bytes", [&](auto& r) { header(r, [](auto& h) { h.DataSize += 1; }); }},
        {"negative data size", [&](auto& r) { header(r, [](auto& h) { h.DataSize = -5; }); }},
        {"not a JPEG", [](auto& r) { r[ImageRecordHeader::Size] = 0; r[ImageRecordHeader::Size + 1] = 0; }},
        {"size differs", [&](auto& r) { header(r, [](auto& h) { h.Width = 16; }); }},
        {"no size", [&](auto& r) { header(r, [](auto& h) { h.Height = 0; }); }},
        {"pixels kind", [&](auto& r) { header(r, [](auto& h) { h.Kind = ImageRecordHeader::GreyPixels; }); }},
        {"over the limit", [&](auto& r) { header(r, [](auto& h) { h.Width = 2000; h.Height = 1000; }); }},
    };
    // Each case spoils a fresh copy. One codec serves them all, so the good record decoded
    // afterwards also shows that refusals leave it usable.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> r = good;
        c.change(r);
        EXPECT_EQ(codec.Decode(r), nullptr) << c.name;
        EXPECT_FALSE(codec.LastError().empty()) << c.name;
    }
    ASSERT_NE(codec.Decode(good), nullptr);

    // The video window's limit lets a larger frame through the size check.
    codec.SetPixelLimit(JpegCodec::VideoPixelLimit);
    std::vector<std::uint8_t> big = good;
    header(big, [](auto& h) { h.Width = 2000; h.Height = 1000; });
    EXPECT_EQ(codec.Decode(big), nullptr);
    EXPECT_EQ(codec.LastError(), "JPEG size differs from the image record's");
}

} // namespace
} // namespace vantu
