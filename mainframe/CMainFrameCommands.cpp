// The main frame's menu commands: the dialog openers of every menu, the
// per-type choice of dialog class, multi-pulse calibration, the diagnostic
// pages, the bathymetry windows and the View commands.
#include <algorithm>
#include <initializer_list>

#include "core/SonarIF.h"
#include "core/SubsystemSettings.h"
#include "core/app/ApplicationState.h"
#include "display/BathyDisplayParameters.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomWindow.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/MainFrameDialogs.h"
#include "mainframe/MainFrameHost.h"
#include "platform/ui/Menu.h"

namespace nerivade {

namespace {

// Linear search, so a type set can be written in any order and with gaps; an empty list matches
// nothing.
bool In(int t, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), t) != list.end(); }
// Both ends count: Range(t, 41, 46) accepts 41 and 46 but not 47.
bool Range(int t, int a, int b) { return t >= a && t <= b; }

// Commands that always open one class.
struct Toggle {
    int id;
    const char* className;
};
// Read twice: BindMenuCommands binds each row, and DialogClassFor searches the table before its
// other sources. An id listed here therefore never reaches Choice, whatever the system type.
constexpr Toggle kToggles[] = {
    {32865, "FloatingAltitudeDisplay"}, {32875, "FloatingDepthDisplay"}, {32876, "FloatingPitchRollDisplay"},
    {32864, "CableCounter1"}, {32895, "FloatingWaterDepthDisplay"}, {32887, "FloatingIceDisplay"},
    {32877, "FloatingTemperatureDisplay"}, {32833, "configPrintMP"}, {32778, "configNav"},
    {32848, "CNavOffsetsConfig"}, {32874, "configNavOut"}, {32870, "NavigationSourceConfiguration"},
    {32853, "configTarget2"}, {32923, "configTimeSet"}, {32836, "configNetwork"}, {32843, "configNetworkNone"},
    {32866, "ConfigAlerts"}, {32868, "LaybackConfiguration"}, {32863, "configTowVehicle"},
    {32888, "ASLSensorOffsets"}, {32907, "SituationDisplaysAndOptions"}, {32925, "SonarConfigSelection"},
    {32926, "SonarSerialConfigurationDialog"}, {32773, "controlDialogs"}, {32879, "diagTabProp"},
    {32927, "SEGYOutputControls"}, {32894, "BathymetricProcessingAdvancedParameterConfigurationDialog"},
};

// Commands whose class depends on the system type.
constexpr int kChoices[] = {32776, 32869, 32835, 32867, 32815, 32849, 32860, 32878, 32847};

// The bathymetry windows with the flag each sets in the bathymetry display record.
struct BathyWindow {
    int id;
    const char* className;
};
// The position of a row is its meaning: BindMenuCommands passes it as the "which" of SetBathyOpen,
// so row 2, SeafloorDisplay, drives SeafloorOpen. Reordering the rows would set the wrong flags.
constexpr BathyWindow kBathyWindows[] = {
    {32896, "BathymetricInterferometryDisplay"}, {32911, "BathymetricBinningDisplay"},
    {32912, "SeafloorDisplay"}, {32924, "BathymetricUncertaintyDisplay"},
};

// At most one of these two control dialogs is meant to be open; OnBathymetryControls closes the
// one before it opens the other.
constexpr const char* kBasicControls = "BathymetricProcessingParameterConfigurationDialog";
constexpr const char* kAdvancedControls = "BathymetricDataFilteringDialog";

// Returns the dialog class for a command and type, or an empty string when the type has no such
// dialog. The tests run top down and the first match wins, so the later lists and ranges rely on
// the earlier ones.
const char* Choice(int id, int t)
{
    switch (id) {
    case 32776:  // "&Display"
        if (In(t, {1, 12, 30}))
            return "configDisplayLSS";
        if (In(t, {5, 48, 49}))
            return "configDisplaySB";
        if (t == 10)
            return "configDisplayDYLD";
        if (In(t, {17, 19}))
            return "configDisplayGeo";
        if (t == 18)
            return "configDisplayIMP";
        if (In(t, {27, 33}))
            return "configDisplayRulm";
        // The two ranges step over 47, which belongs to the configDisplaySS list below, and over
        // 48 and 49, which were already taken as configDisplaySB.
        if (Range(t, 41, 46) || Range(t, 50, 53))
            return "configDisplaySibb";
        if (In(t, {0, 4, 20, 22, 26, 28, 29, 32, 34, 47}) || Range(t, 13, 16) || Range(t, 37, 40))
            return "configDisplaySS";
        return "";
    case 32869:  // "&Record"
        if (In(t, {5, 48, 49}))
            return "configRecordSBPP";
        if (In(t, {17, 19}))
            return "configRecordGeo";
        // The fallback is a real class here, so this command never yields an empty name.
        return "configRecord";
    case 32835:  // "&Trigger"
        if (In(t, {5, 12, 16, 19, 30, 48, 49}))
            return "loneCouplingConfiguration";
        if (In(t, {13, 20, 22, 26, 28, 32, 34}) || Range(t, 41, 47) || Range(t, 50, 53))
            return "couplingConfigurationJorv";
        // Type 19 has already left with loneCouplingConfiguration, so 17 alone is excluded before
        // the general fallback.
        if (t == 17)
            return "";
        return "couplingConfiguration";
    case 32867:  // "&Serial Ports"
        if (In(t, {1, 10}))
            return "ConfigSerial";
        // The gaps between the ranges matter: types 17 and 19, for example, fall through to the
        // empty result, while 18 is listed singly.
        if (In(t, {4, 5, 6, 18, 20, 22}) || Range(t, 12, 16) || Range(t, 26, 30) || Range(t, 32, 34) ||
            Range(t, 37, 53))
            return "ConfigSerialC";
        return "";
    case 32815:  // "&Advanced Sonar Controls", two-frequency types
        if (t == 28 || Range(t, 37, 40))
            return "advancedHeskControls";
        if (Range(t, 41, 46) || Range(t, 50, 53))
            return "advancedSibbControls";
        if (t == 47)
            return "advancedSLMPDFControls";
        return "advancedSSControls";
    case 32849:  // "&Advanced Sonar Controls", single and sub-bottom types
        return In(t, {27, 33}) ? "advancedRulmControls" : "advancedLSSControls";
    case 32860:  // "External Device Controls"
        if (In(t, {1, 10, 13, 20, 26, 30, 32, 34, 47}))
            return "ExternalDeviceControlDialog";
        if (In(t, {4, 6, 12, 14, 15, 16, 18, 22, 28}) || Range(t, 37, 40))
            return "ExternalDeviceControl1Dialog";
        return "";
    case 32878:  // "&Connection Information"
        if (In(t, {0, 1, 5, 10, 12, 13, 16, 18, 20, 26, 28, 30, 34, 37, 38, 48, 49}))
            return "topsideStatusInfo";
        // Types 52 and 53 belong here, but their neighbours 50 and 51 get no dialog two tests
        // further down, so the range cannot simply be extended to 53.
        if (In(t, {27, 33, 52, 53}) || Range(t, 41, 46))
            return "topsideStatusInfoRulm";
        if (t == 29)
            return "topsideStatusInfo4";
        if (In(t, {17, 19, 50, 51}))
            return "";
        // Takes what is left over, such as types 4, 14 and 47.
        return "topsideStatusInfo2";
    case 32847:  // "&XTF Output Control"
        if (In(t, {0, 4, 20, 22, 26, 28, 32, 34, 47}) || Range(t, 13, 15) || Range(t, 37, 40))
            return "DualSSXTFControl";
        if (In(t, {1, 10, 12, 16, 18, 27, 30, 33}))
            return "SSXTFControl";
        if (In(t, {5, 48, 49}))
            return "SBXTFControl";
        return "";
    // This id is not in kChoices, because opening or closing its dialog must also change sonar
    // settings. OnMultiPulseCalibration looks the class up through DialogClassFor.
    case 32772:  // "&MultiPulse Calibration"
        if (In(t, {1, 10, 26, 27, 34, 47}))
            return "multiPulseCalibration";
        if (In(t, {13, 22}))
            return "PulseCalibrationJorv";
        return "";
    default:
        return "";
    }
}

// The diagnostic page of a type, by the multiplexer port.
const char* DiagnosticPage(int t, const GeneralSettings* general)
{
    if (t == 0 || t > 53 || t < 0 || In(t, {2, 3, 6, 7, 8, 9, 21, 23, 24, 25, 31, 35, 36}))
        return "";
    if (t == 17 || t == 19)
        return "diagnosticInfoLask";
    // With no general settings record the port counts as zero, which selects the
    // diagnosticInfoJorv page.
    return general && general->PallantPort != 0 ? "diagnosticInfoDYL" : "diagnosticInfoJorv";
}

}  // namespace

// Maps a command to its dialog class: first the fixed tables, then the single ids below, and last
// the choice by type. An unknown id ends as an empty string. The type matters only for 32930 and
// for ids that reach Choice.
std::string CMainFrame::DialogClassFor(int id, int t)
{
    for (const Toggle& toggle : kToggles)
        if (toggle.id == id)
            return toggle.className;
    for (const BathyWindow& w : kBathyWindows)
        if (w.id == id)
            return w.className;
    if (id == 32893)
        return kBasicControls;
    if (id == 32903)
        return kAdvancedControls;
    // Type 29 has no capture dialog for this command; OnImageCapture refuses index 0 for the same
    // type, so the two tests must stay in step.
    if (id == 32930)
        return t == 29 ? "" : "configImageCapture";
    if (In(id, {32943, 32933, 32932, 32944}))
        return "configImageCapture";
    return Choice(id, t);
}

// The handlers keep the bare pointer, not a copy of the text, so className must live as long as
// they do. The string literals in kToggles meet that; the buffer of a temporary string would not.
void CMainFrame::BindToggle(int id, const char* className)
{
    OnCommand(id, [this, className] { dialogs_->Toggle(className); });
    OnUpdateCommand(id, [this, className](platform::ui::CmdUI& ui) { ui.Enable(dialogs_->IsRegistered(className)); });
}

void CMainFrame::BindChoice(int id)
{
    // The type is read when the command runs, not when it is bound, so a change of system type
    // needs no new binding.
    OnCommand(id, [this, id] {
        const std::string className = DialogClassFor(id, Type());
        if (!className.empty())
            dialogs_->Toggle(className);
    });
    OnUpdateCommand(id, [this, id](platform::ui::CmdUI& ui) {
        // Uses the same lookup as the command, so the menu item reflects the class that would open
        // for the current type.
        ui.Enable(dialogs_->IsRegistered(DialogClassFor(id, Type())));
    });
}

// Needs dialogs_ to be in place already: the command handlers use it only when they run, but the
// closing steps of the bathymetry windows are registered during this call.
void CMainFrame::BindMenuCommands()
{
    for (const Toggle& toggle : kToggles)
        BindToggle(toggle.id, toggle.className);
    for (int id : kChoices)
        BindChoice(id);
    OnCommand(32854, [this] { OnViewToolbar(); });
    OnCommand(32852, [this] { OnViewControlDialogs(); });
    OnCommand(32772, [this] { OnMultiPulseCalibration(); });
    OnUpdateCommand(32772, [this](platform::ui::CmdUI& ui) {
        // Types without a calibration dialog only send pending settings.
        const std::string className = DialogClassFor(32772, Type());
        ui.Enable(className.empty() || dialogs_->IsRegistered(className));
    });
    OnCommand(32840, [this] { OnDiagnosticInformation(); });
    OnUpdateCommand(32840, [this](platform::ui::CmdUI& ui) {
        // The page is worked out again at each menu update, since both the type and PallantPort
        // can change its class.
        ui.Enable(dialogs_->IsRegistered(DiagnosticPage(Type(), General())));
    });
    for (std::size_t i = 0; i < std::size(kBathyWindows); ++i) {
        // Copied for each pass and captured by value, because the handlers run long after the loop
        // and its variables are gone.
        const BathyWindow w = kBathyWindows[i];
        const int which = static_cast<int>(i);
        OnCommand(w.id, [this, w, which] { OnBathymetryWindow(w.className, which); });
        // Checked while its window is open, however it was opened (the
        // command, or the start-up restoring the last session's windows).
        OnUpdateCommand(w.id, [this, w](platform::ui::CmdUI& ui) {
            ui.Enable(dialogs_->IsRegistered(w.className));
            ui.SetCheck(dialogs_->Get(w.className) != nullptr ? 1 : 0);
        });
        // However a bathymetry window goes, the display side learns it is closed first.
        dialogs_->SetClosingStep(w.className, [this, which] { SetBathyOpen(which, false); });
    }
    OnCommand(32893, [this] { OnBathymetryControls(kBasicControls, kAdvancedControls); });
    OnCommand(32903, [this] { OnBathymetryControls(kAdvancedControls, kBasicControls); });
    for (int id : {32893, 32903})
        OnUpdateCommand(id, [this, id](platform::ui::CmdUI& ui) {
            ui.Enable(dialogs_->IsRegistered(DialogClassFor(id, Type())));
        });
    struct Capture {
        int id, index;
        const char* suffix;
    };
    // 32943 and 32933 share index 1 and differ only in the title suffix that OnImageCapture
    // appends.
    for (const Capture c : {Capture{32930, 0, "SB"}, Capture{32943, 1, ""}, Capture{32933, 1, "SSL"},
                            Capture{32932, 2, "SSH"}, Capture{32944, 3, ""}}) {
        OnCommand(c.id, [this, c] { OnImageCapture(c.index, c.suffix); });
        OnUpdateCommand(c.id, [this, c](platform::ui::CmdUI& ui) {
            ui.Enable(dialogs_->IsRegistered(DialogClassFor(c.id, Type())));
        });
    }
    // "Ping Host" has no menu item and does nothing.
    OnCommand(32845, [] {});
}

void CMainFrame::ReloadOpenDialogs() { dialogs_->ReloadOpenDialogs(); }

void CMainFrame::OnViewToolbar()
{
    const int t = Type();
    // Submenus and items are addressed by position from zero, so this is the second top-level menu
    // and the toolbar item is its second entry. Inserting a menu or item before them would move
    // the check mark elsewhere.
    platform::ui::Menu view = GetMenu().GetSubMenu(1);
    if (m_bToolbarsShown == 1) {
        HideToolBars(ToolBarFamilyForView(t, true));
        view.CheckMenuItem(1, platform::ui::MF_BYPOSITION | platform::ui::MF_UNCHECKED);
    } else {
        ShowToolBars(ToolBarFamilyForView(t, false));
        view.CheckMenuItem(1, platform::ui::MF_BYPOSITION | platform::ui::MF_CHECKED);
    }
    RecalcLayout();
    ForceRelayout();
}

void CMainFrame::OnViewControlDialogs()
{
    platform::ui::Menu view = GetMenu().GetSubMenu(1);
    // Any value other than 1 becomes 1, so the result is a clean 0 or 1 for the check mark and for
    // ShowControlPages.
    m_bControlPagesShown = m_bControlPagesShown == 1 ? 0 : 1;
    view.CheckMenuItem(2, platform::ui::MF_BYPOSITION |
                              (m_bControlPagesShown ? platform::ui::MF_CHECKED : platform::ui::MF_UNCHECKED));
    // Without a display window there are no pages to show or hide.
    if (m_pDisplayWindow)
        m_pDisplayWindow->ShowControlPages(m_bControlPagesShown);
    ForceRelayout();
}

// Acts as a toggle: an open dialog is closed and PulseReselect goes back to 1, otherwise the
// dialog is opened and PulseReselect becomes -1. If opening fails no setting is touched.
void CMainFrame::OnMultiPulseCalibration()
{
    const int t = Type();
    SonarIF& sonar = SonarIF::Instance();
    const std::string className = DialogClassFor(32772, t);
    // Changes a copy of the current settings and writes it back, so the other fields of that
    // subsystem keep their values. A negative sonarOn leaves SonarOn as it is.
    auto set = [&sonar](int index, int mode, int sonarOn) {
        SubsystemSettings copy = sonar.GetSettings(index);
        copy.PulseReselect = mode;
        if (sonarOn >= 0)
            copy.SonarOn = sonarOn;
        sonar.SetSettings(copy, index);
    };
    if (!className.empty()) {
        if (dialogs_->Get(className)) {
            dialogs_->Close(className);
            set(1, 1, -1);
            // For types 1, 10 and 27 opening changed subsystem 1 alone, so subsystem 2 is left out
            // here as well.
            if (!In(t, {1, 10, 27}))
                set(2, 1, -1);
        } else if (dialogs_->Open(className)) {
            // -1 holds off the automatic pulse choice while calibrating.
            if (In(t, {1, 10, 27})) {
                set(1, -1, -1);
            } else if (In(t, {13, 22})) {
                set(1, -1, -1);
                set(2, -1, -1);
            } else if (t == 26) {
                set(1, -1, 0);
                set(2, -1, 1);
            } else {
                set(2, -1, 0);
                set(1, -1, 1);
            }
        }
    }
    // Reached on every path, including a type without a dialog and a dialog that would not open.
    sonar.Update();
}

void CMainFrame::OnDiagnosticInformation()
{
    const std::string className = DiagnosticPage(Type(), General());
    if (className.empty())
        return;
    // A page the operator asked for stays until the operator hides it: the
    // hold keeps the diagnostic watch from hiding it on a healthy system.
    auto hold = [this](std::uint8_t on) {
        if (GeneralSettings* general = General())
            general->diagnosticsHold = on;
    };
    // The first command opens the page; later ones only hide or show its window, so the dialog
    // itself stays registered as open while hidden.
    FrameDialog* page = dialogs_->Get(className);
    if (!page) {
        // The hold is set only if the page really opened; a failed opening leaves the watch free
        // to act.
        if (dialogs_->Open(className))
            hold(1);
        return;
    }
    platform::ui::Dialog& window = page->Window();
    if (!window.HasWindow())
        return;
    if (window.IsWindowVisible()) {
        window.ShowWindow(platform::ui::SW_HIDE);
        // Hiding the page by hand gives control of it back to the diagnostic watch.
        hold(0);
    } else {
        window.ShowWindow(platform::ui::SW_SHOW);
        hold(1);
    }
}

// Does nothing without a store. Between the lock and the unlock there must be no early return, or
// the display parameters would stay locked.
void CMainFrame::SetBathyOpen(int which, bool open)
{
    DisplayParameterStore* store = Store();
    if (!store)
        return;
    BathyDisplayParameters& p = store->LockBathyDisplayParameters();
    const std::uint8_t flag = open ? 1 : 0;
    switch (which) {
    case 0: p.InterferometryOpen = flag; break;
    case 1: p.BinningOpen = flag; break;
    case 2: p.SeafloorOpen = flag; break;
    default: p.UncertaintyMode = flag; break;  // opened showing raw soundings
    }
    // Marked while the lock is still held, so the new flag and the change mark are published
    // together.
    p.MarkChanged();
    store->UnlockBathyDisplayParameters();
}

// On opening, the flag is set only after Open succeeds. On closing it is cleared by the step that
// BindMenuCommands registered, so this method does not clear it itself.
void CMainFrame::OnBathymetryWindow(const char* className, int which)
{
    if (dialogs_->Get(className))
        dialogs_->Close(className);  // the closing step clears the flag first
    else if (dialogs_->Open(className))
        SetBathyOpen(which, true);
}

void CMainFrame::OnBathymetryControls(const char* className, const char* other)
{
    if (dialogs_->Get(className)) {
        dialogs_->Close(className);
        return;
    }
    // Closed before the new dialog opens, so the basic and advanced controls do not stand side by
    // side.
    dialogs_->Close(other);
    dialogs_->Open(className);
}

// Indices 0 to 2 match kBathyWindows, but 3 and 4 are the two control dialogs and not
// BathymetricUncertaintyDisplay. The saved windows in RestoreBathymetryWindows use the same
// numbering.
FrameDialog* CMainFrame::BathymetryWindow(int index) const
{
    static constexpr const char* kClasses[] = {"BathymetricInterferometryDisplay", "BathymetricBinningDisplay",
                                               "SeafloorDisplay", kBasicControls, kAdvancedControls};
    // The range test must come first, since the index is used on the array in the same condition.
    if (index < 0 || index > 4 || dialogs_->GetState(kClasses[index]) != MainFrameDialogs::State::Open)
        return nullptr;
    return dialogs_->Get(kClasses[index]);
}

void CMainFrame::RestoreBathymetryWindows()
{
    // Returns true only when this call opened the window. A window that is already open keeps its
    // present placement and yields false.
    auto reopen = [this](int index, const char* className) {
        const MainFrameHost::BathymetryWindow saved = host_.SavedBathymetryWindow(index);
        if (!saved.open || dialogs_->Get(className))
            return false;
        FrameDialog* dialog = dialogs_->Open(className);
        if (!dialog)
            return false;
        if (dialog->Window().HasWindow())
            dialog->Window().SetWindowPlacement(saved.placement);
        return true;
    };
    const char* displays[] = {"BathymetricInterferometryDisplay", "BathymetricBinningDisplay", "SeafloorDisplay"};
    // The open flag is set only for a display that was really reopened, so a failed opening is not
    // reported as open.
    for (int i = 0; i < 3; ++i)
        if (reopen(i, displays[i]))
            SetBathyOpen(i, true);
    // Only one control dialog is restored, and the basic one wins if both were saved as open. The
    // other branch needs no test of its own, because reopen checks the saved state of index 4.
    if (host_.SavedBathymetryWindow(3).open)
        reopen(3, kBasicControls);
    else
        reopen(4, kAdvancedControls);
}

void CMainFrame::OnImageCapture(int index, const char* suffix)
{
    if (index == 0 && Type() == 29)
        return;
    // The index goes along with the shared class name, and the suffix completes the title: index 2
    // with "SSH" gives "Image Capture Configuration SSH".
    dialogs_->Toggle("configImageCapture", index, std::string("Image Capture Configuration ") + suffix);
}

}  // namespace nerivade
