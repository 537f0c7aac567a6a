#pragma once
// The display windows' document, which holds the display caches, and the
// waterfall view of one display (the waterfall image beside its range scale
// panel). The displays manager fills the caches every 250 ms and the
// document's views then draw the new pings. What differs between the
// programs (their display records, units, colours, cursor read-out and
// clicks) the view asks of its host.

#include "display/waterfall/DisplaysManager.h"
#include "display/waterfall/WaterfallPlot.h"
#include "display/waterfall/WaterfallRecord.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vantu {

class CWaterfallView;

class CWaterfallDoc : public platform::ui::Document, public DisplayDocument {
public:
    static constexpr const char* Title = "Vantu : Sonar Data";

    explicit CWaterfallDoc(DisplaysManager& manager, const std::string& title = Title);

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

// The shared vertical scroll bar of a waterfall row, in pixels at the zoom
// of the display record: the range covers the newest line (MaxDepth on a
// depth-referenced display), the page the plot, the position the first
// sample shown. Without a line a short range. MaxDepth goes to samples by
// toSample (as samples when not given).
platform::ui::ScrollInfo WaterfallScrollInfo(const SonarDataCacheElement* newest, const WaterfallRecord& record,
                                             int firstSample, int plotHeight,
                                             const std::function<int(const WaterfallRecord&, double)>& toSample = {});
// Where a scroll code moves the bar: a quarter page a line, a page a page,
// the thumb for the thumb codes; nothing for the others.
std::optional<int> WaterfallScrollTo(const platform::ui::ScrollInfo& info, int code, int thumb);

// What the A-scan and the strip chart beside the waterfalls read of the
// program's general settings.
struct DisplayPaneSettings {
    std::int32_t ScopeBackgroundLevel = 210;
    std::int32_t WaterSoundSpeed = 1500;
    // Curve colours of the strip chart; 0 draws no curve.
    platform::draw::COLORREF Pitch = 0;
    platform::draw::COLORREF Roll = 0;
    platform::draw::COLORREF ReflectionCoefficient = 0;
};

// What the views of a display window (waterfall, A-scan, strip chart) ask
// of their program.
class WaterfallViewHost {
public:
    virtual ~WaterfallViewHost() = default;
    // Refreshes the copy from the display's record when that changed since
    // the copy was taken (change count or channel); true then.
    virtual bool CopyRecordIfChanged(WaterfallRecord& copy, int display) = 0;
    virtual WaterfallColours Colours() = 0;
    // The long label of the range unit.
    virtual std::string UnitLabel() = 0;
    virtual int UserUnitsToSample(const WaterfallRecord& record, double value) = 0;
    virtual double SampleToUserUnits(const WaterfallRecord& record, double samples) = 0;
    // Stores the zoom in the display's record (which quantises it); the
    // zoom the record keeps.
    virtual double StoreZoom(int display, double zoom) = 0;
    // The mouse moved over the view: the cursor read-out.
    virtual void OnCursor(CWaterfallView& /*view*/, unsigned /*flags*/, platform::draw::Point /*p*/) {}
    // A left click on the plot at a sample of a drawn ping (0 = the line's
    // first sample); true when the host took it.
    virtual bool OnPingClick(CWaterfallView& /*view*/, const SonarDataCacheElement& /*line*/, int /*sample*/)
    {
        return false;
    }

    virtual DisplayPaneSettings PaneSettings() = 0;
    // The short label of the range unit (the A-scan's read-out).
    virtual std::string ShortUnitLabel() = 0;
    // The display's stored record as it is now.
    virtual WaterfallRecord PeekRecord(int display) = 0;
    // Changes the tracker fields (TVGStart, TrackRange, TrackThreshold) of
    // the display's stored record under the store's lock, and counts the
    // change.
    virtual void EditTracker(int display, const std::function<void(WaterfallRecord&)>& edit) = 0;
    // Line 0 of the cursor read-out (what lies under the cursor).
    virtual void ShowReadout(const std::string& /*line0*/) {}
    // A longer read-out for the main frame's status lines.
    virtual void ShowStatusText(const std::string& /*text*/) {}
    // Decimals of the reflection coefficient in the strip chart's read-out,
    // and its field width.
    virtual int PlotReflectionWidth() const { return 5; }
    virtual int PlotReflectionDecimals() const { return 2; }
};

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

    CWaterfallView(int display, WaterfallViewHost& host);

    int Display() const { return display_; }
    const WaterfallPlot& Plot() const { return plot_; }
    // The view's copy of its display's record.
    const WaterfallRecord& Record() const { return copy_; }
    // The document's cache of the display (null without one).
    SonarDataCache* Cache() const;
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
    // The plot's size from the scale layout; starts a repaint when it changed.
    void Relayout();
    // A full repaint from the newest column, and the timer of its bursts.
    void StartRepaint();
    void RunRepaintTimer();
    void ZoomBy(double factor);
    void UpdateScrollBar();

    int display_;
    WaterfallViewHost& host_;
    WaterfallRecord copy_;
    WaterfallPlot plot_;
    int panelWidth_ = 0;
    bool ready_ = false;
    bool timerRunning_ = false;
};

} // namespace vantu
