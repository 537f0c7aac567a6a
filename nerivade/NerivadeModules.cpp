/*
 * Builds the worker modules in dependency order, joins them through one shared services object and
 * a set of setters, and describes their running life as four lists of named steps for start, stop,
 * load and save. The constructor only stores those lists in ApplicationModules, which runs them
 * later on request. The system type read at construction decides whether the bathymetric steps are
 * in them. Shutdown ends the threads and hubs, and the destructor calls it before taking pointers
 * back from process-wide objects, because those outlive this module set.
 */
#include "nerivade/NerivadeModules.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "bathymetry/BathyBinning.h"
#include "bathymetry/BathyInterfaceProcessor.h"
#include "bathymetry/BathyParameterStore.h"
#include "controlpages/MultiPulseController.h"
#include "core/Alerter.h"
#include "core/MessageProcessor.h"
#include "core/NetworkIO.h"
#include "core/NetworkLinks.h"
#include "core/SonarIF.h"
#include "core/SonarSocketMessageHandler.h"
#include "core/StatusSettingsStore.h"
#include "core/TimeSyncStatistics.h"
#include "core/app/ApplicationState.h"
#include "nerivade/ModuleServices.h"
#include "core/NetworkCommandLink.h"
#include "core/app/SystemTypes.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "navigation/CableCounterInput.h"
#include "navigation/SerialMuxMonitor.h"
#include "navigation/NavigationInput.h"
#include "navigation/NmeaOutput.h"
#include "navigation/RemoteSerialRelay.h"
#include "platform/profile/WindowsPath.h"
#include "platform/serial/ComPort.h"
#include "recording/CoverageMapperLink.h"
#include "recording/DiagInterfaceLink.h"
#include "recording/EventMarkInput.h"
#include "recording/ImageCaptureHandler.h"
#include "recording/KPInput.h"
#include "recording/PrintManager.h"
#include "recording/StorageDataProcessor.h"
#include "recording/StorageSettingsStore.h"
#include "recording/TargetOutputLink.h"
#include "recording/TopsideServer.h"

namespace nerivade {

namespace {
// The link-down hook is a plain function: it reaches the live configuration here.
std::atomic<SystemConfiguration*> liveConfiguration{nullptr};
}  // namespace

// The pointer is loaded once into a local, so the null test and the call use the same value even
// if the destructor clears it in between. With no module set alive the pointer is null and a
// dropped link changes nothing.
void NerivadeModules::OnSonarLinkDown()
{
    if (SystemConfiguration* c = liveConfiguration.load())
        c->ClearLive();
}

// Objects are made before anything that takes a reference to them, and cycles are closed
// afterwards with setters. A new module that needs the services must therefore be built after
// services_, and one that the services need in turn is handed back through a setter.
NerivadeModules::NerivadeModules(ApplicationState& state, ApplicationModules& modules,
                                 const std::string& baseSettingsFile, const std::string& baseFolder)
    : state_(state), modules_(modules), links_(NetworkLinks::Instance())
{
    // One read serves the whole constructor, so the links, the bathymetric store, the storage
    // settings and the relay are all given the same type.
    const int type = state_.SystemType.load();
    bathymetric_ = SystemTypeHasBathymetricModules(type);

    // The port map has to be in place before the cable counter and the multiplexer monitor are
    // built below, since both already run from their construction.
    platform::serial::LoadComPortMap(baseSettingsFile);
    // This passes the address of the counter inside modules_, so the zero that Shutdown writes is
    // written to the very counter handed over here.
    MessageProcessor::UseRunningCounter(&modules_.RunningCounter());
    links_.SetSystemType(type);
    SonarSocketMessageHandler::SetSideScanSubsystemSwap(type == 34);
    // The hook may be installed this early because liveConfiguration is still null: a call that
    // comes before the configuration is published does nothing.
    SonarSocketMessageHandler::SetLinkDownHook(&NerivadeModules::OnSonarLinkDown);

    // The order follows the references: the display store takes the first two objects, and the
    // services take all three. Members are destroyed in reverse order of declaration, so the
    // services go before the objects they refer to.
    general_ = std::make_unique<GeneralSettings>();
    configuration_ = std::make_unique<SystemConfiguration>();
    display_ = std::make_unique<DisplayParameterStore>(*general_, *configuration_);
    services_ = std::make_unique<ModuleServices>(state_, modules_, links_, *general_, *configuration_, *display_);
    BathyParameterStore& bathyStore = BathyParameterStore::Instance();
    bathyStore.SetSystemType(type);
    bathyStore.SetDisplayStore(display_.get());
    // Binning needs the display store, and must itself exist before SetSystemCheckPrompter below
    // puts its pointer into the display services.
    binning_ = std::make_unique<BathyBinning>(display_.get(), &bathyStore);
    commandRoute_ = std::make_unique<NetworkCommandLink>(links_);

    // The general settings were needed to build the services, so they can learn of their host only
    // now.
    general_->SetHost(services_.get());
    // Called here for its side effect: it fills in the display services for the first time, with
    // no prompter. The window side can call it again later with a real one.
    SetSystemCheckPrompter(nullptr);
    configuration_->SetGeneralSettings(general_.get());
    configuration_->SetSystemTypeFile(platform::profile::NativePath(SystemTypeFilePath(baseFolder, "systemType.ncf")));
    // Published only after the configuration has its services, general settings and type file, so
    // the link-down hook cannot reach a half-wired object.
    liveConfiguration = configuration_.get();

    SonarIF& sonar = SonarIF::Instance();
    sonar.SetHost(services_.get());
    sonar.SetLink(commandRoute_.get());

    // Navigation takes the services by reference and the services need navigation, so the second
    // half of the cycle is a setter. The storage processor below is joined in the same way.
    navigation_ = std::make_unique<NavigationInput>(*services_, &links_.DataHub());
    services_->SetNavigation(navigation_.get());

    StorageSettingsStore& storage = StorageSettingsStore::Instance();
    storage.SetSystemType(type);
    storage_ = std::make_unique<StorageDataProcessor>(storage, &links_.DataHub(), *services_);
    // The settings store is process-wide and the processor belongs to this object, so the
    // destructor has to withdraw this registration before storage_ is freed.
    storage.SetRegistrant(storage_.get());
    services_->SetStorage(storage_.get());

    // These objects are reached through Instance() and exist independently of this module set, so
    // they receive plain pointers without ownership. Whoever adds a pointer here should also think
    // of the destructor, where such pointers are taken back.
    NmeaOutputSettings::Instance().SetDataHub(&links_.DataHub());
    RemoteSerialRelay::Instance().SetServices(commandRoute_.get(), &links_.DataHub(), type);
    StatusSettingsStore::Instance().SetDataHub(&links_.DataHub());
    StatusSettingsStore::Instance().SetHost(services_.get());
    PrintManager::Instance().SetHost(services_.get());
    ImageCaptureHandler::Instance().SetHost(services_.get());
    TopsideServer::Instance().SetHost(services_.get());
    TargetOutputLink::Instance().SetHost(services_.get());
    CoverageMapperLink::Instance().SetHost(services_.get());
    DiagInterfaceLink::Instance().SetHost(services_.get());
    KPInput::Instance().SetHost(services_.get());
    // The cable counter's reader runs from its construction, as a global object's would.
    cableCounter_ = std::make_unique<CableCounterInput>(*services_);
    // So does the multiplexer monitor; it stays idle while "PallantPort" names no port.
    muxMonitor_ = std::make_unique<SerialMuxMonitor>(*services_);

    // Comes last because the steps dereference the members built above, and because the choice of
    // steps depends on bathymetric_.
    BuildSequences();
}

// Threads are ended first, then the pointers held elsewhere are cleared, and only after this body
// do the members themselves go. Clearing pointers first would pull them away from threads that are
// still working.
NerivadeModules::~NerivadeModules()
{
    Shutdown();
    // Nothing may reach the objects below once they are gone.
    services_->SetEventMark(nullptr);
    // From here on the link-down hook finds null, before configuration_ is destroyed.
    liveConfiguration = nullptr;
    BathyParameterStore::Instance().SetDisplayStore(nullptr);
    SonarSocketMessageHandler::SetLinkDownHook(nullptr);
    StorageSettingsStore::Instance().SetRegistrant(nullptr);
    StatusSettingsStore::Instance().SetDataHub(nullptr);
    StatusSettingsStore::Instance().SetHost(nullptr);
    TopsideServer::Instance().SetHost(nullptr);
    TargetOutputLink::Instance().SetHost(nullptr);
    CoverageMapperLink::Instance().SetHost(nullptr);
    DiagInterfaceLink::Instance().SetHost(nullptr);
    KPInput::Instance().SetHost(nullptr);
    RemoteSerialRelay::Instance().SetServices(nullptr, nullptr, 0);
    SonarIF::Instance().SetLink(nullptr);
    SonarIF::Instance().SetHost(nullptr);
    NmeaOutputSettings::Instance().SetDataHub(nullptr);
    // The steps capture this, while modules_ is only referenced and lives on outside. Replacing
    // each list with an empty one keeps a later run from calling into a destroyed object.
    modules_.SetSteps(ApplicationModules::Sequence::Start, {});
    modules_.SetSteps(ApplicationModules::Sequence::Stop, {});
    modules_.SetSteps(ApplicationModules::Sequence::Load, {});
    modules_.SetSteps(ApplicationModules::Sequence::Save, {});
}

// Fills a complete DisplayServices each time, since SetServices receives the whole set and a
// partly filled one would lose the host, navigation or binning. The prompter is not owned, and
// null means there is none.
void NerivadeModules::SetSystemCheckPrompter(SystemCheckPrompter* prompter)
{
    prompter_ = prompter;
    DisplayServices services;
    services.host = services_.get();
    services.outputs = services_.get();
    services.navigation = services_.get();
    services.prompter = prompter_;
    services.binning = binning_.get();
    display_->SetServices(services);
    // The configuration is given the address of the display store's own set, not of the local
    // variable, which ends with this function.
    configuration_->SetServices(&display_->Services());
}

// Works from the users towards what they use: modules first, then input readers, then the sonar
// links, and the two hubs last.
void NerivadeModules::Shutdown()
{
    // The destructor calls this too, so after an explicit call the second pass must stop here:
    // muxMonitor_, for one, is gone by then.
    if (shutDown_)
        return;
    shutDown_ = true;
    // A program that ends without the main frame's exits has not stopped its modules yet.
    if (modules_.GetRunningCounter() != 0) {
        // StopAll does not lower the counter by itself, so it is zeroed by hand. Example: after
        // one start the counter is 1 and this block runs; if it was already set to 0, the stop
        // steps are not run a second time.
        modules_.SetRunningCounter(0);
        modules_.StopAll();
    }
    // The stop-all sequence left these to the running counter and the
    // program's end; they are ended and joined here instead.
    modules_.SetRunningCounter(0);
    NetworkIO::StopSocketThread();
    navigation_->Stop();
    // Null when the navigation start step never ran, for example when the program ends before its
    // first start.
    if (eventMark_)
        eventMark_->Stop();
    // The cable counter, the KP input, the multi-pulse controller and the alerter also have stop
    // steps, so after the block above these calls reach them a second time. Their stops have to
    // tolerate being repeated.
    cableCounter_->Stop();
    muxMonitor_.reset();  // joins its worker, which closes the port
    KPInput::Instance().Stop();
    MultiPulseController::Stop(); // it holds the command road and the hub
    Alerter::Delete();
    // The hub must forget the storage processor while both still exist, since storage_ is
    // destroyed after this.
    links_.DataHub().RemoveObserver(storage_.get());
    // GetSettings is read into a local that is changed and handed back, so the other network
    // settings keep their values. If the links are already disabled, nothing is applied.
    NetworkSettings settings = links_.GetSettings();
    if (settings.enableNetworkIO != 0) {
        settings.enableNetworkIO = 0;  // drops the sonar links
        links_.SetSettings(settings);
    }
    links_.CommandHub().Stop();
    links_.DataHub().Stop();
}

void NerivadeModules::BuildSequences()
{
    using Step = ApplicationModules::Step;
    using Sequence = ApplicationModules::Sequence;
    // The lambdas below capture these local references by reference. That binds them to the
    // process-wide objects, not to this function's locals, so the steps stay valid after it
    // returns.
    SonarIF& sonar = SonarIF::Instance();
    StorageSettingsStore& storage = StorageSettingsStore::Instance();
    NmeaOutputSettings& nmea = NmeaOutputSettings::Instance();
    RemoteSerialRelay& relay = RemoteSerialRelay::Instance();
    StatusSettingsStore& status = StatusSettingsStore::Instance();
    PrintManager& print = PrintManager::Instance();
    ImageCaptureHandler& capture = ImageCaptureHandler::Instance();
    TopsideServer& topside = TopsideServer::Instance();
    TargetOutputLink& target = TargetOutputLink::Instance();
    CoverageMapperLink& mapper = CoverageMapperLink::Instance();
    DiagInterfaceLink& diagnostic = DiagInterfaceLink::Instance();
    KPInput& kp = KPInput::Instance();
    const bool bathy = bathymetric_;

    // Shared by the load step and the start step. The load step runs it each time, while the start
    // step runs it only if binningLoaded_ is still false. It is captured by copy because the
    // closure itself is a local.
    auto loadBinning = [this] {
        display_->Binning().Load(services_->BathyMaxSwath());
        binningLoaded_ = true;
    };

    std::vector<Step> start = {
        {"GeneralSettings::Start", [this] { general_->Start(); }},
        {"DisplayParameterStore::Start", [this] { display_->Start(&links_.DataHub()); }},
        // The event mark input is set up with the navigation inputs, once,
        // from the loaded general settings; the merge takes its pulses.
        {"NavigationInput::Start", [this] {
             // A second start keeps the existing input. It is handed to the services before
             // navigation starts, so the merge can find it from the first data on.
             if (!eventMark_) {
                 eventMark_ = std::make_unique<EventMarkInput>(*general_);
                 services_->SetEventMark(eventMark_.get());
             }
             navigation_->Start();
         }},
        {"SonarIF::Start", [&sonar] { sonar.Start(); }},
        {"StorageSettingsStore::Start", [&storage] { storage.Start(); }},
        {"StatusSettingsStore::Start", [&status] { status.Start(); }},
        {"PrintManager::Start", [&print] { print.Start(); }},
        {"ImageCaptureHandler::Start", [&capture] { capture.Start(); }},
        {"SystemConfiguration::BuildExpected", [this] { configuration_->BuildExpected(); }},
        {"RemoteSerialRelay::Start", [&relay] { relay.Start(); }},
        {"NmeaOutputSettings::Start", [&nmea] { nmea.Start(); }},
        {"Alerter::Create", [] { Alerter::Create(); }},
        {"TopsideServer::StartProcessors", [&topside] { topside.StartProcessors(); }},
        {"TargetOutputLink::Start", [&target] { target.Start(); }},
        {"CoverageMapperLink::Start", [&mapper] { mapper.Start(); }},
        {"DiagInterfaceLink::Start", [&diagnostic] { diagnostic.Start(); }},
        {"CableCounterInput::Start", [this] { cableCounter_->Start(); }},
        // The kilometre-post input reads its port settings once they are loaded.
        {"KPInput::Start", [&kp] { kp.Start(); }},
        // The multi-pulse calibration listens on the command hub from here to the stop.
        {"MultiPulseController::Start", [this] {
             MultiPulseController::Start(*commandRoute_, &links_.CommandHub(), links_.GetSystemType());
         }},
    };
    // Appended at the end, so the common steps keep the same positions for every system type.
    if (bathy) {
        // Once: the link's threads listen, the settings are loaded unless
        // they were, and a local processing program is started when missing.
        start.push_back({"BathyLink::Start", [this] {
                             BathyParameterStore& store = BathyParameterStore::Instance();
                             // Bit 0 of the store's flags marks the link as started, and a later
                             // start returns here without building a second link.
                             if ((store.Flags() & 1u) != 0)
                                 return;
                             store.SetFlag(1u);
                             bathyLink_ = std::make_unique<BathyInterfaceProcessor>(store, *services_, &links_.DataHub());
                             if (!store.Loaded())
                                 store.LoadSettings();
                             // A processor that is already running is left alone; otherwise it is
                             // launched and given 100 ms before the following steps.
                             if (store.LocalProcessor() && !services_->ProcessorRunning()) {
                                 services_->StartProcessor();
                                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
                             }
                         }});
        start.push_back({"BathyBinningParameters::Start", [this, loadBinning] {
                             if (!binningLoaded_)
                                 loadBinning();
                         }});
    }

    // Not a mirror of the start list: navigation, for instance, has no step here and is ended by
    // Shutdown.
    std::vector<Step> stop = {
        {"CableCounterInput::Stop", [this] { cableCounter_->Stop(); }},
        {"KPInput::Stop", [&kp] { kp.Stop(); }},
        {"DisplayParameterStore::Stop", [this] { display_->Stop(); }},
        {"RemoteSerialRelay::Stop", [&relay] { relay.Stop(); }},
        {"NmeaOutputSettings::Stop", [&nmea] { nmea.Stop(); }},
        {"Alerter::Delete", [] { Alerter::Delete(); }},
        {"TopsideServer::DeleteProcessors", [&topside] { topside.DeleteProcessors(); }},
        {"TargetOutputLink::Stop", [&target] { target.Stop(); }},
        {"CoverageMapperLink::Stop", [&mapper] { mapper.Stop(); }},
        {"DiagInterfaceLink::Stop", [&diagnostic] { diagnostic.Stop(); }},
        {"PrintManager::Stop", [&print] { print.Stop(); }},
        {"ImageCaptureHandler::Stop", [&capture] { capture.Stop(); }},
        {"MultiPulseController::Stop", [] { MultiPulseController::Stop(); }},
    };
    // Destroying the link is how it is stopped; if it was never started, the reset has no effect.
    if (bathy)
        stop.push_back({"BathyLink::Stop", [this] { bathyLink_.reset(); }});

    std::vector<Step> load = {
        {"GeneralSettings::Load", [this] {
             // General settings are loaded first because the time source and the cable counter
             // take their values from them.
             general_->Load();
             TimeSyncStatistics::Instance().SetTimeSyncSource(general_->TimeSyncSource);
             // A cable counter waiting for a port looks at the loaded settings.
             cableCounter_->SettingsChanged();
         }},
        {"DisplayParameterStore::LoadAll", [this] { display_->LoadAll(); }},
        {"NavigationInput::LoadSettings", [this] { navigation_->LoadSettings(); }},
        {"SonarIF::LoadSettings", [&sonar] { sonar.LoadSettings(); }},
        {"NetworkLinks::LoadSettings", [this] { links_.LoadSettings(); }},
        {"StorageSettingsStore::LoadSettings", [&storage] { storage.LoadSettings(); }},
        {"StatusSettingsStore::LoadAlertSettings", [&status] { status.LoadAlertSettings(); }},
        {"PrintManager::LoadSettings", [&print] { print.LoadSettings(); }},
        {"ImageCaptureHandler::LoadSettings", [&capture] { capture.LoadSettings(); }},
        {"RemoteSerialRelay::LoadSettings", [&relay] { relay.LoadSettings(); }},
        {"NmeaOutputSettings::LoadSettings", [&nmea] { nmea.LoadSettings(); }},
        // The clients that may be admitted on the guarded command link are
        // keys of the configuration, read with every configuration loaded.
        {"TopsideAdmission::Load", [&topside] { topside.Admission().Load(); }},
    };
    if (bathy) {
        load.push_back({"BathymetricParameters::Load", [] { BathyParameterStore::Instance().LoadSettings(); }});
        // Passing the closure itself makes every load-all read the binning again, whatever
        // binningLoaded_ says.
        load.push_back({"BathyBinningParameters::Load", loadBinning});
    }

    std::vector<Step> save = {
        {"DisplayParameterStore::SaveAll", [this] { display_->SaveAll(); }},
        {"StorageSettingsStore::SaveSettings", [&storage] { storage.SaveSettings(); }},
        {"StatusSettingsStore::SaveAlertSettings", [&status] { status.SaveAlertSettings(); }},
        {"GeneralSettings::Save", [this] { general_->Save(); }},
        {"NavigationInput::SaveSettings", [this] { navigation_->SaveSettings(); }},
        {"SonarIF::SaveSettings", [&sonar] { sonar.SaveSettings(); }},
        {"NetworkLinks::SaveSettings", [this] { links_.SaveSettings(); }},
        {"PrintManager::SaveSettings", [&print] { print.SaveSettings(); }},
        {"ImageCaptureHandler::SaveSettings", [&capture] { capture.SaveSettings(); }},
        {"RemoteSerialRelay::SaveSettings", [&relay] { relay.SaveSettings(); }},
        {"NmeaOutputSettings::SaveSettings", [&nmea] { nmea.SaveSettings(); }},
    };
    if (bathy) {
        save.push_back({"BathymetricParameters::Save", [] { BathyParameterStore::Instance().SaveSettings(); }});
        // Goes through the display store, which reaches the same binning object that the
        // constructor placed in its services.
        save.push_back({"BathyBinningParameters::Save", [this] { display_->Binning().Save(); }});
    }

    modules_.SetSteps(Sequence::Start, std::move(start));
    modules_.SetSteps(Sequence::Stop, std::move(stop));
    modules_.SetSteps(Sequence::Load, std::move(load));
    modules_.SetSteps(Sequence::Save, std::move(save));
}

}  // namespace nerivade
