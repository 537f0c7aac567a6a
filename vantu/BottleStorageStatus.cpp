/*
 * Decodes a fixed little-endian layout: three 32-bit values at offsets 0, 4 and 8, then 320 text
 * bytes from offset 12, as 12 + 320 = 332.
 */
#include "vantu/BottleStorageStatus.h"

#include "core/LittleEndian.h"

#include <algorithm>

namespace vantu {

bool BottleStorageStatus::Read(std::span<const std::uint8_t> payload)
{
    if (payload.size() != PayloadBytes)
        return false;
    State = nerivade::LeRead32(payload, 0);
    SizeKB = nerivade::LeRead32(payload, 4);
    FreeMB = nerivade::LeRead32(payload, 8);
    auto text = payload.subspan(12, FileBytes);
    auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
    File.assign(text.begin(), end);
    return true;
}

} // namespace vantu
