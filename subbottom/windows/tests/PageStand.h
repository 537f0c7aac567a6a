#pragma once
// What the "Options" sheet's page tests stand on: a settings file, links,
// settings owners and a sonar interface of the test's own (its commands
// recorded), the sheet's services over them, and a sheet that shows one
// page alone.

#include "core/acquisition/MessageLog.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "core/windows/pages/tests/ShownAlone.h"
#include "display/waterfall/JpegCapture.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/PropertySheet.h"
#include "subbottom/ConfigurationFileManager.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/NavigationSettings.h"
#include "subbottom/SonarIF.h"
#include "subbottom/SubBottomLinks.h"
#include "subbottom/tests/SubBottomTestSupport.h"
#include "subbottom/windows/SetupPageServices.h"

#include <gtest/gtest.h>

#include <functional>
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
        services.sendCommand = [this](int type, int commandType, const std::vector<std::uint8_t>& body) {
            commands.push_back({type, commandType, 0, 0, body});
            return 0;
        };
        services.linkState = [this] { return linkState; };
        services.showLatency = [this](bool on) { latencyShown = on; };
        services.clockOffsets = [this] { return clockOffsets; };
        services.navigationStatus = [this] { return navigationStatus; };
        services.navigationCounts = [this] { return navigationCounts; };
        services.kpReopen = [this] { kpCalls.push_back("reopen"); };
        services.kpStop = [this] { kpCalls.push_back("stop"); };
        services.capture = &capture;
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
    std::vector<SentCommand> commands; // what the pages sent through the command hub
    vantu::NetworkStatus linkState;
    bool latencyShown = false;
    std::vector<int> clockOffsets;
    std::string navigationStatus;
    NavigationCounts navigationCounts;
    vantu::JpegCapture capture;
    SetupPageServices services;
};

using vantu::test::ShownAlone;

// A text typed into an edit of a page, what the edit shows once the page
// stored it, and (when given) the value stored.
struct TypedCase {
    int id;
    const char* typed;
    const char* shown;
    std::function<double(PageStand&)> stored = {};
    double expected = 0;
};

// Types each text into its edit of the shown page and leaves the edit for
// `elsewhere`, which stores; then checks what is shown and stored.
inline void RunTypedCases(PageStand& stand, platform::ui::Dialog& page, int elsewhere,
                          const std::vector<TypedCase>& cases)
{
    platform::ui::DialogDriver driver(page);
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " into " + std::to_string(c.id));
        driver.Retype(c.id, c.typed);
        driver.Focus(elsewhere);
        if (c.stored) {
            EXPECT_NEAR(c.stored(stand), c.expected, 1e-4);
        }
        EXPECT_EQ(page.GetDlgItemText(c.id), c.shown);
    }
}

} // namespace subbottom::test
