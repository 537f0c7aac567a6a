#pragma once
// The A-scan beside each waterfall: the newest line of the display drawn as a
// trace (value 0..255 across the pane, range down the pane, row for row with
// the waterfall through the splitter's shared vertical scroll bar), with the
// bottom tracker's threshold, bottom and search window, which the user sets
// with the mouse.

#include "display/waterfall/WaterfallRecord.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <string>

namespace vantu {

struct SonarDataCacheElement;
class SonarDataCache;
class WaterfallViewHost;

// The sound speed the scope's depth shift uses: 1500 outside 500 < c <= 3000.
double ScopeSoundSpeed(int waterSoundSpeed);
// Samples a depth-referenced single-channel line is shifted down by; 0 otherwise.
int ScopeDepthShift(const WaterfallRecord& record, const SonarDataCacheElement& line, int waterSoundSpeed);

// A mouse gesture on the scope (button down at (x0, y0), up at (x, y)) as the
// tracker fields it sets. W is the full-scale width, scroll the vertical
// scroll position; line may be null. Ranges go through the host's units.
struct ScopeGesture {
    int x0 = 0, y0 = 0, x = 0, y = 0;
    int fullScale = 0;
    int scroll = 0;
    int waterSoundSpeed = 1500;
};
void ApplyScopeGesture(WaterfallRecord& record, const ScopeGesture& g, const SonarDataCacheElement* line,
                       WaterfallViewHost& host);

// The readout of the mouse at g's (x, y) over the scope (range in the
// current units with the short unit label, percent of full scale, sample and
// the value under the cursor); line may be null.
std::string ScopeReadout(const WaterfallRecord& record, const ScopeGesture& g, const SonarDataCacheElement* line,
                         const std::string& unitLabel, WaterfallViewHost& host);

class ScopeView : public platform::ui::ScrollView {
public:
    static constexpr std::uint32_t TraceColour = 0x002828;
    static constexpr std::uint32_t ThresholdColour = 0x0000FF;
    static constexpr std::uint32_t BottomColour = 0x00FF00;
    static constexpr std::uint32_t WindowColour = 0xFF0000;

    ScopeView(int display, WaterfallViewHost& host);

    int Display() const { return display_; }
    // Full scale of the trace: the client width less two pixels (0 at most).
    int FullScale() const;

    void OnInitialUpdate() override;
    void OnUpdate(platform::ui::View* sender, std::intptr_t hint, void* object) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;
    void OnLButtonDown(unsigned flags, platform::draw::Point p) override;
    void OnLButtonUp(unsigned flags, platform::draw::Point p) override;
    // The readout of the point becomes the status store's line 0.
    void OnMouseMove(unsigned flags, platform::draw::Point p) override;
    // The waterfall beside the scope moves the row's shared bar; the scope
    // follows it.
    void OnVScroll(int code, int pos) override;

private:
    SonarDataCache* Cache() const;
    void Refresh();
    void DrawTrace(platform::draw::DrawingContext& dc, const SonarDataCacheElement& line, int q, int top, int bottom, int w);

    int display_;
    WaterfallViewHost& host_;
    WaterfallRecord copy_;
    std::uint64_t lastDrawMs_ = 0;
    platform::draw::Point down_{0, 0};
    bool ready_ = false;
};

} // namespace vantu
