#pragma once
// The byte ring of a serial line input: blocks as they are read go in, whole
// lines (ended by CR or LF) come out. One reader thread owns a ring.

#include <array>
#include <cstdint>

namespace nerivade {

struct SerialLineRing {
    static constexpr int Size = 8192;
    std::array<char, Size> bytes {};
    int readPosition = 0;
    int writePosition = 0;
    // The ring dropped the start of the line now arriving: its rest, up to
    // the next line end, is dropped too.
    bool dropToLineEnd = false;
};

// Empties the ring (a reopened line starts afresh).
void SerialLineRingClear(SerialLineRing& ring);

// Appends n bytes at the write position, wrapping; returns n, or 0 when the
// block would reach or pass the read position (the whole block is dropped).
// A ring too full for the block while it holds no line end can only hold
// part of one overlong line (wrong baud, noise) and would refuse every block
// from then on: it is emptied, that line dropped to its end, and the block
// taken. Returns 0 for a block larger than the ring can ever hold.
int SerialLineRingAppend(SerialLineRing& ring, const void* data, int n);

// The next line: -1 when no terminator is buffered (or no buffer is given);
// otherwise the bytes before the CR or LF are copied into the zeroed buffer
// and their count returned, the read position moving past the terminator. An
// empty line, and a line longer than size - 1 bytes (dropped), return 0.
int SerialLineRingTakeLine(SerialLineRing& ring, char* buffer, int size);

}  // namespace nerivade
