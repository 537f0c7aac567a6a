#pragma once
// A whole sonar ping from fuzz bytes, for the display processors' targets:
// the first 240 bytes are the ping's data header as the sonar sends it (every
// field as the fuzzer made it: start depth, sample interval, altitude,
// validity flags, format), the rest its samples; only the sample count is
// made to agree with the samples that came, so that the ping is well formed
// and reaches the processing rather than the message checks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/SonarDataHeader.h"

namespace fuzzping {

struct Ping {
    nerivade::SonarDataHeader header;
    std::vector<std::uint8_t> samples;
    // The header and samples as a data message's payload.
    std::vector<std::uint8_t> Payload() const
    {
        std::vector<std::uint8_t> out(nerivade::SonarDataHeader::Size + samples.size());
        header.Write(out);
        std::copy(samples.begin(), samples.end(), out.begin() + nerivade::SonarDataHeader::Size);
        return out;
    }
};

inline Ping MakePing(std::span<const std::uint8_t> bytes, std::uint32_t maxSamples = 16384)
{
    Ping ping;
    std::uint8_t head[nerivade::SonarDataHeader::Size] = {};
    const std::size_t taken = std::min(bytes.size(), sizeof head);
    std::copy_n(bytes.begin(), taken, head);
    ping.header.Read(std::span<const std::uint8_t>(head, sizeof head));
    const std::span<const std::uint8_t> rest = bytes.subspan(taken);
    ping.header.SetSampleCount(1);
    const std::size_t each = std::max<std::size_t>(ping.header.SampleDataBytes(), 1);
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(rest.size() / each, maxSamples));
    ping.header.SetSampleCount(count);
    ping.samples.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(std::min(rest.size(), count * each)));
    ping.samples.resize(ping.header.SampleDataBytes());
    return ping;
}

}  // namespace fuzzping
