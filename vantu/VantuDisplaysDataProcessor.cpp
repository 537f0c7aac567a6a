/*
 * Turns sonar data messages into 8-bit display lines. OnData works out a channel key for a ping,
 * offers the ping to two channel summers, and routes it to the displays whose channel matches. A
 * display's processor then scales and filters the samples, tracks the bottom, applies depth gain
 * and heave, and puts the line in the store's queue. The processor works from its own copy of the
 * display's parameters and brings it up to date after its own changes to the shared set. The steps
 * in Process hand their results on through member buffers, so their order matters.
 */
#include "vantu/VantuDisplaysDataProcessor.h"

#include "core/LittleEndian.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/SonarDataCache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vantu {

using namespace nerivade;

namespace {

constexpr std::size_t PingHeaderBytes = 240;
constexpr std::size_t StartDepthAt = 4;
constexpr std::size_t PingNumberAt = 8;
constexpr std::size_t ChannelNumberAt = 12;
constexpr std::size_t DataFormatAt = 34;
constexpr std::size_t SampleIntervalAt = 116;
constexpr std::size_t AdcGainAt = 120;
constexpr std::size_t WeightingAt = 168;
constexpr std::size_t HeaveSamplesAt = 180;
// Upper bound on the samples taken from one payload, which also bounds the line buffers sized from
// it.
constexpr int MaxSamples = 500000;
constexpr int CommandTypeQualityControl = 5;
constexpr std::size_t SensorFlagsAt = 24;
constexpr std::size_t SoundSpeedAt = 32;
constexpr int QueueRetries = 50;

// Numbers per sample and bytes per number; their product is the distance between samples, 8 bytes
// for format 7. A format without a case of its own in LayoutOf is read as 16-bit reals.
struct SampleLayout {
    int values;
    int bytes;
};

SampleLayout LayoutOf(int format)
{
    switch (format) {
    case 1:
    case 9:
        return {2, 2};
    case 7:
        return {2, 4};
    case 10:
        return {1, 4};
    default:
        return {1, 2};
    }
}

// The magnitude of a pair, the signed value of a real.
double SampleValue(std::span<const std::uint8_t> s, std::size_t i, SampleLayout l)
{
    const std::size_t at = i * static_cast<std::size_t>(l.values * l.bytes);
    if (l.values == 2) {
        const double a = l.bytes == 2 ? LeReadI16(s, at) : LeReadFloat(s, at);
        const double b = l.bytes == 2 ? LeReadI16(s, at + 2) : LeReadFloat(s, at + 4);
        return std::sqrt(a * a + b * b);
    }
    // An infinity or NaN in the data counts as silence, so that it cannot spoil the filters'
    // running sums or the measured peak.
    if (l.bytes == 4) {
        const double v = LeReadFloat(s, at);
        return std::isfinite(v) ? v : 0.0;
    }
    return LeReadI16(s, at);
}

// The header holds a power of two by which the samples were scaled up. With exponent 3 the factor
// is 1/8, and a stored 800 stands for 100.
double WeightScale(std::span<const std::uint8_t> header)
{
    return std::ldexp(1.0, -LeReadI16(header, WeightingAt));
}

// Put together from bytes, so the pointer needs no alignment. There is no bounds check: Convert
// limits its sample count to what the payload holds before it calls this.
std::int16_t ReadI16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(p[0] | p[1] << 8);
}

float ReadFloat(const std::uint8_t* p)
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
                                | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// The byte of a level: 0 below 1 (and for NaN), 255 from 255 up, else the
// level truncated. Written without a branch so that the line loops vectorise.
std::uint8_t ToByte(double v)
{
    const double c = v > 0.0 ? v : 0.0;
    return static_cast<std::uint8_t>(static_cast<int>(c < 255.0 ? c : 255.0));
}

// The gained line (as float) and the ungained bytes of n samples, each
// sample's value read by `value`.
template <typename Value>
void ConvertLine(Value value, int n, double u, double t, float* processed, std::uint8_t* ungained)
{
    // The ungained byte is made from v before the factor t, so the raw line does not change with
    // the operator's gain.
    for (int i = 0; i < n; ++i) {
        const double v = value(static_cast<std::size_t>(i)) * u;
        processed[i] = static_cast<float>(v * t);
        ungained[i] = ToByte(v);
    }
}

// The bytes of samples [from, to) of a line at the gain `gain(i)`; a
// negative level shows as 0 (clamp) or as its size.
template <typename Gain>
void GainLine(const float* in, std::uint8_t* out, int from, int to, bool clamp, Gain gain)
{
    for (int i = from; i < to; ++i) {
        const double x = gain(i) * in[i];
        out[i] = ToByte(clamp ? x : std::fabs(x));
    }
}

// Gives the ends that a filter window could not reach the nearest filtered value. With first 2,
// last 7 and 11 values, 0 and 1 take x[2], and 8 to 10 take x[7]. Left alone they would keep
// unfiltered levels and show as bands.
void FillEdges(std::vector<float>& x, int first, int last)
{
    if (first > last)
        return;
    for (int i = 0; i < first; ++i)
        x[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(first)];
    for (std::size_t i = static_cast<std::size_t>(last) + 1; i < x.size(); ++i)
        x[i] = x[static_cast<std::size_t>(last)];
}

} // namespace

// --- ChannelSummer ---

bool ChannelSummer::Offer(std::span<const std::uint8_t> payload, int channel, std::uint32_t mask)
{
    // Gathers the channels picked by the mask over several calls and returns true on the call that
    // completes the set, when Output holds the finished line. A mask of 0 picks nothing, which
    // turns the summer off.
    if (channel < 0 || !(mask & (1u << (channel % 32))))
        return false;
    if (payload.size() < PingHeaderBytes)
        return false;
    const std::int16_t format = LeReadI16(payload, DataFormatAt);
    const SampleLayout layout = LayoutOf(format);
    // The loops below read and write 16-bit reals and the output keeps the input's format number,
    // so other layouts cannot be summed.
    if (layout.values != 1 || layout.bytes != 2) {
        std::fprintf(stderr, "Summed channel %d: format %d is not 16-bit real; skipped\n", channel, format);
        return false;
    }
    const std::int32_t bytes = static_cast<std::int32_t>(std::min<std::size_t>(payload.size(), 2 * MaxSamples + PingHeaderBytes));
    const std::int32_t ping = LeReadI32(payload, PingNumberAt);
    // A new ping number, format or size drops whatever was gathered. A ping that lacks one of its
    // channels therefore gives no line, and channels of different pings are not mixed. A payload
    // of 1,240 bytes makes a sum of 500 samples.
    if (ping != ping_ || format != format_ || bytes != payloadBytes_) {
        received_ = 0;
        ping_ = ping;
        format_ = format;
        payloadBytes_ = bytes;
        samples_ = (bytes - static_cast<std::int32_t>(PingHeaderBytes)) / 2;
        sum_.assign(static_cast<std::size_t>(samples_), 0.0f);
    }
    received_ |= 1u << (channel % 32);
    // Dividing by the number of channels in the mask makes the result a mean: with mask 3 each
    // channel goes in at half its weighted value.
    const double k = std::popcount(mask);
    const double scale = WeightScale(payload) / k;
    const std::span<const std::uint8_t> s = payload.subspan(PingHeaderBytes);
    // A corrupt weighting exponent can push a term past float's range: keep
    // the sum finite so one bad channel cannot turn the whole line into NaN.
    constexpr double Largest = 3.0e38;
    for (std::size_t j = 0; j < sum_.size(); ++j) {
        const double v = sum_[j] + scale * LeReadI16(s, 2 * j);
        sum_[j] = std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, -Largest, Largest));
    }
    if (received_ != mask)
        return false;

    // Picks the largest power of two that still fits the peak into 16 bits, so that quiet sums
    // keep their resolution. For a peak of 1000, 32760 / 1000 is 32.76, its log2 is just over 5,
    // and g = 5 stores the peak as 32000. A silent line keeps g = 0.
    float peak = 0;
    for (float v : sum_)
        peak = std::max(peak, std::fabs(v));
    int g = 0;
    if (peak > 0 && std::isfinite(peak))
        g = std::clamp(static_cast<int>(std::floor(std::log2(32760.0 / peak))), -32768, 32767);
    // The header comes from the channel that arrived last, with the weighting alone replaced:
    // WeightScale later undoes the factor 2^g. OnData routes the line by its own key, so the
    // channel number left in this header does not matter.
    output_.assign(payload.begin(), payload.begin() + PingHeaderBytes);
    output_.resize(PingHeaderBytes + 2 * sum_.size());
    LeWriteI16(output_, WeightingAt, static_cast<std::int16_t>(g));
    const double up = std::ldexp(1.0, g);
    for (std::size_t j = 0; j < sum_.size(); ++j) {
        const double v = std::clamp(std::trunc(up * sum_[j]), -32767.0, 32767.0);
        LeWriteI16(output_, PingHeaderBytes + 2 * j, static_cast<std::int16_t>(v));
    }
    // With the number forgotten, a later message of the same nonzero ping starts a new sum instead
    // of adding to the finished one.
    ping_ = 0;
    return true;
}

// --- VantuDisplayChannelProcessor ---

VantuDisplayChannelProcessor::VantuDisplayChannelProcessor(DisplayParameterStore& store,
                                                           const DisplayPipelineSources& sources, int display)
    : store_(store), sources_(sources), display_(display)
{
    copy_.ChangeCount = -1;
}

VantuDisplayChannelProcessor::~VantuDisplayChannelProcessor() = default;

int VantuDisplayChannelProcessor::ToSample(double value) const
{
    if (sources_.UserUnitsToSample)
        return sources_.UserUnitsToSample(copy_, value);
    // Without a converter the value itself is the sample number. The clamp comes before the cast
    // because converting a double outside int's range is undefined; 1e12 becomes 2147483647.
    return static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

double VantuDisplayChannelProcessor::ToUnits(double sample) const
{
    return sources_.SampleToUserUnits ? sources_.SampleToUserUnits(copy_, sample) : sample;
}

// Sets the reference gain so that the loudest sample lands at full scale. A request arms a
// measurement on the next line of each side, and the smaller level wins, which is that of the
// louder side. It has to run before Convert, so that the measured line is already shown at the new
// reference.
void VantuDisplayChannelProcessor::Normalise(std::span<const std::uint8_t> header,
                                             std::span<const std::uint8_t> samples, int side)
{
    if (copy_.NormaliseRequests != copy_.NormaliseDone) {
        DisplayProcessingParameters& r = store_.LockChannelParameters(display_);
        // Marks the requests made so far as served, so several in a row cost one measurement. The
        // 400 lies far above usual levels, so the first side measured replaces it. The copy is
        // fetched again below, or the next line would see the same request.
        r.NormaliseDone = r.NormaliseRequests;
        r.RefGain0 = 400;
        r.MarkChanged();
        store_.UnlockChannelParameters(display_);
        store_.CopyChannelParametersIfChanged(copy_, display_);
        toMeasure_ = 3;
    }
    const unsigned bit = 1u << side;
    if (!(toMeasure_ & bit))
        return;
    toMeasure_ &= ~bit;
    const SampleLayout l = LayoutOf(LeReadI16(header, DataFormatAt));
    const std::size_t n = std::min<std::size_t>(samples.size() / static_cast<std::size_t>(l.values * l.bytes), MaxSamples);
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i)
        largest = std::max(largest, std::fabs(SampleValue(samples, i, l)));
    double h = WeightScale(header) * largest;
    // An all-zero line has no logarithm; counted as 1 it gives a level of about 90 dB.
    if (!(h > 0))
        h = 1;
    // A weighted peak of 3276.7 is a tenth of full scale and gives 20 dB; a peak of 32767 gives 0.
    // If the two sides measure these, the reference ends at 0 whichever came first.
    const double level = -20.0 * std::log10(h / 32767.0);
    DisplayProcessingParameters& r = store_.LockChannelParameters(display_);
    if (level < r.RefGain0) {
        r.RefGain0 = static_cast<float>(level);
        r.MarkChanged();
    }
    store_.UnlockChannelParameters(display_);
    store_.CopyChannelParametersIfChanged(copy_, display_);
}

// Fills processed_ with gained levels and ungained_ with bytes at the reference gain alone. With
// RefGain0 at 20 the reference is 0.1, so a weighted sample of 3276.7 becomes level 255; a gain of
// 20 dB then makes it 2550 in processed_, which stays a float and is not cut off until Tvg. The
// returned factor leaves out the header's weighting: it is the gained level per weighted unit.
double VantuDisplayChannelProcessor::Convert(std::span<const std::uint8_t> header,
                                             std::span<const std::uint8_t> samples, int side)
{
    const double g = copy_.Gain + (side == 1 ? copy_.SSGain : 0);
    const double reference = std::pow(10.0, -copy_.RefGain0 / 20.0);
    const double u = WeightScale(header) * 255.0 / (32767.0 * reference);
    const double t = std::pow(10.0, g / 20.0);
    const SampleLayout l = LayoutOf(LeReadI16(header, DataFormatAt));
    // Counts whole samples, so a stray byte at the end is dropped: 1001 bytes of 16-bit reals make
    // 500 samples.
    count_ = static_cast<int>(std::min<std::size_t>(samples.size() / static_cast<std::size_t>(l.values * l.bytes), MaxSamples));
    processed_.resize(static_cast<std::size_t>(count_));
    ungained_.resize(static_cast<std::size_t>(count_));
    const std::uint8_t* s = samples.data();
    float* processed = processed_.data();
    std::uint8_t* ungained = ungained_.data();
    // One loop per sample layout, so that the 16-bit reals (the sonar's
    // usual format) run without a branch per sample.
    if (l.values == 1 && l.bytes == 2)
        ConvertLine([s](std::size_t i) { return static_cast<double>(ReadI16(s + 2 * i)); }, count_, u, t, processed, ungained);
    else if (l.values == 1)
        ConvertLine([s](std::size_t i) {
            const double v = ReadFloat(s + 4 * i);
            return std::isfinite(v) ? v : 0.0;
        }, count_, u, t, processed, ungained);
    else if (l.bytes == 2)
        ConvertLine([s](std::size_t i) {
            const double a = ReadI16(s + 4 * i);
            const double b = ReadI16(s + 4 * i + 2);
            return std::sqrt(a * a + b * b);
        }, count_, u, t, processed, ungained);
    else
        ConvertLine([s](std::size_t i) {
            const double a = ReadFloat(s + 8 * i);
            const double b = ReadFloat(s + 8 * i + 4);
            return std::sqrt(a * a + b * b);
        }, count_, u, t, processed, ungained);
    return 255.0 * t / (32767.0 * reference);
}

// Subtracts a running mean of earlier lines from a fixed stretch of samples, which removes what
// stays the same from ping to ping. Without a converter, limits of 10 and 30 cover samples 10 to
// 29.
void VantuDisplayChannelProcessor::RemoveDirectPath()
{
    if (!copy_.DirectPathEnable || !(copy_.DirectPathn > copy_.DirectPath0))
        return;
    const int i0 = ToSample(copy_.DirectPath0);
    const std::int64_t i1 = std::int64_t{ToSample(copy_.DirectPathn)} - 1;
    const int traces = copy_.DirectPathTraces;
    if (traces <= 0 || i0 < 0 || i1 < i0)
        return;
    // A new window length starts the mean again at zero, since the old entries no longer match the
    // samples.
    const std::size_t window = std::min<std::size_t>(static_cast<std::size_t>(i1 - i0) + 1, MaxSamples);
    if (directPath_.size() != window)
        directPath_.assign(window, 0.0f);
    // The weight of the newest line: 19 traces give 0.1, so the mean builds up over many pings.
    // With 1 trace the weight is 1, and the window is left at zero.
    const float a = 2.0f / static_cast<float>(traces + 1);
    for (std::size_t j = 0; j < window; ++j) {
        const std::size_t i = static_cast<std::size_t>(i0) + j;
        if (i >= processed_.size())
            break;
        // Freezing stops the learning but not the subtraction, so the mean learnt so far is still
        // taken out.
        if (!copy_.DirectPathFreeze)
            directPath_[j] = (1 - a) * directPath_[j] + a * processed_[i];
        processed_[i] -= directPath_[j];
    }
}

// Takes the mean of a centred window from each sample, removing a slow offset. A width of 4 on a
// 100-sample line is made odd, 5, so h is 2, and samples 2 to 96 are filtered. A width too large
// for the line is narrowed to fit.
void VantuDisplayChannelProcessor::DcFilter()
{
    int w = std::min(copy_.DCFilter, 255);
    w = std::min(w, count_ - 3);
    if (w <= 1)
        return;
    if (!(w & 1))
        ++w;
    const int h = w / 2;
    const int first = h;
    const int last = count_ - h - 2;
    if (first > last)
        return;
    // The window has to see the values from before the filter; reading processed_ would mix in
    // results already written to its left.
    unfiltered_ = processed_;
    double sum = 0;
    for (int i = first - h; i <= first + h; ++i)
        sum += unfiltered_[static_cast<std::size_t>(i)];
    for (int e = first; e <= last; ++e) {
        // The sum slides along by adding the sample that enters and taking off the one that
        // leaves, so the cost does not grow with the width.
        if (e > first)
            sum += unfiltered_[static_cast<std::size_t>(e + h)] - unfiltered_[static_cast<std::size_t>(e - h - 1)];
        processed_[static_cast<std::size_t>(e)] = static_cast<float>(unfiltered_[static_cast<std::size_t>(e)] - sum / w);
    }
    FillEdges(processed_, first, last);
}

// Replaces each sample by the median of its window, which removes single spikes but keeps edges:
// 4, 90, 5 gives 5 in the middle. A window too wide for the line turns the filter off, where
// DcFilter would narrow it.
void VantuDisplayChannelProcessor::MedianFilter()
{
    int w = std::min(copy_.MedianFilter, 127);
    if (w < 2 || w > count_ - 3)
        return;
    if (!(w & 1))
        ++w;
    const int h = w / 2;
    const int first = h;
    const int last = count_ - h - 2;
    if (first > last)
        return;
    unfiltered_ = processed_;
    std::vector<float> window;
    window.reserve(static_cast<std::size_t>(w));
    for (int e = first; e <= last; ++e) {
        window.assign(unfiltered_.begin() + (e - h), unfiltered_.begin() + (e + h + 1));
        // Places just the middle value, which is cheaper than sorting the window. It reorders its
        // input, hence the scratch copy.
        std::nth_element(window.begin(), window.begin() + h, window.end());
        processed_[static_cast<std::size_t>(e)] = window[static_cast<std::size_t>(h)];
    }
    FillEdges(processed_, first, last);
}

// Looks for the first sample at or above the threshold within the track range on both sides of the
// present bottom, and moves TVGStart there. Process calls it before Tvg, so the search sees levels
// without depth gain and Tvg already starts at the new bottom. With tracking off, or a range of 2
// samples or less, the heave mean stands still as well.
void VantuDisplayChannelProcessor::TrackBottom(SonarDataCacheElement&, int)
{
    const int g = ToSample(copy_.TrackRange);
    if (!copy_.TrackEnabled || g <= 2)
        return;
    // A percentage of full scale: 50 means level 127.5.
    const double threshold = copy_.TrackThreshold / 100.0 * 255.0;
    if (threshold <= 0)
        return;
    // Start Depth is the sonar's to choose: the differences are taken wide.
    const std::int64_t b = std::int64_t{ToSample(std::fabs(copy_.TVGStart))} - startDepth_;
    // Both limits are held to the line, so a bottom outside it leaves a short or empty search and
    // TVGStart stays as it was.
    const std::int64_t from = std::clamp<std::int64_t>(b - g, 0, count_);
    const std::int64_t to = std::min<std::int64_t>(b + g, count_ - 1);
    std::int64_t found = -1;
    for (std::int64_t i = from; i < to; ++i)
        if (processed_[static_cast<std::size_t>(i)] >= threshold) {
            found = i;
            break;
        }
    if (found >= 0) {
        // An echo above the holdoff depth is moved down to it, so that noise near the transducer
        // does not pull the bottom up.
        found = std::max(found, std::int64_t{ToSample(copy_.Holdoff)} - startDepth_);
        if (found != b) {
            // The index becomes a depth again by adding the start depth: index 250 with start
            // depth 100 is sample 350. On the second side it is stored negative, because the sign
            // of TVGStart tells Process which side to track.
            float start = static_cast<float>(ToUnits(static_cast<double>(found) + startDepth_));
            if (side_ == 1)
                start = -start;
            // TVGStart is written without MarkChanged, so the processor's own copy is set by hand
            // below instead of being fetched again.
            DisplayProcessingParameters& r = store_.LockChannelParameters(display_);
            r.TVGStart = start;
            store_.UnlockChannelParameters(display_);
            copy_.TVGStart = start;
        }
    }
    // Keeps a mean of the last HeaveTimeConst bottoms for HeaveShift. Until more lines than that
    // have come, the reference is the present bottom itself, which means no shift: with a constant
    // of 4, the fifth line is the first to use the mean.
    if (copy_.HeaveSource == 1) {
        const int bottom = ToSample(std::fabs(copy_.TVGStart));
        heaveReference_ = bottom;
        const int window = copy_.HeaveTimeConst;
        if (window > 0 && window < HeaveHistory) {
            if (window != heaveWindow_) {
                heaveWindow_ = window;
                heaveEntered_ = 0;
                heaveSum_ = 0;
            }
            // The slots form a ring. Once it is full, the slot about to be overwritten holds the
            // oldest bottom, which has to leave the sum first.
            const std::size_t slot = static_cast<std::size_t>(heaveEntered_ % window);
            if (heaveEntered_ >= window)
                heaveSum_ -= heave_[slot];
            heave_[slot] = bottom;
            heaveSum_ += bottom;
            // Near the top of int the counter folds back to a small value with the same remainder,
            // so the next slot is still the right one and the ring still counts as full.
            if (heaveEntered_ < std::numeric_limits<int>::max() - window)
                ++heaveEntered_;
            else
                heaveEntered_ = window + static_cast<int>(slot) + 1;
            if (heaveEntered_ > window)
                heaveReference_ = heaveSum_ / window;
        }
    }
}

// Writes the final bytes, with a gain that changes by the factor f per sample below the bottom.
// With TVG 40, sediment speed 1500 and 15000 samples a second the exponent is 0.001, so f adds
// 0.02 dB per sample. A missing rate or an overflowing power leaves f at 1.
void VantuDisplayChannelProcessor::Tvg(std::uint8_t* out, int n, int startDepth)
{
    const double rate = copy_.SampleRate;
    double f = 1;
    if (rate > 0)
        f = std::pow(10.0, static_cast<double>(copy_.TVG) * sediment_ / (rate * 20 * 100 * 2));
    if (!std::isfinite(f))
        f = 1;
    const float* in = processed_.data();
    const bool clamp = copy_.ClampAtZero != 0;
    // Below the bottom the gain grows by f per sample until the limit's
    // budget (d dB per step) is spent: the gain of sample i is f to the
    // number of steps taken before it. The powers are kept from ping to ping
    // and made by the same running product, so every byte is as the
    // sample-by-sample loop would make it.
    if (f == 1) {
        GainLine(in, out, 0, n, clamp, [](int) { return 1.0; });
        return;
    }
    // The size of a step without its sign, so the limit bounds a falling gain (negative TVG) just
    // as it does a rising one.
    const double d = std::fabs(20.0 * std::log10(f));
    const std::int64_t bottom = std::int64_t{ToSample(std::fabs(copy_.TVGStart))} - startDepth;
    // The bottom sample itself keeps a gain of 1. A bottom above the line puts the ramp's start at
    // index 0, and one past its end leaves no ramp.
    const int first = static_cast<int>(std::clamp<std::int64_t>(bottom + 1, 0, n));
    const double limit = copy_.TVGLimit;
    // The table holds the steps up to the line length it was made for, or
    // all of them when the budget ran out before.
    const bool kept = f == tvgFactor_ && limit == tvgLimit_ && (tvgSteps_ < tvgCap_ || tvgCap_ >= n);
    // Made again when the factor or the limit changes, or when the line is longer than a table
    // whose budget had not run out. Most pings then need no new powers.
    if (!kept) {
        tvgFactor_ = f;
        tvgLimit_ = limit;
        tvgCap_ = n;
        tvgPowers_.assign(1, 1.0);
        double budget = limit;
        // A step is taken while the budget is not yet negative. With 6 dB steps and a limit of 20
        // it runs 20, 14, 8, 2, so four steps are taken and the gain ends at 24 dB, less than one
        // step over the limit. A negative limit gives no steps at all.
        for (int k = 0; k < n && budget >= 0; ++k) {
            tvgPowers_.push_back(tvgPowers_.back() * f);
            budget -= d;
        }
        tvgSteps_ = static_cast<int>(tvgPowers_.size()) - 1;
    }
    const int steps = std::min(tvgSteps_, n - first);
    const double* powers = tvgPowers_.data();
    GainLine(in, out, 0, first, clamp, [](int) { return 1.0; });
    GainLine(in, out, first, first + steps, clamp, [powers, first](int i) { return powers[i - first]; });
    // Samples past the ramp keep the gain that its last step reached.
    const double last = tvgPowers_[static_cast<std::size_t>(steps)];
    GainLine(in, out, first + steps, n, clamp, [last](int) { return last; });
}

// Moves a line to take out heave, filling the gap with zeros. With source 2 a header value of 5
// moves it 5 samples later. With source 1 a bottom at 110 against a mean of 100 moves it 10
// samples earlier, so the bottom shows at 100. A shift of the whole line or more is ignored, since
// it would leave nothing to see.
void VantuDisplayChannelProcessor::HeaveShift(std::uint8_t* buffer, int n, int heaveSamples) const
{
    std::int64_t p = 0;
    if (copy_.HeaveSource == 2)
        p = -std::int64_t{heaveSamples};
    else if (copy_.HeaveSource == 1 && heaveWindow_ >= 1 && heaveWindow_ < HeaveHistory)
        p = static_cast<std::int64_t>(std::trunc(ToSample(std::fabs(copy_.TVGStart)) - heaveReference_));
    if (p == 0 || std::llabs(p) >= n)
        return;
    const std::size_t s = static_cast<std::size_t>(std::llabs(p));
    const std::size_t len = static_cast<std::size_t>(n);
    if (p < 0) {
        // The two ranges overlap, which memmove allows and memcpy does not.
        std::memmove(buffer + s, buffer, len - s);
        std::memset(buffer, 0, s);
    } else {
        std::memmove(buffer, buffer + s, len - s);
        std::memset(buffer + len - s, 0, s);
    }
}

// Finds the bottom echo's peak in the received samples, before any display gain, and gives its
// strength in dB. It writes into element_, so Process has to create the line first. A bottom
// outside the line reports 0 and leaves the smoothed value untouched.
void VantuDisplayChannelProcessor::ReflectionCoefficient(std::span<const std::uint8_t> header,
                                                         std::span<const std::uint8_t> samples)
{
    const SampleLayout l = LayoutOf(LeReadI16(header, DataFormatAt));
    const std::int64_t n = static_cast<std::int64_t>(std::min<std::size_t>(samples.size() / static_cast<std::size_t>(l.values * l.bytes), MaxSamples));
    const std::int64_t i = std::int64_t{ToSample(std::fabs(copy_.TVGStart))} - startDepth_;
    if (i < 0 || i >= n) {
        element_->reflectionCoefficient = 0;
        return;
    }
    double e = 0;
    // For pairs the search covers 10 ms, 200 samples at 20000 a second, and ends early once the
    // magnitude falls below a tenth of the peak so far.
    if (l.values == 2) {
        const std::int64_t span = std::max<std::int64_t>(static_cast<std::int64_t>(0.01 * copy_.SampleRate), 1);
        const std::int64_t end = std::min(n, i + span);
        for (std::int64_t k = i; k < end; ++k) {
            const double v = SampleValue(samples, static_cast<std::size_t>(k), l);
            if (v < 0.1 * e)
                break;
            e = std::max(e, v);
        }
    } else {
        // Reals are followed uphill from the bottom sample to the first drop: 5, 9, 12, 7 gives
        // 12.
        e = std::fabs(SampleValue(samples, static_cast<std::size_t>(i), l));
        for (std::int64_t k = i + 1; k < n; ++k) {
            const double v = std::fabs(SampleValue(samples, static_cast<std::size_t>(k), l));
            if (v < e)
                break;
            e = v;
        }
    }
    double rc = e > 0 ? 20.0 * std::log10(e * WeightScale(header)) - copy_.ReflectionCoefDBGain : -1000.0;
    if (copy_.RCTimeConst > 0) {
        // Exponential smoothing over pings: after RCTimeConst further pings an old value's weight
        // has fallen to 0.37.
        const double a = std::pow(0.37, 1.0 / copy_.RCTimeConst);
        rc = rc * (1 - a) + a * reflection_;
    }
    reflection_ = static_cast<float>(rc);
    element_->reflectionCoefficient = reflection_;
    // Several displays may show the same ping; publishing from the first alone keeps them from
    // overwriting one another's value.
    if (display_ == 0 && sources_.PublishReflection)
        sources_.PublishReflection(reflection_);
}

// Builds one display line from one side of a ping, or from two sides when the display is dual. The
// first side sets the sample rate, the header and the start sample; in dual mode the line waits in
// element_ until filled_ shows both bits, and is then handed to Queue.
void VantuDisplayChannelProcessor::Process(std::span<const std::uint8_t> header,
                                           std::span<const std::uint8_t> samples, bool firstSide)
{
    if (header.size() < PingHeaderBytes)
        return;
    side_ = firstSide ? 0 : 1;
    const unsigned bit = 1u << side_;
    // The same side has come again before the line was finished, so its partner is missing. The
    // half line is dropped, or sides of two pings would be joined.
    if (filled_ & bit) {
        element_.reset();
        filled_ = 0;
    }
    store_.CopyChannelParametersIfChanged(copy_, display_);
    sediment_ = sources_.General ? sources_.General().SedimentSoundSpeed : 1500;

    const std::int32_t dyl = copy_.DYLOptions;
    // Shows some pings of a repeating cycle: bits 4 to 6 give the cycle's length, and the low four
    // bits say which remainders are shown. 0x21 has a cycle of 2 with bit 0 set, so even ping
    // numbers pass. Remainders 4 to 6 have no bit and are skipped.
    if (dyl & 0x70) {
        const int cycle = (dyl >> 4) & 7;
        const std::int32_t ping = LeReadI32(header, PingNumberAt);
        // The second remainder keeps k from going negative: ping -1 in a cycle of 3 gives 2, where
        // a plain % would give -1 and an invalid shift.
        const int k = static_cast<int>(((ping % cycle) + cycle) % cycle);
        if (!((dyl & 0xF) & (1 << k)))
            return;
    }

    // The caller's header is read-only and may go to several displays, so the interval is
    // corrected in a private copy.
    std::array<std::uint8_t, PingHeaderBytes> own{};
    std::memcpy(own.data(), header.data(), PingHeaderBytes);
    if (firstSide) {
        std::uint32_t interval = LeRead32(own, SampleIntervalAt);
        // A zero interval would divide by zero below; 1000 stands in for it and gives a rate of
        // 1,000,000.
        if (interval == 0) {
            interval = 1000;
            LeWrite32(own, SampleIntervalAt, interval);
        }
        // The interval is in nanoseconds: 40000 gives 25000 samples a second.
        const std::uint32_t rate = 1000000000u / interval;
        // The rate has to be in copy_ before the steps below, since the unit converters and Tvg
        // read it from there. Writing it just on a change saves a lock per ping.
        if (static_cast<float>(rate) != copy_.SampleRate) {
            DisplayProcessingParameters& r = store_.LockChannelParameters(display_);
            r.SampleRate = static_cast<float>(rate);
            r.MarkChanged();
            store_.UnlockChannelParameters(display_);
            store_.CopyChannelParametersIfChanged(copy_, display_);
        }
    }

    Normalise(own, samples, side_);
    const double levelScale = Convert(own, samples, side_);
    if (count_ < 2)
        return;
    RemoveDirectPath();
    DcFilter();
    MedianFilter();

    const int n = count_;
    const bool dual = copy_.DualChannel == 1;
    const int length = dual ? 2 * n : n;
    // A single-sided line takes its length from its own ping. A dual line keeps the length its
    // first side gave it, and the second side is fitted in below.
    if (element_ && element_->length != length && !dual) {
        element_.reset();
        filled_ = 0;
    }
    if (!element_)
        element_ = std::make_unique<SonarDataCacheElement>(length);
    int offset = 0;
    int written = std::min(n, element_->length);
    if (dual) {
        // First sides of 1000 samples make a line of 2000, with the second side starting at 1000.
        // If that side has 1200 samples, 200 are cut, so it cannot run past the end.
        const int half = element_->length / 2;
        offset = firstSide ? 0 : half;
        written = std::min(n, half);
    }
    filled_ |= bit;
    startDepth_ = LeReadI32(own, StartDepthAt);

    if (firstSide) {
        const std::int16_t adc = LeReadI16(own, AdcGainAt);
        element_->levelScale = static_cast<float>(adc != 0 ? levelScale / adc : levelScale);
        std::memcpy(element_->header.data(), own.data(), PingHeaderBytes);
        element_->startSample = startDepth_;
        element_->display = std::clamp(display_, 0, 9);
    }

    const std::int16_t heave = LeReadI16(own, HeaveSamplesAt);
    std::uint8_t* processedOut = element_->processed.data() + offset;
    std::uint8_t* rawOut = element_->raw.data() + offset;
    // The sign of TVGStart names the side that carries the bottom: zero or more the first,
    // negative the second. It is worked out before TrackBottom, which may change the value.
    const bool trackingSide = (copy_.TVGStart >= 0) == firstSide;
    if (trackingSide)
        TrackBottom(*element_, display_);
    Tvg(processedOut, written, startDepth_);
    std::memcpy(rawOut, ungained_.data(), static_cast<std::size_t>(written));
    // Both versions of the line are moved by the same amount, so that a sample keeps its place
    // when the two are compared. This comes after Tvg, whose ramp is placed by the unshifted
    // bottom.
    HeaveShift(processedOut, written, heave);
    HeaveShift(rawOut, written, heave);
    if (trackingSide) {
        element_->bottomSample = ToSample(copy_.TVGStart);
        element_->heaveSamples = heave;
    }
    if (firstSide)
        ReflectionCoefficient(own, samples);

    if (copy_.DualChannel != 0 && filled_ != 3)
        return;
    if (dual) {
        const int half = element_->length / 2;
        // Mirrors the first side so that the near samples of both sides meet in the middle. The
        // raw bytes are not mirrored. With a half of 1000, bytes 998 to 1001 become 255, 0, 0, 255
        // as a centre mark; a half of 1 has no room for it.
        std::reverse(element_->processed.begin(), element_->processed.begin() + half);
        if (half > 1) {
            const std::size_t c = static_cast<std::size_t>(half);
            element_->processed[c - 2] = 255;
            element_->processed[c - 1] = 0;
            element_->processed[c] = 0;
            element_->processed[c + 1] = 255;
        }
    }
    element_->dual = copy_.DualChannel;
    // Has to come before Queue, which gives the line away or deletes it.
    if (sources_.Print)
        sources_.Print(*element_);
    Queue();
    filled_ = 0;
}

void VantuDisplayChannelProcessor::Queue()
{
    // A line held from before goes first; when it still finds no room it
    // is lost so that at most one line per display waits.
    RetryHeld();
    held_.reset();
    MessageQueue* queue = store_.GetQueue();
    // A result of 1 means the queue took the line and now owns it, so it is released here without
    // being deleted.
    if (MessageQueuePut(queue, 0, 0, element_.get()) == 1) {
        element_.release();
        return;
    }
    // In playback the line is kept for RetryHeld at the next idle message or line. Live data does
    // not wait: the line is deleted.
    if (queue && sources_.IsPlayback && sources_.IsPlayback()) {
        held_ = std::move(element_);
        return;
    }
    element_.reset();
}

// Called from Queue and at idle. Once playback has ended, a line that still finds no room is
// thrown away, so that it does not turn up later among live pings.
void VantuDisplayChannelProcessor::RetryHeld()
{
    if (held_ && MessageQueuePut(store_.GetQueue(), 0, 0, held_.get()) == 1)
        held_.release();
    if (held_ && !(sources_.IsPlayback && sources_.IsPlayback()))
        held_.reset();
}

// --- VantuDisplaysDataProcessor ---

VantuDisplaysDataProcessor::VantuDisplaysDataProcessor(DisplayParameterStore& store, DisplayPipelineSources sources)
    : store_(store), sources_(std::move(sources))
{
    // The processors are made before Attach, because messages may arrive as soon as it is called.
    for (int i = 0; i < Displays; ++i)
        channels_[static_cast<std::size_t>(i)] = std::make_unique<VantuDisplayChannelProcessor>(store_, sources_, i);
    if (sources_.Attach)
        sources_.Attach(*this);
}

VantuDisplaysDataProcessor::~VantuDisplaysDataProcessor()
{
    // Detaching in the destructor's body comes before the members are destroyed, so no message is
    // sent to a processor that is gone.
    if (sources_.Detach)
        sources_.Detach(*this);
}

int VantuDisplaysDataProcessor::HeldLines() const
{
    int n = 0;
    for (const auto& c : channels_)
        n += c->Held();
    return n;
}

void VantuDisplaysDataProcessor::OnMessage(SonarMessage* message, int source, int)
{
    // Idle is handled ahead of the null check, since it needs no message: it is the moment to try
    // held lines again.
    if (source == MessageSourceIdle) {
        for (auto& c : channels_)
            c->RetryHeld();
        return;
    }
    if (!message || (source != MessageSourceDataLink && source != MessageSourceRecording && source != 7))
        return;
    const std::uint16_t type = SonarMessageType(message);
    if (type == MessageTypeSonarData)
        OnData(message);
    else if (type == MessageTypePressure)
        OnSensor(message);
}

// Routes one ping by up to three keys: its own channel and the two sums. Quality-control data
// skips the summers and has a key range of its own. A sum goes out before the plain channel that
// completed it.
void VantuDisplaysDataProcessor::OnData(SonarMessage* message)
{
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    const std::span<const std::uint8_t> payload = SonarMessagePayload(static_cast<const SonarMessage*>(message));
    if (payload.size() < PingHeaderBytes) {
        std::fprintf(stderr, "Display pipeline: data message of %zu bytes has no ping header; skipped\n", payload.size());
        return;
    }
    int offset = 0;
    // Without a lookup, or with a subsystem it does not know, the index is negative and RouteKey
    // falls back to the channel number in the ping header.
    const int index = sources_.FindSubsystem ? sources_.FindSubsystem(h.subsystem, &offset) : -1;
    const std::int32_t channel = LeReadI32(payload, ChannelNumberAt);
    if (h.commandType == CommandTypeQualityControl) {
        RouteToDisplays(payload, RouteKey(h.commandType, h.channel, channel, index, offset));
        return;
    }
    const GeneralSettingsFields g = sources_.General ? sources_.General() : GeneralSettingsFields{};
    const std::array<std::int32_t, 2> masks{g.SummedChannel0, g.SummedChannel1};
    for (std::size_t i = 0; i < summers_.size(); ++i)
        if (summers_[i].Offer(payload, channel, static_cast<std::uint32_t>(masks[i])))
            RouteToDisplays(summers_[i].Output(), SummedKey0 + static_cast<int>(i));
    RouteToDisplays(payload, RouteKey(h.commandType, h.channel, channel, index, offset));
}

// A known subsystem with offset 2 and channel byte 1 gives key 3. Quality-control data of
// subsystem index 2 and channel byte 1 gives QualityKeyBase + 5. The sum is made in 64 bits, and
// -1, which no display matches, stands for a key out of range.
int VantuDisplaysDataProcessor::RouteKey(int commandType, int channelByte, std::int32_t headerChannel,
                                         int subsystemIndex, int offset)
{
    if (commandType == CommandTypeQualityControl)
        return channelByte > 1 || subsystemIndex < 0 ? -1 : QualityKeyBase + 2 * subsystemIndex + channelByte;
    const std::int64_t key = subsystemIndex >= 0 ? std::int64_t{channelByte} + offset : headerChannel;
    return key < 0 || key > std::numeric_limits<int>::max() ? -1 : static_cast<int>(key);
}

int VantuDisplaysDataProcessor::RouteSide(const DisplayProcessingParameters& r, int key)
{
    if (key < 0 || r.Channel < 0)
        return 0;
    if (key == r.Channel)
        return 1;
    // Channels pair as even and next odd. A dual display set to 4 takes key 4 as its first side
    // and 5 as its second; one set to 5 takes 5 first and then 4.
    if (r.DualChannel == 1 && key == ((r.Channel & 1) ? r.Channel - 1 : r.Channel + 1))
        return 2;
    return 0;
}

void VantuDisplaysDataProcessor::RouteToDisplays(std::span<const std::uint8_t> payload, int key)
{
    if (key < 0 || payload.size() < PingHeaderBytes)
        return;
    // The store may report more displays than there are processors, so the count is capped to keep
    // the index in range.
    const int displays = std::min(store_.GetDisplayCount(), Displays);
    for (int i = 0; i < displays; ++i) {
        const int side = RouteSide(store_.GetChannelParameters(i), key);
        if (side != 0)
            channels_[static_cast<std::size_t>(i)]->Process(payload.first(PingHeaderBytes), payload.subspan(PingHeaderBytes), side == 1);
    }
}

// Takes the water's sound speed from a pressure message, if the settings name the sensor as the
// source and the message flags the value as present.
void VantuDisplaysDataProcessor::OnSensor(SonarMessage* message)
{
    const std::span<const std::uint8_t> p = SonarMessagePayload(static_cast<const SonarMessage*>(message));
    if (p.size() < SoundSpeedAt + 4 || !sources_.General)
        return;
    const GeneralSettingsFields g = sources_.General();
    if (g.SoundSpeedSource != 1 || !(p[SensorFlagsAt] & 0x10))
        return;
    // The value comes in thousandths of a metre per second and is cut to whole metres: 1482600
    // gives 1482.
    const int s = LeReadI32(p, SoundSpeedAt) / 1000;
    if (s <= 0) {
        std::fprintf(stderr, "Display pipeline: sound speed %d m/s ignored\n", s);
        return;
    }
    if (s == g.WaterSoundSpeed)
        return;
    ++speedDiffers_;
    // A difference of more than 1 m/s is taken up at once. One of exactly 1 waits for the 51st
    // differing reading, so that a value hovering between two whole numbers does not keep changing
    // the setting. Equal readings in between do not reset the count.
    if (std::abs(s - g.WaterSoundSpeed) > 1 || speedDiffers_ > 50) {
        speedDiffers_ = 0;
        if (sources_.SetWaterSoundSpeed)
            sources_.SetWaterSoundSpeed(s);
    }
}

} // namespace vantu
