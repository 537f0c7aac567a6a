#pragma once
// The value logic of the graph window (CPlotWnd), apart from any window so
// that it is tested on its own: storing trace samples, scaling, the mappings
// between values and pixels, the X number format, the statistics line, the
// drawing style and the zoom steps. Every function works on the owner's
// PlotSettings and plain numbers; none raises the change count or repaints.

#include <cstdint>
#include <string>
#include <vector>

#include "vantu/windows/PlotSettings.h"

namespace vantu {

// A rectangle in pixels: the plot area, or a zoom rectangle (normalised).
struct PlotArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

constexpr int kPlotMaxSamples = 2000000;
constexpr int kPlotMaxTraces = 8;

// 20 log10(|v|); a sample of exactly 0 stays 0.
float PlotDb(float v);
inline float PlotShown(float v, bool db) { return db ? PlotDb(v) : v; }
// Truncation toward zero that saturates at the int range (not-a-number gives
// 0), for pixel arithmetic on values from outside.
int PlotTruncate(double v);

enum class TraceStore { Refused, Cleared, Stored };
// Stores count samples into trace (0 .. traceCount - 1) of the buffer, which
// holds traceCount x samplesPerTrace floats, trace after trace. Refused: a
// count beyond 2,000,000 or below 0, a trace outside the traces, null
// samples. Count 0 zeroes the trace (when the buffer holds one). Otherwise
// samplesPerTrace becomes count; a buffer of another size is resized and
// zeroed (all traces lost); with "FFT Shift" the halves are swapped; with a
// time constant above 1000 each value is averaged as m x new + (1 - m) x old,
// m = 1000 / timeConstant.
TraceStore PlotStoreTrace(const PlotSettings& s, std::vector<float>& buffer, int& samplesPerTrace, int traceCount,
                          const float* samples, int count, int trace);

// The smallest and largest value of the buffer (in dB when asked; values that
// are not numbers are passed over); a dB span is at most 150. False, with the
// outputs untouched, unless the largest exceeds the smallest.
bool PlotAutoScaleRange(const std::vector<float>& buffer, bool db, float& low, float& high);

// The X values of the full trace for SetXRange; false when max <= min. With
// "FFT Shift" the axis is shifted by half its span (a spectrum centred on 0).
bool PlotXAxis(float min, float max, bool fftShift, float& axisMin, float& axisMax);

// Value to pixel row and back within the plot area; X pixel to value over a
// buffer of floatCount floats whose full trace spans axisMin..axisMax.
int PlotValueToY(const PlotSettings& s, const PlotArea& plot, float v);
float PlotYToValue(const PlotSettings& s, const PlotArea& plot, int y);
float PlotXToValue(const PlotSettings& s, const PlotArea& plot, std::size_t floatCount, float axisMin,
                   float axisMax, int x);

// The trace mapping: a value v is drawn at bottom - clamp(truncate(v s + o), 0, height).
struct PlotTraceScale {
    float s = 1.0f;
    float o = 0.0f;
    int Y(float v, const PlotArea& plot) const;
};
PlotTraceScale PlotTraceMapping(const PlotSettings& s, int height);

// The printf format of the X values at both edges ("%g", "%3.6f", ...).
std::string PlotXFormat(double a, double b);
// "X = " and the value in that format.
std::string PlotXText(const std::string& format, double v);

// First and last sample index drawn for n samples (i1 may be n: drawn as 0).
void PlotVisibleIndexes(const PlotSettings& s, int n, int& i0, int& i1);
// drawingStyle 0 (automatic), 1 lines, 2 bars, 3 dots; the answer is 1, 2 or 3.
enum : int { kPlotAuto = 0, kPlotLines = 1, kPlotBars = 2, kPlotDots = 3 };
int PlotChooseStyle(int drawingStyle, int i0, int i1, int traceCount);

// The statistics of trace 0 over its visible samples.
struct PlotStatistics {
    int n = 0;
    double mean = 0;
    double sumSquares = 0;
    double maximum = -1e14;
};
bool PlotComputeStatistics(const PlotSettings& s, const float* trace, int samples, PlotStatistics& out);
// The statistics line: AVG, RMS, SDEV, N, PSD, MAX as their bits ask. style 0
// is a graph over time; otherwise a spectrum (RMS over the visible band,
// scaled by amplitudeScale).
std::string PlotStatisticsText(const PlotSettings& s, const PlotStatistics& st, int style, float amplitudeScale);

// 2 or 3 when a press at (x, y) left of the plot lies within 9 pixels of
// marker 1 or 2; 0 when it is left of the plot but on neither; 1 (a zoom
// rectangle) anywhere else.
int PlotPressMode(const PlotSettings& s, const PlotArea& plot, int x, int y);
// Zooms to a normalised rectangle more than 3 pixels wide and high; false
// (nothing changed) for a smaller one, or one that would leave no span.
bool PlotZoomToRectangle(PlotSettings& s, const PlotArea& plot, const PlotArea& r);
// Grows each zoom window by four times its span on each side, within 0..1.
void PlotZoomOut(PlotSettings& s);
// Doubles the visible Y span about its middle (no limits); false when the
// span is not positive.
bool PlotExpandY(PlotSettings& s);

} // namespace vantu
