#pragma once
// The navigation merge: an observer of the data hub that turns navigation,
// attitude and sensor messages into navigation records and stamps the freshest
// values into the header of every sonar data message in the hub's second pass,
// so every reader in the third pass sees them. It also keeps the event mark
// numbering, applies the installation's manual values and overrides, and
// computes the towfish depth from pressure.

#include "core/MessageObserver.h"
#include "core/SystemTypeGroups.h"
#include "navigation/NavigationInputSettings.h"
#include "navigation/NavigationLock.h"
#include "navigation/NavigationRecord.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace nerivade {

class MessageProcessor;
class NavigationHost;
struct NavigationInstallation;
struct SonarDataHeader;

class SegyDataProcessor final : public MessageObserver {
public:
    // `settings` gives a fresh copy of the navigation settings.
    SegyDataProcessor(NavigationHost& host, std::function<NavigationInputSettings()> settings);
    ~SegyDataProcessor() override;
    SegyDataProcessor(const SegyDataProcessor&) = delete;
    SegyDataProcessor& operator=(const SegyDataProcessor&) = delete;

    // Registers on the data hub (once) and asks for the settings.
    void Attach(MessageProcessor& hub);

    void ProcessMessage(SonarMessage* message, int source, int value) override;

    // A mark number entered by the operator is not stamped as a new event.
    void ResetMarkCounters();
    void RequestReload() { reload_.fetch_add(1); }

    // Millisecond ticks of the last navigation data (result 3 or more), the
    // last position fix (3 or 4) and the last analog block; 0 = never.
    std::uint32_t LastNavigationTick() const { return navigationTick_.load(); }
    std::uint32_t LastPositionTick() const { return positionTick_.load(); }
    std::uint32_t LastAnalogTick() const { return analogTick_.load(); }
    std::array<std::uint8_t, 24> AnalogBlock();

    NavigationLock& Lock() { return lock_; }
    // The records; read them while holding Lock().
    const NavigationRecord& Primary() const { return primary_; }
    const NavigationRecord& TimeRecord() const { return time_; }
    const NavigationRecord& Playback() const { return playback_; }

    static void DepthFromPressure(SonarDataHeader& header, double temperature);

private:
    NavigationRecord* RecordFor(int source, int channel);
    void StampData(SonarMessage* message, NavigationRecord& record);
    void ApplyInstallation(SonarDataHeader& h, const NavigationInstallation& inst);
    void NoteResult(ParseResult result);

    NavigationHost& host_;
    std::function<NavigationInputSettings()> settingsSource_;
    NavigationInputSettings settings_;
    NavigationLock lock_;
    NavigationRecord primary_, time_, playback_;
    MessageProcessor* hub_ = nullptr;
    std::atomic<int> reload_ {0};
    std::atomic<std::uint32_t> navigationTick_ {0}, positionTick_ {0}, analogTick_ {0};
    std::array<std::uint8_t, 24> analog_ {};
    std::array<std::int32_t, 63> lastStampedMark_ {};
};

}  // namespace nerivade
