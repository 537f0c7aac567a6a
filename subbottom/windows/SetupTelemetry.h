#pragma once
// "Network": where the two sonar links connect (address, port, buffer
// sizes), whether they connect at all and keep the clocks in step, the
// sonar's time commands, and a status line of link counters or clock
// offsets.

#include "core/windows/pages/DoIOHandler.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/windows/SetupPageServices.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vantu {
struct NetworkStatus;
}

namespace subbottom {

class SetupTelemetry : public platform::ui::PropertyPage, public vantu::DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdHost = 1016, IdPort = 1017, IdXmit = 1222, IdRecv = 1224, IdEnable = 1204, IdTimeSync = 1205,
        IdSetTime = 1134, IdCheckTime = 1111, IdShowLatency = 1135, IdDefaults = 1018, IdStatus = 1020,
    };
    static constexpr int TimeSyncMessage = 22;
    static constexpr int TimeCorrectionMessage = 23;
    static constexpr const char* DefaultHost = "127.0.0.1";
    static constexpr int DefaultCommandPort = 1600;

    explicit SetupTelemetry(SetupPageServices services);

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

    // The correction to send once the sync error moved after "Set Time".
    static std::optional<std::int32_t> TimeCorrection(std::int32_t syncError);
    static std::string CounterText(const vantu::NetworkStatus& status);

protected:
    bool OnInitDialog() override;

private:
    void SetTime();
    void ResetToDefaults();

    SetupPageServices services_;
    int setTimePending_ = 0;
    std::int32_t syncErrorAtSet_ = 0;
};

} // namespace subbottom
