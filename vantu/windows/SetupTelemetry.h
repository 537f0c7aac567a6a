#pragma once
// The "Network" tab: where the sonar links connect (address, port, buffer
// sizes, the connection and time-sync switches), four presets, the search of
// the survey network for sonars, the sonar's time commands and a status
// line of link counters or latencies.

#include "vantu/DeviceFinder.h"
#include "core/acquisition/NetworkLinks.h"
#include "vantu/StatusSettingsStore.h"
#include "vantu/windows/pages/SetupPage.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace vantu {

class SetupTelemetry : public SetupPage {
public:
    enum : int {
        IdEnable = 1204, IdTimeSync = 1205, IdHost = 1016, IdPort = 1017, IdXmit = 1222, IdRecv = 1224,
        IdViaOmbu = 1482, IdStdBottle = 1483, IdLocalOmbu = 1486, IdLocalHost = 1485, IdSearch = 1484,
        IdCheckTime = 1111, IdSetTime = 1134, IdShowLatency = 1135, IdStatus = 1020,
    };
    static constexpr const char* OmbuAddress = "192.168.0.50";
    static constexpr const char* BottleAddress = "192.168.0.20";
    static constexpr int TimeSyncMessage = 22;
    static constexpr int TimeCorrectionMessage = 23;

    struct Services {
        NetworkLinks* links = nullptr;
        // Sends a command (type, command type, body); 0 when posted.
        std::function<int(int type, int commandType, const std::vector<std::uint8_t>& body)> send;
        std::function<NetworkStatus()> statistics;
        // The latencies of input channels 0 … 10.
        std::function<std::vector<int>()> latencies;
        // The device search (DeviceFinder on port 1700 when empty).
        std::function<std::vector<DeviceFinder::Device>()> search;
    };

    SetupTelemetry() : SetupTelemetry(Services{}) {}
    explicit SetupTelemetry(Services services);
    int Exchange(int toControls) override;

    // Status line parts as the page shows them.
    static std::string CounterText(const NetworkStatus& s);
    // The one-shot correction after "Set Time": the value to send, if any.
    static std::optional<std::int32_t> TimeCorrection(std::int32_t syncError);
    // "Device %d of %d : %s : %s" with the name cut to its field.
    static std::string DeviceText(int index, int count, const DeviceFinder::Device& device);

protected:
    int OwnerChangeCount() override { return services_.links->GetSettingsChangeCount(); }
    void OnRefresh() override;

private:
    void Preset(const std::string& host, int commandPort, int dataPort);
    void Search();
    void SetTime();

    Services services_;
    int setTimePending_ = 0;
    std::int32_t syncErrorAtSet_ = 0;
};

} // namespace vantu
