#pragma once
// The waterfall image of one display: one pixel column per ping
// (TraceZoomFactor columns each), the newest ping at the right edge, older
// ones scrolling left, range downward. Byte values map through the display's
// 256-entry palette; event marks, the bottom-track and heave marks are drawn
// into the column. New pings are drawn incrementally (one shift, the new
// columns only); a full repaint is spread over bursts of columns.
//
// The image is a plain 32-bit bitmap; the owning window shows it beside its
// range scale panel, which the plot lays out and draws, and in which the user
// drags a range to zoom to. An extension's hook may draw over each column,
// answer clicks and draw the scale panel itself.

#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawingContext.h"
#include "display/waterfall/WaterfallRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class View;
}

namespace vantu {

class WaterfallExtension;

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
    bool operator==(const WaterfallColours&) const = default;
};

// v truncated toward zero and held within +-1e9 (0 for NaN): a row, column
// or sample number the drawing code can use.
int TruncToInt(double v);

// The range scale: the grid step in range units and in pixels, the label
// format and the width of the panel.
struct ScaleLayout {
    double step = 1;
    double stepPixels = 1;
    std::string format = "%-5.0f";
    int panelWidth = 0;
};

// A range dragged in the scale panel: the columns of both ends counted from
// the plot's right edge and the samples of both ends.
struct RangeSelection {
    int plotHeight = 0;
    int nearColumn = 0;
    int firstSample = 0;
    int farColumn = 0;
    int lastSample = 0;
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
    void SetRecord(const WaterfallRecord& record);
    void SetColours(const WaterfallColours& colours) { colours_ = colours; }
    const WaterfallColours& Colours() const { return colours_; }
    // Range conversion of the record (samples when not given).
    void SetUserUnitsToSample(std::function<int(const WaterfallRecord&, double)> f) { toSample_ = std::move(f); }

    // True when it changed (the image needs a full repaint).
    bool SetZoom(double x);
    bool SetOffset(int firstSample);
    double Zoom() const { return zoom_; }
    int Offset() const { return offset_; }

    // The plot area in pixels; the image is drawn again from the cache.
    void Resize(int width, int height);
    int Width() const { return image_.Width(); }
    int Height() const { return image_.Height(); }
    const platform::draw::Bitmap& Image() const { return image_; }

    // Scrolls and draws the lines added to the cache since the last call;
    // the number of new lines. A cache other than the last one (or a shrunk
    // add count) counts all its lines as new and starts a full repaint.
    int Update(const SonarDataCache& cache);
    // A full repaint in bursts: Begin, then Continue until it gives false.
    void BeginRepaint() { nextColumn_ = 0; }
    bool Continue(const SonarDataCache& cache, int columns);
    bool Repainting() const { return nextColumn_ >= 0; }
    void CancelRepaint() { nextColumn_ = -1; }

    // Column k from the right edge from the line `age` of the cache.
    void DrawColumn(const SonarDataCache& cache, int k);

    // The palette indices of a column of `rows` rows for a line (null: no
    // data); the marks are not included.
    std::vector<std::uint8_t> ColumnIndices(const SonarDataCacheElement* line, int rows) const;

    // The displayed sample count of the newest line (100 before one).
    int DisplayedSamples() const { return displayed_; }
    void SetDisplayedSamples(int samples) { displayed_ = samples; }

    // The hook (not owned; null draws on its own) with the view and the
    // display index it is handed.
    void SetWaterfallExtension(WaterfallExtension* hook) { hook_ = hook; }
    WaterfallExtension* GetWaterfallExtension() const { return hook_; }
    void SetOwner(platform::ui::View* owner, int display)
    {
        owner_ = owner;
        display_ = display;
    }

    // Range units per sample (1 outside 0 … 1,000,000) and the unit label
    // written down the panel; true when either changed.
    bool SetScale(double unitsPerSample);
    bool SetUnitLabel(const std::string& label);
    double Scale() const { return scale_; }
    const std::string& UnitLabel() const { return unitLabel_; }
    // Sample of the displayed rows (0 = start of the line) as a range and back.
    double SampleToUnits(double sample) const;
    double UnitsToSample(double value) const;
    // The scale of the font's metrics (text widths by `width`); the panel
    // width raises the width shared by every plot, which the layout takes.
    ScaleLayout LayoutScale(const platform::draw::TextMetrics& metrics,
                            const std::function<int(const std::string&)>& width) const;
    ScaleLayout LayoutScale(const platform::draw::DrawingContext& dc) const;
    // The widest scale panel any plot (waterfall or strip chart) laid out.
    static int SharedPanelWidth();
    static void RaiseSharedPanelWidth(int width);
    // Ticks, labels and the unit label of the plot's rows, in the panel of
    // dc (the hook may draw it instead).
    void DrawScalePanel(platform::draw::DrawingContext& dc, const platform::draw::Rect& panel);
    // A label of the grid value as the layout writes it.
    static std::string FormatLabel(const std::string& format, double value);

    // A burst of the running repaint: columns until all are drawn or
    // timeUp says so (asked after each column); false once done.
    bool ContinueUntil(const SonarDataCache& cache, const std::function<bool()>& timeUp);

    // Mouse in the owner's client pixels; the plot's rows start at 0 and the
    // scale panel lies right of the plot. A click is offered to the hook
    // first; a click in the panel starts a range selection (true: the owner
    // captures the mouse).
    bool OnLButtonDown(platform::draw::Point p);
    bool Selecting() const { return dragStart_.has_value(); }
    // The rubber band of the selection, kept inside the panel of width w.
    std::optional<platform::draw::Rect> OnMouseMove(platform::draw::Point p, int panelWidth) const;
    // Ends the selection: the dragged range, or the whole line after a click.
    std::optional<RangeSelection> OnLButtonUp(platform::draw::Point p);
    void CancelSelection() { dragStart_.reset(); }

private:
    int ToSample(double value) const;
    void DrawMarks(const SonarDataCacheElement& line, int x, int rows);
    // The depth and distance indicator lines of the display record.
    void DrawIndicators(const SonarDataCacheElement& line, const SonarDataCacheElement* older, int x, int rows);
    int DepthShift(const SonarDataCacheElement& line) const;

    platform::draw::Bitmap image_;
    platform::draw::ColourTable palette_;
    WaterfallRecord record_;
    WaterfallColours colours_;
    std::function<int(const WaterfallRecord&, double)> toSample_;
    double zoom_ = 1.0;
    int offset_ = 0;
    int displayed_ = 100;
    const SonarDataCache* cache_ = nullptr;
    int drawnCount_ = 0;
    int nextColumn_ = -1;
    WaterfallExtension* hook_ = nullptr;
    platform::ui::View* owner_ = nullptr;
    int display_ = 0;
    double scale_ = 1.0;
    std::string unitLabel_ = "METERS";
    bool dual_ = false;
    int startSample_ = 0;
    std::optional<platform::draw::Point> dragStart_;
};

} // namespace vantu
