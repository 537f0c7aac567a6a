/*
 * Builds, runs and ends the sub-bottom topside program. The constructor fills in shared services
 * and gives the configuration file manager its start, load and save sequences; InitInstance then
 * creates the frame with its callbacks, loads the settings, hands the displays their document and
 * starts the modules. Received data reaches modules through the links' data hub, and the frame's
 * tick moves it on to the views. Settings go through one process-wide application profile, so the
 * current file matters at load and save. Closing saves first, then sends the sonar its last
 * commands while the links still run, then stops the threads.
 */
#include "subbottom/windows/SubBottomTopsideApp.h"

#include "core/NetworkIO.h"
#include "core/SettingsRefusals.h"
#include "core/SettingsSection.h"
#include "core/LinkLog.h"
#include "core/acquisition/MessageLog.h"
#include "core/acquisition/OverallConfig.h"
#include "core/windows/pages/EnterFlags.h"
#include "display/waterfall/windows/CChildFrameWaterfall.h"
#include "platform/process/Beep.h"
#include "platform/process/MessageBox.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/profile/Profile.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "recording/clock/ClockKeeping.h"
#include "subbottom/ConfigurationFileManager.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/MultiPingSubBottomController.h"
#include "subbottom/MultiPingSubBottomSettings.h"
#include "subbottom/NavigationManager.h"
#include "subbottom/NavigationReaders.h"
#include "subbottom/NavigationSettings.h"
#include "subbottom/SensorInputs.h"
#include "subbottom/SonarIF.h"
#include "subbottom/StatusAlertManager.h"
#include "subbottom/StorageManager.h"
#include "subbottom/StorageSettingsStore.h"
#include "subbottom/SubBottomLinks.h"
#include "subbottom/SubBottomDisplayProcessor.h"
#include "subbottom/ThermalPrinterOutput.h"
#include "subbottom/TimeBase.h"
#include "subbottom/windows/CAboutDlg.h"
#include "subbottom/windows/SetupSheet.h"
#include "subbottom/windows/SubBottomResources.h"
#include "subbottom/windows/SubBottomCapture.h"
#include "subbottom/windows/SubBottomDisplays.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace subbottom {

namespace profile = platform::profile;
using namespace nerivade;
using Sequence = ConfigurationFileManager::Sequence;

namespace {

// A bit in flags_, set by LoadSettings and tested by SaveSettings, so values that were never read
// cannot overwrite the stored ones.
enum { SettingsLoaded = 2 };

constexpr int SonarOnMessage = 120;
constexpr int StatusMessage = 40;
constexpr int StatusRequests = 4;
// With four requests sent, the third new reply ends the wait in StopSonar, so one request may go
// unanswered without costing the full wait.
constexpr int RepliesAwaited = 2; // the count must grow by more than this

// The variant is only read when the static is first built, so its fields must be set before that
// line; later calls return the same object.
vantu::OverallConfig& SubBottomLayout()
{
    vantu::OverallConfig::Variant v;
    v.displaySlots = 8;
    v.sonarNames = false;
    v.promptForFile = false;
    static vantu::OverallConfig config(v);
    return config;
}

// The navigation manager lives for the process: the data hub that calls it
// may be ended after the application object.
NavigationManager& Navigation()
{
    static NavigationManager manager;
    return manager;
}

// Takes the services by value and fills only the null pointers, so a caller may replace some of
// them and get the process-wide objects for the rest. After this the constructor can use each of
// these pointers without a test.
SubBottomTopsideApp::Services WithDefaults(SubBottomTopsideApp::Services s)
{
    if (!s.links)
        s.links = &Links();
    if (!s.sonar)
        s.sonar = &SonarIF::Instance();
    if (!s.manager)
        s.manager = &ConfigurationFileManager::Instance();
    if (!s.config)
        s.config = &SubBottomLayout();
    if (!s.printer)
        s.printer = &ThermalPrinterOutput::Instance();
    return s;
}

} // namespace

// Shows the file dialog for loading or saving and returns the chosen path, or nullopt when the
// dialog is cancelled or gives no name. WireModules installs it as the manager's chooser.
std::optional<std::string> ChooseSubBottomConfiguration(bool save, const std::string& initialName)
{
    using namespace platform::ui;
    FileDialogRequest request;
    request.save = save;
    request.title = "Select A Nerivade Configuration";
    request.filters = {{"Nerivade Default Values", "*.Qnf"}};
    request.initialFolder = ".";
    request.initialName = initialName;
    // OFN_NOCHANGEDIR keeps the dialog from leaving the process in another current directory,
    // which the relative initial folder "." depends on.
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    std::optional<FileDialogResult> result = ChooseFile(request);
    if (!result || result->names.empty())
        return std::nullopt;
    return result->Path();
}

SubBottomTopsideApp::SubBottomTopsideApp() : SubBottomTopsideApp(Services{}) {}

namespace {

// The status module reads the other modules through these.
std::unique_ptr<StatusAlertManager> MakeStatusModule(SonarIF* sonar, vantu::NetworkLinks* links)
{
    // The sources are callbacks that fetch the value at the time of the call, so the status module
    // follows changes in the other modules without holding copies. The sonar and links pointers
    // are captured by value and must outlive the module.
    StatusAlertManager::Services s;
    s.sonar = sonar;
    s.attach = [links](MessageObserver* observer) { links->DataHub().AddObserver(observer); };
    StatusDataProcessor::Sources& in = s.sources;
    in.altitudeSource = [] { return GeneralSettings::Instance().Get().AltitudeSource; };
    // The altitude is the magnitude of the display's TVGStart, so -12.5 is reported as 12.5. It is
    // copied out between LockRecord and UnlockRecord; an early return between the two would leave
    // the record locked.
    in.trackedAltitude = [](int display) {
        DisplayParameterStore& store = DisplayParameterStore::Instance();
        const double altitude = std::fabs(store.LockRecord(display).TVGStart);
        store.UnlockRecord(display);
        return altitude;
    };
    in.navStatus = [] { return Navigation().NavStatus(); };
    in.playbackActive = [] { return Storage().IsPlaybackActive(); };
    // The record folder's free space, as the storage module last saw it.
    in.freeDiskMb = [] { return static_cast<double>(Storage().GetFileStatus().freeSpaceMb); };
    in.timeOfDayMs = [] {
        const TimeValue now = ClockNow();
        // Seconds are widened before the multiplication, because 3,000,000 s already gives more
        // milliseconds than 32 bits hold. As an example, 12 s and 345 ms give 12345.
        return static_cast<std::int64_t>(now.seconds) * 1000 + now.milliseconds;
    };
    in.log = [](const std::string& line) { vantu::MessageLog::Instance().AddLine(line); };
    in.beep = [](int frequency, int duration) { platform::process::Beep(frequency, duration); };
    return std::make_unique<StatusAlertManager>(std::move(s));
}

// What the sonar page shows of the status snapshot: the rates of the
// subsystem's first channel, and each channel's ping, gain and signal.
SonarStatusLines StatusLinesOf(const SonarStatusSnapshot& s, int firstChannel)
{
    SonarStatusLines lines;
    // An offset outside the channel range leaves the two rates at their initial values instead of
    // indexing past the arrays; the per-channel lists below are filled regardless.
    if (firstChannel >= 0 && firstChannel < SonarStatusSnapshot::Channels) {
        const auto c = static_cast<std::size_t>(firstChannel);
        // lround rounds to the nearest whole number, halves away from zero, so 66.6 ms shows as 67
        // where a plain cast would show 66.
        lines.pingPeriodMs = static_cast<int>(std::lround(s.PingInterval[c]));
        lines.sampleRateHz = static_cast<int>(std::lround(s.SampleRate[c]));
    }
    for (std::size_t c = 0; c < SonarStatusSnapshot::Channels; ++c) {
        lines.pingNumber.push_back(s.PingNumber[c]);
        lines.adcGain.push_back(s.ConverterGain[c]);
        // Scales the peak to thousandths of the 16-bit full scale: 32767 gives 1000 and 16384
        // gives 500, the fraction being dropped. The product is formed in 64 bits so that it
        // cannot overflow before the division.
        lines.signalMeter.push_back(static_cast<int>(static_cast<std::int64_t>(s.ConverterPeak[c]) * 1000 / 32767));
    }
    return lines;
}

} // namespace

// The status module is built from services_, so services_ has to stay declared ahead of status_ in
// the class: members are initialised in declaration order, not in the order written here.
SubBottomTopsideApp::SubBottomTopsideApp(const Services& services)
    : services_(WithDefaults(services)), status_(MakeStatusModule(services_.sonar, services_.links)),
      capture_(MakeSubBottomCapture())
{
    RegisterStatus(status_.get());
    WireModules();
}

// Takes the object apart in dependency order: threads first, then the registrations and callbacks
// that point into this object, then the objects themselves. The shared services live on, so a
// pointer left in one of them would dangle.
SubBottomTopsideApp::~SubBottomTopsideApp()
{
    ExitInstance();
    // The hub's thread has ended: the recorder leaves it and closes its files.
    RegisterStorage(nullptr);
    // The settings store is process-wide and holds a plain pointer to the storage manager, so it
    // is cleared before storage_ is destroyed.
    StorageSettingsStore::Instance().SetManager(nullptr);
    StorageSettingsStore::Instance().SetSonar(nullptr);
    storage_.reset();
    // keyHook_ is negative until InitInstance has installed the hook, which covers a run that
    // ended before that point.
    if (keyHook_ >= 0 && platform::ui::Application::Instance())
        platform::ui::Application::Instance()->RemoveKeyDownHook(keyHook_);
    if (services_.manager)
        vantu::ForgetEnterFlags(services_.manager->PageEnterKeyFlag, services_.manager->EnterKeyFlag);
    services_.config->SetMainWindow(nullptr);
    // The displays manager outlives this run's document and frame.
    vantu::DisplaysManager& displays = SubBottomDisplays();
    // The document belongs to the frame, and the callbacks set in InitInstance use this object, so
    // both are withdrawn before the frame is destroyed.
    displays.SetDocument(0, nullptr);
    displays.SetPeriodicUpdate({});
    displays.SetLineSource({});
    frame_.reset();
    status_->Stop();
    // The hub keeps a pointer to the processor inside the status module; it is removed here
    // because status_ is destroyed after this body ends.
    services_.links->DataHub().RemoveObserver(&status_->Processor());
    RegisterStatus(nullptr);
    // Present only when the system configuration asked for multi-ping. The hub and the manager
    // both hold pointers into it, so both let go before the member is destroyed.
    if (multiPing_) {
        services_.links->DataHub().RemoveObserver(multiPing_->Controller());
        services_.manager->UnregisterExtension(multiPing_.get());
    }
    if (ownsRunningCounter_)
        MessageProcessor::UseRunningCounter(nullptr);
}

// Hands the manager its three step lists and connects the stores to each other. The steps keep
// plain pointers to status_ and storage_, which this object owns, so the sequences may run only
// while it exists. Nothing is started or loaded here; the actions run later through StartAll,
// LoadAllSettings and SaveAllSettings.
void SubBottomTopsideApp::WireModules()
{
    ConfigurationFileManager& m = *services_.manager;
    SonarIF* sonar = services_.sonar;
    vantu::NetworkLinks* links = services_.links;
    GeneralSettings* general = &GeneralSettings::Instance();
    DisplayParameterStore* store = &DisplayParameterStore::Instance();
    vantu::MessageLog* log = &vantu::MessageLog::Instance();
    StorageSettingsStore* storage = &StorageSettingsStore::Instance();
    // The storage manager is created before the step lists, and is registered at once, because the
    // status module's sources reach it through Storage().
    storage_ = std::make_unique<StorageManager>(*storage, links->DataHub(), sonar);
    storage->SetSonar(sonar);
    storage->SetManager(storage_.get());
    RegisterStorage(storage_.get());
    StatusAlertManager* status = status_.get();
    ThermalPrinterOutput* printer = services_.printer;
    // The orders are the program's: each step keeps its place, and a module
    // of the next stage (storage, status, printer) gives its step an action.
    m.SetSteps(Sequence::Start,
               {{"GeneralSettings::Start", [general] { general->Start(); }},
                {"DisplayParameterStore::Start",
                 [store, links] {
                     store->Start();
                     // Observers are added in steps listed ahead of NetworkLinks::Start, so they
                     // are in place when the links begin to deliver.
                     links->DataHub().AddObserver(store->Processor());
                 }},
                {"NavigationSettings::Start",
                 [links, sonar, &m] {
                     NavigationSettings& nav = NavigationSettings::Instance();
                     // InitInstance has normally loaded the settings file before StartAll; the
                     // test avoids a second read, which would come from whichever profile is
                     // current by then.
                     if (!nav.IsLoaded())
                         nav.LoadSettings();
                     Navigation().SetSonarSettingsSource([sonar] { return sonar->GetSettings(); });
                     Navigation().SetMarkPulseSource([] { return SensorInputs::Instance().TakePulse(); });
                     links->DataHub().AddObserver(&Navigation());
                     NavigationReaders::Start(m, links->DataHub());
                     SensorInputs::Instance().Start(m, links->DataHub());
                 }},
                {"SonarIF::Start", [sonar] { sonar->Start(); }},
                {"NetworkLinks::Start", [links] { links->Start(); }},
                {"StorageSettingsStore::Start", [storage] { storage->Start(); }},
                {"StatusAlertManager::Start", [status] { status->Start(); }},
                {"ThermalPrinterOutput::Start",
                 [printer] {
                     RegisterPrinter(printer);
                     printer->Start();
                 }},
                {"MessageLog::Start", [log] { log->Start(); }}});
    // Runs from LoadConfigurationFile, which makes the wanted file the application profile first;
    // the steps themselves are given no path.
    m.SetSteps(Sequence::Load,
               {{"GeneralSettings::LoadSettings", [general] { general->LoadSettings(); }},
                {"DisplayParameterStore::LoadSettings", [store] { store->LoadSettings(); }},
                {"NavigationSettings::LoadSettings", [] { NavigationSettings::Instance().LoadSettings(); }},
                {"SonarIF::LoadSettings", [sonar] { sonar->LoadSettings(); }},
                {"NetworkLinks::LoadSettings", [links] { links->LoadSettings(); }},
                {"StorageSettingsStore::LoadSettings", [storage] { storage->LoadSettings(); }},
                {"MessageLog::LoadSettings", [log] { log->LoadSettings(); }},
                {"StatusAlertManager::LoadSettings", [status] { status->LoadSettings(); }},
                {"ThermalPrinterOutput::LoadSettings", [printer] { printer->LoadSettings(); }}});
    // Runs from SaveAll and writes to the current application profile. The order differs from the
    // load list, so a new module needs a place in each list separately.
    m.SetSteps(Sequence::Save,
               {{"DisplayParameterStore::SaveSettings", [store] { store->SaveSettings(); }},
                {"StorageSettingsStore::SaveSettings", [storage] { storage->SaveSettings(); }},
                {"MessageLog::SaveSettings", [log] { log->SaveSettings(); }},
                {"StatusAlertManager::SaveSettings", [status] { status->SaveSettings(); }},
                {"GeneralSettings::SaveSettings", [general] { general->SaveSettings(); }},
                {"ThermalPrinterOutput::SaveSettings", [printer] { printer->SaveSettings(); }},
                {"NavigationSettings::SaveSettings", [] { NavigationSettings::Instance().SaveSettings(); }},
                {"SonarIF::SaveSettings", [sonar] { sonar->SaveSettings(); }},
                {"NetworkLinks::SaveSettings", [links] { links->SaveSettings(); }}});
    m.SetChooser(&ChooseSubBottomConfiguration);
    // Capturing m by reference is sound after this function returns, since m itself refers to the
    // manager and not to a local object.
    store->SetRunningSource([&m] { return m.GetRunningCounter() != 0; });
    // The hub threads run while the modules run.
    MessageProcessor::UseRunningCounter(&m.RunningCounter());
    // Tells the destructor to withdraw the process-wide pointer to the manager's counter.
    ownsRunningCounter_ = true;
}

// Brings the program up and returns false if another instance holds the title or the frame window
// cannot be created. The order matters: extensions are registered before the settings load, the
// frame exists before the display windows, and the modules start only once settings and document
// are in place.
bool SubBottomTopsideApp::InitInstance()
{
    nerivade::SetLinkLogProgram("Nerivade-Sub-Bottom");
    ConfigurationFileManager& manager = *services_.manager;
    vantu::OverallConfig& config = *services_.config;
    // One instance: another instance, or a window with the program's title,
    // ends this one (the operator is told).
    if (!platform::process::WindowTitleRegistry::ClaimOnlyInstance("Nerivade-Sub-Bottom", instance_, Title))
        return false;
    // What the links refuse (settings out of range, peers) goes to the event
    // log the set-up pages show.
    nerivade::SetLinkLogSink([](const std::string& line) { vantu::MessageLog::Instance().AddLine(line); });
    // Registered only after the claim above, which looks for a window with this same title.
    title_ = platform::process::WindowTitleRegistry::Register(Title);
    // COM numbers of the navigation and sensor inputs reach their devices
    // through the one map every program shares.
    platform::serial::LoadComPortMap();
    // Every Enter key-down raises both flags; the pages take them.
    keyHook_ = vantu::HookEnterFlags(manager.PageEnterKeyFlag, manager.EnterKeyFlag);
    // The extensions: the multi-ping controller when the system
    // configuration asks for it.
    profile::SetApplicationProfile(SystemConfigFile);
    {
        SettingsSection s;
        SettingsOpenSection(s, "VantuConfig");
        // A missing entry counts as 1, so multi-ping is on unless the file says 0. The test of
        // multiPing_ keeps a repeated call from registering a second extension.
        if (SettingsReadInt(s, "MultiPingSB", 1) != 0 && !multiPing_) {
            MultiPingSubBottomSettings::Services mp;
            mp.sonar = services_.sonar;
            vantu::NetworkLinks* links = services_.links;
            mp.attach = [links](MessageObserver* observer) { links->DataHub().AddObserver(observer); };
            mp.waterSoundSpeed = [] { return GeneralSettings::Instance().GetWaterSoundSpeed(); };
            mp.estimatedAltitude = [] { return GeneralSettings::Instance().Get().EstimatedAltitude; };
            multiPing_ = std::make_unique<MultiPingSubBottomSettings>(std::move(mp));
            manager.RegisterExtension(multiPing_.get());
        }
    }
    // Leaves the system configuration file again. From here loads and saves use the last-used
    // file, until Shutdown switches to the scratch profile.
    profile::SetApplicationProfile(ConfigurationFileManager::LastUsedFile);
    // Static because config keeps the pointer after this function returns. It lets the layout
    // count and add displays through the parameter store's channels.
    static struct : vantu::OverallConfig::DisplaySlots {
        int GetDisplayCount() const override { return DisplayParameterStore::Instance().GetChannelCount(); }
        void AddDisplay() override { DisplayParameterStore::Instance().AddChannel(); }
    } displaySlots;
    config.SetDisplaySlots(&displaySlots);
    config.Load();
    services_.sonar->LoadSettings();

    CMainFrame::Services fs;
    fs.sonar = services_.sonar;
    vantu::NetworkLinks* links = services_.links;
    fs.linkCounter = [links] { return CommandLinkCounter(*links); };
    fs.navStatus = [] { return Navigation().NavStatus(); };
    fs.log = [](const std::string& line) { vantu::MessageLog::Instance().AddLine(line); };
    // A save the file system refuses is told (the program has no save dialog).
    auto saveTelling = [this] {
        // The path handed to the callback is ignored, since SaveAll writes to the current
        // application profile, which is the file named in the first argument.
        nerivade::SaveSettingsTelling(profile::ApplicationProfile(), [this](const std::string&) { SaveAll(); });
    };
    // Saving has to precede Shutdown, which redirects the profile to the scratch file; saved
    // afterwards, the operator's settings would miss the last-used file. Once shutdown_ is set, a
    // further close request does nothing.
    fs.close = [this, saveTelling] {
        if (shutdown_)
            return;
        saveTelling();
        Shutdown();
    };
    fs.exitWithoutSaving = [this] { Shutdown(); };
    fs.save = saveTelling;
    fs.loadConfiguration = [this] { ChooseAndLoadConfiguration(); };
    fs.about = [this] {
        CAboutDlg about(frame_.get());
        about.DoModal();
    };
    fs.tick = [this] { DisplayTick(); };
    // Called when the frame wants a set-up sheet. The sheet receives borrowed pointers and
    // callbacks into this object's modules, so it must be gone before they are; the destructor
    // resets the frame while they still exist.
    fs.makeSetupSheet = [this, &config] {
        SetupPageServices ps;
        ps.sonar = services_.sonar;
        ps.links = services_.links;
        ps.manager = services_.manager;
        ps.printer = services_.printer;
        ps.config = &config;
        ps.navigationManager = &Navigation();
        ps.capture = capture_.get();
        // Without the extension the four multi-ping callbacks stay unset.
        if (MultiPingSubBottomSettings* mp = multiPing_.get()) {
            ps.multiPing.get = [mp] { return mp->GetSettings(); };
            ps.multiPing.set = [mp](const MultiPingFields& f) { mp->SetSettings(f); };
            ps.multiPing.changeCount = [mp] { return mp->GetChangeCount(); };
            ps.multiPing.status = [mp] { return mp->GetStatus(); };
        }
        StatusAlertManager* status = status_.get();
        ps.statusModule = status;
        SonarIF* sonar = services_.sonar;
        ps.status = [status, sonar] {
            return StatusLinesOf(status->GetStatusSnapshot(), sonar->GetSettings().SubsystemChannelOffset);
        };
        return std::make_unique<SetupSheet>(SetupSheet::DefaultCaption, nullptr, 0, std::move(ps));
    };
    frame_ = std::make_unique<CMainFrame>(std::move(fs));
    if (!frame_->Create(Title, IDR_SUBBOTTOMTYPE)) {
        frame_.reset();
        return false;
    }
    frameTitle_ = Title;
    config.SetMainWindow(frame_.get());
    frame_->OnStartupPhase(0);
    nerivade::TellUnreadableSettings(ConfigurationFileManager::LastUsedFile);
    // Loads once more now that the frame exists and the extensions are registered, this time
    // through the manager's whole load list and with the displays included.
    LoadConfigurationFile(ConfigurationFileManager::LastUsedFile);
    config.Start();
    // The displays: one document of eight channels, at least one in use.
    if (DisplayParameterStore::Instance().GetChannelCount() == 0)
        DisplayParameterStore::Instance().AddChannel();
    vantu::DisplaysManager& displays = SubBottomDisplays();
    if (!displays.IsLoaded())
        displays.Load();
    displays.SetLineSource(SubBottomLineSource());
    displays.SetReportBox([](const std::string& text, const std::string& title) {
        platform::process::MessageBox(text, title);
    });
    // The displays manager outlives this object, so the callback tests for the frame and for
    // shutdown, and the destructor replaces it with an empty one.
    displays.SetPeriodicUpdate([this] {
        if (frame_ && !shutdown_)
            frame_->PeriodicUpdate();
    });
    // The frame takes ownership and document_ only borrows. The cast is valid because the object
    // passed in is created as a CWaterfallDoc in the same statement.
    document_ = static_cast<vantu::CWaterfallDoc*>(
        frame_->AddDocument(std::make_unique<vantu::CWaterfallDoc>(displays, DocumentTitle)));
    displays.SetDocument(0, document_);
    manager.StartAll();
    frame_->OnStartupPhase(2);
    if (!frame_->IsWindowVisible())
        frame_->ShowWindow(platform::ui::SW_SHOW);
    OpenDisplayWindows();
    manager.NotifyExtensionsStarted();
    return true;
}

void SubBottomTopsideApp::OpenDisplayWindows()
{
    if (!frame_ || !document_)
        return;
    // The cursor read-outs of the views stand on the status lines.
    CMainFrame* frame = frame_.get();
    SubBottomWaterfallHost::Instance().SetStatusSink([frame](const std::string& text) { frame->ShowStatusText(text); });
    // A window per display group, each with its waterfall and scope rows
    // (and the plot row where the group has one), all on the one document.
    vantu::OpenDisplayFrames(*frame_, *document_, *services_.config, SubBottomWaterfallHost::Instance());
}

// Returns 0 in each case. After a normal Shutdown only the log sink is left to clear; the threads
// are stopped here only if they still run, as when the object is destroyed without a close. The
// destructor calls it too, so it must bear being called twice.
int SubBottomTopsideApp::ExitInstance()
{
    nerivade::SetLinkLogSink({});
    if (!shutdown_ && services_.manager->GetRunningCounter() != 0)
        StopThreads();
    return 0;
}

// Reads the "Main" section of the current profile. A negative TimerSource, the default, leaves the
// time source as it is; the clock is resynchronised in either case, and the flag then permits
// saving.
void SubBottomTopsideApp::LoadSettings()
{
    SettingsSection s;
    SettingsOpenSection(s, "Main");
    // Kept and saved; the process keeps the priority the system gave it.
    Priority = SettingsReadInt(s, "Priority", 0);
    TimerSource = SettingsReadInt(s, "TimerSource", -1);
    if (TimerSource >= 0)
        SelectTimeSource(TimerSource);
    ClockResynchronise();
    flags_ |= SettingsLoaded;
}

void SubBottomTopsideApp::SaveSettings()
{
    if (!(flags_ & SettingsLoaded))
        return;
    SettingsSection s;
    SettingsOpenSection(s, "Main");
    SettingsWriteInt(s, "Priority", Priority);
    SettingsWriteInt(s, "TimerSource", TimerSource);
    SubBottomDisplays().Save();
    services_.config->Save();
}

// Makes the given file the application profile, loads each part from it and puts the former
// profile back. Later saves therefore go to the former file and not to the one just loaded. An
// open set-up sheet is reloaded last, so that it shows the new values.
void SubBottomTopsideApp::LoadConfigurationFile(const std::string& path)
{
    const std::string kept = profile::ApplicationProfile();
    profile::SetApplicationProfile(path);
    LoadSettings();
    services_.config->Load();
    services_.manager->LoadAllSettings();
    SubBottomDisplays().Load();
    if (frame_ && frame_->GetSetupSheet())
        frame_->GetSetupSheet()->LoadSettings();
    profile::SetApplicationProfile(kept);
}

// Returns 1 after loading the chosen file and 0 when the choice is given up, in which case the
// settings stay as they were. The manager's file name is first set to the last-used file.
int SubBottomTopsideApp::ChooseAndLoadConfiguration()
{
    ConfigurationFileManager& m = *services_.manager;
    m.SetConfigurationFile(ConfigurationFileManager::LastUsedFile);
    if (!m.ChooseConfigurationFile())
        return 0;
    LoadConfigurationFile(m.GetConfigurationFile());
    return 1;
}

void SubBottomTopsideApp::UseTemporaryProfile() { profile::SetApplicationProfile(ScratchProfile); }

// Writes to whichever profile is current: the tool bar, this object's own settings, the modules
// through the manager's list, then an open set-up sheet. SystemVersion is written here and not in
// SaveSettings, so it is stored even if the settings were never loaded.
void SubBottomTopsideApp::SaveAll()
{
    if (frame_)
        frame_->SaveToolBarState();
    SaveSettings();
    SettingsSection s;
    SettingsOpenSection(s, "Main");
    SettingsWriteInt(s, "SystemVersion", SystemVersion);
    services_.manager->SaveAllSettings();
    if (frame_ && frame_->GetSetupSheet())
        frame_->GetSetupSheet()->SaveSettings();
}

// Sends the closing commands and waits briefly for answers, returning the number of commands sent:
// 0 when control is disabled, 4 when the sonar was not on, 5 when it was. The links must still be
// running.
int SubBottomTopsideApp::StopSonar()
{
    const SubsystemSettings copy = services_.sonar->GetSettings();
    if (copy.EnableControl == 0)
        return 0;
    vantu::NetworkLinks& links = *services_.links;
    int sent = 0;
    if (copy.SonarOn == 1) {
        const std::int32_t off = 0;
        links.SendCommand(&off, 4, SonarOnMessage, 0, 0, copy.SubSystem, vantu::NetworkLinks::OwnCommandSource);
        ++sent;
    }
    // Counted after the off command and before the requests, so earlier replies do not shorten the
    // wait. From a count of 10 the loop ends at 13, or after ExitWaitSteps pauses if the sonar
    // stays silent.
    const int before = services_.sonar->GetReplyCount();
    for (int i = 0; i < StatusRequests; ++i) {
        links.SendCommand(nullptr, 0, StatusMessage, 0, 1, 0, vantu::NetworkLinks::OwnCommandSource);
        ++sent;
    }
    for (int step = 0; step < ExitWaitSteps; ++step) {
        if (services_.sonar->GetReplyCount() - before > RepliesAwaited)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(ExitWaitStepMs));
    }
    return sent;
}

// Stops the sources of data before their consumers: socket thread, workers, status module, then
// links and hub. The recorder and the printer come last, since the hub could still hand them data
// until then.
void SubBottomTopsideApp::StopThreads()
{
    NetworkIO::StopSocketThread();
    // Every worker ends and is joined; then the links and both hub threads.
    services_.manager->StopThreads();
    status_->Stop();
    services_.links->Stop();
    // The recorder's files close once the hub's thread that writes them is joined.
    if (storage_)
        storage_->Shutdown();
    // No ping reaches the printer now; its thread is woken and joined.
    services_.printer->Stop();
}

// Runs once; later calls return at the test. It does not save, which is why the exit without
// saving can call it directly.
void SubBottomTopsideApp::Shutdown()
{
    if (shutdown_)
        return;
    shutdownCommands_ = StopSonar();
    NetworkIO::StopSocketThread();
    // Switched before the threads end, so that settings written from here on land in the scratch
    // file and leave the operator's file untouched.
    UseTemporaryProfile();
    StopThreads();
    shutdown_ = true;
    // The window is closed after the handler because this call usually comes from one of the
    // frame's own callbacks, which still has to return into the frame.
    if (frame_ && frame_->HasWindow())
        frame_->CloseAfterHandler();
}

// Runs on the frame's tick. When EnterTimer refuses, the displays are not moved and the tick
// leaves the records alone.
void SubBottomTopsideApp::DisplayTick()
{
    ConfigurationFileManager& m = *services_.manager;
    // The displays manager moves the records to the views, then the frame
    // updates.
    if (m.EnterTimer())
        SubBottomDisplays().Tick();
    m.LeaveTimer();
}

} // namespace subbottom
