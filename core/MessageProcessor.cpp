#include "core/MessageProcessor.h"

#include "core/CompactMessage.h"
#include "core/MessageDiagnostics.h"
#include "core/MessageObserver.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"

#include <algorithm>


namespace nerivade {

namespace {

std::atomic<const std::atomic<int>*> g_runningCounter{nullptr};

constexpr int DefaultQueueSize = 4000;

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
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it == observers_.end() || !observer)
        return;
    if (dispatchDepth_ > 0) {
        // Called from inside a dispatch (only the hub's thread can get the
        // lock then): the walk in progress goes on by index past the slot.
        *it = nullptr;
        removedDuringDispatch_ = true;
    } else {
        observers_.erase(it);
    }
}

template <typename Call>
void MessageProcessor::ForEachObserver(Call&& call)
{
    // By index, reading the size on every step: an observer added during the
    // walk is reached, a removed one is a null slot, and growth of the list
    // moves nothing the walk holds.
    for (std::size_t i = 0; i < observers_.size(); ++i) {
        if (MessageObserver* observer = observers_[i])
            call(observer);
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
    // The observer lock is taken per message (by DispatchGuarded), not across
    // a burst, so that a registration from another thread never waits on a
    // long burst (or on an observer that is waiting for that thread).
    std::uint32_t lastIdle = platform::clock::TickCount() - idleIntervalMs_;
    while (keepRunning()) {
        if (MessageQueueEntry* entry = MessageQueuePeek(queue)) {
            auto* message = static_cast<SonarMessage*>(entry->data);
            int source = entry->source;
            int value = entry->value;
            DispatchGuarded(message, source, value);
            MessageQueuePop(queue, 0);
            continue;
        }
        std::uint32_t since = platform::clock::TickCount() - lastIdle;
        if (since >= idleIntervalMs_) {
            DispatchGuarded(nullptr, MessageSourceIdle, 0);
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
    ForEachObserver([&](MessageObserver* o) {
        if (pass == PassPreview)
            o->PreviewMessage(message, source, value);
        else if (pass == PassProcess)
            o->ProcessMessage(message, source, value);
        else
            o->OnMessage(message, source, value);
    });
}

void MessageProcessor::DispatchGuarded(SonarMessage* message, int source, int value)
{
    std::lock_guard lock(observerLock_);
    ++dispatchDepth_;
    Dispatch(message, source, value);
    if (--dispatchDepth_ == 0 && removedDuringDispatch_) {
        removedDuringDispatch_ = false;
        observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
    }
}

void MessageProcessor::Dispatch(SonarMessage* message, int source, int value)
{
    CallObservers(PassPreview, message, source, value);
    bool skip = false;
    if (message) {
        bool malformed = false;
        if (SonarMessage* full = SonarMessageNormalize(message, &malformed)) {
            SonarMessageFree(message);
            message = full;
        }
        // A message that cannot be brought to its full form is skipped: no
        // observer may read past its end.
        skip = malformed;
    }
    if (!skip) {
        CallObservers(PassProcess, message, source, value);
        CallObservers(PassOnMessage, message, source, value);
    }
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
