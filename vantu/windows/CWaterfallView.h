#pragma once
// Vantu's display windows: the document that holds the ten display caches
// and the waterfall view of one display (the waterfall image beside its
// range scale panel). The displays manager fills the caches every 250 ms and
// the document's views then draw the new pings.

#include "platform/ui/Document.h"
#include "platform/ui/View.h"
#include "vantu/DisplaysManager.h"
#include "vantu/WaterfallPlot.h"

namespace vantu {

class CWaterfallDoc : public platform::ui::Document, public DisplayDocument {
public:
    static constexpr const char* Title = "Vantu : Sonar Data";

    explicit CWaterfallDoc(DisplaysManager& manager);

    SonarDataCache* GetDisplayCache(int display) { return caches_.GetDisplayCache(display); }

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

class CWaterfallView : public platform::ui::View {
public:
    static constexpr int ScalePanelWidth = 40;

    explicit CWaterfallView(int display);

    int Display() const { return display_; }
    const WaterfallPlot& Plot() const { return plot_; }

    void OnInitialUpdate() override;
    void OnUpdate(platform::ui::View* sender, std::intptr_t hint, void* object) override;
    void OnSize(int type, int cx, int cy) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;

private:
    // Takes the display record when it changed; true then.
    bool RefreshSettings();
    SonarDataCache* Cache() const;

    int display_;
    DisplayProcessingParameters copy_;
    WaterfallPlot plot_;
};

} // namespace vantu

namespace platform::ui {
class MdiFrameWindow;
}

namespace vantu {

// Start-up's display windows: the manager loads its cache sizes, takes the
// program's display queue, and gets document 0 with one waterfall child per
// waterfall row of the layout's frames. The number of waterfall views.
int OpenDisplayWindows(platform::ui::MdiFrameWindow& frame, DisplaysManager& manager, const OverallConfig& config);

} // namespace vantu
