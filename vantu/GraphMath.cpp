/*
 * Turns sonar payloads into traces and computes what the graphs plot from them: time values,
 * spectra and cross-correlations, along with unit conversions and capture files. GraphReadCapture
 * keeps raw values and a scale, and GraphShowCapture makes the scaled copy. For a spectrum,
 * GraphPlanTransform fixes the size and gain first; GraphSpectrum then fills, windows and
 * transforms the inputs with that plan. The functions keep no state of their own: callers pass in
 * the output and work buffers, which are resized when their length differs.
 */
#include "vantu/GraphMath.h"

#include "core/LittleEndian.h"
#include "core/SonarDataHeader.h"
#include "platform/profile/WindowsPath.h"
#include "vantu/DSPLibIF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

namespace vantu {

namespace {

constexpr std::size_t kHeaderBytes = nerivade::SonarDataHeader::Size;
constexpr std::size_t kWeightingOffset = 168;
constexpr std::size_t kFormatOffset = 34;
constexpr std::size_t kStartDepthOffset = 4;
constexpr std::size_t kIntervalOffset = 116;
constexpr std::size_t kAdcGainOffset = 120;
constexpr int kQcCommandType = 5;
constexpr int kFirstQcKey = 52;

bool FloatFormat(int dataFormat) { return dataFormat == 7 || dataFormat == 10; }

// 7 and 9 differ in sample width but both become Complex, whose values are real and imaginary
// pairs; 10 becomes 2, and other numbers pass through.
int TraceFormat(int dataFormat)
{
    if (dataFormat == 7 || dataFormat == 9)
        return GraphTrace::Complex;
    if (dataFormat == 10)
        return 2;
    return dataFormat;
}

void Resize(std::vector<float>& v, std::size_t n)
{
    if (v.size() != n)
        v.resize(n);
}

} // namespace

// A complex sample takes two values, so an odd value at the end is not counted.
int GraphTrace::Count() const
{
    const auto n = static_cast<int>(values.size());
    return format == Complex ? n / 2 : n;
}

// For command type 5 the key follows from the subsystem's position in the list, otherwise from its
// channelOffset. Channel 1 of the subsystem at index 1 then has key 52 + 2 * 1 + 1 = 55. The
// search goes on after a mismatch, so a subsystem listed twice can match through either entry.
bool GraphChannelMatches(int key, int commandType, int subsystem, int channel,
                         std::span<const GraphSubsystem> subsystems)
{
    for (std::size_t i = 0; i < subsystems.size(); ++i) {
        if (subsystems[i].subSystem != subsystem)
            continue;
        if (commandType == kQcCommandType) {
            if (channel <= 1 && kFirstQcKey + 2 * static_cast<int>(i) + channel == key)
                return true;
        } else if (channel + subsystems[i].channelOffset == key) {
            return true;
        }
    }
    return false;
}

bool GraphReadCapture(std::span<const std::uint8_t> payload, bool multiplyAdcGain, GraphTrace& trace)
{
    if (payload.size() < kHeaderBytes)
        return false;
    const int dataFormat = nerivade::LeRead16(payload, kFormatOffset);
    const std::size_t bytesPerValue = FloatFormat(dataFormat) ? 4 : 2;
    // Integer division drops an incomplete value at the end. A payload with nothing after the
    // header gives 0 and is refused before trace is touched.
    const std::size_t n = (payload.size() - kHeaderBytes) / bytesPerValue;
    if (n < 1 || n > static_cast<std::size_t>(GraphMaxCaptureValues))
        return false;
    Resize(trace.values, n);
    const auto samples = payload.subspan(kHeaderBytes, n * bytesPerValue);
    for (std::size_t i = 0; i < n; ++i)
        trace.values[i] = bytesPerValue == 4 ? nerivade::LeReadFloat(samples, 4 * i)
                                             : static_cast<float>(nerivade::LeReadI16(samples, 2 * i));
    trace.sampleInterval = nerivade::LeReadI32(payload, kIntervalOffset);
    trace.format = TraceFormat(dataFormat);
    trace.startDepth = nerivade::LeReadI32(payload, kStartDepthOffset);
    trace.adcGain = nerivade::LeRead16(payload, kAdcGainOffset);
    const int w = nerivade::LeReadI16(payload, kWeightingOffset);
    // The weighting is a power of two: w = 3 gives 1/8, and w = -2 gives 4. The values stay raw
    // here.
    trace.scale = std::ldexp(1.0f, -w);
    if (trace.adcGain != 0 && multiplyAdcGain)
        trace.scale *= static_cast<float>(trace.adcGain);
    return true;
}

void GraphShowCapture(const GraphTrace& capture, bool removeMean, GraphTrace& shown)
{
    shown.sampleInterval = capture.sampleInterval;
    shown.format = capture.format;
    shown.startDepth = capture.startDepth;
    shown.adcGain = capture.adcGain;
    shown.scale = capture.scale;
    Resize(shown.values, capture.values.size());
    // A scale of 0 counts as 1, so such a capture is shown unscaled and not as a flat line.
    const float scale = capture.scale == 0.0f ? 1.0f : capture.scale;
    for (std::size_t i = 0; i < capture.values.size(); ++i)
        shown.values[i] = capture.values[i] * scale;
    if (!removeMean || shown.values.empty())
        return;
    // A complex trace interleaves two series, so the real and imaginary means are taken and
    // removed separately.
    const std::size_t stride = shown.format == GraphTrace::Complex ? 2 : 1;
    for (std::size_t part = 0; part < stride; ++part) {
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t i = part; i < shown.values.size(); i += stride, ++n)
            sum += shown.values[i];
        if (n == 0)
            continue;
        const auto mean = static_cast<float>(sum / static_cast<double>(n));
        for (std::size_t i = part; i < shown.values.size(); i += stride)
            shown.values[i] -= mean;
    }
}

// Gives the unit vector (c, s) of the sample in the middle of the zoomed range, by which
// GraphTimeValues rotates the trace. Zoom 0.25 to 0.75 of 200 samples picks sample 100, and (3, 4)
// there gives 0.6 and 0.8. Real traces and other plot types keep (1, 0), which is no rotation; a
// zero sample gives (0, 0).
void GraphPhaseReference(const GraphTrace& trace, int plotType, float xZoomMin, float xZoomMax, float& c, float& s)
{
    c = 1.0f;
    s = 0.0f;
    const int count = trace.Count();
    if (trace.format != GraphTrace::Complex || count == 0
        || (plotType != PlotPhase0 && plotType != PlotPhase90 && plotType != PlotAngle0))
        return;
    const double middle = (static_cast<double>(xZoomMin) + xZoomMax) * 0.5 * count;
    int d = std::isfinite(middle) ? static_cast<int>(std::clamp(middle, 0.0, static_cast<double>(count))) : 0;
    // A middle at the very end would index one sample too far, so the trace's own middle is used.
    if (d >= count)
        d = count / 2;
    const float re = trace.values[2 * std::size_t(d)];
    const float im = trace.values[2 * std::size_t(d) + 1];
    const float magnitude = std::sqrt(re * re + im * im);
    if (magnitude == 0.0f) {
        c = s = 0.0f;
        return;
    }
    c = re / magnitude;
    s = im / magnitude;
}

void GraphTimeValues(const GraphTrace& trace, int plotType, float c, float s, std::vector<float>& out)
{
    const int count = trace.Count();
    Resize(out, std::size_t(count));
    if (trace.format != GraphTrace::Complex) {
        std::copy_n(trace.values.begin(), count, out.begin());
        return;
    }
    constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;
    for (int i = 0; i < count; ++i) {
        const float re = trace.values[2 * std::size_t(i)];
        const float im = trace.values[2 * std::size_t(i) + 1];
        float v;
        switch (plotType) {
        case PlotReal: v = re; break;
        case PlotImag: v = im; break;
        case PlotAngle: v = std::atan2(im, re) * kDegrees; break;
        // The rotated cases multiply the sample by the conjugate of the reference: with c = 0 and
        // s = 1, the sample (0, 2) gives 2 for PlotPhase0 and 0 for PlotPhase90.
        case PlotPhase0: v = c * re + s * im; break;
        case PlotPhase90: v = c * im - s * re; break;
        case PlotAngle0: v = std::atan2(c * im - s * re, c * re + s * im) * kDegrees; break;
        default: v = std::sqrt(re * re + im * im); break;
        }
        out[std::size_t(i)] = v;
    }
}

GraphTransformPlan GraphPlanTransform(int windowStart, int windowEnd, bool scaleByFftSize)
{
    GraphTransformPlan plan;
    const long long length = static_cast<long long>(windowEnd) - windowStart;
    while (plan.points <= length && plan.points < GraphMaxPoints)
        plan.points *= 2;
    if (windowStart < windowEnd) {
        // With scaling, a window of 100 samples that fits in the points gives g = 0.01, gain 0.02
        // and amplitudeScale 0.5 * sqrt(100) = 5; without it they are 2 and 0.5. An empty or
        // reversed window keeps the plan's initial values.
        const float g = scaleByFftSize ? 1.0f / static_cast<float>(std::min<long long>(length, plan.points)) : 1.0f;
        plan.amplitudeScale = 0.5f * std::sqrt(1.0f / g);
        plan.gain = 2.0f * g;
    }
    return plan;
}

// Copies the window into interleaved complex inputs and returns how many slots it spans. A
// positive startDepth shifts the window onto the trace's own indices: 100 to 300 with startDepth
// 150 becomes -50 to 150, so the first 50 slots stay zero but still count. Clearing first also
// zeroes the padding and the imaginary parts of real traces.
int GraphFillInputs(const GraphTrace& trace, int windowStart, int windowEnd, const GraphTransformPlan& plan,
                    std::vector<float>& inputs)
{
    Resize(inputs, 2 * std::size_t(plan.points));
    std::fill(inputs.begin(), inputs.end(), 0.0f);
    long long a = windowStart;
    long long b = windowEnd;
    if (trace.startDepth > 0) {
        a -= trace.startDepth;
        b -= trace.startDepth;
    }
    const int count = trace.Count();
    const bool complex = trace.format == GraphTrace::Complex;
    int n = 0;
    // Every sample of the ping is taken, the first included.
    for (long long i = a; i < b && n < plan.points; ++i, ++n) {
        if (i < 0 || i >= count)
            continue;
        const auto at = std::size_t(i);
        if (complex) {
            inputs[2 * std::size_t(n)] = plan.gain * trace.values[2 * at];
            inputs[2 * std::size_t(n) + 1] = plan.gain * trace.values[2 * at + 1];
        } else {
            inputs[2 * std::size_t(n)] = plan.gain * trace.values[at];
        }
    }
    return n;
}

void GraphApplyWindow(std::vector<float>& inputs, int n, int window)
{
    // Fewer than two samples would make the divisor n - 1 zero or negative. An unknown window
    // number acts as rectangular.
    if (n < 2 || window == WindowRectangular || window < 0 || window > WindowBlackman)
        return;
    n = std::min(n, static_cast<int>(inputs.size() / 2));
    // Dividing by n - 1 puts the last sample at a full turn, so both ends get the same weight: 0
    // for Hanning, 0.08 for Hamming.
    const double step = 2.0 * std::numbers::pi / (n - 1);
    for (int j = 0; j < n; ++j) {
        const double x = step * j;
        double w;
        if (window == WindowHanning)
            w = 0.5 * (1.0 - std::cos(x));
        else if (window == WindowHamming)
            w = 0.54 - 0.46 * std::cos(x);
        else
            w = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x);
        inputs[2 * std::size_t(j)] *= static_cast<float>(w);
        inputs[2 * std::size_t(j) + 1] *= static_cast<float>(w);
    }
}

// The window must shape the filled slots before the transform, which works in place on work. If
// the transform fails, magnitudes keeps its earlier contents.
bool GraphSpectrum(DSPLibIF& dsp, const GraphTrace& trace, int windowStart, int windowEnd,
                   const GraphTransformPlan& plan, int window, std::vector<float>& work, std::vector<float>& magnitudes)
{
    const int n = GraphFillInputs(trace, windowStart, windowEnd, plan, work);
    GraphApplyWindow(work, n, window);
    if (!dsp.ComplexFftForwardFloat(work.data(), work.data(), plan.points))
        return false;
    Resize(magnitudes, std::size_t(plan.points));
    dsp.Magnitude(work.data(), magnitudes.data(), plan.points);
    return true;
}

bool GraphCrossCorrelation(DSPLibIF& dsp, const GraphTrace& trace0, const GraphTrace& trace1, int windowStart,
                           int windowEnd, const GraphTransformPlan& plan, std::vector<float>& work0,
                           std::vector<float>& work1, std::vector<float>& magnitudes)
{
    if (trace0.Count() == 0 || trace1.Count() != trace0.Count())
        return false;
    GraphFillInputs(trace0, windowStart, windowEnd, plan, work0);
    GraphFillInputs(trace1, windowStart, windowEnd, plan, work1);
    if (!dsp.ComplexFftForwardFloat(work0.data(), work0.data(), plan.points)
        || !dsp.ComplexFftForwardFloat(work1.data(), work1.data(), plan.points))
        return false;
    // Multiplying spectrum 1 by the conjugate of spectrum 0 makes the inverse transform a circular
    // correlation: where trace1 repeats trace0 five samples later, the peak falls at index 5. Both
    // inputs carry plan.gain, so the product carries its square.
    for (std::size_t j = 0; j < std::size_t(plan.points); ++j) {
        const float re0 = work0[2 * j], im0 = work0[2 * j + 1];
        const float re1 = work1[2 * j], im1 = work1[2 * j + 1];
        work1[2 * j] = re1 * re0 + im1 * im0;
        work1[2 * j + 1] = im1 * re0 - re1 * im0;
    }
    if (!dsp.ComplexFftInverseFloat(work1.data(), work1.data(), plan.points))
        return false;
    Resize(magnitudes, std::size_t(plan.points));
    dsp.Magnitude(work1.data(), magnitudes.data(), plan.points);
    return true;
}

// sampleInterval is in nanoseconds: 1000 samples of 20000 make 20 ms. At 1500 m/s two-way travel
// covers 0.75 metres of range per ms, so that is 15 metres.
float GraphSamplesToUnits(int samples, int sampleInterval, int userUnits, int soundSpeed)
{
    if (sampleInterval <= 0)
        return static_cast<float>(samples);
    const double ms = static_cast<double>(samples) * sampleInterval / 1e6;
    if (userUnits == 1)
        return static_cast<float>(ms);
    if (userUnits == 0)
        return static_cast<float>(soundSpeed / 2.0 / 1000.0 * ms);
    return static_cast<float>(samples);
}

// The inverse of GraphSamplesToUnits: 15 metres at an interval of 20000 and 1500 m/s gives 1000
// samples. Where the interval or speed allows no conversion, the value is taken as samples.
int GraphUnitsToSamples(float units, int sampleInterval, int userUnits, int soundSpeed)
{
    double samples = units;
    if (sampleInterval > 0) {
        if (userUnits == 1)
            samples = units * 1e6 / sampleInterval;
        else if (userUnits == 0 && soundSpeed > 0)
            samples = (units * 1e6 / sampleInterval * 1000.0) / (soundSpeed / 2.0);
    }
    if (!std::isfinite(samples))
        return 0;
    return static_cast<int>(std::clamp(samples, -2147483648.0, 2147483647.0));
}

// A name with a dot is used as given, with number -1. Otherwise trailing digits are cut and a free
// number is sought from 000: "ping7" gives "ping000.dat", or "ping001.dat" if the first one
// exists. A name of digits alone, or 1000 taken numbers, gives no result.
std::optional<GraphCaptureName> GraphCaptureFileName(const std::string& saveFile)
{
    if (saveFile.empty())
        return std::nullopt;
    if (saveFile.find('.') != std::string::npos)
        return GraphCaptureName{saveFile, saveFile, -1};
    std::string stem = saveFile;
    while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9')
        stem.pop_back();
    if (stem.empty())
        return std::nullopt;
    for (int j = 0; j < 1000; ++j) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", j);
        std::string path = stem + number + ".dat";
        if (!std::ifstream(platform::profile::NativePath(path), std::ios::binary).is_open())
            return GraphCaptureName{std::move(path), stem, j};
    }
    return std::nullopt;
}

// Rounds each limit to a byte, then down to a whole sample: 1000 bytes at zoom 0.253 give 253,
// then 252 for real values or 248 for complex ones. Reversed limits collapse to an empty range.
GraphByteRange GraphGatedBytes(std::size_t byteCount, int format, float xZoomMin, float xZoomMax)
{
    const std::size_t whole = format == GraphTrace::Complex ? 8 : 4;
    const auto at = [&](float zoom) -> std::size_t {
        const double b = static_cast<double>(byteCount) * zoom + 0.5;
        if (!std::isfinite(b) || b <= 0)
            return 0;
        const auto v = static_cast<std::size_t>(std::min(b, static_cast<double>(byteCount)));
        return v - v % whole;
    };
    GraphByteRange r{at(xZoomMin), at(xZoomMax)};
    if (r.lo > r.hi)
        r.lo = r.hi;
    return r;
}

bool GraphWriteCapture(const std::string& path, const GraphTrace& trace, std::optional<GraphByteRange> range)
{
    std::ofstream out(platform::profile::NativePath(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    std::uint8_t header[12];
    nerivade::LeWrite32(header, 0, static_cast<std::uint32_t>(trace.sampleInterval));
    nerivade::LeWrite32(header, 4, static_cast<std::uint32_t>(trace.format));
    nerivade::LeWrite32(header, 8, static_cast<std::uint32_t>(trace.adcGain));
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    std::vector<std::uint8_t> bytes(trace.values.size() * 4);
    for (std::size_t i = 0; i < trace.values.size(); ++i)
        nerivade::LeWriteFloat(bytes, 4 * i, trace.values[i]);
    // The range counts value bytes and not the header, so an empty range still leaves a file of 12
    // bytes.
    GraphByteRange r{0, bytes.size()};
    if (range)
        r = *range;
    r.hi = std::min(r.hi, bytes.size());
    if (r.lo < r.hi)
        out.write(reinterpret_cast<const char*>(bytes.data() + r.lo), static_cast<std::streamsize>(r.hi - r.lo));
    // Flushing first brings out write errors still held back by the buffer, so the result covers
    // them.
    out.flush();
    return static_cast<bool>(out);
}

} // namespace vantu
