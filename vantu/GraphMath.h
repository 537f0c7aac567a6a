#pragma once
// The arithmetic of the graph page, free of windows: taking a ping of one
// channel out of a type-80 data message, scaling it for display, the values
// of the time graph, the magnitude spectrum and the cross-correlation of the
// visible part (through DSPLibIF), the unit conversions of the X axis, and
// the naming and byte range of a capture file.
//
// A trace holds float values; complex traces (format 1) hold pairs real,
// imaginary, so their value count is half the float count.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantu {

class DSPLibIF;

struct GraphTrace {
    static constexpr int Complex = 1;

    float scale = 1.0f;
    std::int32_t sampleInterval = 0; // ns
    std::int32_t format = 0;         // 1 complex pairs, else real values
    std::int32_t startDepth = 0;     // samples
    std::int32_t adcGain = 0;
    std::vector<float> values;

    // The number of values (pairs for complex data).
    int Count() const;
};

// One configured sonar subsystem as the channel keys see it.
struct GraphSubsystem {
    int subSystem = 0;
    int channelOffset = 0;
};

// Whether a message of this command type, subsystem byte and channel byte
// carries the channel of `key`: quality-control data (command type 5) of
// channel 0 or 1 of the i-th subsystem is key 52 + 2i + channel, any other
// data is key channel + the subsystem's channel offset.
bool GraphChannelMatches(int key, int commandType, int subsystem, int channel,
                         std::span<const GraphSubsystem> subsystems);

constexpr int GraphMaxCaptureValues = 499999;

// Fills `trace` from the payload of a type-80 message (the 240-byte data
// header, then the samples): 4-byte floats for data formats 7 and 10, 16-bit
// integers otherwise. Refused (false, `trace` untouched) when the payload is
// shorter than a header or holds no whole value or more than 499,999 values.
// The scale is 2^-W with W the header's weighting factor, times the ADC gain
// when `multiplyAdcGain` and the gain is not 0.
bool GraphReadCapture(std::span<const std::uint8_t> payload, bool multiplyAdcGain, GraphTrace& trace);

// What the graphs show of a capture: the values times its scale (a scale of
// 0 counts as 1), less their mean when `removeMean` (the real and the
// imaginary parts each their own for complex data). `shown` keeps its
// storage when the size stays.
void GraphShowCapture(const GraphTrace& capture, bool removeMean, GraphTrace& shown);

// Time graph kinds.
enum GraphTimePlot : int { PlotEnvelope, PlotReal, PlotImag, PlotAngle, PlotPhase0, PlotPhase90, PlotAngle0 };
// The unit phasor (c, s) of the complex value in the middle of the visible
// part of `trace`, the reference of the phase-referenced kinds; (1, 0) for
// real data or the other kinds, (0, 0) for a value of 0.
void GraphPhaseReference(const GraphTrace& trace, int plotType, float xZoomMin, float xZoomMax, float& c, float& s);
// The time graph's values of a trace (Count() of them).
void GraphTimeValues(const GraphTrace& trace, int plotType, float c, float s, std::vector<float>& out);

// The transform length and gains for a window of samples.
struct GraphTransformPlan {
    int points = 512;            // 512 … 32768, the smallest power of two above the window
    float gain = 1.0f;           // applied to each input
    float amplitudeScale = 1.0f; // for the frequency graph
};
constexpr int GraphMinPoints = 512;
constexpr int GraphMaxPoints = 32768;
GraphTransformPlan GraphPlanTransform(int windowStart, int windowEnd, bool scaleByFftSize);

// Fills plan.points complex inputs (pairs) from the window of `trace`,
// zero-padded; returns the number taken from window positions.
int GraphFillInputs(const GraphTrace& trace, int windowStart, int windowEnd, const GraphTransformPlan& plan,
                    std::vector<float>& inputs);

enum GraphWindow : int { WindowRectangular, WindowHanning, WindowHamming, WindowBlackman };
// Multiplies the first n complex inputs by the window (n ≥ 2).
void GraphApplyWindow(std::vector<float>& inputs, int n, int window);

// The magnitude spectrum of the window of `trace` (plan.points bins); false
// when the transform failed. `work` is reused between calls.
bool GraphSpectrum(DSPLibIF& dsp, const GraphTrace& trace, int windowStart, int windowEnd,
                   const GraphTransformPlan& plan, int window, std::vector<float>& work, std::vector<float>& magnitudes);
// |IFFT(X1 · conj X0)| over plan.points lags: the cross-correlation of the
// two windows; false when the traces differ in count or a transform failed.
bool GraphCrossCorrelation(DSPLibIF& dsp, const GraphTrace& trace0, const GraphTrace& trace1, int windowStart,
                           int windowEnd, const GraphTransformPlan& plan, std::vector<float>& work0,
                           std::vector<float>& work1, std::vector<float>& magnitudes);

// X axis units: UserUnits 1 milliseconds, 0 metres (two-way at the sound
// speed in m/s), anything else samples. Without a sample interval (0 or
// less) the axis counts samples.
float GraphSamplesToUnits(int samples, int sampleInterval, int userUnits, int soundSpeed);
int GraphUnitsToSamples(float units, int sampleInterval, int userUnits, int soundSpeed);

// The capture file for the operator's name: a name with a dot is taken as
// it is (number -1); otherwise the trailing digits are cut and the first
// free "<name>NNN.dat" of folder is taken (number NNN). None for an empty
// name, a name of digits only, or all 1000 numbers taken. `folder` prefixes
// relative names ("" the working folder).
struct GraphCaptureName {
    std::string path;
    std::string stem; // the name without its trailing digits
    int number = -1;
};
std::optional<GraphCaptureName> GraphCaptureFileName(const std::string& saveFile);

// The byte range [lo, hi) of `byteCount` value bytes that a gated save
// writes for the visible part xZoomMin … xZoomMax, in whole values.
struct GraphByteRange {
    std::size_t lo = 0;
    std::size_t hi = 0;
};
GraphByteRange GraphGatedBytes(std::size_t byteCount, int format, float xZoomMin, float xZoomMax);

// Writes the capture file: sample interval, format and ADC gain as 32-bit
// words, then the values (only the range when given). False when the file
// cannot be written.
bool GraphWriteCapture(const std::string& path, const GraphTrace& trace, std::optional<GraphByteRange> range);

} // namespace vantu
