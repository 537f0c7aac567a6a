// The auxiliary links' message reader over arbitrary bytes: it must never
// read or write past the caller's buffer, and what it returns as a message
// must be one: a marker, and a length that agrees with its header.

#include "core/LittleEndian.h"
#include "core/SonarMessageIO.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class Source : public nerivade::SonarByteSource {
public:
    Source(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int Read(std::uint8_t* buffer, int size) override
    {
        if (abandoned_ || at_ == size_)
            return 0;
        if (size_ - at_ < static_cast<std::size_t>(size)) {
            at_ = size_;
            return -1;
        }
        std::memcpy(buffer, data_ + at_, static_cast<std::size_t>(size));
        at_ += static_cast<std::size_t>(size);
        return size;
    }
    void Abandon() override { abandoned_ = true; }
    void Pause(int) override {}
    bool Done() const { return abandoned_ || at_ == size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool abandoned_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the caller's buffer size.
    const int capacity = 8 + data[0] * 4;
    Source source(data + 1, size - 1);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(capacity));
    for (int calls = 0; calls < 10000 && !source.Done(); ++calls) {
        int n = nerivade::ReadSonarMessage(source, buffer.data(), capacity);
        if (n > 0) {
            std::span<const std::uint8_t> b(buffer.data(), static_cast<std::size_t>(n));
            if (n < 16 || n > capacity || nerivade::LeRead16(b, 0) != 0x1601
                || 16 + static_cast<std::uint64_t>(nerivade::LeRead32(b, 12)) != static_cast<std::uint64_t>(n))
                std::abort();
        }
    }
    return 0;
}
