/*
 * Builds sonar data messages in memory from a short description, so that tests can choose format,
 * timing, channel and sample values freely. Tones supplies sample values for a Ping, MakePing lays
 * out the message header, data header and samples in one allocated message, and PingBytes turns
 * that into a plain byte vector.
 */
#pragma once
// Sonar data pings made by the sediment classification's tests.
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace vantu::test {

using nerivade::SonarDataHeader;
using nerivade::SonarMessage;
using nerivade::SonarMessageHeader;

struct Ping {
    int format = 1;
    std::uint32_t interval = 40000; // ns: 25 kHz
    std::uint8_t channel = 0;
    std::uint32_t number = 1;
    std::vector<std::int16_t> values; // pairs for formats 1 and 9
    int declaredSamples = -1;         // the header's count; -1 the real one
};

// The caller owns the returned message and has to release it, as PingBytes does with
// SonarMessageFree.
inline SonarMessage* MakePing(const Ping& p)
{
    // Each value takes two bytes, so 100 complex pairs are 200 values and 400 bytes after the data
    // header.
    const std::size_t payload = SonarDataHeader::Size + 2 * p.values.size();
    SonarMessage* m = nerivade::SonarMessageAllocate(SonarMessageHeader::Size + payload);
    nerivade::SonarMessageSetHeader(m, SonarMessageHeader::Make(nerivade::MessageTypeSonarData, 0, 0, p.channel,
                                                                static_cast<std::uint32_t>(payload)));
    SonarDataHeader h;
    h.DataFormat = static_cast<std::uint16_t>(p.format);
    h.SampleIntervalInNS = p.interval;
    h.PingNumber = p.number;
    h.ChannelNumber = p.channel;
    // Format 2 counts single values, any other format counts pairs: 7 values are 7 samples or 3.
    const std::size_t samples = p.format == 2 ? p.values.size() : p.values.size() / 2;
    // A declared count changes this field only; the payload keeps its real size, so the two can
    // disagree on purpose.
    h.Samples = static_cast<std::uint16_t>(p.declaredSamples >= 0 ? p.declaredSamples : static_cast<int>(samples));
    auto bytes = nerivade::SonarMessagePayload(m);
    h.Write(bytes);
    for (std::size_t i = 0; i < p.values.size(); ++i) {
        // Low byte first whatever the host's order: -2 is written as FE FF.
        bytes[SonarDataHeader::Size + 2 * i] = static_cast<std::uint8_t>(p.values[i] & 0xFF);
        bytes[SonarDataHeader::Size + 2 * i + 1] = static_cast<std::uint8_t>((p.values[i] >> 8) & 0xFF);
    }
    return m;
}

// Complex tones a e^(2 pi i k n / period), as i16 pairs.
inline std::vector<std::int16_t> Tones(int samples, std::vector<std::pair<double, double>> tones, double period)
{
    std::vector<std::int16_t> v;
    for (int n = 0; n < samples; ++n) {
        std::complex<double> x;
        for (auto [a, k] : tones)
            x += std::polar(a, 2 * std::numbers::pi * k * n / period);
        // Amplitudes that add up to at most 32767 fit the 16 bits.
        v.push_back(static_cast<std::int16_t>(std::lround(x.real())));
        v.push_back(static_cast<std::int16_t>(std::lround(x.imag())));
    }
    return v;
}

// The whole message as it travels on a link.
inline std::vector<std::uint8_t> PingBytes(const Ping& p)
{
    SonarMessage* m = MakePing(p);
    const auto bytes = nerivade::SonarMessageBytes(m);
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    nerivade::SonarMessageFree(m);
    return copy;
}

} // namespace vantu::test
