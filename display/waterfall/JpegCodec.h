#pragma once
// The JPEG codec of image capture and live video, over the platform's JPEG
// library, working on image records: a 48-byte header followed by the image
// data (JPEG bytes or pixels).
//
// Image record header (little-endian): i32 data size at 8, i16 width at 16,
// i16 height at 18, kind byte at 20 (0 colour JPEG, 1 grey JPEG, 2 colour
// pixels, 3 grey pixels), i32 frame number at 24; a video fragment also
// carries i16 fragment index at 28 and i16 fragment count at 30. Pixel rows
// run top-down with no padding, colour pixels as R, G, B.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantu {

struct ImageRecordHeader {
    static constexpr std::size_t Size = 48;
    enum Kind : std::uint8_t { ColourJpeg = 0, GreyJpeg = 1, ColourPixels = 2, GreyPixels = 3 };

    std::int32_t DataSize = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    std::uint8_t Kind = GreyPixels;
    std::int32_t FrameNumber = 0;
    std::int16_t FragmentIndex = 0;
    std::int16_t FragmentCount = 0;

    // False when fewer than 48 bytes exist.
    bool Read(std::span<const std::uint8_t> bytes);
    // Writes the fields into the first 48 bytes (others left as they are).
    bool Write(std::span<std::uint8_t> bytes) const;
    bool IsJpeg() const { return Kind == ColourJpeg || Kind == GreyJpeg; }
    bool IsColour() const { return Kind == ColourJpeg || Kind == ColourPixels; }
    // Bytes of the pixels the header describes (0 for a JPEG kind or a bad size).
    std::size_t PixelBytes() const;
};

class JpegCodec {
public:
    static constexpr std::size_t DefaultPixelLimit = 1000000;
    static constexpr std::size_t VideoPixelLimit = 12000000;
    static constexpr std::size_t MinOutputBytes = 250000;

    JpegCodec() = default;
    ~JpegCodec() { Free(); }
    JpegCodec(const JpegCodec&) = delete;
    JpegCodec& operator=(const JpegCodec&) = delete;

    bool Initialise();
    void SetPixelLimit(std::size_t bytes) { pixelLimit_ = bytes; }
    std::size_t PixelLimit() const { return pixelLimit_; }

    // Decodes the JPEG of an image record (or, when a file is named, that
    // file) into the codec's record of kind 2 or 3. Null, with LastError,
    // when the record is short, its data size lies, the pixels exceed the
    // limit, the data is not JPEG or its size differs from the header's.
    const std::vector<std::uint8_t>* Decode(std::span<const std::uint8_t> record, const std::string& file = {});

    // Encodes top-down pixels (rowStep bytes apart) cut to multiples of 4 in
    // width and height, into the codec's record (kind 0 or 1) or straight
    // into a file. False with LastError on failure.
    bool Encode(const std::uint8_t* pixels, int width, int rowStep, int height, int quality, bool colour,
                const std::string& file = {});

    // The record of the last Decode or Encode to memory.
    const std::vector<std::uint8_t>& Record() const { return record_; }
    const std::string& LastError() const { return error_; }
    void Free();

private:
    bool Fail(std::string text);

    bool initialised_ = false;
    std::size_t pixelLimit_ = DefaultPixelLimit;
    std::vector<std::uint8_t> record_;
    std::vector<std::uint8_t> scratch_;
    std::string error_;
};

} // namespace vantu
