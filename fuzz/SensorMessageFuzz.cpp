// Any bytes as one sonar message (the first two bytes choose among the
// sensor types) through the sensor message decoder and the stamping.

#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "navigation/NavigationRecord.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

constexpr std::uint16_t kTypes[] = {80,   2002, 2020, 2060, 2070, 2090, 2091, 2100,
                                    2101, 2111, 3001, 3002, 3003, 3004, 8060, 2040};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static nerivade::NavigationRecord record;
    if (size < 2) return 0;
    const std::uint16_t type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    std::span<const std::uint8_t> payload(data + 2, size - 2);
    // The header's count may claim more than the block holds.
    auto header = nerivade::SonarMessageHeader::Make(type, 2, 0, data[1], static_cast<std::uint32_t>(payload.size()));
    if (data[1] & 0x80) header.payloadBytes += data[1];
    nerivade::SonarMessage* message = nerivade::SonarMessageCreate(header, payload);
    if (!message) return 0;
    nerivade::SonarMessageSetHeader(message, header);
    record.DecodeSensorMessage(message);
    nerivade::SonarMessageFree(message);
    nerivade::SonarDataHeader ping;
    ping.TimeSince1970 = 1700000000;
    ping.SampleIntervalInNS = 1;
    record.StampSonarData(ping, data[1] & 0x3F, data[1] >> 3, 0);
    return 0;
}
