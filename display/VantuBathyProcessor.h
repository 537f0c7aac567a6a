#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace nerivade {

struct SonarMessage;
class DisplayParameterStore;
class BathyDisplayParameters;
class BathyBinningParameters;
struct BathyPointFrame;

// Pairs the port and starboard bathymetry results of a ping, marks soundings
// outside the swath gates, has them binned across track, posts the binned
// pair back to the data hub for recording and turns raw and binned soundings
// into point frames for the four bathymetry displays.
class VantuBathyProcessor {
public:
    static constexpr std::size_t kHeadBytes = 80;
    static constexpr std::size_t kSoundingBytes = 8;
    static constexpr std::uint8_t kGateFlag = 0x40;

    explicit VantuBathyProcessor(DisplayParameterStore& store);
    virtual ~VantuBathyProcessor();

    void OnResult(const SonarMessage* message, int source);
    void SetAngleOffset(const SonarMessage* message);
    void SetSoundSpeed(const SonarMessage* message);

    float AngleOffset() const { return angleOffset_; }
    float SoundSpeed() const { return soundSpeed_; }
    bool HasPending() const { return !pending_.empty(); }

    // A type-3000 result (whole message) holds its head and every sounding it counts.
    static bool ValidResult(std::span<const std::uint8_t> message);

private:
    struct Result;
    void MarkGates(Result& r, const BathyBinningParameters& binning) const;
    void Bin(Result& port, Result& stbd, const BathyDisplayParameters& display, const BathyBinningParameters& b);
    void Interferometry(const Result& port, const Result& stbd, const BathyDisplayParameters& display,
                        const BathyBinningParameters& b);
    void Binned(const Result& port, const Result& stbd, const BathyDisplayParameters& display, bool seafloor);
    void Uncertainty(const Result& port, const Result& stbd, const BathyDisplayParameters& display, bool binned);
    bool Room(int queue) const;

    DisplayParameterStore& store_;
    std::vector<std::uint8_t> pending_;
    float angleOffset_ = 0.0f;
    float soundSpeed_ = 1500.0f;
    float lastSeafloorYScale_ = -1.0f;
};

} // namespace nerivade
