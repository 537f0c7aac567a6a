/*
 * Completes a partly filled set of services for the options pages. What the caller supplied is
 * kept, and an empty owner pointer or hook gets a default that reaches the program's own instance
 * or does nothing. Pointers are settled before hooks, because some hooks copy a pointer when they
 * are made. The navigation manager, the overall configuration, the status module and the image
 * capture get no default and may still be null in the result, so code that uses them has to test
 * for that.
 */
#include "subbottom/windows/SetupPageServices.h"

#include "core/acquisition/MessageLog.h"
#include "core/acquisition/NetworkLinks.h"
#include "display/waterfall/JpegCapture.h"
#include "subbottom/ConfigurationFileManager.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/LatencyDisplay.h"
#include "subbottom/ModuleSeams.h"
#include "subbottom/NavigationReaders.h"
#include "subbottom/NavigationSettings.h"
#include "subbottom/SensorInputs.h"
#include "subbottom/SonarIF.h"
#include "subbottom/StorageSettingsStore.h"
#include "subbottom/ThermalPrinterOutput.h"
#include "subbottom/SubBottomLinks.h"

namespace subbottom {

SetupPageServices WithProgramDefaults(SetupPageServices s)
{
    if (!s.sonar)
        s.sonar = &SonarIF::Instance();
    if (!s.general)
        s.general = &GeneralSettings::Instance();
    if (!s.displays)
        s.displays = &DisplayParameterStore::Instance();
    if (!s.navigation)
        s.navigation = &NavigationSettings::Instance();
    if (!s.links)
        s.links = &Links();
    if (!s.log)
        s.log = &vantu::MessageLog::Instance();
    if (!s.manager)
        s.manager = &ConfigurationFileManager::Instance();
    if (!s.printer)
        s.printer = &ThermalPrinterOutput::Instance();
    // Without the extension, reading gives a default record, writing is dropped and the count
    // stays 0, so a page that watches the count sees no change.
    MultiPingHooks& mp = s.multiPing;
    if (!mp.get)
        mp.get = [] { return MultiPingFields{}; };
    if (!mp.set)
        mp.set = [](const MultiPingFields&) {};
    if (!mp.changeCount)
        mp.changeCount = [] { return 0; };
    if (!mp.status)
        mp.status = [] { return MultiPingStatus{}; };
    if (!s.storageChangeCount)
        s.storageChangeCount = [] { return StorageSettingsStore::Instance().GetChangeCount(); };
    if (!s.playbackActive)
        s.playbackActive = [] { return Storage().IsPlaybackActive(); };
    if (!s.acquireMode)
        s.acquireMode = [] { return Storage().GetAcquireMode(); };
    if (!s.status)
        s.status = [] { return SonarStatusLines{}; };
    // The link pointer is copied into the hook here, so it has to be set above; replacing links in
    // the returned structure later does not redirect the hook. The same holds for linkState.
    if (!s.sendCommand)
        s.sendCommand = [links = s.links](int type, int commandType, const std::vector<std::uint8_t>& body) {
            return links->SendCommand(body.data(), int(body.size()), type, 0, commandType, 0,
                                      vantu::NetworkLinks::OwnCommandSource);
        };
    if (!s.linkState)
        s.linkState = [links = s.links] {
            vantu::NetworkStatus status;
            links->GetLinkState(status);
            return status;
        };
    if (!s.showLatency)
        s.showLatency = [](bool on) { ShowLatencyFlag() = on ? 1 : 0; };
    if (!s.clockOffsets)
        s.clockOffsets = [] {
            std::vector<int> ms;
            // Eleven separate loads, so the list is not one snapshot if offsets change meanwhile.
            for (int i = 0; i < 11; ++i)
                ms.push_back(ClockOffsetsMs()[std::size_t(i)].load());
            return ms;
        };
    if (!s.navigationStatus)
        s.navigationStatus = [] { return NavigationReaders::StatusText(); };
    if (!s.navigationCounts)
        s.navigationCounts = [manager = s.navigationManager] {
            return manager ? manager->GetCounts() : NavigationCounts{};
        };
    // The program's kilometre-post input: reopened on the port and speed of
    // the general settings, and stopped with its thread kept for a reopen.
    if (!s.kpReopen)
        s.kpReopen = [] {
            // Read when the hook runs, not when it is made, so a port or speed changed since then
            // is the one used.
            const GeneralSettingsFields g = GeneralSettings::Instance().Get();
            KpInputRequestReopen(g.serialKPPort, g.serialKPBaud);
        };
    if (!s.kpStop)
        s.kpStop = [] { KpInputStop(); };
    // With no capture the hook still exists and does nothing, so callers need not test for one.
    if (!s.loadCapture)
        s.loadCapture = [capture = s.capture](const std::string& section) {
            if (capture)
                capture->Load(section);
        };
    if (!s.saveCapture)
        s.saveCapture = [capture = s.capture](const std::string& section) {
            if (capture)
                capture->Save(section);
        };
    return s;
}

} // namespace subbottom
