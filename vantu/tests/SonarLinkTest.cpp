/*
 * Exercises the Vantu sonar link at three levels. The handler tests play the socket layer
 * themselves, passing in headers and payloads and draining what the handler wants to send. The
 * link tests then run the real socket thread against a fixture sonar on loopback, with messages
 * observed at the hub. The last test only loads link settings from a profile. A test clock drives
 * the timed behaviour, so time-outs, time requests and reconnects happen when a test advances it.
 */
#include "core/LinkLog.h"
#include "core/LittleEndian.h"
#include "core/acquisition/LinkEndpoint.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SocketIOManager.h"
#include "core/tests/FixtureSonar.h"
#include "platform/clock/Clock.h"
#include "recording/clock/ClockKeeping.h"
#include "core/acquisition/LinkStatistics.h"
#include "core/acquisition/MessageProcessor.h"
#include "core/acquisition/NetworkIO.h"
#include "core/acquisition/SonarSocketMessageHandler.h"
#include "vantu/tests/VantuTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>

namespace vantu::test {
namespace {

using namespace nerivade;

// Wires a handler's surroundings without a socket: hub, send queue and statistics all hang off one
// Link. A test that needs other options changes the Link before it constructs its handler.
class VantuHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClockResetForTest();
        sendQueue = MessageQueueCreate(1, 16);
        hub.Start(16);
        link.hub = &hub;
        link.linkId = 1;
        link.sendQueue = sendQueue;
        link.statistics = &stats;
    }
    void TearDown() override
    {
        // The hub is stopped before the queue is emptied, so nothing can post into the queue while
        // it is being taken down.
        hub.Stop();
        while (MessageQueueEntry* e = MessageQueuePeek(sendQueue)) {
            // An entry only points to its message, so the message has to be freed before the entry
            // is popped; after that its address is gone.
            SonarMessageFree(static_cast<SonarMessage*>(e->data));
            MessageQueuePop(sendQueue, 0);
        }
        MessageQueueFree(sendQueue);
    }

    // Feeds one whole message the way the socket layer does.
    bool Receive(vantu::SonarSocketMessageHandler& h, std::uint16_t type, std::uint8_t commandType, Bytes payload)
    {
        std::array<std::uint8_t, 16> head{};
        SonarMessageHeader::Make(type, commandType, 0, 0, static_cast<std::uint32_t>(payload.size())).Write(head);
        // The payload size is asked for first, from the header alone. A negative answer rejects
        // the message before any buffer is requested for it.
        const std::int64_t size = h.GetPayloadSize(head, 0);
        if (size < 0)
            return false;
        bool error = false;
        // The buffer covers the whole message, so the 16 header bytes are copied into it again
        // ahead of the payload.
        auto block = h.GetReceiveBuffer(16 + size, error, 0);
        if (block.empty())
            return false;
        std::memcpy(block.data(), head.data(), 16);
        if (!payload.empty())
            std::memcpy(block.data() + 16, payload.data(), payload.size());
        h.OnMessageReceived(0);
        return true;
    }

    // Sends everything pending: the whole messages in order.
    std::vector<Bytes> Drain(vantu::SonarSocketMessageHandler& h)
    {
        std::vector<Bytes> out;
        for (auto b = h.GetNextMessage(0); !b.empty(); b = h.GetNextMessage(0)) {
            // The bytes are copied before OnMessageSent, since the view belongs to the handler and
            // reporting it sent lets the handler go on to the next message.
            out.emplace_back(b.begin(), b.end());
            h.OnMessageSent(0);
        }
        return out;
    }

    // The type is stored low byte first in header bytes 4 and 5, so the bytes 41 and 0 give 41.
    static int Type(const Bytes& m) { return m[4] | m[5] << 8; }

    // Declared first, the test clock is in force before the hub and the statistics are built and
    // is removed only after they are gone.
    platform::clock::ScopedTestClock clock;
    MessageProcessor hub;
    vantu::LinkStatistics stats;
    MessageQueue* sendQueue = nullptr;
    nerivade::SonarSocketMessageHandler::Link link;
};

TEST_F(VantuHandlerTest, KeepAliveGoesFirstAfterEachConnect)
{
    vantu::SonarSocketMessageHandler h(link, &stats, 13);
    for (int connect = 0; connect < 2; ++connect) {
        auto* m = SonarMessageCreate(SonarMessageHeader::Make(120, 0, 20, 0, 0), Bytes(4));
        // The command is queued before the link comes up, so it would be first on the wire if the
        // handler did not put its keep-alive ahead of the queue.
        ASSERT_EQ(MessageQueuePut(sendQueue, 3, 0, m), 1);
        h.OnLinkUp(0);
        auto sent = Drain(h);
        ASSERT_EQ(sent.size(), 2u);
        // A 16-byte header and a four-byte zero payload. Byte 2 is the protocol version given to
        // the constructor, bytes 4 and 5 are type 41, byte 6 is command type 1 and byte 12 starts
        // the payload size, 4.
        EXPECT_EQ(sent[0], (Bytes{0x01, 0x16, 13, 0, 41, 0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(Type(sent[1]), 120);
        EXPECT_EQ(stats.GetWords().connectionCounter & 1, 1);
        // Ends the connection so that the second round proves the keep-alive is sent per
        // connection and not once per handler.
        h.OnDisconnected(0);
    }
    // Commands queued while the link is down are dropped, not counted as sent.
    auto* m = SonarMessageCreate(SonarMessageHeader::Make(120, 0, 20, 0, 0), Bytes(4));
    ASSERT_EQ(MessageQueuePut(sendQueue, 3, 0, m), 1);
    const int sentBefore = stats.GetWords().messagesSent;
    // The idle call is what empties the queue while there is no connection. Without it, old
    // commands would pile up and go out at the next connect.
    h.OnIdle(0);
    EXPECT_EQ(MessageQueueCount(sendQueue), 0u);
    EXPECT_EQ(stats.GetWords().messagesSent, sentBefore);
    EXPECT_EQ(h.GetMessagesDropped(), 1);
    EXPECT_EQ(stats.GetWords().idleTicks, 1);
}

TEST_F(VantuHandlerTest, OneSizeLimitForAWholeMessageAtTheHeader)
{
    vantu::SonarSocketMessageHandler h(link, &stats, 13);
    std::array<std::uint8_t, 16> head{};
    // The limit of 2000000 includes the header, so the largest payload is 1999984 bytes. One byte
    // more makes 2000001 and is refused below.
    SonarMessageHeader::Make(80, 0, 0, 0, 2000000 - 16).Write(head);
    EXPECT_EQ(h.GetPayloadSize(head, 0), 2000000 - 16);
    bool error = false;
    EXPECT_FALSE(h.GetReceiveBuffer(2000000, error, 0).empty()) << "what the header allows the buffer takes";
    SonarMessageHeader::Make(80, 0, 0, 0, 2000000 - 15).Write(head);
    EXPECT_LT(h.GetPayloadSize(head, 0), 0);
    SonarMessageHeader::Make(80, 0, 0, 0, 4).Write(head);
    head[0] = 0x02;
    EXPECT_LT(h.GetPayloadSize(head, 0), 0) << "no marker";
    // Adding 16 to this size in 32 bits would wrap round to 15 and pass the limit, so the check
    // must hold for the full unsigned range.
    SonarMessageHeader::Make(80, 0, 0, 0, 0xFFFFFFFF).Write(head);
    EXPECT_LT(h.GetPayloadSize(head, 0), 0);
}

TEST_F(VantuHandlerTest, TimeAnswersFollowTheTable)
{
    // Set before the handler is constructed from the link.
    link.timeSync = true;
    vantu::SonarSocketMessageHandler h(link, &stats, 13);
    h.OnLinkUp(0);
    Drain(h);
    struct Case {
        std::int32_t ownMinusSonarMs;
        std::int32_t delayMs;
        int sentType;         // 0: nothing
        std::int32_t correction;
    };
    // Differences up to 5 ms either way are left alone. From 6 to 1999 ms a correction of minus a
    // fifth is sent, cut toward zero: -1999 / 5 gives -399 and 12 / 5 gives 2. From 2000 ms the
    // full time is sent instead. A reply that took 100 ms or more brings no answer, whatever the
    // difference, while 99 ms still counts.
    const Case cases[] = {
        {5, 0, 0, 0},  {-5, 0, 0, 0},     {6, 0, 23, -1},  {-12, 40, 23, 2}, {1999, 0, 23, -399},
        {-2000, 0, 22, 0}, {2000, 99, 22, 0}, {6, 100, 0, 0}, {-5000, 250, 0, 0},
    };
    for (const Case& c : cases) {
        // Twenty seconds are enough to make the next time request due, and the idle call is what
        // issues it.
        clock.AdvanceMs(20000);
        h.OnIdle(0);
        auto request = Drain(h);
        ASSERT_EQ(request.size(), 1u);
        EXPECT_EQ(Type(request[0]), 22);
        EXPECT_EQ(request[0][6], 1);
        clock.AdvanceMs(c.delayMs);
        // The sonar's time is worked out after the delay has passed, so the difference stays
        // exactly as the row gives it and the delay shows only in the statistics.
        const std::int64_t sonarMs =
            static_cast<std::int64_t>(ClockNow().seconds) * 1000 + ClockNow().milliseconds - c.ownMinusSonarMs;
        Bytes payload(8);
        LeWriteI32(payload, 0, static_cast<std::int32_t>(sonarMs / 1000));
        LeWriteI32(payload, 4, static_cast<std::int32_t>(sonarMs % 1000));
        ASSERT_TRUE(Receive(h, 22, 2, payload));
        auto sent = Drain(h);
        SCOPED_TRACE(c.ownMinusSonarMs);
        if (c.sentType == 0) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(Type(sent[0]), c.sentType);
            EXPECT_EQ(sent[0][6], 0);
            // A correction message carries the correction as its first payload word, while a time
            // message carries our own seconds.
            if (c.sentType == 23)
                EXPECT_EQ(LeReadI32(sent[0], 16), c.correction);
            else
                EXPECT_EQ(LeReadI32(sent[0], 16), ClockNow().seconds);
        }
        const auto words = stats.GetWords();
        // The difference sits above the three low bits, and the shift keeps its sign. It is
        // recorded for each reply, including those that were too late or too close to be answered.
        EXPECT_EQ(words.timeDifferenceWord >> 3, c.ownMinusSonarMs);
        EXPECT_NE(words.timeDifferenceWord & 7, 0);
        EXPECT_EQ(words.replyDelay, c.delayMs);
    }
}

TEST_F(VantuHandlerTest, TheSonarsTimeRequestIsAnsweredWithOurTime)
{
    vantu::SonarSocketMessageHandler h(link, &stats, 13);
    h.OnLinkUp(0);
    Drain(h);
    // The request has no payload and is answered at once. The answer has command type 2, unlike
    // the time setting above, which uses 0.
    ASSERT_TRUE(Receive(h, 22, 1, {}));
    auto sent = Drain(h);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Type(sent[0]), 22);
    EXPECT_EQ(sent[0][6], 2);
    EXPECT_EQ(LeReadI32(sent[0], 16), ClockNow().seconds);
}

// A link of its own to a fixture sonar on loopback, on the test clock, its
// messages recorded off the hub; taken down in the order the socket layer
// needs (link and hub before the socket thread).
struct LinkRig {
    // These members live in an optional so that the rig can destroy them before it stops the
    // socket thread.
    struct Parts {
        explicit Parts(int port)
        {
            hub.Start(16);
            hub.AddObserver(&seen);
            endpoint.HostName = "127.0.0.1";
            endpoint.Port = port;
            endpoint.XmitSize = endpoint.RecvSize = 100000;
            endpoint.QueueSize = 16;
        }
        // The recorder is destroyed before the hub, which would otherwise still hold a pointer to
        // it.
        ~Parts() { hub.RemoveObserver(&seen); }
        MessageProcessor hub;
        Recorder seen;
        LinkEndpoint endpoint;
    };
    // The manager has to be registered before a link is opened, because the link finds it through
    // this static setting.
    LinkRig() { nerivade::NetworkIO::UseSocketManager(&manager); parts.emplace(sonar.Port()); }
    // The link goes before the hub it posts to, and both before the thread stops. The static
    // pointer is cleared last, so it does not outlive the manager.
    ~LinkRig()
    {
        link.reset();
        parts.reset();
        manager.StopThread();
        nerivade::NetworkIO::UseSocketManager(nullptr);
    }
    bool Open()
    {
        link.emplace(0, false, parts->endpoint, &parts->hub, 1);
        return link->Open(&parts->hub) == 1;
    }
    TempProfile profile;
    platform::clock::ScopedTestClock clock;
    SocketIOManager manager;
    FixtureSonar sonar;
    std::optional<Parts> parts;
    std::optional<vantu::NetworkIO> link;
};

TEST(VantuLink, KeepAliveFirstOnEachConnectionAndAReconnectAfterACorruptHeader)
{
    LinkRig rig;
    ASSERT_TRUE(rig.Open());
    FixtureSonar& sonar = rig.sonar;
    MessageProcessor& hub = rig.parts->hub;
    Recorder& seen = rig.parts->seen;
    platform::clock::ScopedTestClock& clock = rig.clock;
    {
        for (int connection = 1; connection <= 2; ++connection) {
            ASSERT_TRUE(WaitFor([&] { return sonar.Connections() == connection && sonar.Connected(); }));
            // The sonar's side can see the connection before the link has marked itself up. A
            // command posted in between could be dropped, so both ends are waited for.
            ASSERT_TRUE(WaitFor([&] { return (LinkStatisticsSlot(0).GetWords().connectionCounter & 1) == 1; }));
            const std::uint8_t on[] = {1, 0, 0, 0};
            auto* m = SonarMessageCreate(SonarMessageHeader::Make(120, 0, 20, 0, 0), Bytes(on, on + 4));
            ASSERT_EQ(hub.Post(m, 3, 0), 0);
            ASSERT_TRUE(WaitFor([&] { return sonar.CountReceived(120, 0) == connection; }));
            auto received = sonar.ReceivedMessages();
            // Two messages per connection, the keep-alive and the command. Any extra or repeated
            // message would break this count.
            ASSERT_EQ(received.size(), static_cast<std::size_t>(2 * connection));
            EXPECT_EQ(received[received.size() - 2].header.messageType, 41);
            EXPECT_EQ(received[received.size() - 2].header.protocolVersion, 13);
            EXPECT_EQ(received.back().header.messageType, 120);
            if (connection == 1) {
                // An ordinary message gets through first, so the disconnect that follows is due to
                // the bad header and not to a link that was not receiving.
                sonar.SendMessage(40, 2, Bytes(100, 0));
                ASSERT_TRUE(WaitFor([&] { return seen.Count(40, 1) == 1; }));
                sonar.Send(Bytes(16, 0xEE)); // a header without its marker
                ASSERT_TRUE(WaitFor([&] { return (LinkStatisticsSlot(0).GetWords().connectionCounter & 1) == 0; }));
                // Reconnecting waits on the test clock, so time is moved on a second at a time.
                // The short real wait after each step gives the socket thread a chance to connect,
                // and the loop ends as soon as it has.
                for (int i = 0; i < 12 && sonar.Connections() < 2; ++i) {
                    clock.AdvanceMs(1000);
                    WaitFor([&] { return sonar.Connections() >= 2; }, std::chrono::milliseconds(100));
                }
            }
        }
    }
}

TEST(VantuLink, AQuietSonarThatAnswersKeepAlivesKeepsTheLinkAndItsQueuedCommands)
{
    LinkRig rig;
    ASSERT_TRUE(rig.Open());
    FixtureSonar& sonar = rig.sonar;
    MessageProcessor& hub = rig.parts->hub;
    Recorder& seen = rig.parts->seen;
    platform::clock::ScopedTestClock& clock = rig.clock;
    {
        ASSERT_TRUE(WaitFor([&] { return seen.Count(41, 1) == 1; })) << "the keep-alive after the connect";
        // Far past both alive time-outs and a reconnect interval with nothing
        // but keep-alives on the link; each answer is in before time moves on.
        const int quietMs = 2 * vantu::NetworkIO::DefaultAliveTimeoutMs + nerivade::NetworkIO::ReconnectIntervalMs;
        for (int ms = 0; ms < quietMs; ms += 1000) {
            clock.AdvanceMs(1000);
            // The result is not checked because a keep-alive is not due in each second. If one
            // does arrive, the next wait holds the clock until its answer is in; otherwise a step
            // could run into the time-out while the answer was still under way.
            WaitFor([&] { return sonar.CountReceived(41, 1) > seen.Count(41, 1); }, std::chrono::milliseconds(100));
            const int asked = sonar.CountReceived(41, 1);
            ASSERT_TRUE(WaitFor([&] { return seen.Count(41, 1) == asked; }));
        }
        // More than the one keep-alive sent after connecting, which shows that the quiet time
        // really was bridged by new ones. The single connection shows that it was not bridged by
        // reconnecting.
        EXPECT_GT(sonar.CountReceived(41, 1), 1);
        EXPECT_EQ(sonar.Connections(), 1);
        EXPECT_EQ(LinkStatisticsSlot(0).GetWords().connectionCounter & 1, 1);
        const std::uint8_t off[] = {0, 0, 0, 0};
        ASSERT_EQ(hub.Post(SonarMessageCreate(SonarMessageHeader::Make(120, 0, 20, 0, 0), Bytes(off, off + 4)), 3, 0), 0);
        EXPECT_TRUE(WaitFor([&] { return sonar.CountReceived(120, 0) == 1; }));
    }
}

// A queue size of millions would take a gigabyte at start, one beyond an
// int leaves the link without a send queue: both are brought into range and
// reported, as a port that is no port is.
TEST(VantuLink, ExtremeLinkSettingsAreBroughtIntoRangeAndReported)
{
    // The port and queue size are the values expected after loading. A queue size that is too
    // large is cut to the maximum, while a negative one or an impossible port falls back to the
    // default passed to Load.
    struct Case {
        const char* file;
        int port;
        int queueSize;
        const char* reported;
    };
    const Case cases[] = {
        {"[MessageSonarCommand]\nQueueSize=20000000\n", 1600, nerivade::LinkEndpoint::MaxQueueSize,
         "QueueSize 20000000"},
        {"[MessageSonarCommand]\nQueueSize=2000000000\n", 1600, nerivade::LinkEndpoint::MaxQueueSize,
         "QueueSize 2000000000"},
        {"[MessageSonarCommand]\nQueueSize=-3\n", 1600, 200, "QueueSize -3"},
        {"[MessageSonarCommand]\nPort=99999\n", 1600, 200, "Port 99999"},
    };
    for (const Case& c : cases) {
        TempProfile profile;
        profile.Write(c.file);
        // The link log is shared between the rows, so it is emptied before each one to let the
        // count of exactly one report hold.
        LinkLogClear();
        LinkEndpoint e;
        e.Load("MessageSonarCommand", "127.0.0.1", 1600, 0, 1, 100000, 200);
        EXPECT_EQ(e.Port, c.port) << c.file;
        EXPECT_EQ(e.QueueSize, c.queueSize) << c.file;
        EXPECT_EQ(LinkLogCount(c.reported), 1u) << c.file;
    }
}

} // namespace
} // namespace vantu::test
