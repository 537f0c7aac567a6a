#pragma once
// The program's link manager: the command hub (commands to the sonar
// electronics and their replies) and the data hub (the sonar's data to every
// consumer), the link table, and the two links to the sonar electronics.
// The other links of the table are opened by the modules that serve them,
// from copies of the table (GetSettings). SendCommand is the one way the
// rest of the program sends a command to the sonar.

#include "core/LinkStatistics.h"
#include "core/MessageProcessor.h"
#include "core/NetworkSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace nerivade {

class NetworkIO;

// A snapshot of the sonar links for the status displays.
struct NetworkStatus {
    LinkStatistics::Values command; // connection counter odd while connected
    LinkStatistics::Values data;
    int towfishReachable = 1;
};

class NetworkLinks {
public:
    static constexpr int CommandLinkId = 1;
    static constexpr int DataLinkId = 2;

    NetworkLinks();
    // Deletes the links, then stops the hubs.
    ~NetworkLinks();
    NetworkLinks(const NetworkLinks&) = delete;
    NetworkLinks& operator=(const NetworkLinks&) = delete;

    static NetworkLinks& Instance();

    // The system type whose defaults the table loads (set at start-up).
    void SetSystemType(int systemType);
    int GetSystemType() const { return systemType_; }

    // First call: loads the settings if never loaded and starts both hubs.
    // Every call: deletes the sonar links and, when "EnableNetworkIO" is on,
    // creates them again from the table.
    void Start();
    void LoadSettings();
    void SaveSettings();
    NetworkSettings GetSettings() const;
    // Replaces the table and rebuilds the links.
    void SetSettings(const NetworkSettings& settings);
    int GetChangeCount() const { return changeCount_.load(); }

    // Written only once Start made the link array; zeros for a missing link.
    void GetLinkState(NetworkStatus& status) const;
    void SetTowfishReachable(int reachable) { towfishReachable_ = reachable; }

    // Sends a command through the command hub to the sonar: 0 posted, non-zero
    // not. A message type of 1 or more gets a header in front of the payload;
    // below 1 the payload must be one whole sonar message, sent unchanged.
    int SendCommand(const void* payload, int length, int messageType, int channel, int commandType,
                    int subsystem, int source);

    MessageProcessor& CommandHub() { return commandHub_; }
    MessageProcessor& DataHub() { return dataHub_; }
    // The sonar link (CommandLinkId or DataLinkId) or null.
    NetworkIO* GetLink(int linkId) const;

private:
    enum StateBits { Started = 1, SettingsLoaded = 2 };

    void DeleteLinks();

    MessageProcessor commandHub_;
    MessageProcessor dataHub_;
    mutable std::recursive_mutex lock_;    // settings and start-up
    mutable std::mutex linksLock_;         // the link array only; never held while a link is deleted
    int state_ = 0;
    std::atomic<bool> linkArrayMade_{false};
    std::atomic<int> towfishReachable_{1};
    NetworkSettings settings_;
    std::atomic<int> changeCount_{0};
    int systemType_ = 0;
    std::array<std::unique_ptr<NetworkIO>, 2> links_;
};

} // namespace nerivade
