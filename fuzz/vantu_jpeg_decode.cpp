// Feeds arbitrary image records to the JPEG codec's decoder, under the video
// window's pixel limit.

#include "display/waterfall/JpegCodec.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vantu::JpegCodec codec;
    codec.SetPixelLimit(vantu::JpegCodec::VideoPixelLimit);
    const std::span<const std::uint8_t> record(data, size);
    if (const std::vector<std::uint8_t>* out = codec.Decode(record)) {
        vantu::ImageRecordHeader h;
        if (!h.Read(*out) || out->size() != vantu::ImageRecordHeader::Size + h.PixelBytes())
            __builtin_trap();
    }
    return 0;
}
