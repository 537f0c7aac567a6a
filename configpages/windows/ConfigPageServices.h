#pragma once
// What the configuration dialogs reach of the running program, beyond what
// the control panels reach: the alert, link, clock, display channel and
// general records, the display window's data object and the navigation
// input's mark counters. The application fills it once; tests point it at
// their own records.

#include <cstdint>
#include <functional>
#include <vector>

#include "controlpages/ControlPanelServices.h"

namespace nerivade {

class CSubBottomData;
class DisplayParameterStore;
class ImageCaptureHandler;
class NavigationInput;
class NetworkLinks;
class PrintManager;
class RemoteSerialRelay;
class StatusSettingsStore;
class TimeSyncStatistics;

struct ConfigPageServices : ControlPanelServices {
    StatusSettingsStore* status = nullptr;
    NetworkLinks* links = nullptr;
    TimeSyncStatistics* time = nullptr;
    DisplayParameterStore* display = nullptr;
    // The display window's data object, to change; null before the window exists.
    std::function<CSubBottomData*()> displayDocument;
    // NavigationInput::ResetMarkCounters of the running program.
    std::function<void()> resetMarkCounters;
    // The serial inputs and relays the serial port dialog sets up.
    NavigationInput* navigation = nullptr;
    RemoteSerialRelay* relay = nullptr;
    std::function<void()> reopenCableCounter, reopenKp, reopenMuxMonitor;
    // Remote entry i reopens its line (RemoteSerialRelay::RequestReopen when unset).
    std::function<void(int)> reopenRelay;
    // A copy of the sonar's live system configuration payload; false when none.
    std::function<bool(std::vector<std::uint8_t>&)> systemConfiguration;
    // The print manager and image capture handler (their instances when null),
    // and the parallel port access: 1 direct, 2 through the system.
    PrintManager* print = nullptr;
    ImageCaptureHandler* capture = nullptr;
    std::function<int()> portAccessMode;
};

}  // namespace nerivade
