/*
 * Carries sonar messages between this program and its TCP peers, with a thread per link and a
 * socket that lives inside its thread. A received message is copied to a heap block and put into
 * the inbound queue; blocks posted for the coverage peer go the other way through output_. On a
 * silent topside link the thread asks TopsideLinkSupervisor at each idle pass what to do and
 * carries out the answer. The threads share atomics, the statistics and the queues with the rest
 * of the program. Stopping sets a flag under napLock_, wakes the sleepers and joins, and output_
 * may be freed only after that join.
 */
#include "contactbook/TargetLinks.h"

#include "contactbook/Target.h"

#include "core/ESocket.h"
#include "core/LinkLog.h"
#include "core/LittleEndian.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/NetworkSettings.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarMessageIO.h"
#include "platform/clock/Clock.h"

#include <chrono>
#include <string>
#include <vector>

namespace contactbook {

using namespace nerivade;
using platform::clock::TickCount;

namespace {

// The coverage server answers this type itself. The topside threads do not look at the type, so a
// reply there goes to the inbound queue and counts as traffic like other messages.
constexpr std::uint16_t kKeepAliveType = 41;

struct EndpointSettings {
    std::string host;
    int port = 0;
    int input = 0;
    int output = 0;
};

// A null hostDefault marks a listening end: the host is then the listen address and the TOPSIDE
// key is not read.
EndpointSettings ReadEndpoint(const char* section, const char* hostDefault, int portDefault, int inputDefault)
{
    SettingsSection h;
    SettingsOpenSection(h, section);
    EndpointSettings e;
    e.host = hostDefault ? SettingsReadString(h, "TOPSIDE", hostDefault) : NetworkSettings::ListenAddress();
    e.port = SettingsReadInt(h, "Port", portDefault);
    e.input = SettingsReadInt(h, "InputBuffer", inputDefault);
    e.output = SettingsReadInt(h, "OutputBuffer", 0x4000);
    return e;
}

// The topside link of an index: link 0 on "TOPSIDE" and "Port", link 1 on
// "TOPSIDE2" (the first link's host when missing) and "Port2", so each can be
// moved on its own. A port out of range is reported and the default kept; a
// second link on the first one's host and port is reported and not opened
// (two clients of one server would knock each other off for ever).
EndpointSettings ReadTopsideEndpoint(int index, bool* clash)
{
    // Link 1's settings are needed for either index, because they are the defaults of link 2 and
    // the other side of the clash test.
    EndpointSettings first = ReadEndpoint("MAIN", "127.0.0.1", 1671, 0x7e000);
    const auto checkPort = [](EndpointSettings& e, const char* key, int fallback) {
        if (e.port < ESocket::MinPort || e.port > ESocket::MaxPort) {
            LinkLogReport(std::string("target link [MAIN] ") + key + " " + std::to_string(e.port)
                          + " out of range (" + std::to_string(ESocket::MinPort) + " to "
                          + std::to_string(ESocket::MaxPort) + "); " + std::to_string(fallback) + " used");
            e.port = fallback;
        }
    };
    checkPort(first, "Port", 1671);
    *clash = false;
    if (index == 0)
        return first;
    SettingsSection h;
    SettingsOpenSection(h, "MAIN");
    // Copying the first endpoint gives link 2 the same buffer sizes, as only host and port have
    // keys of their own.
    EndpointSettings second = first;
    second.host = SettingsReadString(h, "TOPSIDE2", first.host.c_str());
    second.port = SettingsReadInt(h, "Port2", 1672);
    checkPort(second, "Port2", 1672);
    // The ports compared are those left after checkPort. With Port set to 1672 and Port2 out of
    // range, Port2 falls back to 1672 and the two links clash if their hosts match.
    if (second.host == first.host && second.port == first.port) {
        LinkLogReport("target links 1 and 2 both connect to " + first.host + ":" + std::to_string(first.port)
                      + "; link 2 not opened (set [MAIN] Port2)");
        *clash = true;
    }
    return second;
}

void SetUp(ESocket& socket, const EndpointSettings& e, int handlerType)
{
    socket.SetHandlerType(handlerType);
    socket.SetSettingsSource(1);
    socket.SetHostName(e.host.substr(0, 127));
    socket.SetPort(e.port);
    socket.SetReceiveBufferSize(e.input);
    socket.SetTransmitBufferSize(e.output);
}

// A partial send counts as a failure, because the peer would take the start of the next message as
// the rest of this one. The loops answer a false with Reopen, which starts a clean stream.
bool SendWhole(ESocket& socket, std::span<const std::uint8_t> message, SocketStats& stats)
{
    const int sent = putSonarMessage(&socket, message, TargetLinks::SendTimeoutMs);
    if (sent != static_cast<int>(message.size()))
        return false;
    stats.CountOut(message.size());
    return true;
}

} // namespace

// The counter fills bytes 16 to 19, right behind the header. The coverage server reads it from the
// same offset to echo it in its reply.
std::array<std::uint8_t, 20> MakeTargetKeepAlive(std::uint8_t clientLink, std::uint8_t commandType,
                                                 std::int32_t counter)
{
    std::array<std::uint8_t, 20> m{};
    SonarMessageHeader h = SonarMessageHeader::Make(kKeepAliveType, commandType, 0, 0, 4);
    h.clientLink = clientLink;
    h.sequence = 0;
    h.reserved = 0;
    h.Write(m);
    LeWriteI32(m, 16, counter);
    return m;
}

// Sorts the silence into bands for a connected link: up to 1 s nothing, up to 7 s an occasional
// link check, up to 10 s one keep-alive, beyond that a reopen or a late probe. A message heard
// calls Traffic, which starts the bands again.
TopsideLinkSupervisor::Action TopsideLinkSupervisor::Pass(std::uint32_t now, bool connected)
{
    // The unsigned difference survives the wrap of the tick count: from 0xFFFFFF00 to 0x00000100
    // it gives 512 ms.
    const auto e = static_cast<std::int32_t>(now - last_);
    if (e < 0) {
        last_ = now;
        return Action::None;
    }
    // A link that is down has no peer to probe, so it is left alone until 60 s have gone by.
    if (!connected)
        return e > 60000 ? Action::ReconnectIdle : Action::None;
    if (e <= 1000)
        return Action::None;
    if (e <= 7000) {
        // After traffic idle_ starts at 0, so the 21st pass in this band asks for a check (20 >
        // 19). After Start it begins at -10 and takes 31 passes. With the thread's 100 ms nap, 21
        // passes last over 2 s.
        if (idle_++ > 19) {
            idle_ = 0;
            return Action::CheckLink;
        }
        return Action::None;
    }
    // The outstanding flag keeps this band, which spans many passes, from sending more than one
    // keep-alive.
    if (e <= 10000)
        return outstanding_ ? Action::None : Action::SendKeepAlive;
    // Without an outstanding keep-alive the silence proves nothing yet, as when the passes skipped
    // the band above, so the link is checked and probed before it is given up.
    return outstanding_ ? Action::ReopenUnanswered : Action::CheckThenKeepAlive;
}

// A std::thread destroyed while joinable ends the program, so the threads are joined before the
// members go.
TargetLinks::~TargetLinks()
{
    TopsideTargetLinksStop();
    TargetCoverageServerStop();
}

TargetLinks& TargetLinks::Instance()
{
    static TargetLinks links;
    return links;
}

// Returns true when the whole time passed and false when the flag is set. The threads share one
// condition variable but have separate flags, so a notify meant for one link sends the others back
// to sleep through the predicate.
bool TargetLinks::Nap(const std::atomic<bool>& stop, int ms)
{
    std::unique_lock<std::mutex> hold(napLock_);
    return !napWake_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return stop.load(); });
}

// The disconnection is counted only for a link that had been seen up, which pairs it with the
// count in markConnected. Clearing connected lets the next message count as a new connection.
void TargetLinks::Reopen(ESocket& socket, const std::atomic<bool>& stop, bool& connected, SocketStats& stats)
{
    socket.Close(false);
    if (connected)
        stats.disconnections.fetch_add(1);
    connected = false;
    Nap(stop, 100);
    socket.Open();
}

// The length must cover at least the header: the payload size is an unsigned difference and would
// wrap for anything shorter.
void TargetLinks::Deliver(const std::uint8_t* message, int length, const std::atomic<bool>* holdWhileFull)
{
    SonarMessageHeader h;
    h.Read(std::span(message, static_cast<std::size_t>(length)));
    // A sonar line keeps no more samples than a target takes of it, so that
    // the queue to the dialog holds no more than that of each line.
    constexpr int kLineLimit =
        static_cast<int>(SonarLine::HeaderSize + SonarLine::DataHeaderSize + target::MaxLineSampleBytes);
    if (h.messageType == MessageTypeSonarData && length > kLineLimit) {
        // The header's payload size is cut along with the length, so that the block still
        // describes itself correctly.
        length = kLineLimit;
        h.payloadBytes = static_cast<std::uint32_t>(length) - SonarMessageHeader::Size;
    }
    SonarMessage* block = SonarMessageCreate(
        h, std::span(message + SonarMessageHeader::Size, static_cast<std::size_t>(length) - SonarMessageHeader::Size));
    if (!block)
        return;
    // A topside link waits while the queue is full: a snippet comes in one
    // burst, larger than the queue and faster than the dialog's timer takes
    // it, and its lines must not be lost. While the link waits it reads
    // nothing, so TCP holds the topside's sender back. The coverage server
    // (no stop flag given) drops what a full queue refuses.
    for (;;) {
        // The queue pointer is loaded again at each try, so a queue set during the wait is used.
        // Once the put succeeds the block belongs to the queue's reader and must not be touched
        // here.
        const int put = MessageQueuePut(inbound_.load(), h.messageType, length, block);
        if (put == kMessageQueuePut)
            return;
        // The order matters: the nap comes last, so only a full queue with a stop flag waits.
        // Other results fall through to the free below.
        if (put != kMessageQueueFull || !holdWhileFull || !Nap(*holdWhileFull, InboundRetryMs))
            break;
    }
    SonarMessageFree(block);
}

// --- topside links -------------------------------------------------------------

void TargetLinks::CheckTopsideSettings()
{
    bool clash = false;
    ReadTopsideEndpoint(1, &clash);  // reads and checks both links' settings
}

int TargetLinks::TopsideTargetLinksStart()
{
    if (topside_[0].joinable() || topside_[1].joinable())
        return 0;
    // Cleared before the threads exist, or threads started after an earlier stop would end at
    // once.
    topsideStop_.store(false);
    for (int i = 0; i < 2; ++i) {
        try {
            topside_[static_cast<std::size_t>(i)] = std::thread([this, i] { TopsideTargetLinkThread(i); });
        } catch (const std::system_error&) {
            // If the second thread fails to start, the first is already running and must be joined
            // here.
            TopsideTargetLinksStop();
            return -1;
        }
    }
    return 0;
}

void TargetLinks::TopsideTargetLinksStop()
{
    {
        // The flag is set under napLock_ so that it cannot change between a sleeper's test and its
        // wait. The sleeper would otherwise miss the notify and sleep out its time.
        std::lock_guard<std::mutex> hold(napLock_);
        topsideStop_.store(true);
    }
    napWake_.notify_all();
    for (std::thread& t : topside_)
        if (t.joinable())
            t.join();
}

void TargetLinks::TopsideTargetLinkThread(int index)
{
    SocketStats& stats = topsideStats_[static_cast<std::size_t>(index)];
    std::atomic<bool>& shownConnected = topsideConnected_[static_cast<std::size_t>(index)];
    bool clash = false;
    const EndpointSettings settings = ReadTopsideEndpoint(index, &clash);
    // The thread of a refused link sleeps until the stop, without a socket or an endpoint in its
    // statistics.
    if (clash) {
        while (!topsideStop_.load())
            Nap(topsideStop_, 1000);
        return;
    }
    std::vector<std::uint8_t> buffer(TopsideReceiveBuffer);
    ESocket socket;
    SetUp(socket, settings, ESocket::TcpClient);
    socket.SetStopFlag(&topsideStop_);
    stats.SetEndpoint(settings.host, static_cast<std::uint16_t>(socket.GetPort()));
    socket.Open();

    bool connected = false;
    // A link counts as connected once a whole message has passed, not when Open returns.
    auto markConnected = [&] {
        if (!connected)
            stats.connections.fetch_add(1);
        connected = true;
    };
    std::int32_t counter = 0;
    auto sendKeepAlive = [&] {
        const auto m = MakeTargetKeepAlive(0, CommandTypeQuery, counter++);
        return SendWhole(socket, m, stats);
    };
    if (sendKeepAlive())
        markConnected();

    TopsideLinkSupervisor supervisor;
    // Started after the first keep-alive, since that send may take up to SendTimeoutMs and would
    // otherwise count as silence.
    supervisor.Start(TickCount());
    while (!topsideStop_.load()) {
        shownConnected.store(connected);
        const int n = getSonarMessage(&socket, buffer.data(), static_cast<int>(buffer.size()));
        if (n > 0) {
            markConnected();
            stats.CountIn(static_cast<std::uint64_t>(n));
            Deliver(buffer.data(), n, &topsideStop_);
            supervisor.Traffic(TickCount());  // after any wait for room in the queue
            // Skips the nap below, so a burst is read without pauses.
            continue;
        }
        if (n < 0) {
            Reopen(socket, topsideStop_, connected, stats);
            continue;
        }
        using Action = TopsideLinkSupervisor::Action;
        switch (supervisor.Pass(TickCount(), connected)) {
        case Action::None:
            break;
        // Reopen is not needed here: this action arises only when connected is false, so there is
        // no disconnection to count.
        case Action::ReconnectIdle:
            socket.Close(true);
            Nap(topsideStop_, 100);
            socket.Open();
            supervisor.HoldOff(TickCount(), 5000);
            break;
        case Action::CheckLink:
            if (socket.CheckLink() != 0) {
                Reopen(socket, topsideStop_, connected, stats);
                supervisor.HoldOff(TickCount(), 2000);
            }
            break;
        case Action::SendKeepAlive:
            if (sendKeepAlive())
                supervisor.SetOutstanding(true);
            else
                Reopen(socket, topsideStop_, connected, stats);
            break;
        case Action::ReopenUnanswered:
            Reopen(socket, topsideStop_, connected, stats);
            supervisor.HoldOff(TickCount(), 30000);
            // Cleared so that the new connection is not judged by a keep-alive sent on the old
            // one.
            supervisor.SetOutstanding(false);
            break;
        case Action::CheckThenKeepAlive:
            if (socket.CheckLink() == 0) {
                // Restarting the time at now gives the keep-alive its own 10 s. Otherwise the next
                // pass would still see more than 10 s, now with a keep-alive outstanding, and
                // reopen the link at once.
                supervisor.HoldOff(TickCount(), 0);
                if (sendKeepAlive())
                    supervisor.SetOutstanding(true);
                else
                    Reopen(socket, topsideStop_, connected, stats);
            } else {
                Reopen(socket, topsideStop_, connected, stats);
                supervisor.HoldOff(TickCount(), 30000);
            }
            break;
        }
        Nap(topsideStop_, 100);
    }
    if (connected)
        stats.disconnections.fetch_add(1);
    shownConnected.store(false);
    socket.Close(true);
}

// --- coverage server -----------------------------------------------------------

int TargetLinks::TargetCoverageServerStart()
{
    // The exchange lets one caller through, so two calls at once cannot both create a queue.
    if (coverageStarted_.exchange(true))
        return 0;
    {
        std::lock_guard<std::mutex> hold(postLock_);
        output_ = MessageQueueCreate(0, CoverageQueueSize);
        if (!output_)
            return -1;
    }
    coverageStop_.store(false);
    try {
        coverageThread_ = std::thread([this] { TargetCoverageServerThread(); });
    } catch (const std::system_error&) {
        // With output_ null again, later posts are refused and their messages freed.
        std::lock_guard<std::mutex> hold(postLock_);
        MessageQueueFree(output_);
        output_ = nullptr;
        return -1;
    }
    return 0;
}

void TargetLinks::TargetCoverageServerStop()
{
    {
        std::lock_guard<std::mutex> hold(napLock_);
        coverageStop_.store(true);
    }
    napWake_.notify_all();
    // Joined before the queue is touched, because the thread reads the queue without postLock_.
    if (coverageThread_.joinable())
        coverageThread_.join();
    std::lock_guard<std::mutex> hold(postLock_);
    if (!output_)
        return;
    while (MessageQueueEntry* e = MessageQueuePeek(output_)) {
        SonarMessageFree(static_cast<SonarMessage*>(e->data));
        MessageQueuePop(output_, 0);
    }
    MessageQueueFree(output_);
    output_ = nullptr;
}

int TargetLinks::TargetCoverageServerPost(SonarMessage* message)
{
    // Held from the test of output_ to the put, so that a stop cannot free the queue in between.
    std::lock_guard<std::mutex> hold(postLock_);
    if (!message)
        return -1;
    const auto bytes = SonarMessageBytes(message);
    // The size test comes before the marker test, which reads the header and needs it to be there.
    if (!output_ || bytes.size() < SonarMessageHeader::Size ||
        SonarMessageGetHeader(message).marker != SonarMessageHeader::Marker ||
        MessageQueuePut(output_, 0, static_cast<std::int32_t>(bytes.size()), message) != kMessageQueuePut) {
        SonarMessageFree(message);
        return -1;
    }
    return 0;
}

void TargetLinks::TargetCoverageServerThread()
{
    SocketStats& stats = coverage_.stats;
    const EndpointSettings settings = ReadEndpoint("COVERAGE", nullptr, 1665, 0x4000);
    std::vector<std::uint8_t> buffer(CoverageReceiveBuffer);
    ESocket socket;
    SetUp(socket, settings, ESocket::TcpServer);
    socket.SetWritePacing(0, 500000);
    socket.SetStopFlag(&coverageStop_);
    stats.SetEndpoint(settings.host, static_cast<std::uint16_t>(socket.GetPort()));
    socket.Open();

    bool connected = false;
    auto markConnected = [&] {
        if (!connected)
            stats.connections.fetch_add(1);
        connected = true;
    };
    // One copy is enough: output_ is set before this thread starts and freed after it is joined.
    MessageQueue* output = output_;
    int idle = 0;
    while (!coverageStop_.load()) {
        coverage_.connected.store(connected ? 1 : 0);
        const int n = getSonarMessage(&socket, buffer.data(), static_cast<int>(buffer.size()));
        if (n > 0) {
            markConnected();
            stats.CountIn(static_cast<std::uint64_t>(n));
            SonarMessageHeader h;
            h.Read(std::span(buffer.data(), static_cast<std::size_t>(n)));
            if (h.messageType == kKeepAliveType) {
                // A keep-alive too short to hold the counter is answered with 0.
                const std::int32_t counter = n >= 20 ? LeReadI32(buffer, 16) : 0;
                if (!SendWhole(socket, MakeTargetKeepAlive(1, CommandTypeReply, counter), stats))
                    Reopen(socket, coverageStop_, connected, stats);
            } else {
                // No wait here, since this thread also sends the summaries.
                Deliver(buffer.data(), n);
            }
            continue;
        }
        if (n < 0) {
            Reopen(socket, coverageStop_, connected, stats);
            continue;
        }
        // Waiting on the queue takes the place of the nap: the loop rests here, yet a new summary
        // wakes it.
        if (MessageQueueWait(output, 100) != 1) {
            // The 16th empty pass checks the link (15 > 14).
            if (idle++ > 14) {
                idle = 0;
                if (socket.CheckLink() != 0)
                    Reopen(socket, coverageStop_, connected, stats);
            }
            continue;
        }
        // Every summary gets its own attempts; the stop flag ends the loop.
        int attempts = 0;
        while (!coverageStop_.load()) {
            // The entry stays in the queue until its block is sent or given up, so retries keep
            // the order of the summaries. If the stop comes first, TargetCoverageServerStop frees
            // the block.
            MessageQueueEntry* e = MessageQueuePeek(output);
            if (!e)
                break;
            auto* block = static_cast<SonarMessage*>(e->data);
            if (!block) {
                MessageQueuePop(output, 0);
                continue;
            }
            const int sent = putSonarMessage(&socket, block, SendTimeoutMs);
            if (sent > 0 && static_cast<std::size_t>(sent) == SonarMessageBytes(block).size()) {
                stats.CountOut(static_cast<std::uint64_t>(sent));
                markConnected();
                SonarMessageFree(block);
                MessageQueuePop(output, 0);
                attempts = 0;
                continue;
            }
            // The retry sends the whole block again on a fresh connection. With Reopen's 100 ms
            // nap, 200 attempts last at least 20 s before the summary is dropped.
            Reopen(socket, coverageStop_, connected, stats);
            if (++attempts >= SendAttempts) {
                dropped_.fetch_add(1);
                coverage_.failures.fetch_add(1);
                SonarMessageFree(block);
                MessageQueuePop(output, 0);
                attempts = 0;
            }
        }
    }
    coverage_.connected.store(0);
    socket.Close(true);
}

int TopsideTargetLinksStart() { return TargetLinks::Instance().TopsideTargetLinksStart(); }
void TopsideTargetLinksStop() { TargetLinks::Instance().TopsideTargetLinksStop(); }
int TargetCoverageServerStart() { return TargetLinks::Instance().TargetCoverageServerStart(); }
void TargetCoverageServerStop() { TargetLinks::Instance().TargetCoverageServerStop(); }
int TargetCoverageServerPost(SonarMessage* message) { return TargetLinks::Instance().TargetCoverageServerPost(message); }

} // namespace contactbook
