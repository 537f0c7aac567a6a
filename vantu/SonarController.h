#pragma once
// Keeps the live settings of up to four sonar subsystems, the sonar's serial
// and in-bottle storage settings and what the sonar reports back, and turns
// every change into sonar commands. It observes the command hub for the
// sonar's replies (the hub's thread) and its Update runs on the user-interface
// thread from the periodic tick; one lock guards every record they share.
// Every command goes through NetworkLinks::SendCommand with source 3.

#include "core/MessageObserver.h"
#include "vantu/BottleStorageStatus.h"
#include "vantu/SonarSerialSettings.h"
#include "vantu/SonarStorageSettings.h"
#include "vantu/SubsystemSettings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vantu {

class NetworkLinks;

class SonarController : public nerivade::MessageObserver {
public:
    static constexpr int MaxSubsystems = 4;
    static constexpr std::size_t PulseEntryBytes = 360;
    static constexpr std::uint32_t LinkCheckMs = 1500;
    static constexpr std::uint32_t StatusIntervalMs = 10000;

    // Registers with the links' command hub.
    explicit SonarController(NetworkLinks& links);
    ~SonarController() override;
    SonarController(const SonarController&) = delete;
    SonarController& operator=(const SonarController&) = delete;

    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;
    void Update();

    void SetNumSonars(int n);
    void SetConfigurationType(int type);
    // The live video's periodic update, run by every Update; its argument
    // says the settings go out whole (the full send after a link-up).
    void SetVideoUpdate(std::function<void(bool force)> update);

    SubsystemSettings GetSettings(int n) const;
    // Marks the subsystem active, stores the record, raises the change count.
    void SetSettings(const SubsystemSettings& settings, int n);
    QcSettings GetQcSettings(int n) const;
    void SetQcSettings(const QcSettings& settings, int n);
    SonarSerialSettings GetSerialSettings() const;
    void SetSerialSettings(const SonarSerialSettings& settings);
    SonarStorageSettings GetStorageSettings() const;
    void SetStorageSettings(const SonarStorageSettings& settings);

    std::vector<std::string> GetPulseNames(int n) const;
    int GetReplyCount() const;
    int GetSettingsChangeCount() const;
    int GetReceivedReplyCount() const;
    // The last 100-byte status (zeros before the first).
    std::array<std::uint8_t, 100> GetSonarStatus() const;
    BottleStorageStatus GetBottleStorageStatus() const;
    // Reported rates x 1000.
    int GetReportedPingRate(int n) const;
    int GetReportedAdcRate(int n) const;

private:
    struct Subsystem {
        int reportedPingRate = 1000;
        int reportedAdcRate = 1000;
        std::vector<std::uint8_t> pulseList;
        int pulseListVersion = 0;
        std::vector<std::string> pulseNames;
        bool adcRateChanged = false;
        SubsystemSettings live;
        QcSettings qc;
        bool active = false;
        SubsystemSettings sent;
        int sentQcVersion = -1;
        bool everSent = false;
    };

    static int Index(int n) { return n >= 0 && n < MaxSubsystems ? n : MaxSubsystems - 1; }
    void Send(int type, int subsystem, int channel, int commandType, const void* payload, int size);
    void SendValue(int type, int subsystem, int channel, std::int32_t value);
    void SendSubsystemSettings(int n, bool forced);
    void SendAdcWindows(int n);
    void SendChangedSettings(bool forced);
    // Update's link check and sends under the lock; `forced` tells whether
    // this was the full send.
    void UpdateLinked(bool up, int state, std::uint32_t now, bool& forced);

    NetworkLinks& links_;
    std::function<void(bool)> videoUpdate_;
    mutable std::mutex lock_;
    std::array<Subsystem, MaxSubsystems> subsystems_;
    int numSonars_ = 3;
    int configurationType_ = 0;
    int receivedReplies_ = 0;
    std::array<std::uint8_t, 100> status_{};
    std::uint32_t statusTick_ = 0;
    bool statusRequested_ = false;
    SonarSerialSettings serial_;
    SonarSerialSettings sentSerial_;
    SonarStorageSettings storage_;
    SonarStorageSettings sentStorage_;
    BottleStorageStatus bottle_;
    int settingsChangeCount_ = 0;
    int sentChangeCount_ = -1;
    int lastLinkState_ = 0;
    std::uint32_t lastCheckTick_ = 0;
    bool checkedOnce_ = false;
    int forceCountdown_ = 0;
    int replyCount_ = 0;
};

} // namespace vantu
