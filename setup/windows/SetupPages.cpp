/*
 * Builds the wizard's pages in layers: SetupPage ends a page, FolderPage and PortPage add the work
 * shared by folder fields and by port and baud lists, and the concrete pages supply templates,
 * state fields and checks. OnInitDialog fills the controls from SetupState. Folder pages keep the
 * typed text in edit_ and store it once Next has accepted it, whereas port pages write a choice to
 * the state at once, so it stays there after Cancel. Back, Next and Cancel all leave through
 * Ended, with pageResult set beforehand.
 */
#include "setup/windows/SetupPages.h"

#include "setup/SetupSequence.h"
#include "setup/SetupSettings.h"

#include "core/windows/CFolderDialog.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/CommonDialogs.h"

namespace setup {

using namespace platform::ui::tmpl;
namespace ui = platform::ui;
namespace pp = platform::process;

namespace {

// The three buttons every page has, along its foot.
void AddPageButtons(std::vector<ui::ControlTemplate>& c)
{
    c.push_back(PushButton(SetupPage::IDC_BACK, "< Back", 150, 178, 50, 14));
    c.push_back(PushButton(SetupPage::IDC_NEXT, "Next >", 205, 178, 50, 14));
    c.push_back(PushButton(ui::IDCANCEL, "Cancel", 263, 178, 50, 14));
}

// The size, 320 by 200, is the same as the frame's, and the button positions match too, so a page
// covers the frame's area. The shared buttons come last in the control list.
ui::DialogTemplate PageTemplate(int id, const char* title, std::vector<ui::ControlTemplate> controls)
{
    AddPageButtons(controls);
    return ui::DialogTemplate{id, title, 320, 200, ui::kPopupWithClose, std::move(controls)};
}

// Both folder pages use this layout with their own control ids. The status label starts empty and
// gets the prompt in OnInitDialog.
std::vector<ui::ControlTemplate> FolderControls(int edit, int browse, int status, const char* label)
{
    return {
        Label(label, 20, 20, 200, 8),
        Edit(edit, 20, 32, 250, 12, ui::Style::AutoHScroll),
        PushButton(browse, "...", 275, 31, 20, 14),
        Label(status, "", 20, 60, 280, 100),
    };
}

constexpr int kBauds[] = {1200, 2400, 4800, 9600, 19200};

}  // namespace

// ---- every page ----

SetupPage::SetupPage(const ui::DialogTemplate& t, SetupState& state, ui::Window* parent)
    : Dialog(t, parent), state_(state)
{
    On(ui::BN_CLICKED, IDC_BACK, [this] { OnBack(); });
    On(ui::BN_CLICKED, IDC_NEXT, [this] { OnNext(); });
}

// The result is stored before Ended, because the listener told there leads to code that reads it.
// This path alone closes with IDCANCEL.
void SetupPage::OnCancel()
{
    state_.pageResult = -1;
    Ended(ui::IDCANCEL);
}

// Closes with IDOK whatever the result, so Back (2) and a failure (-2) differ from success (1)
// only in pageResult.
void SetupPage::Close(int result)
{
    state_.pageResult = result;
    Ended(ui::IDOK);
}

void SetupPage::Ended(int closedWith)
{
    // EndDialog serves a page run as a modal dialog of its own; the callback serves the frame.
    // Without a registered callback the second step is skipped.
    EndDialog(closedWith);
    if (closed_) closed_(closedWith);
}

// ---- folder pages ----

FolderPage::FolderPage(const ui::DialogTemplate& t, SetupState& state, ui::Window* parent, Ids ids, std::string prompt)
    : SetupPage(t, state, parent), ids_(ids), prompt_(std::move(prompt))
{
    On(ui::BN_CLICKED, ids_.browse, [this] { OnBrowse(); });
    // Leaving the field or reaching its length limit copies the text into edit_, so the member
    // follows the control between button presses.
    On(ui::EN_KILLFOCUS, ids_.edit, [this] { UpdateData(true); });
    On(ui::EN_MAXTEXT, ids_.edit, [this] { UpdateData(true); });
}

bool FolderPage::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Works on a copy of the stored folder: the state keeps its old value until Accept, so typing
    // and then cancelling changes nothing there.
    edit_ = Folder();
    SetStatus(ids_.status, prompt_);
    UpdateData(false);
    return true;
}

void FolderPage::DoDataExchange(ui::DataExchange& dx) { dx.Text(ids_.edit, edit_); }

// Reads the field first, so that the picker gets what was just typed. When the picker is
// cancelled, the same text is written back.
void FolderPage::OnBrowse()
{
    UpdateData(true);
    nerivade::CFolderDialog picker(false, edit_, " | ||", ui::OFN_HIDEREADONLY | ui::OFN_PATHMUSTEXIST);
    if (picker.DoModal() == ui::IDOK) edit_ = picker.GetFolderPath();
    UpdateData(false);
}

// Accepts an existing folder directly, refuses a file, and offers to create a missing folder. A
// refusal or a failed creation leaves the page open with the reason under the prompt, so the
// operator can correct the name and press Next again.
void FolderPage::OnNext()
{
    UpdateData(true);
    // A copy, so that the name examined, asked about, created and accepted stays one and the same
    // even if a focus change refreshes edit_ meanwhile.
    const std::string folder = edit_;
    const std::string error = prompt_ + "\n\nError: ";
    switch (ExamineFolder(folder)) {
    case FolderKind::Folder:
        SetStatus(ids_.status, prompt_);
        Accept(folder);
        return;
    case FolderKind::File:
        SetStatus(ids_.status, error + folder + " is not a folder.\n");
        return;
    case FolderKind::Missing:
        break;
    }
    const int answer = pp::MessageBox(folder + " does not exist.\n\nCreate it?", "Folder not found",
                                      pp::MB_YESNO | pp::MB_ICONQUESTION);
    if (answer != pp::IDYES) {
        SetStatus(ids_.status, error + folder + " does not exist.\n");
        return;
    }
    if (!CreateFolderWithParents(folder)) {
        SetStatus(ids_.status, prompt_ + "\n\nError:" + folder + " not created\n");
        return;
    }
    Accept(folder);
}

// ---- data folder ----

const ui::DialogTemplate setupDialogs::Template = PageTemplate(
    103, "Nerivade Sonar Data Folder Setup",
    FolderControls(IDC_FOLDER, IDC_BROWSE, IDC_STATUS, "Default Sonar Data Folder"));

setupDialogs::setupDialogs(SetupState& state, ui::Window* parent)
    : FolderPage(Template, state, parent, {IDC_FOLDER, IDC_BROWSE, IDC_STATUS},
                 "Select the default Data folder for storage and playback\n")
{
}

void setupDialogs::Accept(const std::string& folder)
{
    state_.dataFolder = folder;
    Close(1);
}

// ---- target folder ----

const ui::DialogTemplate TargetDataFolderSetup::Template = PageTemplate(
    104, "Nerivade Target Data Folder Setup",
    FolderControls(IDC_FOLDER, IDC_BROWSE, IDC_STATUS, "Default Target Data Folder"));

TargetDataFolderSetup::TargetDataFolderSetup(SetupState& state, ui::Window* parent)
    : FolderPage(Template, state, parent, {IDC_FOLDER, IDC_BROWSE, IDC_STATUS},
                 "Select the default data folder for target data storage\n")
{
}

// Also needs the candidates folder that belongs to the chosen one, and creates it without asking
// when it is missing. If a file has that name or the creation fails, the page still closes, with
// -2; targetFolder has been stored by then.
void TargetDataFolderSetup::Accept(const std::string& folder)
{
    state_.targetFolder = folder;
    // The same spelling as the path written for the target logger.
    const std::string candidates = CandidatesFolder(folder);
    const FolderKind kind = ExamineFolder(candidates);
    const bool ok = kind == FolderKind::Folder || (kind == FolderKind::Missing && CreateFolderWithParents(candidates));
    Close(ok ? 1 : -2);
}

// ---- lists ----

void PortPage::FillPorts(int id, int selected)
{
    ui::ComboBoxCtrl box = GetComboBox(id);
    box.ResetContent();
    // The port number travels as item data, so code reading a choice depends neither on the
    // entry's position nor on its text: the first entry added is " COM1" with data 1.
    for (int port = 1; port <= 9; ++port) box.SetItemData(box.AddString(" COM" + std::to_string(port)), port);
    Select(id, selected);
}

void PortPage::FillBauds(int id, int selected)
{
    ui::ComboBoxCtrl box = GetComboBox(id);
    box.ResetContent();
    for (int baud : kBauds) {
        const std::string text = std::to_string(baud);
        // Four-digit rates get a leading space, as in " 9600" beside "19200". All texts are then
        // five characters long, and comparing them as text gives the numeric order.
        box.SetItemData(box.AddString(text.size() < 5 ? " " + text : text), baud);
    }
    Select(id, selected);
}

int PortPage::Chosen(int id)
{
    ui::ComboBoxCtrl box = GetComboBox(id);
    const int index = box.GetCurSel();
    return index < 0 ? -1 : static_cast<int>(box.GetItemData(index));
}

// Looks the entry up by its item data, so callers pass a port or baud value, not a list index.
void PortPage::Select(int id, int value)
{
    ui::ComboBoxCtrl box = GetComboBox(id);
    box.SetCurSel(box.FindItemData(value));
}

// Three notifications share one handler, so a choice counts whether the list is closed by picking,
// by abandoning it or by moving the focus away. The same value can therefore arrive several times,
// and act must bear repeats. The handler holds copies of id and act because it outlives this call.
void PortPage::OnChoice(int id, std::function<void(int)> act)
{
    auto handler = [this, id, act] {
        const int value = Chosen(id);
        // Chosen gives -1 for an empty selection, which must not reach the state as a port or
        // baud.
        if (value >= 0) act(value);
    };
    On(ui::CBN_SELENDOK, id, handler);
    On(ui::CBN_SELENDCANCEL, id, handler);
    On(ui::CBN_KILLFOCUS, id, handler);
}

// ---- navigation ----

namespace {

// The secondary group repeats the primary one 60 units lower, for instance its lists at 96 instead
// of 36. A change to one group's layout needs the same change in the other.
std::vector<ui::ControlTemplate> NavigationControls(bool secondary)
{
    using N = NavigationPage;
    std::vector<ui::ControlTemplate> c = {
        GroupBox("", 15, 10, 290, 55),
        Label("Select Primary Navigation Input Settings", 25, 20, 200, 8),
        Label("Baud Rate:", 25, 38, 40, 8),
        ComboBox(N::IDC_PRIMARY_BAUD, 68, 36, 50, 80),
        Label("Port:", 130, 38, 20, 8),
        ComboBox(N::IDC_PRIMARY_PORT, 152, 36, 50, 90),
        AutoCheckBox(N::IDC_PRIMARY_ENABLE, "Enable Primary Navigation Input", 25, 52, 150, 10),
    };
    if (secondary) {
        c.push_back(GroupBox("", 15, 70, 290, 55));
        c.push_back(Label("Select Secondary Navigation Input Settings", 25, 80, 200, 8));
        c.push_back(Label("Baud Rate:", 25, 98, 40, 8));
        c.push_back(ComboBox(N::IDC_SECONDARY_BAUD, 68, 96, 50, 80));
        c.push_back(Label("Port:", 130, 98, 20, 8));
        c.push_back(ComboBox(N::IDC_SECONDARY_PORT, 152, 96, 50, 90));
        c.push_back(AutoCheckBox(N::IDC_SECONDARY_ENABLE, "Enable Secondary Navigation Input", 25, 112, 150, 10));
    }
    c.push_back(Label(N::IDC_STATUS, "", 20, 135, 280, 30));
    return c;
}

}  // namespace

const ui::DialogTemplate NavigationInputSetup::Template =
    PageTemplate(105, "Nerivade Navigation Input Setup", NavigationControls(true));
const ui::DialogTemplate NavigationInputSetup1::Template =
    PageTemplate(111, "Nerivade Navigation Input Setup", NavigationControls(false));

NavigationPage::NavigationPage(const ui::DialogTemplate& t, SetupState& state, ui::Window* parent, bool secondary)
    : PortPage(t, state, parent), secondary_(secondary)
{
    OnChoice(IDC_PRIMARY_PORT, [this](int v) { OnPrimaryPort(v); });
    OnChoice(IDC_PRIMARY_BAUD, [this](int v) { OnPrimaryBaud(v); });
    On(ui::BN_CLICKED, IDC_PRIMARY_ENABLE, [this] { OnChecks(); });
    // The template without the secondary half has none of these controls, so each use of them in
    // this class depends on secondary_.
    if (secondary_) {
        OnChoice(IDC_SECONDARY_PORT, [this](int v) { OnSecondaryPort(v); });
        OnChoice(IDC_SECONDARY_BAUD, [this](int v) { OnSecondaryBaud(v); });
        On(ui::BN_CLICKED, IDC_SECONDARY_ENABLE, [this] { OnChecks(); });
    }
}

bool NavigationPage::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetStatus(IDC_STATUS, "");
    // Runs before the controls are filled, so that they show the state as this call leaves it.
    OpenNavigationPage(state_, secondary_);
    CheckDlgButton(IDC_PRIMARY_ENABLE, state_.primaryEnabled ? 1 : 0);
    FillPorts(IDC_PRIMARY_PORT, state_.primaryPort);
    FillBauds(IDC_PRIMARY_BAUD, state_.primaryBaud);
    if (secondary_) {
        CheckDlgButton(IDC_SECONDARY_ENABLE, state_.secondaryEnabled ? 1 : 0);
        FillPorts(IDC_SECONDARY_PORT, state_.secondaryPort);
        FillBauds(IDC_SECONDARY_BAUD, state_.secondaryBaud);
    }
    return true;
}

// A port in use elsewhere is refused: the list jumps back to the stored port and the state is
// unchanged. A free port is stored and clears an earlier message.
void NavigationPage::OnPrimaryPort(int port)
{
    if (PrimaryPortTaken(state_, port)) {
        SetStatus(IDC_STATUS, "Selected Primary Navigation COM Port previously assigned\n");
        Select(IDC_PRIMARY_PORT, state_.primaryPort);
        return;
    }
    state_.primaryPort = port;
    SetStatus(IDC_STATUS, "");
}

// Works like OnPrimaryPort, but with the check and the stored port of the secondary input.
void NavigationPage::OnSecondaryPort(int port)
{
    if (SecondaryPortTaken(state_, port)) {
        SetStatus(IDC_STATUS, "Selected Secondary Navigation COM Port previously assigned\n");
        Select(IDC_SECONDARY_PORT, state_.secondaryPort);
        return;
    }
    state_.secondaryPort = port;
    SetStatus(IDC_STATUS, "");
}

// Reads the boxes afresh instead of toggling, so a repeated notification does no harm. On the
// single page secondaryEnabled keeps the value it had.
void NavigationPage::OnChecks()
{
    state_.primaryEnabled = IsDlgButtonChecked(IDC_PRIMARY_ENABLE) != 0 ? 1 : 0;
    if (secondary_) state_.secondaryEnabled = IsDlgButtonChecked(IDC_SECONDARY_ENABLE) != 0 ? 1 : 0;
}

void NavigationPage::OnNext()
{
    if (secondary_) {
        // A switched-off input gives up its port: with the primary on COM2 and its box unchecked,
        // primaryPort goes from 2 to 0, a number none of the port lists offers. The single page
        // leaves both ports as they are.
        if (!state_.primaryEnabled) state_.primaryPort = 0;
        if (!state_.secondaryEnabled) state_.secondaryPort = 0;
    }
    Close(1);
}

// ---- auxiliary device ----

const ui::DialogTemplate MagnetometerOutputSetup::Template = PageTemplate(
    108, "Auxiliary Device Setup",
    {
        GroupBox("", 15, 10, 290, 65),
        Label("Select COM port assignment for Magnetometer Output, if Magnetometer is installed on the towfish.", 25,
              20, 270, 16),
        Label("Baud Rate:", 25, 42, 40, 8),
        ComboBox(MagnetometerOutputSetup::IDC_BAUD, 68, 40, 50, 80),
        Label("Port:", 130, 42, 20, 8),
        ComboBox(MagnetometerOutputSetup::IDC_PORT, 152, 40, 50, 90),
        AutoCheckBox(MagnetometerOutputSetup::IDC_ENABLE, "Enable Magnetometer Output", 25, 58, 150, 10),
        GroupBox("", 15, 80, 290, 45),
        Label("Select if Pressure Sensor option is \ninstalled in the towfish.", 25, 88, 200, 16),
        AutoCheckBox(MagnetometerOutputSetup::IDC_PRESSURE, "Pressure Sensor Installed", 25, 108, 150, 10),
        Label(MagnetometerOutputSetup::IDC_STATUS, "", 20, 135, 280, 30),
    });

// Both check boxes lead to OnChecks, which reads the two together, so it does not matter which was
// clicked.
MagnetometerOutputSetup::MagnetometerOutputSetup(SetupState& state, ui::Window* parent)
    : PortPage(Template, state, parent)
{
    OnChoice(IDC_PORT, [this](int v) { OnPort(v); });
    OnChoice(IDC_BAUD, [this](int v) { OnBaud(v); });
    On(ui::BN_CLICKED, IDC_ENABLE, [this] { OnChecks(); });
    On(ui::BN_CLICKED, IDC_PRESSURE, [this] { OnChecks(); });
}

bool MagnetometerOutputSetup::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetStatus(IDC_STATUS, "");
    CheckDlgButton(IDC_ENABLE, state_.magnetometerEnabled ? 1 : 0);
    CheckDlgButton(IDC_PRESSURE, state_.pressureSensor ? 1 : 0);
    // Comes before the lists are filled, so they show the port and baud it leaves; the check boxes
    // above were set from the state before this call.
    OpenAuxiliaryPage(state_);
    FillPorts(IDC_PORT, state_.auxiliaryPort);
    FillBauds(IDC_BAUD, state_.auxiliaryBaud);
    return true;
}

// Keeps the stored port when the new one is taken and puts the list back to it, so list and state
// agree after a refusal.
void MagnetometerOutputSetup::OnPort(int port)
{
    if (AuxiliaryPortTaken(state_, port)) {
        SetStatus(IDC_STATUS, "Selected Magnetormeter COM Port previously assigned\n");
        Select(IDC_PORT, state_.auxiliaryPort);
        return;
    }
    state_.auxiliaryPort = port;
    SetStatus(IDC_STATUS, "");
}

void MagnetometerOutputSetup::OnChecks()
{
    state_.magnetometerEnabled = IsDlgButtonChecked(IDC_ENABLE) != 0 ? 1 : 0;
    state_.pressureSensor = IsDlgButtonChecked(IDC_PRESSURE) != 0 ? 1 : 0;
}

void MagnetometerOutputSetup::OnNext()
{
    // As on the two-input navigation page, a disabled output is stored with port 0. The pressure
    // sensor box has no part in this.
    if (!state_.magnetometerEnabled) state_.auxiliaryPort = 0;
    Close(1);
}

// ---- multiplexer monitoring ----

const ui::DialogTemplate PallantMonitoring::Template = PageTemplate(
    109, "Pallant Monitoring Setup",
    {
        Label("Port:", 25, 42, 20, 8),
        ComboBox(PallantMonitoring::IDC_PORT, 50, 40, 50, 90),
        AutoCheckBox(PallantMonitoring::IDC_ENABLE, "Enable Pallant Monitoring", 25, 20, 150, 10),
        Label(PallantMonitoring::IDC_STATUS, "", 20, 70, 280, 40),
    });

PallantMonitoring::PallantMonitoring(SetupState& state, ui::Window* parent) : PortPage(Template, state, parent)
{
    OnChoice(IDC_PORT, [this](int v) { OnPort(v); });
    On(ui::BN_CLICKED, IDC_ENABLE, [this] { OnCheck(); });
}

// The status line holds the page's prompt here, so OnPort repeats the prompt in front of its
// message instead of clearing the line.
bool PallantMonitoring::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetStatus(IDC_STATUS, "Select Pallant Monitoring settings\n");
    CheckDlgButton(IDC_ENABLE, state_.multiplexerEnabled ? 1 : 0);
    // The enable box already shows the state from before this call; the port list is filled after
    // it and shows its outcome.
    OpenMultiplexerPage(state_);
    FillPorts(IDC_PORT, state_.multiplexerPort);
    return true;
}

// Stores a port only when MultiplexerPortTaken does not object; otherwise the list returns to the
// port still in the state.
void PallantMonitoring::OnPort(int port)
{
    if (MultiplexerPortTaken(state_, port)) {
        SetStatus(IDC_STATUS, "Select Pallant Monitoring settings\n\nSelected Port previously assigned");
        Select(IDC_PORT, state_.multiplexerPort);
        return;
    }
    state_.multiplexerPort = port;
    SetStatus(IDC_STATUS, "Select Pallant Monitoring settings\n\n");
}

// Leaves the port alone: with the box unchecked, multiplexerEnabled is 0 while multiplexerPort
// keeps its number.
void PallantMonitoring::OnNext() { Close(1); }

}  // namespace setup
