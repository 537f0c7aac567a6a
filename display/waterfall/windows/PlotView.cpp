/*
 * Draws a strip chart of pitch, roll and reflection coefficient with the newest ping at the right
 * edge, and offers a second view whose graph comes wholly from an extension. The chart lives on an
 * off-screen surface: Redraw builds it anew, while OnUpdate shifts it left and draws only the
 * columns of new pings. Both go through DrawColumn, where an extension, when set, replaces the
 * curves. The drawn count ties the surface to the cache and tells OnUpdate how many pings it
 * lacks.
 */
#include "display/waterfall/windows/PlotView.h"

#include "core/LittleEndian.h"
#include "display/waterfall/SonarDataCache.h"
#include "display/waterfall/WaterfallExtension.h"
#include "display/waterfall/WaterfallPlot.h"
#include "display/waterfall/windows/CWaterfallView.h"
#include "platform/draw/DrawingContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vantu {

using namespace platform::draw;

namespace {

// Byte offsets into a line's header, read as little-endian: a 32-bit value at 8 and signed 16-bit
// values at 174 and 176, so the header must hold at least 178 bytes.
constexpr std::size_t PingNumberAt = 8;
constexpr std::size_t PitchAt = 174;
constexpr std::size_t RollAt = 176;
constexpr int TickLength = 5;

} // namespace

std::int64_t PlotZoomMultiple(int level)
{
    // Clamped before std::abs, which has no defined result for the smallest int. The steps run 1,
    // 2, 5, 10, 20: level 4 has remainder 1 and quotient 1, hence 2 x 10 = 20, and level -4 gives
    // the same multiple.
    const int a = std::min(std::abs(std::clamp(level, -PlotView::MaxLevel, PlotView::MaxLevel)), PlotView::MaxLevel);
    if (a >= 30)
        return 1000000000;
    static constexpr std::int64_t Steps[3] = {1, 2, 5};
    std::int64_t m = Steps[a % 3];
    for (int i = 0; i < a / 3; ++i)
        m *= 10;
    return m;
}

double PlotZoomFactor(int level)
{
    const double m = static_cast<double>(PlotZoomMultiple(level));
    // Negative levels shrink the curves by the same multiple, so level -4 gives 0.05 and
    // PlotZoomText shows it as "/ 20".
    return level >= 0 ? m : 1.0 / m;
}

std::string PlotZoomText(int level)
{
    char text[32];
    std::snprintf(text, sizeof text, level >= 0 ? "X %lld" : "/ %lld", static_cast<long long>(PlotZoomMultiple(level)));
    return text;
}

int PlotAttitudeRow(int raw, double factor, int mid, int half)
{
    const int limit = std::max(mid - 1, 0);
    // The raw value spans 180 degrees per 32768, and half the chart stands for 5 degrees at factor
    // 1. With raw 512 (2.8125 degrees) and mid and half both 100, the offset is 56 and the row 44,
    // so positive angles go up. Larger angles stay at the limit, here rows 1 and 199.
    const int v = std::clamp(TruncToInt(factor * raw * half * 180.0 / 32768.0 / 5.0), -limit, limit);
    return mid - v;
}

int PlotReflectionRow(float rc, int top, int half, int height)
{
    // Zero lies at the top and -20 at twice half, whatever the zoom level: with half 100, a value
    // of -5 falls 50 rows down. Positive values stay on the top row and those below -20 on the
    // last.
    return top + std::clamp(TruncToInt(half * (rc / -20.0 * 2.0)), 0, std::max(height - 1, 0));
}

std::optional<std::string> PlotReadout(const SonarDataCache* cache, int plotRight, int traceZoomFactor, Point p,
                                       int rcWidth, int rcDecimals)
{
    // Column 0 is the newest, at the plot's last pixel.
    const int column = plotRight - 1 - p.x;
    // Right of the plot there is nothing to read out, which differs from a column inside it that
    // has no ping: that one gets the "No Data" text.
    if (column < 0)
        return std::nullopt;
    const SonarDataCacheElement* line = cache ? cache->GetRecent(column / std::max(traceZoomFactor, 1)) : nullptr;
    if (!line)
        return std::string("No Data At Cursor");
    char text[128];
    std::snprintf(text, sizeof text, "Ping %d Pitch %7.2f Roll %7.2f RC %*.*f",
                  static_cast<int>(nerivade::LeRead32(line->header, PingNumberAt)),
                  nerivade::LeReadI16(line->header, PitchAt) * 180.0 / 32768.0,
                  nerivade::LeReadI16(line->header, RollAt) * 180.0 / 32768.0, std::clamp(rcWidth, 0, 20),
                  std::clamp(rcDecimals, 0, 10), static_cast<double>(line->reflectionCoefficient));
    return std::string(text);
}

PlotView::PlotView(int display, WaterfallViewHost& host)
    : display_(std::clamp(display, 0, DisplaysManager::Displays - 1)), host_(host)
{
    copy_.ChangeCount = -1;
}

void PlotView::SetWaterfallExtension(WaterfallExtension* hook)
{
    hook_ = hook;
    Redraw();
}

SonarDataCache* PlotView::Cache() const
{
    auto* doc = dynamic_cast<CWaterfallDoc*>(GetDocument());
    return doc ? doc->GetDisplayCache(display_) : nullptr;
}

Rect PlotView::PlotRect() const
{
    const Rect client = GetClientRect();
    return Rect{0, 0, std::max(client.right - WaterfallPlot::SharedPanelWidth(), 0), client.bottom};
}

int PlotView::ZoomFactorOfRecord()
{
    // Also refreshes copy_, from which DrawColumn takes its zoom factor without asking the host,
    // so this has to run before columns are drawn.
    host_.CopyRecordIfChanged(copy_, display_);
    return std::max(copy_.TraceZoomFactor, 1);
}

void PlotView::DrawGrid(DrawingContext& dc, int left, int right)
{
    const Rect plot = PlotRect();
    const int mid = (plot.top + plot.bottom) / 2;
    const int half = plot.bottom - mid;
    dc.SelectPen(Pen(PS_SOLID, 1, GridColour));
    // The lines stand a fifth of half apart, which is one degree at zoom level 0, and the chart's
    // edges get none. Multiplying before dividing keeps rounding errors from adding up.
    for (int k = -4; k <= 4; ++k) {
        const int y = mid + k * half / 5;
        dc.MoveTo(left, y);
        dc.LineTo(right, y);
    }
}

bool PlotView::DrawColumn(DrawingContext& dc, const SonarDataCache& cache, int a)
{
    const Rect plot = PlotRect();
    const int x = plot.right - a - 1;
    const int zoomFactor = std::max(copy_.TraceZoomFactor, 1);
    const SonarDataCacheElement* now = cache.GetRecent(a / zoomFactor);
    // A false result ends the callers' loops at the first column without a ping or left of the
    // plot.
    if (!now || x < plot.left)
        return false;
    // Within a widened ping this is the same line, which gives a flat stretch. At a zoom factor of
    // 4, column 3 still shows ping 0 but looks back to ping 1, so the step between them is joined
    // there.
    const SonarDataCacheElement* before = cache.GetRecent((a + 1) / zoomFactor);
    const int mid = (plot.top + plot.bottom) / 2;
    const int half = plot.bottom - mid;
    const double f = PlotZoomFactor(level_);
    if (hook_) {
        // The extension gets the age in pings, not in columns, and its rows count from the plot's
        // top. Its first zero result ends the column's points, and the settings' own curves are
        // not drawn.
        for (int i = 0; i < OverlayPoints; ++i) {
            int colour = 0, y = 0;
            if (hook_->GetOverlayValue(i, a / zoomFactor, half, static_cast<float>(f), colour, y, this) == 0)
                break;
            if (y >= 0 && y < 2 * half) {
                dc.SetPixel(x, plot.top + y, static_cast<COLORREF>(colour));
                dc.SetPixel(x, plot.top + y + 1, static_cast<COLORREF>(colour));
            }
        }
        return true;
    }
    const auto curve = [&](COLORREF colour, auto rowOf) {
        if (colour == 0)
            return;
        const int y = rowOf(*now);
        // The oldest ping has nothing to join to and shows as a single pixel.
        if (before) {
            dc.SelectPen(Pen(PS_SOLID, 1, colour));
            dc.MoveTo(x - 1, rowOf(*before));
            dc.LineTo(x, y);
        }
        dc.SetPixel(x, y, colour);
    };
    const DisplayPaneSettings g = host_.PaneSettings();
    curve(g.Pitch, [&](const SonarDataCacheElement& l) {
        return PlotAttitudeRow(nerivade::LeReadI16(l.header, PitchAt), f, mid, half);
    });
    curve(g.Roll, [&](const SonarDataCacheElement& l) {
        return PlotAttitudeRow(nerivade::LeReadI16(l.header, RollAt), f, mid, half);
    });
    curve(g.ReflectionCoefficient, [&](const SonarDataCacheElement& l) {
        return PlotReflectionRow(l.reflectionCoefficient, plot.top, half, plot.Height());
    });
    return true;
}

void PlotView::Redraw()
{
    Bitmap& surface = Surface();
    if (surface.IsNull())
        return;
    panelWidth_ = WaterfallPlot::SharedPanelWidth();
    ZoomFactorOfRecord();
    DrawingContext dc(surface);
    const Rect client = GetClientRect();
    const Rect plot = PlotRect();
    const int mid = (plot.top + plot.bottom) / 2;
    const int half = plot.bottom - mid;
    dc.FillSolidRect(client, RGB(255, 255, 255));
    DrawGrid(dc, plot.left, plot.right);
    dc.SelectPen(Pen());
    dc.MoveTo(plot.right, plot.top);
    dc.LineTo(plot.right, plot.bottom);
    for (int k = -4; k <= 4; ++k) {
        const int y = mid + k * half / 5;
        dc.MoveTo(plot.right, y);
        dc.LineTo(plot.right + TickLength, y);
    }
    SonarDataCache* cache = Cache();
    if (cache)
        for (int a = 0; a < plot.Width() && DrawColumn(dc, *cache, a); ++a) {
        }
    // Remembered so that OnUpdate can tell how many pings were added since this drawing.
    drawnCount_ = cache ? cache->GetAddCount() : 0;

    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.TextOut(plot.right + 5, mid - 8, PlotZoomText(level_));
    // A plus over a minus.
    const int left = plot.right + 8;
    const int right = plot.right + panelWidth_ - 2;
    const Brush grey = Brush::Solid(static_cast<COLORREF>(ButtonColour));
    dc.SelectPen(Pen());
    const Rect buttons[2] = {Rect{left, plot.top + 2, right, mid - 10}, Rect{left, mid + 10, right, plot.bottom - 2}};
    for (int i = 0; i < 2; ++i) {
        Rect r = buttons[i];
        r = Rect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        // A low chart or narrow panel leaves no room for the button, which is then left out; the
        // click areas do not depend on it.
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        dc.FrameRect(r, grey);
        r = Rect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        dc.FillRect(r, grey);
        const int cy = (r.top + r.bottom) / 2;
        dc.MoveTo(r.left + 4, cy);
        dc.LineTo(r.right - 4, cy);
        if (i == 0) {
            const int cx = (r.left + r.right) / 2;
            dc.MoveTo(cx, r.top + 4);
            dc.LineTo(cx, r.bottom - 4);
        }
    }
    MarkChanged();
    Invalidate(false);
}

void PlotView::OnInitialUpdate()
{
    View::OnInitialUpdate();
    ready_ = true;
    Redraw();
}

void PlotView::OnSize(int type, int cx, int cy)
{
    View::OnSize(type, cx, cy);
    Redraw();
}

void PlotView::OnUpdate(platform::ui::View*, std::intptr_t, void*)
{
    if (!ready_ || Surface().IsNull())
        return;
    SonarDataCache* cache = Cache();
    if (!cache)
        return;
    const int zoomFactor = ZoomFactorOfRecord();
    const Rect plot = PlotRect();
    // The difference is taken in 64 bits so that it cannot overflow. A negative one means the
    // count went back, and one that fills the plot leaves no old column to keep; either way the
    // chart is drawn anew.
    const std::int64_t lines = std::int64_t{cache->GetAddCount()} - drawnCount_;
    if (panelWidth_ != WaterfallPlot::SharedPanelWidth() || lines < 0 || lines * zoomFactor >= plot.Width()) {
        Redraw();
        return;
    }
    if (lines == 0)
        return;
    // The chart moves left by the new pings' columns; only those are drawn.
    const int shift = static_cast<int>(lines) * zoomFactor;
    DrawingContext dc(Surface());
    // Three new pings at a zoom factor of 4 move the chart 12 columns. The strip this frees is
    // whitened and gets its grid first, so that the curves lie on top.
    dc.ScrollRect(plot, -shift, 0);
    dc.FillSolidRect(Rect{plot.right - shift, plot.top, plot.right, plot.bottom}, RGB(255, 255, 255));
    DrawGrid(dc, plot.right - shift, plot.right);
    // The last column drawn here looks back to the ping that was newest before, so the new curves
    // join on to the old ones.
    for (int a = 0; a < shift && DrawColumn(dc, *cache, a); ++a) {
    }
    drawnCount_ = cache->GetAddCount();
    MarkChanged();
    Invalidate(false);
}

void PlotView::OnLButtonDown(unsigned, Point p)
{
    const Rect plot = PlotRect();
    if (p.x <= plot.right)
        return;
    const int mid = (plot.top + plot.bottom) / 2;
    // Clicks count over the whole upper or lower half of the panel, apart from a narrow band
    // around the middle. The two tests keep the level between -MaxLevel and MaxLevel.
    if (p.y < mid - 2 && level_ < MaxLevel)
        ++level_;
    else if (p.y > mid + 2 && level_ >= -(MaxLevel - 1))
        --level_;
    Redraw();
}

void PlotView::OnMouseMove(unsigned, Point p)
{
    SonarDataCache* cache = Cache();
    const int zoomFactor = ZoomFactorOfRecord();
    const std::optional<std::string> text = PlotReadout(cache, PlotRect().right, zoomFactor, p,
                                                        host_.PlotReflectionWidth(), host_.PlotReflectionDecimals());
    if (!text)
        return;
    // Cannot be negative, since PlotReadout has returned no text for points right of the plot.
    const int age = (PlotRect().right - 1 - p.x) / zoomFactor;
    if (hook_ && cache && cache->GetRecent(age))
        if (std::optional<std::string> more = hook_->GetReadoutText(age, 0, this, display_))
            host_.ShowStatusText(*more);
    host_.ShowReadout(*text);
}

XYPlotView::XYPlotView(int display) : display_(std::clamp(display, 0, DisplaysManager::Displays - 1)) {}

void XYPlotView::SetWaterfallExtension(WaterfallExtension* hook)
{
    hook_ = hook;
    Invalidate(true);
}

void XYPlotView::OnSize(int type, int cx, int cy)
{
    View::OnSize(type, cx, cy);
    DrawingContext dc(Surface());
    dc.FillSolidRect(Rect{0, 0, cx, cy}, RGB(255, 255, 255));
}

void XYPlotView::OnDraw(DrawingContext& dc)
{
    // The base class draws first, so that the extension's graph comes out on top.
    View::OnDraw(dc);
    if (hook_)
        hook_->DrawGraph(dc, this);
}

} // namespace vantu
