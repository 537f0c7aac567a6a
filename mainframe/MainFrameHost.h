#pragma once
// What the main frame uses of the application object: its shared fields, the
// module sequences, and the configuration file operations its exits and
// commands run. The application object implements it.

#include <array>
#include <cstdint>

#include "platform/ui/WindowPlacement.h"

namespace nerivade {

class ApplicationModules;
class DisplayParameterStore;
class GeneralSettings;
class SerialMuxMonitor;
struct ApplicationState;

class MainFrameHost {
public:
    virtual ~MainFrameHost() = default;
    virtual ApplicationState& State() = 0;
    virtual ApplicationModules& Modules() = 0;
    virtual void SaveConfiguration() = 0;
    virtual void SaveConfigurationAs() = 0;
    virtual void OpenConfiguration(bool loadDefaultsOnCancel) = 0;
    virtual void UseTemporaryProfile() = 0;
    virtual void OnAppAbout() = 0;
    // The end of the shut-down sequence: every module thread ended and joined.
    virtual void ShutdownModules() = 0;
    // The display channel and bathymetry display records, and the general
    // settings; null while the modules do not exist.
    virtual DisplayParameterStore* DisplayStore() { return nullptr; }
    virtual GeneralSettings* General() { return nullptr; }
    // Whether a bathymetry window was open when the configuration was saved,
    // and where it stood: 0 results, 1 binning, 2 seafloor display, 3 basic,
    // 4 advanced controls.
    struct BathymetryWindow {
        bool open = false;
        platform::ui::WindowPlacement placement;
    };
    virtual BathymetryWindow SavedBathymetryWindow(int /*index*/) { return {}; }
    // The navigation input's state for the GPS pane (2 fix, 1 other
    // navigation, 3 no port, 0 silent) and its analog block (eight raw
    // counts first); false when there is none.
    virtual int NavigationStatus() { return 3; }
    virtual bool AnalogInputs(std::array<std::uint8_t, 24>& /*out*/) { return false; }
    // The serial multiplexer's monitor; null while the program runs none.
    virtual SerialMuxMonitor* MuxMonitor() { return nullptr; }
};

}  // namespace nerivade
