#pragma once
// The queue of print lines and the one thread that works through it, shared by
// the printer output and image capture: both post PrinterMessages, and both
// threads look at their settings every pass, handle the next line and, when
// asked to end, drop whatever is still queued. The thread sleeps until a line
// arrives, Wake is called (a settings change) or it is asked to end; only
// while its poll step asks for it does it also look every 100 ms.
//
// The owner hands the thread its steps at Start and must call Stop before
// anything those steps use goes away.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace nerivade {

struct MessageQueue;
class PrinterMessage;

class PrintLineWorker {
public:
    // What the thread does: Begin once, Poll every pass before a line is
    // taken, Handle each line, End once the queue has been stopped. Poll
    // returns true while it has periodic work (the next pass then comes
    // within 100 ms even without a line or a wake).
    struct Steps {
        std::function<void()> begin;
        std::function<bool()> poll;
        std::function<void(PrinterMessage&)> handle;
        std::function<void()> end;
    };

    // Post's result when a non-blocking post met a full queue.
    static constexpr int kQueueFull = -2;

    explicit PrintLineWorker(std::uint32_t queueEntries);
    ~PrintLineWorker();
    PrintLineWorker(const PrintLineWorker&) = delete;
    PrintLineWorker& operator=(const PrintLineWorker&) = delete;

    // Once: runs loadSettings unless the settings are loaded, creates the
    // queue and starts the thread. Without a queue or a thread nothing runs
    // and posts are refused.
    void Start(const std::function<void()>& loadSettings, Steps steps);
    // Asks the thread to end, waits for it and drops what is left in the
    // queue. Clears the started and loaded flags; the worker is not started
    // again.
    void Stop();

    // Takes the message. Blocking: returns when the thread has handled or
    // dropped it. 0 when accepted; -1 (the message destroyed) when null,
    // without a queue or refused; kQueueFull when a non-blocking post found
    // the queue full.
    int Post(std::unique_ptr<PrinterMessage> message, bool blocking);
    // Takes the message, waiting while the queue is full (retrying every
    // 10 ms) but not for the thread to handle it: 0 when queued; -1 (the
    // message destroyed) when null, without a queue or once the worker stops.
    int PostWhenRoom(std::unique_ptr<PrinterMessage> message);

    // Has the thread look at its settings now (after a change counter was
    // raised). Any thread; nothing before Start.
    void Wake() const;

    bool IsStarted() const { return (flags_.load() & 1) != 0; }
    bool IsLoaded() const { return (flags_.load() & 2) != 0; }
    void MarkLoaded() { flags_ |= 2; }

private:
    void Run();
    void Drain();

    const std::uint32_t queueEntries_;
    std::atomic<std::uint32_t> flags_{0};  // bit 0 started, bit 1 settings loaded
    MessageQueue* queue_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    Steps steps_;
};

} // namespace nerivade
