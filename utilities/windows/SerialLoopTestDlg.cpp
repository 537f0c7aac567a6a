#include "utilities/windows/SerialLoopTestDlg.h"

#include "utilities/windows/ToolAbout.h"
#include "utilities/windows/TypedValues.h"

#include "platform/ui/EditEnter.h"

namespace utilities {

using namespace platform::ui::tmpl;
namespace ui = platform::ui;

const ui::DialogTemplate SerialLoopTestDlg::Template{
    102, " LINKCHECK LOOPBACK MASTER", 216, 166, ui::DS_CAPTION | ui::DS_SYSMENU | ui::DS_CENTER | ui::DS_MINIMIZEBOX, {
        Label("Comm Port", 12, 12, 40, 8),
        Edit(IDC_PORT, 60, 10, 30, 12),
        Label(1009, "Baud Rate", 100, 12, 40, 8),
        Edit(IDC_BAUD, 144, 10, 60, 12),
        AutoCheckBox(IDC_IGNORE_ERRORS, "ignore errors", 12, 30, 80, 10),
        Label(1008, "Reads back the data it wrote", 100, 30, 110, 8),
        Label(IDC_STATUS, "", 12, 48, 192, 90),
        DefPushButton(IDC_RUN_TEST, "Run Test", 12, 144, 60, 14),
        PushButton(ui::IDCANCEL, "Exit", 144, 144, 60, 14),
    }};

const ui::DialogTemplate SerialLoopTestDlg::AboutTemplate =
    ToolAboutTemplate("About LinkCheck", "LinkCheck LoopBack Master Version 1.1");

SerialLoopTestDlg::SerialLoopTestDlg(ui::Window* parent) : Dialog(Template, parent)
{
    On(ui::BN_CLICKED, IDC_RUN_TEST, &SerialLoopTestDlg::OnRunTest);
    // The values are committed when an edit is left and when the test is
    // started (committing on every keystroke would refuse a number half
    // typed); Enter in an edit starts it.
    for (int id : {IDC_PORT, IDC_BAUD})
        On(ui::EN_KILLFOCUS, id, &SerialLoopTestDlg::CommitValues);
    On(ui::BN_CLICKED, IDC_IGNORE_ERRORS, &SerialLoopTestDlg::CommitValues);
}

bool SerialLoopTestDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Enter in an edit presses Run Test, which takes what was typed.
    ui::SetEnterInEditPressesDefault(*this);
    AddToolAbout(*this, "LinkCheckLoopMaster", AboutTemplate);
    baud_ = kDefaultLoopBaud;
    ignoreErrors_ = false;
    port_ = 1;
    UpdateData(false);
    return true;
}

void SerialLoopTestDlg::DoDataExchange(ui::DataExchange& dx)
{
    dx.Text(IDC_PORT, port_);
    dx.MinMax(port_, 1, 15);
    dx.Text(IDC_BAUD, baud_);
    dx.Check(IDC_IGNORE_ERRORS, ignoreErrors_);
}

bool SerialLoopTestDlg::Commit() { return TakeTypedValues(*this, committing_); }

void SerialLoopTestDlg::ShowStatus(const std::string& text) { SetDlgItemText(IDC_STATUS, text); }

void SerialLoopTestDlg::OnRunTest()
{
    if (!test_.Running()) {
        // What the operator typed is the test's, whether or not the click
        // took the focus from the edit first.
        if (!Commit()) return;
        SetDlgItemText(IDC_RUN_TEST, "Stop Test");
        const std::string text = test_.Start(port_, baud_);
        ShowStatus(text);
        UpdateData(false);
        if (test_.Running()) {
            SetTimer(kTestTimer, kLoopTimerMs);
        } else {
            SetDlgItemText(IDC_RUN_TEST, "Run Test");
        }
        return;
    }
    SetDlgItemText(IDC_RUN_TEST, "Run Test");
    if (const auto text = test_.Stop()) ShowStatus(*text);
}

void SerialLoopTestDlg::OnTimer(unsigned id)
{
    if (id != kTestTimer || !test_.Running()) return;
    if (const auto text = test_.Cycle(ignoreErrors_)) ShowStatus(*text);
    if (!test_.Running()) SetDlgItemText(IDC_RUN_TEST, "Run Test");
}

}  // namespace utilities
