#pragma once
// Controls the sub-bottom subsystem over the command link: sends the changed
// settings as command messages (all of them after every connect of the link
// and after the sonar's re-send request 1010), polls the sonar's status
// every 10 s and keeps its replies (status, pulse list, ping rate,
// converter rate, gain probe, reflection coefficient).
//
// Update and the accessors run on the user-interface thread, OnMessage on
// the command hub's thread; one lock guards the settings, the counters and
// the replies, and everything leaves the controller as a copy. Commands are
// posted outside the lock.

#include "core/MessageObserver.h"
#include "subbottom/SubsystemSettings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace subbottom {

class SonarController : public nerivade::MessageObserver {
public:
    static constexpr int PulseEntryBytes = 360;
    static constexpr int PulseNameBytes = 92;
    static constexpr int StatusBytes = 100;
    static constexpr std::uint32_t StatusPollMs = 10000;
    static constexpr std::uint32_t StatusFreshMs = 15000;
    static constexpr int CommandLink = 1;
    static constexpr int GainProbeValue = 8192000;

    struct Ports {
        // Posts one command (source 3): 0 posted, else not.
        std::function<int(const void* payload, int size, int type, int channel, int commandType, int subsystem)> send;
        // The command link's connection counter (odd while connected); 0
        // when the links are not there.
        std::function<int()> commandLinkCounter;
        std::function<int()> waterSoundSpeed;
    };

    explicit SonarController(Ports ports);

    // The periodic step of the main frame.
    void Update();
    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;
    // The reply handling on its own, for messages read from elsewhere.
    void OnReply(int type, int subsystem, std::span<const std::uint8_t> payload);

    void SendSubsystemSettings(bool forced);
    void SendSerialSettings(bool forced);
    void SendWindow();
    int SamplesFromMetres(float metres) const;

    SubsystemSettings GetSettings() const;
    // Stores a copy: the settings become valid and their change count rises.
    void SetSettings(const SubsystemSettings& settings);
    SonarSerialSettings GetSerialSettings() const;
    void SetSerialSettings(const SonarSerialSettings& settings);
    SonarStorageSettings GetStorageSettings() const;
    void SetStorageSettings(const SonarStorageSettings& settings);

    std::vector<std::string> GetPulseNames() const;
    std::vector<std::uint8_t> GetPulseList() const;
    int GetPulseListCount() const;
    int GetSettingsChangeCount() const;
    int GetStorageChangeCount() const;
    int GetReplyChangeCount() const;
    int GetReplyCount() const;
    double GetPingRateReply() const;
    int GetConverterRateReply() const;
    int GetGainProbeReply() const;
    std::optional<std::vector<std::uint8_t>> GetFreshStatus() const;

    // The reflection coefficient as the operator sets it (type 262).
    void SendReflectionCoef(int value);

private:
    bool Send(int type, int channel, int commandType, int subsystem, std::span<const std::uint8_t> payload = {});
    bool SendValue(int type, int channel, int subsystem, std::int32_t value);
    bool QueryPulseList(int subsystem);

    Ports ports_;
    mutable std::mutex lock_;
    int pingRateReply_ = 1000;
    int converterRateReply_ = 1000;
    int replyCount_ = 0;
    int gainProbeReply_ = -2;
    std::vector<std::uint8_t> status_;
    std::uint32_t statusTime_ = 0;
    std::vector<std::uint8_t> pulseList_;
    int pulseListCount_ = 0;
    std::vector<std::string> pulseNames_;
    std::atomic<bool> windowPending_{false};
    SubsystemSettings settings_;
    SonarSerialSettings serial_;
    SonarStorageSettings storage_;
    SubsystemSettings sentSettings_;
    SonarSerialSettings sentSerial_;
    SonarStorageSettings sentStorage_;
    int linkCounter_ = 0;
    int settingsChangeCount_ = 0;
    int storageChangeCount_ = 0;
    int serialChangeCount_ = 0;
    int changeSum_ = -1;
    bool settingsValid_ = false;
    int replyChangeCount_ = 0;
    std::uint32_t lastPoll_ = 0;
    int acquireMode_ = -1;
};

} // namespace subbottom
