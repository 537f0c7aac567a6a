#pragma once
// The eight display channel records, the display queue (200 records) that
// the views' timer empties, and the display processing that fills it. Every
// write of a record goes through LockRecord/UnlockRecord; reads for display
// use PeekRecord; the processing refreshes its copies by change count.

#include "subbottom/DisplayProcessingParameters.h"
#include "subbottom/DisplayRecord.h"

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace subbottom {

class SubBottomDisplayProcessor;

class DisplayParameterStore {
public:
    static constexpr int Channels = 8;
    static constexpr std::size_t QueueSize = 200;
    static constexpr int PlaybackWaits = 50;

    DisplayParameterStore();
    ~DisplayParameterStore();
    static DisplayParameterStore& Instance();

    // Loads the records once and makes the processor.
    void Start();
    void LoadSettings();
    void SaveSettings();
    int AddChannel();
    int GetChannelCount() const { return channelCount_.load(); }

    DisplayProcessingParameters& LockRecord(int channel);
    void UnlockRecord(int channel);
    const DisplayProcessingParameters& PeekRecord(int channel) const;
    // 1 when the copy was refreshed from the record.
    int CopyIfChanged(DisplayProcessingParameters& copy, int channel);
    // Changes record `channel` under the lock; `change` returns true when
    // it changed something, and the record is then marked changed.
    bool Modify(int channel, const std::function<bool(DisplayProcessingParameters&)>& change);

    // Queues a record without waiting; a full queue drops it, except during
    // playback, which waits up to 5 s so that played data is not lost.
    int PostDisplayRecord(std::unique_ptr<DisplayRecord> record);
    std::unique_ptr<DisplayRecord> TakeDisplayRecord();
    std::size_t GetQueueCount() const;

    SubBottomDisplayProcessor* Processor() const { return processor_.get(); }
    // Whether the program still runs (a full queue waits in playback only then).
    void SetRunningSource(std::function<bool()> running) { running_ = std::move(running); }

private:
    static int Index(int channel) { return channel >= 0 && channel < Channels ? channel : 0; }

    std::recursive_mutex lock_;
    std::array<DisplayProcessingParameters, Channels> records_{};
    std::atomic<int> flags_{0};
    std::atomic<int> channelCount_{0};
    mutable std::mutex queueLock_;
    std::deque<std::unique_ptr<DisplayRecord>> queue_;
    std::unique_ptr<SubBottomDisplayProcessor> processor_;
    std::function<bool()> running_;
};

} // namespace subbottom
