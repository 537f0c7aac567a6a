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

namespace vantu {

int OpenDisplayWindows(platform::ui::MdiFrameWindow& frame, DisplaysManager& manager, const OverallConfig& config)
{
    if (!manager.IsLoaded())
        manager.Load();
    manager.SetQueueSource(&DisplayParameterStore::Instance());
    auto* doc = static_cast<CWaterfallDoc*>(frame.AddDocument(std::make_unique<CWaterfallDoc>(manager)));
    manager.SetDocument(0, doc);
    const Rect client = frame.GetClientRect();
    int views = 0;
    for (const FrameLayout& layout : LayoutFrames(config, client.Width(), client.Height()))
        for (int row = layout.plot ? 1 : 0; row < layout.rows; ++row)
            if (frame.CreateChild(*doc, std::make_unique<CWaterfallView>(layout.rowDisplay[static_cast<std::size_t>(row)])))
                ++views;
    return views;
}

} // namespace vantu
