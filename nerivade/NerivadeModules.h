#pragma once
// Nerivade's worker modules, built in their fixed order and wired to each
// other: the objects the program owns (general settings, system
// configuration, display parameter store, navigation input, recording
// engine, cable counter, event mark input), the process-wide ones (link manager, sonar
// settings, storage settings, status check, printing, image capture, NMEA
// output, serial relay, topside server and auxiliary links, time
// synchronisation), the services each module uses of the others, and the
// four sequences of ApplicationModules.
//
// Shutdown() ends what the sequences leave running: after the stop-all
// sequence it stops the navigation readers and the event mark input, drops the sonar links and stops
// and joins both hubs, so that no thread outlives the modules.

#include <memory>
#include <string>

#include "core/app/ApplicationModules.h"

namespace nerivade {

class BathyBinning;
class BathyInterfaceProcessor;
class CableCounterInput;
class SerialMuxMonitor;
class DisplayParameterStore;
class EventMarkInput;
class GeneralSettings;
class ModuleServices;
class NavigationInput;
class NetworkLinks;
class NetworkCommandLink;
class StorageDataProcessor;
class SystemCheckPrompter;
class SystemConfiguration;
struct ApplicationState;

class NerivadeModules {
public:
    // The system type is fixed (state.SystemType) before the modules are made.
    // baseSettingsFile is the base settings file (its "SerialPorts" section
    // maps COM ports); baseFolder holds the system-type file.
    NerivadeModules(ApplicationState& state, ApplicationModules& modules, const std::string& baseSettingsFile,
                    const std::string& baseFolder);
    ~NerivadeModules();
    NerivadeModules(const NerivadeModules&) = delete;
    NerivadeModules& operator=(const NerivadeModules&) = delete;

    // The operator's answers to the system-type check (a window-side object).
    void SetSystemCheckPrompter(SystemCheckPrompter* prompter);

    // Ends every module thread; safe to call more than once.
    void Shutdown();

    GeneralSettings& General() { return *general_; }
    SystemConfiguration& Configuration() { return *configuration_; }
    DisplayParameterStore& Display() { return *display_; }
    NavigationInput& Navigation() { return *navigation_; }
    StorageDataProcessor& Storage() { return *storage_; }
    NetworkLinks& Links() { return links_; }
    // Null until the navigation inputs have started.
    EventMarkInput* EventMark() { return eventMark_.get(); }
    // The serial multiplexer's monitor; null once the modules are shut down.
    SerialMuxMonitor* MuxMonitor() { return muxMonitor_.get(); }

private:
    void BuildSequences();
    static void OnSonarLinkDown();

    ApplicationState& state_;
    ApplicationModules& modules_;
    NetworkLinks& links_;
    bool bathymetric_ = false;
    bool binningLoaded_ = false;
    bool shutDown_ = false;
    std::unique_ptr<GeneralSettings> general_;
    std::unique_ptr<SystemConfiguration> configuration_;
    std::unique_ptr<DisplayParameterStore> display_;
    std::unique_ptr<ModuleServices> services_;
    std::unique_ptr<NetworkCommandLink> commandRoute_;
    std::unique_ptr<NavigationInput> navigation_;
    std::unique_ptr<StorageDataProcessor> storage_;
    std::unique_ptr<CableCounterInput> cableCounter_;
    std::unique_ptr<SerialMuxMonitor> muxMonitor_;
    std::unique_ptr<EventMarkInput> eventMark_;
    std::unique_ptr<BathyBinning> binning_;
    std::unique_ptr<BathyInterfaceProcessor> bathyLink_;
    SystemCheckPrompter* prompter_ = nullptr;
};

}  // namespace nerivade
