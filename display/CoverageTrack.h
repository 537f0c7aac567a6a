#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace nerivade {

class DisplayMessage;
class DisplayParameterStore;
class DisplayProcessingParameters;

// Coverage records (type 1341, 116 bytes) for the coverage mapper, and the
// ship's recent track that lets the towfish position follow the track behind
// the ship by the layback. One per display channel processor.
class CoverageTrack {
public:
    static constexpr int kHistory = 10000;
    static constexpr std::size_t kRecordBytes = 116;

    struct Fix {
        std::int32_t time = 0;  // 0: empty
        float x = 0.0f;         // ship X or longitude (minutes)
        float y = 0.0f;         // ship Y or latitude (minutes)
        std::uint16_t units = 0;
        float stepDistance = 0.0f;  // m, from the previous fix
        double stepBearing = 0.0;   // radians
    };

    CoverageTrack();

    // Builds and posts at most one record from a processed line (sub-bottom)
    // or line pair (side-scan).
    void Build(const DisplayMessage& first, const DisplayMessage* second,
               const DisplayProcessingParameters& parameters, DisplayParameterStore& store);

    // The subsystem byte of a record, or -1 when the system type makes none.
    static int SubsystemFor(int systemType, int channelKey);

    const Fix& Newest() const { return history_[(write_ + kHistory - 1) % kHistory]; }

private:
    // The ping time (local time of the header's calendar fields). The time
    // zone conversion reads the zone file on every call, so the last one is
    // kept: the pings of one second share it.
    std::int32_t PingTime(std::uint16_t year, std::uint16_t day, std::uint16_t hour, std::uint16_t minute,
                          std::uint16_t second);
    struct LocalTime {
        std::array<std::uint16_t, 5> fields{};
        std::int32_t seconds = 0;
        bool valid = false;
    } lastTime_;

    std::vector<Fix> history_;
    int write_ = 0;
    float lastX_ = 370.0f;
    float lastY_ = 370.0f;
};

} // namespace nerivade
