#pragma once
// The ten live display records, the queue that carries finished display
// lines (SonarDataCacheElement blocks) from the display pipeline on the hub's
// thread to the displays manager on the user-interface thread, and the
// number of displays in use. One recursive lock guards the records: writers
// lock, change, MarkChanged, unlock; readers take copies.

#include "vantu/DisplayProcessingParameters.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace nerivade {
class MessageObserver;
struct MessageQueue;
}

namespace vantu {

struct SonarDataCacheElement;

class DisplayParameterStore {
public:
    static constexpr int RecordCount = 10;
    static constexpr int QueueCapacity = 200;
    enum Flags { Started = 1, Loaded = 2 };

    DisplayParameterStore() = default;
    // Frees the lines still queued.
    ~DisplayParameterStore();
    DisplayParameterStore(const DisplayParameterStore&) = delete;
    DisplayParameterStore& operator=(const DisplayParameterStore&) = delete;

    static DisplayParameterStore& Instance();

    // Makes the display pipeline at Start (the program's store makes the
    // hub's VantuDisplaysDataProcessor; others none unless given one).
    using PipelineFactory = std::function<std::unique_ptr<nerivade::MessageObserver>(DisplayParameterStore&)>;
    void SetPipelineFactory(PipelineFactory factory) { factory_ = std::move(factory); }

    // Once: loads unless loaded, makes the display queue, then the pipeline.
    void Start();
    // Deletes the pipeline (it leaves the hub first); the queue stays.
    void Stop();
    nerivade::MessageObserver* GetPipeline() const { return pipeline_.get(); }
    void LoadAll();
    // Only once loaded.
    void SaveAll();

    // Raises the display count while it is below ten.
    void AddDisplay();
    int GetDisplayCount() const { return displayCount_.load(); }
    // Tests that start the program more than once in one process: the next
    // start counts its displays from none, as a new process would.
    void ResetDisplayCountForTest() { displayCount_ = 0; }

    // The display queue (null before Start); one producer, one consumer.
    nerivade::MessageQueue* GetQueue() const { return queue_; }
    int GetQueueLength() const;
    // The oldest finished line, or null when none waits (the displays
    // manager's line source).
    std::unique_ptr<SonarDataCacheElement> TakeLine();

    // Enters the lock and gives record i (record 0 outside 0 … 9).
    DisplayProcessingParameters& LockChannelParameters(int i);
    void UnlockChannelParameters(int i);
    // A copy of record i taken under the lock.
    DisplayProcessingParameters GetChannelParameters(int i);
    // 1 and the copy refreshed when record i changed since the copy was
    // taken (change count or channel differ); 0 otherwise.
    int CopyChannelParametersIfChanged(DisplayProcessingParameters& copy, int i);
    int GetChannelChangeCount(int i);

    unsigned GetFlags() const { return flags_.load(); }

private:
    static int Index(int i) { return i >= 0 && i < RecordCount ? i : 0; }

    nerivade::MessageQueue* queue_ = nullptr;
    PipelineFactory factory_;
    std::unique_ptr<nerivade::MessageObserver> pipeline_;
    std::atomic<int> displayCount_{0};
    std::atomic<unsigned> flags_{0};
    std::recursive_mutex lock_;
    std::array<DisplayProcessingParameters, RecordCount> records_{};
};

} // namespace vantu
