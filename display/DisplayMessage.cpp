/*
 * Creates, copies and destroys display lines, with both byte buffers sized to the sample count on
 * construction. Every constructor and the destructor bump a counter, so created minus deleted is
 * the number of lines alive.
 */
#include "display/DisplayMessage.h"

#include <utility>

namespace nerivade {

std::atomic<std::int64_t> DisplayMessage::created_{0};
std::atomic<std::int64_t> DisplayMessage::deleted_{0};

// A negative count gives an empty line. The buffers use the corrected member, which is declared
// before them and so initialised first.
DisplayMessage::DisplayMessage(int count)
    : sampleCount(count < 0 ? 0 : count),
      displayBytes(static_cast<std::size_t>(sampleCount)),
      rawDisplayBytes(static_cast<std::size_t>(sampleCount)) {
    created_.fetch_add(1, std::memory_order_relaxed);
}

DisplayMessage::DisplayMessage(std::vector<std::uint8_t> display, std::vector<std::uint8_t> raw)
    : sampleCount(static_cast<std::int32_t>(display.size())),
      displayBytes(std::move(display)),
      rawDisplayBytes(std::move(raw)) {
    // A shorter raw buffer is padded with zeros and a longer one is cut.
    rawDisplayBytes.resize(displayBytes.size());
    created_.fetch_add(1, std::memory_order_relaxed);
}

// Written out so that copies are counted too; a new field must be added to this list or copies
// lose it.
DisplayMessage::DisplayMessage(const DisplayMessage& other)
    : source(other.source), altitude(other.altitude), header(other.header),
      sampleCount(other.sampleCount), displayChannel(other.displayChannel),
      startSample(other.startSample), bottomSample(other.bottomSample),
      trackWindowStart(other.trackWindowStart), trackWindowEnd(other.trackWindowEnd),
      heaveSamples(other.heaveSamples), bottomLevel(other.bottomLevel),
      displayScale(other.displayScale), startFrequency(other.startFrequency),
      endFrequency(other.endFrequency), mark(other.mark),
      displayBytes(other.displayBytes), rawDisplayBytes(other.rawDisplayBytes) {
    created_.fetch_add(1, std::memory_order_relaxed);
}

DisplayMessage::~DisplayMessage() {
    deleted_.fetch_add(1, std::memory_order_relaxed);
}

} // namespace nerivade
