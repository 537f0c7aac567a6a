/*
 * Shows each display's sonar lines as a waterfall image with a scale panel, and builds the child
 * windows that tile these views beside scopes. New data comes in through OnUpdate, which feeds the
 * plot; a change to what is already drawn starts a repaint, which OnTimer carries on in short
 * bursts until the plot is finished. Settings are polled: RefreshSettings takes a fresh copy of
 * the display's record when the store reports a change and hands it to the plot. The views find
 * their data cache through the document, so OpenDisplayWindows prepares the manager and document
 * before it makes any frame.
 */
#include "vantu/windows/CWaterfallView.h"

#include "platform/clock/Clock.h"
#include "platform/draw/DrawingContext.h"
#include "platform/process/MessageBox.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "vantu/SonarDataCache.h"
#include "vantu/StatusSettingsStore.h"
#include "vantu/WaterfallExtension.h"
#include "vantu/windows/DisplayReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantu {

using namespace platform::draw;

CWaterfallDoc::CWaterfallDoc(DisplaysManager& manager) : caches_(manager)
{
    SetTitle(Title);
}

// A dual display names both channels of an even-odd pair, its own first: flipping the lowest bit
// turns channel 2 into "C2-3" and channel 3 into "C3-2".
std::string WaterfallUnitLabel(const std::string& unit, int display, int channel, bool dual)
{
    char text[64];
    if (dual)
        std::snprintf(text, sizeof text, " D%d:C%d-%d", display, channel, channel ^ 1);
    else
        std::snprintf(text, sizeof text, " D%d:C%d", display, channel);
    return unit + text;
}

std::optional<WaterfallReadoutText> BuildWaterfallReadout(const WaterfallReadoutInput& in)
{
    // Column 0 is the newest, at the plot's last pixel.
    const int column = in.plotRight - 1 - in.p.x;
    // A cursor over the scale panel gives a negative column, and the caller then leaves the
    // readout as it was.
    if (column < 0 || !in.record)
        return std::nullopt;
    const DisplayProcessingParameters& record = *in.record;
    // Each line covers TraceZoomFactor columns, so with plotRight 800, x 793 and a factor of 3,
    // column 6 belongs to the line of age 2. A factor below 1 counts as 1, which also avoids
    // dividing by zero.
    const int age = column / std::max(record.TraceZoomFactor, 1);
    const SonarDataCacheElement* line = in.cache ? in.cache->GetRecent(age) : nullptr;
    WaterfallReadoutText out;
    // The status text stays empty here, so OnMouseMove does not touch the status line.
    if (!line) {
        out.line0 = "No Data At Cursor";
        return out;
    }
    const double zoom = in.zoom > 0 ? in.zoom : 1.0;
    // Turns pixels into a sample number: y 100 with the view scrolled by 50 at zoom 0.5 gives
    // sample 300. The clamp comes before the cast because converting a double outside the
    // integer's range is undefined.
    std::int64_t s = static_cast<std::int64_t>(std::clamp(std::trunc((in.p.y + in.scrollPosition) / zoom), -1e9, 1e9));
    // A dual line has its zero in the middle, so samples above it turn negative: sample 300 of a
    // line of 1000 becomes -200.
    if (line->dual)
        s -= line->length / 2;
    const bool depthReferenced = record.MaxDepth >= 1 && !line->dual;
    // The start sample moves the value away from zero on either side: with a start of 40, -200
    // becomes -240 and 200 becomes 240. Depth-referenced lines skip this step; dual lines always
    // take it.
    if (!depthReferenced)
        s = s < 0 ? s - line->startSample : s + line->startSample;
    const int flags = in.custom ? in.custom->Flags : 0;
    char text[96];
    if (flags & CWaterfallView::ReadoutSampleBit) {
        std::snprintf(text, sizeof text, "Sample %lld | ", static_cast<long long>(s));
        out.line0 += text;
    }
    if (flags & CWaterfallView::ReadoutDepthBit) {
        // The absolute value makes both halves of a dual line read as positive depths; the sample
        // number above keeps its sign.
        std::snprintf(text, sizeof text, "Depth %4.1f | ", std::fabs(SampleToUserUnits(record, static_cast<double>(s))));
        out.line0 += text;
    }
    if (!in.leftButton)
        out.line0 += " Press Left Mouse Button for More";
    static const StatusCustomBlock noCustom;
    static const CursorReadoutContext noContext;
    // Empty static blocks stand in for a missing custom block or context, so callers may leave
    // either pointer null.
    out.status = "@| " + FormatCursorReadout(199, line, in.custom ? *in.custom : noCustom,
                                             in.context ? *in.context : noContext);
    // An extension can add its own text for the same line age; without a hook or an answer the
    // status text stays as formatted.
    if (in.hook)
        if (std::optional<std::string> more = in.hook->GetReadoutText(age, 0, in.view, in.display))
            out.status += *more;
    return out;
}

// Works in zoomed pixels, not samples: 2000 samples at zoom 0.5 give a range of 1000, and first
// sample 300 gives position 150.
platform::ui::ScrollInfo WaterfallScrollInfo(const SonarDataCacheElement* newest, const DisplayProcessingParameters& record,
                                             int firstSample, int plotHeight)
{
    const double zoom = record.Zoom > 0 ? record.Zoom : 1.0;
    // Clamping before the cast keeps the result within int and turns negative values into 0.
    const auto pixels = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), 0.0, 2e9)); };
    platform::ui::ScrollInfo info;
    info.nMin = 0;
    if (newest) {
        // A single line with a depth limit scrolls over the limit's span, whatever the length of
        // the newest line; a dual line uses its own length.
        double samples = newest->length;
        if (!newest->dual && record.MaxDepth >= 1)
            samples = UserUnitsToSample(record, record.MaxDepth);
        info.nMax = pixels(samples * zoom);
        info.nPos = pixels(firstSample * zoom);
        const int page = pixels(plotHeight / zoom * zoom);
        info.nPage = static_cast<unsigned>(page);
        // Keeps the range larger than the page when the data is shorter than the plot: a range of
        // 300 with a page of 400 becomes 401.
        if (info.nMax < page)
            info.nMax = page + 1;
    } else {
        info.nMax = pixels(zoom * 100);
        info.nPos = 0;
        info.nPage = static_cast<unsigned>(pixels(zoom * 10));
    }
    return info;
}

// Returns the wanted position without limiting it to the range, or nothing for codes that do not
// move the bar. A line step is a quarter page, so a page of 400 moves by 100.
std::optional<int> WaterfallScrollTo(const platform::ui::ScrollInfo& info, int code, int thumb)
{
    // The cap keeps the unsigned page within int for the signed arithmetic below.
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

CWaterfallView::CWaterfallView(int display) : display_(std::clamp(display, 0, DisplaysManager::Displays - 1))
{
    copy_.ChangeCount = -1;
    plot_.SetUserUnitsToSample([](const DisplayProcessingParameters& r, double v) { return UserUnitsToSample(r, v); });
    plot_.SetOwner(this, display_);
    OnCommand(ZoomInCommand, [this] { ZoomBy(2.0); });
    OnCommand(ZoomOutCommand, [this] { ZoomBy(0.5); });
    OnCommand(ZoomNothingCommand, [] {});
    OnUpdateCommand(ZoomInCommand, [](platform::ui::CmdUI& ui) { ui.Enable(true); });
    OnUpdateCommand(ZoomOutCommand, [](platform::ui::CmdUI& ui) { ui.Enable(true); });
}

// Null when the view has no waterfall document or the document has no cache for this display;
// callers must check.
SonarDataCache* CWaterfallView::Cache() const
{
    auto* doc = dynamic_cast<CWaterfallDoc*>(GetDocument());
    return doc ? doc->GetDisplayCache(display_) : nullptr;
}

Rect CWaterfallView::ScalePanel() const
{
    const Rect client = GetClientRect();
    // The right edge never falls left of the plot's edge, so a narrow window gives an empty panel
    // and not an inverted one.
    return Rect{plot_.Width(), 0, std::max(client.right, plot_.Width()), client.bottom};
}

int CWaterfallView::ScrollPosition() const
{
    return static_cast<int>(std::clamp(std::trunc(plot_.Offset() * plot_.Zoom()), 0.0, 2e9));
}

namespace {

// The fields of a display record that change what the waterfall already shows.
bool DrawnAlike(const DisplayProcessingParameters& a, const DisplayProcessingParameters& b)
{
    // A record field that alters lines already drawn must be compared here, or a change to it
    // alone will not start a repaint.
    return a.Zoom == b.Zoom && a.TraceZoomFactor == b.TraceZoomFactor && a.ZoomAverage == b.ZoomAverage
        && a.SampleRate == b.SampleRate && a.MaxDepth == b.MaxDepth && a.PalInvert == b.PalInvert
        && a.EventMarkWidth == b.EventMarkWidth && a.HeaveSource == b.HeaveSource && a.Pal == b.Pal;
}

} // namespace

bool CWaterfallView::RefreshSettings()
{
    // The old copy is kept because the next call overwrites copy_, and the comparison below needs
    // both.
    const DisplayProcessingParameters before = copy_;
    if (!DisplayParameterStore::Instance().CopyChannelParametersIfChanged(copy_, display_))
        return false;
    plot_.SetRecord(copy_);
    bool redraw = !DrawnAlike(before, copy_);
    // The setters are joined with |= because || would skip the remaining calls once redraw is
    // true.
    redraw |= plot_.SetZoom(copy_.Zoom);
    GeneralSettings& general = GeneralSettings::Instance();
    const GeneralSettingsFields g = general.Get();
    WaterfallColours colours;
    colours.NoDataGreyLevel = g.NoDataGreyLevel;
    colours.NoDataGreyLevel2 = g.NoDataGreyLevel2;
    colours.BottomTrackIndicatorOffset = g.BottomTrackIndicatorOffset;
    colours.BottomTrack = static_cast<COLORREF>(g.RGBBottomTrackIndicator);
    colours.Heave = static_cast<COLORREF>(g.RGBHeaveIndicator);
    colours.WaterSoundSpeed = g.WaterSoundSpeed;
    // The comparison must come before SetColours, which replaces the colours it looks at.
    redraw |= !(colours == plot_.Colours());
    plot_.SetColours(colours);
    redraw |= plot_.SetUnitLabel(WaterfallUnitLabel(general.GetUnitLabel(false), display_, copy_.Channel,
                                                    copy_.DualChannel != 0));
    redraw |= plot_.SetScale(SampleToUserUnits(copy_, 1));
    Relayout();
    if (redraw)
        StartRepaint();
    UpdateScrollBar();
    return true;
}

// Gives the plot the client width left of the scale panel, at least 0: 900 with a panel of 100
// leaves 800. It resizes and repaints only when the size differs, so it can be called often.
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
    // The flag keeps a second timer from being set while one runs. Without a window no timer
    // starts, and the repaint waits until OnUpdate finds it still pending.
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
    SetScrollInfo(platform::ui::SB_VERT, WaterfallScrollInfo(cache ? cache->GetRecent(0) : nullptr, copy_, plot_.Offset(),
                                                             plot_.Height()));
    ShowScrollBar(platform::ui::SB_VERT, true);
}

void CWaterfallView::OnVScroll(int code, int pos)
{
    const std::optional<int> to = WaterfallScrollTo(GetScrollInfo(platform::ui::SB_VERT), code, pos);
    if (!to)
        return;
    // The position is set and then read back, so the plot follows what the scroll bar accepted.
    // Dividing by the zoom gives samples: position 150 at zoom 0.5 is sample 300.
    SetScrollPos(platform::ui::SB_VERT, *to);
    const double zoom = copy_.Zoom > 0 ? copy_.Zoom : 1.0;
    const double first = std::trunc(GetScrollPos(platform::ui::SB_VERT) / zoom);
    if (plot_.SetOffset(static_cast<int>(std::clamp(first, 0.0, 2e9))))
        StartRepaint();
}

void CWaterfallView::ZoomBy(double factor)
{
    if (plot_.SetZoom(plot_.Zoom() * factor)) {
        Relayout();
        StartRepaint();
        UpdateScrollBar();
    }
}

void CWaterfallView::ZoomToSelection(const RangeSelection& selection)
{
    // Drops an empty or reversed selection, which would otherwise divide by zero or give a
    // negative zoom below.
    if (selection.firstSample >= selection.lastSample)
        return;
    plot_.SetOffset(selection.firstSample);
    // Picks the zoom at which the selection fills the plot: samples 200 to 500 over 600 pixels
    // give 2.0, held within the plot's limits.
    const double z = std::clamp(static_cast<double>(selection.plotHeight) / (selection.lastSample - selection.firstSample),
                                WaterfallPlot::MinZoom, WaterfallPlot::MaxZoom);
    DisplayParameterStore& store = DisplayParameterStore::Instance();
    // The record is a reference into the store, to be used only until the unlock; a return added
    // in between would leave it locked.
    DisplayProcessingParameters& record = store.LockChannelParameters(display_);
    if (record.SetZoom(z))
        record.MarkChanged();
    // Reads the zoom back under the lock, so the plot gets the value the record holds even if
    // SetZoom did not take the one asked for.
    const double stored = record.Zoom;
    store.UnlockChannelParameters(display_);
    plot_.SetZoom(stored);
    Relayout();
    StartRepaint();
    UpdateScrollBar();
}

void CWaterfallView::OnInitialUpdate()
{
    View::OnInitialUpdate();
    // These defaults serve until RefreshSettings finds a record to replace them. Relayout is
    // called again below because RefreshSettings returns early when nothing changed.
    plot_.SetScale(0.03);
    plot_.SetUnitLabel("ms");
    ready_ = true;
    RefreshSettings();
    Relayout();
}

void CWaterfallView::OnUpdate(platform::ui::View*, std::intptr_t, void*)
{
    // Updates that arrive before OnInitialUpdate are ignored, as the plot has no scale or label
    // yet.
    if (!ready_)
        return;
    SonarDataCache* cache = Cache();
    if (!cache)
        return;
    // The panel width is shared between plots, so a change made by another view is followed here
    // before new lines are drawn.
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
    // The guard is shared by the whole program, so a tick that arrives while another is being
    // handled returns at once.
    TimerReentry::Guard guard(TimerReentry::Program());
    if (!guard.Entered())
        return;
    try {
        if (SonarDataCache* cache = Cache()) {
            const std::uint64_t start = platform::clock::TickCount64();
            // Paints until BurstMs has passed and leaves the rest to the next tick, so a long
            // repaint does not block the message loop. A clock that reads earlier than the start
            // also ends the burst.
            plot_.ContinueUntil(*cache, [start] {
                const std::uint64_t now = platform::clock::TickCount64();
                return now < start || now - start >= static_cast<std::uint64_t>(BurstMs);
            });
        }
        // Comes before the check below because it may start a new repaint, which must keep the
        // timer running.
        RefreshSettings();
        if (!plot_.Repainting() || !Cache()) {
            // Reached when the repaint is finished or the cache is gone. Clearing the flag lets
            // RunRepaintTimer set the timer again.
            plot_.CancelRepaint();
            KillTimer(RepaintTimer);
            timerRunning_ = false;
        }
        Invalidate(false);
    } catch (...) {
        // The guard still holds while the box is open, so further ticks cannot stack up more
        // boxes.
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
    // Only copies the finished image; the sonar lines are painted into it by OnUpdate and OnTimer.
    dc.BitBlt(0, 0, plot_.Width(), plot_.Height(), plot_.Image(), 0, 0);
    plot_.DrawScalePanel(dc, ScalePanel());
}

void CWaterfallView::OnMouseMove(unsigned flags, Point p)
{
    // Refreshed first, so the readout uses the current record and zoom.
    RefreshSettings();
    if (plot_.Selecting())
        SetRubberBand(plot_.OnMouseMove(p, panelWidth_));
    const StatusCustomBlock custom = StatusSettingsStore::Instance().GetCustomFields();
    CursorReadoutContext context;
    context.WaterSoundSpeed = GeneralSettings::Instance().GetWaterSoundSpeed();
    WaterfallReadoutInput in;
    in.p = p;
    in.plotRight = plot_.Width();
    in.scrollPosition = ScrollPosition();
    in.zoom = plot_.Zoom();
    in.leftButton = (flags & platform::ui::MK_LBUTTON) != 0;
    in.display = display_;
    in.record = &copy_;
    in.cache = Cache();
    in.hook = plot_.GetWaterfallExtension();
    in.view = this;
    // These pointers refer to locals of this call, so the input must not be kept beyond it.
    in.custom = &custom;
    in.context = &context;
    const std::optional<WaterfallReadoutText> text = BuildWaterfallReadout(in);
    if (!text)
        return;
    DisplayReadout::Instance().SetLine0(text->line0);
    if (in.leftButton && !text->status.empty())
        DisplayReadout::Instance().ShowOnStatusLine(text->status);
}

void CWaterfallView::OnLButtonDown(unsigned, Point p)
{
    SetFocus();
    // The mouse is captured only if the plot begins a selection, so that the drag can be followed
    // outside the window.
    if (plot_.OnLButtonDown(p))
        SetCapture();
}

void CWaterfallView::OnLButtonUp(unsigned, Point p)
{
    const std::optional<RangeSelection> selection = plot_.OnLButtonUp(p);
    if (!selection)
        return;
    ReleaseCapture();
    SetRubberBand(std::nullopt);
    ZoomToSelection(*selection);
}

} // namespace vantu

#include "platform/ui/MdiFrameWindow.h"
#include "platform/ui/Splitter.h"
#include "vantu/windows/PlotView.h"
#include "vantu/windows/ScopeView.h"

namespace vantu {

// The document is held by reference and must outlive the frame.
CChildFrameWaterfall::CChildFrameWaterfall(CWaterfallDoc& document, FrameLayout layout)
    : document_(document), layout_(std::move(layout))
{
}

// The views go before the splitter whose panes hold them.
CChildFrameWaterfall::~CChildFrameWaterfall() = default;

CWaterfallView* CChildFrameWaterfall::Waterfall(int i) const
{
    return i >= 0 && i < static_cast<int>(waterfalls_.size()) ? waterfalls_[static_cast<std::size_t>(i)].get() : nullptr;
}

ScopeView* CChildFrameWaterfall::Scope(int i) const
{
    return i >= 0 && i < static_cast<int>(scopes_.size()) ? scopes_[static_cast<std::size_t>(i)].get() : nullptr;
}

// Falls back to the first waterfall when none has the focus, so commands still reach one while a
// scope is in use.
CWaterfallView* CChildFrameWaterfall::ActiveWaterfall() const
{
    for (const auto& v : waterfalls_)
        if (v->HasFocus())
            return v.get();
    return waterfalls_.empty() ? nullptr : waterfalls_.front().get();
}

bool CChildFrameWaterfall::OnCmdMsg(int id)
{
    if (CWaterfallView* v = ActiveWaterfall(); v && v->OnCmdMsg(id))
        return true;
    return View::OnCmdMsg(id);
}

bool CChildFrameWaterfall::OnUpdateCmdMsg(platform::ui::CmdUI& ui)
{
    if (CWaterfallView* v = ActiveWaterfall(); v && v->OnUpdateCmdMsg(ui))
        return true;
    return View::OnUpdateCmdMsg(ui);
}

// Builds two columns: an optional top row with the two plots, then rows of a waterfall beside its
// scope. Any failure returns -1.
int CChildFrameWaterfall::OnCreate()
{
    if (layout_.rows < 1)
        return -1;
    splitter_ = std::make_unique<platform::ui::Splitter>();
    if (!splitter_->CreateStatic(Widget(), layout_.rows, 2, platform::ui::WS_VSCROLL))
        return -1;
    if (layout_.plot) {
        const int display = layout_.rowDisplay.empty() ? 0 : layout_.rowDisplay.front();
        plot_ = std::make_unique<PlotView>(display);
        xyPlot_ = std::make_unique<XYPlotView>(display);
        if (!splitter_->CreateView(0, 0, *plot_) || !splitter_->CreateView(0, 1, *xyPlot_))
            return -1;
        plot_->SetDocument(&document_);
        xyPlot_->SetDocument(&document_);
    }
    // With a plot row the list index trails the row: in three rows, waterfall 0 sits in row 1.
    // Rows without a display entry show display 0.
    for (int row = layout_.plot ? 1 : 0; row < layout_.rows; ++row) {
        const int display = row < static_cast<int>(layout_.rowDisplay.size()) ? layout_.rowDisplay[static_cast<std::size_t>(row)] : 0;
        waterfalls_.push_back(std::make_unique<CWaterfallView>(display));
        scopes_.push_back(std::make_unique<ScopeView>(display));
        if (!splitter_->CreateView(row, 0, *waterfalls_.back()) || !splitter_->CreateView(row, 1, *scopes_.back()))
            return -1;
        waterfalls_.back()->SetDocument(&document_);
        scopes_.back()->SetDocument(&document_);
    }
    for (int col = 0; col < 2; ++col)
        splitter_->SetColumnInfo(col, std::max(layout_.columnWidth[static_cast<std::size_t>(col)], MinColumnWidth), MinColumnWidth);
    for (int row = 0; row < layout_.rows; ++row) {
        // A row without a stored height counts as 0 and is raised to MinRowHeight.
        const int h = row < static_cast<int>(layout_.rowHeight.size()) ? layout_.rowHeight[static_cast<std::size_t>(row)] : 0;
        splitter_->SetRowInfo(row, std::max(h, MinRowHeight), MinRowHeight);
    }
    return 0;
}

void CChildFrameWaterfall::OnInitialUpdate()
{
    View::OnInitialUpdate();
    // Passed on by hand to each pane; a waterfall ignores document updates until it has had this
    // call.
    for (auto& v : waterfalls_)
        v->OnInitialUpdate();
    for (auto& v : scopes_)
        v->OnInitialUpdate();
    if (plot_)
        plot_->OnInitialUpdate();
    if (xyPlot_)
        xyPlot_->OnInitialUpdate();
}

void CChildFrameWaterfall::OnUpdate(platform::ui::View*, std::intptr_t, void*)
{
    // The panes are views of the document themselves and update on their own.
}

void CChildFrameWaterfall::OnSize(int type, int cx, int cy)
{
    View::OnSize(type, cx, cy);
    // A size message may come before OnCreate has made the splitter.
    if (splitter_) {
        splitter_->MoveWindow(Rect{0, 0, cx, cy});
        splitter_->RecalcLayout();
    }
}

// Returns the number of waterfalls opened; a child window that cannot be created adds none, and
// the loop goes on with the next layout.
int OpenDisplayWindows(platform::ui::MdiFrameWindow& frame, DisplaysManager& manager, const OverallConfig& config)
{
    if (!manager.IsLoaded())
        manager.Load();
    manager.SetQueueSource(&DisplayParameterStore::Instance());
    auto* doc = static_cast<CWaterfallDoc*>(frame.AddDocument(std::make_unique<CWaterfallDoc>(manager)));
    manager.SetDocument(0, doc);
    const Rect client = frame.GetClientRect();
    int views = 0;
    for (const FrameLayout& layout : LayoutFrames(config, client.Width(), client.Height())) {
        auto child = std::make_unique<CChildFrameWaterfall>(*doc, layout);
        // Taken before the move empties child, and used only after CreateChild succeeds.
        CChildFrameWaterfall* window = child.get();
        if (frame.CreateChild(*doc, std::move(child)))
            views += window->WaterfallCount();
    }
    return views;
}

} // namespace vantu
