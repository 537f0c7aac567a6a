#pragma once
// The display windows of Vantu and the sub-bottom program: the child frame
// whose splitter puts each waterfall beside its A-scan, with the strip chart
// row above when the layout asks for one, and the start-up that opens one
// such window per frame of the overall configuration's layout.

#include "core/acquisition/OverallConfig.h"
#include "display/waterfall/windows/CWaterfallView.h"

#include <array>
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
// the saved sizes of the layout; rows without one share the window's own
// client height evenly, and columns without one take 90 % / 10 % of its
// width, again at every resize until the operator drags a bar (minimum 10
// pixels wide, 5 high). With a configuration given, the window registers
// there so that its pane sizes are saved and re-applied at every load. The
// operator cannot close a display window.
class CChildFrameWaterfall : public platform::ui::View, public OverallConfig::PaneWindow {
public:
    static constexpr int MinColumnWidth = 10;
    static constexpr int MinRowHeight = 5;

    CChildFrameWaterfall(CWaterfallDoc& document, FrameLayout layout, WaterfallViewHost& host,
                         OverallConfig* config = nullptr);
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

    std::vector<int> PaneRowSizes() const override;
    std::vector<int> PaneColumnSizes() const override;
    void ApplyPaneSizes(const OverallConfig& config) override;

    // Row heights and column widths of a layout within a client area of
    // width x height pixels (bars of `bar` pixels between the rows).
    static std::vector<int> RowHeights(const FrameLayout& layout, int height, int bar);
    static std::array<int, 2> ColumnWidths(const FrameLayout& layout, int width);

    // Commands go to the active waterfall (the one with the focus, else the
    // first) before the window's own route.
    CWaterfallView* ActiveWaterfall() const;
    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdMsg(platform::ui::CmdUI& ui) override;

private:
    CWaterfallDoc& document_;
    WaterfallViewHost& host_;
    // Sets the pane sizes for a client area of cx x cy and remembers them.
    void LayPanes(int cx, int cy);
    // Whether the splitter still asks for the sizes last laid (no bar drag).
    bool PanesAsLaid() const;

    FrameLayout layout_;
    OverallConfig* config_ = nullptr;
    bool sized_ = false;
    std::vector<int> laidRows_;
    std::array<int, 2> laidColumns_{};
    std::unique_ptr<platform::ui::Splitter> splitter_;
    std::vector<std::unique_ptr<CWaterfallView>> waterfalls_;
    std::vector<std::unique_ptr<ScopeView>> scopes_;
    std::unique_ptr<PlotView> plot_;
    std::unique_ptr<XYPlotView> xyPlot_;
};

// One display window per frame of the layout on the document, each
// registered with the configuration for its pane sizes; with several windows
// they are tiled side by side. The operator cannot close them. The number of
// waterfall views.
int OpenDisplayFrames(platform::ui::MdiFrameWindow& frame, CWaterfallDoc& document, OverallConfig& config,
                      WaterfallViewHost& host);

} // namespace vantu
