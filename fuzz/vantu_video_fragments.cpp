// Feeds a run of arbitrary video message payloads (each preceded by a 2-byte
// length) to the frame reassembly; every frame it completes must hold its
// header and exactly its announced data, and pixel frames go to the display
// record only when they hold their pixels.

#include "vantu/LiveVideo.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vantu::VideoFrameAssembler assembler;
    vantu::VideoDisplayRecord display;
    std::span<const std::uint8_t> rest(data, size);
    while (rest.size() >= 2) {
        const std::size_t n = std::min<std::size_t>(rest[0] | rest[1] << 8, rest.size() - 2);
        assembler.Offer(rest.subspan(2, n));
        rest = rest.subspan(2 + n);
        if (assembler.FrameWaiting()) {
            std::vector<std::uint8_t> frame = assembler.Take();
            vantu::ImageRecordHeader h;
            if (!h.Read(frame) || frame.size() != vantu::ImageRecordHeader::Size + static_cast<std::size_t>(h.DataSize))
                __builtin_trap();
            display.Put(std::move(frame));
            display.Use([](const vantu::ImageRecordHeader& hh, std::span<const std::uint8_t> px) {
                if (px.size() != hh.PixelBytes())
                    __builtin_trap();
            });
        }
    }
    return 0;
}
