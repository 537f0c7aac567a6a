#pragma once
// One sonar message at a time over an auxiliary link's ESocket.
//
// getSonarMessage scans the stream for the marker word, so a reader that got
// out of step (garbage, a lost byte) finds the next message wherever it
// starts. Where the source can look ahead the scan skips garbage a block at
// a time; a peer whose connection has sent more than SonarMessageScanLimit
// bytes of garbage in all, at once or a little at a time, is dropped (the
// data socket closed, the refusal reported). Once a marker is found the message is read
// whole or the stream is given up: the endpoint's data socket is closed
// rather than left in the middle of a message, where the next scan could
// mistake payload bytes for a marker. A message larger than the caller's
// buffer is skipped by its announced length.

#include <cstdint>
#include <span>

namespace nerivade {

class ESocket;
struct SonarMessage;

// The whole message length (16 + payload) in buffer, 0 when no message is
// waiting, -1 on a read error, a message larger than capacity (skipped), a
// message that stopped arriving or a peer that sends only garbage (the data
// socket is then closed). A message
// must arrive whole within messageTimeoutMs (0 = no bound but the stall time)
// and while the socket's stop flag is clear; otherwise the data socket is
// closed and the result is -1.
int getSonarMessage(ESocket* socket, std::uint8_t* buffer, int capacity, int messageTimeoutMs = 0);

// Writes the whole message with ESocket::Write, the time-out clamped to
// 1,000 … 600,000 ms. The whole length when all of it was written; -1 when
// not, or when the header announces more payload than the message holds; 0
// for a missing socket or message or a message without the marker 0x1601.
int putSonarMessage(ESocket* socket, std::span<const std::uint8_t> message, int timeoutMs);
int putSonarMessage(ESocket* socket, const SonarMessage* message, int timeoutMs);

// Where getSonarMessage takes its bytes from (an ESocket; a memory buffer in
// the fuzz target). Read behaves as ESocket::Read in poll mode: all `size`
// bytes, 0 when none are there yet, -1 on failure.
class SonarByteSource {
public:
    virtual ~SonarByteSource() = default;
    virtual int Read(std::uint8_t* buffer, int size) = 0;
    // Copies what is waiting, at most size, without taking it: the bytes
    // copied, or 0 when nothing is waiting or the source cannot look ahead
    // (the scan then reads byte by byte).
    virtual int Peek(std::uint8_t*, int) { return 0; }
    // Bytes of garbage the stream has sent so far (its connection's share of
    // the scan budget), and more of them found by a scan.
    virtual int GarbageSoFar() { return 0; }
    virtual void CountGarbage(int) {}
    // The stream has sent this many bytes without a marker and is dropped.
    virtual void Refuse(int) {}
    // The stream is out of step; drop it so the peer starts afresh.
    virtual void Abandon() = 0;
    virtual void Pause(int ms) = 0;
    // True when the read must end now (the owner stops, the time is up).
    virtual bool GiveUp() { return false; }
};

int ReadSonarMessage(SonarByteSource& source, std::uint8_t* buffer, int capacity);

inline constexpr int SonarMessageReadAttempts = 250;
inline constexpr int SonarMessageReadPauseMs = 2;
// At most this many bytes of garbage are passed over on one connection;
// past them the peer is dropped.
inline constexpr int SonarMessageScanLimit = 65536;

} // namespace nerivade
