#include "core/SonarMessageIO.h"

#include "core/ESocket.h"
#include "core/LinkLog.h"
#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace nerivade {

namespace {

constexpr std::uint8_t MarkerLow = SonarMessageHeader::Marker & 0xFF;
constexpr std::uint8_t MarkerHigh = SonarMessageHeader::Marker >> 8;
constexpr int HeaderSize = static_cast<int>(SonarMessageHeader::Size);

class ESocketSource : public SonarByteSource {
public:
    ESocketSource(ESocket& socket, int messageTimeoutMs)
        : socket_(socket), start_(platform::clock::TickCount()), limitMs_(messageTimeoutMs)
    {
    }
    // All `size` bytes, 0 when none are there yet, -1 on failure. Once bytes
    // have come, waits for the rest only while they keep coming, the owner is
    // not stopping and the message's time is not up.
    int Read(std::uint8_t* buffer, int size) override
    {
        int got = socket_.Read(buffer, size, ESocket::ReadFirstReceive);
        if (got <= 0 || got >= size)
            return got;
        std::uint32_t lastByte = platform::clock::TickCount();
        int emptyPasses = 0;
        while (got < size) {
            if (GiveUp() || platform::clock::TickCount() - lastByte > ESocket::ReadStallMs
                || emptyPasses > ESocket::ReadStallMs / SonarMessageReadPauseMs) {
                Abandon();
                return -1;
            }
            const int n = socket_.Read(buffer + got, size - got, ESocket::ReadFirstReceive);
            if (n < 0)
                return -1;
            if (n == 0) {
                ++emptyPasses;
                Pause(SonarMessageReadPauseMs);
                continue;
            }
            got += n;
            emptyPasses = 0;
            lastByte = platform::clock::TickCount();
        }
        return got;
    }
    int Peek(std::uint8_t* buffer, int size) override { return std::max(0, socket_.Peek(buffer, size)); }
    int GarbageSoFar() override { return socket_.GarbageBytes(); }
    void CountGarbage(int bytes) override { socket_.CountGarbage(bytes); }
    void Refuse(int bytes) override
    {
        LinkLogReport(socket_.GetHostName() + ":" + std::to_string(socket_.GetPort()) + " sent "
                      + std::to_string(bytes) + " bytes without a message; connection dropped");
    }
    void Abandon() override { socket_.Close(false); }
    void Pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    bool GiveUp() override
    {
        return socket_.StopRequested()
               || (limitMs_ > 0 && platform::clock::TickCount() - start_ > static_cast<std::uint32_t>(limitMs_));
    }

private:
    ESocket& socket_;
    std::uint32_t start_;
    int limitMs_;
};

// Reads exactly `size` bytes, waiting a little for them: size, or -1.
int ReadPatiently(SonarByteSource& source, std::uint8_t* into, int size)
{
    for (int attempt = 0; attempt < SonarMessageReadAttempts; ++attempt) {
        if (source.GiveUp())
            return -1;
        int n = source.Read(into, size);
        if (n == size)
            return size;
        if (n != 0)
            return -1;
        source.Pause(SonarMessageReadPauseMs);
    }
    return -1;
}

constexpr int LookAhead = 4096;

// Takes the garbage waiting before a marker off the stream a block at a
// time, as far as the source can look ahead: the bytes skipped.
int SkipToMarker(SonarByteSource& source, std::uint8_t* scratch, int capacity, int budget)
{
    int skipped = 0;
    while (skipped < budget) {
        const int n = source.Peek(scratch, std::min(capacity, budget - skipped + 1));
        if (n <= 1)
            break;
        int at = 0;
        while (at + 1 < n && (scratch[at] != MarkerLow || scratch[at + 1] != MarkerHigh))
            ++at;
        // A marker's first byte at the end of the look stays for the next look.
        const int drop = at + 1 < n ? at : (scratch[n - 1] == MarkerLow ? n - 1 : n);
        if (drop == 0 || source.Read(scratch, drop) != drop)
            break;
        skipped += drop;
        if (drop < n - 1 || source.GiveUp())
            break;
    }
    return skipped;
}

enum class Scan { Marker, Nothing, Refused };

// Reads up to and including the next marker into buffer[0..1], adding every
// byte passed over to `scanned`; refused once `scanned` reaches the limit.
Scan ScanToMarker(SonarByteSource& source, std::uint8_t* buffer, int capacity, int& scanned)
{
    scanned += SkipToMarker(source, buffer, std::min(capacity, LookAhead), SonarMessageScanLimit - scanned);
    if (scanned >= SonarMessageScanLimit)
        return Scan::Refused;
    if (source.Read(buffer, 2) != 2)
        return Scan::Nothing;
    while (buffer[0] != MarkerLow || buffer[1] != MarkerHigh) {
        if (++scanned >= SonarMessageScanLimit)
            return Scan::Refused;
        if (source.GiveUp())
            return Scan::Nothing;
        buffer[0] = buffer[1];
        if (source.Read(buffer + 1, 1) != 1)
            return Scan::Nothing;
        if (buffer[1] != MarkerLow && buffer[1] != MarkerHigh) { // no marker here: skip the garbage in blocks
            scanned += SkipToMarker(source, buffer + 2, std::min(capacity - 2, LookAhead),
                                    SonarMessageScanLimit - scanned);
            if (scanned >= SonarMessageScanLimit)
                return Scan::Refused;
        }
    }
    return Scan::Marker;
}

} // namespace

int ReadSonarMessage(SonarByteSource& source, std::uint8_t* buffer, int capacity)
{
    if (!buffer || capacity < HeaderSize)
        return 0;
    // The garbage budget is the connection's, not the call's: a peer that
    // trickles garbage a little at a time is dropped as surely as one that
    // sends it all at once.
    const int before = std::clamp(source.GarbageSoFar(), 0, SonarMessageScanLimit);
    int scanned = before;
    const Scan scan = ScanToMarker(source, buffer, capacity, scanned);
    source.CountGarbage(scanned - before);
    if (scan == Scan::Refused) {
        source.Refuse(scanned);
        source.Abandon();
        return -1;
    }
    if (scan == Scan::Nothing)
        return 0;
    if (ReadPatiently(source, buffer + 2, HeaderSize - 2) < 0) {
        source.Abandon();
        return -1;
    }
    const std::uint32_t payload = LeRead32(std::span<const std::uint8_t>(buffer, HeaderSize), 12);
    if (payload == 0)
        return HeaderSize;
    const std::uint64_t whole = HeaderSize + static_cast<std::uint64_t>(payload);
    if (whole > static_cast<std::uint64_t>(capacity)) {
        // Skip it by its length, the caller's buffer as scratch; a length no
        // sender of ours would announce means the stream is not ours to follow.
        if (whole > SonarMessageMaxBlockBytes) {
            source.Abandon();
            return -1;
        }
        for (std::uint64_t left = payload; left > 0;) {
            int chunk = static_cast<int>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(capacity)));
            if (ReadPatiently(source, buffer, chunk) < 0) {
                source.Abandon();
                return -1;
            }
            left -= static_cast<std::uint64_t>(chunk);
        }
        return -1;
    }
    if (ReadPatiently(source, buffer + HeaderSize, static_cast<int>(payload)) < 0) {
        source.Abandon();
        return -1;
    }
    return static_cast<int>(whole);
}

int getSonarMessage(ESocket* socket, std::uint8_t* buffer, int capacity, int messageTimeoutMs)
{
    if (!socket)
        return 0;
    ESocketSource source(*socket, messageTimeoutMs);
    return ReadSonarMessage(source, buffer, capacity);
}

int putSonarMessage(ESocket* socket, std::span<const std::uint8_t> message, int timeoutMs)
{
    if (!socket || message.size() < SonarMessageHeader::Size)
        return 0;
    SonarMessageHeader header;
    header.Read(message);
    if (header.marker != SonarMessageHeader::Marker)
        return 0;
    const std::uint64_t whole = SonarMessageHeader::Size + static_cast<std::uint64_t>(header.payloadBytes);
    if (whole > message.size() || whole > static_cast<std::uint64_t>(INT32_MAX))
        return -1;
    const int length = static_cast<int>(whole);
    int written = socket->Write(message.data(), length, std::clamp(timeoutMs, 1000, 600000));
    return written == length ? length : -1;
}

int putSonarMessage(ESocket* socket, const SonarMessage* message, int timeoutMs)
{
    if (!message)
        return 0;
    return putSonarMessage(socket, SonarMessageBytes(message), timeoutMs);
}

} // namespace nerivade
