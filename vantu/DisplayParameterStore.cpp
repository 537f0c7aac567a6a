/*
 * Keeps the display records under one lock and passes finished lines on through a queue. Start
 * prepares the records, then the queue, then the pipeline, whose factory is handed this store;
 * TakeLine gives the lines out one by one and their ownership with them.
 */
#include "vantu/DisplayParameterStore.h"

#include "core/MessageObserver.h"
#include "core/MessageQueue.h"
#include "display/waterfall/SonarDataCache.h"

namespace vantu {

DisplayParameterStore::~DisplayParameterStore()
{
    // The pipeline goes first, so that it no longer exists while the queue is emptied and freed.
    Stop();
    if (!queue_)
        return;
    while (nerivade::MessageQueueEntry* e = nerivade::MessageQueuePeek(queue_)) {
        delete static_cast<SonarDataCacheElement*>(e->data);
        nerivade::MessageQueuePop(queue_, 0);
    }
    nerivade::MessageQueueFree(queue_);
}


void DisplayParameterStore::Start()
{
    // fetch_or returns the flags as they were, so only the first caller goes on. Stop does not
    // clear the bit.
    if (flags_.fetch_or(Started) & Started)
        return;
    if (!(flags_.load() & Loaded))
        LoadAll();
    queue_ = nerivade::MessageQueueCreate(0, QueueCapacity);
    if (factory_)
        pipeline_ = factory_(*this);
}

void DisplayParameterStore::Stop()
{
    pipeline_.reset();
}

void DisplayParameterStore::LoadAll()
{
    flags_.fetch_or(Loaded);
    std::lock_guard l(lock_);
    for (int i = 0; i < RecordCount; ++i)
        records_[i].Load(i);
}

void DisplayParameterStore::SaveAll()
{
    if (!(flags_.load() & Loaded))
        return;
    std::lock_guard l(lock_);
    for (int i = 0; i < RecordCount; ++i)
        records_[i].Save(i);
}

void DisplayParameterStore::AddDisplay()
{
    int n = displayCount_.load();
    // A failed exchange reloads n and the limit is tested again: of two threads that both read 9,
    // one makes it 10 and the other stops.
    while (n < RecordCount && !displayCount_.compare_exchange_weak(n, n + 1)) {
    }
}

std::unique_ptr<SonarDataCacheElement> DisplayParameterStore::TakeLine()
{
    while (nerivade::MessageQueueEntry* e = nerivade::MessageQueuePeek(queue_)) {
        std::unique_ptr<SonarDataCacheElement> line;
        if (e->source == 0)
            line.reset(static_cast<SonarDataCacheElement*>(e->data));
        nerivade::MessageQueuePop(queue_, 0);
        if (line)
            return line;
    }
    return nullptr;
}

int DisplayParameterStore::GetQueueLength() const
{
    return static_cast<int>(nerivade::MessageQueueCount(queue_));
}

// Returns with the lock held, so the same thread must call UnlockChannelParameters once for each
// call.
DisplayProcessingParameters& DisplayParameterStore::LockChannelParameters(int i)
{
    lock_.lock();
    return records_[Index(i)];
}

void DisplayParameterStore::UnlockChannelParameters(int) { lock_.unlock(); }

DisplayProcessingParameters DisplayParameterStore::GetChannelParameters(int i)
{
    std::lock_guard l(lock_);
    return records_[Index(i)];
}

int DisplayParameterStore::CopyChannelParametersIfChanged(DisplayProcessingParameters& copy, int i)
{
    std::lock_guard l(lock_);
    DisplayProcessingParameters& r = records_[Index(i)];
    r.RefreshChangeCount();
    // The channel is compared too, because two different records can have equal change counts.
    if (copy.ChangeCount == r.ChangeCount && copy.Channel == r.Channel)
        return 0;
    copy = r;
    return 1;
}

int DisplayParameterStore::GetChannelChangeCount(int i)
{
    // An index outside the range gives 0 here, not the count of record 0.
    if (i < 0 || i >= RecordCount)
        return 0;
    std::lock_guard l(lock_);
    return records_[i].ChangeCount;
}

} // namespace vantu
