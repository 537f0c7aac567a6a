/*
 * Brings the program up in a fixed order, takes it down again, and loads and saves whole
 * configuration files. InitInstance settles the system type first, because its table row decides
 * the frame resource, the settings file names, the channel setup and the final window state. The
 * workers come next, then the frame whose dialogs refer to them, then the display window that uses
 * both. Settings go to whichever application profile is current, so loads and saves switch it for
 * their duration. ShutdownModules removes the display window before it stops the workers, and the
 * destructor frees the frame before them.
 */
#include "nerivade/windows/CVantu2App.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LinkLog.h"
#include "core/NetworkLinks.h"
#include "core/SettingsRefusals.h"
#include "core/SettingsSection.h"
#include "nerivade/NerivadeModules.h"
#include "core/app/SystemTypes.h"
#include "nerivade/windows/CAboutDlg.h"
#include "nerivade/windows/CommandLinePlayback.h"
#include "nerivade/windows/FrameDialogFactories.h"
#include "nerivade/windows/NerivadeDisplayHost.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/SystemCheckWindows.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/DiagnosticPages.h"
#include "navigation/NavigationInput.h"
#include "recording/StorageSettingsStore.h"
#include "recording/TopsideServer.h"
#include "mainframe/FrameDialog.h"
#include "mainframe/MainFrameMenus.h"
#include "platform/process/MessageBox.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/CommonDialogs.h"
#include "recording/clock/ClockKeeping.h"

namespace nerivade {

namespace {

namespace process = platform::process;
namespace profile = platform::profile;
using platform::ui::WindowPlacement;

// Set by the constructor and cleared by the destructor, so Current() returns null outside that
// span.
std::atomic<CVantu2App*> current{nullptr};

// Index 0 is the main window and index i + 1 belongs to bathymetry_[i]: bathymetry_[0] uses
// "InterferometryPosition". Loading and saving both rely on this order.
constexpr const char* kPositionSections[6] = {
    "Position", "InterferometryPosition", "BinningPosition", "SeafloorPosition", "BathyParametersPosition",
    "AdvBathyParametersPosition",
};

// The eleven placement keys, in the order written.
WindowPlacement ReadPlacement(SettingsSection& s, int defaultStatus)
{
    WindowPlacement p;
    p.length = SettingsReadInt(s, "length", 44);
    p.flags = SettingsReadInt(s, "flags", 0);
    p.showCmd = SettingsReadInt(s, "status", defaultStatus);
    p.ptMaxPosition = {SettingsReadInt(s, "maxX", -1), SettingsReadInt(s, "maxY", -1)};
    p.ptMinPosition = {SettingsReadInt(s, "minX", -1), SettingsReadInt(s, "minY", -1)};
    // When all four keys fall back to -1 the rectangle is empty (-1 - -1 = 0), which RestoreByType
    // takes as too small to restore.
    p.rcNormalPosition = {SettingsReadInt(s, "left", -1), SettingsReadInt(s, "top", -1), SettingsReadInt(s, "right", -1),
                          SettingsReadInt(s, "bottom", -1)};
    return p;
}

// The key names must match those in ReadPlacement, or a saved position would come back as the
// defaults.
void WritePlacement(SettingsSection& s, const WindowPlacement& p)
{
    SettingsWriteInt(s, "length", p.length);
    SettingsWriteInt(s, "flags", p.flags);
    SettingsWriteInt(s, "status", p.showCmd);
    SettingsWriteInt(s, "maxX", p.ptMaxPosition.x);
    SettingsWriteInt(s, "maxY", p.ptMaxPosition.y);
    SettingsWriteInt(s, "minX", p.ptMinPosition.x);
    SettingsWriteInt(s, "minY", p.ptMinPosition.y);
    SettingsWriteInt(s, "left", p.rcNormalPosition.left);
    SettingsWriteInt(s, "top", p.rcNormalPosition.top);
    SettingsWriteInt(s, "right", p.rcNormalPosition.right);
    SettingsWriteInt(s, "bottom", p.rcNormalPosition.bottom);
}

// Runs `work` with the application profile switched to `file`, then switches back.
template <class Work>
void WithProfile(const std::string& file, Work&& work)
{
    // This copy is taken before the switch, so nested calls unwind to the right file. A profile
    // set inside `work` does not survive the return.
    const std::string previous = profile::ApplicationProfile();
    profile::SetApplicationProfile(file);
    work();
    profile::SetApplicationProfile(previous);
}

// Installed in modules_ as its chooser by the constructor. Gives the picked path, or nothing when
// the dialog is cancelled or returns no name.
std::optional<std::string> ChooseConfiguration(bool save, const std::string& initialName)
{
    using namespace platform::ui;
    FileDialogRequest request;
    request.save = save;
    request.title = "Select A Nerivade Configuration";
    request.filters = {{"Nerivade Default Values", "*.Qnf"}};
    request.defaultExtension = "Qnf";
    request.initialFolder = ".";
    request.initialName = initialName;
    // OFN_NOCHANGEDIR asks the dialog to leave the current directory alone, because names such as
    // ".\temp.ini" and the base folder "." are relative to it.
    request.flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    // Only opening needs a file that exists; a save may name a new one.
    if (!save)
        request.flags |= OFN_FILEMUSTEXIST;
    std::optional<FileDialogResult> result = ChooseFile(request);
    if (!result || result->names.empty())
        return std::nullopt;
    return result->Path();
}

}  // namespace

CVantu2App::CVantu2App()
{
    current = this;
    modules_.SetChooser(&ChooseConfiguration);
}

// ShutdownModules may have run already through ExitInstance, so its steps must bear repeating. The
// frame is freed before the workers because its dialog factories hold references to the worker
// modules.
CVantu2App::~CVantu2App()
{
    ShutdownModules();
    frame_.reset();
    workers_.reset();
    CVantu2App* self = this;
    // Clears `current` only if it still points at this object, so the end of an older application
    // does not unregister a newer one.
    current.compare_exchange_strong(self, nullptr);
}

CVantu2App* CVantu2App::Current() { return current.load(); }

// Settles baseFolder_, baseProfile_ and state_.SystemType. Reasons to refuse the type are gathered
// in one string, the first found being the one told, and state_.SystemType is written only when
// there is none. A false return because of a running instance therefore comes with the type
// already set.
bool CVantu2App::ReadSystemType()
{
    // The base settings file names the base folder.
    profile::SetApplicationProfile(kBaseSettingsFile);
    baseFolder_ = SystemTypeBaseFolder(&baseProfile_);
    // SystemTypeBaseFolder gets baseProfile_ by pointer and may have put another file name there;
    // later reads must then use that file.
    if (baseProfile_ != kBaseSettingsFile)
        profile::SetApplicationProfile(baseProfile_);

    // A bad installation is reported as such rather than run as another system.
    const SystemTypeReading reading = SystemTypeRead(baseFolder_);
    std::string refusal;
    switch (reading.outcome) {
    case SystemTypeReading::Outcome::NoBaseFolder:
        refusal = "Base Folder Not Found\n" + baseFolder_;
        break;
    case SystemTypeReading::Outcome::NoNumber:
        refusal = "Unreadable Nerivade Type\nNo Type In " + reading.path;
        break;
    case SystemTypeReading::Outcome::OutOfRange:
        refusal = "Illegal Nerivade Type " + std::to_string(reading.value) + "\nType Not Supported";
        break;
    // Missing is no refusal: the start goes on with reading.type, just as it does for Read.
    case SystemTypeReading::Outcome::Read:
    case SystemTypeReading::Outcome::Missing:
        break;
    }
    int type = reading.type;
    // A pointer, because RunsAsOther below moves it to the row of the substitute type.
    const SystemTypeInfo* row = &SystemTypeLookup(type);
    if (refusal.empty()) {
        switch (row->action) {
        case SystemTypeAction::Discontinued:
            refusal = "Discontinued Nerivade Type\nSystem Not Supported";
            break;
        case SystemTypeAction::Unimplemented:
            refusal = "Unimplemented Nerivade Type\nType Not Supported";
            break;
        case SystemTypeAction::Illegal:
            refusal = "Illegal Nerivade Type\nType Not Supported";
            break;
        case SystemTypeAction::RunsAsOther:
            // The substitution is one step deep, as the action of the new row is not examined. The
            // stored type and the titles checked below are those of the substitute.
            type = row->runsAs;
            row = &SystemTypeLookup(type);
            break;
        case SystemTypeAction::Runs:
            break;
        }
    }
    if (!refusal.empty()) {
        process::MessageBoxThenExit(refusal, "Configuration Error", process::MB_OK | process::MB_ICONSTOP,
                                    kConfigurationErrorExit);
        return false;
    }
    state_.SystemType = type;

    // A second instance ends here. Besides the table's check titles, the
    // type's own window title is looked for, so that types whose check title
    // differs from their window title are refused too. The user is told why
    // nothing opens.
    std::vector<std::string> titles = row->checkTitles;
    titles.push_back(row->windowTitle);
    for (const std::string& title : titles) {
        if (!process::WindowTitleRegistry::IsRegistered(title))
            continue;
        // Trailing blanks are cut for the message only; the lookup used the full title. For "Abc
        // " the last non-blank is at 2, so the first 3 characters are shown. A title of blanks
        // alone is shown as nothing.
        const std::size_t end = title.find_last_not_of(' ');
        process::MessageBox("Nerivade Is Already Running\n" + title.substr(0, end == std::string::npos ? 0 : end + 1),
                            "Nerivade", process::MB_OK | process::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CVantu2App::MakeWorkers()
{
    // The worker modules exist once the type is fixed.
    workers_ = std::make_unique<NerivadeModules>(state_, modules_, profile::NativePath(baseProfile_), baseFolder_);
    // Handed over by address, so it is static and outlives this call.
    static SystemCheckWindows prompter;
    workers_->SetSystemCheckPrompter(&prompter);
}

bool CVantu2App::CreateMainFrame()
{
    const SystemTypeInfo& row = SystemTypeLookup(state_.SystemType.load());
    MainFrameRegisterResources();
    frame_ = std::make_unique<CMainFrame>(*this);
    // The factories registered here keep references to *workers_ and pointers to the frame and
    // state_, so MakeWorkers must have run before.
    RegisterFrameDialogs(frame_->Dialogs(), *workers_, frame_.get(), &state_);
    RegisterStatusDialogs(*frame_, TopsideServer::Instance());
    if (!frame_->LoadFrame(row.frameResource)) {
        // Leaves frame_ null, which ShutdownModules and SaveConfigurationFile test before using
        // it.
        frame_.reset();
        process::MessageBoxThenExit("Can't Load Resources", "Resource Error", process::MB_OK | process::MB_ICONSTOP,
                                    kResourceErrorExit);
        return false;
    }
    // Without titleSet the frame keeps the title it already has; applicationTitle below takes
    // whichever one the window ended up with.
    if (row.titleSet) {
        frame_->SetWindowText(row.windowTitle);
        state_.windowTitle = row.windowTitle;
    }
    if (!row.portDriver)
        wantPortDriver_ = false;
    state_.applicationTitle = frame_->GetWindowText();
    return true;
}

void CVantu2App::ChooseSettingsFiles()
{
    // Needs the base folder and the final type from ReadSystemType. LoadStartConfiguration depends
    // on both paths set here.
    const SystemTypeInfo& row = SystemTypeLookup(state_.SystemType.load());
    state_.defaultsPath = SystemTypeFilePath(baseFolder_, row.factoryFile);
    state_.lastUsedPath = SystemTypeFilePath(baseFolder_, row.currentFile);
}

void CVantu2App::LoadStartConfiguration()
{
    profile::SetApplicationProfile(modules_.GetConfigurationFile());
    // The current settings file is looked for where it is loaded from: in the
    // base folder (the same file as the bare name when the base folder is ".").
    std::error_code error;
    // The error_code form returns false instead of throwing when the check itself fails, so that
    // case is handled like an absent file: the operator is asked for a configuration, and
    // cancelling loads the defaults.
    if (!std::filesystem::exists(profile::NativePath(state_.lastUsedPath), error)) {
        OpenConfiguration(true);
        return;
    }
    TellUnreadableSettings(state_.lastUsedPath);
    LoadConfigurationFile(state_.lastUsedPath);
    modules_.SetConfigurationFile(state_.lastUsedPath);
    // LoadConfigurationFile has put the previous profile back by now, so the last-used file must
    // be made current once more for the settings calls that follow.
    profile::SetApplicationProfile(state_.lastUsedPath);
}

bool CVantu2App::InitInstance(const std::string& fileParameter)
{
    SetLinkLogProgram("Nerivade");
    // 1 to 3: fields, the clock, the port access mode. Direct port access
    // belongs to the parallel port layer; the application never asks for it.
    state_.ratioFreeze = 1;
    state_.exitRequest = 0;
    state_.portAccessMode = 2;
    ClockSelectSource(0);
    ClockResynchronise();

    // 4 to 6
    if (!ReadSystemType())
        return false;
    // What the link settings read from here on refuse is told in a box once
    // the main window is up.
    const std::uint64_t linkReports = LinkLogTotal();

    // Must follow ReadSystemType, which fixes the base folder, base profile and system type that
    // the workers are built with.
    MakeWorkers();

    // 8 to 11
    if (!CreateMainFrame())
        return false;
    ChooseSettingsFiles();

    // 13 to 15
    LoadStartConfiguration();
    // Started after the configuration has been loaded, so that the modules begin with its
    // settings.
    modules_.StartAll();

    // 16, 17
    DisplayParameterStore& display = workers_->Display();
    // SetUpDisplayChannels addresses channels 0 to 3, so the four displays are added before it
    // runs.
    for (int i = 0; i < 4; ++i)
        display.AddDisplay();
    SetUpDisplayChannels();

    // 18 to 21
    frame_->ShowWindow(platform::ui::SW_SHOWMAXIMIZED);
    if (!CreateDisplayWindow())
        return false;
    // LoadStartConfiguration ran while display_ was still null and skipped it; this call gives the
    // new window its settings, and reads the positions that RestoreByType uses below.
    RestoreWindowPositions();
    // Two size messages lay the display window out. Moving a maximised
    // window would give it back its restored rectangle, so it is laid out
    // again where it stands instead.
    if (frame_->IsZoomed()) {
        frame_->ForceRelayout();
    } else {
        const platform::ui::Rect r = frame_->GetWindowRect();
        const int w = r.right - r.left, h = r.bottom - r.top;
        // For an 800 by 600 frame the first rectangle is 1, 1, 800, 600, which is 799 by 599, and
        // the second is 0, 0, 800, 600. The one pixel makes both moves real size changes, and the
        // frame ends with its old size at the origin.
        frame_->MoveWindow({1, 1, 1 + w - 1, 1 + h - 1});
        frame_->MoveWindow({0, 0, w, h});
    }

    // 23, 24
    NetworkLinks::Instance().Start();
    // ratioFreeze has been 1 since the top of the sequence and is released only here, once the
    // modules, the display window and the links have been started. A start that returns false
    // earlier leaves it at 1.
    state_.ratioFreeze = 0;
    state_.exitRequest = 0;

    // 25, 26
    HonourCommandLine(fileParameter);
    // Runs after HonourCommandLine, which sets startedMinimized; otherwise a saved placement could
    // undo a minimized start.
    RestoreByType();
    if (const std::string refused = LinkLogBoxText(linkReports); !refused.empty())
        process::NoticeBox(refused, "Link Settings", process::MB_OK | process::MB_ICONEXCLAMATION);
    return true;
}

bool CVantu2App::CreateDisplayWindow()
{
    // The host comes first because the window is constructed on a reference to it, and for the
    // same reason it must outlive the window.
    displayHost_ = std::make_unique<NerivadeDisplayHost>(state_, workers_->Display(), workers_->Navigation(), *frame_,
                                                         specialDisplay_);
    display_ = std::make_unique<CSubBottomWindow>(*displayHost_);
    // From here the display window's timer drives the frame's periodic update.
    frame_->SetDisplayWindow(display_.get());
    if (!display_->Create(frame_.get())) {
        // The frame's pointer is withdrawn before the window is destroyed, so the frame is not
        // left pointing at a dead object.
        frame_->SetDisplayWindow(nullptr);
        display_.reset();
        return false;
    }
    return true;
}

void CVantu2App::SetUpDisplayChannels()
{
    DisplayParameterStore& display = workers_->Display();
    const auto setup = SystemTypeChannelSetup(SystemTypeLookup(state_.SystemType.load()).channels);
    for (int i = 0; i < 4; ++i) {
        // `p` refers into the store and is used only between lock and unlock. The channel is
        // marked as changed while still locked, after all four fields are set, so the mark covers
        // the complete setup.
        DisplayProcessingParameters& p = display.LockChannelParameters(i);
        const DisplayChannelSetup& c = setup[static_cast<std::size_t>(i)];
        p.Channel = c.channel;
        p.Channel2 = c.channel2;
        p.ExportSuppress = c.exportSuppress;
        p.PairingMode = c.pairingMode;
        display.MarkChannelChanged(p);
        display.UnlockChannelParameters(i);
    }
}

void CVantu2App::HonourCommandLine(const std::string& fileParameter)
{
    if (fileParameter.empty())
        return;
    // The word must match exactly, case included. Any other text goes to PlayCommandLineRecording,
    // which starts nothing unless the name ends in "qdx".
    if (fileParameter == "minimized") {
        frame_->ShowWindow(platform::ui::SW_SHOWMINIMIZED);
        state_.startedMinimized = true;
    }
    // A recording to play back, on the display window's Disk page.
    if (fileParameter != "minimized" && display_)
        PlayCommandLineRecording(fileParameter, StorageSettingsStore::Instance(), display_->Page(CSubBottomWindow::kDisk));
}

void CVantu2App::RestoreByType()
{
    const int type = state_.SystemType.load();
    switch (SystemTypeLookup(type).restore) {
    case SystemTypeRestore::Placement:
        // After a minimized start, or with the saved "maximized" flag set, the frame keeps the
        // state it already has. Otherwise the saved rectangle must measure at least 100 both ways:
        // 100 by 100 is restored, while 99 by 500 maximises the frame instead.
        if (!state_.startedMinimized && !main_.flag) {
            const platform::ui::Rect& n = main_.placement.rcNormalPosition;
            if (n.right - n.left >= 100 && n.bottom - n.top >= 100)
                frame_->SetWindowPlacement(main_.placement);
            else
                frame_->ShowWindow(platform::ui::SW_SHOWMAXIMIZED);
        }
        // Outside the test above, so the bathymetry windows are restored after a minimized start
        // as well.
        frame_->RestoreBathymetryWindows();
        break;
    case SystemTypeRestore::Minimized:
        frame_->ShowWindow(platform::ui::SW_SHOWMINIMIZED);
        break;
    case SystemTypeRestore::Nothing:
        break;
    }
}

int CVantu2App::ExitInstance()
{
    ShutdownModules();
    return 0;
}

void CVantu2App::RestoreWindowPositions()
{
    const int type = state_.SystemType.load();
    WithProfile(modules_.GetConfigurationFile(), [&] {
        if (display_)
            display_->ReloadSettings();
        SettingsSection s;
        SettingsOpenSection(s, kPositionSections[0]);
        // Without the key the main window counts as maximized, except for types of the placement
        // group, whose default of 0 lets RestoreByType use the saved rectangle.
        main_.flag = SettingsReadInt(s, "maximized", SystemTypeIsPlacementGroup(type) ? 0 : 1) != 0;
        // The last argument is the Win32 show command used when "status" is absent: 3 shows the
        // main window maximised, 1 shows a bathymetry window normally.
        main_.placement = ReadPlacement(s, 3);
        specialDisplay_ = SettingsReadInt(s, "specialDisplay", 0);
        for (std::size_t i = 0; i < bathymetry_.size(); ++i) {
            SettingsSection b;
            SettingsOpenSection(b, kPositionSections[i + 1]);
            bathymetry_[i].flag = SettingsReadInt(b, "visible", 0) != 0;
            bathymetry_[i].placement = ReadPlacement(b, 1);
        }
    });
}

void CVantu2App::LoadConfigurationFile(const std::string& path)
{
    // Changes neither the configuration file name in modules_ nor the current profile after
    // return; a caller that wants the file to stay current has to set both, as
    // LoadStartConfiguration does.
    WithProfile(path, [&] {
        modules_.LoadAllSettings();
        if (display_)
            display_->ReloadSettings();
    });
}

void CVantu2App::SaveConfigurationFile(const std::string& path)
{
    WithProfile(path, [&] {
        if (display_)
            display_->SaveDisplaySettings();
        SettingsSection s;
        SettingsOpenSection(s, kPositionSections[0]);
        SettingsWriteInt(s, "maximized", main_.flag ? 1 : 0);
        // With no frame, a default placement is written so that the section still has all its
        // keys.
        WritePlacement(s, frame_ ? frame_->GetWindowPlacement() : WindowPlacement{});
        SettingsWriteInt(s, "specialDisplay", specialDisplay_);
        // The bathymetry windows open in the frame, with where they stand.
        for (int i = 1; i < 6; ++i) {
            SettingsSection b;
            SettingsOpenSection(b, kPositionSections[i]);
            // `i` counts sections, so the window index is one less: section 1 belongs to window 0.
            FrameDialog* window = frame_ ? frame_->BathymetryWindow(i - 1) : nullptr;
            SettingsWriteInt(b, "visible", window ? 1 : 0);
            // A closed window only gets "visible" set to 0. Its placement keys are not written, so
            // a position already in the file stays there.
            if (window && window->Window().HasWindow())
                WritePlacement(b, window->Window().GetWindowPlacement());
        }
        modules_.SaveAllSettings();
    });
}

void CVantu2App::SaveConfigurationTelling(const std::string& path)
{
    SaveSettingsTelling(path, [this](const std::string& file) { SaveConfigurationFile(file); },
                        [this, path]() -> std::optional<std::string> {
                            // The refused path is offered as the starting name. Cancelling returns
                            // nothing; a chosen name is read back from modules_.
                            if (!modules_.ChooseConfigurationFile(true, path))
                                return std::nullopt;
                            return modules_.GetConfigurationFile();
                        });
}

// Writes the last-used file even when another configuration has been opened since, because that is
// the file LoadStartConfiguration looks for at the next start.
void CVantu2App::SaveConfiguration() { SaveConfigurationTelling(state_.lastUsedPath); }

void CVantu2App::SaveConfigurationAs()
{
    if (modules_.ChooseConfigurationFile(true, modules_.GetConfigurationFile()))
        SaveConfigurationTelling(modules_.GetConfigurationFile());
}

void CVantu2App::OpenConfiguration(bool loadDefaultsOnCancel)
{
    // On cancel the present settings stay as they are unless the caller asked for the defaults, as
    // the first start does.
    if (modules_.ChooseConfigurationFile(false, state_.defaultsPath))
        LoadConfigurationFile(modules_.GetConfigurationFile());
    else if (loadDefaultsOnCancel)
        LoadConfigurationFile(state_.defaultsPath);
}

// This and the next three accessors can be called before MakeWorkers: the pointers are then null
// and the navigation status is 3.
DisplayParameterStore* CVantu2App::DisplayStore() { return workers_ ? &workers_->Display() : nullptr; }

GeneralSettings* CVantu2App::General() { return workers_ ? &workers_->General() : nullptr; }

SerialMuxMonitor* CVantu2App::MuxMonitor() { return workers_ ? workers_->MuxMonitor() : nullptr; }

int CVantu2App::NavigationStatus() { return workers_ ? workers_->Navigation().GetStatus() : 3; }

bool CVantu2App::AnalogInputs(std::array<std::uint8_t, 24>& out)
{
    // Read into a local block first, so that `out` is untouched when false is returned.
    std::uint8_t block[24]{};
    if (!workers_ || !workers_->Navigation().GetAnalogInputs(&block))
        return false;
    std::copy(std::begin(block), std::end(block), out.begin());
    return true;
}

MainFrameHost::BathymetryWindow CVantu2App::SavedBathymetryWindow(int index)
{
    // An index outside 0 to 4 gives a value-initialised entry instead of reading past the array.
    if (index < 0 || index >= static_cast<int>(bathymetry_.size()))
        return {};
    const Position& p = bathymetry_[static_cast<std::size_t>(index)];
    return {p.flag, p.placement};
}

// Nothing here switches back: later settings calls on the application profile go to the temporary
// file until another one is set.
void CVantu2App::UseTemporaryProfile() { profile::SetApplicationProfile(kTemporaryProfile); }

void CVantu2App::OnAppAbout()
{
    CAboutDlg about(state_.SystemType.load());
    about.DoModal();
}

void CVantu2App::ShutdownModules()
{
    // The display window goes first, while the frame's window still holds
    // its views and before the modules it reads stop; the frame takes its
    // periodic update back (it ends there once the frame has shut down).
    if (frame_)
        frame_->SetDisplayWindow(nullptr);
    // The window goes before its host, to which it was given a reference.
    display_.reset();
    displayHost_.reset();
    // The workers are stopped but not freed, since the frame's dialogs may still refer to them;
    // the destructor frees them after the frame.
    if (workers_)
        workers_->Shutdown();
}

}  // namespace nerivade
