/*
 * Converts between image records and JPEG data through the platform's library. Decode checks the
 * record's header, has the library read the JPEG's own size, and only then decodes the pixels into
 * record_. Encode packs the rows into scratch_ and compresses them into record_ or a file. Both
 * directions share record_, so a result lasts only until a later Decode, in-memory Encode or Free
 * replaces it. Both call Initialise themselves and leave the reason of a failure in error_.
 */
#include "display/waterfall/JpegCodec.h"

#include "platform/jpeg/Jpeg.h"

#include <cstring>

namespace vantu {

namespace jpeg = platform::jpeg;

namespace {

// Takes the bytes in host order, which matches the record on a little-endian machine; memcpy needs
// no alignment. The range is not checked here, so Read tests the size first.
template <class T>
T ReadLe(std::span<const std::uint8_t> b, std::size_t at)
{
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

template <class T>
void WriteLe(std::span<std::uint8_t> b, std::size_t at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

} // namespace

bool ImageRecordHeader::Read(std::span<const std::uint8_t> b)
{
    if (b.size() < Size)
        return false;
    DataSize = ReadLe<std::int32_t>(b, 8);
    Width = ReadLe<std::int16_t>(b, 16);
    Height = ReadLe<std::int16_t>(b, 18);
    Kind = b[20];
    FrameNumber = ReadLe<std::int32_t>(b, 24);
    FragmentIndex = ReadLe<std::int16_t>(b, 28);
    FragmentCount = ReadLe<std::int16_t>(b, 30);
    return true;
}

bool ImageRecordHeader::Write(std::span<std::uint8_t> b) const
{
    if (b.size() < Size)
        return false;
    WriteLe(b, 8, DataSize);
    WriteLe(b, 16, Width);
    WriteLe(b, 18, Height);
    b[20] = Kind;
    WriteLe(b, 24, FrameNumber);
    WriteLe(b, 28, FragmentIndex);
    WriteLe(b, 30, FragmentCount);
    return true;
}

// Widening before the multiplication keeps the product out of int. A 4 x 2 colour header gives 24,
// a grey one 8.
std::size_t ImageRecordHeader::PixelBytes() const
{
    if (IsJpeg() || Kind > GreyPixels || Width <= 0 || Height <= 0)
        return 0;
    return static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * (IsColour() ? 3 : 1);
}

bool JpegCodec::Initialise()
{
    if (!initialised_) {
        scratch_.reserve(MinOutputBytes);
        initialised_ = true;
    }
    return true;
}

// The pixel limit and error_ survive, and the codec stays usable: the next Decode or Encode
// reserves scratch_ again.
void JpegCodec::Free()
{
    record_ = {};
    scratch_ = {};
    initialised_ = false;
}

// Returns false so that Encode can return it directly, while Decode follows it with a comma and
// null. Success does not clear error_, so the text counts only after a failure.
bool JpegCodec::Fail(std::string text)
{
    error_ = std::move(text);
    return false;
}

const std::vector<std::uint8_t>* JpegCodec::Decode(std::span<const std::uint8_t> record, const std::string& file)
{
    Initialise();
    ImageRecordHeader h;
    if (!h.Read(record))
        return Fail("image record shorter than its header"), nullptr;
    if (!h.IsJpeg())
        return Fail("image record is not a JPEG"), nullptr;
    if (h.Width <= 0 || h.Height <= 0)
        return Fail("image record without a size"), nullptr;
    const std::size_t channels = h.Kind == ImageRecordHeader::ColourJpeg ? 3 : 1;
    const std::size_t pixels = static_cast<std::size_t>(h.Width) * static_cast<std::size_t>(h.Height) * channels;
    // The limit counts bytes: 640 x 480 in colour is 921600 and passes the default, 800 x 600 in
    // colour is 1440000 and does not.
    if (pixels > pixelLimit_)
        return Fail("image larger than the codec's limit"), nullptr;

    jpeg::Properties p;
    jpeg::Init(p);
    // A named file replaces the record's data, so DataSize goes unused, but the header must still
    // give the kind and size.
    if (!file.empty()) {
        p.jpegFile = file;
    } else {
        const std::size_t data = record.size() - ImageRecordHeader::Size;
        if (h.DataSize <= 0 || static_cast<std::size_t>(h.DataSize) > data)
            return Fail("image record data size does not match its bytes"), nullptr;
        p.jpegBytes.assign(record.begin() + ImageRecordHeader::Size,
                           record.begin() + ImageRecordHeader::Size + h.DataSize);
    }
    // The size comes first because the pixel buffer is sized from the header; a JPEG of other
    // dimensions must be refused before the library writes pixels.
    int status = jpeg::Read(p, jpeg::ReadMode::Parameters);
    if (status != jpeg::kOk)
        return Fail(jpeg::StatusText(status)), nullptr;
    if (p.jpegWidth != h.Width || p.jpegHeight != h.Height)
        return Fail("JPEG size differs from the image record's"), nullptr;

    // Header and JPEG bytes are already copied, so the record passed in may be the codec's own.
    record_.assign(ImageRecordHeader::Size + pixels, 0);
    p.dibBytes = record_.data() + ImageRecordHeader::Size;
    p.dibWidth = h.Width;
    p.dibHeight = -h.Height;
    p.dibColour = channels == 3 ? jpeg::ColourSpace::Rgb : jpeg::ColourSpace::Grey;
    status = jpeg::Read(p, jpeg::ReadMode::Image);
    jpeg::Free(p);
    if (status != jpeg::kOk) {
        record_.clear();
        return Fail(jpeg::StatusText(status)), nullptr;
    }
    // Starting from h carries the frame number over to the pixel record.
    ImageRecordHeader out = h;
    out.Kind = channels == 3 ? ImageRecordHeader::ColourPixels : ImageRecordHeader::GreyPixels;
    out.DataSize = static_cast<std::int32_t>(pixels);
    out.FragmentIndex = 0;
    out.FragmentCount = 0;
    out.Write(record_);
    return &record_;
}

bool JpegCodec::Encode(const std::uint8_t* pixels, int width, int rowStep, int height, int quality, bool colour,
                       const std::string& file)
{
    Initialise();
    const int channels = colour ? 3 : 1;
    // Clears the low two bits: 643 becomes 640, dropping columns at the right and rows at the
    // bottom. A side below 4 becomes 0 and is refused.
    width &= ~3;
    height &= ~3;
    if (!pixels || width <= 0 || height <= 0 || rowStep < width * channels)
        return Fail("nothing to encode");
    // The record header stores both sides as 16-bit values; the bound holds for files too.
    if (width > 32767 || height > 32767)
        return Fail("image too large");
    // The library takes rows without padding.
    const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    scratch_.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(scratch_.data() + row * static_cast<std::size_t>(y),
                    pixels + static_cast<std::size_t>(rowStep) * static_cast<std::size_t>(y), row);

    jpeg::Properties p;
    jpeg::Init(p);
    p.dibBytes = scratch_.data();
    p.dibWidth = width;
    p.dibHeight = -height;
    p.dibColour = colour ? jpeg::ColourSpace::Rgb : jpeg::ColourSpace::Grey;
    p.jpegWidth = width;
    p.jpegHeight = height;
    p.jpegColour = p.dibColour;
    p.quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    p.jpegFile = file;
    const int status = jpeg::Write(p);
    if (status != jpeg::kOk) {
        jpeg::Free(p);
        return Fail(jpeg::StatusText(status));
    }
    // With a file named, record_ keeps its earlier contents. Otherwise zero bytes make room for
    // the header ahead of the data.
    if (file.empty()) {
        record_.assign(ImageRecordHeader::Size, 0);
        record_.insert(record_.end(), p.jpegBytes.begin(), p.jpegBytes.end());
        ImageRecordHeader h;
        h.DataSize = static_cast<std::int32_t>(p.jpegBytes.size());
        h.Width = static_cast<std::int16_t>(width);
        h.Height = static_cast<std::int16_t>(height);
        h.Kind = colour ? ImageRecordHeader::ColourJpeg : ImageRecordHeader::GreyJpeg;
        h.Write(record_);
    }
    jpeg::Free(p);
    return true;
}

} // namespace vantu
