#pragma once
// "Sonar Advanced Options": the less common settings of one sonar
// subsystem (whether the program controls it, resending on a new
// connection, the transmit centre-frequency shift, per-channel power, gain,
// AGC and data enable for ten channels, the in-bottle storage window, the
// ADC multiplexer word and the alternating second pulse). A sonar page
// makes it once, modeless, and shows it on each press of its button; it
// refreshes itself every 250 ms.

#include "vantu/windows/pages/SetupPage.h"
#include "vantu/windows/pages/SonarPageServices.h"

#include "vantu/SubsystemSettings.h"

#include <array>

namespace vantu {

class SetupSonar : public SetupDialog {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr int Channels = 10;
    static constexpr int CentreFrequencyMessage = 1025;
    enum : int {
        IdControlled = 1076, IdResend = 1077, IdWindowStart = 1164, IdWindowSize = 1165, IdFrequencyShift = 1155,
        IdMux = 1163, IdStorageEnable = 1220, IdSecondPulse = 1493,
    };
    struct ChannelIds {
        int gain, power, agc, enable;
    };
    static constexpr std::array<ChannelIds, Channels> kChannelIds{{
        {1033, 1156, 1034, 1070}, {1036, 1157, 1037, 1071}, {1167, 1158, 1169, 1284}, {1173, 1162, 1227, 1287},
        {1228, 1170, 1229, 1290}, {1231, 1171, 1233, 1075}, {1235, 1175, 1238, 1292}, {1241, 1177, 1244, 1295},
        {1230, 1178, 1245, 1296}, {1242, 1179, 1246, 1297},
    }};

    SetupSonar(SonarPageServices services, int sonarIndex, platform::ui::Window* parent = nullptr);

    int Exchange(int toControls) override;
    int SonarIndex() const { return sonarIndex_; }

protected:
    bool OnInitDialog() override;
    int OwnerChangeCount() override;
    void OnRefresh() override;

private:
    void FillSecondPulses();
    void EnableChannels(const SubsystemSettings& s);

    SonarPageServices services_;
    int sonarIndex_;
    int enabledTransducers_ = -1;
    int enabledInputs_ = -1;
    int pulseListCount_ = 0;
};

} // namespace vantu
