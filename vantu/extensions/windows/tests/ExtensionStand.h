/*
 * Runs the page tests against live network links instead of mocks: a command sonar and a data
 * sonar in the test process, with a sheet and displays manager that belong to one test.
 * ExtensionStand wires them up in its constructor and takes them down in the opposite order,
 * because the links run on a socket manager that must outlive them. Traffic is asynchronous, so a
 * test acts, waits with Pump for a condition, and then reads through Bodies what the command sonar
 * received.
 */
#pragma once
// Links to a fixture sonar on 127.0.0.1, a "Status And Control" sheet and a
// displays manager of the test's own, for the extensions' tests.
#include "core/SocketIOManager.h"
#include "core/tests/FixtureSonar.h"
#include "platform/ui/Application.h"
#include "display/waterfall/DisplaysManager.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "vantu/tests/FixtureLinks.h"
#include "vantu/tests/VantuTestSupport.h"
#include "vantu/windows/CfgSheet.h"
#include "platform/testing/Wait.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace vantu::test {

using nerivade::FixtureSonar;

inline bool Pump(const std::function<bool()>& done)
{
    return platform::ui::Application::PumpUntil(done, platform::testing::kEventBound);
}

// Links to a fixture sonar, a sheet and a displays manager of the test's own.
class ExtensionStand {
public:
    ExtensionStand()
    {
        // Installed before the links are built in parts_. The destructor mirrors this: links
        // first, then the manager's thread, then the registration.
        nerivade::NetworkIO::UseSocketManager(&manager_);
        parts_.emplace();
        Parts& p = *parts_;
        StartLinksOn(p.links, commandSonar.Port(), dataSonar.Port());
        p.config.ConfigurationType = OverallConfig::TypeSB;
        p.sonar.LoadSettings(OverallConfig::TypeSB);
        p.sonar.SetNumSonars(1);
        CfgSheet::Services services;
        services.sonar = &p.sonar;
        services.config = &p.config;
        services.links = &p.links;
        services.reentry = &p.reentry;
        services.status = [] { return SonarStatusSnapshot{}; };
        sheet.emplace(CfgSheet::DefaultCaption, nullptr, 0, services);
    }
    ~ExtensionStand()
    {
        // The sheet goes first because its services hold raw pointers into parts_, which the next
        // line destroys.
        sheet.reset();
        parts_.reset();
        manager_.StopThread();
        nerivade::NetworkIO::UseSocketManager(nullptr);
    }
    NetworkLinks& links() { return parts_->links; }
    int Connection()
    {
        // Callers test bit 0 of this counter: an odd value is taken as connected.
        NetworkStatus status;
        links().GetLinkState(status);
        return status.command.connectionCounter;
    }
    void SetLinksOn(bool on)
    {
        // Starts from the current settings, so the ports chosen by StartLinksOn survive and only
        // the enable flag changes.
        NetworkSettings s = links().GetSettings();
        s.EnableNetworkIO = on ? 1 : 0;
        links().SetSettings(s);
    }
    // The set commands of a type the sonar received for subsystem 20, channel 0.
    std::vector<std::vector<std::uint8_t>> Bodies(int type, int commandType = 0)
    {
        // Payloads keep the order of the received log. The default commandType 0 selects set
        // commands; the tests pass 1 to pick out queries instead.
        std::vector<std::vector<std::uint8_t>> bodies;
        for (const auto& m : commandSonar.ReceivedMessages())
            if (m.header.messageType == type && m.header.commandType == commandType && m.header.subsystem == 20
                && m.header.channel == 0)
                bodies.push_back(m.payload);
        return bodies;
    }

    TempProfile profile;
    FixtureSonar commandSonar, dataSonar;
    DisplaysManager displays;
    std::optional<CfgSheet> sheet;

private:
    // The order of the members matters: sonar is built from links and the address of config, so
    // both must be declared above it.
    struct Parts {
        NetworkLinks links;
        OverallConfig config;
        SonarIF sonar{links, &config};
        TimerReentry reentry;
    };
    nerivade::SocketIOManager manager_;
    // Optional so that the links can start after the manager is registered and end before its
    // thread is stopped.
    std::optional<Parts> parts_;
};


} // namespace vantu::test
