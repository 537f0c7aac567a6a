#include "core/MessageProcessor.h"

#include "core/CompactMessage.h"
#include "core/MessageDiagnostics.h"
#include "core/MessageObserver.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"


namespace nerivade {

namespace {

std::atomic<const std::atomic<int>*> g_runningCounter{nullptr};

constexpr int DefaultQueueSize = 4000;
constexpr int SpinPeeks = 8000; // about 20 microseconds

int ReadProcessorQueueSize()
{
    SettingsSection section;
    SettingsOpenSection(section, "Messages");
    const int size = SettingsReadInt(section, "ProcessorQueueSize", DefaultQueueSize);
    return size > 0 ? size : DefaultQueueSize;
}

} // namespace

struct MessageProcessor::QueueHolder {
    MessageQueue* queue = nullptr;
};

MessageProcessor::MessageProcessor() : queue_(std::make_unique<QueueHolder>()) {}

MessageProcessor::~MessageProcessor()
{
    Stop();
    FreeQueued();
    MessageQueueFree(queue_->queue);
    queue_->queue = nullptr;
}

void MessageProcessor::UseRunningCounter(const std::atomic<int>* counter)
{
    g_runningCounter.store(counter);
}

void MessageProcessor::Start()
{
    Start(ReadProcessorQueueSize());
}

void MessageProcessor::Start(int queueSize)
{
    std::lock_guard lock(startLock_);
    if (state_.load() != NotStarted)
        return;
    if (queueSize <= 0)
        queueSize = DefaultQueueSize;
    MessageQueue* queue = MessageQueueCreate(1, static_cast<std::uint32_t>(queueSize));
    if (!queue) {
        MessageDiagnostic("Message hub: no memory for a queue of %d entries\n", queueSize);
        return;
    }
    queueSize_ = queueSize;
    queue_->queue = queue;
    state_.store(Running);
    thread_ = std::thread([this] { Run(); });
}

void MessageProcessor::Stop()
{
    std::lock_guard lock(startLock_);
    int expected = Running;
    state_.compare_exchange_strong(expected, StopRequested);
    if (thread_.joinable())
        thread_.join();
}

int MessageProcessor::Post(SonarMessage* message, int source, int value)
{
    if (state_.load() != Running)
        return 1;
    return MessageQueuePut(queue_->queue, source, value, message) == kMessageQueuePut ? 0 : 1;
}

int MessageProcessor::GetQueueCount() const
{
    if (state_.load() == NotStarted)
        return 0;
    return static_cast<int>(MessageQueueCount(queue_->queue));
}

void MessageProcessor::AddObserver(MessageObserver* observer)
{
    std::lock_guard lock(observerLock_);
    observers_.push_back(observer);
}

void MessageProcessor::RemoveObserver(MessageObserver* observer)
{
    std::lock_guard lock(observerLock_);
    for (auto it = observers_.begin(); it != observers_.end(); ++it) {
        if (*it == observer) {
            observers_.erase(it);
            return;
        }
    }
}

void MessageProcessor::Run()
{
    MessageQueue* queue = queue_->queue;
    auto keepRunning = [this] {
        const std::atomic<int>* counter = g_runningCounter.load();
        if (counter && counter->load() == 0)
            return false;
        return state_.load() != StopRequested;
    };
    // The observer lock is taken per message, not across a burst, so that a
    // registration from another thread never waits on a long burst (or on an
    // observer that is waiting for that thread).
    std::uint32_t lastIdle = platform::clock::TickCount() - idleIntervalMs_;
    bool busy = false;
    while (keepRunning()) {
        if (MessageQueueEntry* entry = MessageQueuePeek(queue)) {
            auto* message = static_cast<SonarMessage*>(entry->data);
            int source = entry->source;
            int value = entry->value;
            {
                std::lock_guard lock(observerLock_);
                Dispatch(message, source, value);
            }
            MessageQueuePop(queue, 0);
            busy = true;
            continue;
        }
        if (busy) {
            // A stream seldom leaves the queue empty for long: look again for
            // a few microseconds before sleeping, so that a steady stream does
            // not pay a sleep and a wake-up per message. Once per burst only:
            // an idle hub sleeps at once. The idle call below stays due; the
            // wait returns at once when something came.
            busy = false;
            for (int i = 0; i < SpinPeeks && !MessageQueuePeek(queue); ++i) {
            }
        }
        std::uint32_t since = platform::clock::TickCount() - lastIdle;
        if (since >= idleIntervalMs_) {
            {
                std::lock_guard lock(observerLock_);
                Dispatch(nullptr, MessageSourceIdle, 0);
            }
            lastIdle = platform::clock::TickCount();
            since = 0;
        }
        // Wakes at once when a message arrives; an idle hub still gives an idle
        // call every 50 ms.
        MessageQueueWait(queue, idleIntervalMs_ - since);
    }
    state_.store(Ended);
}

void MessageProcessor::CallObservers(Pass pass, SonarMessage* message, int source, int value)
{
    // Takes the next element before calling, so an observer may remove
    // itself from inside its call.
    for (auto it = observers_.begin(); it != observers_.end();) {
        MessageObserver* observer = *it++;
        if (pass == PassPreview)
            observer->PreviewMessage(message, source, value);
        else if (pass == PassProcess)
            observer->ProcessMessage(message, source, value);
        else
            observer->OnMessage(message, source, value);
    }
}

void MessageProcessor::Dispatch(SonarMessage* message, int source, int value)
{
    CallObservers(PassPreview, message, source, value);
    if (message) {
        bool malformed = false;
        if (SonarMessage* full = SonarMessageNormalize(message, &malformed)) {
            SonarMessageFree(message);
            message = full;
        }
        if (malformed) {
            // A message that cannot be brought to its full form is skipped: no
            // observer may read past its end.
            SonarMessageFree(message);
            return;
        }
    }
    CallObservers(PassProcess, message, source, value);
    CallObservers(PassOnMessage, message, source, value);
    SonarMessageFree(message);
}

void MessageProcessor::FreeQueued()
{
    MessageQueue* queue = queue_->queue;
    while (MessageQueueEntry* entry = MessageQueuePeek(queue)) {
        SonarMessageFree(static_cast<SonarMessage*>(entry->data));
        MessageQueuePop(queue, 0);
    }
}

} // namespace nerivade
