#include "vantu/windows/CWaterfallView.h"

#include "platform/draw/DrawingContext.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "vantu/SonarDataCache.h"

#include <algorithm>

namespace vantu {

using namespace platform::draw;

CWaterfallDoc::CWaterfallDoc(DisplaysManager& manager) : caches_(manager)
{
    SetTitle(Title);
}

CWaterfallView::CWaterfallView(int display) : display_(std::clamp(display, 0, DisplaysManager::Displays - 1))
{
    copy_.ChangeCount = -1;
    plot_.SetUserUnitsToSample([](const DisplayProcessingParameters& r, double v) { return UserUnitsToSample(r, v); });
}

SonarDataCache* CWaterfallView::Cache() const
{
    auto* doc = dynamic_cast<CWaterfallDoc*>(GetDocument());
    return doc ? doc->GetDisplayCache(display_) : nullptr;
}

bool CWaterfallView::RefreshSettings()
{
    if (!DisplayParameterStore::Instance().CopyChannelParametersIfChanged(copy_, display_))
        return false;
    plot_.SetRecord(copy_);
    plot_.SetZoom(copy_.Zoom);
    const GeneralSettingsFields g = GeneralSettings::Instance().Get();
    WaterfallColours colours;
    colours.NoDataGreyLevel = g.NoDataGreyLevel;
    colours.NoDataGreyLevel2 = g.NoDataGreyLevel2;
    colours.BottomTrackIndicatorOffset = g.BottomTrackIndicatorOffset;
    colours.BottomTrack = static_cast<COLORREF>(g.RGBBottomTrackIndicator);
    colours.Heave = static_cast<COLORREF>(g.RGBHeaveIndicator);
    colours.WaterSoundSpeed = g.WaterSoundSpeed;
    plot_.SetColours(colours);
    return true;
}

void CWaterfallView::OnInitialUpdate()
{
    View::OnInitialUpdate();
    RefreshSettings();
}

void CWaterfallView::OnUpdate(platform::ui::View*, std::intptr_t, void*)
{
    SonarDataCache* cache = Cache();
    if (!cache)
        return;
    if (RefreshSettings())
        plot_.BeginRepaint();
    plot_.Update(*cache);
    while (plot_.Continue(*cache, plot_.Width())) {
    }
    Invalidate(false);
}

void CWaterfallView::OnSize(int type, int cx, int cy)
{
    View::OnSize(type, cx, cy);
    plot_.Resize(std::max(cx - ScalePanelWidth, 0), cy);
    if (SonarDataCache* cache = Cache()) {
        plot_.BeginRepaint();
        while (plot_.Continue(*cache, plot_.Width())) {
        }
    }
}

void CWaterfallView::OnDraw(DrawingContext& dc)
{
    const Rect client = GetClientRect();
    dc.BitBlt(0, 0, plot_.Width(), plot_.Height(), plot_.Image(), 0, 0);
    dc.FillSolidRect(Rect{plot_.Width(), 0, client.right, client.bottom}, RGB(255, 255, 255));
    dc.MoveTo(plot_.Width(), 0);
    dc.LineTo(plot_.Width(), client.bottom);
}

} // namespace vantu

#include "platform/ui/MdiFrameWindow.h"
#include "platform/ui/Splitter.h"
#include "vantu/windows/ScopeView.h"

namespace vantu {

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

int CChildFrameWaterfall::OnCreate()
{
    if (layout_.rows < 1)
        return -1;
    splitter_ = std::make_unique<platform::ui::Splitter>();
    if (!splitter_->CreateStatic(Widget(), layout_.rows, 2, platform::ui::WS_VSCROLL))
        return -1;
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
        const int h = row < static_cast<int>(layout_.rowHeight.size()) ? layout_.rowHeight[static_cast<std::size_t>(row)] : 0;
        splitter_->SetRowInfo(row, std::max(h, MinRowHeight), MinRowHeight);
    }
    return 0;
}

void CChildFrameWaterfall::OnInitialUpdate()
{
    View::OnInitialUpdate();
    for (auto& v : waterfalls_)
        v->OnInitialUpdate();
    for (auto& v : scopes_)
        v->OnInitialUpdate();
}

void CChildFrameWaterfall::OnUpdate(platform::ui::View*, std::intptr_t, void*)
{
    // The panes are views of the document themselves and update on their own.
}

void CChildFrameWaterfall::OnSize(int type, int cx, int cy)
{
    View::OnSize(type, cx, cy);
    if (splitter_) {
        splitter_->MoveWindow(Rect{0, 0, cx, cy});
        splitter_->RecalcLayout();
    }
}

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
        CChildFrameWaterfall* window = child.get();
        if (frame.CreateChild(*doc, std::move(child)))
            views += window->WaterfallCount();
    }
    return views;
}

} // namespace vantu
