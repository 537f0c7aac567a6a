#pragma once
// The sub-bottom program's two serial sensor inputs besides navigation: the
// kilometre-post reader (its values arrive as type-2101 messages on the data
// hub, which the navigation manager stamps into every ping) and the event
// mark input (a pulse on the ring-indicator line of "MarkPort" raises the
// event mark). Both come from the recording folder; here they take their
// ports from the general settings and run while the program runs: a worker
// of the configuration-file manager stops and joins them at shut-down.

#include "display/GeneralSettings.h"
#include "recording/TopsideHost.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace nerivade {
class EventMarkInput;
class MessageProcessor;
} // namespace nerivade

namespace subbottom {

class ConfigurationFileManager;

class SensorInputs : public nerivade::TopsideHost {
public:
    static SensorInputs& Instance();
    ~SensorInputs() override;

    // Takes the ports from the general settings (the kilometre-post port
    // only while its input is enabled), starts both inputs, and a worker
    // that stops them when the running counter falls to 0.
    void Start(ConfigurationFileManager& manager, nerivade::MessageProcessor& dataHub);
    // Stops and joins both inputs.
    void Stop();
    // True once after each accepted mark pulse.
    bool TakePulse();
    // The kilometre-post port in use (-1 none) and its line speed.
    int KpPort() const { return ports_.KPPort; }
    int KpBaud() const { return ports_.KPBaud; }
    void ReopenKp(int port, int baud);
    void StopKp();

    int SystemType() const override { return 0; }
    nerivade::NetworkSettings LinkTable() const override;
    nerivade::GeneralSettings& General() override { return ports_; }
    nerivade::MessageProcessor* CommandHub() override { return nullptr; }
    nerivade::MessageProcessor* DataHub() override { return hub_.load(); }

private:
    SensorInputs();

    nerivade::GeneralSettings ports_; // the port fields the inputs read
    std::atomic<nerivade::MessageProcessor*> hub_{nullptr};
    std::mutex lock_;
    std::unique_ptr<nerivade::EventMarkInput> mark_;
};

// The kilometre-post input reopened on `port` (at `baud`, or the general
// settings' serialKPBaud when negative), and stopped (its port closed and
// kept closed until it is reopened).
void KpInputRequestReopen(int port, int baud = -1);
void KpInputStop();

} // namespace subbottom
