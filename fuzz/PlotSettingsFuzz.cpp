// A graph's settings come back from a settings file as an 84-byte record,
// which a hand edit or a copy from another program may have garbled. Any
// record must be taken or refused without harm, and what it decodes to must
// map, scale, zoom and summarise samples with no arithmetic beyond its types.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vantu/windows/PlotValues.h"

using namespace vantu;

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PlotSettings s;
    const bool taken = s.FromBytes(data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
    Require(taken == (size == PlotSettings::StoredSize));
    if (!taken) return 0;
    Require(s.xZoomMin >= 0.0f && s.xZoomMin < s.xZoomMax && s.xZoomMax <= 1.0f);
    Require(s.yZoomMin < s.yZoomMax && s.yMin < s.yMax);
    Require(s.timeConstant >= 0 && s.timeConstant <= 100000);

    // The record's own bytes as samples: every float pattern, NaN and
    // infinities among them.
    std::vector<float> samples(size / 4);
    std::memcpy(samples.data(), data, samples.size() * 4);
    std::vector<float> buffer;
    int perTrace = 0;
    PlotStoreTrace(s, buffer, perTrace, 2, samples.data(), static_cast<int>(samples.size()), 1);
    float low = 0, high = 0;
    PlotAutoScaleRange(buffer, (s.flags & PlotSettings::DbScale) != 0, low, high);
    const PlotArea plot{6, 4, 400, 200};
    const PlotTraceScale t = PlotTraceMapping(s, plot.Height());
    for (float v : samples) {
        const int y = t.Y(PlotShown(v, true), plot);
        Require(y >= plot.top && y <= plot.bottom);
        const int y2 = PlotValueToY(s, plot, v);
        Require(y2 >= plot.top && y2 <= plot.bottom);
    }
    PlotYToValue(s, plot, 50);
    PlotXToValue(s, plot, buffer.size(), -1e30f, 1e30f, 399);
    PlotXFormat(s.marker1, s.marker2);
    int i0 = 0, i1 = 0;
    PlotVisibleIndexes(s, perTrace, i0, i1);
    PlotStatistics st;
    if (PlotComputeStatistics(s, buffer.data(), perTrace, st)) PlotStatisticsText(s, st, 1, s.marker1);
    PlotPressMode(s, plot, 2, PlotValueToY(s, plot, s.marker2));
    PlotZoomToRectangle(s, plot, PlotArea{50, 20, 300, 150});
    PlotExpandY(s);
    PlotZoomOut(s);
    Require(s.xZoomMin < s.xZoomMax);
    return 0;
}
