/*
 * Exercises the socket endpoint in its client, server, listener and datagram roles over the
 * loopback address, together with the message reader and writer built on it. The endpoints are
 * polled: a read returns 0 while nothing has come, so the tests repeat calls inside WaitFor
 * instead of assuming that data or a connection is there at once. Opening is on demand, since a
 * first read or write opens a closed endpoint. The reader is also run on bytes from memory, where
 * broken streams can be laid out exactly, and the link registers are tested in a child process.
 */
#include "core/ESocket.h"
#include "core/LinkLog.h"
#include "core/MessageQueue.h"

#include "core/MessageTypes.h"
#include "core/OwnListeners.h"
#include "core/SocketStats.h"
#include "core/SonarMessageHandler.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarMessageIO.h"
#include "core/tests/FixtureSonar.h"
#include "platform/clock/Clock.h"
#include "platform/net/SocketError.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nerivade {
namespace {

namespace net = platform::net;
using Bytes = std::vector<std::uint8_t>;

// Binding to port 0 lets the system pick a free port, which is read back before the socket closes.
// Nothing reserves the number afterwards, so use it soon.
int UnusedPort()
{
    net::SocketHandle s = net::OpenTcp();
    net::Bind(s, net::Address{net::LoopbackIp, 0});
    net::Address a;
    net::GetLocalAddress(s, &a);
    net::Close(s);
    return a.port;
}

// Returns a configured endpoint that is still closed. Settings source 1 makes it use the values
// set here; the settings file test leaves that call out, and there the file is read on Open.
std::unique_ptr<ESocket> Endpoint(int type, int port, const std::string& host = "127.0.0.1")
{
    auto s = std::make_unique<ESocket>();
    s->SetSettingsSource(1);
    s->SetHostName(host);
    s->SetPort(port);
    s->SetHandlerType(type);
    return s;
}

// Polls getSonarMessage until a message (or an error) comes, for up to 5 s.
int GetMessage(ESocket& s, Bytes& buffer)
{
    int n = 0;
    // A negative result also ends the wait, so the caller sees an error at once; after a time-out
    // n is still 0.
    platform::testing::WaitFor([&] { return (n = getSonarMessage(&s, buffer.data(), static_cast<int>(buffer.size()))) != 0; });
    return n;
}

TEST(ESocket, SettersKeepTheirRanges)
{
    ESocket s;
    // The permitted ports are 500 to 65000, both included. A refused port leaves the default,
    // 1650, in place.
    struct PortCase {
        int port;
        int result;
        int kept;
    } ports[] = {{499, 1, 1650}, {65001, 1, 1650}, {500, 0, 500}, {65000, 0, 65000}};
    for (const PortCase& c : ports) {
        ESocket e;
        EXPECT_EQ(e.SetPort(c.port), c.result) << c.port;
        EXPECT_EQ(e.GetPort(), c.kept);
        if (c.result) {
            EXPECT_EQ(e.GetLastDiagnostic(), " Invalid port ID " + std::to_string(c.port));
        }
    }
    // Sizes from 0x200 to 0x80000 are taken. One step outside either edge leaves the default
    // 0x4000 rather than clamping to the nearest limit.
    s.SetReceiveBufferSize(0x1FF);
    s.SetTransmitBufferSize(0x80001);
    EXPECT_EQ(s.GetReceiveBufferSize(), 0x4000);
    EXPECT_EQ(s.GetTransmitBufferSize(), 0x4000);
    s.SetReceiveBufferSize(0x200);
    s.SetTransmitBufferSize(0x80000);
    EXPECT_EQ(s.GetReceiveBufferSize(), 0x200);
    EXPECT_EQ(s.GetTransmitBufferSize(), 0x80000);
    s.SetHandlerType(6);
    EXPECT_EQ(s.GetHandlerType(), 0);
    s.SetHandlerType(4);
    EXPECT_EQ(s.GetHandlerType(), 4);
    s.SetHostName("");
    EXPECT_EQ(s.GetHostName(), "127.0.0.1");
    s.SetHostName(std::string(200, 'h'));
    EXPECT_EQ(s.GetHostName().size(), 127u);

    // Compared as a difference, because s and possibly other endpoints are alive already.
    int live = ESocket::LiveCount();
    {
        ESocket a, b;
        EXPECT_EQ(ESocket::LiveCount(), live + 2);
    }
    EXPECT_EQ(ESocket::LiveCount(), live);
}

TEST(ESocket, PacingBucketDrainsAtItsRate)
{
    // The clock stands still unless advanced, so the time the real write takes drains nothing from
    // the bucket.
    platform::clock::ScopedTestClock clock;
    ESocket s;
    // Without pacing there is no limit on what may be written.
    EXPECT_EQ(s.PacingBudget(), INT32_MAX);
    s.SetWritePacing(2000000, 10);
    EXPECT_EQ(s.PacingBudget(), 1000000); // chunk clamped
    s.SetWritePacing(100000, 5000);
    EXPECT_EQ(s.PacingWaitMs(), 5000);
    EXPECT_EQ(s.PacingBudget(), 100000);

    FixtureSonar sonar;
    auto client = Endpoint(ESocket::TcpClient, sonar.Port());
    client->SetWritePacing(100000, 5000);
    Bytes block(100000, 0);
    ASSERT_EQ(client->Write(block.data(), static_cast<int>(block.size()), 5000), 100000);
    EXPECT_EQ(client->PacingBudget(), 0); // the bucket is full
    // The rate is 5000 bytes a second, so one second makes room for 5000.
    clock.AdvanceMs(1000);
    EXPECT_EQ(client->PacingBudget(), 5000);
    // Another 100 seconds would drain 500000 bytes, but the budget stops at the chunk size of
    // 100000.
    clock.AdvanceMs(100000);
    EXPECT_EQ(client->PacingBudget(), 100000);
}

TEST(ESocket, ClientExchangesSonarMessagesWithThePeer)
{
    FixtureSonar sonar;
    auto client = Endpoint(ESocket::TcpClient, sonar.Port());
    Bytes buffer(4096);
    EXPECT_EQ(getSonarMessage(client.get(), buffer.data(), 4096), 0); // opens; nothing yet
    ASSERT_TRUE(client->IsOpen());
    ASSERT_TRUE(platform::testing::WaitFor([&] { return sonar.Connected(); }));
    EXPECT_EQ(client->CheckLink(), 0);

    Bytes keepAlive = FixtureSonar::Message(MessageTypeKeepAlive, CommandTypeQuery, {7, 0, 0, 0});
    // The result counts the whole message: a 16-byte header and four payload bytes.
    EXPECT_EQ(putSonarMessage(client.get(), keepAlive, 50), 20);
    ASSERT_EQ(GetMessage(*client, buffer), 20);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 20),
              FixtureSonar::Message(MessageTypeKeepAlive, CommandTypeReply, {7, 0, 0, 0}));

    SonarMessage* block = SonarMessageCreate(SonarMessageHeader::Make(1341, 0, 0, 0, 0), Bytes(100, 3));
    EXPECT_EQ(putSonarMessage(client.get(), block, 20000), 116);
    // Sending does not take the block over, so it is still freed here.
    SonarMessageFree(block);
    ASSERT_TRUE(platform::testing::WaitFor([&] { return sonar.CountReceived(1341, 0) == 1; }));

    sonar.Drop();
    ASSERT_TRUE(platform::testing::WaitFor([&] {
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // lambda has to return a bool.
        EXPECT_EQ(getSonarMessage(client.get(), buffer.data(), 4096), 0); // a closed peer is no message
        return !client->IsOpen();
    }));
    EXPECT_FALSE(client->IsOpen());
    EXPECT_EQ(client->GetLastDiagnostic(), " Socket 0 " + std::to_string(sonar.Port()) + " <timeout> read failed: 0/2\n");
    EXPECT_EQ(client->CheckLink(), 1);
    EXPECT_EQ(getSonarMessage(client.get(), buffer.data(), 4096), 0); // opens again
    EXPECT_TRUE(platform::testing::WaitFor([&] { return sonar.Connections() == 2; }));
}

// Garbage before a message is skipped and the message still read; a peer
// that sends nothing but garbage is dropped after a bounded amount, and says so.
TEST(ESocket, GarbageIsSkippedAndAPeerSendingOnlyGarbageIsDropped)
{
    FixtureSonar sonar;
    auto client = Endpoint(ESocket::TcpClient, sonar.Port());
    Bytes buffer(4096);
    EXPECT_EQ(getSonarMessage(client.get(), buffer.data(), 4096), 0);
    ASSERT_TRUE(platform::testing::WaitFor([&] { return sonar.Connected(); }));

    Bytes garbage(10000, 0x01);
    // The scan meets half a marker directly before the real one and must not swallow the real
    // marker's first byte along with it.
    garbage.back() = SonarMessageHeader::Marker & 0xFF; // a marker's first byte alone
    const Bytes message = FixtureSonar::Message(MessageTypeKeepAlive, CommandTypeReply, {9, 0, 0, 0});
    Bytes stream = garbage;
    stream.insert(stream.end(), message.begin(), message.end());
    sonar.Send(stream);
    ASSERT_EQ(GetMessage(*client, buffer), 20);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 20), message);

    // Emptied so that the count of exactly one below belongs to this connection's drop alone.
    LinkLogClear();
    sonar.Send(Bytes(static_cast<std::size_t>(SonarMessageScanLimit) * 3, 0x55));
    int result = 0;
    ASSERT_TRUE(platform::testing::WaitFor([&] { return (result = getSonarMessage(client.get(), buffer.data(), 4096)) < 0; }));
    EXPECT_FALSE(client->IsOpen());
    EXPECT_EQ(LinkLogCount("bytes without a message; connection dropped"), 1u);
}

// The garbage budget belongs to the connection: a peer that trickles a
// little garbage between good messages, never much in one read, is dropped
// once the connection has sent the budget in all; a new connection starts
// afresh.
TEST(ESocket, APeerTricklingGarbageIsDroppedOnceTheConnectionHasSentTheBudget)
{
    FixtureSonar sonar;
    auto client = Endpoint(ESocket::TcpClient, sonar.Port());
    Bytes buffer(4096);
    EXPECT_EQ(getSonarMessage(client.get(), buffer.data(), 4096), 0);
    ASSERT_TRUE(platform::testing::WaitFor([&] { return sonar.Connected(); }));

    LinkLogClear();
    Bytes trickle(1500, 0x55);
    const Bytes message = FixtureSonar::Message(MessageTypeKeepAlive, CommandTypeReply, {9, 0, 0, 0});
    trickle.insert(trickle.end(), message.begin(), message.end());
    int messages = 0;
    int result = 0;
    const std::uint32_t start = platform::clock::TickCount();
    // Ends when the connection is dropped, or after a minute if it never is. The unsigned
    // subtraction stays right when the tick count wraps around.
    while (result >= 0 && platform::clock::TickCount() - start < 60000) {
        sonar.Send(trickle);
        // Each round's message is read before the next round goes out, so
        // no read ever sees more than one round's garbage.
        ASSERT_TRUE(platform::testing::WaitFor([&] {
            result = getSonarMessage(client.get(), buffer.data(), 4096);
            return result != 0;
        }));
        messages += result == 20 ? 1 : 0;
    }
    ASSERT_LT(result, 0) << "never dropped after " << messages << " rounds";
    EXPECT_FALSE(client->IsOpen());
    // Each round spends 1500 bytes of the budget. A limit of 15000, say, would allow between 9 and
    // 11 messages, the margin covering where in a round the limit is met.
    EXPECT_GE(messages, SonarMessageScanLimit / 1500 - 1);
    EXPECT_LE(messages, SonarMessageScanLimit / 1500 + 1);
    EXPECT_EQ(LinkLogCount("bytes without a message; connection dropped"), 1u);

    // The next connection has the whole budget again.
    ASSERT_TRUE(platform::testing::WaitFor([&] {
        // The read is called for its side effect of opening the endpoint again, so its result is
        // not used.
        getSonarMessage(client.get(), buffer.data(), 4096);
        return client->IsOpen() && sonar.Connections() == 2 && sonar.Connected();
    }));
    EXPECT_EQ(client->GarbageBytes(), 0);
    sonar.Send(trickle);
    EXPECT_EQ(GetMessage(*client, buffer), 20);
    // Just the 1500 bytes of garbage count; the 20 bytes of the good message do not.
    EXPECT_EQ(client->GarbageBytes(), 1500);
}

TEST(ESocket, RefusedClientReportsAndStaysClosed)
{
    int port = UnusedPort();
    auto client = Endpoint(ESocket::TcpClient, port);
    client->Open();
    // A refusal may arrive during Open or shortly after it. Either the endpoint is closed with the
    // error reported, or the link check has to notice.
    if (!client->IsOpen()) {
        EXPECT_EQ(client->GetLastDiagnostic(),
                  " Socket 0 " + std::to_string(port) + " (Can't connect to remote process):  10061\n");
    } else {
        EXPECT_EQ(client->CheckLink(), 1);
    }
    Bytes data(10, 1);
    EXPECT_EQ(client->Write(data.data(), 10, 1000), -1);
    EXPECT_FALSE(client->IsOpen());
}

TEST(ESocket, ServerAcceptsItsClientAndMakesWayForANewcomer)
{
    int port = UnusedPort();
    auto server = Endpoint(ESocket::TcpServer, port);
    server->Open();
    ASSERT_TRUE(server->IsListening());
    // Listening and open are separate states: a server counts as open once it has taken a client.
    EXPECT_FALSE(server->IsOpen());
    EXPECT_EQ(server->CheckLink(), 1);

    auto first = Endpoint(ESocket::TcpClient, port);
    first->Open();
    // A further Open on a listening server takes a waiting client, and the connection may need a
    // moment to arrive.
    ASSERT_TRUE(platform::testing::WaitFor([&] { server->Open(); return server->IsOpen(); }));
    EXPECT_EQ(server->CheckLink(), 0);
    Bytes hello = FixtureSonar::Message(1261, 0, Bytes(1392, 9));
    ASSERT_EQ(putSonarMessage(first.get(), hello, 1000), 1408);
    Bytes buffer(2048);
    ASSERT_EQ(GetMessage(*server, buffer), 1408);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 1408), hello);

    auto second = Endpoint(ESocket::TcpClient, port);
    second->Open();
    // A newcomer makes the link check report 1 although the first client is still connected. The
    // next Open then goes over to the newcomer.
    ASSERT_TRUE(platform::testing::WaitFor([&] { return server->CheckLink() == 1; }));
    EXPECT_EQ(server->GetLastDiagnostic(), " New connection requested (socket " + std::to_string(port) + ")\n");
    server->Open();
    ASSERT_TRUE(server->IsOpen());
    ASSERT_EQ(putSonarMessage(second.get(), hello, 1000), 1408);
    EXPECT_EQ(GetMessage(*server, buffer), 1408);
}

TEST(ESocket, ListenerHandsOutAcceptedEndpoints)
{
    int port = UnusedPort();
    auto listener = Endpoint(ESocket::TcpListener, port);
    // Set before Open so that the accepted endpoint can be seen to take the listener's size over.
    listener->SetReceiveBufferSize(0x10000);
    listener->Open();
    ASSERT_TRUE(listener->IsListening());
    EXPECT_EQ(listener->PollListen(), 0);
    // With nobody waiting, Accept returns null at once instead of blocking.
    EXPECT_EQ(listener->Accept(), nullptr);

    auto client = Endpoint(ESocket::TcpClient, port);
    client->Open();
    ASSERT_TRUE(platform::testing::WaitFor([&] { return listener->PollListen() == 1; }));
    // Accept makes a new endpoint that the caller owns, here through the unique_ptr.
    std::unique_ptr<ESocket> accepted(listener->Accept());
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->GetHandlerType(), ESocket::TcpAccepted);
    EXPECT_EQ(accepted->GetReceiveBufferSize(), 0x10000);
    EXPECT_EQ(accepted->IsWritable(), 1);
    const char text[] = "$GPGGA";
    EXPECT_EQ(accepted->Write(text, 6, 1000), 6);
    char got[6] = {};
    ASSERT_TRUE(platform::testing::WaitFor([&] { return client->Read(got, 6) == 6; }));
    EXPECT_EQ(std::string(got, 6), "$GPGGA");

    // release hands the endpoint on, so accepted is null from here and must not be used again.
    SonarMessageHandler holder(accepted.release());
    EXPECT_TRUE(holder.GetSocket()->IsOpen());
}

// A peer that stops reading fills the socket: the write ends at its time-out
// with the count that really went out, and the link stays up. Also with the
// tick standing still, where only the time spent waiting can end it.
TEST(ESocket, WriteToAPeerThatStopsReadingEndsWithWhatWentOut)
{
    for (bool tickStandsStill : {false, true}) {
        SCOPED_TRACE(tickStandsStill ? "tick standing still" : "real tick");
        // Optional, so that the test clock is in force for the second round and gone for the
        // first.
        std::optional<platform::clock::ScopedTestClock> clock;
        if (tickStandsStill)
            clock.emplace();
        int port = UnusedPort();
        auto listener = Endpoint(ESocket::TcpListener, port);
        listener->Open();
        ASSERT_TRUE(listener->IsListening());
        auto client = Endpoint(ESocket::TcpClient, port);
        client->Open();
        ASSERT_TRUE(platform::testing::WaitFor([&] { return listener->PollListen() == 1; }));
        std::unique_ptr<ESocket> peer(listener->Accept());
        ASSERT_NE(peer, nullptr);

        // 32 MiB is meant to exceed what the socket buffers on both sides take while the peer does
        // not read, so the write has to stop partway.
        Bytes block(32 << 20, 0x5A);
        const int size = static_cast<int>(block.size());
        const int written = client->Write(block.data(), size, 200);
        EXPECT_GT(written, 0);
        EXPECT_LT(written, size);
        EXPECT_TRUE(client->IsOpen());

        client->Close(true);
        Bytes got(1 << 16);
        std::int64_t received = 0;
        ASSERT_TRUE(platform::testing::WaitFor([&] {
            int n = 0;
            // A count of 0 means nothing more for now, and a negative one that the client has
            // closed. Reading on to the close makes received the full amount that went out.
            while ((n = peer->ReadAvailable(got.data(), static_cast<int>(got.size()))) > 0)
                received += n;
            return n < 0; // the client's close, after everything it sent
        }));
        EXPECT_EQ(received, written);
    }
}

TEST(ESocket, DatagramsGoToTheDestinationAndTellTheSender)
{
    int portA = UnusedPort();
    int portB = UnusedPort();
    auto a = Endpoint(ESocket::UdpBroadcast, portA);
    a->SetDestinationPort(portB);
    auto b = Endpoint(ESocket::UdpBroadcast, portB);
    // The receiver is bound before anything is sent, since a datagram to a port without a socket
    // is simply lost.
    b->Open();
    ASSERT_TRUE(b->IsOpen());
    char buffer[16] = {};
    EXPECT_EQ(b->Read(buffer, sizeof buffer), 0);
    ASSERT_EQ(a->Write("mark", 4, 1000), 4);
    int n = 0;
    ASSERT_TRUE(platform::testing::WaitFor([&] { return (n = b->Read(buffer, sizeof buffer)) != 0; }));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::string(buffer, 4), "mark");
    // The sender is bound to its own port as well, so that port is what the receiver sees.
    EXPECT_EQ(b->GetLastSender().port, portA);
}

// A wait on the endpoint's sockets ends for each kind of work as it comes,
// however long its time-out: a put on a queue whose hook signals the
// wake-up, a client, its data, the other endpoint's data, and its close.
TEST(ESocket, AWaitOnTheSocketsEndsOnAPutAClientDataOrAClose)
{
    const int port = UnusedPort();
    auto server = Endpoint(ESocket::TcpServer, port);
    server->Open();
    ASSERT_TRUE(server->IsListening());
    // Declared before the queue, whose hook holds a pointer to it, so it is destroyed after the
    // queue.
    net::WakeUp wake;
    ASSERT_TRUE(wake.Valid());
    std::unique_ptr<MessageQueue, void (*)(MessageQueue*)> queue(MessageQueueCreate(1, 4), MessageQueueFree);
    // The hook is a plain function pointer, so the lambda captures nothing and gets the wake-up
    // through its void pointer argument.
    MessageQueueSetWakeHook(queue.get(), [](void* w) { static_cast<net::WakeUp*>(w)->Signal(); }, &wake);
    EXPECT_EQ(server->WaitForActivity(10, &wake), ESocket::WaitTimedOut);

    // Waits an hour on another thread; a wait that never ends is let go
    // (and fails the test) rather than holding the test up.
    const ESocket* other = nullptr;
    auto waitFor = [&](const char* what, const std::function<void()>& work, int expected) {
        // The thread reads other by reference. That is sound because other is changed just between
        // waits, after get has seen the previous one end.
        auto waiting = std::async(std::launch::async, [&] { return server->WaitForActivity(3'600'000, &wake, other); });
        work();
        const bool ended = platform::testing::WaitFor([&] { return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        if (!ended)
            wake.Signal();
        EXPECT_TRUE(ended) << what;
        EXPECT_EQ(waiting.get(), expected) << what;
    };

    // Armed while the queue is still empty, so the put that follows is what signals the wake-up.
    EXPECT_EQ(MessageQueueArm(queue.get()), 0);
    waitFor("a put", [&] { MessageQueuePut(queue.get(), 0, 0, nullptr); }, ESocket::WaitWoken);
    EXPECT_EQ(server->WaitForActivity(10, &wake), ESocket::WaitTimedOut);  // the signal was taken

    auto client = Endpoint(ESocket::TcpClient, port);
    // A client asking to connect makes the listening socket ready; the Open after the wait then
    // takes it.
    waitFor("a client", [&] { client->Open(); }, ESocket::WaitSocketReady);
    server->Open();
    ASSERT_TRUE(server->IsOpen());

    char got[2] = {};
    waitFor("its data", [&] { EXPECT_EQ(client->Write("ab", 2, 1000), 2); }, ESocket::WaitSocketReady);
    // Reading the data takes the readiness away; left unread, it would end the next wait at once.
    EXPECT_EQ(server->Read(got, 2), 2);

    // From here the wait also covers the client's socket, so data arriving there ends the server's
    // wait.
    other = client.get();
    waitFor("the other's data", [&] { EXPECT_EQ(server->Write("cd", 2, 1000), 2); }, ESocket::WaitSocketReady);
    EXPECT_EQ(client->Read(got, 2), 2);
    other = nullptr;

    waitFor("its close", [&] { client->Close(true); }, ESocket::WaitSocketReady);
    // The close made the socket ready without any data, and the read reports it as -1.
    EXPECT_EQ(server->Read(got, 2), -1);
    MessageQueueSetWakeHook(queue.get(), nullptr, nullptr);
}

TEST(ESocket, SettingsFileIsReadOnEveryOpenWhenItIsTheSource)
{
    auto dir = platform::testing::MakeUniqueFolder("esocket");
    int port = UnusedPort();
    {
        std::ofstream f(dir / "socket.dat");
        // The buffer sizes are hexadecimal: 8000 is read as 0x8000, while 1ff lies one below the
        // least size and leaves the default 0x4000. The final 2 selects the listener type.
        f << "127.0.0.1 " << port << " 8000 1ff 2\n"; // a transmit size below the range
    }
    ESocket s;
    // A missing file is tried first: Open must report it and not start listening. The same
    // endpoint then opens from the good file.
    s.SetSettingsFile((dir / "missing.dat").string());
    s.Open();
    EXPECT_FALSE(s.IsListening());
    EXPECT_EQ(s.GetLastDiagnostic(), " Socket (Can't open " + (dir / "missing.dat").string() + "): 2\n");

    s.SetSettingsFile((dir / "socket.dat").string());
    s.Open();
    EXPECT_EQ(s.GetPort(), port);
    EXPECT_EQ(s.GetHandlerType(), ESocket::TcpListener);
    EXPECT_EQ(s.GetReceiveBufferSize(), 0x8000);
    EXPECT_EQ(s.GetTransmitBufferSize(), 0x4000);
    EXPECT_TRUE(s.IsListening());
    s.Close(true);
    std::filesystem::remove_all(dir);
}

// Bytes handed out as a socket in poll mode would: whole reads only, 0 at
// the end of the data.
class MemorySource : public SonarByteSource {
public:
    explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
    int Read(std::uint8_t* buffer, int size) override
    {
        // Once abandoned, the source acts as if it were at its end, which gives the closing 0
        // after a given-up message.
        if (abandoned || at_ == bytes_.size())
            return 0;
        // With three bytes left and five asked for, the three are dropped and -1 returned, as when
        // a peer stalls in the middle of a read.
        if (bytes_.size() - at_ < static_cast<std::size_t>(size)) {
            at_ = bytes_.size();
            return -1; // a read that started and stalled
        }
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), size, buffer);
        at_ += static_cast<std::size_t>(size);
        return size;
    }
    void Abandon() override { abandoned = true; }
    void Pause(int) override {}
    bool abandoned = false;

private:
    Bytes bytes_;
    std::size_t at_ = 0;
};

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A link that ends as the program ends, after the registers it uses came
// into being (a server's link thread, stopped by a static object's
// destruction), forgets its listener and reports without touching what the
// ending already destroyed.
TEST(LinkRegisters, ALinkEndingAsTheProgramEndsTouchesNothingDestroyed)
{
    // The child is forked from this test's process: run on its own (as the
    // test command runs each test), no register is made yet.
    EXPECT_EXIT(
        {
            namespace net = platform::net;
            std::uint16_t version = 0;
            net::Startup(net::SocketVersion11, &version);
            const net::SocketHandle s = net::OpenTcp();
            net::Bind(s, net::Address{net::LoopbackIp, 0});
            net::Listen(s, 1);
            struct EndAtExit {
                net::SocketHandle socket;
                // Runs while the child process exits. A crash here would change the exit code from
                // the 0 that the test expects.
                ~EndAtExit()
                {
                    OwnListenerRemove(socket);
                    net::Close(socket);
                    LinkLogReport("listener closed");
                }
            };
            static EndAtExit link{s};  // made before the registers, so destroyed after them
            OwnListenerAdd(s);
            LinkLogReport("listening");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SonarMessageIO, ReaderFindsTheNextWholeMessage)
{
    const Bytes message = FixtureSonar::Message(1341, 0, Bytes(100, 0x16));
    const Bytes empty = FixtureSonar::Message(MessageTypeTimeSync, CommandTypeQuery);
    // Its 316 bytes do not fit the 200-byte buffer of its case. The reader returns -1 but skips
    // the payload, so the next call finds the following message.
    Bytes bigHeader = FixtureSonar::Message(80, 0, Bytes(300, 0x01));
    struct Case {
        const char* name;
        Bytes stream;
        int capacity;
        std::vector<int> results; // of successive calls
        bool abandoned;
    } cases[] = {
        {"clean", message, 1024, {116, 0}, false},
        {"no payload", empty, 1024, {16, 0}, false},
        {"odd garbage before the marker", Join({Bytes{0x55, 0x01, 0x01}, message}), 1024, {116, 0}, false},
        {"even garbage before the marker", Join({Bytes{0x16, 0x01, 0xAA, 0x01}, message}), 1024, {116, 0}, false},
        {"header whose rest never comes", Bytes(message.begin(), message.begin() + 9), 1024, {-1, 0}, true},
        {"payload that stops", Bytes(message.begin(), message.begin() + 60), 1024, {-1, 0}, true},
        {"larger than the buffer is skipped", Join({bigHeader, message}), 200, {-1, 116, 0}, false},
        {"nothing", Bytes{}, 1024, {0}, false},
        {"buffer below a header", message, 15, {0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.stream);
        // Holds at least 16 bytes even for the case with capacity 15, so the refusal there comes
        // from the capacity passed in.
        Bytes buffer(static_cast<std::size_t>(std::max(c.capacity, 16)));
        for (int expected : c.results) {
            int n = ReadSonarMessage(source, buffer.data(), c.capacity);
            EXPECT_EQ(n, expected);
            if (n == 116) {
                EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 116), message);
            }
        }
        EXPECT_EQ(source.abandoned, c.abandoned);
    }

    // A length no sender of ours announces: the stream is given up, not skipped.
    Bytes huge = FixtureSonar::Message(80, 0);
    // Byte 15 is the top byte of the payload length, so the header announces 0x7F000000 bytes,
    // about two thousand million.
    huge[15] = 0x7F;
    MemorySource source(huge);
    Bytes buffer(64);
    EXPECT_EQ(ReadSonarMessage(source, buffer.data(), 64), -1);
    EXPECT_TRUE(source.abandoned);
}

TEST(SonarMessageIO, WriterChecksTheMessageBeforeSending)
{
    FixtureSonar sonar;
    auto client = Endpoint(ESocket::TcpClient, sonar.Port());
    Bytes message = FixtureSonar::Message(1262, 0, Bytes(4, 1));
    // A missing endpoint, a missing message or a wrong marker gives 0: there is nothing to send.
    EXPECT_EQ(putSonarMessage(nullptr, message, 1000), 0);
    EXPECT_EQ(putSonarMessage(client.get(), static_cast<const SonarMessage*>(nullptr), 1000), 0);
    Bytes noMarker = message;
    noMarker[0] = 0x02;
    EXPECT_EQ(putSonarMessage(client.get(), noMarker, 1000), 0);
    Bytes shortPayload = message;
    // Byte 12 is the low byte of the payload length, 5 here against four bytes present. That gives
    // -1 rather than 0.
    shortPayload[12] = 5; // announces more than it holds
    EXPECT_EQ(putSonarMessage(client.get(), shortPayload, 1000), -1);
    // The refused messages must not reach the peer even in part; the good one afterwards shows
    // that the endpoint still works.
    EXPECT_EQ(sonar.ReceivedMessages().size(), 0u);
    EXPECT_EQ(putSonarMessage(client.get(), message, 3600000), 20);
    EXPECT_TRUE(platform::testing::WaitFor([&] { return sonar.CountReceived(1262, 0) == 1; }));
}

TEST(SocketStats, CountsAndSnapshot)
{
    SocketStats stats;
    // Longer than the stats keep: the host name is cut to 127 characters.
    stats.SetEndpoint(std::string(300, 'x'), 1671);
    ++stats.connections;
    stats.CountIn(1408);
    stats.CountOut(20);
    // Two messages of 20 bytes, so the snapshot must add up to 40 and not just show the last one.
    stats.CountOut(20);
    SocketStats::Values v = stats.Snapshot();
    EXPECT_EQ(v.connections, 1u);
    EXPECT_EQ(v.messagesIn, 1u);
    EXPECT_EQ(v.bytesIn, 1408u);
    EXPECT_EQ(v.messagesOut, 2u);
    EXPECT_EQ(v.bytesOut, 40u);
    EXPECT_EQ(v.hostName.size(), 127u);
    EXPECT_EQ(v.port, 1671);
}

} // namespace
} // namespace nerivade
