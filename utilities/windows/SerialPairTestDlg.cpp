#include "utilities/windows/SerialPairTestDlg.h"

#include "utilities/SerialLineTests.h"
#include "utilities/windows/ToolAbout.h"
#include "utilities/windows/TypedValues.h"

#include "platform/ui/EditEnter.h"


namespace utilities {

using namespace platform::ui::tmpl;
namespace ui = platform::ui;

const ui::DialogTemplate SerialPairTestDlg::Template{
    102, "LinkCheck", 204, 166, ui::DS_CAPTION | ui::DS_SYSMENU | ui::DS_CENTER | ui::DS_MINIMIZEBOX, {
        GroupBox("Comm Ports", 7, 7, 190, 44),
        Label("First Port", 16, 21, 50, 8),
        Edit(IDC_FIRST_PORT, 70, 19, 30, 12),
        Label("Second Port", 16, 35, 50, 8),
        Edit(IDC_SECOND_PORT, 70, 33, 30, 12),
        Label(IDC_STATUS, "", 12, 58, 180, 80),
        DefPushButton(IDC_RUN_TEST, "Run Test", 12, 144, 60, 14),
        PushButton(ui::IDCANCEL, "Exit", 132, 144, 60, 14),
    }};

const ui::DialogTemplate SerialPairTestDlg::AboutTemplate =
    ToolAboutTemplate("About LinkCheck", "LinkCheck Version 1.0");

SerialPairTestDlg::SerialPairTestDlg(ui::Window* parent) : Dialog(Template, parent)
{
    On(ui::BN_CLICKED, IDC_RUN_TEST, &SerialPairTestDlg::OnRunTest);
    // Committed when an edit is left and when the test runs (Enter in an
    // edit runs it).
    for (int id : {IDC_FIRST_PORT, IDC_SECOND_PORT})
        On(ui::EN_KILLFOCUS, id, &SerialPairTestDlg::CommitValues);
}

bool SerialPairTestDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Enter in an edit presses Run Test, which takes what was typed.
    ui::SetEnterInEditPressesDefault(*this);
    AddToolAbout(*this, "LinkCheck", AboutTemplate);
    firstPort_ = 1;
    secondPort_ = 2;
    UpdateData(false);
    return true;
}

void SerialPairTestDlg::DoDataExchange(ui::DataExchange& dx)
{
    dx.Text(IDC_FIRST_PORT, firstPort_);
    dx.MinMax(firstPort_, 1, 15);
    dx.Text(IDC_SECOND_PORT, secondPort_);
    dx.MinMax(secondPort_, 1, 15);
}

bool SerialPairTestDlg::Commit() { return TakeTypedValues(*this, committing_); }

void SerialPairTestDlg::OnRunTest()
{
    // What the operator typed is the test's, whether or not the click took
    // the focus from the edit first.
    if (!Commit()) return;
    SetDlgItemText(IDC_STATUS, "Running Test\n\nPlease Wait");
    SetDlgItemText(IDC_STATUS, RunSerialPairTest(firstPort_, secondPort_));
}

}  // namespace utilities
