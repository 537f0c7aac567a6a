#pragma once
// Data messages for the graph page's tests: a ping of one channel holding a
// tone, and its dispatch through a hub on the test's thread.

#include "core/LittleEndian.h"
#include "core/acquisition/MessageProcessor.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vantu::test {

// A type-80 payload: 1 µs samples, 16-bit, 1000 × cos(2π f n + phase) with f
// in cycles per sample.
inline std::vector<std::uint8_t> TonePayload(int samples, double cyclesPerSample, double phase)
{
    std::vector<std::uint8_t> p(nerivade::SonarDataHeader::Size + 2 * std::size_t(samples));
    nerivade::SonarDataHeader h;
    h.SampleIntervalInNS = 1000;
    h.Samples = std::uint16_t(samples);
    h.Write(p);
    for (int i = 0; i < samples; ++i) {
        const double v = 1000.0 * std::cos(2 * std::numbers::pi * cyclesPerSample * i + phase);
        nerivade::LeWriteI16(p, nerivade::SonarDataHeader::Size + 2 * std::size_t(i), std::int16_t(std::lround(v)));
    }
    return p;
}

// A whole message of that payload, as a sonar's data link sends it.
inline std::vector<std::uint8_t> DataMessageBytes(const std::vector<std::uint8_t>& payload, int subsystem,
                                                  int channel, int commandType = 0, int type = 80)
{
    const auto header = nerivade::SonarMessageHeader::Make(std::uint16_t(type), std::uint8_t(commandType),
                                                           std::uint8_t(subsystem), std::uint8_t(channel),
                                                           std::uint32_t(payload.size()));
    std::vector<std::uint8_t> bytes(nerivade::SonarMessageHeader::Size);
    header.Write(bytes);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Hands the message to the hub's observers on the calling thread (the hub
// frees it).
inline void DispatchData(vantu::MessageProcessor& hub, const std::vector<std::uint8_t>& payload, int subsystem,
                         int channel, int commandType = 0, int type = 80)
{
    const auto header = nerivade::SonarMessageHeader::Make(std::uint16_t(type), std::uint8_t(commandType),
                                                           std::uint8_t(subsystem), std::uint8_t(channel),
                                                           std::uint32_t(payload.size()));
    hub.Dispatch(nerivade::SonarMessageCreate(header, payload), 2, 0);
}

} // namespace vantu::test
