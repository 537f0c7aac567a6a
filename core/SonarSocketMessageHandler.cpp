/*
 * Runs both directions of a link from the socket layer's callbacks. Inbound, GetReceiveBuffer
 * provides a block, OnMessageReceived acts on it and RetryPost hands it to the hub, with
 * postPending_ marking a block that is complete but not yet taken. Outbound, GetNextMessage
 * chooses a control message or the head of the send queue and keeps that choice until
 * OnMessageSent releases it. Incoming time messages feed the outbound side by setting bits in
 * pending_. OnIdle does the work that no message triggers: retrying a post, emptying the queue
 * while not connected and asking for the time.
 */
#include "core/SonarSocketMessageHandler.h"

#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/MessageProcessor.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SocketIO.h"
#include "core/SonarMessageHeader.h"
#include "core/TimeSyncStatistics.h"
#include "recording/clock/ClockKeeping.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>

namespace nerivade {

namespace {

// Shared by all handlers in the program, not kept per link.
std::atomic<bool> g_swapSideScan{false};
std::atomic<void (*)()> g_linkDownHook{nullptr};

// Whole lengths, the 16-byte header included, indexed by bit position: ClockSetBit is 16, so index
// 4 and 24 bytes. The order must match ControlBit and the table in BuildControlMessages.
constexpr std::size_t ControlLength[5] = {20, 24, 16, 20, 24};

// Needs a bit that is set: 4 gives 2, but 0 would give 32, far past the end of control_.
int IndexOf(std::uint8_t bit)
{
    return std::countr_zero(static_cast<unsigned>(bit));
}

// Exchanging twice restores the original, so each message must pass through here exactly once.
// Messages shorter than a header are left as they are.
void SwapSideScanSubsystem(std::span<std::uint8_t> bytes)
{
    if (bytes.size() >= SonarMessageHeader::Size && g_swapSideScan.load()) {
        if (bytes[7] == 20)
            bytes[7] = 21;
        else if (bytes[7] == 21)
            bytes[7] = 20;
    }
}

bool ReadTime(std::span<const std::uint8_t> payload, TimeValue& out)
{
    if (payload.size() < TimeSyncPayloadBytes)
        return false;
    out.seconds = LeReadI32(payload, 0);
    out.milliseconds = LeReadI32(payload, 4);
    return true;
}

} // namespace

std::int32_t SonarSocketMessageHandler::TimeSyncCode(std::int64_t valueMs, std::int32_t lowBits)
{
    // Dividing by 8 leaves room for the three low bits: the limit is 268435455, and 268435455 * 8
    // + 7 is exactly the largest 32-bit value. A value of 5 with low bits 1 gives 41.
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max() / 8;
    return static_cast<std::int32_t>(std::clamp(valueMs, -limit, limit) * 8 + lowBits);
}

std::span<std::uint8_t> SonarSocketMessageHandler::ControlBytes(ControlBit bit)
{
    const auto i = static_cast<std::size_t>(IndexOf(bit));
    return std::span<std::uint8_t>(control_[i]).first(ControlLength[i]);
}

SonarSocketMessageHandler::SonarSocketMessageHandler(const Link& link) : link_(link)
{
    timeSync_ = link.timeSync;
    BuildControlMessages();
}

SonarSocketMessageHandler::~SonarSocketMessageHandler()
{
    // Only the incoming block is freed; sending_ is the data of an entry still at the head of the
    // send queue.
    SonarMessageFree(received_);
}

// Writes the headers once; the payloads start as zeros and are filled in place later, by PutTime
// or OnTimeAnswer.
void SonarSocketMessageHandler::BuildControlMessages()
{
    timeSyncStatistics_ = &TimeSyncStatistics::Instance();
    const std::array<std::pair<std::uint16_t, std::uint8_t>, 5> kinds{{
        {MessageTypeKeepAlive, CommandTypeQuery},
        {MessageTypeTimeSync, CommandTypeReply},
        {MessageTypeTimeSync, CommandTypeQuery},
        {MessageTypeClockAdjust, CommandTypeSet},
        {MessageTypeTimeSync, CommandTypeSet},
    }};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        auto h = SonarMessageHeader::Make(kinds[i].first, kinds[i].second, 0, 0,
                                          static_cast<std::uint32_t>(ControlLength[i] - SonarMessageHeader::Size));
        h.Write(control_[i]);
    }
}

void SonarSocketMessageHandler::SetSideScanSubsystemSwap(bool swap) { g_swapSideScan.store(swap); }

void SonarSocketMessageHandler::SetLinkDownHook(void (*hook)()) { g_linkDownHook.store(hook); }

MessageProcessor* SonarSocketMessageHandler::Hub() const { return link_.hub; }

int SonarSocketMessageHandler::LinkId() const { return link_.linkId; }

MessageQueue* SonarSocketMessageHandler::SendQueue() const { return link_.sendQueue; }

LinkStatistics& SonarSocketMessageHandler::Statistics() const
{
    // The cast lets const callers count as well when the link supplies no counters.
    return link_.statistics ? *link_.statistics : const_cast<LinkStatistics&>(ownStatistics_);
}

int SonarSocketMessageHandler::GetLinkState() const
{
    return link_.linkState ? link_.linkState->load() : ownLinkState_.load();
}

void SonarSocketMessageHandler::SetLinkState(int state)
{
    (link_.linkState ? *link_.linkState : ownLinkState_).store(state);
}

int SonarSocketMessageHandler::GetHeaderSize(int) { return static_cast<int>(SonarMessageHeader::Size); }

// The 64-bit result keeps a large announced length positive (0xFFFFFFFF gives 4294967295), so that
// -1 can stand only for a short header. The upper limit is applied in GetReceiveBuffer.
std::int64_t SonarSocketMessageHandler::GetPayloadSize(std::span<const std::uint8_t> header, int)
{
    if (header.size() < SonarMessageHeader::Size)
        return -1;
    return LeRead32(header, 12);
}

// An empty span with error false means no buffer for now; with error true the announced length is
// unacceptable.
std::span<std::uint8_t> SonarSocketMessageHandler::GetReceiveBuffer(std::int64_t totalBytes, bool& error, int)
{
    error = false;
    if (postPending_ && !RetryPost())
        return {}; // the hub is full: leave the socket unread
    // A repeated request for the same length gets the same block, so bytes already collected in it
    // are kept.
    if (received_ && receivedTotal_ == totalBytes)
        return SonarMessageBytes(received_);
    SonarMessageFree(received_);
    received_ = nullptr;
    receivedTotal_ = -1;
    if (totalBytes < static_cast<std::int64_t>(SonarMessageHeader::Size) || totalBytes > link_.maxMessageBytes) {
        error = true;
        return {};
    }
    // The socket layer fills every byte (header, then payload) before the
    // block is handed on, so it is not cleared first.
    received_ = SonarMessageAllocateUnfilled(static_cast<std::size_t>(totalBytes));
    if (!received_)
        return {}; // asked again on a later pass
    receivedTotal_ = totalBytes;
    return SonarMessageBytes(received_);
}

void SonarSocketMessageHandler::OnMessageReceived(int)
{
    // A block already waiting for the hub must not be swapped, handled and counted a second time.
    if (!received_ || postPending_)
        return;
    auto bytes = SonarMessageBytes(received_);
    SwapSideScanSubsystem(bytes);
    // Must come before RetryPost: once the hub has accepted the block, this handler no longer owns
    // it. Link-control messages are posted to the hub like the others.
    HandleLinkControl(received_);
    Statistics().messagesIn.fetch_add(1);
    postPending_ = true;
    RetryPost();
}

void SonarSocketMessageHandler::HandleLinkControl(SonarMessage* message)
{
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    auto payload = SonarMessagePayload(message);
    LinkStatistics& stats = Statistics();
    if (h.messageType == MessageTypeTimeSync && h.commandType == CommandTypeQuery) {
        if (SocketIO* connection = GetConnection())
            connection->SetNoDelay(true);
        // The answer carries the time at which the query was handled, not the time it goes out.
        // Queries are answered even when time synchronisation is off.
        PutTime(IndexOf(TimeAnswerBit));
        pending_ |= TimeAnswerBit;
        return;
    }
    if (h.messageType == MessageTypeTimeSync && h.commandType == CommandTypeSet) {
        TimeValue t;
        if (!ReadTime(payload, t)) {
            MessageDiagnostic("Sonar time message 22/0 with %zu payload bytes ignored\n", payload.size());
            return;
        }
        if (!timeSync_)
            return; // the sonar may not move our clock on this link
        // Read before the clock is moved, since the difference recorded below is between the old
        // time and the new one.
        const TimeValue before = ClockNow();
        if (timeSyncStatistics_->IsTimeSetAllowed()) {
            ClockSetSystemTime(t);
            ClockResynchronise();
        } else {
            ClockSetReference(t);
        }
        const std::int32_t old = stats.timeSyncCode.load();
        stats.timeSyncCode.store(TimeSyncCode(TimeDifferenceMs(before, t), ((old & 3) % 3) + 4));
        return;
    }
    if (h.messageType == MessageTypeTimeSync && h.commandType == CommandTypeReply) {
        TimeValue sonarTime;
        if (!ReadTime(payload, sonarTime)) {
            MessageDiagnostic("Sonar time message 22/2 with %zu payload bytes ignored\n", payload.size());
            return;
        }
        if (!timeSync_)
            return;
        OnTimeAnswer(sonarTime);
        return;
    }
    if (h.messageType == MessageTypeClockAdjust && h.commandType == CommandTypeSet) {
        if (payload.size() < ClockAdjustPayloadBytes) {
            MessageDiagnostic("Sonar clock correction 23/0 with %zu payload bytes ignored\n", payload.size());
            return;
        }
        if (!timeSync_)
            return;
        const std::int32_t c = LeReadI32(payload, 0);
        ClockApplyCorrection(c);
        const std::int64_t old = std::llabs(static_cast<std::int64_t>(stats.timeSyncCode.load()));
        // The low bits step through 1, 2 and 3 on successive corrections that are not negative, so
        // two equal corrections in a row still store different codes: 5 ms gives 41, then 42, 43
        // and 41 again.
        stats.timeSyncCode.store(TimeSyncCode(c, static_cast<std::int32_t>((old & 3) % 3) + 1));
    }
}

void SonarSocketMessageHandler::OnTimeAnswer(const TimeValue& sonarTime)
{
    const TimeValue local = ClockNow();
    // Counted from when OnIdle marked the request as due, so any wait before sending is included.
    // Unsigned subtraction stays correct when the millisecond counter wraps.
    const auto roundTrip = static_cast<std::int32_t>(ClockMilliseconds() - lastTimeRequest_);
    const std::int32_t d = timeSyncStatistics_->NoteSonarTime(roundTrip, sonarTime, local);
    if (d == 0)
        return;
    // Up to 9999 ms either way the sonar gets a correction; from 10000 ms it gets our full time
    // instead. Widening to 64 bits first keeps the absolute value of the smallest 32-bit number
    // defined.
    if (std::llabs(static_cast<std::int64_t>(d)) > 9999) {
        auto& m = control_[static_cast<std::size_t>(IndexOf(ClockSetBit))];
        LeWriteI32(m, 16, local.seconds);
        LeWriteI32(m, 20, local.milliseconds);
        pending_ |= ClockSetBit;
    } else {
        LeWriteI32(control_[static_cast<std::size_t>(IndexOf(ClockAdjustBit))], 16, d);
        pending_ |= ClockAdjustBit;
    }
}

void SonarSocketMessageHandler::PutTime(int index)
{
    const TimeValue now = ClockNow();
    auto& m = control_[static_cast<std::size_t>(index)];
    LeWriteI32(m, 16, now.seconds);
    LeWriteI32(m, 20, now.milliseconds);
}

// True when no block is held any longer, whether it was posted, dropped for want of a hub or never
// there. On false the block stays ours and postPending_ stays set, so GetReceiveBuffer and OnIdle
// try again.
bool SonarSocketMessageHandler::RetryPost()
{
    if (!postPending_)
        return true;
    MessageProcessor* hub = Hub();
    if (!hub) {
        // Nobody would ever take it; holding it would stall the link for good.
        SonarMessageFree(received_);
        dropped_.fetch_add(1);
    } else if (hub->Post(received_, LinkId(), 0) != 0) {
        return false;
    }
    // Forgotten without being freed, because after a successful post the block belongs to the hub.
    received_ = nullptr;
    receivedTotal_ = -1;
    postPending_ = false;
    return true;
}

std::span<const std::uint8_t> SonarSocketMessageHandler::GetNextMessage(int)
{
    // A new choice is made only when nothing is under way, so a control bit set in the middle of a
    // message waits until that message is finished.
    if (!sending_ && !controlInProgress_) {
        if (pending_ == 0) {
            MessageQueue* queue = SendQueue();
            while (MessageQueueEntry* entry = MessageQueuePeek(queue)) {
                sending_ = static_cast<SonarMessage*>(entry->data);
                if (sending_)
                    break;
                MessageQueuePop(queue, 0); // an empty entry carries nothing to send
            }
            // Swapped once, when chosen: a message may be asked for again
            // while it goes out in pieces.
            if (sending_)
                SwapSideScanSubsystem(SonarMessageBytes(sending_));
        } else {
            // Isolates the lowest set bit: pending_ of 6 gives 2, so the time answer goes before
            // the time request.
            controlInProgress_ = static_cast<std::uint8_t>(pending_ & -pending_);
        }
    }
    if (controlInProgress_) {
        const auto i = static_cast<std::size_t>(IndexOf(controlInProgress_));
        return std::span<const std::uint8_t>(control_[i]).first(ControlLength[i]);
    }
    if (sending_)
        return SonarMessageBytes(static_cast<const SonarMessage*>(sending_));
    return {};
}

// Releases what GetNextMessage chose. At most one of the two choices is set, and a call with
// neither is not counted.
void SonarSocketMessageHandler::OnMessageSent(int)
{
    if (controlInProgress_) {
        pending_ &= static_cast<std::uint8_t>(~controlInProgress_);
        controlInProgress_ = 0;
    } else if (sending_) {
        SonarMessageFree(sending_);
        sending_ = nullptr;
        // The entry was only peeked at when chosen, so it is still at the head and is removed
        // here, after its message has been freed.
        MessageQueuePop(SendQueue(), 0);
    } else {
        return;
    }
    Statistics().messagesOut.fetch_add(1);
}

int SonarSocketMessageHandler::OnAccept(SocketIO*, int) { return 0; }

void SonarSocketMessageHandler::OnDisconnected(int linkId)
{
    SocketMessageHandler::OnDisconnected(linkId);
    Statistics().MarkDisconnected();
    if (auto hook = g_linkDownHook.load())
        hook();
    SetLinkState(LinkDisconnected);
    // Control messages do not outlive the connection. A queued message under way is left for
    // DropQueued, which OnIdle calls once it sees the link is down.
    pending_ = 0;
    controlInProgress_ = 0;
}

// Setting a bit that is already set changes nothing, so repeated time-outs before sending produce
// one keep-alive.
void SonarSocketMessageHandler::OnAliveTimeout(int) { pending_ |= KeepAliveBit; }

void SonarSocketMessageHandler::OnLinkUp(int linkId)
{
    SocketMessageHandler::OnLinkUp(linkId);
    Statistics().MarkConnected();
    SetLinkState(LinkConnected);
}

void SonarSocketMessageHandler::DropQueued()
{
    MessageQueue* queue = SendQueue();
    // The message being sent is also the data of the head entry. It is freed and its entry popped
    // first, or the loop below would free it again.
    if (sending_) {
        SonarMessageFree(sending_);
        sending_ = nullptr;
        MessageQueuePop(queue, 0);
        dropped_.fetch_add(1);
    }
    while (MessageQueueEntry* entry = MessageQueuePeek(queue)) {
        SonarMessageFree(static_cast<SonarMessage*>(entry->data));
        MessageQueuePop(queue, 0);
        dropped_.fetch_add(1);
    }
}

void SonarSocketMessageHandler::OnIdle(int)
{
    // Comes before the link check, so a complete message still reaches the hub after the link has
    // gone down.
    RetryPost();
    if (GetLinkState() != LinkConnected) {
        DropQueued();
        return;
    }
    if (!timeSync_)
        return;
    const std::uint32_t now = ClockMilliseconds();
    // The first test catches the millisecond counter wrapping to a smaller value. Otherwise more
    // than 15000 ms must have passed: after a request at 20000 the next is due at 35001.
    if (now < lastTimeRequest_ || now - lastTimeRequest_ > 15000) {
        pending_ |= TimeRequestBit;
        lastTimeRequest_ = now;
    }
}

} // namespace nerivade
