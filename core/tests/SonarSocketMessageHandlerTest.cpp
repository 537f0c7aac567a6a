/*
 * Runs the socket message handler without a socket, by making the calls a socket layer would make.
 * Receive takes an incoming message from header to finished block, which the handler posts to the
 * hub for delivery to the Collector. Outgoing messages start in sendQueue or as pending control
 * bits inside the handler; Drain fetches them and reports each one sent. The link structure ties
 * hub, queue and statistics together and is filled in before a handler is built from it. Time
 * comes from a test clock.
 */
#include "core/LittleEndian.h"
#include "core/MessageObserver.h"
#include "core/MessageProcessor.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarSocketMessageHandler.h"
#include "core/TimeSyncStatistics.h"
#include "platform/clock/Clock.h"
#include "recording/clock/ClockKeeping.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace nerivade {
namespace {

// Keeps a copy of every message a hub delivers.
struct Collector : MessageObserver {
    // Guards messages, as the hub may deliver while a test is polling Count. Tests index messages
    // directly only after waiting for the last one they sent.
    std::mutex lock;
    std::vector<std::vector<std::uint8_t>> messages;
    void OnMessage(SonarMessage* m, int, int) override
    {
        if (!m)
            return;
        auto b = SonarMessageBytes(m);
        std::lock_guard l(lock);
        messages.emplace_back(b.begin(), b.end());
    }
    std::size_t Count()
    {
        std::lock_guard l(lock);
        return messages.size();
    }
    bool WaitForCount(std::size_t n)
    {
        return platform::testing::WaitFor([&] { return Count() >= n; });
    }
};

class SonarHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClockResetForTest();
        sendQueue = MessageQueueCreate(1, 16);
        hub.AddObserver(&collector);
        link.hub = &hub;
        link.linkId = 2;
        link.sendQueue = sendQueue;
        link.statistics = &stats;
    }
    void TearDown() override
    {
        // The swap setting is static and shared by all handlers, so it is reset for the tests that
        // follow.
        SonarSocketMessageHandler::SetSideScanSubsystemSwap(false);
        // collector is destroyed before hub, being declared after it, so the hub is stopped while
        // its observer still exists.
        hub.Stop();
        // The queue entries hold bare message pointers, so each message is freed before its entry
        // is popped.
        while (MessageQueueEntry* e = MessageQueuePeek(sendQueue)) {
            SonarMessageFree(static_cast<SonarMessage*>(e->data));
            MessageQueuePop(sendQueue, 0);
        }
        MessageQueueFree(sendQueue);
    }

    // Feeds one whole message the way the socket layer does.
    bool Receive(SonarSocketMessageHandler& h, SonarMessageHeader header, std::vector<std::uint8_t> payload = {})
    {
        // The count follows the payload given, whatever the caller's header says. With three
        // bytes, GetPayloadSize yields 3 and the block asked for is 19 bytes.
        header.payloadBytes = static_cast<std::uint32_t>(payload.size());
        std::array<std::uint8_t, 16> head{};
        header.Write(head);
        const std::int64_t total = 16 + h.GetPayloadSize(head, 0);
        bool error = false;
        auto block = h.GetReceiveBuffer(total, error, 0);
        if (block.empty())
            return false;
        std::memcpy(block.data(), head.data(), 16);
        if (!payload.empty())
            std::memcpy(block.data() + 16, payload.data(), payload.size());
        h.OnMessageReceived(0);
        return true;
    }

    // Queues a message of 20 bytes, the header and four zero bytes. Once the put succeeds the
    // queue holds the message, and it must not be freed here.
    void QueueCommand(std::uint16_t type, std::uint8_t subsystem = 0)
    {
        auto* m = SonarMessageCreate(SonarMessageHeader::Make(type, 0, subsystem, 0, 0), std::vector<std::uint8_t>(4));
        ASSERT_EQ(MessageQueuePut(sendQueue, 3, static_cast<int>(SonarMessageBytes(m).size()), m), 1);
    }

    // Sends everything pending; returns (type, command type, length, subsystem) per message.
    std::vector<std::array<int, 4>> Drain(SonarSocketMessageHandler& h)
    {
        std::vector<std::array<int, 4>> out;
        // The header fields are read before OnMessageSent, which finishes the current message and
        // lets the next GetNextMessage move on.
        for (auto b = h.GetNextMessage(0); !b.empty(); b = h.GetNextMessage(0)) {
            SonarMessageHeader m;
            m.Read(b);
            out.push_back({m.messageType, m.commandType, static_cast<int>(b.size()), m.subsystem});
            h.OnMessageSent(0);
        }
        return out;
    }

    // Declared first, so the test clock is in place before the other members are built and
    // outlasts them.
    platform::clock::ScopedTestClock clock;
    MessageProcessor hub;
    Collector collector;
    LinkStatistics stats;
    MessageQueue* sendQueue = nullptr;
    SonarSocketMessageHandler::Link link;
};

TEST_F(SonarHandlerTest, MessageSizesAtTheLinkLimits)
{
    hub.Start(8);
    SonarSocketMessageHandler h(link);
    struct Case { std::int64_t total; bool accepted; };
    // 16 is a bare header and 1000000 the largest total taken. The last case is a header plus the
    // largest 32-bit count, which needs a 64-bit total to be refused instead of wrapping round to
    // 15.
    for (auto c : {Case{16, true}, Case{1000000, true}, Case{1000001, false}, Case{0, false},
                   Case{16 + 0xFFFFFFFFll, false}}) {
        bool error = false;
        auto block = h.GetReceiveBuffer(c.total, error, 0);
        EXPECT_EQ(!block.empty(), c.accepted) << c.total;
        EXPECT_EQ(error, !c.accepted) << c.total;
    }
    // A payload of 0 is delivered as a 16-byte block at once.
    ASSERT_TRUE(Receive(h, SonarMessageHeader::Make(MessageTypeSonarStatus, 2, 0, 0, 0)));
    ASSERT_TRUE(collector.WaitForCount(1));
    EXPECT_EQ(collector.messages[0].size(), 16u);
    EXPECT_EQ(stats.messagesIn.load(), 1);
}

TEST_F(SonarHandlerTest, AFullHubHoldsTheBlockAndTheLinkUntilThePostSucceeds)
{
    SonarSocketMessageHandler h(link); // the hub is not started: every post is refused
    // Receive succeeds although the post is refused: the handler keeps the block and retries it in
    // OnIdle.
    ASSERT_TRUE(Receive(h, SonarMessageHeader::Make(MessageTypeSonarStatus, 2, 0, 0, 0), {1, 2, 3}));
    EXPECT_TRUE(h.IsPostPending());
    bool error = true;
    EXPECT_TRUE(h.GetReceiveBuffer(20, error, 0).empty());
    EXPECT_FALSE(error); // not a fault: the socket stays unread
    hub.Start(8);
    h.OnIdle(0);
    EXPECT_FALSE(h.IsPostPending());
    ASSERT_TRUE(collector.WaitForCount(1));
    EXPECT_EQ(collector.messages[0][18], 3);
}

TEST_F(SonarHandlerTest, ControlMessagesGoFirstInBitOrder)
{
    hub.Start(8);
    SonarSocketMessageHandler h(link);
    h.OnLinkUp(0);
    // The lowest bit of the counter is 1 while the link is up and 0 after it goes down.
    EXPECT_EQ(stats.connectionCounter.load() & 1, 1);
    QueueCommand(124);
    ASSERT_TRUE(Receive(h, SonarMessageHeader::Make(MessageTypeTimeSync, CommandTypeQuery, 0, 0, 0)));
    h.OnAliveTimeout(0);
    // The order of sending is not the order of asking: 124 was queued first, and the time query
    // came before the alive timeout. Control messages overtake the queue, and the keep-alive goes
    // before the time reply. Lengths are 16 plus a payload of 4 or 8 bytes.
    const std::vector<std::array<int, 4>> expected{
        {MessageTypeKeepAlive, CommandTypeQuery, 20, 0},
        {MessageTypeTimeSync, CommandTypeReply, 24, 0},
        {124, 0, 20, 0}};
    EXPECT_EQ(Drain(h), expected);
    EXPECT_EQ(stats.messagesOut.load(), 3);
}

TEST_F(SonarHandlerTest, SystemType34SwapsTheSideScanSubsystemsBothWays)
{
    hub.Start(8);
    SonarSocketMessageHandler::SetSideScanSubsystemSwap(true);
    SonarSocketMessageHandler h(link);
    for (int sub : {20, 21, 7})
        ASSERT_TRUE(Receive(h, SonarMessageHeader::Make(MessageTypeSonarData, 0, static_cast<std::uint8_t>(sub), 0, 0)));
    ASSERT_TRUE(collector.WaitForCount(3));
    EXPECT_EQ(collector.messages[0][7], 21);
    EXPECT_EQ(collector.messages[1][7], 20);
    EXPECT_EQ(collector.messages[2][7], 7);

    h.OnLinkUp(0);
    QueueCommand(80, 21);
    QueueCommand(80, 20);
    auto sent = Drain(h);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][3], 20);
    EXPECT_EQ(sent[1][3], 21);
}

TEST_F(SonarHandlerTest, LinkDownDropsTheSendQueueAndThePendingControls)
{
    SonarSocketMessageHandler h(link);
    h.OnLinkUp(0);
    QueueCommand(124);
    QueueCommand(125);
    // Fetched but not reported sent, so it is still in progress when the link drops; it counts as
    // one of the two messages dropped.
    ASSERT_FALSE(h.GetNextMessage(0).empty()); // one in progress
    h.OnAliveTimeout(0);
    h.OnDisconnected(0);
    EXPECT_EQ(h.GetPendingControl(), 0);
    EXPECT_EQ(stats.connectionCounter.load() & 1, 0);
    h.OnIdle(0);
    EXPECT_EQ(MessageQueueCount(sendQueue), 0u);
    EXPECT_EQ(h.GetMessagesDropped(), 2);
    EXPECT_TRUE(h.GetNextMessage(0).empty());
}

TEST_F(SonarHandlerTest, TimeAnswersBecomeAdjustmentsOrClockSettings)
{
    hub.Start(8);
    TimeSyncStatistics sync;
    sync.SetTimeSyncSource(1);
    link.timeSync = true;
    SonarSocketMessageHandler h(link);
    h.UseTimeSyncStatistics(&sync);
    h.OnLinkUp(0);
    // After 20 s an idle call raises the time request. Drain then sends it, so the 60 ms step
    // below becomes the round trip.
    clock.AdvanceMs(20000);
    h.OnIdle(0);
    ASSERT_EQ(h.GetPendingControl(), SonarSocketMessageHandler::TimeRequestBit);
    EXPECT_EQ(Drain(h).at(0)[0], MessageTypeTimeSync);

    struct Case { std::int32_t sonarAheadMs; std::uint8_t bit; std::uint16_t type; };
    // Round trip 60 ms: 900 ms apart gives a first correction of 4 ms; 5 s apart
    // means set the sonar's clock.
    for (auto c : {Case{900, SonarSocketMessageHandler::ClockAdjustBit, MessageTypeClockAdjust},
                   Case{5000, SonarSocketMessageHandler::ClockSetBit, MessageTypeTimeSync}}) {
        clock.AdvanceMs(60);
        TimeValue sonar = ClockNow();
        sonar.seconds += c.sonarAheadMs / 1000;
        sonar.milliseconds += c.sonarAheadMs % 1000;
        std::vector<std::uint8_t> payload(8);
        LeWriteI32(payload, 0, sonar.seconds);
        LeWriteI32(payload, 4, sonar.milliseconds);
        ASSERT_TRUE(Receive(h, SonarMessageHeader::Make(MessageTypeTimeSync, CommandTypeReply, 0, 0, 0), payload));
        EXPECT_EQ(h.GetPendingControl(), c.bit) << c.sonarAheadMs;
        auto sent = Drain(h);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][0], c.type);
        // Raises and sends the next request, so that the second answer also meets a request 60 ms
        // old.
        clock.AdvanceMs(20000);
        h.OnIdle(0);
        Drain(h);
    }
}

TEST_F(SonarHandlerTest, TheSonarMovesOurClockOnlyWithTimeSynchronisationOn)
{
    hub.Start(8);
    // Off has to come first: stats is shared by both passes, and with synchronisation off its
    // timeSyncCode must still be 0.
    for (bool on : {false, true}) {
        link.timeSync = on;
        SonarSocketMessageHandler h(link);
        const TimeValue before = ClockNow();
        std::vector<std::uint8_t> correction(4);
        LeWriteI32(correction, 0, 250);
        ASSERT_TRUE(Receive(h, SonarMessageHeader::Make(MessageTypeClockAdjust, CommandTypeSet, 0, 0, 0), correction));
        const std::int32_t moved = TimeDifferenceMs(before, ClockNow());
        EXPECT_EQ(moved, on ? 250 : 0);
        // The code holds the offset above three low bits: 250 * 8 + 1 = 2001. After the clock is
        // set below, the low bits are 5, that is the same 1 plus 4 for the set.
        EXPECT_EQ(stats.timeSyncCode.load(), on ? 250 * 8 + 1 : 0);

        // 22/0 far in the past: the code keeps the offset, clamped, with the set bit.
        std::vector<std::uint8_t> set(8);
        LeWriteI32(set, 0, 400000000);
        ASSERT_TRUE(Receive(h, SonarMessageHeader::Make(MessageTypeTimeSync, CommandTypeSet, 0, 0, 0), set));
        if (on) {
            EXPECT_EQ(ClockNow().seconds, 400000000);
            EXPECT_EQ(stats.timeSyncCode.load() & 7, 5);
        }
        // A short payload is ignored with a diagnostic.
        ASSERT_TRUE(Receive(h, SonarMessageHeader::Make(MessageTypeTimeSync, CommandTypeSet, 0, 0, 0), {1, 2}));
    }
}

} // namespace
} // namespace nerivade
