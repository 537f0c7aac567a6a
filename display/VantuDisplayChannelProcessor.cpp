/*
 * Turns sonar pings into display lines: samples of several formats become float values, then
 * gained and compressed display bytes that go to the display window, printer, image capture and
 * coverage map. HandleLine is the entry; it checks a ping, pairs it with its other side where the
 * display channel asks for that, and hands it to ProcessSingleLine or ProcessDualLine. Those two
 * run the steps in a fixed order: normalise, convert, remove the direct path, find the altitude,
 * estimate and apply the TVG, compress, output. The steps hand data on through members, above all
 * floatLine_ and rawBytes_ with one entry per side. Settings are read from the private copy
 * parameters_, while changes are written to the store under its channel lock and reach the copy
 * through Refresh.
 */
#include "display/VantuDisplayChannelProcessor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "display/DisplayDiagnostics.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/LineBuffers.h"
#include "display/LineKernels.h"
#include "display/SafeInt.h"
#include "display/videoCompression.h"

// The loops over whole lines are built twice where the compiler can, for
// the baseline processor and for one with 256-bit vectors, and the program
// takes the one its processor runs when it loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif

namespace nerivade {

namespace {

// The three sample layouts that the conversion code tells apart; KindOf maps the header's format
// numbers onto them.
enum class SampleKind { Int16, Complex16, Float32 };

// Any format not listed falls to Int16, also the formats 7 and 10, so Displayable has to be asked
// first, as HandleLine does.
SampleKind KindOf(const SonarDataHeader& h) {
    switch (h.SampleFormat()) {
    case 1:
    case 9:
        return SampleKind::Complex16;
    case 8:
        return SampleKind::Float32;
    default:
        return SampleKind::Int16;
    }
}

// A complex sample is a pair of 16-bit integers, so it takes 4 bytes like a float.
int BytesPerSample(SampleKind k) { return k == SampleKind::Int16 ? 2 : 4; }

// Formats whose values are 4-byte integers have no display conversion.
bool Displayable(const SonarDataHeader& h) { return h.SampleFormat() != 7 && h.SampleFormat() != 10; }

using linekernels::LoadInt16;

// Goes through memcpy because the wire bytes need not be aligned for a float.
inline float F32(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // On a host of other byte order the value is put together from its bytes, lowest first.
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return std::bit_cast<float>(v);
}

// Amplitude of sample i: complex by magnitude, float as is, integers signed.
inline float Amplitude(SampleKind k, const std::uint8_t* s, int i) {
    // The format is chosen at run time for each sample, which suits the short scans in AutoGain
    // and BottomLevel; whole lines are converted through AmplitudeOf instead.
    switch (k) {
    case SampleKind::Complex16: {
        const float re = LoadInt16(s + 4 * i);
        const float im = LoadInt16(s + 4 * i + 2);
        return std::sqrt(re * re + im * im);
    }
    case SampleKind::Float32:
        return F32(s + 4 * i);
    default:
        return LoadInt16(s + 2 * i);
    }
}

using linekernels::ClampToByte;

// One sample's amplitude by its format, read from the wire bytes (little-endian).
template <SampleKind K>
inline float AmplitudeOf(const std::uint8_t* s, int i) {
    // The format is settled at compile time, so the loops in ConvertSamples hold no test for it. A
    // complex sample of 3 and 4 gives 5; the squares are taken in float, where they cannot
    // overflow an int.
    if constexpr (K == SampleKind::Complex16) {
        const float re = LoadInt16(s + 4 * i);
        const float im = LoadInt16(s + 4 * i + 2);
        return std::sqrt(re * re + im * im);
    } else if constexpr (K == SampleKind::Float32) {
        return F32(s + 4 * i);
    } else {
        return LoadInt16(s + 2 * i);
    }
}

// The conversion of one line of complex or float samples (16-bit ones go
// through linekernels::ConvertInt16): float values with the gain, raw bytes by the
// output mode, over contiguous arrays that do not overlap, with no branch
// per sample, so that the compiler turns each loop into vector code. Returns
// the largest amplitude (0 when none is above 0).
template <SampleKind K>
inline __attribute__((always_inline)) float ConvertSamples(const std::uint8_t* samples, int count, float gain,
                                                           float rawScale, bool writeRaw, float* __restrict out,
                                                           std::uint8_t* __restrict raw) {
    // The test for raw output stands outside the loops so that neither of them branches per
    // sample. Without raw output the raw array keeps its old contents.
    if (writeRaw) {
        for (int i = 0; i < count; ++i) {
            const float v = AmplitudeOf<K>(samples, i);
            out[i] = v * gain;
            // The raw byte is scaled from the amplitude itself, not from out[i], because its scale
            // may leave the gain out.
            raw[i] = ClampToByte(v * rawScale);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            out[i] = AmplitudeOf<K>(samples, i) * gain;
        }
    }
    // The peak is found in a pass of its own over the unscaled amplitudes, so it does not depend
    // on gain. A value that is not a number fails the comparison and is passed over.
    float largest = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float v = AmplitudeOf<K>(samples, i);
        largest = v > largest ? v : largest;
    }
    return largest;
}

// The factor is a power of two by which samples were scaled up: a factor of 3 gives 2^-3 = 0.125.
// Multiplying by it brings lines of different factors to a common level.
double WeightScale(const SonarDataHeader& h) { return std::ldexp(1.0, -h.WeightingFactor); }

// Printer line intervals by printer model index, milliseconds of data time.
constexpr int kPrintInterval[13] = {150, 100, 150, 150, 150, 150, 150, 150, 150, 150, 750, 750, 50};

// Weights by age for SmoothBottom, newest depth first. The twenty values sum to 1, so a steady
// depth passes through unchanged; keep that sum when changing them.
constexpr float kSmoothWeights[20] = {0.25f, 0.15f, 0.15f, 0.15f, 0.10f, 0.05f, 0.05f, 0.01f, 0.01f, 0.01f,
                                      0.01f, 0.01f, 0.01f, 0.01f, 0.005f, 0.005f, 0.005f, 0.005f, 0.005f, 0.005f};

// The strongest sample of the line's last fifth past the TVG start sample a
// (index 0 when none is above zero), which the automatic TVG lifts to full scale.
struct StrongestSample {
    // Stays 0 when the tail holds nothing above zero, which TvgForStrongest takes as no estimate.
    float value = 0.0f;
    int index = 0;
};

// The largest of the values and 0 (values that are not numbers never win).
// Eight running maxima side by side rather than one, so that the loop
// vectorises without reordering a floating-point reduction.
VECTOR_CLONES float LargestOf(const float* values, int count) {
    // Eight floats of 32 bits fill one 256-bit vector.
    constexpr int kLanes = 8;
    float lanes[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (int j = 0; j < kLanes; ++j) {
            const float v = values[i + j];
            lanes[j] = v > lanes[j] ? v : lanes[j];
        }
    }
    float largest = 0.0f;
    // The last values, fewer than eight, do not fill a block and are compared one by one; the
    // lanes are then folded into the result.
    for (; i < count; ++i) {
        largest = values[i] > largest ? values[i] : largest;
    }
    for (float lane : lanes) {
        largest = lane > largest ? lane : largest;
    }
    return largest;
}

// With n = 1000 and a = 500 the search starts at 500 * 0.8 + 500 = 900, the last fifth of what
// follows a. The clamp covers a start before or past the line: past the end the tail is empty and
// the result stays 0 at index 0.
StrongestSample StrongestInTail(const std::vector<float>& line, int a) {
    const int n = static_cast<int>(line.size());
    const int from = std::clamp(SafeInt(std::trunc((n - a) * 0.8 + a)), 0, n);
    StrongestSample strongest;
    // The largest value first, then the first sample that holds it.
    strongest.value = LargestOf(line.data() + from, n - from);
    if (strongest.value > 0.0f) {
        // The exact float comparison is sound here because the value was read from this same
        // range, so the search is bound to meet it.
        strongest.index = static_cast<int>(std::find(line.begin() + from, line.end(), strongest.value) - line.begin());
    }
    return strongest;
}

// The TVG (per 100 m) that lifts that sample to full scale; none without one.
std::optional<double> TvgForStrongest(const DisplayProcessingParameters& p, float largest, int index) {
    // Index 0 also stands for "nothing found", and a tiny peak would ask for a huge gain from
    // noise.
    if (largest <= 0.01f || index == 0) {
        return std::nullopt;
    }
    const double limit = p.TVGLimit;
    // The gain in dB that brings the peak to 216 on the 0 to 255 scale, held within the limit both
    // ways. A peak of 21.6 needs 20 dB.
    const double g = std::clamp(20.0 * std::log10(216.0 / largest), -limit, limit);
    // The distance to the sample, halved for the two-way travel. Sample 2000 at 1500 m/s and 20000
    // Hz lies at 75 m, so 20 dB there becomes 20 / 75 * 100 = 26.7 dB per 100 m.
    const double f = index * static_cast<double>(p.SoundSpeed) / (p.SampleRate * 2.0);
    // Written so that zero, infinity (a sample rate of 0) and values that are not numbers all end
    // without an estimate.
    if (!(f != 0.0) || !std::isfinite(f)) {
        return std::nullopt;
    }
    return g / f * 100.0;
}

// The template is forced inline into this plain function, so that its loops are compiled once for
// each processor variant the attribute names.
VECTOR_CLONES float ConvertComplex16(const std::uint8_t* samples, int count, float gain, float rawScale,
                                    bool writeRaw, float* __restrict out, std::uint8_t* __restrict raw) {
    return ConvertSamples<SampleKind::Complex16>(samples, count, gain, rawScale, writeRaw, out, raw);
}

VECTOR_CLONES float ConvertFloat32(const std::uint8_t* samples, int count, float gain, float rawScale, bool writeRaw,
                                  float* __restrict out, std::uint8_t* __restrict raw) {
    return ConvertSamples<SampleKind::Float32>(samples, count, gain, rawScale, writeRaw, out, raw);
}

} // namespace

// A depth of -1 marks a history slot that holds no bottom yet.
VantuDisplayChannelProcessor::VantuDisplayChannelProcessor(DisplayParameterStore& store) : store_(store) {
    bottomHistory_.fill(-1);
}

VantuDisplayChannelProcessor::~VantuDisplayChannelProcessor() = default;

// Without a host the type is 0, which matches none of the special cases tested in this class.
int VantuDisplayChannelProcessor::SystemType() const {
    const DisplayHost* host = store_.Services().host;
    return host != nullptr ? host->SystemType() : 0;
}

// Brings parameters_ up to date with the store. The processing steps read this copy without a
// lock, so after a write to the store a Refresh is needed before a later step of the same ping can
// see it.
void VantuDisplayChannelProcessor::Refresh(int displayChannel) {
    store_.CopyChannelParametersIfChanged(parameters_, displayChannel);
}

// ---------------------------------------------------------------- conversion

float VantuDisplayChannelProcessor::ConvertLine(const DisplayProcessingParameters& p, const SonarDataHeader& header,
                                                const std::uint8_t* samples, int sampleBytes, int side) {
    // Keeps the index within the two per-side buffers.
    side &= 1;
    const SampleKind kind = KindOf(header);
    const double weight = WeightScale(header);
    std::vector<float>& out = floatLine_[side];
    std::vector<std::uint8_t>& raw = rawBytes_[side];
    const int mode = p.OutputMode;
    // A trailing part of a sample is dropped by the division.
    int n = std::max(sampleBytes, 0) / BytesPerSample(kind);
    const int available = n;
    n = std::clamp(n, 1, kMaxSamples);
    out.resize(static_cast<std::size_t>(n));
    raw.resize(static_cast<std::size_t>(n));
    // A line of no samples still yields one (silent) sample, never a read.
    const int m = std::min(n, available);

    if (kind == SampleKind::Float32) {
        // A reference of 20 dB gives b = 0.1, so an amplitude of 3276.7 reaches 255 before the
        // gain is added. The weighting is folded into s, so each sample needs one multiplication.
        const double b = std::pow(10.0, -p.RefGain0 / 20.0);
        const double c = std::pow(10.0, p.Gain / 20.0);
        const float s = static_cast<float>(weight / (b * 32767.0) * 255.0);
        const float sc = static_cast<float>(s * c);
        // Mode 2 writes the raw bytes with the gain, mode 1 without; the
        // peak level is not measured for this format.
        ConvertFloat32(samples, m, sc, mode == 2 ? sc : s, mode == 1 || mode == 2, out.data(),
                                            raw.data());
        for (int i = m; i < n; ++i) {
            out[i] = 0.0f;
            if (mode == 1 || mode == 2) {
                raw[i] = 0;
            }
        }
        // The factor from a weighted amplitude to a display value. The weighting is left out of
        // it, unlike in sc; FillLine stores it as the line's display scale.
        return static_cast<float>(c * 255.0 / (b * 32767.0));
    }

    // Each side has its own reference and its own gain plus offset, both in dB.
    const float reference = side == 0 ? p.RefGain0 : p.RefGain1;
    const int gain = side == 0 ? p.Gain + p.GainOffset : p.Gain2 + p.GainOffset2;
    const double d = std::pow(10.0, -reference / 20.0);
    const double e = std::pow(10.0, gain / 20.0);
    // The weighted amplitude that comes out as 255 before gain. Reference 20 gives 0.1 * 32767 =
    // 3276.7. peakLevel_ is measured on the same dB scale, so a reference equal to the peak level
    // puts the peak exactly at full scale.
    const double g = d * 32767.0;
    const float h = static_cast<float>(weight / g * 255.0);
    const float he = static_cast<float>(h * e);
    // Mode 2 writes raw bytes with the gain, mode 1 without it; other modes write none.
    const float rawScale = mode == 2 ? he : h;
    const bool writeRaw = mode == 1 || mode == 2;
    float largest = 0.0f;
    switch (kind) {
    case SampleKind::Complex16:
        largest = ConvertComplex16(samples, m, he, rawScale, writeRaw, out.data(), raw.data());
        break;
    default:
        largest = linekernels::ConvertInt16(samples, m, he, rawScale, writeRaw, out.data(), raw.data());
        break;
    }
    for (int i = m; i < n; ++i) {
        out[i] = 0.0f;
        if (writeRaw) {
            raw[i] = 0;
        }
    }
    double x = weight * largest;
    // A silent line has no logarithm, so it counts as amplitude 1, a level of about 90.3 dB below
    // full scale.
    if (!(x > 0.0)) {
        x = 1.0;
    }
    // Counted downwards from 32767, so a smaller number means a louder line. ContinuousNormalise
    // takes it in after the conversion.
    peakLevel_[side] = static_cast<float>(-20.0 * std::log10(x / 32767.0));
    return static_cast<float>(e * 255.0 / g);
}

// Lowers a side's reference gain to the measured peak level. It can lower but not raise it, so
// Normalise first sets the reference to a high start value. It works on displayChannel_, which
// must be set to the current channel before the call.
void VantuDisplayChannelProcessor::AutoGain(const SonarDataHeader& header, const std::uint8_t* samples,
                                            int sampleBytes, int side) {
    const SampleKind kind = KindOf(header);
    // Capped like the conversion, so the peak is measured over the same samples that will be
    // shown.
    const int n = std::min(std::max(sampleBytes, 0) / BytesPerSample(kind), kMaxSamples);
    float largest = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float v = Amplitude(kind, samples, i);
        // Signed samples swing both ways, so a deep negative one counts as a peak too. Magnitudes
        // are already without sign.
        largest = std::max(largest, kind == SampleKind::Int16 ? std::fabs(v) : v);
    }
    double x = WeightScale(header) * largest;
    if (!(x > 0.0)) {
        x = 1.0;
    }
    // Rounding down leaves a little headroom: a peak at 20.7 dB sets the reference to 20, and that
    // peak then shows at about 235 rather than 255.
    const float peak = static_cast<float>(std::floor(-20.0 * std::log10(x / 32767.0)));
    DisplayProcessingParameters& r = store_.LockChannelParameters(displayChannel_);
    if (side == 0) {
        if (r.RefGain0 > peak) {
            r.RefGain0 = peak;
            r.NormalizeLevel = peak;
            store_.MarkChannelChanged(r);
        }
    } else {
        if (r.RefGain1 > peak) {
            r.RefGain1 = peak;
            r.NormalizeLevel = peak;
            store_.MarkChannelChanged(r);
        }
        // Side 1 is measured after side 0, so both levels are known by now. The lower one, from
        // the louder side, serves both, which keeps their brightness comparable and neither side
        // above full scale.
        const float both = std::min(r.RefGain0, r.RefGain1);
        r.RefGain0 = r.RefGain1 = both;
        r.NormalizeLevel = both;
    }
    store_.UnlockChannelParameters(displayChannel_);
}

// Serves a request to normalise, made by raising NormalizeRequests above NormalizeDone. It must
// run before ConvertLine so that the line that is measured is also the first one shown with the
// new reference.
void VantuDisplayChannelProcessor::Normalise(int displayChannel, const SonarDataHeader* const* headers,
                                             const std::uint8_t* const* samples, const int* bytes, int sides) {
    bool requested = false;
    {
        DisplayProcessingParameters& r = store_.LockChannelParameters(displayChannel);
        if (r.NormalizeRequests != r.NormalizeDone) {
            requested = true;
            // One request is ticked off per ping, so three outstanding requests normalise three
            // pings in a row.
            ++r.NormalizeDone;
            // Far above the roughly 90 dB that a silent line measures, so the peak found by
            // AutoGain takes its place.
            r.RefGain0 = 400.0f;
            if (sides == 2) {
                r.RefGain1 = 400.0f;
            }
            store_.MarkChannelChanged(r);
        }
        store_.UnlockChannelParameters(displayChannel);
    }
    // The channel lock has been given back by now, as AutoGain takes it itself for each side.
    if (requested) {
        for (int s = 0; s < sides; ++s) {
            AutoGain(*headers[s], samples[s], bytes[s], s);
        }
        // Brings the new references into parameters_ for the conversion that follows.
        Refresh(displayChannel);
    }
}

// Lets the reference follow the peak level slowly while automatic normalisation is on. It runs
// after the line has been converted, so its result shows from the next ping on.
void VantuDisplayChannelProcessor::ContinuousNormalise(int displayChannel, float peak) {
    if (!parameters_.AutoNormalizeOn) {
        return;
    }
    DisplayProcessingParameters& r = store_.LockChannelParameters(displayChannel);
    // The reference alone sets the level in this mode; a manual gain on top would shift it.
    r.Gain = r.Gain2 = 0;
    // Each ping moves the level by a thousandth of the difference: level 30 and peak 20 give
    // 29.99. NormalizeLevel keeps the fraction, while the references below take the whole dB, here
    // 29, so small changes still add up over many pings.
    r.NormalizeLevel = 0.999f * r.NormalizeLevel + 0.001f * peak;
    r.RefGain0 = r.RefGain1 = std::floor(r.NormalizeLevel);
    store_.MarkChannelChanged(r);
    store_.UnlockChannelParameters(displayChannel);
}

// ----------------------------------------------------------- automatic TVG

float VantuDisplayChannelProcessor::EstimateTvgSingle() const {
    const DisplayProcessingParameters& p = parameters_;
    const std::vector<float>& line = floatLine_[0];
    const int n = static_cast<int>(line.size());
    // An empty line has no tail to search.
    if (n < 1) {
        return kNoEstimate;
    }
    // The TVG start as an index into this line. A start at sample 1200 in a line that begins at
    // 1000 gives 200; origin 1 counts from the line's own first sample instead.
    const int a = p.TVGOrigin == 1 ? 0 : p.SamplesForRange(std::fabs(p.TVGStart)) - lineStart_;
    const StrongestSample strongest = StrongestInTail(line, a);
    const std::optional<double> tvg = TvgForStrongest(p, strongest.value, strongest.index);
    return tvg ? static_cast<float>(*tvg) : kNoEstimate;
}

// Both sides share one estimate, taken from the mean of their strongest values and the mean of
// their positions. It reads floatLine_ after the direct path has been removed and before the TVG,
// so the estimate is not built on its own gain.
float VantuDisplayChannelProcessor::EstimateTvgDual() const {
    const DisplayProcessingParameters& p = parameters_;
    const int a = p.TVGOrigin == 1 ? 0 : p.SamplesForRange(std::fabs(p.TVGStart)) - lineStart_;
    float largest[2] = {0.0f, 0.0f};
    int index[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        const std::vector<float>& line = floatLine_[s];
        const int n = static_cast<int>(line.size());
        // One empty side is enough to give up, as a mean with it would be misleading.
        if (n < 1) {
            return kNoEstimate;
        }
        const StrongestSample strongest = StrongestInTail(line, a);
        largest[s] = strongest.value;
        index[s] = strongest.index;
    }
    const float mean = (largest[0] + largest[1]) / 2.0f;
    const int meanIndex = (index[0] + index[1]) / 2;
    const std::optional<double> tvg = TvgForStrongest(p, mean, meanIndex);
    if (!tvg) {
        return kNoEstimate;
    }
    double result = *tvg;
    // ApplyTvg divides by the same factor on this system type, so the slope that is applied agrees
    // with the one estimated here.
    if (SystemType() == 18) {
        result *= 1.0936;
    }
    return static_cast<float>(result);
}

// Puts an estimate to use in one of two ways: at once for a request by the user, or slowly while
// automatic TVG is on. A line without an estimate returns before the counters are touched, so the
// request stays open for the next ping.
void VantuDisplayChannelProcessor::UseTvgEstimate(int displayChannel, float estimate, bool pair) {
    if (estimate == kNoEstimate) {
        return;
    }
    DisplayProcessingParameters& r = store_.LockChannelParameters(displayChannel);
    bool changed = false;
    if (r.TvgRequests != r.TvgDone) {
        ++r.TvgDone;
        r.TVG = r.TVG2 = SafeInt(estimate);
        // A paired line also seeds the running value, so that automatic TVG carries on from the
        // requested one.
        if (pair) {
            r.RefTVG = estimate;
        }
        changed = true;
    } else if (r.AutoTvgOn) {
        // RefTVG holds the fraction that the whole-number TVG drops. From 20 with an estimate of
        // 30 it becomes 20.01 and TVG stays 20, but the steps add up over later pings.
        r.RefTVG = 0.999f * r.RefTVG + 0.001f * estimate;
        r.TVG = r.TVG2 = SafeInt(std::trunc(r.RefTVG));
        changed = true;
    }
    if (changed) {
        store_.MarkChannelChanged(r);
    }
    store_.UnlockChannelParameters(displayChannel);
    // ApplyTvg reads parameters_ for this same line, so the new slope has to be there now. The
    // lock is released first.
    if (changed) {
        Refresh(displayChannel);
    }
}

// ------------------------------------------------- direct path, TVG, compression

void VantuDisplayChannelProcessor::RemoveDirectPath(int side) {
    // Subtracts a running average over past pings from a fixed window of the line. What stays in
    // place from ping to ping, such as the direct path, is in the average and vanishes, while
    // changing echoes remain.
    side &= 1;
    const DisplayProcessingParameters& p = parameters_;
    const float from = side == 0 ? p.DirectPath0 : p.DirectPath02;
    const float to = side == 0 ? p.DirectPathn : p.DirectPathn2;
    const int traces = side == 0 ? p.DirectPathTraces : p.DirectPathTraces2;
    const int freeze = side == 0 ? p.DirectPathFreeze : p.DirectPathFreeze2;
    const int enable = side == 0 ? p.DirectPathEnable : p.DirectPathEnable2;
    // An empty or reversed window, or limits that are not numbers, switch the step off.
    if (!(from < to) || !enable) {
        return;
    }
    const int b = p.SamplesForRange(from);
    const int count = std::clamp(p.SamplesForRange(to) - b, 0, kMaxSamples);
    std::vector<float>& avg = directPathAverage_[side];
    // A window of another length makes the stored average meaningless, so it starts again from
    // zero.
    if (static_cast<int>(avg.size()) != count) {
        avg.assign(static_cast<std::size_t>(count), 0.0f);
    }
    if (count < 1 || traces < 1 || b < 0) {
        return;
    }
    std::vector<float>& line = floatLine_[side];
    // The usual weight for an average over a number of traces: 9 traces give 2 / 10 = 0.2 for the
    // newest ping.
    const float k = 2.0f / (static_cast<float>(traces) + 1.0f);
    const int n = static_cast<int>(line.size());
    // The window may reach past the end of a short line; the rest of the average is then left as
    // it was.
    for (int i = 0; i < count && b + i < n; ++i) {
        // Frozen, the average stops learning but is still subtracted.
        if (!freeze) {
            avg[i] = (1.0f - k) * avg[i] + k * line[b + i];
        }
        line[b + i] -= avg[i];
    }
}

void VantuDisplayChannelProcessor::ApplyTvg(std::uint8_t* destination, int side) {
    // Multiplies the line by a gain that grows by a fixed number of dB per sample after the start
    // sample, then writes display bytes. It must follow bottom tracking and UseTvgEstimate, which
    // can change TVGStart and the slope.
    side &= 1;
    const DisplayProcessingParameters& p = parameters_;
    const std::vector<float>& line = floatLine_[side];
    double slope = side == 0 ? p.TVG : p.TVG2;
    if (SystemType() == 18) {
        slope /= 1.0936;
    }
    const double speed = store_.General().GetSedimentSoundSpeed();
    double d = 1.0;
    if (p.SampleRate > 0.0f) {
        // The slope is in dB per 100 m and d is the gain ratio from one sample to the next. At
        // 1500 m/s and 20000 Hz a sample covers 0.0375 m, so 20 dB per 100 m is 0.0075 dB a sample
        // and d = 1.00086. With no sample rate d stays 1.
        d = std::pow(10.0, speed * slope / (static_cast<double>(p.SampleRate) * 20.0 * 100.0 * 2.0));
    }
    // The dB one step uses up from the budget, without sign, as a falling gain is limited too.
    const double c = std::fabs(20.0 * std::log10(d));
    double budget = side == 0 ? p.TVGLimit : p.TVGLimit2;
    // Negative when the line begins below the TVG start; the ramp is then already under way at the
    // first sample.
    const long long start = p.TVGOrigin == 1 ? 0 : static_cast<long long>(p.SamplesForRange(std::fabs(p.TVGStart))) - lineStart_;
    const int n = static_cast<int>(line.size());
    // The gain is 1 up to and including the start sample; after it each sample
    // multiplies by d while the budget lasts: sample i gets d^min(i - start - 1, k).
    long long steps = 0;  // k: the multiplications the budget allows
    if (budget >= 0.0) {
        // With a slope of 0 the steps cost nothing, so the limit does not end them.
        if (!(c > 0.0)) {
            steps = n;
        } else {
            // A step is allowed while the budget before it is not yet below zero. A limit of 1 dB
            // with 0.3 dB steps gives 3 + 1 = 4 steps: before the fourth 0.1 dB is left, before a
            // fifth it would be -0.2. The total may thus pass the limit by less than one step.
            steps = static_cast<long long>(std::min(std::floor(budget / c) + 1.0, static_cast<double>(n)));
            // The division can round to either side of a whole number; these two loops settle the
            // count by the rule itself.
            while (steps > 0 && budget - static_cast<double>(steps - 1) * c < 0.0) {
                --steps;
            }
            while (steps < n && budget - static_cast<double>(steps) * c >= 0.0) {
                ++steps;
            }
        }
    }
    // The ramp of gains d^0 .. d^steps is kept per side and made again only
    // when d or the number of steps changes (a new TVG, sound speed, sample
    // rate or limit), not when the bottom moves: sample i takes ramp[k] with
    // k = clamp(i - start - 1, 0, steps).
    TvgRamp& ramp = tvgRamp_[side];
    if (ramp.factor != d || ramp.steps != steps) {
        ramp.factor = d;
        ramp.steps = steps;
        ramp.gains.resize(static_cast<std::size_t>(steps) + 1);
        double gain = 1.0;
        for (long long k = 0; k <= steps; ++k) {
            // The product is carried on in double and stored as float, so rounding does not build
            // up over a long ramp.
            ramp.gains[static_cast<std::size_t>(k)] = static_cast<float>(gain);
            gain *= d;
        }
    }
    const float* gains = ramp.gains.data();
    const float* in = line.data();
    // With start 100 and 4 steps, samples 0 to 101 have gain 1, samples 102 to 105 take ramp[1] to
    // ramp[4], and from 106 on the gain stays at ramp[4].
    const long long flatEnd = std::clamp<long long>(start + 2, 0, n);  // gain 1 before here
    const long long rampEnd = std::clamp<long long>(start + 1 + steps + 1, flatEnd, n);  // full gain from here
    linekernels::ScaleToBytes(in, nullptr, 1.0f, destination, static_cast<int>(flatEnd));
    // When the line ends before the ramp starts there is nothing to scale, and the offset into the
    // gains must not be formed. For a start of -50 the first sample takes ramp[49].
    if (rampEnd > flatEnd) {
        linekernels::ScaleToBytes(in + flatEnd, gains + (flatEnd - start - 1), 0.0f, destination + flatEnd,
                     static_cast<int>(rampEnd - flatEnd));
    }
    linekernels::ScaleToBytes(in + rampEnd, nullptr, gains[steps], destination + rampEnd, static_cast<int>(n - rampEnd));
}

void VantuDisplayChannelProcessor::ApplyCompression(std::uint8_t* bytes, int count, int side) {
    side &= 1;
    // Settings come in steps of five per curve: 0 to 4 leave the bytes alone, 12 picks curve 2.
    const int curve = (side == 0 ? parameters_.Compression : parameters_.Compression2) / 5;
    if (curve == 0) {
        return;  // identity
    }
    // The curve as a byte map, made again only when the curve changes.
    CompressionMap& map = compressionMap_[side];
    if (map.curve != curve) {
        const videoCompression& vc = VideoCompression();
        for (int v = 0; v < 256; ++v) {
            map.bytes[static_cast<std::size_t>(v)] = vc.Lookup8(static_cast<std::uint8_t>(v), curve);
        }
        map.curve = curve;
    }
    // Each display byte is replaced through the map, so a line costs one lookup per sample
    // whatever the curve.
    const std::uint8_t* table = map.bytes.data();
    for (int i = 0; i < count; ++i) {
        bytes[i] = table[bytes[i]];
    }
}

// Shifts a line's bytes along the depth axis to take out heave and fills the gap with zeros. A
// positive shift moves the line towards its start, a negative one away from it.
void VantuDisplayChannelProcessor::CorrectHeave(const SonarDataHeader& header, std::uint8_t* bytes, int count) {
    const DisplayProcessingParameters& p = parameters_;
    long long shift = 0;
    if (p.HeaveSource == 2) {
        // The sign is turned: a compensation of 5 samples gives a shift of -5 and moves the echoes
        // 5 samples deeper.
        shift = -static_cast<long long>(header.HeaveCompensationSamples);
    } else if (p.HeaveSource == 1) {
        // Without a usable window UpdateHeaveAverage has not built an average to compare with.
        if (heaveWindow_ < 1 || heaveWindow_ > 499) {
            return;
        }
        // How far the tracked bottom lies below its running mean. Bottom 1010 against a mean of
        // 1000 gives 10, so the line moves up 10 samples and its bottom lands on the mean.
        shift = static_cast<long long>(p.SamplesForRange(p.TVGStart)) - heaveAverage_;
    } else {
        return;
    }
    // A shift as long as the line would leave nothing of it, so such a line is shown unmoved.
    if (shift == 0 || std::llabs(shift) >= count) {
        return;
    }
    const int k = static_cast<int>(std::llabs(shift));
    if (shift < 0) {
        // Source and target overlap, which memmove allows. The bytes must move before the gap is
        // cleared.
        std::memmove(bytes + k, bytes, static_cast<std::size_t>(count - k));
        std::memset(bytes, 0, static_cast<std::size_t>(k));
    } else {
        std::memmove(bytes, bytes + k, static_cast<std::size_t>(count - k));
        std::memset(bytes + count - k, 0, static_cast<std::size_t>(k));
    }
}

// ------------------------------------------------------------ bottom tracking

void VantuDisplayChannelProcessor::UpdateHeaveAverage() {
    const DisplayProcessingParameters& p = parameters_;
    if (p.HeaveSource != 1) {
        return;
    }
    const int w = p.SamplesForRange(std::fabs(p.TVGStart));
    // Until a full window of depths has gone by, the average is the present depth, so CorrectHeave
    // finds no shift.
    heaveAverage_ = w;
    if (p.HeaveTimeConst < 1 || p.HeaveTimeConst > 499) {
        return;
    }
    // A new window length invalidates the sum and the ring, so averaging starts again.
    if (heaveCount_ < 1 || heaveWindow_ != p.HeaveTimeConst) {
        heaveCount_ = 0;
        heaveWindow_ = p.HeaveTimeConst;
        heaveSum_ = 0;
    }
    // The ring slot whose turn it is; once the window is full it holds the oldest depth.
    const int slot = static_cast<int>(heaveCount_ % heaveWindow_);
    // The oldest depth leaves the sum before its slot is overwritten. With a window of 3 the
    // fourth depth goes to slot 0, and the counter then runs between 3 and 6 instead of growing
    // for ever.
    if (heaveCount_ >= heaveWindow_) {
        heaveSum_ -= heaveRing_[slot];
        // Keep the counter bounded; only "past one window" matters from here on.
        heaveCount_ = heaveWindow_ + slot;
    }
    heaveSum_ += w;
    heaveRing_[slot] = w;
    ++heaveCount_;
    // The mean is used from the ping after the window first fills; with a window of 3 that is the
    // fourth.
    if (heaveCount_ > heaveWindow_) {
        heaveAverage_ = static_cast<int>(heaveSum_ / heaveWindow_);
    }
}

// Forgets the tracked depths so that the next ones are taken as they come. The request is cleared
// both in the store and in parameters_, since the copy would otherwise still hold it.
void VantuDisplayChannelProcessor::ClearTrackerReset(int displayChannel) {
    bottomHistory_.fill(-1);
    // -20 opens the filling phase in SmoothBottom, with one count for each history slot.
    bottomIndex_ = -20;
    parameters_.TrackReset = 0;
    DisplayProcessingParameters& r = store_.LockChannelParameters(displayChannel);
    r.TrackReset = 0;
    store_.UnlockChannelParameters(displayChannel);
}

// Smooths the tracked depth over the last twenty. While bottomIndex_ runs from -20 to -1 the
// history fills and depths are returned unsmoothed; after that it is the ring position of the
// oldest entry.
float VantuDisplayChannelProcessor::SmoothBottom(int b) {
    if (bottomIndex_ < 0) {
        // Depths of 0 or less do not enter the history, so the filling phase lasts until twenty
        // real depths have come.
        if (b > 0) {
            bottomHistory_[bottomIndex_ + 20] = b;
            ++bottomIndex_;
        }
        return static_cast<float>(b);
    }
    // No usable depth this time: the newest stored one stands in, which keeps the result steady.
    if (b < 1) {
        b = bottomHistory_[(bottomIndex_ + 19) % 20];
    }
    // With a history of 1000 throughout, a depth of 1100 gives 0.25 * 1100 + 0.75 * 1000 = 1025,
    // so one outlier moves the bottom by a quarter of its error.
    float out = kSmoothWeights[0] * static_cast<float>(b);
    for (int age = 1; age < 20; ++age) {
        out += kSmoothWeights[age] * static_cast<float>(bottomHistory_[(bottomIndex_ - age + 20) % 20]);
    }
    // The smoothed depth is stored, not the measured one, so older measurements go on acting
    // beyond twenty pings. It replaces the oldest entry, which the loop above did not read.
    bottomHistory_[bottomIndex_] = SafeInt(out);
    bottomIndex_ = (bottomIndex_ + 1) % 20;
    return out;
}

// Returns the first sample, not the strongest, that reaches both limits. The index counts from the
// start of the line, and end itself is not searched. Without a hit index is 0, so found has to be
// checked to tell that from a hit on sample 0.
void VantuDisplayChannelProcessor::SearchBottom(const std::vector<float>& line, int start, int end, float threshold,
                                                float floor, int& index, bool& found) const {
    index = 0;
    found = false;
    end = std::min(end, static_cast<int>(line.size()));
    for (int i = std::max(start, 0); i < end; ++i) {
        if (line[i] >= floor && line[i] >= threshold) {
            index = i;
            found = true;
            return;
        }
    }
}

// Records a new bottom in parameters_ and in the store, so the rest of this ping uses it without a
// Refresh. The depth serves as TVG start, which ties the gain ramp to the bottom.
void VantuDisplayChannelProcessor::SetBottom(int displayChannel, float tvgStart) {
    parameters_.TVGStart = tvgStart;
    auto write = [&](int channel) {
        DisplayProcessingParameters& r = store_.LockChannelParameters(channel);
        r.TVGStart = tvgStart;
        store_.MarkChannelChanged(r);
        store_.UnlockChannelParameters(channel);
    };
    write(displayChannel);
    // The two high-frequency displays share one bottom.
    if (displayChannel == 2 || displayChannel == 3) {
        // 5 minus the channel turns 2 into 3 and 3 into 2.
        write(5 - displayChannel);
    }
}

// Looks for the bottom near its last position in one side of a paired line. The hit is smoothed
// and stored as the new TVGStart, around which the next ping's window is placed.
void VantuDisplayChannelProcessor::TrackBottomPaired(DisplayMessage& line, int displayChannel, int side) {
    const DisplayProcessingParameters& p = parameters_;
    const std::vector<float>& samples = floatLine_[side & 1];
    // The threshold is a percentage of the 255 scale that floatLine_ uses: 20 percent is 51.
    const float m = p.TrackThreshold / 100.0f * 255.0f;
    float holdoff = static_cast<float>(p.Holdoff);
    float range = p.TrackRange;
    if (SystemType() == 18) {
        holdoff /= 1.0936f;
        range /= 1.0936f;
    }
    const int l = p.SamplesForRange(std::fabs(p.TVGStart));
    const int s = line.startSample;
    const int h = p.SamplesForRange(range);
    // A window too narrow, or no threshold, leaves the last bottom and the heave average as they
    // are.
    if (h < 51 || !(m > 0.0f)) {
        return;
    }
    const int hs = p.SamplesForRange(holdoff);
    const int len = static_cast<int>(samples.size());
    // Window limits are line indexes, hence minus s. With the bottom at 1000, range 200 and
    // holdoff 100 in a line that starts at 0, samples 800 to 1200 are searched. With the bottom at
    // 300 and holdoff 500 the window moves out to 500 to 700, so nothing inside the holdoff is
    // taken for the bottom.
    const long long start = std::max<long long>(std::min<long long>(static_cast<long long>(std::max(l - h, hs)) - s, len), 0);
    const long long end = std::max<long long>(std::min<long long>(static_cast<long long>(h) + std::max(l, hs) - s, len - 1), 0);
    line.trackWindowStart = static_cast<int>(start);
    line.trackWindowEnd = static_cast<int>(end);
    int index = 0;
    bool found = false;
    SearchBottom(samples, static_cast<int>(start), static_cast<int>(end), m, -1.0f, index, found);
    // The reset comes before the smoothing, so this ping's depth is the first to enter the fresh
    // history.
    if (p.TrackReset) {
        ClearTrackerReset(displayChannel);
    }
    const int b = s + index;
    const float output = SmoothBottom(b);
    // The smoothed depth is stored when there was a hit at a place other than the present bottom,
    // which spares the store a change for a flat one.
    if (found && b != l) {
        SetBottom(displayChannel, p.RangeForSamples(SafeInt(output)));
    }
    UpdateHeaveAverage();
}

// The same search for a single-channel line. It has no holdoff and adjusts a window that misses
// the line instead of giving up.
void VantuDisplayChannelProcessor::TrackBottomSingle(DisplayMessage& line, int displayChannel) {
    const DisplayProcessingParameters& p = parameters_;
    const std::vector<float>& samples = floatLine_[0];
    float m = p.TrackThreshold / 100.0f * 255.0f;
    float range = p.TrackRange;
    if (SystemType() == 18) {
        range /= 1.0936f;
    }
    const int k = p.SamplesForRange(range);
    const int l = p.SamplesForRange(std::fabs(p.TVGStart));
    const int s = line.startSample;
    const int len = static_cast<int>(samples.size());
    long long a = static_cast<long long>(l) - s;
    // The last bottom lies above the first sample of this line, so the search covers the first 2 *
    // k samples.
    if (a < 0) {
        a = k;
    }
    // The last bottom lies past the end, so the window is set around a point one range before the
    // end.
    if (a > len) {
        a = static_cast<long long>(len) - k;
    }
    // Tracking goes on with a low default threshold where the paired tracker would stop.
    if (!(m > 0.0f)) {
        m = 3.0f;
    }
    // The window reaches at least 5 samples to either side, however small the range.
    const long long h = std::max(k, 5);
    const long long start = std::max<long long>(a - h, 0);
    // a is still negative when the range is longer than the line; the window then runs from its
    // first sample.
    const long long end = std::min<long long>(a < 0 ? h : a + h, len - 1);
    line.trackWindowStart = static_cast<int>(std::min<long long>(start, len));
    line.trackWindowEnd = static_cast<int>(std::max<long long>(end, 0));
    int index = 0;
    bool found = false;
    SearchBottom(samples, line.trackWindowStart, line.trackWindowEnd, m, -1.0f, index, found);
    if (p.TrackReset) {
        ClearTrackerReset(displayChannel);
    }
    const float output = SmoothBottom(s + index);
    // Compared as line indexes, since a was already taken relative to the line's start.
    if (found && index != a) {
        SetBottom(displayChannel, p.RangeForSamples(SafeInt(output)));
    }
    UpdateHeaveAverage();
}

// Tracks with the same window rule as the paired tracker but without smoothing: the hit itself
// becomes the bottom, so the depth history and a reset request are not touched.
void VantuDisplayChannelProcessor::TrackBottomPlain(DisplayMessage& line, int displayChannel, int side) {
    const DisplayProcessingParameters& p = parameters_;
    const std::vector<float>& samples = floatLine_[side & 1];
    const float m = p.TrackThreshold / 100.0f * 255.0f;
    const int l = p.SamplesForRange(std::fabs(p.TVGStart));
    const int s = line.startSample;
    const int h = p.SamplesForRange(p.TrackRange);
    if (h < 6) {
        return;
    }
    const int hs = p.SamplesForRange(static_cast<float>(p.Holdoff));
    const int len = static_cast<int>(samples.size());
    const long long start = std::max<long long>(std::min<long long>(static_cast<long long>(std::max(l - h, hs)) - s, len), 0);
    const long long end = std::max<long long>(std::min<long long>(static_cast<long long>(h) + std::max(l, hs) - s, len - 1), 0);
    line.trackWindowStart = static_cast<int>(start);
    line.trackWindowEnd = static_cast<int>(end);
    int index = 0;
    bool found = false;
    // The floor of 0 keeps negative samples out even when the threshold is zero or below.
    SearchBottom(samples, static_cast<int>(start), static_cast<int>(end), m, 0.0f, index, found);
    if (found && s + index != l) {
        SetBottom(displayChannel, p.RangeForSamples(s + index));
    }
    UpdateHeaveAverage();
}

// ------------------------------------------------------------- line assembly

void VantuDisplayChannelProcessor::HandleLine(int displayChannel, const SonarDataHeader& header,
                                              const std::uint8_t* samples, int sampleBytes, int source) {
    // Very short blocks are dropped without a report.
    if (samples == nullptr || sampleBytes <= 100) {
        return;
    }
    if (displayChannel < 0 || displayChannel >= DisplayParameterStore::kChannels) {
        DisplayDiagnostics::Report("display channel %d out of range, line skipped", displayChannel);
        return;
    }
    if (!Displayable(header)) {
        DisplayDiagnostics::Report("sample format %u cannot be displayed, ping %u skipped", header.SampleFormat(),
                                   header.PingNumber);
        return;
    }
    // Computed in 64 bits, because a large sample count times 4 would not fit in 32.
    const std::int64_t need = static_cast<std::int64_t>(header.SampleCount()) * BytesPerSample(KindOf(header));
    if (header.SampleCount() == 0 || need > sampleBytes) {
        DisplayDiagnostics::Report("ping %u: %u samples of format %u do not fit %d sample bytes, skipped",
                                   header.PingNumber, header.SampleCount(), header.SampleFormat(), sampleBytes);
        return;
    }
    // Bytes beyond the header's sample count are not part of the line.
    sampleBytes = static_cast<int>(need);

    DisplayProcessingParameters& shared = store_.GetChannelParameters(displayChannel);
    const DisplayHost* host = store_.Services().host;
    LineOutputs* outputs = store_.Services().outputs;
    const bool recording = host != nullptr && host->RecordMode() == 0;
    // A copy, because processing changes the header: a missing sample interval is filled in, and
    // paired lines also get common counts, marks and altitude. The recorder below is given this
    // changed copy.
    SonarDataHeader h = header;

    if (shared.PairingMode == 0) {
        // Single lines are complete in themselves and need no partner.
        ProcessSingleLine(displayChannel, h, samples, sampleBytes, source);
        if (recording && host->SlotEnabled(3) && outputs != nullptr) {
            outputs->WriteXtfSingleLine(h, samples, sampleBytes);
        }
        return;
    }
    if (shared.PairingMode != 1) {
        return;
    }

    auto keepAsPending = [&](bool copyFromChannel2) {
        // The samples belong to the caller, so they are copied into the store to outlast this call
        // until the partner arrives.
        DisplayProcessingParameters& r = store_.LockChannelParameters(displayChannel);
        r.pending.flag = 1;
        // The buffer is kept while the size stays the same, as it mostly does from ping to ping.
        if (r.pending.size != sampleBytes) {
            r.pending.samples.assign(static_cast<std::size_t>(sampleBytes), 0);
            r.pending.size = sampleBytes;
        }
        if (copyFromChannel2 && SystemType() == 10 && displayChannel == 3) {
            // The multi-pulse display follows the settings of display channel 2.
            DisplayProcessingParameters& c2 = store_.GetChannelParameters(2);
            const std::int32_t general = store_.General().GetChangeCount();
            // Copied when channel 2 was changed more recently than this one, so that a setting
            // made here later is not overwritten by an older one.
            if (c2.RefreshChangeCount(general) > r.RefreshChangeCount(general)) {
                r.Gain = c2.Gain; r.Gain2 = c2.Gain2; r.GainOffset = c2.GainOffset; r.GainOffset2 = c2.GainOffset2;
                r.TVG = c2.TVG; r.TVG2 = c2.TVG2; r.TVGLimit = c2.TVGLimit; r.TVGLimit2 = c2.TVGLimit2;
                r.RefTVG = c2.RefTVG; r.TVGOrigin = c2.TVGOrigin; r.AutoTvgOn = c2.AutoTvgOn;
                r.Compression = c2.Compression; r.Compression2 = c2.Compression2;
                r.TVGStart = c2.TVGStart; r.TrackRange = c2.TrackRange; r.TrackThreshold = c2.TrackThreshold;
                r.TrackEnable = c2.TrackEnable; r.Holdoff = c2.Holdoff;
                r.RefGain0 = c2.RefGain0; r.RefGain1 = c2.RefGain1; r.NormalizeLevel = c2.NormalizeLevel;
                r.AutoNormalizeOn = c2.AutoNormalizeOn;
                r.DirectPath0 = c2.DirectPath0; r.DirectPathn = c2.DirectPathn; r.DirectPathTraces = c2.DirectPathTraces;
                r.DirectPathFreeze = c2.DirectPathFreeze; r.DirectPathEnable = c2.DirectPathEnable;
                r.DirectPath02 = c2.DirectPath02; r.DirectPathn2 = c2.DirectPathn2; r.DirectPathTraces2 = c2.DirectPathTraces2;
                r.DirectPathFreeze2 = c2.DirectPathFreeze2; r.DirectPathEnable2 = c2.DirectPathEnable2;
                r.OutputMode = c2.OutputMode; r.Zoom = c2.Zoom; r.ZoomAverage = c2.ZoomAverage;
                store_.MarkChannelChanged(r);
            }
        }
        std::memcpy(r.pending.samples.data(), samples, static_cast<std::size_t>(sampleBytes));
        r.pending.header = h;
        store_.UnlockChannelParameters(displayChannel);
    };

    // Only this thread writes the pending half, so reading it unlocked is safe.
    if (!shared.pending.flag) {
        keepAsPending(true);
        return;
    }
    // The halves belong together by ping number. When they differ the new half becomes the pending
    // one and waits for its own partner.
    if (shared.pending.header.PingNumber != h.PingNumber) {
        keepAsPending(false);  // the unmatched half is dropped
        return;
    }
    SonarDataHeader other = shared.pending.header;
    const std::uint8_t* otherSamples = shared.pending.samples.data();
    const int otherBytes = shared.pending.size;
    // The lower channel number becomes side 0, whichever half came first, so the sides do not swap
    // with arrival order.
    const bool pendingFirst = other.ChannelNumber < h.ChannelNumber;
    SonarDataHeader& h0 = pendingFirst ? other : h;
    SonarDataHeader& h1 = pendingFirst ? h : other;
    const std::uint8_t* s0 = pendingFirst ? otherSamples : samples;
    const std::uint8_t* s1 = pendingFirst ? samples : otherSamples;
    const int b0 = pendingFirst ? otherBytes : sampleBytes;
    const int b1 = pendingFirst ? sampleBytes : otherBytes;
    ProcessDualLine(displayChannel, h0, s0, b0, h1, s1, b1, source);
    if (recording && outputs != nullptr && (host->SlotEnabled(3) || host->SlotEnabled(5) || host->SlotEnabled(6))) {
        outputs->WriteXtfDualLine(h0, s0, b0, h1, s1, b1);
    }
    // The half is released after processing and recording, as otherSamples points into its buffer
    // until then.
    DisplayProcessingParameters& r = store_.LockChannelParameters(displayChannel);
    r.pending.flag = 0;
    store_.UnlockChannelParameters(displayChannel);
}

// Takes over the rate and sound speed measured with this ping, on which the conversion between
// ranges and samples in later steps depends. An unchanged pair returns early, so the channel is
// not marked as changed on each ping.
void VantuDisplayChannelProcessor::StoreMeasured(int displayChannel, float sampleRate, float soundSpeed) {
    if (sampleRate == parameters_.SampleRate && soundSpeed == parameters_.SoundSpeed) {
        return;
    }
    DisplayProcessingParameters& r = store_.LockChannelParameters(displayChannel);
    r.SampleRate = sampleRate;
    r.SoundSpeed = soundSpeed;
    store_.MarkChannelChanged(r);
    store_.UnlockChannelParameters(displayChannel);
    Refresh(displayChannel);
}

namespace {

// Sound speed of a line: the header's when it says it is valid and the value
// is a usable speed, else the general water sound speed.
float LineSoundSpeed(const SonarDataHeader& h, GeneralSettings& general) {
    if (const float own = HeaderSoundSpeed(h); own > 0.0f) {
        return own;
    }
    // A report is due when the header claims a valid speed that cannot be used. A header that
    // makes no such claim falls back quietly.
    if (h.ValidityFlags & ValiditySoundSpeed) {
        DisplayDiagnostics::Report("ping %u: sound speed %g is not usable, the water sound speed is used",
                                   h.PingNumber, static_cast<double>(h.SoundSpeed));
    }
    return general.GetWaterSoundSpeed();
}

} // namespace

// Gives the display line for a side, making one when none is left or its length differs. Set
// overwritten when the caller fills both byte arrays completely; otherwise buffers that were used
// before are cleared of their old contents.
DisplayMessage* VantuDisplayChannelProcessor::TakeLine(int side, int count, bool overwritten) {
    std::unique_ptr<DisplayMessage>& line = lines_[side];
    if (!line || line->SampleCount() != count) {
        const auto n = static_cast<std::size_t>(std::max(count, 0));
        bool displayReused = false;
        bool rawReused = false;
        std::vector<std::uint8_t> display = LineBuffers::Take(n, displayReused);
        std::vector<std::uint8_t> raw = LineBuffers::Take(n, rawReused);
        // Clearing is limited to reused buffers, which saves a pass over the line.
        if (!overwritten) {
            if (displayReused) std::fill(display.begin(), display.end(), 0);
            if (rawReused) std::fill(raw.begin(), raw.end(), 0);
        }
        line = std::make_unique<DisplayMessage>(std::move(display), std::move(raw));
    }
    return line.get();
}

// Sets the parts of a line that come from the header. A recycled line may hold older values, so
// the bottom level and the track window are reset too.
void VantuDisplayChannelProcessor::FillLine(DisplayMessage& line, const SonarDataHeader& header, float scale,
                                            int source, int mark, int displayChannel) {
    // A gain of 0 means none was given and must not be divided by.
    line.displayScale = header.ADCGain != 0 ? scale / header.ADCGain : scale;
    line.source = source;
    line.mark = mark;
    line.header = header;
    line.startSample = header.StartDepth;
    // From units of 10 Hz to kHz: 50000 gives 500.
    line.startFrequency = static_cast<float>(header.StartFrequency10Hz()) / 100.0f;
    line.endFrequency = static_cast<float>(header.EndFrequency10Hz()) / 100.0f;
    // Kept within 0 to 3, while the line's header keeps the channel number it came with.
    line.displayChannel = std::clamp(displayChannel, 0, 3);
    line.bottomLevel = 0.0f;
    line.trackWindowStart = line.trackWindowEnd = 0;
}

// Processes the two sides of a ping together. Altitude, bottom and TVG estimate are common to
// both, which is why the sides cannot be run separately. h0 and h1 are changed on purpose, as
// HandleLine records them afterwards.
void VantuDisplayChannelProcessor::ProcessDualLine(int displayChannel, SonarDataHeader& h0, const std::uint8_t* s0,
                                                   int b0, SonarDataHeader& h1, const std::uint8_t* s1, int b1,
                                                   int source) {
    // 1. Both sides share the shorter side's sample count.
    const std::uint32_t c0 = h0.SampleCount();
    const std::uint32_t c1 = h1.SampleCount();
    // Such a short ping is dropped as a pair, before parameters or the store are touched.
    if (c0 < 50 || c1 < 50) {
        return;
    }
    if (c0 > c1) {
        h0.SetSampleCount(c1);
    } else if (c1 > c0) {
        h1.SetSampleCount(c0);
    }
    const int count = static_cast<int>(std::min(c0, c1));
    // Trimmed side by side, since the two may have different formats and so different bytes per
    // sample.
    b0 = std::min(b0, count * BytesPerSample(KindOf(h0)));
    b1 = std::min(b1, count * BytesPerSample(KindOf(h1)));

    // 2-4. Parameters, sample rate and sound speed of this ping.
    displayChannel_ = displayChannel;
    Refresh(displayChannel);
    // Avoids dividing by zero below; 1000 ns stands for a sample rate of 1 MHz.
    if (h0.SampleIntervalInNS == 0) {
        h0.SampleIntervalInNS = 1000;
    }
    if (h1.SampleIntervalInNS == 0) {
        h1.SampleIntervalInNS = 1000;
    }
    StoreMeasured(displayChannel, static_cast<float>(1.0e9 / h0.SampleIntervalInNS),
                  LineSoundSpeed(h0, store_.General()));
    lineStart_ = h0.StartDepth;

    // 5. A mark seen on one side only is shown on both, once.
    const int m0 = static_cast<int>(h0.MarkNumber20());
    const int m1 = static_cast<int>(h1.MarkNumber20());
    // With mark 7 on one side, 0 on the other and 6 as the last mark, 7 is copied across and
    // remembered. If the next ping repeats 7 on one side it is not copied again. Marks from the
    // limit upwards are copied but not remembered.
    if (m1 < m0 && m0 != lastMark_) {
        if (m0 < GeneralSettings::kMarkLimit) {
            lastMark_ = m0;
        }
        h1.SetMarkNumber20(static_cast<std::uint32_t>(m0));
    } else if (m0 < m1 && m1 != lastMark_) {
        if (m1 < GeneralSettings::kMarkLimit) {
            lastMark_ = m1;
        }
        h0.SetMarkNumber20(static_cast<std::uint32_t>(m1));
    }

    // 6-7. Normalisation and conversion.
    const SonarDataHeader* hs[2] = {&h0, &h1};
    const std::uint8_t* ss[2] = {s0, s1};
    const int bs[2] = {b0, b1};
    // Comes before the conversion, which uses the references set here.
    Normalise(displayChannel, hs, ss, bs, 2);
    const float scale0 = ConvertLine(parameters_, h0, s0, b0, 0);
    const float scale1 = ConvertLine(parameters_, h1, s1, b1, 1);
    // The smaller level belongs to the louder side, which must not run past full scale.
    ContinuousNormalise(displayChannel, std::min(peakLevel_[0], peakLevel_[1]));

    if (floatLine_[0].size() <= 1) {
        return;
    }
    // 8. Direct path and the two lines.
    RemoveDirectPath(0);
    RemoveDirectPath(1);
    // Both lines' bytes are all written below before anything reads them.
    DisplayMessage* line0 = TakeLine(0, static_cast<int>(floatLine_[0].size()), true);
    DisplayMessage* line1 = TakeLine(1, static_cast<int>(floatLine_[1].size()), true);
    FillLine(*line0, h0, scale0, source, static_cast<int>(h0.MarkNumber20()), displayChannel);
    FillLine(*line1, h1, scale1, source, static_cast<int>(h1.MarkNumber20()), displayChannel);

    // 9. Altitude.
    GeneralSettings& general = store_.General();
    float a = parameters_.TVGStart;
    bool setLines = false;
    // The altitude is taken from the first source that applies: the manual value, the ping's own,
    // the tracker, then the last one shared between channels.
    if (general.AltitudeOverride) {
        a = general.ManualBottom;
        setLines = true;
    } else if (line0->header.ValidityFlags & ValidityAltitude) {
        a = static_cast<float>(line0->header.Altitude) / 1000.0f;
    } else if (a >= 0.0f && parameters_.TrackEnable) {
        int source = 0, frequency = 0;
        general.GetTrack(source, frequency);
        // Channels 0 to 2 count as frequency 0 and channel 3 as 1. The channel of the chosen
        // frequency tracks the bottom and shares it; the other follows the shared value.
        if (frequency == displayChannel / 3) {
            const int side = source == 1 ? 1 : 0;
            TrackBottomPaired(side == 0 ? *line0 : *line1, displayChannel, side);
            a = parameters_.TVGStart;
            general.SharedAltitude = a;
            general.MarkChanged();
        } else {
            a = general.SharedAltitude;
        }
        setLines = true;
    } else {
        a = general.SharedAltitude;
    }
    if (setLines) {
        // The header holds millimetres: 12.5 m becomes 12500.
        line0->header.Altitude = line1->header.Altitude = SafeInt(a * 1000.0);
    }
    // Passed back so that the recorded headers carry the altitude that is shown.
    h0.Altitude = line0->header.Altitude;
    h1.Altitude = line1->header.Altitude;

    // 10-12. Automatic TVG, TVG and compression, bottom.
    UseTvgEstimate(displayChannel, EstimateTvgDual(), true);
    DisplayMessage* lines[2] = {line0, line1};
    for (int s = 0; s < 2; ++s) {
        DisplayMessage& l = *lines[s];
        // The TVG writes the display bytes and the compression then changes them in place, so the
        // order cannot be turned round.
        ApplyTvg(l.displayBytes.data(), s);
        ApplyCompression(l.displayBytes.data(), l.SampleCount(), s);
        std::memcpy(l.rawDisplayBytes.data(), rawBytes_[s].data(), static_cast<std::size_t>(l.SampleCount()));
        l.bottomSample = parameters_.SamplesForRange(a);
        l.altitude = a;
        l.heaveSamples = l.header.HeaveCompensationSamples;
    }

    // 13-15. Printer, image capture, coverage.
    Print(displayChannel, line0, line1, line0->mark != 0, source);
    if (parameters_.CaptureEnable) {
        Capture(displayChannel == 3 ? 2 : 1, line0, line1);
    }
    if (general.CoverageMapping == 1) {
        BuildCoverageRecord(*line0, line1, parameters_);
    }
    // 16-17. Lines to the display window.
    if (SystemType() == 16) {
        // This system type shows the pair a second time under channel numbers raised by 2. Copies
        // are needed, as the queue takes over the lines it is given.
        auto c0 = new DisplayMessage(*line0);
        auto c1 = new DisplayMessage(*line1);
        c0->header.ChannelNumber += 2;
        c1->header.ChannelNumber += 2;
        store_.PostDisplayLine(c0);
        store_.PostDisplayLine(c1);
    }
    // Comes last: the lines are handed over here and must not be used afterwards.
    PostLines(line0, line1);
}

// Measures the bottom echo in dB below full scale from the raw samples, without display gain, then
// takes off the channel's offset and smooths it over pings.
float VantuDisplayChannelProcessor::BottomLevel(const DisplayMessage& line, const SonarDataHeader& header,
                                                const std::uint8_t* samples, int count) {
    const long long at = static_cast<long long>(line.bottomSample) - line.startSample;
    // The bottom lies outside this line, so there is nothing to measure and the smoothed value is
    // left alone.
    if (at < 0 || at >= count) {
        return 0.0f;
    }
    const SampleKind kind = KindOf(header);
    float largest = 0.0f;
    int notAbove = 0;
    for (long long i = at; i < count && i < at + 100; ++i) {
        const float v = std::fabs(Amplitude(kind, samples, static_cast<int>(i)));
        if (v > largest) {
            // The search ends at the fifth sample that does not exceed the peak so far. The count
            // is not set back by a new peak, so it stays close to the first rise of the echo.
            largest = v;
        } else if (++notAbove > 4) {
            break;
        }
    }
    // Half of full scale gives about -6 dB. A silent stretch gets -1000, as zero has no logarithm.
    float level = largest > 0.0f ? static_cast<float>(20.0 * std::log10(largest / 32767.0 * WeightScale(header)))
                                 : -1000.0f;
    // The time constants and offsets have four entries; other channel numbers go without smoothing
    // or offset.
    const int key = header.ChannelNumber;
    const float k = key >= 0 && key < 4 ? parameters_.BottomLevelTimeConst[key] : 0.0f;
    const float o = key >= 0 && key < 4 ? parameters_.BottomLevelOffset[key] : 0.0f;
    if (k > 0.0f) {
        // The old level keeps 0.37 of its weight after k pings. For k = 10 the share per ping is
        // 0.37^0.1, about 0.905.
        const float q = static_cast<float>(std::pow(0.37, 1.0 / k));
        level = (level - o) * (1.0f - q) + previousBottomLevel_ * q;
    } else {
        level -= o;
    }
    previousBottomLevel_ = level;
    return level;
}

// Processes a ping of one channel, using side 0 of the per-side state. Unlike the paired path it
// blanks the line when the altitude is negative, and it corrects heave and measures the bottom
// level.
void VantuDisplayChannelProcessor::ProcessSingleLine(int displayChannel, SonarDataHeader& h,
                                                     const std::uint8_t* samples, int sampleBytes, int source) {
    displayChannel_ = displayChannel;
    Refresh(displayChannel);
    if (h.SampleIntervalInNS == 0) {
        h.SampleIntervalInNS = 1000;
    }
    StoreMeasured(displayChannel, static_cast<float>(1.0e9 / h.SampleIntervalInNS),
                  LineSoundSpeed(h, store_.General()));
    lineStart_ = h.StartDepth;
    const SonarDataHeader* hs[1] = {&h};
    const std::uint8_t* ss[1] = {samples};
    const int bs[1] = {sampleBytes};
    Normalise(displayChannel, hs, ss, bs, 1);
    const float scale = ConvertLine(parameters_, h, samples, sampleBytes, 0);
    ContinuousNormalise(displayChannel, peakLevel_[0]);
    if (floatLine_[0].size() <= 1) {
        return;
    }
    RemoveDirectPath(0);
    // Asked for with cleared bytes, unlike in the paired path.
    DisplayMessage* line = TakeLine(0, static_cast<int>(floatLine_[0].size()), false);
    FillLine(*line, h, scale, source, static_cast<int>(h.MarkNumber20()), displayChannel);

    GeneralSettings& general = store_.General();
    float a;
    // The same order of sources as for a paired line, but the channel tracks for itself whenever
    // tracking is enabled.
    if (general.AltitudeOverride) {
        a = general.ManualBottom;
    } else if (h.ValidityFlags & ValidityAltitude) {
        a = static_cast<float>(h.Altitude) / 1000.0f;
    } else if (parameters_.TrackEnable) {
        TrackBottomSingle(*line, displayChannel);
        a = parameters_.TVGStart;
        general.SharedAltitude = a;
        general.MarkChanged();
    } else {
        a = general.SharedAltitude;
    }
    const int n = line->SampleCount();
    if (a >= 0.0f) {
        line->header.Altitude = SafeInt(a * 1000.0);
        // Runs after the tracking and before ApplyTvg, so this line already shows the new slope.
        UseTvgEstimate(displayChannel, EstimateTvgSingle(), false);
        ApplyTvg(line->displayBytes.data(), 0);
        ApplyCompression(line->displayBytes.data(), n, 0);
        std::memcpy(line->rawDisplayBytes.data(), rawBytes_[0].data(), static_cast<std::size_t>(n));
        line->altitude = a;
        line->bottomSample = parameters_.SamplesForRange(a);
        line->heaveSamples = h.HeaveCompensationSamples;
    } else {
        // No bottom to measure the gain ramp from: the line shows nothing.
        std::fill(line->displayBytes.begin(), line->displayBytes.end(), 0);
        std::fill(line->rawDisplayBytes.begin(), line->rawDisplayBytes.end(), 0);
        line->altitude = a;
        line->bottomSample = 0;
        line->heaveSamples = h.HeaveCompensationSamples;
    }
    // The processed line is exported once its raw display bytes hold it
    // (before, the export came ahead of them and wrote a line of zeros).
    const DisplayHost* host = store_.Services().host;
    LineOutputs* outputs = store_.Services().outputs;
    if (host != nullptr && outputs != nullptr && host->RecordMode() == 0 && host->SlotEnabled(3) &&
        parameters_.ExportSuppress == 0) {
        outputs->WriteXtfProcessedLine(line->header, line->rawDisplayBytes.data(), n);
    }
    // Follows the export, so the exported line keeps its samples where they were recorded. Both
    // byte arrays shift by the same amount and stay in step.
    CorrectHeave(h, line->displayBytes.data(), n);
    CorrectHeave(h, line->rawDisplayBytes.data(), n);
    if (parameters_.HeaveSource > 0) {
        // Moves the bottom mark along with the compensated line.
        line->bottomSample += h.HeaveCompensationSamples;
    }
    line->bottomLevel = BottomLevel(*line, h, samples, n);

    Print(displayChannel, line, nullptr, h.MarkNumber != 0, source);
    if (parameters_.CaptureEnable) {
        Capture(0, line, nullptr);
    }
    if (general.CoverageMapping == 1) {
        BuildCoverageRecord(*line, nullptr, parameters_);
    }
    PostLines(line, nullptr);
}

// The arguments tell which sides to send; the lines themselves are released from lines_. The
// caller's pointers must not be used afterwards, and the next ping has to take new lines.
void VantuDisplayChannelProcessor::PostLines(DisplayMessage* first, DisplayMessage* second) {
    // The queue owns the lines from here on (or deletes a refused one).
    if (first != nullptr) {
        store_.PostDisplayLine(lines_[0].release());
    }
    if (second != nullptr) {
        store_.PostDisplayLine(lines_[1].release());
    }
}

// ------------------------------------------------------- printer and capture

void VantuDisplayChannelProcessor::Print(int displayChannel, DisplayMessage* first, DisplayMessage* second,
                                         bool marked, int source) {
    // Decides by data time whether a line is due on the printer and sends copies, since the
    // originals go on to the display queue.
    LineOutputs* outputs = store_.Services().outputs;
    int type = -1;
    int replication = 1;
    // The range check on the type protects the lookup in kPrintInterval, which has 13 entries.
    if (parameters_.PrinterOn != 1 || outputs == nullptr || !outputs->PrintSettings(type, replication) ||
        type < 0 || type > 12) {
        return;
    }
    const int interval = kPrintInterval[type];
    const std::int64_t t = first->header.MillisecondsToday;
    std::int64_t elapsed = t - printPing_;
    // Past midnight the time of day starts again: that counts as due.
    const bool wrapped = elapsed < 0;
    // Source 5 and marked lines print regardless of the interval, so a mark is not lost between
    // two due lines.
    if (!(wrapped || elapsed >= interval || source == 5 || marked)) {
        return;
    }
    int copies = 1;
    if (replication >= 2 && !wrapped) {
        // Fills a gap in data time with repeated lines: 450 ms at an interval of 150 gives 3
        // copies, as long as replication allows as many. After midnight the elapsed time is
        // negative, so one copy is made.
        copies = static_cast<int>(std::clamp<std::int64_t>(elapsed / interval, 1, replication));
    }
    // Set only when a line is due, so skipped lines add to the elapsed time.
    printPing_ = t;
    auto makeCopies = [&](std::unique_ptr<DisplayMessage>& a, std::unique_ptr<DisplayMessage>& b) {
        a = std::make_unique<DisplayMessage>(*first);
        b.reset(second != nullptr ? new DisplayMessage(*second) : nullptr);
    };
    // Off in the store too: the printer page shows the store's "Printer On",
    // which must not stay ticked while nothing prints.
    auto switchOff = [&] {
        outputs->PrinterOff();
        parameters_.PrinterOn = 0;
        DisplayProcessingParameters& r = store_.LockChannelParameters(displayChannel);
        r.PrinterOn = 0;
        store_.MarkChannelChanged(r);
        store_.UnlockChannelParameters(displayChannel);
    };
    if (source == 5) {
        // Playback waits for the printer.
        const int times = second != nullptr ? std::max(replication, 1) : 1;
        DisplayHost* host = store_.Services().host;
        for (int i = 0; i < times; ++i) {
            std::unique_ptr<DisplayMessage> a, b;
            makeCopies(a, b);
            // In playback one refused line is enough to switch the printer off, as this call
            // already waited for it.
            if (!outputs->PostPrint(a, b, true)) {
                switchOff();
                break;
            }
            if (host != nullptr) {
                // Paces playback by holding up this thread after each line.
                host->SleepMs(type == 1 ? 80 : 50);
            }
        }
        return;
    }
    for (int i = 0; i < copies; ++i) {
        std::unique_ptr<DisplayMessage> a, b;
        makeCopies(a, b);
        // Live data is not held up for the printer. A refused line is dropped, and five refusals
        // in a row, counted across pings, switch the printer off; one success starts the count
        // again.
        if (outputs->PostPrint(a, b, false)) {
            printFailures_ = 0;
        } else if (++printFailures_ > 4) {
            switchOff();
            break;
        }
    }
}

// Sends copies of the line or pair to image capture, as many as its replication asks for; 0 sends
// none. The first refusal turns capture off and ends the loop.
void VantuDisplayChannelProcessor::Capture(int captureChannel, DisplayMessage* first, DisplayMessage* second) {
    LineOutputs* outputs = store_.Services().outputs;
    if (outputs == nullptr) {
        return;
    }
    const int times = outputs->CaptureReplication(captureChannel);
    for (int i = 0; i < times; ++i) {
        auto a = std::make_unique<DisplayMessage>(*first);
        std::unique_ptr<DisplayMessage> b(second != nullptr ? new DisplayMessage(*second) : nullptr);
        if (!outputs->PostCapture(captureChannel, a, b)) {
            outputs->CaptureOff(captureChannel);
            parameters_.CaptureEnable = 0;
            break;
        }
    }
}

void VantuDisplayChannelProcessor::BuildCoverageRecord(const DisplayMessage& first, const DisplayMessage* second,
                                                       const DisplayProcessingParameters& parameters) {
    // Has to run before PostLines, while the lines are still held here. A single-channel ping
    // passes null for second.
    coverage_.Build(first, second, parameters, store_);
}

} // namespace nerivade
