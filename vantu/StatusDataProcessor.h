#pragma once
// Vantu's status processing on the data hub: the status snapshot, the custom
// header values, the alert evaluation on every sonar data message and the
// missing-sensor check every 5 s, and the beeper thread that sounds the alert
// tone and writes alert changes to the message log.
//
// The settings blocks reach the processor from the user-interface thread
// through Offer*; the hub thread copies a block when its change count moves.
// The beeper reads the alert bits and its beep settings as atomics.

#include "core/MessageObserver.h"
#include "vantu/SonarStatusSnapshot.h"
#include "vantu/StatusSettings.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace nerivade {
struct SonarDataHeader;
}

namespace vantu {

// What the processor reads of the rest of the program; a missing one reads as
// "nothing known".
struct StatusSources {
    std::function<bool()> IsPlayback;
    // NavigationInput::GetStatus: 2 a position within 10 s.
    std::function<int()> NavigationStatus;
    // Free recording space in units of 1,000,000 bytes, -1 unknown.
    std::function<int()> FreeSpaceMB;
    // Display 0's input channel.
    std::function<int()> Display0Channel;
    // The start of display n as an absolute range in metres.
    std::function<std::optional<double>(int display)> DisplayStartM;
    std::function<bool()> LatencyDisplay;
    struct Bottle {
        int Channel = 0;
        float Gain = 0;
        float Offset = 0;
    };
    std::function<Bottle()> BottleSensor;
    std::function<int()> WaterSoundSpeed;
    std::function<void(std::span<const std::uint8_t> header, int& dLat, int& dLon)> AntennaOffset;
    // A message-log line.
    std::function<void(const std::string&)> Log;
};

class StatusDataProcessor : public nerivade::MessageObserver {
public:
    static constexpr std::uint32_t SensorCheckMs = 5000;
    static constexpr int ClipLevel = 32000;
    static constexpr int MaxBeepMs = 10000;
    static constexpr std::size_t CtdPayloadBytes = 76;
    static constexpr std::size_t CtdBodyOffset = 12;

    explicit StatusDataProcessor(StatusSources sources = {});
    // Joins the beeper.
    ~StatusDataProcessor() override;
    StatusDataProcessor(const StatusDataProcessor&) = delete;
    StatusDataProcessor& operator=(const StatusDataProcessor&) = delete;

    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;

    // The latest blocks of the settings store (any thread).
    void OfferCustomBlock(const StatusCustomBlock& block);
    void OfferAlertBlock(const StatusAlertBlock& block);

    std::uint32_t GetAlertFlags() const { return alerts_.load(); }
    std::string FormatAlertText() const;

    // Asks for the texts, sensors and alerts to be rebuilt with the next
    // data message.
    void RequestRefresh() { ++refreshRequests_; }
    SonarStatusSnapshot GetSnapshot() const;
    float GetChannelSampleRate(int channel) const;
    int GetGapCount() const { return gapCount_.load(); }

    // Stores the alert bits; a change wakes the beeper.
    void SetAlerts(std::uint32_t bits);
    // The beeper: a thread passing every max(interval, 100) ms while alerts
    // are pending (or their end is still to be logged), else asleep until
    // one is raised.
    void StartBeeper();
    void StopBeeper();
    // One pass: beeps when due, logs a change of the alert bits; returns the
    // pause before the next pass in ms.
    int BeepPass();

private:
    void TakeBlocks();
    void SensorCheck();
    void OnData(std::span<const std::uint8_t> payload);
    void Evaluate(const nerivade::SonarDataHeader& h, int channel);

    StatusSources sources_;

    // Offered blocks (any thread).
    mutable std::mutex offerLock_;
    StatusCustomBlock offeredCustom_;
    StatusAlertBlock offeredAlert_;
    std::atomic<int> offeredCustomCount_{-1};
    std::atomic<int> offeredAlertCount_{-1};

    // The hub thread's copies.
    StatusCustomBlock custom_;
    StatusAlertBlock alert_;
    int customCount_ = -1;
    int alertCount_ = -1;
    std::uint32_t seen_ = 0;
    std::uint32_t missing_ = 0;
    std::uint32_t lastCheckMs_ = 0;
    int refreshServed_ = 0;
    int gapsAtEvaluation_ = 0;

    mutable std::mutex snapLock_;
    SonarStatusSnapshot snap_;
    std::array<bool, SonarStatusSnapshot::Channels> pingSeen_{};
    std::atomic<int> gapCount_{0};
    std::atomic<int> refreshRequests_{0};
    std::atomic<std::uint32_t> alerts_{0};

    // The beeper's view of the alert block.
    std::atomic<std::int32_t> beepFlags_{0};
    std::atomic<std::int32_t> beepInterval_{0};
    std::atomic<std::int32_t> beepTone_{2000};
    std::atomic<std::int32_t> beepDuration_{1000};
    std::uint32_t beepLastAlerts_ = 0;
    std::mutex beepLock_;
    std::condition_variable beepWake_;
    bool beepStop_ = false;
    std::thread beeper_;
};

} // namespace vantu
