#pragma once
// portStorm's dialog: Create Server or Create Client, the two send boxes, the
// statistics line every two seconds, Clear, the reset window; the hidden
// controls carry the settings file's values, and the hidden UDP boxes start
// the broadcast test.

#include "utilities/LoadTest.h"

#include "platform/ui/Dialog.h"

#include <string>

namespace utilities {

class SocketLoadTestDlg : public platform::ui::Dialog {
public:
    static constexpr int IDC_SERVER_ADDRESS = 1000;
    static constexpr int IDC_SERVER_PORT = 1001;
    static constexpr int IDC_CREATE_SERVER = 1002;
    static constexpr int IDC_REMOTE_ADDRESS = 1003;
    static constexpr int IDC_CLIENT_PORT = 1004;
    static constexpr int IDC_CREATE_CLIENT = 1005;
    static constexpr int IDC_STATISTICS = 1006;
    static constexpr int IDC_CLIENT_SENDS = 1007;
    static constexpr int IDC_SERVER_SENDS = 1008;
    static constexpr int IDC_CLEAR = 1009;
    static constexpr int IDC_RECEIVE_SIZE = 1010;
    static constexpr int IDC_TRANSMIT_SIZE = 1011;
    static constexpr int IDC_AUTO_RESET = 1012;
    static constexpr int IDC_UDP_READ = 1013;
    static constexpr int IDC_UDP_WRITE = 1014;
    static constexpr int IDC_BROADCAST_SIZE = 1015;
    static constexpr unsigned kStatisticsTimer = 2;

    static const platform::ui::DialogTemplate Template;
    static const platform::ui::DialogTemplate AboutTemplate;

    explicit SocketLoadTestDlg(std::string settingsFile = kLoadTestSettingsFile, platform::ui::Window* parent = nullptr);

    LoadTest& Test() { return test_; }
    // The operator's Save and Exit (also taken for SIGTERM and SIGINT).
    void SaveAndExit() { OnOK(); }
    // The statistics timer's work (also run by tests on their clock).
    void UpdateStatistics();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnTimer(unsigned id) override;

private:
    void OnCreateServer();
    void OnCreateClient();
    void OnSendBoxes();
    void OnClear();
    void OnUdp();
    void CommitSizes();
    void StartCreating(int sendBox);
    int PortOf(int id, int fallback);

    std::string settingsFile_;
    LoadTestSettings settings_;
    LoadTest test_;
    UdpLoadTest udp_{test_};
};

}  // namespace utilities
