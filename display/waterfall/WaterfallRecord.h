#pragma once
// What the views of a display window read of a display's settings record:
// the zoom, the column width and averaging, the sample rate, the depth
// reference, the palette and the marks, the bottom tracker, the message
// channel shown and the change count by which views refresh their copies.
// Each program's display record carries these fields (Vantu's derives from
// this one; the sub-bottom program's is copied into one).

#include <cstdint>
#include <string>

namespace vantu {

struct WaterfallRecord {
    double Zoom = 1.0;
    std::int32_t TraceZoomFactor = 0;
    std::int32_t ZoomAverage = 0;
    std::int32_t HeaveSource = 0;
    float SampleRate = 25000;
    std::int32_t Channel = -1;
    std::int32_t DualChannel = 0;
    std::string Pal;
    std::int32_t PalInvert = 0;
    std::int32_t EventMarkWidth = 20;
    std::int32_t MaxDepth = 0;
    // The bottom tracker, which the A-scan shows and sets: where the bottom
    // was found (range units), the half width of the search window (range
    // units) and the threshold (percent of full scale).
    float TVGStart = 0;
    float TrackRange = 0;
    float TrackThreshold = 0;
    // Indicator lines: across the picture every DepthGridMetres of depth,
    // along it every DistanceGridMetres of distance run; 0 draws none.
    double DepthGridMetres = 0;
    double DistanceGridMetres = 0;
    std::int32_t ChangeCount = 0;
};

} // namespace vantu
