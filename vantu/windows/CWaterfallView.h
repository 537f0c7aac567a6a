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

#include <memory>
#include <vector>

namespace platform::ui {
class MdiFrameWindow;
class Splitter;
}

namespace vantu {

class ScopeView;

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

    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnUpdate(platform::ui::View* sender, std::intptr_t hint, void* object) override;
    void OnSize(int type, int cx, int cy) override;

private:
    CWaterfallDoc& document_;
    FrameLayout layout_;
    std::unique_ptr<platform::ui::Splitter> splitter_;
    std::vector<std::unique_ptr<CWaterfallView>> waterfalls_;
    std::vector<std::unique_ptr<ScopeView>> scopes_;
};

// Start-up's display windows: the manager loads its cache sizes, takes the
// program's display queue, and gets document 0 with one display window per
// frame of the layout. The number of waterfall views.
int OpenDisplayWindows(platform::ui::MdiFrameWindow& frame, DisplaysManager& manager, const OverallConfig& config);

} // namespace vantu
