/*
 * Carries the program from start to exit: it registers the modules' load, save and start actions,
 * builds the main window and the control sheet, and stops the sonars and threads at the end. The
 * constructor does the registering; InitInstance then loads the settings before it starts the
 * modules. Settings go through one current application profile, which is switched to the wanted
 * file for each load or save, so the profile must be right before a section is opened. Closing the
 * main window saves and then runs ExitSequence, while leaving without saving goes straight there;
 * exited_ lets that sequence run once.
 */
#include "vantu/windows/CVantuApp.h"

#include "core/NetworkIO.h"
#include "core/SettingsRefusals.h"
#include "core/SettingsSection.h"
#include "platform/process/MessageBox.h"
#include "platform/process/Priority.h"
#include "platform/profile/Profile.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "recording/clock/ClockKeeping.h"
#include "vantu/ApplicationModules.h"
#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/DisplaysManager.h"
#include "vantu/GeneralSettings.h"
#include "vantu/LogHeaderLines.h"
#include "core/LinkLog.h"
#include "core/acquisition/MessageLog.h"
#include "vantu/LiveVideo.h"
#include "vantu/PrintManager.h"
#include "vantu/StatusSettingsStore.h"
#include "vantu/windows/CMainFrame.h"
#include "display/waterfall/windows/CChildFrameWaterfall.h"
#include "vantu/windows/VantuWaterfallHost.h"
#include "vantu/windows/CfgSheet.h"
#include "vantu/windows/DisplayReadout.h"
#include "vantu/windows/DlgVideoFrame.h"
#include "core/windows/pages/EnterFlags.h"
#include "vantu/NavigationInput.h"
#include "vantu/StorageSettings.h"
#include "vantu/EnterKeyFlags.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "core/acquisition/VantuExtension.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace vantu {

namespace profile = platform::profile;
using nerivade::SettingsOpenSection;
using nerivade::SettingsReadInt;
using nerivade::SettingsReadString;
using nerivade::SettingsSection;
using nerivade::SettingsWriteInt;
using Sequence = nerivade::ApplicationModules::Sequence;

namespace {

// The first live instance holds this slot. A later one does not replace it, and a destructor
// clears it only when the slot holds its own instance.
std::atomic<CVantuApp*> current{nullptr};

constexpr int SonarOnMessage = 120;
constexpr int StatusMessage = 40;
constexpr int StatusRequests = 4;
constexpr int RepliesAwaited = 2; // the count must grow by more than this

// Runs `work` with the profile switched to `file`, then switches back.
template <class Work>
void WithProfile(const std::string& file, Work&& work)
{
    // Restoring what was found, rather than a fixed name, lets calls nest and keeps the default
    // settings file current after another file has been loaded.
    const std::string previous = profile::ApplicationProfile();
    profile::SetApplicationProfile(file);
    work();
    profile::SetApplicationProfile(previous);
}

int ConfigurationTypeOf(const std::string& text)
{
    // Compared with its case: "sbss" is none of them.
    static const struct {
        const char* text;
        int type;
    } types[] = {{"SBSS", OverallConfig::TypeSBSS},
                 {"DYL", OverallConfig::TypeDYL},
                 {"Zov", OverallConfig::TypeZov},
                 {"SB", OverallConfig::TypeSB},
                 {"SBPlinx", OverallConfig::TypeSBPlinx}};
    for (const auto& t : types)
        if (text == t.text)
            return t.type;
    return OverallConfig::TypeNone;
}

// Fills in just the services the caller left empty, so the class can use services_ without null
// checks while a caller may still supply its own sonar, links or modules.
CVantuApp::Services WithDefaults(CVantuApp::Services s)
{
    if (!s.links)
        s.links = &NetworkLinks::Instance();
    if (!s.config)
        s.config = &OverallConfig::Instance();
    if (!s.sonar)
        s.sonar = &SonarIF::Instance();
    if (!s.modules)
        s.modules = &ApplicationModules::Instance();
    if (!s.findExtension)
        s.findExtension = [](const char* name) { return FindExtension(name); };
    return s;
}

} // namespace

std::optional<std::string> SettingsFileDialog::Choose(bool save, const std::string& initialName)
{
    using namespace platform::ui;
    FileDialogRequest request;
    request.save = save;
    request.title = "Select A Vantu Configuration";
    request.filters = {{"Vantu Default Values", "*.Qnf"}};
    request.defaultExtension = "Qnf";
    request.initialFolder = ".";
    request.initialName = initialName;
    // OFN_NOCHANGEDIR asks that the current folder stay as it is, which matters because settings
    // files such as VantuDefaults.Qnf are named here without a folder.
    request.flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    // Saving asks before it overwrites a file; loading accepts only a file that exists.
    request.flags |= save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
    std::optional<FileDialogResult> result = ChooseFile(request);
    if (!result || result->names.empty())
        return std::nullopt;
    return result->Path();
}

CVantuApp::CVantuApp() : CVantuApp(Services{}) {}

CVantuApp::CVantuApp(const Services& services) : services_(WithDefaults(services))
{
    // The factory captures this object and gives the frame a pointer to recent_. The destructor
    // resets frame_ in its body, while the members are still alive, so the frame does not outlast
    // either.
    frameFactory_ = [this](VantuFrame::Handlers handlers) {
        CMainFrame::Services frame;
        frame.sonar = services_.sonar;
        frame.config = services_.config;
        frame.links = services_.links;
        frame.modules = services_.modules;
        frame.saveConfigurationAs = [this] { SaveConfigurationAs(); };
        frame.loadConfiguration = [this](const std::string& file) { LoadConfiguration(file); };
        frame.recent = &recent_;
        return std::make_unique<CMainFrame>(std::move(handlers), std::move(frame));
    };
    CVantuApp* none = nullptr;
    current.compare_exchange_strong(none, this);
    WireModules();
}

CVantuApp::~CVantuApp()
{
    // Comes first so that threads still running are joined before the windows and pointers they
    // may use are taken away.
    ExitInstance();
    if (keyHook_ >= 0 && platform::ui::Application::Instance())
        platform::ui::Application::Instance()->RemoveKeyDownHook(keyHook_);
    ForgetEnterFlags(PageEnterFlag, SetupEnterFlag);
    // The configuration gives up its pointer to the main window before frame_ is destroyed below.
    services_.config->SetMainWindow(nullptr);
    // The video window belongs to the main frame.
    LiveVideoManager::Instance().CloseWindow();
    ForgetControlSheet();
    // The displays manager outlives this run's document and frame.
    DisplaysManager::Instance().SetDocument(0, nullptr);
    // The periodic callback captures this object, and the displays manager lives on, so the
    // callback has to be withdrawn.
    DisplaysManager::Instance().SetPeriodicUpdate({});
    frame_.reset();
    if (ownsRunningCounter_)
        nerivade::MessageProcessor::UseRunningCounter(nullptr);
    CVantuApp* self = this;
    current.compare_exchange_strong(self, nullptr);
}

CVantuApp* CVantuApp::Current() { return current.load(); }

// Binds actions to names within the Load, Save and Start sequences. The name is only a key and may
// differ from the class that does the work: "StatusDataProcessor::Start" is served by
// StatusSettingsStore, and "PrintSettings::Load" by PrintManager. Apart from the video window
// factory, the callbacks here capture pointers to the services and stores instead of this object.
void CVantuApp::WireSettingsModules(ApplicationModules& m)
{
    GeneralSettings* general = &GeneralSettings::Instance();
    DisplayParameterStore* displays = &DisplayParameterStore::Instance();
    StorageSettingsStore* storage = &StorageSettingsStore::Instance();
    MessageLog* log = &MessageLog::Instance();
    NavigationInput* navigation = &NavigationInput::Instance();
    m.SetAction(Sequence::Load, "NavigationInput::LoadSettings", [navigation] { navigation->LoadSettings(); });
    m.SetAction(Sequence::Save, "NavigationInput::SaveSettings", [navigation] { navigation->SaveSettings(); });
    m.SetAction(Sequence::Start, "NavigationInput::Start", [navigation] { navigation->Start(); });
    m.SetAction(Sequence::Load, "GeneralSettings::Load", [general] { general->Load(); });
    m.SetAction(Sequence::Load, "DisplayParameterStore::LoadAll", [displays] { displays->LoadAll(); });
    m.SetAction(Sequence::Load, "StorageSettingsStore::LoadSettings", [storage] { storage->LoadSettings(); });
    m.SetAction(Sequence::Load, "MessageLog::LoadSettings", [log] { log->LoadSettings(); });
    m.SetAction(Sequence::Save, "GeneralSettings::Save", [general] { general->Save(); });
    m.SetAction(Sequence::Save, "DisplayParameterStore::SaveAll", [displays] { displays->SaveAll(); });
    m.SetAction(Sequence::Save, "StorageSettingsStore::SaveSettings", [storage] { storage->SaveSettings(); });
    m.SetAction(Sequence::Save, "MessageLog::SaveSettings", [log] { log->SaveSettings(); });
    m.SetAction(Sequence::Start, "GeneralSettings::Start", [general] { general->Start(); });
    m.SetAction(Sequence::Start, "DisplayParameterStore::Start", [displays] { displays->Start(); });
    m.SetAction(Sequence::Start, "StorageSettingsStore::Start", [storage] { storage->Start(); });
    m.SetAction(Sequence::Start, "MessageLog::Start", [log] { log->Start(); });
    StatusSettingsStore* status = &StatusSettingsStore::Instance();
    m.SetAction(Sequence::Load, "StatusSettingsStore::LoadSettings", [status] { status->LoadSettings(); });
    m.SetAction(Sequence::Save, "StatusSettingsStore::SaveSettings", [status] { status->SaveSettings(); });
    m.SetAction(Sequence::Start, "StatusDataProcessor::Start", [status] { status->Start(); });
    LiveVideoManager* video = &LiveVideoManager::Instance();
    m.SetAction(Sequence::Load, "LiveVideoSettings::Load", [video] { video->LoadSettings(); });
    m.SetAction(Sequence::Save, "LiveVideoSettings::Save", [video] { video->SaveSettings(); });
    m.SetAction(Sequence::Start, "LiveVideoManager::Start", [video] { video->Start(); });
    PrintManager* print = &PrintManager::Instance();
    m.SetAction(Sequence::Load, "PrintSettings::Load", [print] { print->LoadSettings(); });
    m.SetAction(Sequence::Save, "PrintSettings::Save", [print] { print->SaveSettings(); });
    m.SetAction(Sequence::Start, "PrintManager::Start", [print] { print->Start(); });
    NetworkLinks* links = services_.links;
    // frame_ is read when the video window is made, not now: this runs from the constructor,
    // before there is a frame.
    video->SetWindowFactory([this, links](LiveVideoManager& manager) {
        return std::make_unique<DlgVideoFrame>(manager, &links->DataHub(), frame_.get());
    });
    // The record-file log's header reads the mark number, the status texts
    // and the sonar settings; its notices go to the user-interface thread.
    MessageLog::Sources sources;
    sources.markNumber = [general] { return general->Get().MarkNumber; };
    SonarIF* sonar = services_.sonar;
    sources.sonarSettingsChangeCount = [sonar] { return sonar->GetSettingsChangeCount(); };
    sources.statusLines = [status, sonar](int mark) {
        std::vector<SubsystemSettings> subsystems;
        // Bounds the index passed to GetSettings; a negative count yields no subsystems.
        const int n = std::clamp(sonar->GetNumSonars(), 0, SonarController::MaxSubsystems);
        for (int i = 0; i < n; ++i)
            subsystems.push_back(sonar->GetSettings(i));
        return FormatLogStatusLines(status->GetStatusSnapshot(), subsystems, mark);
    };
    log->SetSources(std::move(sources));
    // Switching a sonar on or off while the playback file is the source
    // returns to the live sonar.
    sonar->SetSonarOnListener([storage] {
        // Works on a copy and writes it back only when the mode really changes, so switching a
        // sonar during live operation leaves the storage settings untouched.
        StorageSettings s = storage->GetSettings();
        if (s.AcquireMode == 1) {
            s.AcquireMode = 0;
            storage->SetSettings(s);
        }
    });
    // The posted function runs later, so it holds its own copies of the text and caption; the
    // references received here may be gone by then.
    log->SetNoticeSink([](const std::string& text, const std::string& caption) {
        platform::ui::Application::PostToUiThread([text, caption] {
            platform::process::MessageBox(text, caption, platform::process::MB_OK | platform::process::MB_SYSTEMMODAL);
        });
    });
}

void CVantuApp::WireModules()
{
    ApplicationModules& m = *services_.modules;
    SonarIF* sonar = services_.sonar;
    NetworkLinks* links = services_.links;
    m.SetAction(Sequence::Load, "SonarIF::LoadSettings", [sonar] { sonar->LoadSettings(); });
    m.SetAction(Sequence::Load, "NetworkLinks::LoadSettings", [links] { links->LoadSettings(); });
    m.SetAction(Sequence::Save, "SonarIF::SaveSettings", [sonar] { sonar->SaveSettings(); });
    m.SetAction(Sequence::Save, "NetworkLinks::SaveSettings", [links] { links->SaveSettings(); });
    m.SetAction(Sequence::Start, "SonarIF::Start", [sonar] { sonar->Start(); });
    m.SetAction(Sequence::Start, "NetworkLinks::Start", [links] { links->Start(); });
    WireSettingsModules(m);
    m.SetChooser(&SettingsFileDialog::Choose);
    // The hub threads run while the modules run.
    nerivade::MessageProcessor::UseRunningCounter(&m.RunningCounter());
    // Tells the destructor to withdraw the counter, which belongs to the modules.
    ownsRunningCounter_ = true;
}

// Returns false when another instance already holds the name or the main window cannot be created.
// The order matters: system configuration, layout and sonar settings, main window, control sheet,
// full load of the settings, start of the modules, and only then the sheet's window and the extra
// waterfall windows.
bool CVantuApp::InitInstance()
{
    nerivade::SetLinkLogProgram("Vantu");
    // One instance: two would fight over one sonar and one settings file.
    if (!platform::process::WindowTitleRegistry::ClaimOnlyInstance("Vantu", instance_))
        return false;
    // What the links refuse (settings out of range, peers) goes to the event
    // log the set-up pages show.
    nerivade::SetLinkLogSink([](const std::string& line) { MessageLog::Instance().AddLine(line); });
    ApplicationModules& modules = *services_.modules;
    OverallConfig& config = *services_.config;
    // COM numbers of the navigation and sensor inputs reach their devices
    // through the one map every program shares.
    platform::serial::LoadComPortMap();
    // The pages read the flags; every Enter key-down sets both.
    keyHook_ = HookEnterFlags(PageEnterFlag, SetupEnterFlag);
    // No port driver is opened: the thermal printer reaches its port
    // through the port layer when it needs it.
    profile::SetApplicationProfile(SystemConfigFile);
    // Reads from whichever profile is current, so it must stand between the two switches: the
    // system file before it, the default settings file after it.
    ReadSystemConfig();
    profile::SetApplicationProfile(ApplicationModules::DefaultSettingsFile);
    // The layout's waterfall rows are the displays in use.
    static struct : OverallConfig::DisplaySlots {
        int GetDisplayCount() const override { return DisplayParameterStore::Instance().GetDisplayCount(); }
        void AddDisplay() override { DisplayParameterStore::Instance().AddDisplay(); }
    } displaySlots;
    // The slots object is static, so the pointer handed over stays valid after this function
    // returns. It is set before Load, which reads the layout.
    config.SetDisplaySlots(&displaySlots);
    // The configuration and the sonar settings are read here, ahead of the full load further down,
    // so that the main window is built with them already in place.
    config.Load();
    services_.sonar->LoadSettings();

    // The two ways out differ only in saving: close goes through OnCloseMainWindow, which saves
    // first, and the other goes directly to ExitSequence.
    VantuFrame::Handlers handlers;
    handlers.close = [this] { OnCloseMainWindow(); };
    handlers.exitWithoutSaving = [this] { ExitSequence(); };
    // The displays manager's tick runs the frame's periodic update.
    DisplaysManager& displaysManager = DisplaysManager::Instance();
    displaysManager.SetPeriodicUpdate([this] {
        // Once the exit sequence has stopped the threads, a late tick must not update a frame that
        // is still waiting to close.
        if (!exited_ && frame_)
            frame_->PeriodicUpdate();
    });
    // The sonar's periodic update (within the frame's) shows or hides the
    // video window and sends the video settings, whole with every full send
    // after a link-up.
    services_.sonar->Controller().SetVideoUpdate([](bool force) { LiveVideoManager::Instance().Update(force); });
    displaysManager.SetReportBox([](const std::string& text, const std::string& title) {
        platform::process::MessageBox(text, title);
    });
    // Closes the loop: the frame's periodic handler ticks the displays manager, whose callback
    // above runs the frame's own PeriodicUpdate.
    handlers.periodic = [] { DisplaysManager::Instance().Tick(); };
    frame_ = frameFactory_(std::move(handlers));
    // A frame whose window could not be created is dropped at once, so later tests of frame_ see
    // null.
    if (!frame_ || !frame_->Create("Vantu")) {
        frame_.reset();
        return false;
    }
    config.SetMainWindow(frame_.get());
    frame_->OnStartupPhase(0);
    // The "Status And Control" sheet: made now, its window opened once the
    // modules run (the main frame's own phases make the same calls).
    CfgSheet::Services sheetServices;
    sheetServices.sonar = services_.sonar;
    sheetServices.config = services_.config;
    sheetServices.links = services_.links;
    MakeControlSheet(sheetServices);

    if (config.PromptForDefaultsFile)
        modules.SetConfigurationFile("VantuDefaults.Qnf");
    nerivade::TellUnreadableSettings(ApplicationModules::DefaultSettingsFile);
    LoadConfiguration(ApplicationModules::DefaultSettingsFile);
    // Starts follow the load above, so the configuration and the modules begin with the stored
    // settings instead of their initial values.
    config.Start();
    modules.StartAll();
    frame_->OnStartupPhase(2);
    OpenControlSheet(frame_.get());
    // The factory may supply another kind of VantuFrame; the cast then gives null and the sheet
    // and readout are simply not connected. The sink keeps a plain pointer to the frame, which
    // ForgetControlSheet withdraws before the frame goes.
    if (auto* main = dynamic_cast<CMainFrame*>(frame_.get())) {
        main->SetControlSheet(DisplaysManager::Instance().GetCfgSheet());
        // A view's longer readout goes to the status lines while the left
        // button is held.
        DisplayReadout::Instance().SetStatusSink([main](const std::string& text) { main->OnStatusMouseMove(text); });
    }
    // Settings files dropped on the main window are opened as the File
    // menu opens them.
    frame_->DragAcceptFiles(true);
    if (auto* main = dynamic_cast<CMainFrame*>(frame_.get()))
        main->ShowRecentFiles();
    if (!frame_->IsWindowVisible())
        frame_->ShowWindow(platform::ui::SW_SHOW);
    OpenExtraWaterfallWindows();
    // Comes last, so extensions are told only when the modules run and the windows are open.
    modules.NotifyExtensionsStarted();
    return true;
}

// The destructor calls this too. StopThreads sets the running counter to 0, so a repeated call
// does not stop everything again.
int CVantuApp::ExitInstance()
{
    // Link messages no longer go to the message log from here on, including those written while
    // the threads stop.
    nerivade::SetLinkLogSink({});
    // A program that ended without the exit sequence still joins its threads.
    if (!exited_ && services_.modules->GetRunningCounter() != 0)
        StopThreads();
    return 0;
}

// Expects the system configuration file to be the current profile. A missing or unknown "Config"
// text gives TypeNone.
void CVantuApp::ReadSystemConfig()
{
    SettingsSection s;
    SettingsOpenSection(s, "VantuConfig");
    const std::string text = SettingsReadString(s, "Config", "Unknown");
    const int type = ConfigurationTypeOf(text);
    services_.config->ConfigurationType = type;
    // The default depends on the type: "DYL" without a MultiPing entry gives 1 and so
    // MPExtensionIF, while "SBSS" without one gives 0 and neither extension. An entry of 2 selects
    // DFExtensionIF whatever the type.
    const int multiPing = SettingsReadInt(s, "MultiPing", type == OverallConfig::TypeDYL ? 1 : 0);
    const int sediment = SettingsReadInt(s, "SedimentClassification", 0);
    auto add = [this](const char* name) {
        // An extension that cannot be found is skipped, and the program starts without it.
        if (VantuExtension* e = services_.findExtension(name))
            services_.modules->RegisterExtension(e);
    };
    if (multiPing == 2)
        add("DFExtensionIF");
    else if (multiPing != 0)
        add("MPExtensionIF");
    if (sediment != 0)
        add("SedClassIF");
}

void CVantuApp::LoadTimerSettings()
{
    // The first time only: the recent-file list of the File menu.
    if (!MainSettingsRead())
        recent_.Load();
    SettingsSection s;
    SettingsOpenSection(s, "Main");
    // Non-zero asks for a high process priority: ten nice steps above the
    // one the program started with, where the system allows it.
    Priority = SettingsReadInt(s, "Priority", 0);
    using platform::process::ProcessPriority;
    if (!platform::process::SetProcessPriority(Priority != 0 ? ProcessPriority::High : ProcessPriority::Normal))
        MessageLog::Instance().AddLine("PRIORITY : The system refused the high priority");
    // A negative value, the default, means that no source is set: the clock keeps the one it has,
    // and just the resynchronising below takes place.
    TimerSource = SettingsReadInt(s, "TimerSource", -1);
    if (TimerSource >= 0)
        nerivade::ClockSelectSource(TimerSource);
    nerivade::ClockResynchronise();
    // Set at the end, because the test at the top must still see the first run as the first.
    settingsFlags_ |= MainRead;
}

// The whole load runs with the profile switched to the file, since the called parts open their
// sections in the current profile. The main section, the layout and the modules come before the
// displays and the control sheet.
void CVantuApp::LoadConfiguration(const std::string& file)
{
    WithProfile(file, [&] {
        LoadTimerSettings();
        services_.config->Load();
        services_.modules->LoadAllSettings();
        DisplaysManager::Instance().Load();
        CfgSheet* sheet = DisplaysManager::Instance().GetCfgSheet();
        // The sheet is missing before MakeControlSheet and after ForgetControlSheet, and its
        // settings are then left out of the load.
        if (frame_ && sheet)
            sheet->LoadGraphAndCaptureSettings();
    });
}

void CVantuApp::SaveConfiguration(const std::string& file)
{
    // Before a first load the members hold only start-up values, and writing them would replace
    // the stored settings.
    if (!MainSettingsRead())
        return;
    // An empty name means the profile that is current now.
    WithProfile(file.empty() ? profile::ApplicationProfile() : file, [&] {
        SettingsSection s;
        SettingsOpenSection(s, "Main");
        SettingsWriteInt(s, "Priority", Priority);
        SettingsWriteInt(s, "TimerSource", TimerSource);
        services_.modules->SaveAllSettings();
        DisplaysManager::Instance().Save();
        services_.config->Save();
        // Still goes to the "Main" section opened above, although the modules, displays and layout
        // have saved their own settings in between.
        SettingsWriteInt(s, "SystemVersion", SystemVersion);
        recent_.Save();
        if (CfgSheet* sheet = DisplaysManager::Instance().GetCfgSheet())
            sheet->SaveGraphAndCaptureSettings();
    });
}

void CVantuApp::SaveConfigurationTelling(const std::string& file)
{
    // The first callback does the saving and the second lets the user pick another file; an empty
    // result means that none was picked.
    nerivade::SaveSettingsTelling(file, [this](const std::string& f) { SaveConfiguration(f); },
                                  [this]() -> std::optional<std::string> {
                                      if (!services_.modules->ChooseSettingsFile(true))
                                          return std::nullopt;
                                      return services_.modules->GetConfigurationFile();
                                  });
}

void CVantuApp::SaveConfigurationAs()
{
    // The dialog's choice is not returned but stored in the modules, from where
    // GetConfigurationFile reads it. Cancelling saves nothing.
    if (services_.modules->ChooseSettingsFile(true))
        SaveConfigurationTelling(services_.modules->GetConfigurationFile());
}

// After this, whatever still writes to the current profile lands in the scratch file and leaves
// the user's settings file unchanged.
void CVantuApp::UseScratchProfile() { profile::SetApplicationProfile(ScratchProfile); }

void CVantuApp::OpenExtraWaterfallWindows()
{
    if (frame_)
        OpenDisplayWindows(*frame_, DisplaysManager::Instance(), *services_.config);
}

void CVantuApp::OnCloseMainWindow()
{
    if (exited_)
        return;
    // Must come before ExitSequence, which switches to the scratch profile and stops the modules
    // whose settings are saved here.
    SaveConfigurationTelling(profile::ApplicationProfile());
    ExitSequence();
}

// Switches off the running sonars this program controls and waits briefly for signs of life. The
// result is a tally, not a number of sonars: a controlled subsystem counts 1, and 2 when it was
// on. One controlled and on, one controlled and off and one not controlled give 2 + 1 + 0 = 3.
int CVantuApp::StopSonars()
{
    SonarIF& sonar = *services_.sonar;
    NetworkLinks& links = *services_.links;
    // Every configured subsystem, the fourth included.
    const int n = std::clamp(sonar.GetNumSonars(), 0, SonarController::MaxSubsystems);
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        SubsystemSettings copy = sonar.GetSettings(i);
        if (!(copy.Flags & SubsystemSettings::FlagControlled))
            continue;
        if (copy.SonarOn == 1) {
            // Only the sonar is told: the live settings stay as they are.
            copy.SonarOn = 0;
            // The command's payload is a 4-byte integer, with 0 for off.
            const std::int32_t off = 0;
            links.SendCommand(&off, 4, SonarOnMessage, 0, 0, copy.SubSystem, NetworkLinks::OwnCommandSource);
            ++counted;
        }
        ++counted;
    }
    // With no controlled subsystem there is nobody to wait for, so the exit is not delayed.
    if (counted == 0)
        return 0;
    // Taken before the requests go out, so that a quick reply is counted too.
    const int before = sonar.GetReceivedReplyCount();
    for (int i = 0; i < StatusRequests; ++i)
        links.SendCommand(nullptr, 0, StatusMessage, 0, 1, 0, NetworkLinks::OwnCommandSource);
    for (int step = 0; step < ExitWaitSteps; ++step) {
        // From a count of 10 the wait ends at 13, the third new reply out of four requests, so one
        // lost reply does no harm. Without replies it ends after ExitWaitSteps steps, which bounds
        // the delay at exit.
        if (sonar.GetReceivedReplyCount() - before > RepliesAwaited)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(ExitWaitStepMs));
    }
    return counted;
}

// Used by the normal exit and, when that did not happen, by ExitInstance. The order runs from the
// sources of data to their users: the socket thread first, then the shared counter that the hub
// threads watch, then the inputs, the displays and the printers, and finally the links.
void CVantuApp::StopThreads()
{
    nerivade::NetworkIO::StopSocketThread();
    services_.modules->SetRunningCounter(0);
    NavigationInput::Instance().Stop();
    StatusSettingsStore::Instance().Stop();
    LiveVideoManager::Instance().CloseWindow();
    // The display pipeline leaves the data hub before the printers go.
    DisplayParameterStore::Instance().Stop();
    PrintManager::Instance().Stop();
    // Joined, not given time: nothing of the links or the hubs runs once
    // this returns.
    services_.links->Stop();
}

void CVantuApp::ExitSequence()
{
    // Both ways out can lead here, and closing the frame at the end may call the close handler
    // again.
    if (exited_)
        return;
    LiveVideoManager::Instance().Stop();
    // Needs working links to send its commands and count the replies, so it runs before the socket
    // thread is stopped.
    exitCount_ = StopSonars();
    nerivade::NetworkIO::StopSocketThread();
    // Switched before the modules stop, so that nothing they write while stopping reaches the
    // user's settings file.
    UseScratchProfile();
    StopThreads();
    // Set before the frame is closed, so that a close handler called from there returns at once
    // and the periodic update stays quiet.
    exited_ = true;
    // The sheet belongs to the main frame and goes before it.
    ForgetControlSheet();
    // The window may already be gone, and then there is nothing left to close.
    if (frame_ && frame_->HasWindow())
        frame_->CloseAfterHandler();
}

void CVantuApp::ForgetControlSheet()
{
    // The sink and the frame both hold plain pointers, so they are cleared before the sheet itself
    // is released. The exit sequence and the destructor both come through here, and with no frame
    // left the cast gives null and that step is skipped.
    DisplayReadout::Instance().SetStatusSink(nullptr);
    if (auto* main = dynamic_cast<CMainFrame*>(frame_.get()))
        main->SetControlSheet(nullptr);
    ReleaseControlSheet();
}

} // namespace vantu
