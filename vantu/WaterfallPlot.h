#pragma once
// The waterfall image of one display: one pixel column per ping
// (TraceZoomFactor columns each), the newest ping at the right edge, older
// ones scrolling left, range downward. Byte values map through the display's
// 256-entry palette; event marks, the bottom-track and heave marks are drawn
// into the column. New pings are drawn incrementally (one shift, the new
// columns only); a full repaint is spread over bursts of columns.
//
// The image is a plain 32-bit bitmap; the owning window shows it beside its
// scale panel.

#include "platform/draw/Bitmap.h"
#include "vantu/DisplayProcessingParameters.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantu {

class SonarDataCache;
struct SonarDataCacheElement;

// What a column needs beyond the display record.
struct WaterfallColours {
    std::int32_t NoDataGreyLevel = 210;
    std::int32_t NoDataGreyLevel2 = 210;
    std::int32_t BottomTrackIndicatorOffset = 0; // in range units
    platform::draw::COLORREF BottomTrack = 0;
    platform::draw::COLORREF Heave = 0;
    std::int32_t WaterSoundSpeed = 1500;
};

class WaterfallPlot {
public:
    static constexpr int MaxRows = 2048;
    static constexpr double MaxZoom = 64;
    static constexpr double MinZoom = 0.001;

    WaterfallPlot();
    virtual ~WaterfallPlot() = default;

    // Entry i grey, but 0 dark blue and 255 pale yellow.
    static platform::draw::ColourTable DefaultPalette();
    // x >= 64: 64; 1 … 64: trunc(x); 0.001 … 1: 1 / ceil(1/x - 0.25); else 0.001.
    static double QuantiseZoom(double x);

    void SetPalette(const platform::draw::ColourTable& table) { palette_ = table; }
    const platform::draw::ColourTable& Palette() const { return palette_; }
    // The display's record (a changed one is applied from the next column);
    // a changed palette file name loads that palette.
    void SetRecord(const DisplayProcessingParameters& record);
    void SetColours(const WaterfallColours& colours) { colours_ = colours; }
    // Range conversion of the record (samples when not given).
    void SetUserUnitsToSample(std::function<int(const DisplayProcessingParameters&, double)> f) { toSample_ = std::move(f); }

    // True when it changed (the image needs a full repaint).
    bool SetZoom(double x);
    bool SetOffset(int firstSample);
    double Zoom() const { return zoom_; }
    int Offset() const { return offset_; }

    // The plot area in pixels; the image is cleared.
    void Resize(int width, int height);
    int Width() const { return image_.Width(); }
    int Height() const { return image_.Height(); }
    const platform::draw::Bitmap& Image() const { return image_; }

    // Scrolls and draws the lines added to the cache since the last call;
    // the number of new lines. A cache other than the last one (or a shrunk
    // add count) repaints all.
    int Update(const SonarDataCache& cache);
    // A full repaint in bursts: Begin, then Continue until it gives false.
    void BeginRepaint() { nextColumn_ = 0; }
    bool Continue(const SonarDataCache& cache, int columns);
    bool Repainting() const { return nextColumn_ >= 0; }

    // Column k from the right edge from the line `age` of the cache.
    void DrawColumn(const SonarDataCache& cache, int k);

    // The palette indices of a column of `rows` rows for a line (null: no
    // data); the marks are not included.
    std::vector<std::uint8_t> ColumnIndices(const SonarDataCacheElement* line, int rows) const;

    // The displayed sample count of the newest line (100 before one).
    int DisplayedSamples() const { return displayed_; }

private:
    int ToSample(double value) const;
    int DepthShift(const SonarDataCacheElement& line) const;

    platform::draw::Bitmap image_;
    platform::draw::ColourTable palette_;
    DisplayProcessingParameters record_;
    WaterfallColours colours_;
    std::function<int(const DisplayProcessingParameters&, double)> toSample_;
    double zoom_ = 1.0;
    int offset_ = 0;
    int displayed_ = 100;
    const SonarDataCache* cache_ = nullptr;
    int drawnCount_ = 0;
    int nextColumn_ = -1;
};

} // namespace vantu
