/*
 * Paints a small graph into the view's memory bitmap and turns mouse input into changes of the
 * owner's settings record. Data setters and mouse handlers mark a full or a text-only paint as
 * pending and invalidate the window; OnDraw then renders what is pending and lets the base class
 * show the bitmap. Render works out the plot area first, and later conversions between pixels and
 * values, those of the mouse handlers included, depend on it. While a drag is on, new samples are
 * stored but ask for no full paint until the button is released.
 */
#include "vantu/windows/CPlotWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/draw/SystemColours.h"
#include "vantu/windows/PlotExtension.h"
#include "vantu/windows/PlotOptions.h"

namespace vantu {

using namespace platform::draw;

namespace {

constexpr COLORREF kMarkerColour = RGB(0, 0x64, 0x64);
constexpr COLORREF kHatchColour = RGB(0x32, 0x32, 0);

PlotArea Shrunk(const PlotArea& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }
Rect ToRect(const PlotArea& r) { return {r.left, r.top, r.right, r.bottom}; }

// Lines through one trace, every sample that falls on a pixel column
// collapsed into one vertical stroke: a paint costs one pass over the
// visible samples and a few lines per column.
class ColumnStroke {
public:
    explicit ColumnStroke(DrawingContext& dc) : dc_(dc) {}
    // A sample in the current column only widens the low-high range. A new column flushes the old
    // one first, because Flush leaves the pen on the old column's last sample, where the joining
    // line has to start.
    void Add(int x, int y)
    {
        if (!started_) {
            dc_.MoveTo(x, y);
            Begin(x, y);
            started_ = true;
            return;
        }
        if (x == x_) {
            last_ = y;
            low_ = std::min(low_, y);
            high_ = std::max(high_, y);
            return;
        }
        Flush();
        dc_.LineTo(x, y);
        Begin(x, y);
    }
    // On entry the pen stands at first_. Samples 50, 20, 80, 60 in one column give strokes 50 to
    // 20, 20 to 80 and 80 to 60, so the pen ends on the last sample. A column with a single y
    // value draws nothing.
    void Flush()
    {
        if (!started_ || low_ >= high_) return;
        if (low_ < first_) {
            dc_.LineTo(x_, low_);
            dc_.LineTo(x_, high_);
        } else if (first_ < high_) {
            dc_.LineTo(x_, high_);
        }
        dc_.LineTo(x_, last_);
    }

private:
    void Begin(int x, int y)
    {
        x_ = x;
        first_ = last_ = low_ = high_ = y;
    }
    DrawingContext& dc_;
    bool started_ = false;
    int x_ = 0, first_ = 0, last_ = 0, low_ = 0, high_ = 0;
};

} // namespace

// The colour table has a slot for each possible trace, hidden except for the first, so a further
// trace shows only after SetTraceColor has given it a colour.
CPlotWnd::CPlotWnd(PlotSettings* settings, std::uint8_t style)
    : settings_(settings), style_(style), traceColors_(kPlotMaxTraces, kHidden)
{
    traceColors_[0] = RGB(255, 0, 0);
}

CPlotWnd::~CPlotWnd()
{
    options_.reset();  // the dialog goes before the window it belongs to
}

// The lower bound matters beyond drawing: GetTraceData divides by traceCount_.
void CPlotWnd::SetTraceCount(int n) { traceCount_ = std::clamp(n, 1, kPlotMaxTraces); }

void CPlotWnd::SetTraceColor(COLORREF colour, int trace)
{
    if (trace >= 0 && trace < kPlotMaxTraces) traceColors_[static_cast<std::size_t>(trace)] = colour;
}

void CPlotWnd::SetTraceData(const float* samples, int count, int trace)
{
    if (settings_ == nullptr) return;
    if (PlotStoreTrace(*settings_, buffer_, samplesPerTrace_, traceCount_, samples, count, trace) != TraceStore::Stored)
        return;
    if ((settings_->flags & PlotSettings::AutoScaleFlag) != 0)
        AutoScale();
    else
        InvalidateUnlessDragging();
}

// Traces lie one after another in the buffer: 3 traces of 100 samples are 300 floats, and trace 2
// starts at 200. The pointer leads into buffer_ itself, so it holds only until the buffer is
// reallocated.
const float* CPlotWnd::GetTraceData(int trace, int& count) const
{
    count = 0;
    if (trace < 0 || trace >= traceCount_ || buffer_.empty()) return nullptr;
    count = static_cast<int>(buffer_.size() / static_cast<std::size_t>(traceCount_));
    return buffer_.data() + static_cast<std::size_t>(trace) * static_cast<std::size_t>(count);
}

void CPlotWnd::SetXRange(float min, float max)
{
    const bool shift = settings_ != nullptr && (settings_->flags & PlotSettings::FftShift) != 0;
    if (!std::isfinite(min) || !std::isfinite(max) || !PlotXAxis(min, max, shift, xAxisMin_, xAxisMax_)) return;
    xRangeSet_ = true;
    InvalidateUnlessDragging();
}

// Writes to the shared settings and, unlike SetXRange, asks for no repaint. An empty or reversed
// range such as 5 to 5 is refused and the old limits stay.
void CPlotWnd::SetYRange(float min, float max)
{
    if (settings_ == nullptr || !std::isfinite(min) || !std::isfinite(max) || !(max > min)) return;
    settings_->yMin = min;
    settings_->yMax = max;
}

void CPlotWnd::AutoScale()
{
    if (settings_ != nullptr && !buffer_.empty()) {
        float low = 0, high = 0;
        if (PlotAutoScaleRange(buffer_, (settings_->flags & PlotSettings::DbScale) != 0, low, high)) {
            settings_->yMin = low;
            settings_->yMax = high;
            ++settings_->changeCount;
            RefreshOptions();
        }
    }
    InvalidateUnlessDragging();
}

void CPlotWnd::RefreshOptions()
{
    if (options_ != nullptr && options_->HasWindow()) options_->UpdateXRangeText();
}

void CPlotWnd::Redraw()
{
    // The flag decides what OnDraw renders; invalidating alone would only show the existing bitmap
    // again.
    fullPending_ = true;
    Invalidate(true);
}

void CPlotWnd::InvalidateUnlessDragging()
{
    if (dragMode_ == 0) Redraw();
}

void CPlotWnd::OnSize(int type, int cx, int cy)
{
    View::OnSize(type, cx, cy);
    fullPending_ = true;
}

void CPlotWnd::OnDraw(DrawingContext& dc)
{
    if (fullPending_ || textPending_) Render(!fullPending_);
    // Cleared after Render, because an AutoScale inside it can set fullPending_ again through
    // Redraw.
    fullPending_ = textPending_ = false;
    View::OnDraw(dc);
}

void CPlotWnd::Render(bool textOnly)
{
    Bitmap& surface = Surface();
    if (surface.IsNull()) return;
    if (!font_) font_ = Font("Arial", 14, FW_NORMAL);
    // Rescale is a one-shot request. It is served before the trace mapping is made, so the new
    // limits already hold for this paint, and then its flag is cleared.
    if (settings_ != nullptr && (settings_->flags & PlotSettings::Rescale) != 0) {
        AutoScale();
        settings_->flags &= ~static_cast<std::uint32_t>(PlotSettings::Rescale);
        ++settings_->changeCount;
    }
    DrawingContext dc(surface);
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    dc.SetBkColor(GetSysColor(COLOR_MENU));
    dc.SelectFont(*font_);
    fontHeight_ = dc.GetTextMetrics().height;
    const int width = surface.Width(), height = surface.Height();
    const std::uint32_t flags = settings_ != nullptr ? settings_->flags : 0;

    // With a 200 by 100 bitmap, a font height of 14 and both text lines on, content is {4, 4, 196,
    // 96}, reserved is 28, axisY is 66, axisX is 9 and the plot is {10, 4, 196, 65}. The text
    // lines then start at 68 and 82 and end at content.bottom.
    const PlotArea client{0, 0, width, height};
    const PlotArea inner = Shrunk(client, 2);
    const PlotArea content = Shrunk(inner, 2);
    const int reserved = ((flags & PlotSettings::XLineMask) != 0 ? fontHeight_ : 0) +
                         ((flags & PlotSettings::StatisticsMask) != 0 ? fontHeight_ : 0);
    const int axisY = content.bottom - reserved - 2;
    const int axisX = content.left + 5;
    plot_ = {axisX + 1, content.top, content.right, axisY - 1};

    if (textOnly) {
        // The strip starts one pixel below the axis and stays inside the inner frame, so neither
        // is erased and the traces above remain in the bitmap.
        dc.FillSolidRect(Rect{3, plot_.bottom + 2, width - 3, height - 3}, background);
        DrawTextLines(dc, content, axisX, axisY);
        return;
    }
    dc.FillSolidRect(ToRect(client), background);
    const Brush black = Brush::Solid(RGB(0, 0, 0));
    dc.FrameRect(ToRect(client), black);
    dc.FrameRect(ToRect(inner), black);
    dc.SelectPen(Pen(PS_SOLID, 1, RGB(0, 0, 0)));
    dc.MoveTo(axisX, content.top);
    dc.LineTo(axisX, axisY);
    dc.LineTo(content.right, axisY);
    DrawTextLines(dc, content, axisX, axisY);
    // DrawTraces and DrawMarkers use settings_ without a check; with no settings the picture is
    // just frames and axes.
    if (settings_ == nullptr) return;
    const PlotTraceScale mapping = PlotTraceMapping(*settings_, plot_.Height());
    DrawTraces(dc, mapping);
    DrawMarkers(dc);
    if (plotExtension != nullptr)
        plotExtension->DrawOverlay(dc, axisX, content.top, content.right, axisY, mapping.s, mapping.o);
}

void CPlotWnd::DrawTextLines(DrawingContext& dc, const PlotArea& content, int axisX, int axisY)
{
    if (settings_ == nullptr) return;
    const PlotSettings& s = *settings_;
    const int y = axisY + 2;
    const bool xLine = (s.flags & PlotSettings::XLineMask) != 0;
    dc.SetTextColor(RGB(0, 0, 0));
    if (xLine && xRangeSet_) {
        if ((s.flags & PlotSettings::XMinMax) != 0) {
            // The end values are converted back from the plot's pixel edges, and both share one
            // format chosen from the pair.
            const float a = PlotXToValue(s, plot_, buffer_.size(), xAxisMin_, xAxisMax_, plot_.left);
            const float b = PlotXToValue(s, plot_, buffer_.size(), xAxisMin_, xAxisMax_, plot_.right);
            const std::string format = PlotXFormat(a, b);
            dc.SetTextAlign(TA_LEFT | TA_TOP);
            dc.TextOut(axisX, y, PlotXText(format, a));
            dc.SetTextAlign(TA_RIGHT | TA_TOP);
            dc.TextOut(content.right, y, PlotXText(format, b));
        }
        if ((s.flags & PlotSettings::Cursor) != 0 && cursorSeen_) {
            char text[96];
            std::snprintf(text, sizeof text, "Cursor = (%3.3f, %3.2f)",
                          PlotXToValue(s, plot_, buffer_.size(), xAxisMin_, xAxisMax_, cursorX_),
                          PlotYToValue(s, plot_, cursorY_));
            dc.SetTextAlign(TA_CENTER | TA_TOP);
            dc.TextOut((content.left + content.right) / 2, y, text);
        }
    }
    if ((s.flags & PlotSettings::StatisticsMask) != 0) {
        PlotStatistics st;
        // The first trace lies at the front of the buffer, so its statistics need only the first
        // samplesPerTrace_ floats; the minimum keeps the count within the buffer.
        const int n = std::min<int>(samplesPerTrace_, static_cast<int>(buffer_.size()));
        if (PlotComputeStatistics(s, buffer_.data(), n, st)) {
            dc.SetTextAlign(TA_CENTER | TA_TOP);
            dc.TextOut((content.left + content.right) / 2, y + (xLine ? fontHeight_ : 0),
                       PlotStatisticsText(s, st, style_, amplitudeScale));
        }
    }
    dc.SetTextAlign(TA_LEFT | TA_TOP);
}

void CPlotWnd::DrawTraces(DrawingContext& dc, const PlotTraceScale& mapping)
{
    const int n = samplesPerTrace_;
    if (n <= 1) return;
    int i0 = 0, i1 = 0;
    PlotVisibleIndexes(*settings_, n, i0, i1);
    const int style = PlotChooseStyle(drawingStyle, i0, i1, traceCount_);
    const bool db = (settings_->flags & PlotSettings::DbScale) != 0;
    const long long width = plot_.Width(), span = i1 - i0;
    const Brush hatch = Brush::Hatch(HS_DIAGCROSS, kHatchColour);
    for (int t = 0; t < traceCount_; ++t) {
        const COLORREF colour = traceColors_[static_cast<std::size_t>(t)];
        if (colour == kHidden) continue;
        const std::size_t base = static_cast<std::size_t>(t) * static_cast<std::size_t>(n);
        dc.SelectPen(Pen(PS_SOLID, 1, colour));
        ColumnStroke stroke(dc);
        int px = 0, py = 0;
        for (int i = i0; i <= i1; ++i) {
            const std::size_t at = base + static_cast<std::size_t>(i);
            // An index beyond the trace reads as 0 instead of running into the next trace, which
            // follows directly in the buffer.
            const float v = i < n && at < buffer_.size() ? PlotShown(buffer_[at], db) : 0.0f;
            // The product is taken in 64 bits, since many samples times a wide plot can pass the
            // int range. With a width of 500 and a span of 1000, two neighbouring samples share
            // each column.
            const int x = plot_.left + static_cast<int>((i - i0) * width / span);
            const int y = mapping.Y(v, plot_);
            if (style == kPlotLines) {
                stroke.Add(x, y);
            } else if (style == kPlotBars) {
                // A bar runs from the previous sample's x to this one's at the previous sample's
                // height. The first index therefore only sets px and py, and the last supplies
                // only a right edge.
                if (i > i0) {
                    dc.MoveTo(px, plot_.bottom);
                    dc.LineTo(px, py);
                    dc.LineTo(x, py);
                    dc.LineTo(x, plot_.bottom);
                    if (x - px > 3 && plot_.bottom - py > 3) dc.FillRect(Rect{px + 1, py + 1, x, plot_.bottom}, hatch);
                }
                px = x;
                py = y;
            } else {
                dc.FillSolidRect(Rect{x - 1, y - 1, x + 2, y + 2}, colour);
            }
        }
        // The last column is still pending after the loop. The other styles never start the
        // stroke, so nothing is drawn for them here.
        stroke.Flush();
    }
}

void CPlotWnd::DrawMarkers(DrawingContext& dc)
{
    const PlotSettings& s = *settings_;
    if ((s.flags & PlotSettings::HorizontalMarkers) == 0) return;
    dc.SelectPen(Pen(PS_DOT, 1, kMarkerColour));
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    const int left = plot_.left;
    for (int k = 0; k < 2; ++k) {
        const float v = k == 0 ? s.marker1 : s.marker2;
        if (k == 1 && s.marker2 == s.marker1) break;
        const int y = PlotValueToY(s, plot_, v);
        // A marker inside the plot gets a line across it and its value as text; one outside keeps
        // only the short tick left of the axis.
        if (plot_.top < y && y < plot_.bottom) {
            dc.MoveTo(plot_.right, y);
            dc.LineTo(left - 6, y);
            char text[48];
            std::snprintf(text, sizeof text, "%5.2f", v);
            dc.TextOut(left + 2, y, text);
        } else {
            dc.MoveTo(left, y);
            dc.LineTo(left - 6, y);
        }
        // The slanted side of the handle points up, or down when the top is near: with top 4, y 30
        // leads to 24, but y 8 leads to 14.
        dc.MoveTo(left - 6, y);
        dc.LineTo(left, y - plot_.top < 6 ? y + 6 : y - 6);
    }
}

void CPlotWnd::ShowBand()
{
    // The corners are sorted so that a drag up or to the left works too: from (80, 60) to (30, 90)
    // gives {30, 60, 80, 90}.
    SetRubberBand(Rect{std::min(dragStart_.x, dragCurrent_.x), std::min(dragStart_.y, dragCurrent_.y),
                       std::max(dragStart_.x, dragCurrent_.x), std::max(dragStart_.y, dragCurrent_.y)});
}

void CPlotWnd::CancelDrag()
{
    if (dragMode_ != 0) SetRubberBand(std::nullopt);
    dragMode_ = 0;
    dragStart_ = {};
}

void CPlotWnd::OnMouseMove(unsigned, Point p)
{
    if (dragMode_ != 0) {
        dragCurrent_ = p;
        ShowBand();
    } else {
        cursorSeen_ = true;
    }
    cursorX_ = p.x;
    cursorY_ = p.y;
    textPending_ = true;
    Invalidate(false);
}

void CPlotWnd::OnLButtonDown(unsigned, Point p)
{
    // Mode 0 ignores the press, 2 and 3 move a marker, and another mode drags a zoom rectangle.
    // Without settings a band can still be drawn, but its release changes nothing.
    const int mode = settings_ != nullptr ? PlotPressMode(*settings_, plot_, p.x, p.y) : 1;
    if (mode == 0) return;
    dragMode_ = mode;
    dragStart_ = dragCurrent_ = p;
}

void CPlotWnd::OnLButtonUp(unsigned, Point p)
{
    if (dragMode_ != 0) {
        SetRubberBand(std::nullopt);
        dragCurrent_ = p;
        const PlotArea r{std::min(dragStart_.x, p.x), std::min(dragStart_.y, p.y), std::max(dragStart_.x, p.x),
                         std::max(dragStart_.y, p.y)};
        dragStart_ = {};
        if (settings_ != nullptr) {
            // A marker takes its new value only here, from the release height; moving the mouse
            // just shows the band.
            if (dragMode_ == 2 || dragMode_ == 3) {
                (dragMode_ == 2 ? settings_->marker1 : settings_->marker2) = PlotYToValue(*settings_, plot_, p.y);
                ++settings_->changeCount;
            } else if (PlotZoomToRectangle(*settings_, plot_, r)) {
                ++settings_->changeCount;
                RefreshOptions();
            }
        }
    }
    dragMode_ = 0;
    // Asked for even when nothing changed, so that samples held back during the drag come into
    // view.
    Redraw();
}

void CPlotWnd::OnLButtonDblClk(unsigned, Point)
{
    // A double click during a drag abandons it and leaves the zoom alone.
    if (dragMode_ != 0) {
        CancelDrag();
        return;
    }
    if (settings_ == nullptr) return;
    PlotZoomOut(*settings_);
    ++settings_->changeCount;
    Redraw();
    RefreshOptions();
}

void CPlotWnd::OnRButtonDown(unsigned, Point)
{
    // Made at the first right click and kept. Its callback captures this window, so the dialog
    // must not outlive it; the destructor resets it first.
    if (options_ == nullptr) {
        options_ = std::make_unique<PlotOptions>();
        options_->settings = settings_;
        options_->repaintGraph = [this] { Redraw(); };
        options_->Create(this);
    }
    options_->ShowWindow(platform::ui::SW_SHOW);
}

void CPlotWnd::OnKillFocus() { CancelDrag(); }

} // namespace vantu
