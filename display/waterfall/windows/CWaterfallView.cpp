/*
 * Shows one display's sonar lines as an image beside a range scale, and keeps zoom, offset,
 * colours and scroll bar in step with the display's record. A document update hands new lines to
 * the plot, while a full repaint proceeds in timed bursts from OnTimer. RefreshSettings compares
 * the stored record with the view's copy and starts such a repaint when the picture would change.
 * OnDraw only copies the plot's image and draws the scale, so a change to the plot has to
 * invalidate the window.
 */
#include "display/waterfall/windows/CWaterfallView.h"

#include "display/waterfall/SonarDataCache.h"
#include "display/waterfall/WaterfallExtension.h"
#include "platform/clock/Clock.h"
#include "platform/draw/DrawingContext.h"
#include "platform/process/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantu {

using namespace platform::draw;

CWaterfallDoc::CWaterfallDoc(DisplaysManager& manager, const std::string& title) : caches_(manager)
{
    SetTitle(title);
}

std::string WaterfallUnitLabel(const std::string& unit, int display, int channel, bool dual)
{
    char text[64];
    // The XOR with 1 pairs channels 0-1, 2-3 and so on: display 1 with channel 2 gives " D1:C2-3"
    // when dual, and " D1:C2" otherwise.
    if (dual)
        std::snprintf(text, sizeof text, " D%d:C%d-%d", display, channel, channel ^ 1);
    else
        std::snprintf(text, sizeof text, " D%d:C%d", display, channel);
    return unit + text;
}

platform::ui::ScrollInfo WaterfallScrollInfo(const SonarDataCacheElement* newest, const WaterfallRecord& record,
                                             int firstSample, int plotHeight,
                                             const std::function<int(const WaterfallRecord&, double)>& toSample)
{
    const double zoom = record.Zoom > 0 ? record.Zoom : 1.0;
    const auto pixels = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), 0.0, 2e9)); };
    platform::ui::ScrollInfo info;
    info.nMin = 0;
    if (newest) {
        // For example, a newest line of 2000 samples at zoom 0.5, with first sample 100 and a plot
        // 600 high, gives a maximum of 1000, position 50 and page 600.
        double samples = newest->length;
        if (!newest->dual && record.MaxDepth >= 1)
            samples = toSample ? toSample(record, record.MaxDepth) : record.MaxDepth;
        info.nMax = pixels(samples * zoom);
        info.nPos = pixels(firstSample * zoom);
        const int page = pixels(plotHeight / zoom * zoom);
        info.nPage = static_cast<unsigned>(page);
        // A line shorter than the page still gets a range: 800 samples at zoom 0.5 make 400
        // pixels, so the maximum becomes 601 for a page of 600.
        if (info.nMax < page)
            info.nMax = page + 1;
    } else {
        info.nMax = pixels(zoom * 100);
        info.nPos = 0;
        info.nPage = static_cast<unsigned>(pixels(zoom * 10));
    }
    return info;
}

std::optional<int> WaterfallScrollTo(const platform::ui::ScrollInfo& info, int code, int thumb)
{
    // The unsigned page is capped at 2^30 so that it fits an int. With a page of 600 a line step
    // is 150; the result may lie outside the range, so the caller has to bound it.
    const int page = static_cast<int>(std::min<unsigned>(info.nPage, 1u << 30));
    switch (code) {
    case platform::ui::SB_LINEUP:
        return info.nPos - page / 4;
    case platform::ui::SB_LINEDOWN:
        return info.nPos + page / 4;
    case platform::ui::SB_PAGEUP:
        return info.nPos - page;
    case platform::ui::SB_PAGEDOWN:
        return info.nPos + page;
    case platform::ui::SB_THUMBTRACK:
    case platform::ui::SB_THUMBPOSITION:
        return thumb;
    default:
        return std::nullopt;
    }
}

CWaterfallView::CWaterfallView(int display, WaterfallViewHost& host)
    : display_(std::clamp(display, 0, DisplaysManager::Displays - 1)), host_(host)
{
    // A count of -1 marks the copy as not yet taken, so that the host's comparison of change
    // counts finds a difference at first.
    copy_.ChangeCount = -1;
    plot_.SetUserUnitsToSample([this](const WaterfallRecord& r, double v) { return host_.UserUnitsToSample(r, v); });
    plot_.SetOwner(this, display_);
    OnCommand(ZoomInCommand, [this] { ZoomBy(2.0); });
    OnCommand(ZoomOutCommand, [this] { ZoomBy(0.5); });
    OnCommand(ZoomNothingCommand, [] {});
    OnUpdateCommand(ZoomInCommand, [](platform::ui::CmdUI& ui) { ui.Enable(true); });
    OnUpdateCommand(ZoomOutCommand, [](platform::ui::CmdUI& ui) { ui.Enable(true); });
}

SonarDataCache* CWaterfallView::Cache() const
{
    auto* doc = dynamic_cast<CWaterfallDoc*>(GetDocument());
    return doc ? doc->GetDisplayCache(display_) : nullptr;
}

Rect CWaterfallView::ScalePanel() const
{
    const Rect client = GetClientRect();
    return Rect{plot_.Width(), 0, std::max(client.right, plot_.Width()), client.bottom};
}

int CWaterfallView::ScrollPosition() const
{
    return static_cast<int>(std::clamp(std::trunc(plot_.Offset() * plot_.Zoom()), 0.0, 2e9));
}

namespace {

// The fields of a display record that change what the waterfall already shows.
bool DrawnAlike(const WaterfallRecord& a, const WaterfallRecord& b)
{
    return a.Zoom == b.Zoom && a.TraceZoomFactor == b.TraceZoomFactor && a.ZoomAverage == b.ZoomAverage
        && a.SampleRate == b.SampleRate && a.MaxDepth == b.MaxDepth && a.PalInvert == b.PalInvert
        && a.EventMarkWidth == b.EventMarkWidth && a.HeaveSource == b.HeaveSource && a.Pal == b.Pal
        && a.DepthGridMetres == b.DepthGridMetres && a.DistanceGridMetres == b.DistanceGridMetres;
}

} // namespace

bool CWaterfallView::RefreshSettings()
{
    // Kept because CopyRecordIfChanged overwrites copy_. The host is asked for colours, unit label
    // and scale only once the record has changed.
    const WaterfallRecord before = copy_;
    if (!host_.CopyRecordIfChanged(copy_, display_))
        return false;
    plot_.SetRecord(copy_);
    bool redraw = !DrawnAlike(before, copy_);
    // The |= form runs the setter even when a redraw is already certain, which a short-circuiting
    // || would skip. SetZoom also replaces a zoom that ZoomBy had set in this view alone.
    redraw |= plot_.SetZoom(copy_.Zoom);
    const WaterfallColours colours = host_.Colours();
    redraw |= !(colours == plot_.Colours());
    plot_.SetColours(colours);
    redraw |= plot_.SetUnitLabel(WaterfallUnitLabel(host_.UnitLabel(), display_, copy_.Channel, copy_.DualChannel != 0));
    redraw |= plot_.SetScale(host_.SampleToUserUnits(copy_, 1));
    Relayout();
    if (redraw)
        StartRepaint();
    UpdateScrollBar();
    return true;
}

void CWaterfallView::Relayout()
{
    const Rect client = GetClientRect();
    DrawingContext dc;
    panelWidth_ = plot_.LayoutScale(dc).panelWidth;
    const int width = std::max(client.Width() - panelWidth_, 0);
    if (width != plot_.Width() || client.Height() != plot_.Height()) {
        plot_.Resize(width, client.Height());
        StartRepaint();
    }
}

void CWaterfallView::StartRepaint()
{
    plot_.BeginRepaint();
    RunRepaintTimer();
}

void CWaterfallView::RunRepaintTimer()
{
    // A repaint restarted between bursts keeps the timer it has. Without a window the flag stays
    // false, so a later call can still start the timer.
    if (!timerRunning_ && HasWindow()) {
        SetTimer(RepaintTimer, RepaintMs);
        timerRunning_ = true;
    }
    Invalidate(false);
}

void CWaterfallView::UpdateScrollBar()
{
    if (!HasWindow())
        return;
    SonarDataCache* cache = Cache();
    SetScrollInfo(platform::ui::SB_VERT,
                  WaterfallScrollInfo(cache ? cache->GetRecent(0) : nullptr, copy_, plot_.Offset(), plot_.Height(),
                                      [this](const WaterfallRecord& r, double v) { return host_.UserUnitsToSample(r, v); }));
    ShowScrollBar(platform::ui::SB_VERT, true);
}

void CWaterfallView::OnVScroll(int code, int pos)
{
    const std::optional<int> to = WaterfallScrollTo(GetScrollInfo(platform::ui::SB_VERT), code, pos);
    if (!to)
        return;
    // The request may lie outside the range, such as position 100 less a line step of 150, so the
    // position is read back from the bar and bounded again before use.
    SetScrollPos(platform::ui::SB_VERT, *to);
    const double zoom = copy_.Zoom > 0 ? copy_.Zoom : 1.0;
    const double first = std::trunc(GetScrollPos(platform::ui::SB_VERT) / zoom);
    if (plot_.SetOffset(static_cast<int>(std::clamp(first, 0.0, 2e9))))
        StartRepaint();
}

void CWaterfallView::ZoomBy(double factor)
{
    // Changes this view's plot only; unlike ZoomToSelection it stores nothing in the record, so
    // the next record change brings the record's zoom back.
    if (plot_.SetZoom(plot_.Zoom() * factor)) {
        Relayout();
        StartRepaint();
        UpdateScrollBar();
    }
}

void CWaterfallView::ZoomToSelection(const RangeSelection& selection)
{
    // An empty range would divide by zero below. Otherwise samples 100 to 400 over a plot 600 high
    // give zoom 2, within the plot's limits.
    if (selection.firstSample >= selection.lastSample)
        return;
    plot_.SetOffset(selection.firstSample);
    const double z = std::clamp(static_cast<double>(selection.plotHeight) / (selection.lastSample - selection.firstSample),
                                WaterfallPlot::MinZoom, WaterfallPlot::MaxZoom);
    // The plot takes the zoom that StoreZoom returns, not the one asked for, so that the view
    // agrees with the quantised value in the record.
    plot_.SetZoom(host_.StoreZoom(display_, z));
    Relayout();
    StartRepaint();
    UpdateScrollBar();
}

void CWaterfallView::OnInitialUpdate()
{
    View::OnInitialUpdate();
    plot_.SetScale(0.03);
    plot_.SetUnitLabel("ms");
    ready_ = true;
    RefreshSettings();
    Relayout();
}

void CWaterfallView::OnUpdate(platform::ui::View*, std::intptr_t, void*)
{
    if (!ready_)
        return;
    SonarDataCache* cache = Cache();
    if (!cache)
        return;
    // The panel width is shared between plots and may have changed since this view's layout; the
    // plot needs its new size before it takes new lines.
    if (panelWidth_ != WaterfallPlot::SharedPanelWidth())
        Relayout();
    plot_.Update(*cache);
    if (plot_.Repainting())
        RunRepaintTimer();
    UpdateScrollBar();
    RefreshSettings();
    Invalidate(false);
}

void CWaterfallView::OnTimer(unsigned id)
{
    if (id != RepaintTimer)
        return;
    TimerReentry::Guard guard(TimerReentry::Program());
    if (!guard.Entered())
        return;
    try {
        if (SonarDataCache* cache = Cache()) {
            const std::uint64_t start = platform::clock::TickCount64();
            // The callback returns true to end the burst, after 50 ms or when the clock reads
            // earlier than the start.
            plot_.ContinueUntil(*cache, [start] {
                const std::uint64_t now = platform::clock::TickCount64();
                return now < start || now - start >= static_cast<std::uint64_t>(BurstMs);
            });
        }
        RefreshSettings();
        // Tested after RefreshSettings, since new settings may begin another repaint that still
        // needs the timer. Without a cache the repaint is cancelled, as no burst could go on with
        // it.
        if (!plot_.Repainting() || !Cache()) {
            plot_.CancelRepaint();
            KillTimer(RepaintTimer);
            timerRunning_ = false;
        }
        Invalidate(false);
    } catch (...) {
        platform::process::MessageBox(TimerBoxText, TimerBoxTitle);
    }
}

void CWaterfallView::OnSize(int type, int cx, int cy)
{
    View::OnSize(type, cx, cy);
    Relayout();
    UpdateScrollBar();
}

void CWaterfallView::OnDraw(DrawingContext& dc)
{
    dc.BitBlt(0, 0, plot_.Width(), plot_.Height(), plot_.Image(), 0, 0);
    plot_.DrawScalePanel(dc, ScalePanel());
}

void CWaterfallView::OnMouseMove(unsigned flags, Point p)
{
    RefreshSettings();
    if (plot_.Selecting())
        SetRubberBand(plot_.OnMouseMove(p, panelWidth_));
    host_.OnCursor(*this, flags, p);
}

void CWaterfallView::OnLButtonDown(unsigned, Point p)
{
    SetFocus();
    // Column 0 is the newest, at the plot's last pixel.
    const int column = plot_.Width() - 1 - p.x;
    // In a plot 560 wide, x 549 is column 10, which at a TraceZoomFactor of 4 belongs to the ping
    // two before the newest. A click in the scale panel gives a negative column and goes straight
    // to the plot's selection.
    if (column >= 0 && p.y >= 0 && p.y < plot_.Height())
        if (const SonarDataCache* cache = Cache())
            if (const SonarDataCacheElement* line = cache->GetRecent(column / std::max(copy_.TraceZoomFactor, 1)))
                if (host_.OnPingClick(*this, *line, TruncToInt(p.y / plot_.Zoom() + plot_.Offset())))
                    return;
    if (plot_.OnLButtonDown(p))
        SetCapture();
}

void CWaterfallView::OnLButtonUp(unsigned, Point p)
{
    const std::optional<RangeSelection> selection = plot_.OnLButtonUp(p);
    if (!selection)
        return;
    // Capture and rubber band are given up even for an empty range, which ZoomToSelection then
    // ignores.
    ReleaseCapture();
    SetRubberBand(std::nullopt);
    ZoomToSelection(*selection);
}

} // namespace vantu
