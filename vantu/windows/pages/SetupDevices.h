#pragma once
// "Misc Devices": the towfish's auxiliary sensors (pitch and roll bias and
// port, water and bottle temperature conversion, pressure sensor, heave
// source and scale), the sonar's serial devices, a serial test sender,
// pressure zeroing and the deep-tow defaults. The serial test goes out in
// timer steps: a few messages a step while the command hub has room, each
// tried a bounded number of times.

#include "vantu/windows/pages/CfgDevices.h"
#include "vantu/windows/pages/SetupPage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantu {

class SetupDevices : public SetupDialog {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr int SerialTestMessage = 2000;
    static constexpr int SerialTestSubsystem = 100;
    static constexpr int ZeroPressureMessage = 2061;
    static constexpr int ZeroPressureSubsystem = 101;
    static constexpr int PressureChannels = 8;
    static constexpr std::size_t MaxTestBytes = 200;
    static constexpr int SendTries = 10;
    static constexpr unsigned SendTimer = 3;
    static constexpr unsigned SendMs = 10;
    // Messages a send step posts at most, and the hub depth it leaves alone.
    static constexpr int SendsPerStep = 10;
    static constexpr int HubRoom = 50;
    enum : int {
        IdTestChannel = 1282, IdRepeat = 1284, IdTestText = 1283, IdPitchRollPort = 1263, IdPitchBias = 1260,
        IdRollBias = 1261, IdPressureGain = 1276, IdPressureOffset = 1278, IdMountingOffset = 1277,
        IdTemperatureGain = 1264, IdTemperatureOffset = 1267, IdTemperatureChannel = 1269, IdBottleGain = 1265,
        IdBottleOffset = 1268, IdBottleChannel = 1270, IdPressurePings = 1281, IdHeaveScale = 1259,
        IdSerialDevices = 1417, IdMiscAnalog = 1205, IdHeaveSource = 1418, IdSendTest = 1195, IdCalibrate = 1286,
        IdZeroPressure = 1452, IdDeepTow = 1451,
    };

    SetupDevices(DevicePageServices services, platform::ui::Window* parent = nullptr);

    // The serial test text as bytes: "\hh" a hex byte, "\t", "\r", "\n",
    // "\c" the character c; stops at a closing '\', at a '\' from position
    // 196 on, or at MaxTestBytes.
    static std::vector<std::uint8_t> DecodeEscapes(std::string_view text);

    void SendSerialTest();
    void CalibrateXBow();
    void ZeroPressure();
    void SetDeepTowDefaults();
    // Messages still to send of the serial test.
    int PendingSends() const { return remaining_; }
    // One step of the serial test's sending.
    void SendStep();

    int Exchange(int toControls) override;

protected:
    bool OnInitDialog() override;
    int OwnerChangeCount() override;
    void OnTimer(unsigned id) override;

private:
    DevicePageServices services_;
    std::int32_t testChannel_ = 0;
    std::int32_t repeat_ = 1;
    std::string testText_;
    // The serial test in hand: its body and channel, the sendings still to
    // come and the failed tries of the current one.
    std::vector<std::uint8_t> body_;
    int bodyChannel_ = 0;
    int remaining_ = 0;
    int tries_ = 0;
};

} // namespace vantu
