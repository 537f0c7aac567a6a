#pragma once
// The plot row of a display window: a strip chart of the pitch, roll and
// reflection coefficient of each ping (one column per ping, the newest at
// the right, aligned with the waterfalls below through the shared scale
// panel width) with a zoom of the attitude curves set by the plus and minus
// buttons in its margin, and beside it the canvas on which an extension
// draws its graph. An extension's hook may replace the chart's curves with
// values of its own.

#include "display/waterfall/WaterfallRecord.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vantu {

class SonarDataCache;
class WaterfallExtension;
class WaterfallViewHost;

// Zoom of the attitude curves: level L in -30 … 30, m = {1, 2, 5}[|L| mod 3]
// x 10^(|L| div 3) (1,000,000,000 at 30); the factor m, or 1/m below 0.
std::int64_t PlotZoomMultiple(int level);
double PlotZoomFactor(int level);
// "X 20", "/ 200".
std::string PlotZoomText(int level);

// Rows of a column of the chart whose centre row is mid and half height is
// half: an attitude value (raw 180/32768 degree units) at factor f, half the
// height being 5 degrees; the reflection coefficient in dB from the top
// (0 dB) down (-20 dB and below on the bottom row).
int PlotAttitudeRow(int raw, double factor, int mid, int half);
int PlotReflectionRow(float rc, int top, int half, int height);

// The strip chart's readout of the line under p (the newest at the plot's
// last pixel, plotRight - 1), or nothing right of the plot; the reflection
// coefficient with the given field width and decimals.
std::optional<std::string> PlotReadout(const SonarDataCache* cache, int plotRight, int traceZoomFactor,
                                       platform::draw::Point p, int rcWidth = 5, int rcDecimals = 2);

class PlotView : public platform::ui::View {
public:
    static constexpr std::uint32_t GridColour = 0x00C8C8;
    static constexpr std::uint32_t ButtonColour = 0x969696;
    static constexpr int MaxLevel = 30;
    static constexpr int OverlayPoints = 100;

    PlotView(int display, WaterfallViewHost& host);

    int Display() const { return display_; }
    int ZoomLevel() const { return level_; }
    // The hook of an extension (not owned; null: the chart's own curves).
    void SetWaterfallExtension(WaterfallExtension* hook);
    // The chart's area: the client without the shared scale panel.
    platform::draw::Rect PlotRect() const;

    void OnInitialUpdate() override;
    void OnUpdate(platform::ui::View* sender, std::intptr_t hint, void* object) override;
    void OnSize(int type, int cx, int cy) override;
    void OnLButtonDown(unsigned flags, platform::draw::Point p) override;
    void OnMouseMove(unsigned flags, platform::draw::Point p) override;

private:
    SonarDataCache* Cache() const;
    // The whole chart into the surface.
    void Redraw();
    void DrawGrid(platform::draw::DrawingContext& dc, int left, int right);
    // Column a from the right edge; false without a line.
    bool DrawColumn(platform::draw::DrawingContext& dc, const SonarDataCache& cache, int a);
    int ZoomFactorOfRecord();

    int display_;
    WaterfallViewHost& host_;
    WaterfallRecord copy_;
    int drawnCount_ = 0;
    int level_ = 0;
    int panelWidth_ = -1;
    bool ready_ = false;
    WaterfallExtension* hook_ = nullptr;
};

// The canvas of an extension's graph; blank without a hook.
class XYPlotView : public platform::ui::View {
public:
    explicit XYPlotView(int display);

    int Display() const { return display_; }
    void SetWaterfallExtension(WaterfallExtension* hook);

    void OnSize(int type, int cx, int cy) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;

private:
    int display_;
    WaterfallExtension* hook_ = nullptr;
};

} // namespace vantu
