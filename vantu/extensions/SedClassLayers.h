#pragma once
// The layer workflow of the sediment classification over one display's cache
// and the trace cache: marking a ping by a click, following both layers from
// mark to mark, clearing every mark, writing the marked traces out as text,
// and the straight line fitted through the attenuation bands.
//
// A display line and its trace are matched by ping number; both carry the
// same two marks (display: SonarDataCacheElement::layerMarks, trace: words
// 29 and 30). The caller holds the extension's lock over the trace cache.

#include "vantu/extensions/SedClassSettings.h"

#include <cstdint>
#include <span>
#include <string>

namespace vantu {

class SonarDataCache;
class SedClassTraceCache;

namespace sedclass {

// Ages searched by ResetLayers.
constexpr int ResetAges = 10000;
// The oldest age ExportTraces writes.
constexpr int ExportAges = 1000;

// The ping number of a display line.
std::uint32_t LinePingNumber(const SonarDataCache& cache, int age);

// A click in mode 1 (seabed) or 2 (internal layer) at a ping age and sample:
// that line gets the mark and the same mark of the two lines either side is
// cleared. True when the click was taken (mode, age and line valid).
bool ClickMark(SonarDataCache& cache, int age, int sample, int mode);

// Layer k from the mark of line age a to that of the older line age e, the
// trace of line e being at trace age i: every line between gets the
// interpolated sample moved to the largest full-band magnitude within
// searchRange samples; lines and traces get the mark.
void FollowLayer(SonarDataCache& cache, SedClassTraceCache& traces, int a, int e, int i, int k, int searchRange);

// Walks lines and traces from the newest by ping number and follows each
// layer between consecutive marks; the number of stretches followed.
int Classify(SonarDataCache& cache, SedClassTraceCache& traces, int searchRange);

// Clears both marks of every line and trace; the number of marks cleared.
int ResetLayers(SonarDataCache* cache, SedClassTraceCache& traces);

enum class ExportResult { Written, NoData, CannotOpen };

// Appends every trace with both marks, oldest first, to `path`: one line each
// and "====" after them.
ExportResult ExportTraces(SedClassTraceCache& traces, const SedClassProcessingSettings& processing,
                          const SedClassDisplaySettings& display, const std::string& path);

// Frequency of block w (0 the full band, then bands 1 .. bands) in Hz, in
// integer arithmetic; a single band sits at freq0.
int BlockFrequency(int w, int bands, int freq0, int freqn);

// Least-squares line through (i, y[i]), i = 0 .. n - 1.
struct FittedLine {
    double slope = 0;
    double start = 0; // value at i = 0
    double end = 0;   // value at i = n - 1
};
FittedLine FitLine(std::span<const float> y);

// The coefficient and thickness texts of the graphs page for the fitted
// rise over the bands and the layer thickness (m).
struct AttenuationTexts {
    std::string coefficient;
    std::string thickness;
};
AttenuationTexts DescribeAttenuation(double rise, int freq0, int freqn, int bands, double thickness);

} // namespace sedclass
} // namespace vantu
