/*
 * Keeps the channel records behind one recursive lock and the display queue behind a second. Start
 * loads the records and then builds the processor on this store. A writer raises a record's change
 * count, and CopyIfChanged compares counts to tell whether a copy is stale. Marking and comparing
 * call GeneralSettings, which has its own lock, so the lock order is store first, settings second.
 */
#include "subbottom/DisplayParameterStore.h"

#include "subbottom/ModuleSeams.h"
#include "subbottom/SubBottomDisplayProcessor.h"

#include <chrono>
#include <thread>

namespace subbottom {

namespace {

enum { Started = 1, Loaded = 2 };

} // namespace

DisplayParameterStore::DisplayParameterStore()
{
    for (int i = 0; i < Channels; ++i) {
        records_[static_cast<std::size_t>(i)].Channel = -1;
        records_[static_cast<std::size_t>(i)].ChangeCount = 0;
    }
}

// Defined here because destroying the unique_ptr needs the full processor type, which the header
// only forward-declares.
DisplayParameterStore::~DisplayParameterStore() = default;

DisplayParameterStore& DisplayParameterStore::Instance()
{
    static DisplayParameterStore store;
    return store;
}

void DisplayParameterStore::Start()
{
    // fetch_or returns the old bits, so of several callers just one goes on to build the
    // processor.
    if (flags_.fetch_or(Started) & Started)
        return;
    if (!(flags_.load() & Loaded))
        LoadSettings();
    processor_ = std::make_unique<SubBottomDisplayProcessor>(*this);
}

void DisplayParameterStore::LoadSettings()
{
    std::lock_guard hold(lock_);
    for (int i = 0; i < Channels; ++i)
        records_[static_cast<std::size_t>(i)].Load(i);
    flags_ |= Loaded;
}

void DisplayParameterStore::SaveSettings()
{
    if (!(flags_.load() & Loaded))
        return;
    std::lock_guard hold(lock_);
    for (int i = 0; i < Channels; ++i)
        records_[static_cast<std::size_t>(i)].Save(i);
}

int DisplayParameterStore::AddChannel()
{
    int count = channelCount_.load();
    // A failed exchange reloads count, so the limit is tested again. The first call returns 1;
    // once 8 is reached, further calls still return 8.
    while (count < Channels && !channelCount_.compare_exchange_weak(count, count + 1)) {
    }
    return channelCount_.load();
}

DisplayProcessingParameters& DisplayParameterStore::LockRecord(int channel)
{
    lock_.lock();
    return records_[static_cast<std::size_t>(Index(channel))];
}

// One lock covers all records, so the channel is ignored. The thread that called LockRecord has to
// call this.
void DisplayParameterStore::UnlockRecord(int) { lock_.unlock(); }

const DisplayProcessingParameters& DisplayParameterStore::PeekRecord(int channel) const
{
    return records_[static_cast<std::size_t>(Index(channel))];
}

int DisplayParameterStore::CopyIfChanged(DisplayProcessingParameters& copy, int channel)
{
    std::lock_guard hold(lock_);
    DisplayProcessingParameters& r = records_[static_cast<std::size_t>(Index(channel))];
    r.RefreshChangeCount();
    // Channel is compared too, because two records can have equal counts.
    if (r.ChangeCount == copy.ChangeCount && r.Channel == copy.Channel)
        return 0;
    copy = r;
    return 1;
}

bool DisplayParameterStore::Modify(int channel, const std::function<bool(DisplayProcessingParameters&)>& change)
{
    std::lock_guard hold(lock_);
    DisplayProcessingParameters& r = records_[static_cast<std::size_t>(Index(channel))];
    if (!change(r))
        return false;
    r.MarkChanged();
    return true;
}

int DisplayParameterStore::PostDisplayRecord(std::unique_ptr<DisplayRecord> record)
{
    for (int attempt = 0;; ++attempt) {
        {
            std::lock_guard hold(queueLock_);
            if (queue_.size() < QueueSize) {
                queue_.push_back(std::move(record));
                return 1;
            }
        }
        const bool running = !running_ || running_();
        if (attempt >= PlaybackWaits || !running || !Storage().IsPlaybackRunning())
            return 0;
        // Sleeps with queueLock_ released, so that TakeDisplayRecord can make room.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::unique_ptr<DisplayRecord> DisplayParameterStore::TakeDisplayRecord()
{
    std::lock_guard hold(queueLock_);
    if (queue_.empty())
        return nullptr;
    std::unique_ptr<DisplayRecord> r = std::move(queue_.front());
    queue_.pop_front();
    return r;
}

std::size_t DisplayParameterStore::GetQueueCount() const
{
    std::lock_guard hold(queueLock_);
    return queue_.size();
}

} // namespace subbottom
