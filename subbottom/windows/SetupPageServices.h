#pragma once
// What the "Options" sheet and its pages reach: the program's settings
// owners, and small hooks for the modules that plug in later (multi-ping,
// storage, status, image capture, the kilometre-post input). Null pointers
// and empty hooks are filled with the program's own by WithProgramDefaults;
// tests put their own in.

#include "subbottom/MultiPingSubBottomSettings.h"
#include "subbottom/NavigationManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantu {
class JpegCapture;
class MessageLog;
class NetworkLinks;
class OverallConfig;
struct NetworkStatus;
} // namespace vantu

namespace subbottom {

class ConfigurationFileManager;
class DisplayParameterStore;
class GeneralSettings;
class NavigationSettings;
class SonarIF;
class StatusAlertManager;
class ThermalPrinterOutput;

// The multi-ping controller's record, as the sonar pages edit it, and its
// last result.
using MultiPingFields = MultiPingSettingsRecord;
using MultiPingStatus = MultiPingResults;

// Without the extension the record reads as its defaults and stays so.
struct MultiPingHooks {
    std::function<MultiPingFields()> get;
    std::function<void(const MultiPingFields&)> set;
    std::function<int()> changeCount;
    std::function<MultiPingStatus()> status;
};

// The parts of the latest sonar status block the sonar page shows.
struct SonarStatusLines {
    static constexpr int Channels = 63;
    int pingPeriodMs = 0;
    int sampleRateHz = 0;
    std::vector<int> pingNumber; // per channel, at most Channels
    std::vector<int> adcGain;
    std::vector<int> signalMeter;
};

struct SetupPageServices {
    SonarIF* sonar = nullptr;
    GeneralSettings* general = nullptr;
    DisplayParameterStore* displays = nullptr;
    NavigationSettings* navigation = nullptr;
    NavigationManager* navigationManager = nullptr;
    vantu::NetworkLinks* links = nullptr;
    vantu::MessageLog* log = nullptr;
    vantu::OverallConfig* config = nullptr;
    ConfigurationFileManager* manager = nullptr;
    ThermalPrinterOutput* printer = nullptr;

    // The program's status and alerts (the status and alert pages need it).
    StatusAlertManager* statusModule = nullptr;

    MultiPingHooks multiPing;
    // The storage manager's settings change count, and whether it plays
    // back (PlaybackMode 1 or 3, or AcquireMode 1) or acquires from a file.
    std::function<int()> storageChangeCount;
    std::function<bool()> playbackActive;
    std::function<int()> acquireMode;
    std::function<SonarStatusLines()> status;
    // A command to the sonar through the command hub (source 3): 0 posted.
    std::function<int(int type, int commandType, const std::vector<std::uint8_t>& body)> sendCommand;
    // Both sonar links' statistics.
    std::function<vantu::NetworkStatus()> linkState;
    // The clock-offset display's switch and the offsets of channels 0 .. 10.
    std::function<void(bool)> showLatency;
    std::function<std::vector<int>()> clockOffsets;
    // The navigation inputs' port status text, and the counts of "Show Nav"
    // (the navigation manager's own by default).
    std::function<std::string()> navigationStatus;
    std::function<NavigationCounts()> navigationCounts;
    // The kilometre-post input: reopen on the settings' port, or stop.
    std::function<void()> kpReopen;
    std::function<void()> kpStop;
    // The program's image capture (the "Image Capture" page comes with it),
    // and its settings in a section of the current settings file (by
    // default the capture's own, without the font keys).
    vantu::JpegCapture* capture = nullptr;
    std::function<void(const std::string& section)> loadCapture;
    std::function<void(const std::string& section)> saveCapture;
};

// Fills what the caller left empty with the program's own.
SetupPageServices WithProgramDefaults(SetupPageServices services);

} // namespace subbottom
