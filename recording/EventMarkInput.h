#pragma once
// Event mark pulses (a navigation system's fix pulse, say) wired to the
// ring-indicator line of a COM port. A watcher thread counts the pulses; the
// navigation merge takes them with TakePulse while it stamps sonar data.
// Pulses closer than 2.5 s to the one accepted before are ignored.
//
// The watcher waits for line events in short slices, so Stop ends it at once
// whether or not another pulse ever comes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace platform::serial {
class Port;
}

namespace nerivade {

class GeneralSettings;

class EventMarkInput {
public:
    static constexpr std::uint32_t MinimumSpacingMs = 2500;
    static constexpr int EventSliceMs = 100;

    // Reads "MarkPort": 1 … 16 opens that COM port and starts the watcher;
    // any other value, or a port that cannot be opened, leaves the input off.
    explicit EventMarkInput(const GeneralSettings& general);
    ~EventMarkInput();
    EventMarkInput(const EventMarkInput&) = delete;
    EventMarkInput& operator=(const EventMarkInput&) = delete;

    // True when at least one pulse was accepted since the last call (several
    // collapse into one).
    bool TakePulse();
    // Ends the watcher and closes the port.
    void Stop();
    bool IsWatching() const { return thread_.joinable(); }
    // Ring events the watcher has seen and judged, accepted or not.
    std::int32_t RingEventsSeen() const { return ringEvents_.load(); }

    // The polled variant, for lines without events: reads the ring-indicator
    // line of the open port and reports an accepted pulse.
    bool PollPulse();
    // The edge rule of the polled check on the ring (0x40) and trailing-edge
    // (0x04) bits: whether `status` after `previous` is a pulse.
    static bool PolledEdge(unsigned previous, unsigned status);

private:
    void Watch();

    std::unique_ptr<platform::serial::Port> port_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int32_t> pulses_{0};
    std::atomic<std::int32_t> ringEvents_{0};
    std::uint32_t lastPulseTick_ = 0;
    unsigned lastLineStatus_ = 0x40;
    std::uint32_t lastPolledTick_ = 0;
    std::thread thread_;
};

} // namespace nerivade
