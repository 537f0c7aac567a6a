#pragma once
// Compact sonar messages and the normalisation that brings every form of
// sonar data to the full form before the hub's observers process it:
// packed samples of types 80 and 82 are unpacked, compact messages (84 for
// 80, 85 for 82) are rebuilt, side-scan messages (82) become type 80, and a
// missing ping time is filled in.
//
// Outside data is checked before any field is read: a payload shorter than
// the header its type needs is left as it is (it may be a command of the same
// number), and a message whose sample count disagrees with its length, or
// whose codec code is unknown, is reported malformed with a diagnostic.

#include "core/SonarMessageHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace nerivade {

class SonarDataContext;

// The 16 bytes at the start of a type-84 or type-85 payload.
struct CompactDataHeader {
    static constexpr std::size_t Size = 16;

    std::uint16_t pingNumber = 0;        // low 16 bits
    std::uint16_t startDepth = 0;
    std::uint16_t adcMax = 0;
    std::int8_t weightingFactor = 0;
    std::uint8_t formatAndCode = 0;      // bits 0-2 sample format, bits 3-7 codec code
    std::uint32_t sampleIntervalNs = 0;
    std::uint16_t milliseconds = 0;      // low 16 bits of milliseconds today
    std::uint8_t gainCode = 0;           // ADC gain = 2^(g/16)
    std::uint8_t unused = 0;

    std::uint8_t SampleFormat() const { return formatAndCode & 0x07; }
    std::uint8_t CodecCode() const { return static_cast<std::uint8_t>(formatAndCode >> 3); }

    bool Read(std::span<const std::uint8_t> payload);
    bool Write(std::span<std::uint8_t> payload) const;
};

// The payload length after expansion (the given length when nothing changes).
std::size_t CompactMessageExpandedSize(const SonarMessageHeader& header, std::span<const std::uint8_t> payload);
// Whether the expanded length differs from the payload's.
bool CompactMessageNeedsExpansion(const SonarMessageHeader& header, std::span<const std::uint8_t> payload);
// Writes the full form: `newHeader` gets the header with its new type and
// payload count; `newPayload` must hold CompactMessageExpandedSize bytes.
// False (with a diagnostic) when the message is malformed.
bool CompactMessageExpand(const SonarMessageHeader& header, std::span<const std::uint8_t> payload,
                          SonarMessageHeader& newHeader, std::span<std::uint8_t> newPayload);

// Normalises one message in the hub between the first and the second pass.
// Returns a new block that takes the place of the given one (the caller frees
// the given block), or null when the given block stays (possibly changed in
// place). `malformed` (optional) is set when the message cannot be brought to
// its full form; the hub then skips it.
SonarMessage* SonarMessageNormalize(SonarMessage* message, bool* malformed = nullptr);

// The sonar controller's read-outs used by the normalisation (null: none).
void SonarMessageSetDataContext(const SonarDataContext* context);

} // namespace nerivade
