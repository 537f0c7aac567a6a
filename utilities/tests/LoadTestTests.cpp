#include "utilities/LoadTest.h"

#include "core/SocketIO.h"
#include "platform/clock/Clock.h"
#include "platform/net/Socket.h"
#include "utilities/tests/LocalPorts.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace net = platform::net;
using utilities::LoadTest;
using utilities::LoadTestSettings;
using utilities::test::UnusedPort;

using platform::testing::WaitFor;

TEST(LoadTestSettingsTest, DefaultsGarbageAndRoundTrip)
{
    const fs::path file = fs::temp_directory_path() / ("portStorm-" + std::to_string(::getpid()) + ".ini");
    fs::remove(file);
    const LoadTestSettings defaults = utilities::ReadLoadTestSettings(file.string());
    EXPECT_EQ(defaults.broadcastMessageSize, 500);
    EXPECT_EQ(defaults.transmitBufferSize, 200000);
    EXPECT_EQ(defaults.receiveBufferSize, 200000);
    EXPECT_EQ(defaults.serverPort, 1890);
    EXPECT_EQ(defaults.clientPort, 1890);
    EXPECT_EQ(defaults.serverAddress, "0.0.0.0");
    EXPECT_EQ(defaults.clientAddress, "127.0.0.1");
    EXPECT_EQ(defaults.autoReset, 1);

    std::ofstream(file) << "[Main]\nXmitBufSize=lots\nSocketServer=\nClient=" << std::string(150, 'h') << "\n";
    const LoadTestSettings garbage = utilities::ReadLoadTestSettings(file.string());
    EXPECT_EQ(garbage.transmitBufferSize, 0);  // as the profile's integer reader gives it
    EXPECT_EQ(garbage.serverPort, 0);
    EXPECT_EQ(garbage.clientAddress, std::string(99, 'h'));

    // A broadcast size past a datagram (a 2 GB buffer at the first send) or
    // below zero gives the default; the largest datagram is kept.
    for (const auto& [text, used] : {std::pair{"2147483647", 500}, {"-1", 500}, {"65508", 500}, {"65507", 65507}}) {
        std::ofstream(file) << "[Main]\nBroadcastMessageSize=" << text << "\n";
        EXPECT_EQ(utilities::ReadLoadTestSettings(file.string()).broadcastMessageSize, used) << text;
    }

    LoadTestSettings saved;
    saved.broadcastMessageSize = 700;
    saved.transmitBufferSize = 300000;
    saved.receiveBufferSize = 900000;
    saved.serverPort = 2001;
    saved.clientPort = 2002;
    saved.serverAddress = "127.0.0.1";
    saved.clientAddress = "10.0.0.9";
    saved.autoReset = 0;
    utilities::WriteLoadTestSettings(file.string(), saved);
    const LoadTestSettings back = utilities::ReadLoadTestSettings(file.string());
    EXPECT_EQ(back.broadcastMessageSize, 700);
    EXPECT_EQ(back.transmitBufferSize, 300000);
    EXPECT_EQ(back.receiveBufferSize, 900000);
    EXPECT_EQ(back.serverPort, 2001);
    EXPECT_EQ(back.clientPort, 2002);
    EXPECT_EQ(back.serverAddress, "127.0.0.1");
    EXPECT_EQ(back.clientAddress, "10.0.0.9");
    EXPECT_EQ(back.autoReset, 0);
    fs::remove(file);
}

TEST(LoadTestStatisticsTest, LinesAndResetWindowOnTheTestClock)
{
    platform::clock::ScopedTestClock clock;
    LoadTest test;
    EXPECT_EQ(test.StatisticsStep(true), "Press CREATE CLIENT or CREATE SERVER to connect");

    // A server with one peer that sends nothing: the link stays up while the
    // test counts blocks as the select thread would.
    const std::uint16_t port = UnusedPort();
    ASSERT_TRUE(test.CreateServer("127.0.0.1", port, 200000, 200000));
    EXPECT_EQ(test.StatisticsStep(true), "NO CONNECTION: Start a Client Instance of portStorm");
    net::SocketHandle peer = net::OpenTcp();
    ASSERT_EQ(net::Connect(peer, net::Address{net::LoopbackIp, port}), 0);
    ASSERT_TRUE(WaitFor([&] { return test.ConnectedServers() == 1; }));

    // Blocks counted as the select thread would count them, on a client link.
    for (int i = 0; i < 30; ++i) test.Handler().OnMessageSent(1);  // 3 MB
    for (int i = 0; i < 10; ++i) test.Handler().OnMessageReceived(1);
    clock.AdvanceMs(2000);
    EXPECT_EQ(test.StatisticsStep(true),
              "Connections 1 Xmit( 3 MB    1.500 MB/s:   0.000    0.000) Recv (1 MB    0.500 MB/s:   0.000    0.000)");

    // Past 15 s the window's rates become the extremes and the totals restart.
    clock.AdvanceMs(14000);  // 16 s in all
    test.StatisticsStep(true);
    EXPECT_EQ(test.TcpBytesSent(), 0);
    EXPECT_EQ(test.TcpBytesReceived(), 0);
    for (int i = 0; i < 10; ++i) test.Handler().OnMessageSent(1);  // 1 MB in the next window
    clock.AdvanceMs(2000);
    EXPECT_EQ(test.StatisticsStep(true),
              "Connections 1 Xmit( 1 MB    0.500 MB/s:   0.188    0.188) Recv (0 MB    0.000 MB/s:   0.062    0.062)");

    // Reset off: the extremes go to 0, the totals grow on; Clear restarts them.
    test.StatisticsStep(false);
    clock.AdvanceMs(60000);
    EXPECT_EQ(test.TcpBytesSent(), 1000000);
    test.Clear();
    EXPECT_EQ(test.TcpBytesSent(), 0);

    // 64-bit totals: far beyond 2 GB.
    for (int i = 0; i < 30000; ++i) test.Handler().OnMessageSent(1);
    EXPECT_EQ(test.TcpBytesSent(), 3'000'000'000LL);
    clock.AdvanceMs(1000);
    EXPECT_NE(test.StatisticsStep(false).find("Xmit( 3000 MB"), std::string::npos);
    net::Close(peer);
}

TEST(LoadTestLinkTest, ServerAndClientCountBlocks)
{
    LoadTest server;
    LoadTest client;
    const std::uint16_t port = UnusedPort();
    ASSERT_TRUE(server.CreateServer("127.0.0.1", port, 200000, 200000));
    EXPECT_FALSE(server.CreateServer("127.0.0.1", port, 200000, 200000));  // once per run
    EXPECT_FALSE(server.CreateClient("127.0.0.1", port, 200000, 200000));
    client.SetClientSends(true);
    ASSERT_TRUE(client.CreateClient("127.0.0.1", port, 200000, 200000));
    ASSERT_TRUE(WaitFor([&] { return server.TcpBytesReceived() >= 5 * utilities::kLoadBlockBytes; }));
    EXPECT_EQ(server.TcpBytesReceived() % utilities::kLoadBlockBytes, 0);
    // A block may be in on the server before the client's last send returned.
    const std::int64_t received = server.TcpBytesReceived();
    const std::int64_t sent = client.TcpBytesSent();
    EXPECT_GE(sent + utilities::kLoadBlockBytes, received);
    EXPECT_EQ(server.ConnectedServers(), 1);
    EXPECT_EQ(client.ConnectedClients(), 1);
    EXPECT_EQ(server.TcpBytesSent(), 0);  // the server sends only when told

    server.SetServerSends(true);
    ASSERT_TRUE(WaitFor([&] { return client.TcpBytesReceived() >= 3 * utilities::kLoadBlockBytes; }));
}

TEST(LoadTestLinkTest, NinthClientReplacesTheOldestServerSlot)
{
    LoadTest server;
    LoadTest client;
    const std::uint16_t port = UnusedPort();
    ASSERT_TRUE(server.CreateServer("127.0.0.1", port, 4000, 4000));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(client.CreateClient("127.0.0.1", port, 4000, 4000));
    ASSERT_TRUE(WaitFor([&] { return server.AcceptedTotal() == 8 && client.ConnectedClients() == 8; }));
    EXPECT_EQ(server.ConnectedServers(), 8);

    // A ninth connection from outside the client's slots.
    net::SocketHandle ninth = net::OpenTcp();
    ASSERT_EQ(net::Connect(ninth, net::Address{net::LoopbackIp, port}), 0);
    ASSERT_TRUE(WaitFor([&] { return server.AcceptedTotal() == 9; }));
    EXPECT_EQ(server.ConnectedServers(), 8);
    // The oldest (the client's first slot) was closed by the server, and the
    // client sees the drop. (When it reconnects it takes the next slot in
    // turn: with more clients than slots, the ring keeps replacing.)
    ASSERT_TRUE(WaitFor([&] { return client.ConnectedClients() == 7; }));
    net::Close(ninth);
}

// Runs in a child process: the descriptor limit is lowered so that the
// server's accept fails, then raised again; the listener must still take the
// waiting client. Exits 0 when it did.
void AcceptAfterAFailedAccept()
{
    LoadTest server;
    const std::uint16_t port = UnusedPort();
    if (!server.CreateServer("127.0.0.1", port, 4000, 4000)) std::_Exit(2);
    net::SocketHandle client = net::OpenTcp();
    // Every descriptor below the limit in use: the accept finds none free.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    int highest = client;
    for (int fd = 0; fd < client; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) highest = std::max(highest, ::open("/dev/null", O_RDONLY));
    }
    rlimit low = limit;
    low.rlim_cur = static_cast<rlim_t>(highest + 1);
    if (setrlimit(RLIMIT_NOFILE, &low) != 0) std::_Exit(3);
    net::Connect(client, net::Address{net::LoopbackIp, port});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // accepts fail meanwhile
    const bool acceptedEarly = server.AcceptedTotal() != 0;
    setrlimit(RLIMIT_NOFILE, &limit);
    const bool accepted = WaitFor([&] { return server.AcceptedTotal() == 1; });
    std::_Exit(acceptedEarly ? 4 : accepted ? 0 : 1);
}

TEST(LoadTestLinkTest, ListenerKeepsListeningAfterAFailedAccept)
{
    EXPECT_EXIT(AcceptAfterAFailedAccept(), ::testing::ExitedWithCode(0), "");
}

TEST(LoadTestLinkTest, ClientStartedFirstConnectsWhenTheServerComes)
{
    LoadTest client;
    LoadTest server;
    const std::uint16_t port = UnusedPort();
    ASSERT_TRUE(client.CreateClient("127.0.0.1", port, 4000, 4000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(client.StatisticsStep(true), "NO CONNECTION: Start a Server Instance of portStorm");
    ASSERT_TRUE(server.CreateServer("127.0.0.1", port, 4000, 4000));
    EXPECT_EQ(server.StatisticsStep(true), "NO CONNECTION: Start a Client Instance of portStorm");
    ASSERT_TRUE(WaitFor([&] { return client.ConnectedClients() == 1 && server.ConnectedServers() == 1; }));
    EXPECT_EQ(client.StatisticsStep(true).rfind("Connections 1 ", 0), 0u);
}

TEST(LoadTestLinkTest, BufferSizesClampAndBadAddressesAreRefused)
{
    LoadTest test;
    const std::uint16_t port = UnusedPort();
    ASSERT_TRUE(test.CreateServer("127.0.0.1", port, 100, 900000));
    LoadTest refused;
    EXPECT_FALSE(refused.CreateServer("127.0.0.1", port, 4000, 4000));  // the port is taken
    EXPECT_EQ(refused.StatisticsStep(true), "NO CONNECTION: Start a Client Instance of portStorm");
    LoadTest bad;
    EXPECT_FALSE(bad.CreateClient("127.0.0.300", port, 4000, 4000));
    // A port beyond 65535 would wrap onto another one; below 500 and above
    // 65000 no link takes one.
    EXPECT_FALSE(bad.CreateClient("127.0.0.1", port + 65536, 4000, 4000));
    LoadTest low;
    EXPECT_FALSE(low.CreateClient("127.0.0.1", 499, 4000, 4000));
    LoadTest wrapped;
    EXPECT_FALSE(wrapped.CreateServer("127.0.0.1", 70000, 4000, 4000));
}

TEST(LoadTestUdpTest, EndpointWhoseBindFailedOpensLater)
{
    // The load test's endpoint configured as its UDP test configures it.
    const std::uint16_t port = UnusedPort();
    net::SocketHandle holder = net::OpenUdp();
    ASSERT_EQ(net::Bind(holder, net::Address{0, port}), 0);
    nerivade::ESocket endpoint;
    endpoint.SetHandlerType(nerivade::ESocket::UdpBroadcast);
    endpoint.SetPort(port);
    endpoint.SetSettingsSource(1);
    endpoint.SetHostName("127.0.0.1");
    endpoint.Open();
    EXPECT_FALSE(endpoint.IsOpen());  // the port is taken: nothing half-open stays
    net::Close(holder);
    endpoint.Open();
    EXPECT_TRUE(endpoint.IsOpen());
    // Ports outside 500..65000 are refused and the port kept.
    endpoint.SetPort(80);
    endpoint.SetPort(70000);
    EXPECT_EQ(endpoint.GetPort(), port);
}

TEST(LoadTestUdpTest, BroadcastWriteAndReadCount)
{
    // The reader on one port of 127.0.0.1, the writer on another sending to it.
    LoadTest reader;
    LoadTest writer;
    const std::uint16_t port = UnusedPort();
    utilities::UdpLoadTest in(reader);
    reader.udpRead = true;
    in.SetMessageSize(600);
    in.Start("127.0.0.1", port, 4096, 4096);
    utilities::UdpLoadTest out(writer);
    writer.udpWrite = true;
    out.SetMessageSize(600);
    out.Start("127.0.0.1", UnusedPort(), 4096, 4096, port);
    ASSERT_TRUE(WaitFor([&] { return reader.udpReceived.load() >= 600 && writer.udpSent.load() >= 600; }));
    EXPECT_EQ(reader.udpLastCount.load(), 600);
    EXPECT_EQ(reader.udpLastSender.load(), net::LoopbackIp);
    EXPECT_NE(reader.StatisticsStep(true).find(" 127.0.0.1 600"), std::string::npos);
}

}  // namespace
