#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "display/BathyBinningParameters.h"
#include "display/BathyDisplayParameters.h"
#include "display/DisplayProcessingParameters.h"
#include "display/DisplayServices.h"

namespace nerivade {

struct MessageQueue;
class MessageProcessor;
class DisplayMessage;
class GeneralSettings;
class SystemConfiguration;
class VantuDisplaysDataProcessor;
struct BathyPointFrame;

// The store of the display channel records and the bathymetry display record,
// each group behind its own lock, and the display queues through which
// display processing hands lines and frames to the windows.
class DisplayParameterStore {
public:
    enum class BathyQueue { Interferometry = 0, Binning = 1, Uncertainty = 2, Seafloor = 3 };
    static constexpr int kChannels = 4;
    static constexpr std::uint32_t kLineQueueEntries = 100;
    static constexpr std::uint32_t kBathyQueueEntries = 4;

    DisplayParameterStore(GeneralSettings& general, SystemConfiguration& configuration);
    ~DisplayParameterStore();
    DisplayParameterStore(const DisplayParameterStore&) = delete;
    DisplayParameterStore& operator=(const DisplayParameterStore&) = delete;

    void SetServices(const DisplayServices& services) { services_ = services; }
    const DisplayServices& Services() const { return services_; }
    GeneralSettings& General() { return general_; }
    SystemConfiguration& Configuration() { return configuration_; }
    // The binning record: writers (dialogs, gate drags, the bathymetry
    // store) edit it under its lock, which raises its change counter; the
    // binning takes a copy under the same lock. Binning() is for the
    // settings load and save of the start-up thread only.
    BathyBinningParameters& Binning() { return binning_; }
    BathyBinningParameters GetBinning() const;
    template <class Edit>
    void EditBinning(Edit edit)
    {
        std::lock_guard<std::mutex> hold(binningLock_);
        edit(binning_);
        binning_.MarkChanged();
    }

    // Start-all step: loads unless loaded, creates the queues and the display
    // data processor, which registers on the data hub (when one is given).
    void Start(MessageProcessor* dataHub);
    // Stop-all step: deletes the display data processor.
    void Stop();
    void LoadAll();
    void SaveAll();

    void AddDisplay();
    int GetDisplayCount() const { return displayCount_; }

    // Enters the channel lock (re-entrant) and returns the record; an index
    // outside 0..3 gives channel 0.
    DisplayProcessingParameters& LockChannelParameters(int channel);
    void UnlockChannelParameters(int channel);
    DisplayProcessingParameters& GetChannelParameters(int channel);
    // 1 when the destination was stale and has been refreshed, else 0.
    int CopyChannelParametersIfChanged(DisplayProcessingParameters& destination, int channel);
    // Raise a record's change counter; the caller holds the channel lock.
    void MarkChannelChanged(DisplayProcessingParameters& record);

    BathyDisplayParameters& LockBathyDisplayParameters();
    void UnlockBathyDisplayParameters();
    int GetBathyDisplayParameters(BathyDisplayParameters& destination);

    // Puts a line into the display line queue; the queue owns it on true.
    // During playback a full queue is retried (75 ms, 50 tries in all);
    // a line that is not queued is deleted here.
    bool PostDisplayLine(DisplayMessage* line);
    // Puts a frame into its queue with the point count as the entry's value;
    // a refused frame is deleted here.
    bool PostBathyFrame(BathyQueue queue, int pointCount, BathyPointFrame* frame);
    int BathyQueueCount(BathyQueue queue) const;

    // The consumers' ends (the display window and the bathymetry displays).
    MessageQueue* LineQueue() const { return lineQueue_; }
    MessageQueue* GetBathyQueue(BathyQueue queue) const;
    // Deletes the frames still waiting in every bathymetry queue (for a
    // consumer that has stopped showing them).
    void DropBathyFrames();

    VantuDisplaysDataProcessor* Processor() const { return processor_.get(); }

private:
    int Index(int channel) const { return channel < 0 || channel >= kChannels ? 0 : channel; }
    void FreeQueues();

    GeneralSettings& general_;
    SystemConfiguration& configuration_;
    DisplayServices services_;
    std::array<DisplayProcessingParameters, kChannels> channels_;
    BathyDisplayParameters bathy_;
    BathyBinningParameters binning_;
    mutable std::mutex binningLock_;
    std::recursive_mutex channelLock_;
    std::mutex bathyLock_;
    MessageQueue* lineQueue_ = nullptr;
    std::array<MessageQueue*, 4> bathyQueues_{};
    int displayCount_ = 0;
    int stateFlags_ = 0;  // bit value 1: started; 2: records loaded
    MessageProcessor* dataHub_ = nullptr;
    std::unique_ptr<VantuDisplaysDataProcessor> processor_;
};

} // namespace nerivade
