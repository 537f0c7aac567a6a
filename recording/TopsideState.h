#pragma once
// The state of one client link of the topside data server: the counters of
// its command and data links and the client's subscriptions.
//
// Subscriptions are written by the client's command link thread and read by
// the data hub's thread for every message, without a lock: the per-channel
// entries are created once under a lock and published through atomics, so a
// reader sees either the old or the new state of a channel, never a torn one.

#include "core/SocketStats.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace nerivade {

class ReceiveChannel {
public:
    std::atomic<std::int32_t> state{0}; // 0 not subscribed, 1 subscribed
};

class Subsystem {
public:
    static constexpr int Channels = 64;
    Subsystem() = default;
    ~Subsystem();
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;
    std::array<std::atomic<ReceiveChannel*>, Channels> channels{};
};

class TopsideState {
public:
    static constexpr int Subsystems = 254;
    static constexpr int Channels = Subsystem::Channels;

    TopsideState() = default;
    virtual ~TopsideState();
    TopsideState(const TopsideState&) = delete;
    TopsideState& operator=(const TopsideState&) = delete;

    std::atomic<std::int32_t> commandConnected{0};
    SocketStats commandStats;
    std::atomic<std::int32_t> commandFailures{0};
    // Atomic because the situation link counts into client link 1's record
    // beside that link's own data thread.
    std::atomic<std::int32_t> dataConnected{0};
    SocketStats dataStats;
    std::atomic<std::int32_t> dataFailures{0};

    // Subsystems above 253 are ignored; a channel above 63 creates the
    // subsystem entry and changes nothing.
    void Subscribe(int subsystem, int channel);
    void Unsubscribe(int subsystem, int channel);
    // 0 or 1; 0 for a subsystem above 253 or a channel above 63.
    int GetState(int subsystem, int channel) const;
    // All 64 channels of subsystems 0, 100 and 101.
    void SubscribeDefaults();
    // Unsubscribes everything the client subscribed to (the admission state
    // of the command link is cleared by the server).
    void DropSubscriptions();

private:
    void Set(int subsystem, int channel, int value);

    std::array<std::atomic<Subsystem*>, Subsystems> subsystems_{};
    std::array<std::array<std::atomic<std::uint8_t>, Channels>, Subsystems> table_{};
    std::mutex createLock_;
};

} // namespace nerivade
