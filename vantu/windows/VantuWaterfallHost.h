#pragma once
// Vantu's side of its display windows' views: the records of the display
// store, the general settings' colours and units, the cursor read-out of a
// waterfall on the status line, and the start-up that opens the windows.

#include "display/waterfall/windows/CWaterfallView.h"
#include "vantu/StatusSettings.h"
#include "vantu/StatusTexts.h"

#include <optional>
#include <string>

namespace platform::ui {
class MdiFrameWindow;
}

namespace vantu {

class OverallConfig;

// Custom status Flags bits of the waterfall read-out.
inline constexpr int WaterfallReadoutSampleBit = 0x80;
inline constexpr int WaterfallReadoutDepthBit = 0x100;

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
    const WaterfallRecord* record = nullptr;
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

class VantuWaterfallHost : public WaterfallViewHost {
public:
    static VantuWaterfallHost& Instance();
    bool CopyRecordIfChanged(WaterfallRecord& copy, int display) override;
    WaterfallColours Colours() override;
    std::string UnitLabel() override;
    int UserUnitsToSample(const WaterfallRecord& record, double value) override;
    double SampleToUserUnits(const WaterfallRecord& record, double samples) override;
    double StoreZoom(int display, double zoom) override;
    void OnCursor(CWaterfallView& view, unsigned flags, platform::draw::Point p) override;
    DisplayPaneSettings PaneSettings() override;
    std::string ShortUnitLabel() override;
    WaterfallRecord PeekRecord(int display) override;
    void EditTracker(int display, const std::function<void(WaterfallRecord&)>& edit) override;
    void ShowReadout(const std::string& line0) override;
    void ShowStatusText(const std::string& text) override;
};

// Start-up's display windows: the manager loads its cache sizes, takes the
// program's display queue, and gets document 0 with one display window per
// frame of the layout, registered with the configuration for their pane
// sizes; with several windows they are tiled side by side. The number of
// waterfall views.
int OpenDisplayWindows(platform::ui::MdiFrameWindow& frame, DisplaysManager& manager, OverallConfig& config);

} // namespace vantu
