/*
 * Runs the TCP client links, each on its own thread, and turns what they receive into heap blocks
 * on one shared inbound queue. Start loads the settings before any thread begins, because a thread
 * copies its entry once and never looks again. A thread reads first; only when nothing came in
 * does it send queued messages and ask its LinkSupervisor whether to check, probe or reopen the
 * link. Blocks on the inbound queue differ in C++ type by message type, so whoever takes one off
 * must free it by that type. Shutdown joins the threads before it frees the outbound queues they
 * use.
 */
#include "coveragemapper/CoverageLinkTable.h"

#include "core/ESocket.h"
#include "core/LinkLog.h"
#include "core/LittleEndian.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarMessageIO.h"
#include "platform/clock/Clock.h"
#include "platform/process/MessageBox.h"

#include <chrono>
#include <cstring>
#include <new>

namespace coveragemapper {

using namespace nerivade;

namespace {

// Exit codes of the heap failures.
constexpr int kExitNoKeepAlive = -2;
constexpr int kExitNoCopy = -19;
constexpr int kExitNoThreadArgument = -2117;

//                      section           port
constexpr struct {
    const char* section;
    // The row number is the link index, shared by entries_, outbound_, threads_ and the per-link
    // counters, so the order of rows matters.
    int port;
} kLinkDefaults[CoverageLinkTable::kLinks] = {
    {"TopsideSocket", 1660},
    {"TopsideSocket2", 1661},
    {"TargetSocket", 1665},
};

void Reopen(ESocket& socket)
{
    socket.Close(false);
    socket.Open();
}

} // namespace

// Compares with the last accepted record, not the last received one, because the slot is written
// only once every test has passed. A rejected record therefore never hides a good one that
// follows.
bool CoverageRecordFilter::Accept(int subsystem, std::span<const std::uint8_t> payload)
{
    using L = CoverageRecordLayout;
    if (payload.size() != L::Size)
        return false;
    if (subsystem != 0 && subsystem != 20 && subsystem != 21)
        return false;
    // Subsystems 0 and 20 share slot 0 and 21 has slot 1, so the same position arriving on 20 and
    // then on 21 is not taken for a repeat.
    CoverageRecordBytes& slot = slots_[subsystem == 21 ? 1 : 0];
    const std::span<const std::uint8_t> last(slot);
    const float lon = LeReadFloat(payload, L::FishLongitude);
    const float lat = LeReadFloat(payload, L::FishLatitude);
    const float heading = LeReadFloat(payload, L::Heading);
    if (lon == LeReadFloat(last, L::FishLongitude) && lat == LeReadFloat(last, L::FishLatitude)
        && heading == LeReadFloat(last, L::Heading))
        return false;  // a repeat
    if (LeRead16(payload, L::CoordUnits) != 2)
        return false;
    // Only both being zero counts as no position; a point on the equator or on the zero meridian
    // alone passes.
    if (lon == 0.0f && lat == 0.0f)
        return false;
    // Minutes of arc: 5340 is 89 degrees. Written as a negated range so that NaN, which fails
    // every comparison, is rejected too.
    if (!(lat > -5340.0f && lat < 5340.0f))
        return false;
    // 10800 is 180 degrees. The lower bound is exclusive and the upper inclusive, so the 180
    // degree meridian is accepted in one form only.
    if (!(lon > -10800.0f && lon <= 10800.0f))
        return false;
    std::memcpy(slot.data(), payload.data(), L::Size);
    return true;
}

void LinkSupervisor::Traffic(std::uint32_t now)
{
    reference_ = now;
    idlePasses_ = 0;
    probe_ = false;
}

// Picks the next step from the time since the reference: up to 1 s nothing, up to 6 s an
// occasional link check, up to 10 s one probe, and beyond that a reopen if the probe went
// unanswered.
LinkSupervisor::Action LinkSupervisor::Pass(std::uint32_t now)
{
    // The unsigned difference survives the tick counter wrapping: a reference of 0xFFFFFFFB and a
    // now of 5 give 10. Read as signed, a reference still ahead of now comes out negative and
    // yields None.
    const std::int32_t elapsed = static_cast<std::int32_t>(now - reference_);
    if (elapsed <= 1000)
        return Action::None;
    if (elapsed <= 6000) {
        // The old count is tested, so 20 passes return None and the 21st asks for a check, after
        // which counting begins again.
        const std::int32_t before = idlePasses_++;
        if (before >= 20) {
            idlePasses_ = 0;
            return Action::CheckLink;
        }
        return Action::None;
    }
    if (elapsed <= 10000)
        return probe_ ? Action::None : Action::SendProbe;
    // No probe is marked when the passes skipped the 6 to 10 s window, for example during a long
    // wait; the link is then checked before being given up.
    return probe_ ? Action::Reopen : Action::CheckThenKeepAlive;
}

// Builds 20 bytes: a 16-byte header announcing a 4-byte payload, then the counter at offset 16,
// little-endian.
std::array<std::uint8_t, 20> MakeKeepAlive(std::uint32_t counter)
{
    std::array<std::uint8_t, 20> m{};
    SonarMessageHeader h;
    h.marker = SonarMessageHeader::Marker;
    h.protocolVersion = 13;
    h.clientLink = 0;
    h.messageType = 41;
    h.commandType = 1;
    h.subsystem = 0;
    h.channel = 0;
    h.sequence = 0;
    h.reserved = 0;
    h.payloadBytes = 4;
    h.Write(m);
    LeWrite32(m, 16, counter);
    return m;
}

// The type must be the one the block was queued under, since deleting through the wrong pointer
// type is undefined behaviour. Other types were made by SonarMessageCreate and go back through its
// counterpart.
void FreeInboundBlock(int type, void* data)
{
    if (type == MessageTypeCoverageRecord)
        delete static_cast<CoverageRecordBytes*>(data);
    else if (type == MessageTypeTargetSummary)
        delete static_cast<TargetNode*>(data);
    else
        SonarMessageFree(static_cast<SonarMessage*>(data));
}

void DrainInbound(MessageQueue* queue)
{
    while (MessageQueueEntry* e = MessageQueuePeek(queue)) {
        FreeInboundBlock(e->source, e->data);
        MessageQueuePop(queue, 0);
    }
}

// The inbound queue is borrowed: it is not freed here and must outlive the threads, which put into
// it until they are joined.
CoverageLinkTable::CoverageLinkTable(MessageQueue* inbound) : inbound_(inbound)
{
    for (int i = 0; i < kLinks; ++i) {
        entries_[i].section = kLinkDefaults[i].section;
        entries_[i].port = kLinkDefaults[i].port;
    }
}

CoverageLinkTable::~CoverageLinkTable()
{
    StopThreads();
}

void CoverageLinkTable::Start()
{
    if (flags_ & 1)
        return;
    flags_ |= 1;
    Load();
    StartThreads();
}

void CoverageLinkTable::Load()
{
    for (int i = 0; i < kLinks; ++i) {
        CoverageLinkEntry& e = entries_[i];
        SettingsSection s;
        SettingsOpenSection(s, e.section);
        e.hostName = std::string(SettingsReadString(s, "HostName", "127.0.0.1")).substr(0, 127);
        e.port = SettingsReadInt(s, "Port", kLinkDefaults[i].port);
        // An unusable port is reported and replaced by the link's default, so the link still
        // starts.
        if (e.port < ESocket::MinPort || e.port > ESocket::MaxPort) {
            LinkLogReport(std::string(e.section) + ": Port " + std::to_string(e.port) + " out of range ("
                          + std::to_string(ESocket::MinPort) + " to " + std::to_string(ESocket::MaxPort) + "); "
                          + std::to_string(kLinkDefaults[i].port) + " used");
            e.port = kLinkDefaults[i].port;
        }
        e.xmitSize = SettingsReadInt(s, "XmitSize", 100000);
        e.recvSize = SettingsReadInt(s, "RecvSize", 100000);
    }
    flags_ |= 2;
}

int CoverageLinkTable::StartThreads()
{
    // Clears the flag a previous StopThreads left set; otherwise new threads would leave their
    // loop at once.
    stop_.store(false);
    // All queues exist before the first thread starts, because a thread fetches its queue pointer
    // once. If one cannot be made, StopThreads frees those already stored.
    for (int i = 0; i < kLinks; ++i) {
        MessageQueue* q = MessageQueueCreate(0, kOutboundSize);
        if (q == nullptr) {
            StopThreads();
            return -1;
        }
        outbound_[i].store(q);
    }
    for (int i = 0; i < kLinks; ++i) {
        try {
            threads_[i] = std::thread([this, i] { CoverageLinkThread(i); });
        } catch (const std::bad_alloc&) {
            platform::process::ExitProgram(kExitNoThreadArgument);
            StopThreads();
            return -1;
        } catch (const std::system_error&) {
            StopThreads();
            return -1;
        }
    }
    return 0;
}

void CoverageLinkTable::StopThreads()
{
    {
        // Setting the flag under the lock closes the gap between a sleeper testing it and starting
        // to wait; without the lock the notify could fall in that gap and the join would last the
        // whole back-off.
        std::lock_guard<std::mutex> hold(stopLock_);
        stop_.store(true);
    }
    stopWake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
    for (auto& slot : outbound_) {
        // Emptying the slot makes later posts fail on null, and a second StopThreads finds nothing
        // left to free.
        MessageQueue* q = slot.exchange(nullptr);
        if (q == nullptr)
            continue;
        while (MessageQueueEntry* e = MessageQueuePeek(q)) {
            SonarMessageFree(static_cast<SonarMessage*>(e->data));
            MessageQueuePop(q, 0);
        }
        MessageQueueFree(q);
    }
}

// Returns true when the full time passed and false as soon as a stop is requested, even one made
// before the call.
bool CoverageLinkTable::SleepUnlessStopped(int ms)
{
    std::unique_lock<std::mutex> hold(stopLock_);
    return !stopWake_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

// Takes ownership of the message in every case: it is queued and 0 returned, or freed and -1
// returned, so the caller must not touch it afterwards. The size is tested first because reading
// the header needs that many bytes.
int CoverageLinkTable::TargetLinkPost(SonarMessage* message)
{
    MessageQueue* q = outbound_[kTargetLink].load();
    if (q == nullptr || message == nullptr || SonarMessageBytes(message).size() < SonarMessageHeader::Size) {
        SonarMessageFree(message);
        return -1;
    }
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    if (h.marker != SonarMessageHeader::Marker) {
        SonarMessageFree(message);
        return -1;
    }
    // The total length travels with the entry, and the link thread compares it with the bytes
    // sent: a payload of 4 gives 20.
    const auto bytes = static_cast<std::int32_t>(h.payloadBytes + SonarMessageHeader::Size);
    if (MessageQueuePut(q, 0, bytes, message) != kMessageQueuePut) {
        SonarMessageFree(message);
        return -1;
    }
    return 0;
}

// Body of one link thread. The filter, supervisor, back-off, counter and socket are locals, so
// they need no lock; only the atomic counters and the queues are shared.
void CoverageLinkTable::CoverageLinkThread(int index)
{
    using platform::clock::TickCount;
    const CoverageLinkEntry entry = entries_[index];
    MessageQueue* outbound = outbound_[index].load();
    std::vector<std::uint8_t> buffer(kReceiveBuffer);
    CoverageRecordFilter filter;
    LinkSupervisor supervisor;
    supervisor.Start(TickCount());
    ReconnectBackOff backOff;
    reconnectWaits_[index].store(backOff.Coming());
    std::uint32_t counter = 0;

    ESocket socket;
    socket.SetHostName(entry.hostName);
    socket.SetPort(entry.port);
    socket.SetReceiveBufferSize(entry.recvSize);
    socket.SetTransmitBufferSize(entry.xmitSize);
    socket.SetHandlerType(ESocket::TcpClient);
    socket.SetSettingsSource(1);
    socket.Open();

    // Succeeds only if the whole message went out. The counter and keepAlives_ advance on failed
    // attempts too.
    auto sendKeepAlive = [&] {
        const auto message = MakeKeepAlive(counter++);
        keepAlives_[index].fetch_add(1);
        return putSonarMessage(&socket, message, kSendTimeoutMs) == static_cast<int>(message.size());
    };
    auto reopen = [&] {
        Reopen(socket);
        reopens_[index].fetch_add(1);
    };
    // Every reopen after a failure waits by the back-off, so a peer that is
    // not there is tried less and less often; traffic starts it again.
    auto waitBeforeReopen = [&] {
        const int wait = backOff.Next();
        // Publishes the wait that the next failure would use, not the one about to be slept.
        reconnectWaits_[index].store(backOff.Coming());
        return SleepUnlessStopped(wait);
    };
    sendKeepAlive();

    while (!stop_.load()) {
        const int got = getSonarMessage(&socket, buffer.data(), kReceiveBuffer);
        if (got > 0) {
            supervisor.Traffic(TickCount());
            if (backOff.Coming() != ReconnectBackOff::kFirstMs) {
                backOff.Reset();
                reconnectWaits_[index].store(backOff.Coming());
            }
            SonarMessageHeader h;
            h.Read(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
            const std::span<const std::uint8_t> payload(buffer.data() + SonarMessageHeader::Size,
                                                        static_cast<std::size_t>(got) - SonarMessageHeader::Size);
            // Stays null when there is nothing to pass on: keep-alives, a target summary of the
            // wrong size, or a record the filter refused. These still counted as traffic above.
            void* block = nullptr;
            std::int32_t bytes = got;
            switch (h.messageType) {
            case 41:
            case 1342:
                break;
            case MessageTypeTargetSummary:
                if (payload.size() == TargetSummary::Size) {
                    auto* node = new (std::nothrow) TargetNode;
                    if (node == nullptr) {
                        platform::process::ExitProgram(kExitNoCopy);
                        break;
                    }
                    std::memcpy(node->body.data(), payload.data(), TargetSummary::Size);
                    node->Decode();
                    block = node;
                }
                break;
            case MessageTypeCoverageRecord:
                if (filter.Accept(h.subsystem, payload)) {
                    auto* record = new (std::nothrow) CoverageRecordBytes;
                    if (record == nullptr) {
                        platform::process::ExitProgram(kExitNoCopy);
                        break;
                    }
                    std::memcpy(record->data(), payload.data(), record->size());
                    block = record;
                    bytes = static_cast<std::int32_t>(CoverageRecordLayout::Size);
                }
                break;
            default: {
                SonarMessage* copy = SonarMessageCreate(h, payload);
                if (copy == nullptr) {
                    platform::process::ExitProgram(kExitNoCopy);
                    break;
                }
                block = copy;
                break;
            }
            }
            // The message type goes in as the entry's source, which is how DrainInbound knows what
            // to free. A successful put hands the block over; after a failed one it is still ours
            // to free.
            if (block != nullptr && MessageQueuePut(inbound_, h.messageType, bytes, block) != kMessageQueuePut)
                FreeInboundBlock(h.messageType, block);
            continue;
        }
        if (got < 0) {
            socket.Close(false);
            supervisor.HoldOff(TickCount(), 60000);
            // A stop during the wait leaves the loop without opening the socket again.
            if (!waitBeforeReopen())
                break;
            socket.Open();
            reopens_[index].fetch_add(1);
            continue;
        }

        // Nothing read: send what is waiting, then look after the link.
        if (MessageQueueWait(outbound, 100) > 0) {
            while (MessageQueueEntry* e = MessageQueuePeek(outbound)) {
                auto* message = static_cast<SonarMessage*>(e->data);
                const int sent = putSonarMessage(&socket, message, kSendTimeoutMs);
                // A partial send counts as a failure, since the peer would lose its place in the
                // stream; reopening starts a fresh one. The message is dropped either way, not
                // sent again.
                if (sent <= 0 || sent != e->value) {
                    socket.Close(false);
                    waitBeforeReopen();
                    socket.Open();
                    reopens_[index].fetch_add(1);
                } else {
                    supervisor.Sent();
                }
                SonarMessageFree(message);
                MessageQueuePop(outbound, 0);
            }
        }
        const std::uint32_t now = TickCount();
        switch (supervisor.Pass(now)) {
        case LinkSupervisor::Action::None:
            break;
        case LinkSupervisor::Action::CheckLink:
            if (socket.CheckLink() != 0) {
                waitBeforeReopen();
                reopen();
                supervisor.HoldOff(TickCount(), 2000);
            }
            break;
        case LinkSupervisor::Action::SendProbe:
            if (sendKeepAlive()) {
                // Marked only after a complete send, so the Reopen step follows a probe that
                // really left.
                supervisor.SetProbe(true);
            } else {
                socket.Close(false);
                waitBeforeReopen();
                socket.Open();
                reopens_[index].fetch_add(1);
            }
            break;
        case LinkSupervisor::Action::Reopen:
            waitBeforeReopen();
            supervisor.HoldOff(TickCount(), 30000);
            reopen();
            supervisor.SetProbe(false);
            break;
        case LinkSupervisor::Action::CheckThenKeepAlive:
            if (socket.CheckLink() != 0) {
                waitBeforeReopen();
                reopen();
                supervisor.HoldOff(TickCount(), 30000);
            } else {
                supervisor.Start(TickCount());
                if (!sendKeepAlive()) {
                    socket.Close(false);
                    waitBeforeReopen();
                    socket.Open();
                    reopens_[index].fetch_add(1);
                }
            }
            break;
        }
        // Paces the idle passes. A stop cuts the pause short and the loop condition then ends the
        // thread.
        SleepUnlessStopped(100);
    }
    socket.Close(true);
}

} // namespace coveragemapper
