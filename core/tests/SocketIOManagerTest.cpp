/*
 * Runs a real select thread over loopback sockets and checks the life of a connection: connecting,
 * framing messages, sending, keep-alives, dropping, reconnecting, accepting and closing. The
 * manager's thread calls the recording handler, which frames incoming bytes and hands out queued
 * messages, while the test thread waits on its counters and copies. Timeouts follow a test clock
 * that the tests move by hand, but the thread itself needs real time to react, hence the polling
 * with WaitFor and the short Settle pauses. Socket buffer sizing and a failed socket start-up are
 * tested at the end.
 */
#include "core/SocketIOManager.h"

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SocketBuffer.h"
#include "core/SocketIO.h"
#include "core/SocketMessageHandler.h"
#include "core/SonarMessageHeader.h"
#include "core/tests/FixtureSonar.h"
#include "platform/clock/Clock.h"
#include "platform/net/SocketError.h"
#include "platform/net/SocketSet.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace nerivade {
namespace {

namespace net = platform::net;
using Clock = platform::clock::ScopedTestClock;

// Frames sonar messages for the socket layer and records what happens.
class RecordingHandler : public SocketMessageHandler {
public:
    // Every message starts with 16 bytes, and the payload length lies in the last four of them.
    int GetHeaderSize(int) override { return 16; }
    std::int64_t GetPayloadSize(std::span<const std::uint8_t> header, int) override
    {
        return LeRead32(header, 12);
    }
    std::span<std::uint8_t> GetReceiveBuffer(std::int64_t total, bool& error, int) override
    {
        // An empty span has two meanings, told apart by the flag: without an error there is no
        // room yet and the bytes stay in the socket, with an error the connection is dropped. The
        // total counts the header too, so the block holds the whole message.
        error = false;
        if (holdBack)
            return {};
        if (total <= 0 || total > SonarLinkMaxMessageBytes) {
            error = true;
            return {};
        }
        block_.resize(static_cast<std::size_t>(total));
        return block_;
    }
    void OnMessageReceived(int) override
    {
        // The block is copied because the next message reuses it. It needs no lock itself, since
        // it is touched only in the receive callbacks; the lock is for the list, which the test
        // thread reads.
        std::lock_guard lock(mutex_);
        received_.push_back(block_);
    }
    std::span<const std::uint8_t> GetNextMessage(int) override
    {
        std::lock_guard lock(mutex_);
        if (outgoing_.empty())
            return {};
        // The message stays in the queue while it is being sent, because the span points into it.
        // Queueing more meanwhile does no harm: adding at the end of a deque leaves references to
        // its elements valid.
        return outgoing_.front();
    }
    void OnMessageSent(int) override
    {
        std::lock_guard lock(mutex_);
        // Removes the message that was handed out last. The queue cannot be empty here, as a send
        // is reported only for a message taken from its front.
        outgoing_.pop_front();
        ++sent;
    }
    int OnAccept(SocketIO* connection, int) override
    {
        // Returning 0 refuses the connection, which is then deleted. To keep it, a handler has to
        // be attached before returning 1.
        if (!acceptWith)
            return 0;
        connection->AttachHandler(acceptWith);
        return 1;
    }
    void OnDisconnected(int id) override
    {
        // The base class does its part before the counter moves, so a test that sees the new count
        // also finds the connection pointer already updated. Linking up keeps the same order.
        SocketMessageHandler::OnDisconnected(id);
        ++downs;
    }
    void OnAliveTimeout(int) override
    {
        ++aliveTimeouts;
        // The handler, not the manager, decides what a keep-alive request looks like. Queue takes
        // the lock itself, so it must not be held here.
        Queue(FixtureSonar::Message(MessageTypeKeepAlive, CommandTypeQuery, {0, 0, 0, 0}));
    }
    void OnLinkUp(int id) override
    {
        SocketMessageHandler::OnLinkUp(id);
        ++ups;
    }

    void Queue(std::vector<std::uint8_t> message)
    {
        std::lock_guard lock(mutex_);
        outgoing_.push_back(std::move(message));
    }
    // Returns a copy, so the test can compare the messages while the thread goes on receiving.
    std::vector<std::vector<std::uint8_t>> Received()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::size_t ReceivedCount()
    {
        std::lock_guard lock(mutex_);
        return received_.size();
    }

    // Written on one thread and read on the other without the mutex, hence atomic.
    std::atomic<bool> holdBack{false};
    std::atomic<int> ups{0}, downs{0}, aliveTimeouts{0}, sent{0};
    SocketMessageHandler* acceptWith = nullptr;

private:
    std::mutex mutex_;
    std::vector<std::uint8_t> block_;
    std::vector<std::vector<std::uint8_t>> received_;
    std::deque<std::vector<std::uint8_t>> outgoing_;
};

// Binding to port 0 lets the system pick a free port. Closing the socket frees the number again,
// so a test can first find nobody listening there and later bind it.
std::uint16_t UnusedPort()
{
    net::SocketHandle s = net::OpenTcp();
    net::Bind(s, net::Address{net::LoopbackIp, 0});
    net::Address a;
    net::GetLocalAddress(s, &a);
    net::Close(s);
    return a.port;
}

using platform::testing::WaitFor;

// Lets the select thread make a few passes; for checks that something did not happen.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

// The test clock must outlive the select thread, so it is declared first.
struct Link {
    Clock clock;
    FixtureSonar sonar;
    RecordingHandler handler;
    // Declared after the sonar and the handler so that it is destroyed before them; its thread
    // calls the handler and must not outlive it.
    SocketIOManager manager;
    SocketIO* connection = nullptr;

    explicit Link(int reconnectMs = 10000)
    {
        manager.StartThread();
        connection = manager.OpenClient("127.0.0.1", sonar.Port(), 2000, 4000, &handler, reconnectMs, 0);
    }
    // Waits for both ends, since the client may report the link before the sonar has accepted it.
    bool Up() { return WaitFor([this] { return handler.ups.load() >= 1 && sonar.Connected(); }); }
};

TEST(SocketIOManager, ClientExchangesMessagesWithTheSonar)
{
    Link link;
    ASSERT_NE(link.connection, nullptr);
    ASSERT_TRUE(link.Up());
    EXPECT_TRUE(link.connection->IsConnected());
    EXPECT_EQ(link.handler.GetConnection(), link.connection);

    // The pattern repeats every 251 bytes, which does not divide the usual buffer sizes, so a
    // block that is lost or delivered twice shifts the bytes and shows.
    std::vector<std::uint8_t> big(SonarLinkMaxPayloadBytes);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i % 251);
    link.sonar.SendMessage(MessageTypeTimeSync, CommandTypeQuery);   // no payload
    link.sonar.SendMessage(MessageTypeSonarData, 0, big);            // the largest accepted
    link.sonar.SendMessage(MessageTypeKeepAlive, CommandTypeReply, {1, 2, 3, 4});
    // The largest message goes through the small socket buffers in many
    // passes, which take long on a loaded machine under the sanitizers.
    ASSERT_TRUE(WaitFor([&] { return link.handler.ReceivedCount() >= 3; }, std::chrono::seconds(60)))
        << link.handler.ReceivedCount() << " messages";
    // The wait ends at three or more; this check then catches a message delivered twice.
    ASSERT_EQ(link.handler.ReceivedCount(), 3u);
    auto got = link.handler.Received();
    EXPECT_EQ(got[0], FixtureSonar::Message(MessageTypeTimeSync, CommandTypeQuery));
    EXPECT_EQ(got[1], FixtureSonar::Message(MessageTypeSonarData, 0, big));
    EXPECT_EQ(got[2], FixtureSonar::Message(MessageTypeKeepAlive, CommandTypeReply, {1, 2, 3, 4}));

    link.handler.Queue(FixtureSonar::Message(120, CommandTypeSet, {9, 8, 7}));
    link.handler.Queue(FixtureSonar::Message(124, CommandTypeQuery));
    // Queueing alone does not reach the thread, which is waiting for its sockets. Wake ends that
    // wait so that it asks the handler for a message.
    link.manager.Wake();
    ASSERT_TRUE(WaitFor([&] { return link.sonar.ReceivedMessages().size() >= 2; }))
        << link.sonar.ReceivedMessages().size() << " messages";
    ASSERT_EQ(link.sonar.ReceivedMessages().size(), 2u);
    auto sent = link.sonar.ReceivedMessages();
    EXPECT_EQ(sent[0].header.messageType, 120);
    EXPECT_EQ(sent[0].payload, (std::vector<std::uint8_t>{9, 8, 7}));
    EXPECT_EQ(sent[1].header.messageType, 124);
    // The thread reports a send once the bytes have left, which can be after the sonar has read them.
    EXPECT_TRUE(WaitFor([&] { return link.handler.sent.load() == 2; })) << link.handler.sent.load();
}

// Messages written in one go reach the socket together: one receive takes
// several of them, or ends inside a header or a payload; each is delivered
// whole and in order, whatever its size.
TEST(SocketIOManager, MessagesSentTogetherArriveWholeAndInOrder)
{
    Link link;
    ASSERT_TRUE(link.Up());
    // The sizes lie around the 16-byte header and around 65536, once with and once without the
    // header counted. Empty and tiny payloads follow large ones, so a receive can end in one
    // message and hold the next ones whole.
    const std::size_t sizes[] = {0, 1, 15, 16, 1000, 32768, 65536 - 16, 65536, 70001, 3, 0, 40000};
    std::vector<std::uint8_t> burst;
    std::vector<std::vector<std::uint8_t>> expected;
    std::uint8_t fill = 1;
    for (std::size_t size : sizes) {
        std::vector<std::uint8_t> payload(size);
        // The start value differs for each message, so two payloads that changed places would not
        // compare equal.
        for (std::size_t i = 0; i < size; ++i)
            payload[i] = static_cast<std::uint8_t>(fill + i % 13);
        ++fill;
        expected.push_back(FixtureSonar::Message(MessageTypeSonarData, 0, payload));
        burst.insert(burst.end(), expected.back().begin(), expected.back().end());
    }
    link.sonar.Send(burst);
    ASSERT_TRUE(WaitFor([&] { return link.handler.ReceivedCount() >= expected.size(); }, std::chrono::seconds(60)))
        << link.handler.ReceivedCount() << " messages";
    EXPECT_EQ(link.handler.Received(), expected);
    EXPECT_TRUE(link.connection->IsConnected());
}

TEST(SocketIOManager, IdleThreadWaitsInItsSelectUntilWokenForASendOrStop)
{
    Link link;
    ASSERT_TRUE(link.Up());
    Settle();
    // Nothing to do: the thread waits for its sockets instead of looking
    // again every select time-out (the alive check ends at most one wait a
    // second; a 10 ms time-out would make some fifteen passes here).
    const std::uint64_t before = link.manager.GetSelectCount();
    Settle();
    // Counts the selects made during the pause only. A few are allowed for the alive check and a
    // loaded machine.
    EXPECT_LE(link.manager.GetSelectCount() - before, 5u);

    // A send queued by another thread goes out once the thread is woken.
    link.handler.Queue(FixtureSonar::Message(120, CommandTypeSet, {1}));
    link.manager.Wake();
    ASSERT_TRUE(WaitFor([&] { return link.sonar.ReceivedMessages().size() == 1; }));
    EXPECT_GT(link.manager.GetSelectCount(), before);

    // Stop ends the waiting thread.
    link.manager.StopThread();
    EXPECT_EQ(link.manager.GetThreadState(), SocketIOManager::StopRequested);
    // Once the thread has stopped the count must stand still, and neither a queued message nor
    // Wake may start it again.
    const std::uint64_t atStop = link.manager.GetSelectCount();
    link.handler.Queue(FixtureSonar::Message(124, CommandTypeQuery));
    link.manager.Wake();
    Settle();
    EXPECT_EQ(link.manager.GetSelectCount(), atStop);
    EXPECT_EQ(link.sonar.ReceivedMessages().size(), 1u);
}

TEST(SocketIOManager, DroppedLinkReportsWhyAndReconnectsAfterItsInterval)
{
    struct Case {
        const char* name;
        // The first case announces 5000 bytes, sends 100 and closes, so the read ends with 0. The
        // others fail on the header alone: with 16 header bytes, a payload of 999984 is the
        // largest accepted and 999985 is one too many.
        std::function<void(FixtureSonar&)> misbehave;
        std::string textStart, textEnd; // the socket number lies between
    } cases[] = {
        {"peer closes mid-message", [](FixtureSonar& s) { s.SendHeaderThenClose(5000, 100); },
         " Read failed (socket ", "): 0\n"},
        {"oversized header", [](FixtureSonar& s) { s.SendHeaderThenClose(2000000, 0); },
         " Message size too large 2000000\n", ""},
        {"one byte over the limit", [](FixtureSonar& s) { s.SendHeaderThenClose(SonarLinkMaxPayloadBytes + 1, 10); },
         " Message size too large 999985\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        ASSERT_TRUE(link.Up());
        c.misbehave(link.sonar);
        ASSERT_TRUE(WaitFor([&] { return link.handler.downs.load() == 1; }));
        std::string error = link.connection->GetLastError();
        // Finding the text at position 0 means that the error starts with it. An empty end text
        // matches any error.
        EXPECT_EQ(error.rfind(c.textStart, 0), 0u) << error;
        EXPECT_TRUE(error.ends_with(c.textEnd)) << error;
        EXPECT_FALSE(link.connection->IsConnected());
        EXPECT_EQ(link.handler.ReceivedCount(), 0u);

        // 9000 ms is short of the 10000 ms interval, so no second connection may appear. The
        // further 1001 ms make 10001 and let it through.
        link.clock.AdvanceMs(9000);
        Settle();
        EXPECT_EQ(link.sonar.Connections(), 1);
        link.clock.AdvanceMs(1001);
        ASSERT_TRUE(WaitFor([&] { return link.sonar.Connections() == 2 && link.handler.ups.load() == 2; }));
        // The new connection has to start at a fresh header; anything kept from the broken message
        // would spoil the framing of this one.
        link.sonar.SendMessage(MessageTypeSonarData, 0, {1, 2});
        EXPECT_TRUE(WaitFor([&] { return link.handler.ReceivedCount() == 1; }));
    }
}

TEST(SocketIOManager, SilentPeerIsAskedForAKeepAliveThenDropped)
{
    for (bool answersInBetween : {false, true}) {
        SCOPED_TRACE(answersInBetween ? "a message in between" : "silent");
        Link link;
        ASSERT_TRUE(link.Up());
        // With automatic answers the watch would restart by itself, so the test sends the reply by
        // hand in one of its two runs.
        link.sonar.SetAnswerKeepAlives(false);
        link.connection->SetAliveTimeouts(16000, 16000);

        // The first limit is 16000 ms without receiving: 15000 passes quietly and 16001 brings one
        // request. The second limit then runs from that request, and silence beyond it drops the
        // link.
        link.clock.AdvanceMs(15000);
        Settle();
        EXPECT_EQ(link.handler.aliveTimeouts.load(), 0);
        link.clock.AdvanceMs(1001);
        ASSERT_TRUE(WaitFor([&] { return link.sonar.CountReceived(MessageTypeKeepAlive, CommandTypeQuery) == 1; }));
        EXPECT_EQ(link.handler.aliveTimeouts.load(), 1);

        if (answersInBetween) {
            link.sonar.SendMessage(MessageTypeKeepAlive, CommandTypeReply, {0, 0, 0, 0});
            ASSERT_TRUE(WaitFor([&] { return link.handler.ReceivedCount() == 1; }));
        }
        link.clock.AdvanceMs(16001);
        if (answersInBetween) {
            // The reply restarted the watch: another request, no drop.
            ASSERT_TRUE(WaitFor([&] { return link.handler.aliveTimeouts.load() == 2; }));
            EXPECT_EQ(link.handler.downs.load(), 0);
        } else {
            ASSERT_TRUE(WaitFor([&] { return link.handler.downs.load() == 1; }));
            EXPECT_EQ(link.connection->GetLastError(), "Alive timeout");
            // A link dropped for silence reconnects after the same interval as any other.
            link.clock.AdvanceMs(10001);
            EXPECT_TRUE(WaitFor([&] { return link.sonar.Connections() == 2; }));
        }
    }
}

TEST(SocketIOManager, ShortTimeOutsSwitchAliveChecksAndReconnectingOff)
{
    // A reconnect interval of 100 ms and an alive time-out of 500 ms are both too short to be used
    // and turn their feature off, rather than firing very often.
    Link link(100);
    ASSERT_TRUE(link.Up());
    link.sonar.SetAnswerKeepAlives(false);
    link.connection->SetAliveTimeouts(500, 16000);
    // Five steps of 20000 ms go far past the second limit of 16000, and the pause after each lets
    // the thread see every step.
    for (int i = 0; i < 5; ++i) {
        link.clock.AdvanceMs(20000);
        Settle();
    }
    EXPECT_EQ(link.handler.aliveTimeouts.load(), 0);
    EXPECT_EQ(link.handler.downs.load(), 0);

    link.sonar.Drop();
    ASSERT_TRUE(WaitFor([&] { return link.handler.downs.load() == 1; }));
    link.clock.AdvanceMs(60000);
    Settle();
    EXPECT_EQ(link.sonar.Connections(), 1);
}

TEST(SocketIOManager, TickThatWrapsCountsAsExpired)
{
    Link link;
    ASSERT_TRUE(link.Up());
    // The tick starts 51 ms before the 32-bit count returns to 0.
    link.clock.SetTickCount(0xFFFFFFFFull - 50);
    Settle(); // an alive check at the new tick
    link.sonar.Drop();
    ASSERT_TRUE(WaitFor([&] { return link.handler.downs.load() == 1; }));
    // 100 ms later the 32-bit tick has wrapped below the drop's tick.
    link.clock.AdvanceMs(1100);
    // The tick goes from 4294967245 to 1049. Only 1100 ms have passed, far below the interval of
    // 10000, so the reconnect comes from the wrap alone. A wait may thus end early, but it cannot
    // hang for the weeks until the tick comes round again.
    EXPECT_TRUE(WaitFor([&] { return link.sonar.Connections() == 2; }));
}

TEST(SocketIOManager, RefusedClientKeepsTryingUntilTheSonarListens)
{
    Clock clock;
    RecordingHandler handler;
    SocketIOManager manager;
    manager.StartThread();
    std::uint16_t port = UnusedPort();
    SocketIO* c = manager.OpenClient("127.0.0.1", port, 2000, 4000, &handler, 10000, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WaitFor([&] { return handler.downs.load() >= 1; }));
    std::string error = c->GetLastError();
    // The refusal, socket error 10061, can show up in the connect call or in the select that
    // follows, and each has its own text.
    EXPECT_TRUE(error == " Socket Client " + std::to_string(port) + " (Can't connect to remote process):  10061\n"
                || error == "Select Socket Error 10061")
        << error;

    // Nobody accepts on this socket. The backlog is enough for the system to complete the
    // connection, so the client reports its link up.
    net::SocketHandle listener = net::OpenTcp();
    ASSERT_EQ(net::Bind(listener, net::Address{net::LoopbackIp, port}), 0);
    ASSERT_EQ(net::Listen(listener, 5), 0);
    clock.AdvanceMs(10001);
    EXPECT_TRUE(WaitFor([&] { return handler.ups.load() == 1; }));
    // The thread stops before the listener closes, so that it does not see the link go down while
    // the test ends.
    manager.StopThread();
    net::Close(listener);
}

TEST(SocketIOManager, RateLimitHoldsSendsToTheBudget)
{
    Link link;
    ASSERT_TRUE(link.Up());
    // Each message is 984 bytes plus a 16-byte header, 1000 in all. One goes out at once and the
    // budget then grows with the test clock, so the real time spent in Settle releases nothing.
    link.manager.SetRateLimit(2000, 2000);
    for (int i = 0; i < 3; ++i)
        link.handler.Queue(FixtureSonar::Message(300, 0, std::vector<std::uint8_t>(984, 0)));
    ASSERT_TRUE(WaitFor([&] { return link.sonar.ReceivedMessages().size() == 1; }));
    Settle();
    EXPECT_EQ(link.sonar.ReceivedMessages().size(), 1u);
    link.clock.AdvanceMs(1000);
    ASSERT_TRUE(WaitFor([&] { return link.sonar.ReceivedMessages().size() == 2; }));
    link.clock.AdvanceMs(1000);
    EXPECT_TRUE(WaitFor([&] { return link.sonar.ReceivedMessages().size() == 3; }));

    link.manager.SetRateLimit(1000, 5000); // below 1001: no limit
    for (int i = 0; i < 5; ++i)
        link.handler.Queue(FixtureSonar::Message(300, 0, std::vector<std::uint8_t>(984, 0)));
    // All five leave without the clock being moved, which makes eight together with the three from
    // before.
    EXPECT_TRUE(WaitFor([&] { return link.sonar.ReceivedMessages().size() == 8; }));
}

TEST(SocketIOManager, FullConsumerLeavesTheSocketUnreadUntilItHasRoom)
{
    Link link;
    ASSERT_TRUE(link.Up());
    // The handler now returns no buffer and no error. The link must stay up and the messages must
    // wait outside the handler, to arrive complete and in order once there is room.
    link.handler.holdBack = true;
    for (std::uint8_t i = 0; i < 5; ++i)
        link.sonar.SendMessage(MessageTypeSonarData, 0, std::vector<std::uint8_t>(1000, i));
    Settle();
    EXPECT_EQ(link.handler.ReceivedCount(), 0u);
    EXPECT_TRUE(link.connection->IsConnected());
    link.handler.holdBack = false;
    ASSERT_TRUE(WaitFor([&] { return link.handler.ReceivedCount() == 5; }));
    auto got = link.handler.Received();
    // Index 16 is the first payload byte, just behind the header, and carries the number of the
    // message.
    for (std::uint8_t i = 0; i < 5; ++i)
        EXPECT_EQ(got[i][16], i);
}

TEST(SocketIOManager, ListenerOffersAcceptedConnectionsToItsHandler)
{
    Clock clock;
    RecordingHandler listenHandler, acceptedHandler;
    SocketIOManager manager;
    manager.StartThread();
    std::uint16_t port = UnusedPort();
    SocketIO* listener = manager.OpenServer("127.0.0.1", port, 2000, 4000, &listenHandler, 7);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->GetKind(), SocketIO::KindListener);

    // Refused: the accepted connection is deleted again.
    net::SocketHandle first = net::OpenTcp();
    ASSERT_EQ(net::Connect(first, net::Address{net::LoopbackIp, port}), 0);
    // A refused connection shows at the client as a socket that is readable but gives 0 bytes, the
    // sign that the other side closed it. The select comes first so that the receive does not
    // block.
    ASSERT_TRUE(WaitFor([&] {
        net::SocketSet r;
        r.Add(first);
        char b;
        return net::Select(&r, nullptr, nullptr, 0) == 1 && net::Receive(first, &b, 1) == 0;
    }));
    net::Close(first);
    // The listener itself is on the list and remains; an accepted connection adds a second entry.
    EXPECT_EQ(manager.GetConnectionCount(), 1);

    listenHandler.acceptWith = &acceptedHandler;
    net::SocketHandle second = net::OpenTcp();
    ASSERT_EQ(net::Connect(second, net::Address{net::LoopbackIp, port}), 0);
    auto bytes = FixtureSonar::Message(MessageTypeSonarData, 0, {4, 5, 6});
    ASSERT_EQ(net::Send(second, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    ASSERT_TRUE(WaitFor([&] { return acceptedHandler.ReceivedCount() == 1; }));
    EXPECT_EQ(acceptedHandler.Received()[0], bytes);
    EXPECT_EQ(manager.GetConnectionCount(), 2);
    EXPECT_EQ(acceptedHandler.GetConnection()->GetKind(), SocketIO::KindAccepted);
    // An accepted connection takes over the link id of its listener.
    EXPECT_EQ(acceptedHandler.GetConnection()->GetLinkId(), 7);
    manager.StopThread();
    net::Close(second);

    // The first manager's thread has stopped, but its listener still holds the port. This manager
    // never starts a thread, so the failed bind must be reported by OpenServer itself.
    SocketIOManager other;
    EXPECT_EQ(other.OpenServer("127.0.0.1", port, 2000, 4000, &listenHandler, 7), nullptr)
        << "the port is taken by the first listener";
}

TEST(SocketIOManager, ReleaseAndCloseTakeTheConnectionOffTheList)
{
    Link link;
    ASSERT_TRUE(link.Up());
    // Close takes effect on the select thread, so the test has to wait for the list to empty.
    // Release below has done its work when it returns and is checked at once.
    link.connection->Close();
    ASSERT_TRUE(WaitFor([&] { return link.manager.GetConnectionCount() == 0; }));
    EXPECT_EQ(link.handler.GetConnection(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return !link.sonar.Connected(); }));

    // The handler was detached by the close and can serve a new connection; its counters run on,
    // hence the second link up.
    SocketIO* again = link.manager.OpenClient("127.0.0.1", link.sonar.Port(), 2000, 4000, &link.handler, 10000, 0);
    ASSERT_TRUE(WaitFor([&] { return link.handler.ups.load() == 2; }));
    link.manager.Release(again);
    EXPECT_EQ(link.manager.GetConnectionCount(), 0);
    EXPECT_EQ(link.handler.GetConnection(), nullptr);
}

TEST(SocketBuffer, NeverShrinksAndRaisesToTheRequest)
{
    struct Case {
        int current;
        int requested;
        bool expectRaised;
    } cases[] = {
        {65536, 4000, false},   // below what the system gives
        {65536, 1460, false},   // at the floor: nothing to do
        {8192, 200000, true},
    };
    for (const Case& c : cases) {
        net::SocketHandle s = net::OpenTcp();
        ASSERT_EQ(net::SetReceiveBufferSize(s, c.current), 0);
        int before = 0;
        net::GetReceiveBufferSize(s, &before);
        std::vector<std::string> reports;
        // Reports come through the callback, and a request that is met or not needed makes none.
        SocketBufferRaise(s, true, c.requested, before, 2, 1701,
                          [&](const std::string& t) { reports.push_back(t); });
        int after = 0;
        net::GetReceiveBufferSize(s, &after);
        // The size is compared with the one before and not with the request, because the system
        // may grant a different size than it was asked for.
        if (c.expectRaised)
            EXPECT_GT(after, before) << c.requested;
        else
            EXPECT_EQ(after, before) << c.requested;
        EXPECT_TRUE(reports.empty());
        net::Close(s);
    }
    std::vector<std::string> reports;
    // With no valid socket each attempt fails, and the request is lowered by 1000 and tried again:
    // 10000 is 0x2710 and 9000 is 0x2328. The flag false selects the transmit buffer.
    SocketBufferRaise(net::InvalidSocket, false, 10000, 0, 2, 1701,
                      [&](const std::string& t) { reports.push_back(t); });
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], " Failed to set transmit buffer for 2 1701 to 0x2710\n");
    EXPECT_EQ(reports[1], " Failed to set transmit buffer for 2 1701 to 0x2328\n");
}

// A socket library that does not start, or starts another version: the
// select thread says so in its box and ends the program with -1; it serves
// nothing.
TEST(SocketIOManager, FailedSocketStartUpShowsItsBoxAndEndsTheProgram)
{
    struct Case {
        SocketIOManager::SocketStartup startup;
        const char* text;
    };
    const Case cases[] = {
        {[](std::uint16_t, std::uint16_t*) { return 10091; }, "Cannot Startup Sockets"},
        {[](std::uint16_t, std::uint16_t* obtained) {
             *obtained = 0x0202;
             return 0;
         },
         "Wrong Socket Version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Stands before the manager so that it is ready when the thread shows its box and is still
        // there when the manager goes. It records the exit code instead of letting the test
        // program end.
        platform::process::MessageBoxRecorder boxes;
        SocketIOManager manager;
        // Has to be set before the thread starts, as the thread makes this call itself.
        manager.SetSocketStartup(c.startup);
        manager.StartThread();
        ASSERT_TRUE(boxes.WaitForBoxes(1, platform::testing::kEventBound));
        ASSERT_TRUE(WaitFor([&] { return boxes.ExitCodes().size() == 1; }));
        // Stopping first means that no further box can appear while the boxes are counted.
        manager.StopThread();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.text);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
        EXPECT_EQ(boxes.ExitCodes(), std::vector<int>{-1});
    }
}

} // namespace
} // namespace nerivade
