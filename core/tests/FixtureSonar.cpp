/*
 * Leaves the socket traffic to one background thread, while callers on other threads change shared
 * queues and flags. Each pass of Run waits in Select, then takes a newcomer, honours a drop
 * request, reads, parses and flushes, in that order. Sends, streams and drops are requests left
 * under lock_ for the next pass, and what ParseIncoming records is read back under the same lock.
 * CloseClient, ParseIncoming and Flush do not lock, so Run must hold lock_ when it calls them.
 */
#include "core/tests/FixtureSonar.h"

#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketError.h"
#include "platform/net/SocketSet.h"

#include <chrono>
#include <cstring>

namespace nerivade {

namespace net = platform::net;

namespace {
constexpr std::size_t MaxIncomingPayload = 1u << 20;
}

FixtureSonar::FixtureSonar()
{
    listener_ = net::OpenTcp();
    // Port 0 lets the system pick a free port, which is read back below for Port().
    net::Bind(listener_, net::Address{net::LoopbackIp, 0});
    net::Listen(listener_, 5);
    net::SetNonBlocking(listener_, true);
    net::Address local;
    net::GetLocalAddress(listener_, &local);
    port_ = local.port;
    // Started last, because Run uses listener_ at once and without a lock.
    thread_ = std::thread([this] { Run(); });
}

FixtureSonar::~FixtureSonar()
{
    // The join must come before the closes: once the thread is gone, CloseClient needs no lock and
    // no Select is using the sockets.
    stop_ = true;
    thread_.join();
    CloseClient();
    net::Close(listener_);
}

std::vector<std::uint8_t> FixtureSonar::Message(std::uint16_t type, std::uint8_t commandType,
                                                std::vector<std::uint8_t> payload, std::uint8_t subsystem)
{
    std::vector<std::uint8_t> bytes(SonarMessageHeader::Size + payload.size());
    SonarMessageHeader::Make(type, commandType, subsystem, 0, static_cast<std::uint32_t>(payload.size()))
        .Write(bytes);
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!payload.empty())
        std::memcpy(bytes.data() + SonarMessageHeader::Size, payload.data(), payload.size());
    return bytes;
}

void FixtureSonar::Send(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(lock_);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void FixtureSonar::SendMessage(std::uint16_t type, std::uint8_t commandType, std::vector<std::uint8_t> payload)
{
    Send(Message(type, commandType, std::move(payload)));
}

void FixtureSonar::SendHeaderThenClose(std::uint32_t payloadBytes, std::uint32_t sentBytes)
{
    // Message first writes a header that matches the bytes sent, then the length alone is
    // replaced. With payloadBytes 1000 and sentBytes 10, the peer is told 1000, gets 10 and then
    // sees the close.
    std::vector<std::uint8_t> bytes = Message(MessageTypeSonarData, 0, std::vector<std::uint8_t>(sentBytes, 0x5A));
    SonarMessageHeader h;
    h.Read(bytes);
    h.payloadBytes = payloadBytes;
    h.Write(bytes);
    std::lock_guard lock(lock_);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    closeAfterFlush_ = true;
}

void FixtureSonar::StreamData(std::uint64_t count, std::uint32_t payloadBytes)
{
    std::vector<std::uint8_t> payload(payloadBytes);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7);
    // A data header that describes the 16-bit samples after it.
    if (payloadBytes >= SonarDataHeader::Size) {
        SonarDataHeader data;
        data.DataFormat = 0;
        data.SetSampleCount(static_cast<std::uint32_t>((payloadBytes - SonarDataHeader::Size) / 2));
        data.Write(payload);
    }
    std::lock_guard lock(lock_);
    // One prepared message is sent again and again, so memory use does not grow with count.
    streamMessage_ = Message(MessageTypeSonarData, 0, std::move(payload));
    streamSent_ = 0;
    streamLeft_ = count;
}

void FixtureSonar::Drop()
{
    std::lock_guard lock(lock_);
    // The close itself is left to Run, which may be waiting on this socket in Select.
    dropRequested_ = true;
}

bool FixtureSonar::Connected() const
{
    std::lock_guard lock(lock_);
    return client_ >= 0;
}

std::vector<FixtureSonar::Received> FixtureSonar::ReceivedMessages() const
{
    std::lock_guard lock(lock_);
    return received_;
}

int FixtureSonar::CountReceived(std::uint16_t type, std::uint8_t commandType) const
{
    std::lock_guard lock(lock_);
    int n = 0;
    for (const Received& r : received_)
        if (r.header.messageType == type && r.header.commandType == commandType)
            ++n;
    return n;
}

void FixtureSonar::ClearReceived()
{
    std::lock_guard lock(lock_);
    received_.clear();
}

// Forgets everything tied to the connection, so no half message reaches the next one. It also
// discards queued output when no client is connected, so callers check client_ first where that
// output must survive. Recorded messages stay.
void FixtureSonar::CloseClient()
{
    if (client_ >= 0)
        net::Close(client_);
    client_ = -1;
    in_.clear();
    out_.clear();
    outSent_ = 0;
    closeAfterFlush_ = false;
    streamLeft_ = 0;
}

void FixtureSonar::ParseIncoming()
{
    std::size_t at = 0;
    // Takes whole messages from the front of in_ and leaves a partial one for the next read. If
    // two and a half messages have arrived, two are recorded, the erase at the end removes them
    // and the half stays.
    while (in_.size() - at >= SonarMessageHeader::Size) {
        SonarMessageHeader h;
        h.Read(std::span<const std::uint8_t>(in_).subspan(at));
        if (h.payloadBytes > MaxIncomingPayload) { // not a peer we understand
            in_.clear();
            return;
        }
        std::size_t whole = SonarMessageHeader::Size + h.payloadBytes;
        if (in_.size() - at < whole)
            break;
        Received r;
        r.header = h;
        r.payload.assign(in_.begin() + static_cast<std::ptrdiff_t>(at + SonarMessageHeader::Size),
                         in_.begin() + static_cast<std::ptrdiff_t>(at + whole));
        // The reply goes straight into out_ because Run already holds lock_, and calling Send
        // would lock the same mutex twice. It must be built before r is moved into received_.
        if (h.messageType == MessageTypeKeepAlive && h.commandType == CommandTypeQuery && answerKeepAlives_) {
            std::vector<std::uint8_t> reply = Message(MessageTypeKeepAlive, CommandTypeReply, r.payload);
            out_.insert(out_.end(), reply.begin(), reply.end());
        }
        received_.push_back(std::move(r));
        at += whole;
    }
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(at));
}

void FixtureSonar::Flush()
{
    // A full socket buffer ends the call with outSent_ marking the place to resume. Of 100 bytes,
    // if 60 are taken, the next pass starts at byte 60.
    while (outSent_ < out_.size()) {
        int n = net::Send(client_, out_.data() + outSent_, static_cast<int>(out_.size() - outSent_));
        if (n <= 0)
            return;
        outSent_ += static_cast<std::size_t>(n);
    }
    out_.clear();
    outSent_ = 0;
    while (streamLeft_ > 0) {
        int n = net::Send(client_, streamMessage_.data() + streamSent_,
                          static_cast<int>(streamMessage_.size() - streamSent_));
        if (n <= 0)
            return;
        streamSent_ += static_cast<std::size_t>(n);
        // A message counts as streamed when its last byte has been handed to the socket.
        if (streamSent_ == streamMessage_.size()) {
            streamSent_ = 0;
            --streamLeft_;
            ++streamed_;
        }
    }
}

void FixtureSonar::Run()
{
    std::vector<std::uint8_t> chunk(64 * 1024);
    while (!stop_) {
        net::SocketSet readSet, writeSet;
        readSet.Add(listener_);
        {
            // The lock is released before Select so that callers can queue while the thread waits.
            // client_ cannot change in between, since it is assigned on this thread alone while
            // Run is active.
            std::lock_guard lock(lock_);
            if (client_ >= 0) {
                readSet.Add(client_);
                // An idle socket is nearly always writable, so adding it with nothing to send
                // would make Select return at once and the loop spin.
                if (outSent_ < out_.size() || streamLeft_ > 0)
                    writeSet.Add(client_);
            }
        }
        net::Select(&readSet, &writeSet, nullptr, 2000);

        std::lock_guard lock(lock_);
        if (readSet.Contains(listener_)) {
            int s = net::Accept(listener_, nullptr);
            if (s >= 0) {
                // What was queued while no one was connected goes to the
                // newcomer: a link counts itself up when its handshake is
                // done, which can be before this thread has taken it.
                if (client_ >= 0)
                    CloseClient();
                client_ = s;
                net::SetNonBlocking(client_, true);
                ++connections_;
            }
        }
        if (client_ >= 0 && dropRequested_)
            CloseClient();
        // Cleared even if there was no client, so an old request does not close a later
        // connection.
        dropRequested_ = false;
        if (client_ < 0)
            continue;
        if (readSet.Contains(client_)) {
            int n = net::Receive(client_, chunk.data(), static_cast<int>(chunk.size()));
            // Zero means the peer has closed its side; would-block merely means there is nothing
            // to read yet.
            if (n == 0 || (n < 0 && net::LastError() != net::ErrorWouldBlock)) {
                CloseClient();
                continue;
            }
            if (n > 0) {
                in_.insert(in_.end(), chunk.begin(), chunk.begin() + n);
                ParseIncoming();
            }
        }
        // Called whether or not the socket was reported writable, so a reply queued by
        // ParseIncoming leaves in the same pass. The socket is non-blocking, so a full buffer does
        // not stall the thread.
        Flush();
        if (closeAfterFlush_ && outSent_ == 0 && out_.empty())
            CloseClient();
    }
}

} // namespace nerivade
