/*
 * Takes each message through the preview pass, the header ring, normalisation, the Filter and the
 * last two observer passes. Dispatch owns the message and frees it on each path, so observers can
 * use the pointer only during their call. The ring has its own lock for readers on other threads.
 */
#include "core/acquisition/MessageProcessor.h"

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "core/acquisition/SonarMessageNormalize.h"

namespace vantu {

using namespace nerivade;

MessageProcessor::MessageProcessor(int defaultQueueSize) : defaultQueueSize_(defaultQueueSize) {}

MessageProcessor::~MessageProcessor()
{
    // The thread calls Dispatch, which belongs to this class: end it first.
    Stop();
}

void MessageProcessor::Start()
{
    SettingsSection section;
    SettingsOpenSection(section, "Messages");
    const int size = SettingsReadInt(section, "ProcessorQueueSize", defaultQueueSize_);
    // A stored size of 0 or less falls back to the default.
    nerivade::MessageProcessor::Start(size > 0 ? size : defaultQueueSize_);
}

bool MessageProcessor::FilterPasses(std::uint32_t filter, int commandType, int messageType)
{
    if (filter == 0)
        return true;
    // Command type 4 is class bit 2, type 5 is bit 4, and the rest are bit 1.
    const std::uint32_t cls = commandType == 4 ? 2u : commandType == 5 ? 4u : 1u;
    if (filter & cls)
        return true;
    // Bit 4 also admits class 1 messages other than sonar data: with filter 4 and command type 0,
    // only sonar data is refused.
    return cls == 1 && messageType != MessageTypeSonarData && (filter & 4u) != 0;
}

std::array<MessageProcessor::HeaderRecord, MessageProcessor::RingSize>
MessageProcessor::GetRecentHeaders(int* nextIndex) const
{
    std::lock_guard lock(ringLock_);
    if (nextIndex)
        *nextIndex = ringIndex_;
    return ring_;
}

void MessageProcessor::Record(const SonarMessage* message, int source)
{
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    auto payload = SonarMessagePayload(message);
    std::lock_guard lock(ringLock_);
    HeaderRecord& r = ring_[static_cast<std::size_t>(ringIndex_)];
    r.source = static_cast<std::int8_t>(source);
    r.channel = h.channel;
    r.subsystem = h.subsystem;
    r.commandType = h.commandType;
    r.messageType = h.messageType;
    if (payload.size() >= 4)
        r.firstWord = LeRead32(payload, 0);
    r.payloadBytes = h.payloadBytes;
    // Slot 31 is followed by slot 0, so the index also marks the oldest entry once the ring is
    // full.
    ringIndex_ = (ringIndex_ + 1) % RingSize;
}

void MessageProcessor::Dispatch(SonarMessage* message, int source, int value)
{
    if (message && filterSource_)
        filterSource_(filter_);
    // Preview observers and the ring also see messages that are dropped further down.
    CallObservers(PassPreview, message, source, value);
    if (message) {
        Record(message, source);
        bool malformed = false;
        // A non-null result replaces the message, so the old one is freed before the pointer is
        // switched.
        if (SonarMessage* full = SonarMessageNormalize(message, &malformed)) {
            SonarMessageFree(message);
            message = full;
        }
        if (malformed) {
            SonarMessageFree(message);
            return;
        }
        if (filterSource_ && source == MessageSourceDataLink
            && !FilterPasses(filter_.filter, SonarMessageCommandType(message), SonarMessageType(message))) {
            SonarMessageFree(message);
            return;
        }
    }
    CallObservers(PassProcess, message, source, value);
    CallObservers(PassOnMessage, message, source, value);
    SonarMessageFree(message);
}

} // namespace vantu
