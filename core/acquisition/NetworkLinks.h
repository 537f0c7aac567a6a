#pragma once
// Vantu's global link manager: the command hub (the sonar's replies and every
// command the program sends) and the data hub (sonar data, navigation text,
// playback), the four link settings, the two sonar links, the send interface
// every page and module uses, and the quality-control Filter of the data hub.
//
// The sub-bottom program uses the same hubs and links with other parameters
// (Variant): its protocol version, its queue default, its idle period, its
// time-sync key, its defaults, no Filter and its own link handler.

#include "core/acquisition/LinkStatistics.h"
#include "core/acquisition/MessageProcessor.h"
#include "core/acquisition/NetworkIO.h"
#include "core/acquisition/NetworkSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vantu {

// Both sonar links' statistics for the status displays.
struct NetworkStatus {
    LinkStatistics::Words command;
    LinkStatistics::Words data;
};

class NetworkLinks {
public:
    static constexpr int CommandLinkId = 1;
    static constexpr int DataLinkId = 2;
    static constexpr int OwnCommandSource = 3;

    struct Variant {
        std::uint8_t protocolVersion = 13;
        int queueSizeDefault = 200;
        std::uint32_t idleIntervalMs = 50;
        bool filter = true;
        std::string timeSyncKey = "EnableTimeSync";
        int bufferSizeDefault = 100000;
        std::string sonarHost = "192.168.1.100";
        std::string topsideHost = "InterfaceUnit";
        NetworkIO::HandlerFactory makeHandler; // empty: Vantu's, with protocolVersion
    };

    NetworkLinks();
    explicit NetworkLinks(const Variant& variant);
    // Deletes the links, then stops the hubs.
    ~NetworkLinks();
    NetworkLinks(const NetworkLinks&) = delete;
    NetworkLinks& operator=(const NetworkLinks&) = delete;

    // Vantu's links.
    static NetworkLinks& Instance();

    // First call: loads the settings unless loaded and starts both hubs.
    // Every call: deletes both links and, when EnableNetworkIO is on, makes
    // and opens them again.
    void Start();
    // Program exit: deletes both links and ends both hub threads (joined).
    void Stop();
    void LoadSettings();
    void SaveSettings();
    NetworkSettings GetSettings() const;
    // Stores the settings and restarts the links.
    void SetSettings(const NetworkSettings& settings);
    int GetSettingsChangeCount() const { return settingsChangeCount_.load(); }

    // Stores the Filter and raises its count; returns the new count.
    int SetFilter(std::uint32_t filter);
    // 1 and the pair filled when its count is stale, else 0.
    int GetFilterIfChanged(MessageProcessor::FilterPair& pair) const;

    // Copies both links' statistics once the links were first made (zeros
    // for a missing link); before that the record is left as it is.
    void GetLinkState(NetworkStatus& status) const;

    // Builds one message (a header in front of the payload when the type is
    // above 0, else the payload alone, which must be a whole message) and
    // posts it to the command hub: 0 posted, 1 not (the block is freed).
    int SendCommand(const void* payload, int size, int messageType, int channel, int commandType, int subsystem,
                    int source);

    MessageProcessor& CommandHub() { return commandHub_; }
    MessageProcessor& DataHub() { return dataHub_; }
    NetworkIO* GetLink(int linkId) const;
    const Variant& GetVariant() const { return variant_; }

private:
    enum Flags { Started = 1, Loaded = 2 };

    void ReadSettings();
    void RestartLinks();
    void DeleteLinks();

    Variant variant_;
    MessageProcessor commandHub_;
    MessageProcessor dataHub_;
    mutable std::recursive_mutex lock_;
    mutable std::mutex linksLock_;
    int flags_ = 0;
    NetworkSettings settings_;
    std::atomic<int> settingsChangeCount_{0};
    mutable std::mutex filterLock_;
    std::uint32_t filter_ = 0;
    int filterChangeCount_ = -1;
    std::atomic<bool> linkArrayMade_{false};
    std::array<std::unique_ptr<NetworkIO>, 2> links_;
};

} // namespace vantu
