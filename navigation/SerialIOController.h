#pragma once
// The relay's workers, one per relayed port, and its observer on the data
// hub. The hub's thread is the only producer into each worker's queue, the
// worker the only consumer.

#include "core/MessageObserver.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <thread>
#include <vector>

namespace nerivade {

class MessageProcessor;
class RemoteSerialRelay;
class SonarCommandLink;
struct MessageQueue;
struct SonarMessage;

class SerialIOController final : public MessageObserver {
public:
    static constexpr int ReceiveBufferSize = 4096;
    static constexpr int QueueCapacity = 256;

    // Two workers on system types 0, 1, 10 and 28, six on the others; then
    // registers with the data hub (when given).
    SerialIOController(RemoteSerialRelay& relay, SonarCommandLink* link, MessageProcessor* dataHub, int systemType);
    // Leaves the hub, then stops and joins every worker.
    ~SerialIOController() override;
    SerialIOController(const SerialIOController&) = delete;
    SerialIOController& operator=(const SerialIOController&) = delete;

    void OnMessage(SonarMessage* message, int source, int value) override;

    // Queues a copy for the worker of the first record whose logical port is
    // the message's channel: 0 queued (the queue owns it), -1 dropped (freed).
    int QueueMessage(SonarMessage* copy);
    // Starts worker i; false when it cannot run (the port stays unserved).
    bool StartThread(int i);

    void RequestReopen(int i);
    // Record i has changed: a worker without a port looks at it again.
    void RecordChanged(int i);
    int WorkerCount() const { return workerCount_; }
    // True while worker i has its line open.
    bool LineOpen(int i) const;

private:
    struct Worker {
        std::atomic<bool> stop {false};
        std::mutex wakeLock;            // with wake: a stop ends a pause at once
        std::condition_variable wake;
        std::atomic<bool> reopen {true};
        std::atomic<bool> recordChanged {false};
        std::atomic<bool> lineOpen {false};
        MessageQueue* queue = nullptr;
        std::vector<std::uint8_t> receive;
        std::thread thread;
    };

    void Run(int i);
    // Sleeps until the time is up or worker i is asked to stop; false once stopped.
    bool Pause(int i, int milliseconds);
    // Worker i without a port: sleeps until it is asked to stop or to reopen,
    // or its record changes (the only things that give it work).
    void WaitForPort(int i);
    // Sets a flag of worker i and wakes it.
    void Wake(int i, std::atomic<bool> Worker::*flag);
    void Send(const std::uint8_t* bytes, int n, int type, int channel);

    RemoteSerialRelay& relay_;
    SonarCommandLink* link_;
    MessageProcessor* hub_;
    int workerCount_;
    std::array<Worker, 6> workers_;
};

}  // namespace nerivade
