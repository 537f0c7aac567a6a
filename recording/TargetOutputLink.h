#pragma once
// Delivers marked targets (target start, the marked lines, target end) in
// order to the target logging program over the "TargetData" link: a listening
// socket, one worker thread and a large queue, so that a burst of marked
// lines never blocks the user interface. Messages posted while no client is
// connected wait in the queue and go out once one is.

#include "core/SocketStats.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace nerivade {

class TopsideHost;
struct MessageQueue;
struct SonarMessage;

class TargetState {
public:
    TargetState() = default;
    virtual ~TargetState() = default;
    TargetState(const TargetState&) = delete;
    TargetState& operator=(const TargetState&) = delete;

    std::atomic<std::int32_t> connected{0};
    SocketStats stats;
    std::atomic<std::int32_t> failures{0}; // sends that did not complete
};

class TargetOutputLink {
public:
    static constexpr std::uint32_t QueueSize = 8192;

    TargetOutputLink() = default;
    ~TargetOutputLink();
    TargetOutputLink(const TargetOutputLink&) = delete;
    TargetOutputLink& operator=(const TargetOutputLink&) = delete;

    static TargetOutputLink& Instance();
    void SetHost(TopsideHost* host) { host_ = host; }

    // The target step of start-all (once): the queue and the thread.
    void Start();
    // Sets the stop flag and joins the thread; what is still queued is freed.
    void Stop();

    // Takes ownership: 0 queued, -1 refused and freed.
    int Post(SonarMessage* message);
    TargetState& State() { return state_; }

private:
    TopsideHost* host_ = nullptr;
    std::mutex lock_;
    int flags_ = 0; // bit 0: started
    std::atomic<MessageQueue*> queue_{nullptr};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    TargetState state_;
};

// Posts to the program's target output link.
int TargetOutputPost(SonarMessage* message);

} // namespace nerivade
