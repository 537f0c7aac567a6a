#include "core/MessageQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace nerivade {

// Shared by a blocking put and the consumer: whichever lets go last frees it,
// so a put that stopped waiting never leaves the consumer a dangling slot.
struct MessageQueueCompletion {
    int32_t result = -1;
    bool done = false;  // guarded by the queue's completion mutex
    std::atomic<int> references{2};
};

namespace {

constexpr int32_t kMarkerLive = 1315;
constexpr int32_t kMarkerFreed = 1;
constexpr auto kFullRetry = std::chrono::milliseconds(100);

// Result slot of non-blocking puts; the consumer never writes through it.
int32_t g_dummyResult = -1;

void ReleaseCompletion(MessageQueueCompletion* c)
{
    if (c->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete c;
    }
}

}  // namespace

struct MessageQueue {
    uint32_t capacity = 0;
    int32_t marker = kMarkerLive;
    MessageQueueEntry* entries = nullptr;
    bool locked = false;
    int lockRequested = 0;

    // The consumer alone advances the read count, producers (under the lock,
    // or the one producer) the write count; release on publish, acquire on
    // read, so a lock-less queue is sound on weakly ordered machines too.
    // Each side keeps its own copy of the other's count to spare the shared
    // cache line.
    alignas(64) std::atomic<uint64_t> readCount{0};
    uint64_t cachedWriteCount = 0;  // consumer's
    alignas(64) std::atomic<uint64_t> writeCount{0};
    uint64_t cachedReadCount = 0;  // producers'
    std::mutex lock;

    // Data-available event: auto-reset, remembers one put. A put only takes
    // the mutex when a consumer is waiting.
    alignas(64) std::atomic<bool> signalled{false};
    std::atomic<int> eventWaiters{0};
    std::mutex eventMutex;
    std::condition_variable eventCv;

    // The optional wake hook, called under hookMutex so that removing it
    // waits for a call in progress.
    std::atomic<bool> hookInstalled{false};
    std::mutex hookMutex;
    MessageQueueWakeHook hook = nullptr;  // guarded by hookMutex
    void* hookContext = nullptr;          // guarded by hookMutex

    // Blocking puts wait here for room or for their entry to be popped.
    std::mutex completionMutex;
    std::condition_variable completionCv;
    bool stopping = false;      // guarded by completionMutex
    int blockingPutters = 0;    // guarded by completionMutex
};

namespace {

void SignalData(MessageQueue* q)
{
    // Only the put that sets the event needs to wake the consumer: while it
    // stays set, the consumer's next check of it finds it set.
    if (q->signalled.exchange(true, std::memory_order_seq_cst)) {
        return;
    }
    if (q->hookInstalled.load(std::memory_order_seq_cst)) {
        std::lock_guard<std::mutex> g(q->hookMutex);
        if (q->hook) {
            q->hook(q->hookContext);
        }
    }
    if (q->eventWaiters.load(std::memory_order_seq_cst) > 0) {
        { std::lock_guard<std::mutex> g(q->eventMutex); }
        q->eventCv.notify_one();
    }
}

// Sleeps up to the retry interval; false once the queue is stopping.
bool WaitForRoom(MessageQueue* q)
{
    std::unique_lock<std::mutex> g(q->completionMutex);
    return !q->completionCv.wait_for(g, kFullRetry, [q] { return q->stopping; });
}

enum class PutOutcome { Put, Full };

PutOutcome TryPut(MessageQueue* q, int32_t source, int32_t value, void* data,
                  MessageQueue* chained, int32_t chainedValue, MessageQueueCompletion* completion)
{
    std::unique_lock<std::mutex> g(q->lock, std::defer_lock);
    if (q->locked) {
        g.lock();
    }
    const uint64_t w = q->writeCount.load(std::memory_order_relaxed);
    if (w - q->cachedReadCount >= q->capacity) {
        q->cachedReadCount = q->readCount.load(std::memory_order_acquire);
        if (w - q->cachedReadCount >= q->capacity) {
            return PutOutcome::Full;
        }
    }
    MessageQueueEntry& e = q->entries[w % q->capacity];
    e.source = source;
    e.value = value;
    e.data = data;
    e.chainedQueue = chained;
    e.chainedValue = chainedValue;
    e.resultSlot = completion ? &completion->result : &g_dummyResult;
    e.completion = completion;
    q->writeCount.store(w + 1, std::memory_order_release);
    if (g.owns_lock()) {
        g.unlock();
    }
    SignalData(q);
    return PutOutcome::Put;
}

int PutNonBlocking(MessageQueue* q, int32_t source, int32_t value, void* data,
                   MessageQueue* chained, int32_t chainedValue)
{
    if (!q) {
        return kMessageQueueNull;
    }
    return TryPut(q, source, value, data, chained, chainedValue, nullptr) == PutOutcome::Put
               ? kMessageQueuePut
               : kMessageQueueFull;
}

}  // namespace

MessageQueue* MessageQueueCreate(int useLock, uint32_t capacity)
{
    MessageQueue* q = new (std::nothrow) MessageQueue;
    if (!q) {
        return nullptr;
    }
    q->entries = new (std::nothrow) MessageQueueEntry[capacity == 0 ? 1 : capacity];
    if (!q->entries) {
        delete q;
        return nullptr;
    }
    q->capacity = capacity;
    q->lockRequested = useLock;
    q->locked = useLock != 0;
    return q;
}

void MessageQueueWake(MessageQueue* queue)
{
    if (queue) {
        SignalData(queue);
    }
}

void MessageQueueSetWakeHook(MessageQueue* queue, MessageQueueWakeHook hook, void* context)
{
    if (!queue) {
        return;
    }
    std::lock_guard<std::mutex> g(queue->hookMutex);
    queue->hook = hook;
    queue->hookContext = hook ? context : nullptr;
    queue->hookInstalled.store(hook != nullptr, std::memory_order_seq_cst);
}

int MessageQueueArm(MessageQueue* queue)
{
    if (!queue) {
        return -1;
    }
    // Cleared before looking: a put that lands after the look finds the
    // event clear and calls the hook; one that landed before is seen here.
    queue->signalled.exchange(false, std::memory_order_seq_cst);
    return MessageQueueWait(queue, 0) == 1 ? 1 : 0;
}

void MessageQueueStop(MessageQueue* queue)
{
    if (!queue) {
        return;
    }
    {
        std::lock_guard<std::mutex> g(queue->completionMutex);
        queue->stopping = true;
    }
    queue->completionCv.notify_all();
}

void MessageQueueFree(MessageQueue* queue)
{
    if (!queue) {
        return;
    }
    {
        std::unique_lock<std::mutex> g(queue->completionMutex);
        queue->stopping = true;
        queue->completionCv.notify_all();
        queue->completionCv.wait(g, [queue] { return queue->blockingPutters == 0; });
    }
    // Blocking puts whose entries were never popped have let go of their
    // completions; the queue lets go of its share.
    const uint64_t w = queue->writeCount.load(std::memory_order_acquire);
    for (uint64_t n = queue->readCount.load(std::memory_order_acquire); n < w; ++n) {
        MessageQueueEntry& e = queue->entries[n % queue->capacity];
        if (e.completion) {
            ReleaseCompletion(e.completion);
        }
    }
    queue->marker = kMarkerFreed;
    delete[] queue->entries;
    delete queue;
}

int MessageQueuePut(MessageQueue* queue, int32_t source, int32_t value, void* data)
{
    return PutNonBlocking(queue, source, value, data, nullptr, 0);
}

int MessageQueuePutChained(MessageQueue* queue, int32_t source, int32_t value, void* data,
                           MessageQueue* chained, int32_t chainedValue)
{
    return PutNonBlocking(queue, source, value, data, chained, chainedValue);
}

int MessageQueuePostAndWait(MessageQueue* queue, int32_t source, int32_t value, void* data)
{
    if (!queue) {
        return kMessageQueueNull;
    }
    {
        std::lock_guard<std::mutex> g(queue->completionMutex);
        if (queue->stopping) {
            return kMessageQueueFull;
        }
        ++queue->blockingPutters;
    }
    auto leave = [queue](int result) {
        std::lock_guard<std::mutex> g(queue->completionMutex);
        if (--queue->blockingPutters == 0 && queue->stopping) {
            queue->completionCv.notify_all();  // MessageQueueFree may be waiting
        }
        return result;
    };

    auto* completion = new MessageQueueCompletion;
    while (TryPut(queue, source, value, data, nullptr, 0, completion) == PutOutcome::Full) {
        if (!WaitForRoom(queue)) {
            delete completion;  // never queued: nobody else holds it
            return leave(kMessageQueueFull);
        }
    }

    int32_t result = -1;
    {
        std::unique_lock<std::mutex> g(queue->completionMutex);
        queue->completionCv.wait(g, [&] { return completion->done || queue->stopping; });
        if (completion->done) {
            result = completion->result;
        }
    }
    ReleaseCompletion(completion);
    return leave(result);
}

MessageQueueEntry* MessageQueuePeek(MessageQueue* queue)
{
    if (!queue) {
        return nullptr;
    }
    const uint64_t r = queue->readCount.load(std::memory_order_relaxed);
    if (r >= queue->cachedWriteCount) {
        queue->cachedWriteCount = queue->writeCount.load(std::memory_order_acquire);
        if (r >= queue->cachedWriteCount) {
            return nullptr;
        }
    }
    return &queue->entries[r % queue->capacity];
}

void MessageQueuePop(MessageQueue* queue, int32_t result)
{
    MessageQueueEntry* head = MessageQueuePeek(queue);
    if (!head) {
        return;
    }
    // The slot may be refilled once the count moves: keep what is still needed.
    struct {
        MessageQueueCompletion* completion;
        int32_t* resultSlot;
        MessageQueue* chainedQueue;
        int32_t chainedValue;
        void* data;
    } const e{head->completion, head->resultSlot, head->chainedQueue, head->chainedValue, head->data};
    const uint64_t r = queue->readCount.load(std::memory_order_relaxed);
    queue->readCount.store(r + 1, std::memory_order_release);

    if (e.completion) {
        {
            std::lock_guard<std::mutex> g(queue->completionMutex);
            *e.resultSlot = result;
            e.completion->done = true;
        }
        queue->completionCv.notify_all();
        ReleaseCompletion(e.completion);
    }
    if (e.chainedQueue) {
        MessageQueuePut(e.chainedQueue, result, e.chainedValue, e.data);
    }
}

uint64_t MessageQueueCount(MessageQueue* queue)
{
    if (!queue) {
        return 0;
    }
    // Read count first: the write count read after it can only be larger.
    const uint64_t r = queue->readCount.load(std::memory_order_acquire);
    const uint64_t w = queue->writeCount.load(std::memory_order_acquire);
    return w - r;
}

int MessageQueueWait(MessageQueue* queue, uint32_t timeoutMs)
{
    if (!queue) {
        return -1;
    }
    const uint64_t w = queue->writeCount.load(std::memory_order_acquire);
    const uint64_t r = queue->readCount.load(std::memory_order_relaxed);
    if (w > r) {
        return 1;
    }
    if (r > w) {
        return -1;
    }
    if (timeoutMs == 0) {
        return 0;
    }
    std::unique_lock<std::mutex> g(queue->eventMutex);
    queue->eventWaiters.fetch_add(1, std::memory_order_seq_cst);
    const bool signalled = queue->eventCv.wait_for(g, std::chrono::milliseconds(timeoutMs), [queue] {
        return queue->signalled.exchange(false, std::memory_order_seq_cst);
    });
    queue->eventWaiters.fetch_sub(1, std::memory_order_relaxed);
    return signalled ? 1 : 0;
}

}  // namespace nerivade
