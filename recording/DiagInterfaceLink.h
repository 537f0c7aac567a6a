#pragma once
// The link to a towfish's own diagnostic processor ("DiagnosticIO"): connects
// out as a client, polls the peer for its 64-byte status block (type 1280)
// and sends it the two settings the operator changes on a page, fish power
// (1281) and trigger polarity (1282). The peer counts as lost when a status
// request stays unanswered for a minute; the link then reconnects and sends
// both settings again.

#include "core/SocketStats.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace nerivade {

class TopsideHost;

class diagInterfaceState {
public:
    diagInterfaceState() = default;
    virtual ~diagInterfaceState() = default;
    diagInterfaceState(const diagInterfaceState&) = delete;
    diagInterfaceState& operator=(const diagInterfaceState&) = delete;

    SocketStats stats;
    std::atomic<std::int32_t> linkState{0}; // 1 connected
    std::atomic<std::int32_t> sendFailures{0};
};

class DiagInterfaceLink {
public:
    static constexpr int StatusBytes = 64;
    static constexpr std::uint32_t RequestAfterMs = 2000;
    static constexpr std::uint32_t CheckAfterMs = 10000;
    static constexpr std::uint32_t LostAfterMs = 60000;

    DiagInterfaceLink();
    ~DiagInterfaceLink();
    DiagInterfaceLink(const DiagInterfaceLink&) = delete;
    DiagInterfaceLink& operator=(const DiagInterfaceLink&) = delete;

    static DiagInterfaceLink& Instance();
    void SetHost(TopsideHost* host) { host_ = host; }

    // The diagnostic step of start-all (once): the link thread runs only when
    // remote diagnostics are on and no Pallant port is set.
    void Start();
    // Sets the stop flag and joins the thread.
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

    // 0 stored (change count + 1); 1 for a value other than 0 or 1.
    int SetFishPower(std::int32_t value);
    // 0 stored for 1, 0 or -1; otherwise 1.
    int SetTriggerPolarity(std::int32_t value);
    std::int32_t FishPower() const { return fishPower_.load(); }
    std::int32_t TriggerPolarity() const { return triggerPolarity_.load(); }
    std::int32_t GetChangeCount() const { return changeCount_.load(); }

    void GetLinkState(std::int32_t& linkState, std::int32_t& sendFailures) const;
    void GetStatus(std::uint8_t out[StatusBytes]) const;
    diagInterfaceState& State() { return state_; }

private:
    void Run();

    TopsideHost* host_ = nullptr;
    std::atomic<std::int32_t> changeCount_{0};
    std::atomic<std::int32_t> fishPower_{1};
    std::atomic<std::int32_t> triggerPolarity_{-1};
    int flags_ = 0; // bit 0: started
    std::mutex lock_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    diagInterfaceState state_;
    mutable std::mutex statusLock_; // a dialog never copies a half-written block
    std::array<std::uint8_t, StatusBytes> status_{};
};

} // namespace nerivade
