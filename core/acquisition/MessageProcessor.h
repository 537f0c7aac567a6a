#pragma once
// Vantu's message hub: the core hub (its thread, queue, observers and idle
// calls) with a ring of the last 32 dispatched headers, Vantu's own
// normalisation and, for the data hub, the quality-control Filter that drops
// data-link messages of the classes the Filter word does not select.

#include "core/MessageProcessor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vantu {

class MessageProcessor : public nerivade::MessageProcessor {
public:
    static constexpr int RingSize = 32;

    // One slot of the header ring. The first payload word is written only
    // when the payload has 4 bytes or more.
    struct HeaderRecord {
        std::int8_t source = 0;
        std::uint8_t channel = 0;
        std::uint8_t subsystem = 0;
        std::uint8_t commandType = 0;
        std::uint16_t messageType = 0;
        std::uint32_t firstWord = 0;
        std::uint32_t payloadBytes = 0;
    };

    // The Filter word and the change count it was copied at.
    struct FilterPair {
        std::uint32_t filter = 0;
        int changeCount = -1;
    };
    // Copies {Filter, count} into the pair when its count is stale: 1 copied.
    using FilterSource = std::function<int(FilterPair&)>;

    // The queue capacity when "Messages"/"ProcessorQueueSize" is missing.
    explicit MessageProcessor(int defaultQueueSize = 200);
    ~MessageProcessor() override;

    // Once: the capacity from "Messages"/"ProcessorQueueSize" of the
    // application profile, then the hub's thread.
    void Start();
    using nerivade::MessageProcessor::Start;

    // Where the Filter comes from; none (the default) filters nothing.
    void SetFilterSource(FilterSource source) { filterSource_ = std::move(source); }

    // Whether a data-link message of this command and message type passes
    // the Filter word.
    static bool FilterPasses(std::uint32_t filter, int commandType, int messageType);

    // The ring and the index of the slot written next.
    std::array<HeaderRecord, RingSize> GetRecentHeaders(int* nextIndex = nullptr) const;

    // Runs the three passes with normalisation and the Filter. Public for
    // the producers that hand messages over on the hub's own thread.
    void Dispatch(nerivade::SonarMessage* message, int source, int value) override;

private:
    void Record(const nerivade::SonarMessage* message, int source);

    int defaultQueueSize_;
    FilterSource filterSource_;
    FilterPair filter_;
    mutable std::mutex ringLock_;
    std::array<HeaderRecord, RingSize> ring_{};
    int ringIndex_ = 0;
};

} // namespace vantu
