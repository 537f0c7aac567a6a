/*
 * Runs one thread that takes print lines off a queue and passes them to the owner's steps. A post
 * hands the message over; the thread polls the settings first, then handles the line, destroys it
 * and pops its entry. Posts are refused until Start has made the queue, and Stop joins the thread,
 * so the steps no longer run once it returns. The flags are atomic because posting threads read
 * them too.
 */
#include "recording/PrintLineWorker.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "core/MessageQueue.h"
#include "recording/PrinterMessage.h"
#include "recording/PrinterParameters.h"

namespace nerivade {

namespace {

// The pass period while the poll step has periodic work.
constexpr std::uint32_t kPollMs = 100;
// Otherwise a line, a wake or the stop ends the wait.
constexpr std::uint32_t kUntilWoken = 0xFFFFFFFFu;

} // namespace

PrintLineWorker::PrintLineWorker(std::uint32_t queueEntries) : queueEntries_(queueEntries) {}

PrintLineWorker::~PrintLineWorker()
{
    Stop();
    Drain();
    MessageQueueFree(queue_);
}

void PrintLineWorker::Start(const std::function<void()>& loadSettings, Steps steps)
{
    if (flags_.load() & 1)
        return;
    flags_ |= 1;
    if (!(flags_.load() & 2) && loadSettings)
        loadSettings();
    // The thread reads steps_ and queue_ without a lock, so both must be set before it is created.
    steps_ = std::move(steps);
    queue_ = MessageQueueCreate(1, queueEntries_);
    if (!queue_)
        return;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Without a queue Post refuses at once; a blocking poster would otherwise wait for a
        // thread that does not exist.
        MessageQueueFree(queue_);
        queue_ = nullptr;
    }
}

void PrintLineWorker::Stop()
{
    if (!(flags_.load() & 1))
        return;
    // Set before the wake, so that a thread woken from an endless wait sees it and leaves its
    // loop.
    stop_ = true;
    flags_ &= ~3u;
    Wake();
    if (thread_.joinable())
        thread_.join();
    Drain();
}

int PrintLineWorker::Post(std::unique_ptr<PrinterMessage> message, bool blocking)
{
    if (!message || !queue_)
        return -1;
    PrinterMessage* raw = message.release();
    if (!blocking) {
        if (MessageQueuePut(queue_, 0, 0, raw) == kMessageQueuePut)
            return 0;
        delete raw;
        return kQueueFull;
    }
    const int result = MessageQueuePostAndWait(queue_, 0, 0, raw);
    if (result == kMessageQueueFull || result == kMessageQueueNull) {
        // Never queued (the thread has ended): the message is still ours.
        if (result == kMessageQueueFull)
            delete raw;
        return -1;
    }
    return result < 0 ? -1 : 0;
}

int PrintLineWorker::PostWhenRoom(std::unique_ptr<PrinterMessage> message)
{
    if (!message || !queue_)
        return -1;
    for (;;) {
        if (stop_.load() || !(flags_.load() & 1))
            return -1;
        const int put = MessageQueuePut(queue_, 0, 0, message.get());
        if (put == kMessageQueuePut) {
            // The thread may already have destroyed the message; release only forgets the pointer
            // and does not touch it.
            message.release();
            return 0;
        }
        if (put != kMessageQueueFull)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PrintLineWorker::Wake() const
{
    MessageQueueWake(queue_);
}

void PrinterParameters::Waker::Notify() const
{
    if (worker)
        worker->Wake();
}

void PrintLineWorker::Drain()
{
    while (MessageQueueEntry* entry = MessageQueuePeek(queue_)) {
        delete static_cast<PrinterMessage*>(entry->data);
        MessageQueuePop(queue_, 0);
    }
}

void PrintLineWorker::Run()
{
    if (steps_.begin)
        steps_.begin();
    // True at first, so that settings marked before the thread ran are polled within 100 ms,
    // without a wake.
    bool periodic = true;
    while (!stop_.load()) {
        const int arrived = MessageQueueWait(queue_, periodic ? kPollMs : kUntilWoken);
        periodic = steps_.poll && steps_.poll();
        if (arrived != 1)
            continue;
        MessageQueueEntry* entry = MessageQueuePeek(queue_);
        if (!entry)
            continue;
        // Popped only once handled: a blocking poster waits for the line's end.
        std::unique_ptr<PrinterMessage> message(static_cast<PrinterMessage*>(entry->data));
        if (message && steps_.handle)
            steps_.handle(*message);
        // Destroyed before the pop, which lets a blocking poster go on.
        message.reset();
        MessageQueuePop(queue_, 0);
    }
    // Whatever is still coming in is dropped; later blocking posts return at once.
    while (MessageQueueWait(queue_, 10) == 1)
        Drain();
    MessageQueueStop(queue_);
    if (steps_.end)
        steps_.end();
}

} // namespace nerivade
