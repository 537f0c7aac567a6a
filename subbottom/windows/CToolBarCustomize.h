#pragma once
// The tool-bar customisation sheet of the main frame ("Customize"): a
// tool-bars page that shows or hides the "Video Gain" bar and puts its
// default buttons back, and the "Selectable Tools" page, where the buttons of
// the two groups ("Video Gain", "Sonar Control") are added to the bar,
// removed from it and moved along it. Both pages edit one layout, which the
// frame applies after OK.

#include "platform/ui/PropertyPage.h"

#include <string>
#include <vector>

namespace platform::ui {
class Window;
}

namespace subbottom {

// The bar as the sheet edits it.
struct ToolBarLayout {
    static constexpr int MaxButtons = 64;
    bool visible = true;
    std::vector<int> commands; // 0 is a separator

    // Inserts before position `at` (past the end: appended); false when the
    // bar is full or the button already stands on it.
    bool Insert(int at, int command);
    bool Remove(int at);
    // Swaps the entry with its neighbour (step -1 or 1); false at an end.
    bool Move(int at, int step);
};

// The name a list shows for a bar entry: the command's tool tip, or the
// separator's.
std::string ToolBarEntryName(int command);

class CToolBarsPage : public platform::ui::PropertyPage {
public:
    static constexpr int IDD = 20508;
    enum : int { IDC_BARS = 1001, IDC_SHOWN = 1002, IDC_RESET = 1003 };
    static const platform::ui::DialogTemplate Template;
    explicit CToolBarsPage(ToolBarLayout& layout);

protected:
    bool OnInitDialog() override;

private:
    ToolBarLayout& layout_;
};

class CSelectableToolsPage : public platform::ui::PropertyPage {
public:
    static constexpr int IDD = 20509;
    enum : int { IDC_GROUP = 1010, IDC_TOOLS = 1011, IDC_BAR = 1012, IDC_ADD = 1013, IDC_REMOVE = 1014,
                 IDC_UP = 1015, IDC_DOWN = 1016 };
    static const platform::ui::DialogTemplate Template;
    explicit CSelectableToolsPage(ToolBarLayout& layout);

    // The bar list shows the layout again (after the other page reset it).
    void ShowBar(int select);

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;

private:
    void ShowGroup();
    void OnAdd();
    void OnRemove();
    void OnMove(int step);

    ToolBarLayout& layout_;
};

// The modal sheet over the layout; true after OK (the layout then holds the
// operator's choice), false after Cancel (the layout as it was).
bool RunToolBarCustomize(platform::ui::Window* parent, ToolBarLayout& layout);

} // namespace subbottom
