#pragma once
// Resamples one ping's pair of bathymetry results (port and starboard, type
// 3000) onto a regular across-track grid: bins of equal angle or of equal
// horizontal distance, up to 400 a side. Each output bin carries the median
// time and the average values of the soundings that fell into it; an empty
// bin has the flags 0x20 alone. The bins live in the object and are reused:
// nothing is allocated per ping or per sounding.
//
// Records are whole messages (16-byte header, payload). Payload fields read:
//   8 u32 sequence   12 u16 soundings n   40 u32 time of sample 0 (ns)
//   48 f32 sample interval (s)   56 f32 angle scale (degrees per count; 0:
//   the angle field is in degrees)   80 + 8i the soundings: u16 sample index,
//   i16 angle, u8 A, u8 B, u8 flags, u8 C (5-bit and 3-bit fields).
// A record whose payload does not hold its n soundings is refused (-1).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "display/BathyBinningParameters.h"
#include "display/DisplayServices.h"

namespace nerivade {

class DisplayParameterStore;
class BathyParameterStore;

class BathyBinning : public BathyBinningEngine {
public:
    static constexpr int kMaxBins = 400;
    static constexpr int kMaxPerBin = 500;
    static constexpr std::size_t kHeadBytes = 80;
    static constexpr std::uint16_t kAngleLayout = 0x204;
    static constexpr std::uint16_t kDistanceLayout = 0x104;
    static constexpr std::uint8_t kEmptyFlag = 0x20;

    // Either source may be null: without binning parameters the engine
    // refuses (-1), without the parameter store its limits are zero.
    BathyBinning(DisplayParameterStore* display = nullptr, const BathyParameterStore* store = nullptr);
    ~BathyBinning() override;

    BathyProcessingLimits Limits() const override;
    int BinByDistance(std::span<const std::uint8_t> port, std::span<const std::uint8_t> stbd,
                      std::span<std::uint8_t> portOut, std::span<std::uint8_t> stbdOut, float soundSpeed,
                      float installAngle) override;
    int BinByAngle(std::span<const std::uint8_t> port, std::span<const std::uint8_t> stbd,
                   std::span<std::uint8_t> portOut, std::span<std::uint8_t> stbdOut) override;

    // The same under given parameters.
    int BinByDistance(const BathyBinningParameters& p, std::span<const std::uint8_t> port,
                      std::span<const std::uint8_t> stbd, std::span<std::uint8_t> portOut,
                      std::span<std::uint8_t> stbdOut, float soundSpeed, float installAngle);
    int BinByAngle(const BathyBinningParameters& p, std::span<const std::uint8_t> port,
                   std::span<const std::uint8_t> stbd, std::span<std::uint8_t> portOut,
                   std::span<std::uint8_t> stbdOut);

private:
    struct Record;
    struct Bin {
        std::int32_t count = 0;
        double vertical = 0;
        std::int32_t sumA = 0, sumB = 0, sum5 = 0, sum3 = 0;
    };
    void Clear();
    void Add(int side, int index, const std::uint8_t* sounding, double time, double vertical);
    double MedianTime(int side, int index);
    void WriteHead(const Record& in, std::span<std::uint8_t> out, int bins, std::uint16_t layout, float extent) const;
    void WriteValues(int side, int index, std::uint8_t* out) const;

    // The sine and cosine of each raw angle value of one side, kept while the
    // record's angle scale and the installation angle stay: the angles of a
    // sonar's soundings repeat from ping to ping, so most soundings find
    // theirs here instead of computing them. A fixed table of 65,536 entries
    // a side, made on first use.
    struct Trig {
        double across = 0, down = 0;
        std::uint32_t stamp = 0;
    };
    struct TrigTable {
        std::vector<Trig> entries;
        std::uint32_t stamp = 0;
        double scale = 0;
        float install = 0;
    };
    TrigTable& PrepareTrig(int side, double scale, float install);

    DisplayParameterStore* display_;
    std::array<TrigTable, 2> trig_;
    const BathyParameterStore* store_;
    std::vector<Bin> bins_;        // port then starboard
    std::vector<double> times_;    // kMaxPerBin per bin
    double metresPerNs_ = 0;
    float installAngle_ = 0;
};

} // namespace nerivade
