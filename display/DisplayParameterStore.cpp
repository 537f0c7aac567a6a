/*
 * Holds the parameters the displays share and the queues that carry finished lines and bathymetry
 * frames to them. Start loads the settings if needed, creates the queues and then the processor;
 * the destructor stops the processor before it frees the queues. Channel records, bathymetry
 * display parameters and binning each have their own lock. A successful post gives the payload to
 * the queue, a failed one deletes it.
 */
#include "display/DisplayParameterStore.h"

#include "core/MessageQueue.h"
#include "display/BathyPointFrame.h"
#include "display/DisplayMessage.h"
#include "display/GeneralSettings.h"
#include "display/VantuDisplaysDataProcessor.h"

namespace nerivade {

DisplayParameterStore::DisplayParameterStore(GeneralSettings& general, SystemConfiguration& configuration)
    : general_(general), configuration_(configuration) {}

DisplayParameterStore::~DisplayParameterStore() {
    // The processor was given this store, so it must be gone before the queues it can reach are
    // freed.
    Stop();
    FreeQueues();
}

void DisplayParameterStore::FreeQueues() {
    // Nobody consumes any more: what is still queued belongs to us.
    if (lineQueue_ != nullptr) {
        while (MessageQueueEntry* e = MessageQueuePeek(lineQueue_)) {
            // Queue entries carry untyped pointers, so the cast must name the type that was
            // posted. The pointer is read from the entry, so the pop comes afterwards.
            delete static_cast<DisplayMessage*>(e->data);
            MessageQueuePop(lineQueue_, 0);
        }
        MessageQueueFree(lineQueue_);
        lineQueue_ = nullptr;
    }
    DropBathyFrames();
    for (MessageQueue*& q : bathyQueues_) {
        if (q != nullptr) {
            MessageQueueFree(q);
            q = nullptr;
        }
    }
}

void DisplayParameterStore::DropBathyFrames() {
    for (MessageQueue* q : bathyQueues_) {
        if (q == nullptr) {
            continue;
        }
        while (MessageQueueEntry* e = MessageQueuePeek(q)) {
            delete static_cast<BathyPointFrame*>(e->data);
            MessageQueuePop(q, 0);
        }
    }
}

void DisplayParameterStore::Start(MessageProcessor* dataHub) {
    // Bit value 1 means started and 2 means loaded. A repeated Start returns here, so the queues
    // are not created twice.
    if (stateFlags_ & 1) {
        return;
    }
    stateFlags_ |= 1;
    if ((stateFlags_ & 2) == 0) {
        LoadAll();
    }
    // Only the data hub's thread puts into these queues: no lock needed.
    lineQueue_ = MessageQueueCreate(0, kLineQueueEntries);
    for (MessageQueue*& q : bathyQueues_) {
        q = MessageQueueCreate(0, kBathyQueueEntries);
    }
    dataHub_ = dataHub;
    // Created last, so that it gets a store whose queues and parameters already exist.
    processor_ = std::make_unique<VantuDisplaysDataProcessor>(*this, dataHub);
}

void DisplayParameterStore::Stop() {
    processor_.reset();
}

void DisplayParameterStore::LoadAll() {
    stateFlags_ |= 2;
    const int type = services_.host != nullptr ? services_.host->SystemType() : 0;
    std::lock_guard<std::recursive_mutex> hold(channelLock_);
    for (int i = 0; i < kChannels; ++i) {
        channels_[i].Load(i, type);
    }
    // Must follow the loop: channel 3 takes over channel 2's setting, whatever it loaded itself.
    channels_[3].TrackEnable = channels_[2].TrackEnable;
    // Taken after the channel lock, as in SaveAll; code that needs both must keep this order or
    // risk a deadlock.
    std::lock_guard<std::mutex> holdBathy(bathyLock_);
    bathy_.Load();
}

void DisplayParameterStore::SaveAll() {
    // Saving before a load would overwrite the stored settings with defaults.
    if ((stateFlags_ & 2) == 0) {
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(channelLock_);
    for (int i = 0; i < kChannels; ++i) {
        channels_[i].Save(i);
    }
    std::lock_guard<std::mutex> holdBathy(bathyLock_);
    bathy_.Save();
}

void DisplayParameterStore::AddDisplay() {
    if (displayCount_ < kChannels) {
        ++displayCount_;
    }
}

// The reference may be used until the matching unlock. One recursive lock covers all channels, so
// a thread may nest calls, but each lock needs its own unlock.
DisplayProcessingParameters& DisplayParameterStore::LockChannelParameters(int channel) {
    channelLock_.lock();
    return channels_[Index(channel)];
}

void DisplayParameterStore::UnlockChannelParameters(int /*channel*/) {
    channelLock_.unlock();
}

// Takes no lock, so a caller that shares the record with other threads has to hold the channel
// lock itself.
DisplayProcessingParameters& DisplayParameterStore::GetChannelParameters(int channel) {
    return channels_[Index(channel)];
}

int DisplayParameterStore::CopyChannelParametersIfChanged(DisplayProcessingParameters& destination, int channel) {
    std::lock_guard<std::recursive_mutex> hold(channelLock_);
    DisplayProcessingParameters& record = channels_[Index(channel)];
    const std::int32_t count = record.RefreshChangeCount(general_.GetChangeCount());
    // The channel is compared as well, because records of two channels can have equal counts and a
    // destination last filled from another channel must still be replaced.
    if (count == destination.ChangeCount && destination.Channel == record.Channel) {
        return 0;
    }
    destination = record;  // the pending half-line is never copied
    return 1;
}

void DisplayParameterStore::MarkChannelChanged(DisplayProcessingParameters& record) {
    record.MarkChanged(general_.GetChangeCount());
}

// This mutex is not recursive: calling GetBathyDisplayParameters before the unlock would block the
// same thread.
BathyDisplayParameters& DisplayParameterStore::LockBathyDisplayParameters() {
    bathyLock_.lock();
    return bathy_;
}

void DisplayParameterStore::UnlockBathyDisplayParameters() {
    bathyLock_.unlock();
}

int DisplayParameterStore::GetBathyDisplayParameters(BathyDisplayParameters& destination) {
    std::lock_guard<std::mutex> hold(bathyLock_);
    destination = bathy_;
    return 1;
}

bool DisplayParameterStore::PostDisplayLine(DisplayMessage* line) {
    if (line == nullptr) {
        return false;
    }
    // At most 50 attempts with 49 pauses of 75 ms, about 3.7 s in all. The playback state is read
    // again each round, so the wait ends early when playback or the workers stop.
    for (int tries = 1;; ++tries) {
        if (MessageQueuePut(lineQueue_, 0, 0, line) == kMessageQueuePut) {
            return true;
        }
        // Playback waits for the display rather than dropping lines; live
        // data never waits.
        const DisplayHost* host = services_.host;
        const bool playing = lineQueue_ != nullptr && host != nullptr && host->PlaybackStatus() == 1 &&
                             host->WorkersRunning();
        if (!playing || tries >= 50) {
            break;
        }
        services_.host->SleepMs(75);
    }
    // The line is gone on failure as well, so the caller must not touch it after the call.
    delete line;
    return false;
}

MessageQueue* DisplayParameterStore::GetBathyQueue(BathyQueue queue) const {
    const int i = static_cast<int>(queue);
    return i >= 0 && i < 4 ? bathyQueues_[i] : nullptr;
}

// Takes ownership of the frame like PostDisplayLine, but tries only once and never waits.
bool DisplayParameterStore::PostBathyFrame(BathyQueue queue, int pointCount, BathyPointFrame* frame) {
    if (frame != nullptr && MessageQueuePut(GetBathyQueue(queue), 0, pointCount, frame) == kMessageQueuePut) {
        return true;
    }
    delete frame;
    return false;
}

int DisplayParameterStore::BathyQueueCount(BathyQueue queue) const {
    return static_cast<int>(MessageQueueCount(GetBathyQueue(queue)));
}

BathyBinningParameters DisplayParameterStore::GetBinning() const
{
    // The copy is made under the lock, so the caller gets a consistent set of values.
    std::lock_guard<std::mutex> hold(binningLock_);
    return binning_;
}

} // namespace nerivade
