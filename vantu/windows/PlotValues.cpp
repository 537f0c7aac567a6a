/*
 * Turns incoming samples into a trace buffer, and that buffer into ranges, pixel rows and
 * statistics. PlotStoreTrace fills the buffer that PlotAutoScaleRange scans, and PlotShown gives
 * that scan and the statistics the same dB view of a sample. The mappings read the Y range and
 * zoom fractions from PlotSettings; the zoom steps at the end rewrite those fractions, so rows and
 * indexes worked out before a zoom are stale after it.
 */
#include "vantu/windows/PlotValues.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace vantu {

float PlotDb(float v)
{
    if (v == 0.0f) return 0.0f;
    return 20.0f * std::log10(std::fabs(v));
}

// Converting a double outside the int range is undefined, so both limits are tested first.
// Not-a-number fails both comparisons and would reach the cast, hence its own test.
int PlotTruncate(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

TraceStore PlotStoreTrace(const PlotSettings& s, std::vector<float>& buffer, int& samplesPerTrace, int traceCount,
                          const float* samples, int count, int trace)
{
    if (count > kPlotMaxSamples || count < 0 || trace < 0 || trace >= traceCount || traceCount > kPlotMaxTraces)
        return TraceStore::Refused;
    if (count == 0) {
        if (buffer.empty()) return TraceStore::Refused;
        // The buffer may still be laid out for another trace count: zero only what it holds.
        const std::size_t from = std::min(buffer.size(), static_cast<std::size_t>(trace) * samplesPerTrace);
        const std::size_t to = std::min(buffer.size(), from + static_cast<std::size_t>(samplesPerTrace));
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.begin() + static_cast<std::ptrdiff_t>(to),
                  0.0f);
        return TraceStore::Cleared;
    }
    if (samples == nullptr) return TraceStore::Refused;
    samplesPerTrace = count;
    const std::size_t size = static_cast<std::size_t>(traceCount) * static_cast<std::size_t>(count);
    // A resize also empties the averaging history: the first averaged trace after it blends with
    // zeros and starts at m times its value.
    if (buffer.size() != size) buffer.assign(size, 0.0f);
    float* destination = buffer.data() + static_cast<std::size_t>(trace) * count;
    const bool shift = (s.flags & PlotSettings::FftShift) != 0;
    const int half = count / 2;
    const bool average = s.timeConstant > 1000;
    const float m = average ? 1000.0f / static_cast<float>(s.timeConstant) : 1.0f;
    for (int i = 0; i < count; ++i) {
        // The upper half goes first, and the split at count - half handles odd counts: with 5
        // samples, positions 0 to 4 take samples 2, 3, 4, 0, 1.
        const int from = !shift ? i : i < count - half ? half + i : i - (count - half);
        const float value = samples[from];
        // With timeConstant 4000 m is 0.25, so an old 8 and a new 4 give 0.25 x 4 + 0.75 x 8 = 7.
        destination[i] = average ? m * value + (1.0f - m) * destination[i] : value;
    }
    return TraceStore::Stored;
}

bool PlotAutoScaleRange(const std::vector<float>& buffer, bool db, float& low, float& high)
{
    bool any = false;
    float lo = 0.0f, hi = 0.0f;
    for (float raw : buffer) {
        const float v = PlotShown(raw, db);
        if (!std::isfinite(v)) continue;
        if (!any) {
            lo = hi = v;
            any = true;
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (!any || !(hi > lo)) return false;
    // The top is kept and the bottom raised: -200 to 20 dB becomes -130 to 20.
    if (db && hi > lo + 150.0f) lo = hi - 150.0f;
    low = lo;
    high = hi;
    return true;
}

bool PlotXAxis(float min, float max, bool fftShift, float& axisMin, float& axisMax)
{
    if (!(max > min)) return false;
    // 0 to 100 with the shift has a half span of 50 and gives -50 to 50.
    const float half = fftShift ? (max - min) / 2.0f : 0.0f;
    axisMin = min - half;
    axisMax = max - half;
    return true;
}

// Rows grow downward. With a range of 0 to 20, full zoom, height 200 and bottom 210, the value 5
// lies 50 pixels up, at row 160. Values beyond the visible part land on the nearest edge.
int PlotValueToY(const PlotSettings& s, const PlotArea& plot, float v)
{
    const int height = plot.Height();
    const double f = s.yMin < s.yMax ? (static_cast<double>(v) - s.yMin) / (static_cast<double>(s.yMax) - s.yMin) : 1.0;
    const double span = static_cast<double>(s.yZoomMax) - s.yZoomMin;
    const int g = span > 0 ? PlotTruncate((f - s.yZoomMin) * height / span) : 0;
    return plot.bottom - std::clamp(g, 0, std::max(0, height));
}

float PlotYToValue(const PlotSettings& s, const PlotArea& plot, int y)
{
    const int height = plot.Height();
    if (height <= 0) return s.yMin;
    const double fraction = s.yZoomMin + static_cast<double>(plot.bottom - y) / height * (s.yZoomMax - s.yZoomMin);
    return static_cast<float>(s.yMin + fraction * (static_cast<double>(s.yMax) - s.yMin));
}

float PlotXToValue(const PlotSettings& s, const PlotArea& plot, std::size_t floatCount, float axisMin,
                   float axisMax, int x)
{
    if (floatCount < 2 || plot.Width() <= 0) return 0.0f;
    const double e = static_cast<double>(floatCount - 1);
    // The edges snap outward to whole samples: with 11 floats, a zoom of 0.25 to 0.75 becomes 0.2
    // to 0.8.
    const double a = std::floor(s.xZoomMin * e) / e;
    const double b = std::ceil(s.xZoomMax * e) / e;
    const double fraction = a + (b - a) * (x - plot.left) / plot.Width();
    return static_cast<float>(axisMin + fraction * (static_cast<double>(axisMax) - axisMin));
}

int PlotTraceScale::Y(float v, const PlotArea& plot) const
{
    return plot.bottom - std::clamp(PlotTruncate(static_cast<double>(v) * s + o), 0, std::max(0, plot.Height()));
}

// Folds range and zoom into one factor and one offset. Range 0 to 20, zoom 0.5 to 1 and height 200
// give s = 20 and o = -200, so the value 15 lies 100 pixels up, in the middle of the visible 10 to
// 20. An empty zoom or range counts as a span of 1, which avoids dividing by zero.
PlotTraceScale PlotTraceMapping(const PlotSettings& s, int height)
{
    const double span = s.yZoomMax - s.yZoomMin > 0 ? static_cast<double>(s.yZoomMax) - s.yZoomMin : 1.0;
    const double perValue = s.yMax > s.yMin ? 1.0 / (static_cast<double>(s.yMax) - s.yMin) : 1.0;
    PlotTraceScale t;
    t.s = static_cast<float>(perValue * height / span);
    // Truncated as whole pixels, in floating point: a far-off range must not overflow.
    t.o = static_cast<float>(-std::trunc(static_cast<double>(t.s) * s.yMin) -
                             std::trunc(height * static_cast<double>(s.yZoomMin) / span));
    return t;
}

std::string PlotXFormat(double a, double b)
{
    if ((a < 0 && b > 0) || (b < 0 && a > 0)) return "%g";
    const double m = std::max(std::fabs(a), std::fabs(b));
    if (m == 0) return "%3.5f";
    if (!std::isfinite(m)) return "%g";
    // d counts the digits before the decimal point, and the decimals fill up to six: 50 gives d =
    // 2 and "%3.4f". 0.05 (d = -1) and 100000 (d = 6) are left to "%g".
    const int d = static_cast<int>(std::floor(std::log10(m))) + 1;
    if (d < 0 || d >= 6) return "%g";
    return "%3." + std::to_string(6 - d) + "f";
}

std::string PlotXText(const std::string& format, double v)
{
    char number[64];
    std::snprintf(number, sizeof number, format.c_str(), v);
    return std::string("X = ") + number;
}

void PlotVisibleIndexes(const PlotSettings& s, int n, int& i0, int& i1)
{
    i0 = std::max(0, PlotTruncate(std::floor((n - 1) * static_cast<double>(s.xZoomMin))));
    i1 = std::min(n - 1, PlotTruncate(std::ceil((n - 1) * static_cast<double>(s.xZoomMax))));
    // Keeps at least one step between the indexes: a single sample gives 0 and 0, widened to 0 and
    // 1.
    if (i1 <= i0) i1 = i0 + 1;
}

int PlotChooseStyle(int drawingStyle, int i0, int i1, int traceCount)
{
    if (drawingStyle == kPlotLines || drawingStyle == kPlotBars || drawingStyle == kPlotDots) return drawingStyle;
    return i1 - i0 <= 10 && traceCount == 1 ? kPlotBars : kPlotLines;
}

bool PlotComputeStatistics(const PlotSettings& s, const float* trace, int samples, PlotStatistics& out)
{
    if (trace == nullptr || samples <= 0) return false;
    // The range is half open and scales by samples, not samples - 1: 100 samples and a zoom of
    // 0.25 to 0.5 take 25 to 49, so n is 25.
    const int j0 = std::max(0, PlotTruncate(std::floor(samples * static_cast<double>(s.xZoomMin))));
    const int j1 = std::min(samples, PlotTruncate(std::ceil(samples * static_cast<double>(s.xZoomMax))));
    if (j0 >= j1) return false;
    const bool db = (s.flags & PlotSettings::DbScale) != 0;
    PlotStatistics st;
    double sum = 0;
    for (int j = j0; j < j1; ++j) {
        const double v = PlotShown(trace[j], db);
        sum += v;
        st.sumSquares += v * v;
        st.maximum = std::max(st.maximum, v);
    }
    st.n = j1 - j0;
    st.mean = sum / st.n;
    out = st;
    return true;
}

std::string PlotStatisticsText(const PlotSettings& s, const PlotStatistics& st, int style, float amplitudeScale)
{
    if (st.n <= 0) return {};
    const double meanSquare = st.sumSquares / st.n;
    std::string line;
    char part[96];
    auto add = [&](std::uint32_t bit, const char* format, double v) {
        if ((s.flags & bit) == 0) return;
        std::snprintf(part, sizeof part, format, v);
        line += part;
    };
    add(PlotSettings::Mean, " AVG %3.1f ", st.mean);
    // A spectrum's mean square is weighted by the visible fraction: zoom 0.25 to 0.5, mean square
    // 16 and scale 2 give sqrt(0.25 x 16) x 2 = 4.
    const double rms = style == 0 ? std::sqrt(meanSquare)
                                  : std::sqrt(std::max(0.0, (s.xZoomMax - s.xZoomMin) * meanSquare)) * amplitudeScale;
    add(PlotSettings::Rms, " RMS %5.3f ", rms);
    // Rounding can make the variance a hair below zero; the root of that is 0.
    add(PlotSettings::StdDev, " SDEV %4.2f ", std::sqrt(std::max(0.0, meanSquare - st.mean * st.mean)));
    if ((s.flags & PlotSettings::SampleSize) != 0) {
        std::snprintf(part, sizeof part, " N %d ", st.n);
        line += part;
    }
    add(PlotSettings::Psd, " PSD %4.2f ", meanSquare * amplitudeScale * amplitudeScale);
    add(PlotSettings::MaxVal, " MAX %4.2f ", st.maximum);
    return line;
}

int PlotPressMode(const PlotSettings& s, const PlotArea& plot, int x, int y)
{
    if (x < plot.left && s.yZoomMin < s.yZoomMax && plot.Height() > 0) {
        // Marker 1 wins where both are in reach. PlotValueToY clamps, so a marker outside the
        // visible range is caught at the plot's edge.
        if (std::abs(y - PlotValueToY(s, plot, s.marker1)) < 10) return 2;
        if (std::abs(y - PlotValueToY(s, plot, s.marker2)) < 10) return 3;
        return 0;
    }
    return 1;
}

bool PlotZoomToRectangle(PlotSettings& s, const PlotArea& plot, const PlotArea& r)
{
    if (r.Width() <= 3 || r.Height() <= 3 || plot.Width() <= 0 || plot.Height() <= 0) return false;
    const double xs = static_cast<double>(s.xZoomMax) - s.xZoomMin;
    const double ys = static_cast<double>(s.yZoomMax) - s.yZoomMin;
    const float x0 = static_cast<float>(std::max(0.0, s.xZoomMin + xs * (r.left - plot.left) / plot.Width()));
    const float x1 = static_cast<float>(std::min(1.0, s.xZoomMin + xs * (r.right - plot.left) / plot.Width()));
    // Y counts from the bottom, so the rectangle's bottom edge gives the lower limit. Unlike X, Y
    // is not held within 0 to 1.
    const float y0 = static_cast<float>(s.yZoomMin + ys * (plot.bottom - r.bottom) / plot.Height());
    const float y1 = static_cast<float>(s.yZoomMin + ys * (plot.bottom - r.top) / plot.Height());
    // A rectangle beside the plot would leave an empty or reversed window.
    if (!(x0 < x1) || !(y0 < y1)) return false;
    s.xZoomMin = x0;
    s.xZoomMax = x1;
    s.yZoomMin = y0;
    s.yZoomMax = y1;
    return true;
}

void PlotZoomOut(PlotSettings& s)
{
    auto widen = [](float& low, float& high) {
        // 0.4 to 0.5 has d = 0.4 and becomes 0 to 0.9.
        float d = (high - low) * 4.0f;
        if (!(d > 0.0f)) d = 1.0f;
        low = std::clamp(low - d, 0.0f, 1.0f);
        high = std::clamp(high + d, 0.0f, 1.0f);
        // A window wholly outside 0 to 1, such as 6 to 7, collapses onto one limit when clamped;
        // the full range replaces it.
        if (!(low < high)) {
            low = 0.0f;
            high = 1.0f;
        }
    };
    widen(s.xZoomMin, s.xZoomMax);
    widen(s.yZoomMin, s.yZoomMax);
}

bool PlotExpandY(PlotSettings& s)
{
    // Taken before either limit moves, because both use it: 0 to 1 becomes -0.5 to 1.5.
    const float d = s.yZoomMax - s.yZoomMin;
    if (!(d > 0.0f)) return false;
    s.yZoomMax += d / 2.0f;
    s.yZoomMin -= d / 2.0f;
    return true;
}

} // namespace vantu
