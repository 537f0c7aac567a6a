#pragma once
// Vantu's display windows: the document that holds the ten display caches
// and the waterfall view of one display (the waterfall image beside its
// range scale panel). The displays manager fills the caches every 250 ms and
// the document's views then draw the new pings.

#include "platform/ui/Document.h"
#include "platform/ui/View.h"
#include "vantu/DisplaysManager.h"
#include "vantu/StatusSettings.h"
#include "vantu/StatusTexts.h"
#include "vantu/WaterfallPlot.h"

#include <optional>
#include <string>

namespace vantu {

class CWaterfallDoc : public platform::ui::Document, public DisplayDocument {
public:
    static constexpr const char* Title = "Vantu : Sonar Data";

    explicit CWaterfallDoc(DisplaysManager& manager);

    SonarDataCache* GetDisplayCache(int display) override { return caches_.GetDisplayCache(display); }

    // DisplayDocument
    void AddLine(const SonarDataCacheElement& line) override { caches_.AddLine(line); }
    void UpdateAllViews() override { Document::UpdateAllViews(nullptr); }
    int CacheSlots(int display) const override { return caches_.CacheSlots(display); }
    void ResizeCache(int display, int size) override { caches_.ResizeCache(display, size); }

    // The user cannot close a display window.
    bool SaveModified() override { return false; }

private:
    DisplayCacheSet caches_;
};

// The unit label of a waterfall: the long unit followed by " D%d:C%d", or
// " D%d:C%d-%d" (the partner channel) on a dual-channel display.
std::string WaterfallUnitLabel(const std::string& unit, int display, int channel, bool dual);

// The mouse readout of a waterfall at p (client pixels): line 0 of the
// readout and the longer text of the line under the cursor (the newest
// line at the plot's last pixel, plotRight - 1). Nothing right of the plot.
struct WaterfallReadoutInput {
    platform::draw::Point p;
    int plotRight = 0;
    int scrollPosition = 0;
    double zoom = 1;
    bool leftButton = false;
    int display = 0;
    const DisplayProcessingParameters* record = nullptr;
    const SonarDataCache* cache = nullptr;
    WaterfallExtension* hook = nullptr;
    platform::ui::View* view = nullptr;
    // The custom status block (its Flags pick the sample and depth) and
    // what the status texts of the line read beside it.
    const StatusCustomBlock* custom = nullptr;
    const CursorReadoutContext* context = nullptr;
};
struct WaterfallReadoutText {
    std::string line0;
    std::string status;  // empty without a line
};
std::optional<WaterfallReadoutText> BuildWaterfallReadout(const WaterfallReadoutInput& in);

// The shared vertical scroll bar of a waterfall row, in pixels at the zoom
// of the display record: the range covers the newest line (MaxDepth on a
// depth-referenced display), the page the plot, the position the first
// sample shown. Without a line a short range.
platform::ui::ScrollInfo WaterfallScrollInfo(const SonarDataCacheElement* newest, const DisplayProcessingParameters& record,
                                             int firstSample, int plotHeight);
// Where a scroll code moves the bar: a quarter page a line, a page a page,
// the thumb for the thumb codes; nothing for the others.
std::optional<int> WaterfallScrollTo(const platform::ui::ScrollInfo& info, int code, int thumb);

class CWaterfallView : public platform::ui::View {
public:
    static constexpr int ZoomInCommand = 32771;
    static constexpr int ZoomOutCommand = 32772;
    static constexpr int ZoomNothingCommand = 32773;
    static constexpr unsigned RepaintTimer = 1;
    static constexpr unsigned RepaintMs = 10;
    // Work of one repaint tick.
    static constexpr int BurstMs = 50;
    static constexpr const char* TimerBoxText = "Waterfall View";
    static constexpr const char* TimerBoxTitle = "Timer Exception";
    // Custom status Flags bits of the readout.
    static constexpr int ReadoutSampleBit = 0x80;
    static constexpr int ReadoutDepthBit = 0x100;

    explicit CWaterfallView(int display);

    int Display() const { return display_; }
    const WaterfallPlot& Plot() const { return plot_; }
    // The hook of an extension (not owned; null: none).
    void SetWaterfallExtension(WaterfallExtension* hook) { plot_.SetWaterfallExtension(hook); }
    // The scale panel right of the plot.
    platform::draw::Rect ScalePanel() const;
    // A full repaint is being drawn in bursts.
    bool RepaintRunning() const { return timerRunning_; }
    // The rows the view is scrolled down by (the plot's first sample x zoom).
    int ScrollPosition() const;

    // Zoom to a range dragged in the scale panel: the record keeps the new
    // zoom (so the other views of the display follow).
    void ZoomToSelection(const RangeSelection& selection);

    void OnInitialUpdate() override;
    void OnUpdate(platform::ui::View* sender, std::intptr_t hint, void* object) override;
    void OnSize(int type, int cx, int cy) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;
    void OnMouseMove(unsigned flags, platform::draw::Point p) override;
    void OnLButtonDown(unsigned flags, platform::draw::Point p) override;
    void OnLButtonUp(unsigned flags, platform::draw::Point p) override;
    void OnVScroll(int code, int pos) override;
    // The repaint tick (public so that owners and tests drive it).
    void OnTimer(unsigned id) override;

private:
    // Takes the display record when it changed; true then.
    bool RefreshSettings();
    SonarDataCache* Cache() const;
    // The plot's size from the scale layout; starts a repaint when it changed.
    void Relayout();
    // A full repaint from the newest column, and the timer of its bursts.
    void StartRepaint();
    void RunRepaintTimer();
    void ZoomBy(double factor);
    void UpdateScrollBar();

    int display_;
    DisplayProcessingParameters copy_;
    WaterfallPlot plot_;
    int panelWidth_ = 0;
    bool ready_ = false;
    bool timerRunning_ = false;
};

} // namespace vantu

#include <memory>
#include <vector>

namespace platform::ui {
class MdiFrameWindow;
class Splitter;
}

namespace vantu {

class ScopeView;
class PlotView;
class XYPlotView;

// The client of one display window: a static splitter of the frame layout's
// rows and two columns; each waterfall row holds the waterfall of its display
// beside its A-scan, sharing one vertical scroll bar per row. The panes take
// the layout's ideal sizes (minimum 10 pixels wide, 5 high).
class CChildFrameWaterfall : public platform::ui::View {
public:
    static constexpr int MinColumnWidth = 10;
    static constexpr int MinRowHeight = 5;

    CChildFrameWaterfall(CWaterfallDoc& document, FrameLayout layout);
    ~CChildFrameWaterfall() override;

    const FrameLayout& Layout() const { return layout_; }
    platform::ui::Splitter* GetSplitter() const { return splitter_.get(); }
    // The views of waterfall row i (0 = the first waterfall row), or null.
    CWaterfallView* Waterfall(int i) const;
    ScopeView* Scope(int i) const;
    int WaterfallCount() const { return static_cast<int>(waterfalls_.size()); }
    // The plot row's views, or null without one.
    PlotView* Plot() const { return plot_.get(); }
    XYPlotView* XYPlot() const { return xyPlot_.get(); }

    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnUpdate(platform::ui::View* sender, std::intptr_t hint, void* object) override;
    void OnSize(int type, int cx, int cy) override;

    // Commands go to the active waterfall (the one with the focus, else the
    // first) before the window's own route.
    CWaterfallView* ActiveWaterfall() const;
    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdMsg(platform::ui::CmdUI& ui) override;

private:
    CWaterfallDoc& document_;
    FrameLayout layout_;
    std::unique_ptr<platform::ui::Splitter> splitter_;
    std::vector<std::unique_ptr<CWaterfallView>> waterfalls_;
    std::vector<std::unique_ptr<ScopeView>> scopes_;
    std::unique_ptr<PlotView> plot_;
    std::unique_ptr<XYPlotView> xyPlot_;
};

// Start-up's display windows: the manager loads its cache sizes, takes the
// program's display queue, and gets document 0 with one display window per
// frame of the layout. The number of waterfall views.
int OpenDisplayWindows(platform::ui::MdiFrameWindow& frame, DisplaysManager& manager, const OverallConfig& config);

} // namespace vantu
