/*
 * Builds the display windows, each a fixed splitter with waterfalls in the left column, scopes in
 * the right and, if the layout asks for it, a row of plots on top. OnCreate makes the panes with
 * provisional sizes, and the first OnSize with a real area lays them from the saved sizes. Later
 * resizes lay them again as long as no bar was dragged. The window is registered with the
 * configuration for its lifetime, and ApplyPaneSizes takes over sizes from there.
 * OpenDisplayFrames creates one window for each layout.
 */
#include "display/waterfall/windows/CChildFrameWaterfall.h"

#include "display/waterfall/windows/PlotView.h"
#include "display/waterfall/windows/ScopeView.h"
#include "platform/ui/MdiFrameWindow.h"
#include "platform/ui/Splitter.h"

#include <algorithm>

namespace vantu {

using namespace platform::draw;
CChildFrameWaterfall::CChildFrameWaterfall(CWaterfallDoc& document, FrameLayout layout, WaterfallViewHost& host,
                                           OverallConfig* config)
    : document_(document), host_(host), layout_(std::move(layout)), config_(config)
{
    // A layout given without saved sizes keeps the sizes it gives.
    if (layout_.rowSaved.empty()) {
        // Without this RowHeights would treat each row as unsaved and share the height evenly.
        layout_.rowSaved = layout_.rowHeight;
        layout_.columnSaved = layout_.columnWidth;
    }
    if (config_)
        config_->AddPaneWindow(this);
}

// The views go before the splitter whose panes hold them.
CChildFrameWaterfall::~CChildFrameWaterfall()
{
    // The configuration is called here, so it must outlive the window.
    if (config_)
        config_->RemovePaneWindow(this);
}

// A saved height is used if it fits the window, otherwise the row gets the even share. With height
// 610, three rows and bars of 5, the share is (610 - 10) / 3 = 200, so saved heights of 300, -1
// and 900 give 300, 200 and 200 before the minimum applies. The sum need not match the window's
// height.
std::vector<int> CChildFrameWaterfall::RowHeights(const FrameLayout& layout, int height, int bar)
{
    const int rows = std::max(layout.rows, 1);
    height = std::max(height, 0);
    // The rows without a saved size share what the bars leave.
    const int even = std::max((height - (rows - 1) * bar) / rows, 0);
    std::vector<int> heights;
    for (int i = 0; i < layout.rows; ++i) {
        const int saved = i < static_cast<int>(layout.rowSaved.size()) ? layout.rowSaved[static_cast<std::size_t>(i)] : -1;
        heights.push_back(std::max(saved < 0 || saved > height ? even : saved, MinRowHeight));
    }
    return heights;
}

// Without saved sizes the left column gets nine tenths: a width of 1000 gives 900 and 100. With
// 600 saved for the left alone, the right gets the remaining 400. Two saved widths that fit are
// kept even if they don't add up to the window's width.
std::array<int, 2> CChildFrameWaterfall::ColumnWidths(const FrameLayout& layout, int width)
{
    width = std::max(width, 0);
    const int left = layout.columnSaved[0];
    const int right = layout.columnSaved[1];
    const int first = left < 0 || left > width ? width * 9 / 10 : left;
    const int second = right < 0 || right > width ? width - first : right;
    return {std::max(first, MinColumnWidth), std::max(second, MinColumnWidth)};
}

void CChildFrameWaterfall::LayPanes(int cx, int cy)
{
    if (!splitter_)
        return;
    // What is laid here is remembered, so that PanesAsLaid can later tell whether a bar was moved.
    laidRows_ = RowHeights(layout_, cy, platform::ui::Splitter::kBarSize);
    laidColumns_ = ColumnWidths(layout_, cx);
    for (int col = 0; col < 2; ++col)
        splitter_->SetColumnInfo(col, laidColumns_[static_cast<std::size_t>(col)], MinColumnWidth);
    for (int row = 0; row < static_cast<int>(laidRows_.size()); ++row)
        splitter_->SetRowInfo(row, laidRows_[static_cast<std::size_t>(row)], MinRowHeight);
}

// Compares the splitter's ideal sizes with those last laid. One difference is enough to count as
// the operator's own arrangement, which OnSize then leaves alone.
bool CChildFrameWaterfall::PanesAsLaid() const
{
    if (!splitter_)
        return false;
    for (int row = 0; row < static_cast<int>(laidRows_.size()); ++row)
        if (splitter_->GetRowIdeal(row) != laidRows_[static_cast<std::size_t>(row)])
            return false;
    for (int col = 0; col < 2; ++col)
        if (splitter_->GetColumnIdeal(col) != laidColumns_[static_cast<std::size_t>(col)])
            return false;
    return true;
}

std::vector<int> CChildFrameWaterfall::PaneRowSizes() const
{
    std::vector<int> sizes;
    // Before the splitter exists the list stays empty.
    for (int row = 0; splitter_ && row < splitter_->GetRowCount(); ++row) {
        int current = 0, minimum = 0;
        splitter_->GetRowInfo(row, current, minimum);
        sizes.push_back(current);
    }
    return sizes;
}

std::vector<int> CChildFrameWaterfall::PaneColumnSizes() const
{
    std::vector<int> sizes;
    for (int col = 0; splitter_ && col < splitter_->GetColumnCount(); ++col) {
        int current = 0, minimum = 0;
        splitter_->GetColumnInfo(col, current, minimum);
        sizes.push_back(current);
    }
    return sizes;
}

void CChildFrameWaterfall::ApplyPaneSizes(const OverallConfig& config)
{
    const auto saved = [](const auto& values, int index) {
        return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)] : -1;
    };
    // The configuration numbers rows across windows, so row 1 of a window with firstRow 3 reads
    // entry 4. An entry that isn't there gives -1, and the row falls back to the even share.
    for (int i = 0; i < layout_.rows && i < static_cast<int>(layout_.rowSaved.size()); ++i)
        layout_.rowSaved[static_cast<std::size_t>(i)] = saved(config.PixelsRows, layout_.firstRow + i);
    layout_.columnSaved = {saved(config.PixelsColumns, layout_.columnPair),
                           saved(config.PixelsColumns, layout_.columnPair + 1)};
    // Before the window is created the sizes just wait in the layout for the first OnSize.
    if (!splitter_)
        return;
    const Rect client = GetClientRect();
    // Unlike OnSize, this lays the panes even after a bar was dragged.
    LayPanes(client.Width(), client.Height());
    splitter_->RecalcLayout();
}

CWaterfallView* CChildFrameWaterfall::Waterfall(int i) const
{
    return i >= 0 && i < static_cast<int>(waterfalls_.size()) ? waterfalls_[static_cast<std::size_t>(i)].get() : nullptr;
}

ScopeView* CChildFrameWaterfall::Scope(int i) const
{
    return i >= 0 && i < static_cast<int>(scopes_.size()) ? scopes_[static_cast<std::size_t>(i)].get() : nullptr;
}

// When no waterfall has the focus, for instance because a scope has it, the first one stands in,
// so commands still find a target.
CWaterfallView* CChildFrameWaterfall::ActiveWaterfall() const
{
    for (const auto& v : waterfalls_)
        if (v->HasFocus())
            return v.get();
    return waterfalls_.empty() ? nullptr : waterfalls_.front().get();
}

bool CChildFrameWaterfall::OnCmdMsg(int id)
{
    // The active waterfall gets the command first, and the window itself handles what the
    // waterfall declines.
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

int CChildFrameWaterfall::OnCreate()
{
    if (layout_.rows < 1)
        return -1;
    splitter_ = std::make_unique<platform::ui::Splitter>();
    if (!splitter_->CreateStatic(Widget(), layout_.rows, 2, platform::ui::WS_VSCROLL))
        return -1;
    // The plots take row 0. Waterfall i then sits in row i + 1, so an index into the views is not
    // a splitter row.
    if (layout_.plot) {
        const int display = layout_.rowDisplay.empty() ? 0 : layout_.rowDisplay.front();
        plot_ = std::make_unique<PlotView>(display, host_);
        xyPlot_ = std::make_unique<XYPlotView>(display);
        if (!splitter_->CreateView(0, 0, *plot_) || !splitter_->CreateView(0, 1, *xyPlot_))
            return -1;
        plot_->SetDocument(&document_);
        xyPlot_->SetDocument(&document_);
    }
    for (int row = layout_.plot ? 1 : 0; row < layout_.rows; ++row) {
        const int display = row < static_cast<int>(layout_.rowDisplay.size()) ? layout_.rowDisplay[static_cast<std::size_t>(row)] : 0;
        // The splitter is given a reference to the view. Each view has its own heap object, so it
        // stays in place when the vector grows.
        waterfalls_.push_back(std::make_unique<CWaterfallView>(display, host_));
        scopes_.push_back(std::make_unique<ScopeView>(display, host_));
        if (!splitter_->CreateView(row, 0, *waterfalls_.back()) || !splitter_->CreateView(row, 1, *scopes_.back()))
            return -1;
        waterfalls_.back()->SetDocument(&document_);
        scopes_.back()->SetDocument(&document_);
    }
    // The layout's sizes until the window knows its own client area.
    for (int col = 0; col < 2; ++col)
        splitter_->SetColumnInfo(col, std::max(layout_.columnWidth[static_cast<std::size_t>(col)], MinColumnWidth), MinColumnWidth);
    for (int row = 0; row < layout_.rows; ++row) {
        const int h = row < static_cast<int>(layout_.rowHeight.size()) ? layout_.rowHeight[static_cast<std::size_t>(row)] : 0;
        splitter_->SetRowInfo(row, std::max(h, MinRowHeight), MinRowHeight);
    }
    laidRows_.clear();
    // Marks the sizes above as provisional, so the next OnSize with a real area replaces them
    // without asking PanesAsLaid.
    sized_ = false;
    return 0;
}

void CChildFrameWaterfall::OnInitialUpdate()
{
    View::OnInitialUpdate();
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
    if (splitter_) {
        // The first real size, and every later one while no bar was dragged.
        if (cx > 0 && cy > 0 && (!sized_ || PanesAsLaid())) {
            LayPanes(cx, cy);
            sized_ = true;
        }
        // The splitter follows the window's size even when the panes keep theirs.
        splitter_->MoveWindow(Rect{0, 0, cx, cy});
        splitter_->RecalcLayout();
    }
}

int OpenDisplayFrames(platform::ui::MdiFrameWindow& frame, CWaterfallDoc& document, OverallConfig& config,
                      WaterfallViewHost& host)
{
    const Rect client = frame.GetClientRect();
    // The operator cannot close a display window.
    frame.canCloseChild = [](const platform::ui::View& view) {
        return dynamic_cast<const CChildFrameWaterfall*>(&view) == nullptr;
    };
    int views = 0;
    int frames = 0;
    for (const FrameLayout& layout : LayoutFrames(config, client.Width(), client.Height())) {
        auto child = std::make_unique<CChildFrameWaterfall>(document, layout, host, &config);
        // Taken before the move hands over ownership. It is used only after CreateChild has
        // succeeded.
        CChildFrameWaterfall* window = child.get();
        if (frame.CreateChild(document, std::move(child))) {
            views += window->WaterfallCount();
            // Every further window: all of them side by side.
            if (++frames > 1)
                frame.MDITile(false);
        }
    }
    // Counts waterfall views, not windows, and a window that could not be created adds nothing.
    return views;
}

} // namespace vantu
