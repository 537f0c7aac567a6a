/*
 * Connects a combo box and a status line to an InstalledArraySelection, which holds the list and
 * decides about switching. Refresh carries the selection's state to the controls, while a combo
 * change travels the other way and, if the selection asks for it, through a modal confirmation.
 * Both paths use chosen_ and statusLine_, which UpdateData moves to or from the controls.
 */
#include "core/windows/SonarConfigSelection.h"

#include "core/SonarIF.h"
#include "core/windows/VerificationConfigSwapDlg.h"

namespace nerivade {

using namespace platform::ui::tmpl;
namespace ui = platform::ui;

const ui::DialogTemplate SonarConfigSelection::Template{
    420, "Installed Array Selection", 240, 130, ui::kPopupWithClose,
    {
        Label("This control reconfigures the sonar processing to use the bathymetric arrays specified.  Please ensure "
              "that the selection made matches the arrays installed on your system.\n\nThe system will not operate "
              "correctly if the wrong arrays are specified.",
              10, 8, 220, 56),
        DropList(kCombo, 10, 70, 220, 120, ui::Style::VScroll),
        Label(kStatusLine, "", 10, 90, 220, 10),
        DefPushButton(ui::IDOK, "Done", 180, 108, 50, 14),
    }};

SonarConfigSelection::SonarConfigSelection(Window* parent, SonarIF* sonar)
    : Dialog(Template, parent), selection_(sonar ? *sonar : SonarIF::Instance())
{
    On(ui::CBN_SELCHANGE, kCombo, &SonarConfigSelection::OnSelectionChanged);
}

bool SonarConfigSelection::OnInitDialog()
{
    // The base class runs first, because Refresh needs the controls to exist.
    const bool result = Dialog::OnInitDialog();
    Refresh();
    return result;
}

void SonarConfigSelection::DoDataExchange(ui::DataExchange& dx)
{
    dx.Text(kStatusLine, statusLine_);
    dx.ComboIndex(kCombo, chosen_);
}

void SonarConfigSelection::Refresh()
{
    // The window test comes first, so the selection is not asked for changes while there is no
    // window to show them in.
    if (!HasWindow() || !selection_.Refresh())
        return;
    ui::ComboBoxCtrl combo = GetComboBox(kCombo);
    combo.ResetContent();
    const auto& items = selection_.Items();
    for (std::size_t i = 0; i < items.size(); ++i)
        combo.InsertString(static_cast<int>(i), items[i]);
    // An index in force outside the list, such as -1, leaves the rebuilt combo without a selection
    // set here.
    if (selection_.InForce() >= 0 && selection_.InForce() < static_cast<int>(items.size()))
        combo.SetCurSel(selection_.InForce());
    // Read back from the combo so that UpdateData(false) below writes the current index and not
    // the one from the old list.
    chosen_ = combo.GetCurSel();
    const bool shown = selection_.ComboShown();
    combo.EnableWindow(shown);
    combo.ShowWindow(shown ? ui::SW_SHOW : ui::SW_HIDE);
    statusLine_ = selection_.StatusText();
    UpdateData(false);
}

void SonarConfigSelection::OnSelectionChanged()
{
    UpdateData(true);
    // chosen_ must already hold the new index, hence the UpdateData(true) above. Confirm receives
    // the operator's refusal as well as the consent, so a request never stays unanswered.
    if (selection_.RequestSwitch(chosen_)) {
        VerificationConfigSwapDlg confirm(this);
        selection_.Confirm(confirm.DoModal() == ui::IDOK);
    }
    UpdateData(false);
}

void SonarConfigSelection::OnCancel()
{
    // The callback is optional and stays empty until SetMainFrame is called; calling an empty
    // std::function would throw.
    if (clearOpenFlag_)
        clearOpenFlag_();
    Dialog::OnCancel();
}

} // namespace nerivade
