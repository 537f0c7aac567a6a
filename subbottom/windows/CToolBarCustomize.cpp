/*
 * Carries out the edits of the tool-bar customisation and shows them in two property pages.
 * RunToolBarCustomize makes a working copy of the layout, and both pages hold a reference to it,
 * so a change on one is there for the other at once. The handlers on the tools page take the
 * selected rows, let ToolBarLayout check and make the change, and refill the bar list from the
 * layout only when it succeeded. Row numbers of that list serve as indices into `commands`, so the
 * rows must stay in layout order.
 */
#include "subbottom/windows/CToolBarCustomize.h"

#include "platform/process/MessageBox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Resources.h"
#include "subbottom/windows/CSpinButtonWithLabel.h"
#include "subbottom/windows/SubBottomResources.h"

#include <algorithm>

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;

bool ToolBarLayout::Insert(int at, int command)
{
    // Separators count towards the limit too, although they escape the duplicate check below.
    if (static_cast<int>(commands.size()) >= MaxButtons)
        return false;
    // A button stands on the bar once; separators as often as wanted.
    if (command != 0 && std::find(commands.begin(), commands.end(), command) != commands.end())
        return false;
    // Keeps the iterator arithmetic in range: with 5 entries, 9 becomes 5 (append) and -1 becomes
    // 0.
    at = std::clamp(at, 0, static_cast<int>(commands.size()));
    commands.insert(commands.begin() + at, command);
    return true;
}

bool ToolBarLayout::Remove(int at)
{
    // A negative index, as from a list with no selection, is refused here, so callers can pass the
    // selection on unchecked.
    if (at < 0 || at >= static_cast<int>(commands.size()))
        return false;
    commands.erase(commands.begin() + at);
    return true;
}

bool ToolBarLayout::Move(int at, int step)
{
    const int to = at + step;
    // Both positions are tested before the casts to size_t, where a negative number would turn
    // huge. With 5 entries, moving 4 by 1 gives 5 and is refused.
    if (at < 0 || to < 0 || at >= static_cast<int>(commands.size()) || to >= static_cast<int>(commands.size()))
        return false;
    std::swap(commands[static_cast<std::size_t>(at)], commands[static_cast<std::size_t>(to)]);
    return true;
}

std::string ToolBarEntryName(int command)
{
    if (command == 0)
        return "---- Separator ----";
    // A spin button is named by its label, a command without a tool tip by
    // its menu text.
    const CSpinButtonWithLabel::Layout* spin = CSpinButtonWithLabel::LayoutOf(command);
    std::string text = LoadString(spin ? spin->controlId : command);
    if (text.empty() && command == ID_PLAYBACK)
        text = "Playback / Pause";
    // Only the part after the first line break is shown, so "Long text\nTip" gives "Tip". If
    // nothing is left, the command number stands in, and the row is never blank.
    const std::size_t brk = text.find('\n');
    const std::string tip = brk == std::string::npos ? text : text.substr(brk + 1);
    return tip.empty() ? std::to_string(command) : tip;
}

const DialogTemplate CToolBarsPage::Template{IDD, "Toolbars", 220, 120, kPage, {
    Label("Toolbars:", 7, 7, 100, 8),
    ListBox(IDC_BARS, 7, 18, 130, 60),
    AutoCheckBox(IDC_SHOWN, "Show", 145, 18, 60, 10),
    PushButton(IDC_RESET, "Reset", 145, 34, 60, 14),
    Label("Reset puts the bar's own buttons back.", 7, 84, 200, 8),
}};

CToolBarsPage::CToolBarsPage(ToolBarLayout& layout) : PropertyPage(Template), layout_(layout)
{
    On(BN_CLICKED, IDC_SHOWN, [this] { layout_.visible = ButtonCtrl(this, IDC_SHOWN).GetCheck() == BST_CHECKED; });
    // Replaces the buttons only; `visible` keeps its state. The other page's list catches up in
    // its OnSetActive.
    On(BN_CLICKED, IDC_RESET, [this] { layout_.commands = DefaultGainBar(); });
}

bool CToolBarsPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    ListBoxCtrl bars(this, IDC_BARS);
    bars.AddString("Video Gain");
    bars.SetCurSel(0);
    ButtonCtrl(this, IDC_SHOWN).SetCheck(layout_.visible ? BST_CHECKED : BST_UNCHECKED);
    return true;
}

const DialogTemplate CSelectableToolsPage::Template{IDD, "Selectable Tools", 300, 150, kPage, {
    Label("Group:", 7, 7, 40, 8),
    DropList(IDC_GROUP, 7, 17, 120, 60),
    Label("Tools:", 7, 34, 60, 8),
    ListBox(IDC_TOOLS, 7, 44, 120, 98),
    PushButton(IDC_ADD, "Add >", 133, 54, 40, 14),
    PushButton(IDC_REMOVE, "< Remove", 133, 72, 40, 14),
    PushButton(IDC_UP, "Up", 133, 100, 40, 14),
    PushButton(IDC_DOWN, "Down", 133, 118, 40, 14),
    Label("Video Gain bar:", 179, 7, 110, 8),
    ListBox(IDC_BAR, 179, 17, 114, 125),
}};

CSelectableToolsPage::CSelectableToolsPage(ToolBarLayout& layout) : PropertyPage(Template), layout_(layout)
{
    SetCaption(LoadString(ID_STRING_SELECTABLE_TOOLS));
    On(CBN_SELCHANGE, IDC_GROUP, [this] { ShowGroup(); });
    On(BN_CLICKED, IDC_ADD, [this] { OnAdd(); });
    On(LBN_DBLCLK, IDC_TOOLS, [this] { OnAdd(); });
    On(BN_CLICKED, IDC_REMOVE, [this] { OnRemove(); });
    On(BN_CLICKED, IDC_UP, [this] { OnMove(-1); });
    On(BN_CLICKED, IDC_DOWN, [this] { OnMove(1); });
}

bool CSelectableToolsPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    ComboBoxCtrl groups(this, IDC_GROUP);
    for (const ButtonGroup& g : CustomizeButtonGroups())
        groups.AddString(g.name);
    groups.SetCurSel(0);
    // Fills the tools list for the group just selected, without relying on a CBN_SELCHANGE for a
    // selection made from code.
    ShowGroup();
    ShowBar(0);
    return true;
}

bool CSelectableToolsPage::OnSetActive()
{
    const bool shown = PropertyPage::OnSetActive();
    // The selection is read before ShowBar empties the list, so it survives the refill.
    ShowBar(ListBoxCtrl(this, IDC_BAR).GetCurSel());
    return shown;
}

void CSelectableToolsPage::ShowGroup()
{
    ListBoxCtrl tools(this, IDC_TOOLS);
    tools.ResetContent();
    const auto& groups = CustomizeButtonGroups();
    const int g = ComboBoxCtrl(this, IDC_GROUP).GetCurSel();
    if (g < 0 || g >= static_cast<int>(groups.size()))
        return;
    for (int command : groups[static_cast<std::size_t>(g)].commands) {
        const int i = tools.AddString(ToolBarEntryName(command));
        // The command travels with its row, so OnAdd needs neither the name nor the group to find
        // it.
        tools.SetItemData(i, command);
    }
    tools.SetCurSel(0);
}

void CSelectableToolsPage::ShowBar(int select)
{
    ListBoxCtrl bar(this, IDC_BAR);
    if (!bar.Exists())
        return;
    bar.ResetContent();
    for (int command : layout_.commands) {
        const int i = bar.AddString(ToolBarEntryName(command));
        bar.SetItemData(i, command);
    }
    // After a layout has shrunk, the last row is taken: asking for 5 with 3 rows selects 2. An
    // empty list gives -1, no selection.
    bar.SetCurSel(std::min(select, bar.GetCount() - 1));
}

void CSelectableToolsPage::OnAdd()
{
    ListBoxCtrl tools(this, IDC_TOOLS);
    const int t = tools.GetCurSel();
    if (t < 0)
        return;
    const int at = ListBoxCtrl(this, IDC_BAR).GetCurSel();
    // After the selected bar entry, else at the end.
    const int place = at < 0 ? static_cast<int>(layout_.commands.size()) : at + 1;
    // The new entry becomes the selected one, so repeated adds line up in order: with row 2
    // selected, they land at 3, then 4.
    if (layout_.Insert(place, static_cast<int>(tools.GetItemData(t))))
        ShowBar(place);
}

void CSelectableToolsPage::OnRemove()
{
    const int at = ListBoxCtrl(this, IDC_BAR).GetCurSel();
    // Selects the entry before the removed one; removing row 0 keeps the selection at 0.
    if (layout_.Remove(at))
        ShowBar(std::max(0, at - 1));
}

void CSelectableToolsPage::OnMove(int step)
{
    const int at = ListBoxCtrl(this, IDC_BAR).GetCurSel();
    // The selection follows the moved entry, so further clicks carry the same button along.
    if (layout_.Move(at, step))
        ShowBar(at + step);
}

bool RunToolBarCustomize(Window* parent, ToolBarLayout& layout)
{
    // Must outlive both pages, which keep references to it. The caller's layout is written only
    // after IDOK.
    ToolBarLayout edited = layout;
    PropertySheet sheet(LoadString(ID_STRING_CUSTOMIZE), parent);
    CToolBarsPage bars(edited);
    CSelectableToolsPage tools(edited);
    sheet.AddPage(&bars);
    sheet.AddPage(&tools);
    if (sheet.DoModal() != platform::process::IDOK)
        return false;
    layout = edited;
    return true;
}

} // namespace subbottom
