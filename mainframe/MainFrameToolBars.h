#pragma once
// The tool bars and the main status bar of the main frame, one layout per
// group of system types: which bars exist, their buttons, the edit boxes in
// their widened separators, the band flags and the status panes. Built once
// when the frame window is created.

#include <array>
#include <string>
#include <vector>

#include "mainframe/CToolBarNew.h"

namespace platform::ui {
class FrameWindow;
class StatusBar;
}  // namespace platform::ui

namespace nerivade {

class CColorStatusBar;

enum class ToolBarLayout { Playback, SingleA, Dual, Delay, SingleB, DualRecord, SingleC, ManualValues, Interface, Rate };

// One bar of a layout: its tool-bar resource and contents. In the contents a
// number is a button's command, "." a plain separator and "[id]" an edit box.
struct ToolBarPlan {
    int resource = 0;
    std::string contents;
    int bandA = 0, bandB = 0;
};

ToolBarLayout ToolBarLayoutFor(int systemType);
// Bars 1 to 4 (index 0..3); a resource of 0 means the bar does not exist.
std::array<ToolBarPlan, 4> ToolBarPlansFor(int systemType);
// The status bar's indicator ids: the message pane (0), then the status panes.
std::vector<int> StatusIndicatorsFor(int systemType);
// The commands of a bar's contents, 0 for every separator.
std::vector<int> ToolBarCommands(const std::string& contents);
// The edit-box ids of a bar's contents, left to right.
std::vector<int> ToolBarEdits(const std::string& contents);

// Registers the tool-bar resources, their button pictures and the strings of
// buttons, edit boxes and status panes.
void MainFrameToolBarsRegisterResources();
// The tool tip of a button or edit box: its string after the line break.
std::string MainFrameToolTip(int id);

class MainFrameToolBars {
public:
    // Builds the bars, their edits and the main status bar on the frame; 0 on
    // success, -1 when a bar, an edit box or the status bar cannot be made.
    int Create(platform::ui::FrameWindow& frame, int systemType);

    const CToolBarNew& Bar(int index) const { return bars_[static_cast<std::size_t>(index)]; }
    CToolBarNew& Bar(int index) { return bars_[static_cast<std::size_t>(index)]; }
    CColorStatusBar* StatusBar() const { return status_; }
    ToolBarLayout Layout() const { return layout_; }
private:
    int CreateBar(platform::ui::FrameWindow& frame, int index, const ToolBarPlan& plan, bool visible);
    std::array<CToolBarNew, 4> bars_{};
    CColorStatusBar* status_ = nullptr;
    ToolBarLayout layout_ = ToolBarLayout::Playback;
    int systemType_ = 0;
};

}  // namespace nerivade
