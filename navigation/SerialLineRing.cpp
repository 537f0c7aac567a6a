/*
 * Turns blocks of serial bytes into whole lines using a fixed circular buffer. Append writes at
 * one position and TakeLine consumes from the other, and equal positions mean empty. When an
 * unfinished line fills the ring, Append discards it and sets a flag that makes TakeLine swallow
 * the remainder.
 */
#include "navigation/SerialLineRing.h"

#include <algorithm>
#include <cstring>

namespace nerivade {

namespace {

bool HoldsLineEnd(const SerialLineRing& ring) {
    for (int p = ring.readPosition; p != ring.writePosition; p = (p + 1) % SerialLineRing::Size) {
        const char c = ring.bytes[static_cast<std::size_t>(p)];
        if (c == '\r' || c == '\n') return true;
    }
    return false;
}

}  // namespace

void SerialLineRingClear(SerialLineRing& ring) {
    ring.readPosition = ring.writePosition = 0;
    ring.dropToLineEnd = false;
}

int SerialLineRingAppend(SerialLineRing& ring, const void* data, int n) {
    if (!data || n <= 0 || n > SerialLineRing::Size - 1) return 0;
    // One byte stays unused so that a full ring differs from an empty one. Empty gives 8191; read
    // 10 and write 8190 give 11.
    const int room = (ring.readPosition - ring.writePosition - 1 + SerialLineRing::Size) % SerialLineRing::Size;
    if (n > room) {
        // A buffered line end means the reader can still make room, so the new block is refused
        // and the waiting lines kept.
        if (HoldsLineEnd(ring)) return 0;
        ring.readPosition = ring.writePosition = 0;
        ring.dropToLineEnd = true;
    }
    const auto* in = static_cast<const char*>(data);
    const int first = std::min(n, SerialLineRing::Size - ring.writePosition);
    std::memcpy(ring.bytes.data() + ring.writePosition, in, static_cast<std::size_t>(first));
    std::memcpy(ring.bytes.data(), in + first, static_cast<std::size_t>(n - first));
    ring.writePosition = (ring.writePosition + n) % SerialLineRing::Size;
    return n;
}

int SerialLineRingTakeLine(SerialLineRing& ring, char* buffer, int size) {
    if (!buffer || size <= 0) return -1;
    int length = 0;
    // Without a line end the read position stays put, so a partial line is scanned again next
    // time. CR LF yields the line, then an empty one.
    for (int p = ring.readPosition; p != ring.writePosition; p = (p + 1) % SerialLineRing::Size, ++length) {
        const char c = ring.bytes[static_cast<std::size_t>(p)];
        if (c != '\r' && c != '\n') continue;
        std::memset(buffer, 0, static_cast<std::size_t>(size));
        const int start = ring.readPosition;
        ring.readPosition = (p + 1) % SerialLineRing::Size;
        if (ring.dropToLineEnd) {  // the end of a line whose start was dropped
            ring.dropToLineEnd = false;
            return 0;
        }
        // The last byte of the buffer is kept for the terminating zero. The read position has
        // already moved on, so the line is gone.
        if (length > size - 1) return 0;  // too long for the caller: dropped
        for (int i = 0; i < length; ++i)
            buffer[i] = ring.bytes[static_cast<std::size_t>((start + i) % SerialLineRing::Size)];
        return length;
    }
    return -1;
}

}  // namespace nerivade
