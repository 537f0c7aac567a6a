/*
 * Gathers the soundings of a port and a starboard record into equal bins, by angle or by distance
 * across track, and writes one averaged sounding per bin. Both ways clear the shared bins, add the
 * soundings of both records, and then write the two outputs. Output has to wait for both records,
 * because a sounding with a negative index is moved to the opposite side. The bins, their time
 * lists and the trigonometry tables are members reused between calls, so calls on one object must
 * not overlap.
 */
#include "bathymetry/BathyBinning.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "bathymetry/BathyParameterStore.h"
#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "display/DisplayParameterStore.h"

namespace nerivade {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr std::size_t kSoundingBytes = 8;
// The two masks differ in bit 0 alone: a sounding with just that bit set is kept by angle and
// dropped by distance. Bit 7 is ignored by both.
constexpr std::uint8_t kAngleRejected = 0x7E;     // outliers are binned by angle
constexpr std::uint8_t kDistanceRejected = 0x7F;

std::int16_t ToI16(double v)
{
    if (!(v > -32768.0)) return v < 0 ? -32768 : 0;  // NaN gives 0
    if (v >= 32767.0) return 32767;
    return static_cast<std::int16_t>(v);
}

std::uint16_t ToU16(double v)
{
    if (!(v > 0.0)) return 0;
    if (v >= 65535.0) return 65535;
    return static_cast<std::uint16_t>(v);
}

// Values that cannot be cast become the largest int, which is not negative, so it is not mirrored,
// and then fails the "index < bins" test. Truncation goes toward zero, so -0.6 stays in bin 0 of
// its own side.
int TruncIndex(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > 1.0e6) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

} // namespace

// One input record, its fields read once.
struct BathyBinning::Record {
    std::span<const std::uint8_t> payload;
    int count = 0;
    double timeOffset = 0;  // ns
    double interval = 0;    // s
    double scale = 0;       // degrees per count, 0 already taken as 1
    bool valid = false;

    // Leaves valid false when the message is too short for its head or for the count it announces.
    // Callers must test valid before using the soundings.
    explicit Record(std::span<const std::uint8_t> message)
    {
        if (message.size() < SonarMessageHeader::Size + kHeadBytes) {
            return;
        }
        payload = message.subspan(SonarMessageHeader::Size);
        count = LeRead16(payload, 12);
        if (payload.size() < kHeadBytes + kSoundingBytes * static_cast<std::size_t>(count)) {
            return;
        }
        timeOffset = LeRead32(payload, 40);
        interval = LeReadFloat(payload, 48);
        const float s = LeReadFloat(payload, 56);
        scale = s == 0.0f ? 1.0 : s;
        valid = std::isfinite(interval) && std::isfinite(scale);
    }
    const std::uint8_t* Sounding(int i) const { return payload.data() + kHeadBytes + kSoundingBytes * static_cast<std::size_t>(i); }
    // Sample number times interval, turned into nanoseconds, plus the record's offset: sample 1000
    // at 0.00002 s with an offset of 5000 gives 20005000 ns.
    double Time(const std::uint8_t* s) const { return (s[0] | (s[1] << 8)) * interval * 1.0e9 + timeOffset; }
    double Angle(const std::uint8_t* s) const { return static_cast<std::int16_t>(s[2] | (s[3] << 8)) * scale; }
    // Unlike scale this may be 0, as the head copied to the output still holds it; writers must
    // test it before dividing.
    float RawScale() const { return LeReadFloat(payload, 56); }
};

// Port bins come first and starboard bins start at kMaxBins. times_ follows the same order with
// kMaxPerBin places per bin.
BathyBinning::BathyBinning(DisplayParameterStore* display, const BathyParameterStore* store)
    : display_(display), store_(store), bins_(2 * kMaxBins), times_(2 * kMaxBins * static_cast<std::size_t>(kMaxPerBin))
{
}

BathyBinning::~BathyBinning() = default;

BathyProcessingLimits BathyBinning::Limits() const
{
    if (store_ == nullptr) {
        return {};
    }
    const BathyProcessingBlock b = store_->ProcessingBlock();
    return {b.MaxSlantRange, b.MinProcessingRange, b.MaxAltitude, b.MaxOutputAngle};
}

// Entries are filled on demand by BinByDistance and count as current while their stamp equals the
// table's. Each side has its own table because the installation angle enters with opposite signs.
BathyBinning::TrigTable& BathyBinning::PrepareTrig(int side, double scale, float install)
{
    TrigTable& t = trig_[static_cast<std::size_t>(side)];
    if (t.entries.empty()) {
        t.entries.resize(65536);
    }
    // A new scale or installation angle makes every entry stale at once.
    if (t.stamp == 0 || t.scale != scale || t.install != install) {
        t.scale = scale;
        t.install = install;
        // When the stamp wraps to 0, old entries could match again by chance, so they are all
        // reset and counting restarts at 1; 0 stays reserved for "not computed".
        if (++t.stamp == 0) {
            for (Trig& e : t.entries) {
                e.stamp = 0;
            }
            t.stamp = 1;
        }
    }
    return t;
}

void BathyBinning::Clear()
{
    // The old times may stay in times_, since a count of 0 puts them out of reach.
    std::fill(bins_.begin(), bins_.end(), Bin{});
}

void BathyBinning::Add(int side, int index, const std::uint8_t* s, double time, double vertical)
{
    Bin& bin = bins_[static_cast<std::size_t>(side * kMaxBins + index)];
    // Soundings beyond the bin's capacity are dropped whole, so the sums, the count and the time
    // list stay in step.
    if (bin.count >= kMaxPerBin) {
        return;
    }
    times_[static_cast<std::size_t>(side * kMaxBins + index) * kMaxPerBin + static_cast<std::size_t>(bin.count)] = time;
    bin.sumA += s[4];
    bin.sumB += s[5];
    // Byte 7 packs two numbers, five low bits and three high bits, which must be summed apart.
    // 0x45 and 0x87 average to 6 and 3, which WriteValues packs as 0x66.
    bin.sum5 += s[7] & 0x1F;
    bin.sum3 += s[7] >> 5;
    bin.vertical += vertical;
    ++bin.count;
}

// Needs a bin with at least one sounding. An even count gives the upper of the two middle times:
// 1, 3, 5 and 9 give 5. The bin's times are reordered in place.
double BathyBinning::MedianTime(int side, int index)
{
    const Bin& bin = bins_[static_cast<std::size_t>(side * kMaxBins + index)];
    double* first = times_.data() + static_cast<std::size_t>(side * kMaxBins + index) * kMaxPerBin;
    double* median = first + bin.count / 2;
    std::nth_element(first, median, first + bin.count);
    return *median;
}

// Copies the input's payload head and replaces the bin count, layout and extent. The message
// header in front of the payload is not touched, and out must not overlap the input.
void BathyBinning::WriteHead(const Record& in, std::span<std::uint8_t> out, int bins, std::uint16_t layout,
                             float extent) const
{
    std::span<std::uint8_t> p = out.subspan(SonarMessageHeader::Size);
    std::memcpy(p.data(), in.payload.data(), kHeadBytes);
    LeWrite16(p, 12, static_cast<std::uint16_t>(bins));
    LeWrite16(p, 68, layout);
    LeWriteFloat(p, 72, extent);
}

// Divides by the count, so callers must send empty bins to WriteEmpty instead.
void BathyBinning::WriteValues(int side, int index, std::uint8_t* o) const
{
    const Bin& bin = bins_[static_cast<std::size_t>(side * kMaxBins + index)];
    o[4] = static_cast<std::uint8_t>(bin.sumA / bin.count);
    o[5] = static_cast<std::uint8_t>(bin.sumB / bin.count);
    o[6] = 0;
    o[7] = static_cast<std::uint8_t>(((bin.sum5 / bin.count) & 0x1F) | (((bin.sum3 / bin.count) & 0x7) << 5));
}

namespace {

// An empty bin still takes its eight bytes, so that bin k stays at position k.
void WriteEmpty(std::uint8_t* o)
{
    std::memset(o, 0, kSoundingBytes);
    o[6] = BathyBinning::kEmptyFlag;
}

bool Room(std::span<std::uint8_t> out, int bins)
{
    return out.size() >= SonarMessageHeader::Size + BathyBinning::kHeadBytes + kSoundingBytes * static_cast<std::size_t>(bins);
}

} // namespace

int BathyBinning::BinByAngle(std::span<const std::uint8_t> port, std::span<const std::uint8_t> stbd,
                             std::span<std::uint8_t> portOut, std::span<std::uint8_t> stbdOut)
{
    if (display_ == nullptr) {
        return -1;
    }
    return BinByAngle(display_->GetBinning(), port, stbd, portOut, stbdOut);
}

int BathyBinning::BinByDistance(std::span<const std::uint8_t> port, std::span<const std::uint8_t> stbd,
                                std::span<std::uint8_t> portOut, std::span<std::uint8_t> stbdOut, float soundSpeed,
                                float installAngle)
{
    if (display_ == nullptr) {
        return -1;
    }
    return BinByDistance(display_->GetBinning(), port, stbd, portOut, stbdOut, soundSpeed, installAngle);
}

int BathyBinning::BinByAngle(const BathyBinningParameters& p, std::span<const std::uint8_t> port,
                             std::span<const std::uint8_t> stbd, std::span<std::uint8_t> portOut,
                             std::span<std::uint8_t> stbdOut)
{
    const Record in[2] = {Record(port), Record(stbd)};
    const int bins = std::clamp(p.numberOfBins, 1, kMaxBins);
    const double size = p.angleBinSize;
    // All inputs and both buffers are checked before anything is written, so a return of -1 leaves
    // the outputs as they were.
    if (!in[0].valid || !in[1].valid || !(size > 0.0) || !Room(portOut, bins) || !Room(stbdOut, bins)) {
        return -1;
    }
    Clear();
    for (int side = 0; side < 2; ++side) {
        const Record& r = in[side];
        for (int i = 0; i < r.count; ++i) {
            const std::uint8_t* s = r.Sounding(i);
            if ((s[6] & kAngleRejected) != 0) {
                continue;
            }
            int index = TruncIndex(r.Angle(s) / size);
            // With bins of 1.5 degrees, a port angle of -4 gives index -2 and lands in starboard
            // bin 2.
            int target = side;
            if (index < 0) {
                target = 1 - side;
                index = -index;
            }
            if (index < bins) {
                Add(target, index, s, r.Time(s), 0.0);  // its own record's time
            }
        }
    }
    std::span<std::uint8_t> out[2] = {portOut, stbdOut};
    for (int side = 0; side < 2; ++side) {
        const Record& r = in[side];
        WriteHead(r, out[side], bins, kAngleLayout, static_cast<float>(bins * size));
        const float rawScale = r.RawScale();
        for (int k = 0; k < bins; ++k) {
            std::uint8_t* o = out[side].data() + SonarMessageHeader::Size + kHeadBytes + kSoundingBytes * static_cast<std::size_t>(k);
            const double c = (k + 0.5) * size;
            const Bin& bin = bins_[static_cast<std::size_t>(side * kMaxBins + k)];
            if (bin.count == 0 || !(r.interval > 0.0)) {
                WriteEmpty(o);
                continue;
            }
            // The bin's centre is written in the record's own angle counts: bin 2 of 1.5 degrees
            // has its centre at 3.75, which is 15 counts at a scale of 0.25.
            const std::int16_t angle = ToI16(rawScale == 0.0f ? c : c / rawScale);
            // Reverses Record::Time with the output side's offset and interval. This is why times
            // are kept in nanoseconds: a bin may hold soundings from the other record, whose
            // sampling can differ.
            const std::uint16_t sample = ToU16((MedianTime(side, k) - r.timeOffset) / (r.interval * 1.0e9));
            LeWrite16({o, kSoundingBytes}, 0, sample);
            LeWriteI16({o, kSoundingBytes}, 2, angle);
            WriteValues(side, k, o);
        }
    }
    return 0;
}

int BathyBinning::BinByDistance(const BathyBinningParameters& p, std::span<const std::uint8_t> port,
                                std::span<const std::uint8_t> stbd, std::span<std::uint8_t> portOut,
                                std::span<std::uint8_t> stbdOut, float soundSpeed, float installAngle)
{
    const Record in[2] = {Record(port), Record(stbd)};
    const int bins = std::clamp(p.numberOfBins, 1, kMaxBins);
    const double size = p.distanceBinSize;
    if (!in[0].valid || !in[1].valid || soundSpeed == 0.0f || !std::isfinite(soundSpeed) || !(size > 0.0) ||
        !Room(portOut, bins) || !Room(stbdOut, bins) || !std::isfinite(installAngle)) {
        return -1;
    }
    // Half the sound speed, since the time covers the way out and back: 1500 m/s gives 0.00000075
    // m per ns, so 20000000 ns is 15 m.
    metresPerNs_ = soundSpeed / 2.0e9;
    installAngle_ = installAngle;
    Clear();
    for (int side = 0; side < 2; ++side) {
        const Record& r = in[side];
        TrigTable& trig = PrepareTrig(side, r.scale, installAngle);
        for (int i = 0; i < r.count; ++i) {
            const std::uint8_t* s = r.Sounding(i);
            if ((s[6] & kDistanceRejected) != 0) {
                continue;
            }
            const auto raw = static_cast<std::int16_t>(s[2] | (s[3] << 8));
            // The shift maps the signed 16 bit angle, -32768 to 32767, onto the 65536 table
            // entries.
            Trig& t = trig.entries[static_cast<std::size_t>(raw + 32768)];
            if (t.stamp != trig.stamp) {
                const double theta = (side == 0 ? r.Angle(s) + installAngle : r.Angle(s) - installAngle) * kDegree;
                t = {std::sin(theta), std::cos(theta), trig.stamp};
            }
            const double across = t.across, down = t.down;
            const double range = r.Time(s) * metresPerNs_;
            int index = TruncIndex(across * range / size);
            int target = side;
            if (index < 0) {
                target = 1 - side;
                index = -index;
            }
            if (index < bins) {
                // No time is kept, because the output range is rebuilt from the bin's distance and
                // mean depth.
                Add(target, index, s, 0.0, down * range);
            }
        }
    }
    std::span<std::uint8_t> out[2] = {portOut, stbdOut};
    for (int side = 0; side < 2; ++side) {
        const Record& r = in[side];
        WriteHead(r, out[side], bins, kDistanceLayout, static_cast<float>(bins * size));
        const float rawScale = r.RawScale();
        for (int k = 0; k < bins; ++k) {
            std::uint8_t* o = out[side].data() + SonarMessageHeader::Size + kHeadBytes + kSoundingBytes * static_cast<std::size_t>(k);
            const Bin& bin = bins_[static_cast<std::size_t>(side * kMaxBins + k)];
            // A bin is also written as empty when the interval or sound speed is not positive,
            // since no sample number can be worked out.
            if (bin.count == 0 || !(r.interval > 0.0) || !(metresPerNs_ > 0.0)) {
                WriteEmpty(o);
                continue;
            }
            const double x = (k + 0.5) * size;
            const double b = bin.vertical / bin.count;
            // The bin's centre and mean depth form a right triangle: x = 3 and b = 4 give a range
            // of 5. As x is above zero, the division below cannot be by zero.
            const double range = std::sqrt(x * x + b * b);
            const double phi = std::acos(b / range) / kDegree;
            // Undoes the installation angle with the signs opposite to those used for theta. With
            // 36.87 degrees from the vertical and an installation angle of 30, port gets 6.87 and
            // starboard 66.87.
            const double a = side == 0 ? phi - installAngle : phi + installAngle;
            LeWrite16({o, kSoundingBytes}, 0, ToU16((range / metresPerNs_ - r.timeOffset) / (r.interval * 1.0e9)));
            LeWriteI16({o, kSoundingBytes}, 2, ToI16(rawScale == 0.0f ? a : a / rawScale));
            WriteValues(side, k, o);
        }
    }
    return 0;
}

} // namespace nerivade
