#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/SonarDataHeader.h"

namespace nerivade {

// The sound speed a line carries itself: its header's, when the header says
// it is valid and it is a usable speed; 0 otherwise (the line then goes by
// the general water sound speed).
inline float HeaderSoundSpeed(const SonarDataHeader& h) {
    return (h.ValidityFlags & ValiditySoundSpeed) != 0 && h.SoundSpeed > 0.0f && std::isfinite(h.SoundSpeed)
               ? h.SoundSpeed
               : 0.0f;
}

// One processed display line of one side: the unit of the display line queue.
// Owns its two byte buffers.
class DisplayMessage {
public:
    explicit DisplayMessage(int sampleCount);
    // A line of display.size() samples over the two buffers given (the raw
    // one is sized to match), whatever bytes they hold.
    DisplayMessage(std::vector<std::uint8_t> display, std::vector<std::uint8_t> raw);
    DisplayMessage(const DisplayMessage& other);
    DisplayMessage& operator=(const DisplayMessage&) = delete;
    virtual ~DisplayMessage();

    int SampleCount() const { return sampleCount; }

    // Diagnostic counters of constructions and destructions.
    static std::int64_t LinesCreated() { return created_.load(); }
    static std::int64_t LinesDeleted() { return deleted_.load(); }

    std::int32_t source = -1;  // hub source code of the message (2, 5, 7)
    float altitude = 0.0f;     // bottom distance used for this line (m)
    SonarDataHeader header;   // copy of the line's sonar data header (key in ChannelNumber)
    std::int32_t sampleCount = 0;
    std::int32_t displayChannel = 0;
    std::int32_t startSample = 0;
    std::int32_t bottomSample = 0;
    std::int32_t trackWindowStart = 0, trackWindowEnd = 0;
    std::int32_t heaveSamples = 0;
    float bottomLevel = 0.0f;
    float displayScale = 0.0f;
    float startFrequency = 0.0f;  // kHz
    float endFrequency = 0.0f;    // kHz
    std::int32_t mark = 0;        // 20-bit mark number
    std::vector<std::uint8_t> displayBytes;     // gain, TVG and compression applied
    std::vector<std::uint8_t> rawDisplayBytes;  // gain only, by the output mode

private:
    static std::atomic<std::int64_t> created_;
    static std::atomic<std::int64_t> deleted_;
};

} // namespace nerivade
