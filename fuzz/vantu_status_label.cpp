// Feeds arbitrary labels, values, header offsets and buffer sizes to the
// custom status label formatter and the custom field reader.

#include "vantu/StatusTexts.h"

#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    std::int32_t value;
    std::memcpy(&value, data, 4);
    const int field = static_cast<std::int16_t>(data[4] | data[5] << 8);
    const std::size_t buffer = data[6] | (data[7] & 0x3) << 8;
    const std::string_view label(reinterpret_cast<const char*>(data + 8), size - 8);

    const std::string text = vantu::FormatCustomValue(value, label, buffer);
    if (buffer > 0 && text.size() >= buffer)
        __builtin_trap();
    std::vector<std::uint8_t> header(240, 0xA5);
    (void)vantu::ReadCustomField(header, field);
    (void)vantu::ReadCustomField(std::span<const std::uint8_t>(header).first(data[6] % 241), field);
    return 0;
}
