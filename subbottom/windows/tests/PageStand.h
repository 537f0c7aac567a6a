#pragma once
// What the "Options" sheet's page tests stand on: a settings file, links,
// settings owners and a sonar interface of the test's own (its commands
// recorded), the sheet's services over them, and a sheet that shows one
// page alone.

#include "core/acquisition/MessageLog.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "core/windows/pages/tests/ShownAlone.h"
#include "platform/ui/Application.h"
#include "platform/ui/PropertySheet.h"
#include "subbottom/ConfigurationFileManager.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/NavigationSettings.h"
#include "subbottom/SonarIF.h"
#include "subbottom/SubBottomLinks.h"
#include "subbottom/tests/SubBottomTestSupport.h"
#include "subbottom/windows/SetupPageServices.h"

#include <memory>
#include <string>
#include <vector>

namespace subbottom::test {

// A command the page's sonar interface sent: type, command type, channel,
// subsystem and payload.
struct SentCommand {
    int type = 0, commandType = 0, channel = 0, subsystem = 0;
    std::vector<std::uint8_t> payload;
};

struct PageStand {
    PageStand()
    {
        general.SetLog(&log);
        general.LoadSettings();
        displays.LoadSettings();
        navigation.LoadSettings();
        sonar.LoadSettings();
        services.sonar = &sonar;
        services.general = &general;
        services.displays = &displays;
        services.navigation = &navigation;
        services.links = &links;
        services.log = &log;
        services.config = &config;
        services.manager = &manager;
        services.multiPing.get = [this] { return multiPing; };
        services.multiPing.set = [this](const MultiPingFields& f) {
            multiPing = f;
            ++multiPingCount;
        };
        services.multiPing.changeCount = [this] { return multiPingCount; };
        services.multiPing.status = [this] { return multiPingStatus; };
        services.storageChangeCount = [this] { return storageCount; };
        services.playbackActive = [this] { return playback; };
        services.acquireMode = [this] { return acquireMode; };
        services.status = [this] { return statusLines; };
        services.kpReopen = [this] { kpCalls.push_back("reopen"); };
        services.kpStop = [this] { kpCalls.push_back("stop"); };
    }

    TempProfile profile;
    vantu::NetworkLinks links{SubBottomLinkVariant()};
    std::vector<SentCommand> sent;
    SonarIF sonar{std::make_unique<SonarController>(SonarController::Ports{
        [this](const void* p, int size, int type, int channel, int commandType, int subsystem) {
            const auto* b = static_cast<const std::uint8_t*>(p);
            sent.push_back({type, commandType, channel, subsystem, {b, b + (b ? size : 0)}});
            return 0;
        },
        [] { return 1; }, [] { return 1500; }})};
    GeneralSettings general;
    DisplayParameterStore displays;
    NavigationSettings navigation;
    vantu::MessageLog log;
    vantu::OverallConfig config{vantu::OverallConfig::Variant{8, false, false}};
    ConfigurationFileManager manager;
    MultiPingFields multiPing;
    int multiPingCount = 0;
    MultiPingStatus multiPingStatus;
    int storageCount = 0;
    bool playback = false;
    int acquireMode = 0;
    SonarStatusLines statusLines;
    std::vector<std::string> kpCalls;
    SetupPageServices services;
};

using vantu::test::ShownAlone;

} // namespace subbottom::test
