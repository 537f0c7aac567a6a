#pragma once
// Vantu's navigation merge: an observer of the data hub whose ProcessMessage
// parses the serial navigation lines (type 2002) with the navigation
// folder's NavigationRecord, keeps the latest of the sonar's own sensor
// messages (2020 attitude, 2040 analog inputs, 2060 pressure and sound
// speed, 2070 altitude) and stamps the freshest values into the data header
// of every type-80 message before the later observers see it. It also keeps
// the computer clock in step with the navigation time.
//
// A sensor block counts for 5 s after it arrived; blocks are taken only as
// far as the message holds them, and a ping whose payload is shorter than
// its 240-byte header is left alone.

#include "core/MessageObserver.h"
#include "navigation/NavigationLock.h"
#include "navigation/NavigationRecord.h"
#include "vantu/GeneralSettings.h"
#include "vantu/NavigationSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vantu {

// The merged navigation record handed out under the navigation lock.
struct NavData {
    std::uint32_t lastRecordMs = 0;
    std::uint32_t lastFixMs = 0;
    bool haveRecord = false;
    bool haveFix = false;
    std::array<char, 800> eventText{};
    float courseTrue = 0, courseMagnetic = 0, speedKnots = 0, speedKmh = 0;
    std::int32_t hour = 0, minute = 0;
    float second = 0;
    std::int32_t day = 0, month = 0, year = 0;
    std::int32_t latitudeDegrees = 0;
    float latitudeMinutes = 0;
    std::int32_t longitudeDegrees = 0;
    float longitudeMinutes = 0;
    // The same angles in 1/10000 minute, exact from the sentence's digits
    // (the headers take these; the float minutes are for showing).
    std::int32_t latitudeUnits = 0, longitudeUnits = 0;
    char latitudeHemisphere = 'N', longitudeHemisphere = 'E';
    float psimsns = 0;
};

// One sensor block of the sonar's messages and when it arrived.
struct SensorBlockCopy {
    std::array<std::uint8_t, 64> bytes{};
    std::uint32_t arrivalMs = 0;
    bool present = false;
};

// Depth in mm from the header's pressure (EOS-80 density, salinity 35).
std::int32_t DepthFromPressure(std::span<const std::uint8_t> dataHeader, double temperature, float mountingOffset);
// The antenna correction of a ping's position in 1/10000 minute (0 unless
// GPSFlags bit 0).
void NavComputeAntennaOffset(std::span<const std::uint8_t> dataHeader, int gpsFlags, int& dLat, int& dLon);

class SegyDataProcessor : public nerivade::MessageObserver {
public:
    static constexpr int MarkChannels = 63;
    static constexpr std::uint32_t FreshMs = 5000;
    static constexpr int PlaybackSource = 5;
    static constexpr int LinkSource = 2;

    struct Options {
        // The channel base of a subsystem number, when an entry has it.
        std::function<std::optional<int>(int subsystem)> channelBase;
        // Whether this computer's clock may be set.
        std::function<bool()> clockSetAllowed;
        std::function<GeneralSettingsFields()> general;
        // The general settings' change count: they are copied again only
        // when it moved (without one, for every message).
        std::function<int()> generalChangeCount;
    };

    explicit SegyDataProcessor(std::function<NavigationSettings()> settings, Options options = {});

    void ProcessMessage(nerivade::SonarMessage* message, int source, int value) override;
    void RequestReload() { reload_.fetch_add(1); }

    void Lock() { lock_.Lock(); }
    void Unlock() { lock_.Unlock(); }
    int LockCount() const { return lock_.HoldCount(); }
    // Valid between Lock and Unlock.
    const NavData& GetNavData() const { return nav_; }
    // The sentences of each kind taken so far (between Lock and Unlock).
    enum SentenceKind { SentenceGGA, SentenceGLL, SentenceRMC, SentenceZDA, SentenceVTG, SentenceEVT };
    std::uint32_t SentenceCount(SentenceKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }
    nerivade::NavigationRecord& Record() { return record_; }

    std::int32_t CurrentOffsetMs() const { return currentOffset_.load(); }
    float FilteredOffsetMs() const { return filteredOffset_.load(); }
    std::uint32_t LastRecordMs() const { return lastRecordMs_.load(); }
    std::uint32_t LastFixMs() const { return lastFixMs_.load(); }
    bool HaveRecord() const { return haveRecord_.load(); }
    bool HaveFix() const { return haveFix_.load(); }

private:
    enum Kind { KindGGA, KindGLL, KindRMC, KindZDA, KindVTG, KindEVT, KindPSIMSNS, KindCount };

    void TakeNavigation(const nerivade::SonarMessage* message, int source);
    void UpdateFromNavRecord(int kind, std::uint32_t now);
    void SynchroniseClock(int kind, std::span<const std::uint8_t> payload);
    void Stamp(nerivade::SonarMessage* message, int source, std::uint32_t now);
    void KeepSensorBlock(const nerivade::SonarMessage* message, std::uint32_t now);
    bool Fresh(const SensorBlockCopy& block, std::uint32_t now) const;

    std::function<NavigationSettings()> settingsSource_;
    Options options_;
    std::atomic<int> reload_{1};
    NavigationSettings settings_;
    GeneralSettingsFields general_;
    int generalSeen_ = 0;
    bool generalTaken_ = false;
    nerivade::NavigationLock lock_;
    nerivade::NavigationRecord record_;
    std::array<std::uint32_t, KindCount> counts_{};
    std::uint32_t syncSeen_ = 0;
    std::atomic<std::int32_t> currentOffset_{0};
    std::atomic<float> filteredOffset_{0};
    float residual_ = 0;
    NavData nav_;
    std::atomic<std::uint32_t> lastRecordMs_{0};
    std::atomic<std::uint32_t> lastFixMs_{0};
    std::atomic<bool> haveRecord_{false};
    std::atomic<bool> haveFix_{false};
    SensorBlockCopy attitude_, altitude_, pressure_, soundSpeed_, analog_;
    std::array<std::int32_t, MarkChannels> marks_{};
    bool marksStarted_ = false;
    std::array<float, MarkChannels> depthAverage_{};
};

} // namespace vantu
