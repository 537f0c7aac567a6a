#pragma once
// Vantu's small graph window: up to 8 traces of float samples over one X
// axis, a zoom rectangle, two draggable horizontal markers, a cursor readout
// and one line of statistics of the first trace. Everything the operator
// changes lives in the owner's PlotSettings, which the window only points
// at; a right click opens the options dialog (PlotOptions) on the same
// record. Owners place the window over a frame of their dialog or page
// (Create with the dialog's widget, then MoveWindow), feed it samples with
// SetTraceData and set the X range. User-interface thread only.
//
// The window draws into its memory bitmap and shows it; mouse movement
// redraws only the text lines below the plot.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/draw/Font.h"
#include "platform/ui/View.h"
#include "vantu/windows/PlotSettings.h"
#include "vantu/windows/PlotValues.h"

namespace vantu {

class PlotExtension;
class PlotOptions;

class CPlotWnd : public platform::ui::View {
public:
    // A trace colour that hides the trace.
    static constexpr platform::draw::COLORREF kHidden = 0xFFFFFFFFu;

    // style 0: values over time; otherwise a spectrum (changes RMS).
    CPlotWnd(PlotSettings* settings, std::uint8_t style);
    ~CPlotWnd() override;

    void SetTraceCount(int n);  // 1..8; takes effect at the next SetTraceData of another size
    void SetTraceColor(platform::draw::COLORREF colour, int trace);
    void SetTraceData(const float* samples, int count, int trace);
    // The start of a trace's floats and their count; null and 0 for a trace
    // outside the traces.
    const float* GetTraceData(int trace, int& count) const;
    void SetXRange(float min, float max);
    void SetYRange(float min, float max);
    void AutoScale();
    // Has the options dialog rewrite its zoom text, when it exists.
    void RefreshOptions();
    // Repaints everything at the next opportunity.
    void Redraw();

    PlotOptions* Options() const { return options_.get(); }
    int TraceCount() const { return traceCount_; }
    float XAxisMin() const { return xAxisMin_; }
    float XAxisMax() const { return xAxisMax_; }
    int DragMode() const { return dragMode_; }
    // The plot area of the last paint.
    const PlotArea& Plot() const { return plot_; }

    float amplitudeScale = 1.0f;               // multiplies a spectrum's RMS and PSD
    PlotExtension* plotExtension = nullptr;    // drawn over the traces; not owned
    int drawingStyle = kPlotAuto;              // kPlotAuto, kPlotLines, kPlotBars, kPlotDots

    void OnSize(int type, int cx, int cy) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;
    void OnMouseMove(unsigned flags, platform::draw::Point p) override;
    void OnLButtonDown(unsigned flags, platform::draw::Point p) override;
    void OnLButtonUp(unsigned flags, platform::draw::Point p) override;
    void OnLButtonDblClk(unsigned flags, platform::draw::Point p) override;
    void OnRButtonDown(unsigned flags, platform::draw::Point p) override;
    void OnKillFocus() override;

private:
    void Render(bool textOnly);
    void DrawTextLines(platform::draw::DrawingContext& dc, const PlotArea& content, int axisX, int axisY);
    void DrawTraces(platform::draw::DrawingContext& dc, const PlotTraceScale& mapping);
    void DrawMarkers(platform::draw::DrawingContext& dc);
    void InvalidateUnlessDragging();
    void CancelDrag();
    void ShowBand();

    PlotSettings* settings_;
    std::uint8_t style_;
    bool xRangeSet_ = false;
    bool cursorSeen_ = false;
    PlotArea plot_;
    int cursorX_ = 0;
    int cursorY_ = 0;
    float xAxisMax_ = 10.0f;
    float xAxisMin_ = 0.0f;
    int dragMode_ = 0;
    platform::draw::Point dragStart_;
    platform::draw::Point dragCurrent_;
    int traceCount_ = 1;
    int samplesPerTrace_ = 0;
    std::vector<platform::draw::COLORREF> traceColors_;
    std::vector<float> buffer_;
    std::unique_ptr<PlotOptions> options_;
    std::optional<platform::draw::Font> font_;
    int fontHeight_ = 0;
    bool fullPending_ = true;
    bool textPending_ = false;
};

} // namespace vantu
