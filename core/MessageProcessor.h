#pragma once
// A message hub: a thread of its own, a bounded queue with a lock, and a list
// of observers. Producers Post a message block from any thread and forget it;
// the hub's thread hands each message to every observer in three passes
// (MessageObserver), normalising it to its full form between the first and
// the second pass, and then frees it. One block travels from the producer to
// every observer and is freed once; the hub copies nothing.
//
// Ownership: Post returns 0 when the queue took the block (the hub frees it
// from then on) and 1 when it refused it (queue full or hub not started; the
// caller still owns the block).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nerivade {

struct SonarMessage;
class MessageObserver;

class MessageProcessor {
public:
    enum State { NotStarted = 0, Running = 1, StopRequested = 2, Ended = 3 };

    MessageProcessor();
    virtual ~MessageProcessor();
    MessageProcessor(const MessageProcessor&) = delete;
    MessageProcessor& operator=(const MessageProcessor&) = delete;

    // Creates the queue with the capacity "ProcessorQueueSize" of section
    // "Messages" (default 4000) of the application profile and starts the
    // hub's thread. A second call does nothing.
    void Start();
    // The same with an explicit capacity (tests, programs without a profile).
    void Start(int queueSize);
    // Asks the thread to end and joins it; messages still queued stay queued
    // until the destructor frees them. Safe to call more than once.
    void Stop();

    // 0 queued (the hub owns the block), 1 refused (the caller owns it).
    int Post(SonarMessage* message, int source, int value);
    int GetQueueCount() const;
    int GetState() const { return state_.load(); }
    int GetQueueSize() const { return queueSize_; }

    // Allowed from any thread, before or after Start. Registration order is
    // dispatch order. An observer may add or remove observers (itself or
    // others) from inside its call: a removed observer gets no further call,
    // an added one is called from the current pass on.
    void AddObserver(MessageObserver* observer);
    void RemoveObserver(MessageObserver* observer);

    // The running counter of the application's modules: the hub threads loop
    // while it is not 0. Without one, a hub runs until Stop.
    static void UseRunningCounter(const std::atomic<int>* counter);

    // The pause of an idle hub between idle calls (default 50 ms); set before
    // Start.
    void SetIdleInterval(std::uint32_t ms) { idleIntervalMs_ = ms > 0 ? ms : 1; }

protected:
    enum Pass { PassPreview, PassProcess, PassOnMessage };

    virtual void Run();
    virtual void Dispatch(SonarMessage* message, int source, int value);
    // Calls one pass of every observer in registration order; an observer
    // may remove itself from inside its call. The hub's thread only.
    void CallObservers(Pass pass, SonarMessage* message, int source, int value);

private:
    struct QueueHolder;
    void FreeQueued();
    // Dispatch under the observer lock, closing up the observers removed
    // during it once it is over.
    void DispatchGuarded(SonarMessage* message, int source, int value);
    template <typename Call>
    void ForEachObserver(Call&& call);

    int queueSize_ = 0;
    std::uint32_t idleIntervalMs_ = 50;
    std::atomic<int> state_{NotStarted};
    std::unique_ptr<QueueHolder> queue_;
    // Guarded by observerLock_. A removal during a dispatch leaves a null in
    // the slot (the walks skip it) and the list closes up once the dispatch
    // is over, so no walk ever holds on to a removed element.
    std::vector<MessageObserver*> observers_;
    int dispatchDepth_ = 0;
    bool removedDuringDispatch_ = false;
    std::recursive_mutex observerLock_;
    std::mutex startLock_;
    std::thread thread_;
};

} // namespace nerivade
