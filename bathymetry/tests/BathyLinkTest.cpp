#include "bathymetry/BathyInterfaceProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "bathymetry/BathyLinkHost.h"
#include "bathymetry/BathyParameterStore.h"
#include "bathymetry/PendingResults.h"
#include "core/ESocket.h"
#include "core/LinkLog.h"
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarMessageIO.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketError.h"
#include "tools/BathyProcessorPeer.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/TestPorts.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

using Peer = BathyProcessorPeer;

using platform::testing::WaitFor;

// The program around the link: what it posts to the hub, on loopback ports.
class Host : public BathyLinkHost {
public:
    Host()
    {
        const std::vector<int> ports = platform::testing::UnusedPorts(3);
        int next = 0;
        for (auto link : {NetworkSettings::BathyCommand, NetworkSettings::BathyDataOut, NetworkSettings::BathyDataIn}) {
            table_[link].hostName = "127.0.0.1";
            table_[link].port = ports[next++];
            table_[link].sendBufferSize = 65536;
            table_[link].receiveBufferSize = 65536;
        }
    }
    NetworkSettings LinkTable() const override { return table_; }
    bool PostToDataHub(SonarMessage* m, int source) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        posted.emplace_back(SonarMessageBytes(static_cast<const SonarMessage*>(m)).begin(),
                            SonarMessageBytes(static_cast<const SonarMessage*>(m)).end());
        sources.push_back(source);
        SonarMessageFree(m);
        return true;
    }
    bool SonarOn(int) const override { return sonarOn; }
    void ProcessorStatus(std::span<const std::uint8_t> p) override { statusBytes = p.size(); }
    // The processing program's end connects only to the link's servers
    // here: a port chosen free may be held for a while by another test
    // process's server.
    bool Listening() const
    {
        for (int port : PeerPorts()) {
            if (!platform::testing::WaitUntilListensHere(port)) return false;
        }
        return true;
    }
    std::array<int, 3> PeerPorts() const
    {
        return {table_[NetworkSettings::BathyCommand].port, table_[NetworkSettings::BathyDataIn].port,
                table_[NetworkSettings::BathyDataOut].port};
    }
    std::vector<std::vector<std::uint8_t>> Posted()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return posted;
    }
    std::vector<int> Sources()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return sources;
    }

    std::atomic<bool> sonarOn{false};
    std::atomic<std::size_t> statusBytes{0};

private:
    NetworkSettings table_;
    std::mutex lock_;
    std::vector<std::vector<std::uint8_t>> posted;
    std::vector<int> sources;
};

class Profile {
public:
    Profile()
    {
        dir_ = platform::testing::MakeUniqueFolder("bathy-link");
        std::ofstream(dir_ / "s.ini") << "[Bathymetric]\nlocalProcessor=1\nProcessing=0\n";
        SettingsSetProfileFile((dir_ / "s.ini").string());
    }
    ~Profile()
    {
        SettingsSetProfileFile("./Defaults.ini");
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path dir_;
};

std::vector<std::uint8_t> Ping(std::uint8_t subsystem)
{
    std::vector<std::uint8_t> p(240 + 16, 0);
    LeWrite16(p, 126, 30000);  // 300 kHz
    LeWrite16(p, 128, 30000);
    return Peer::Message(80, p, subsystem);
}

void Feed(BathyInterfaceProcessor& link, const std::vector<std::uint8_t>& message, int source)
{
    SonarMessageHeader h;
    h.Read(message);
    SonarMessage* m = SonarMessageCreate(h, std::span<const std::uint8_t>(message).subspan(16));
    link.OnMessage(m, source, 0);
    SonarMessageFree(m);
}

TEST(PendingResults, PostsPairsInSequenceOrder)
{
    struct Case { std::uint32_t last; bool pair; std::vector<std::uint32_t> in; std::vector<std::uint32_t> out; };
    const Case cases[] = {
        {4, false, {5, 5, 6, 6}, {5, 5, 6, 6}},
        {4, false, {6, 5, 5, 6}, {5, 5, 6, 6}},
        {0xFFFFFFFFu, false, {0, 0, 1}, {0, 0, 1}},
        {0xFFFFFFFFu, false, {3, 3}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> out;
        PendingResults p;
        // Start from the case's last sequence with the pair flag clear.
        for (std::uint32_t s = 0; c.last != 0xFFFFFFFFu && s <= c.last; ++s) {
            p.Take(s, {0}, [](PendingResults::Result&&) {});
            p.Take(s, {0}, [](PendingResults::Result&&) {});
        }
        for (std::uint32_t s : c.in) {
            p.Take(s, {static_cast<std::uint8_t>(s)}, [&](PendingResults::Result&& r) { out.push_back(r[0]); });
        }
        EXPECT_EQ(out, c.out);
    }
    // A gap: after 31 waiting results the lowest is forced out and order goes on from it.
    PendingResults p;
    std::vector<std::uint32_t> out;
    for (std::uint32_t s = 10; s < 41; ++s) {
        p.Take(s, {static_cast<std::uint8_t>(s)}, [&](PendingResults::Result&& r) { out.push_back(r[0]); });
    }
    EXPECT_EQ(out, (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(p.Waiting(), 30u);
    // Its partner follows at once, and the next pair starts from it.
    p.Take(10, {10}, [&](PendingResults::Result&& r) { out.push_back(r[0]); });
    p.Take(11, {11}, [&](PendingResults::Result&& r) { out.push_back(r[0]); });
    EXPECT_EQ(out, (std::vector<std::uint32_t>{10, 10, 11, 11, 12}));
}

TEST(BathyLink, TimeoutsCentreFrequencyAndSoundSpeed)
{
    EXPECT_EQ(BathyInterfaceProcessor::SendTimeoutMs(500), 1000);
    EXPECT_EQ(BathyInterfaceProcessor::SendTimeoutMs(-1), 20000);
    EXPECT_EQ(BathyInterfaceProcessor::SendTimeoutMs(900000), 600000);
    EXPECT_EQ(BathyInterfaceProcessor::SendTimeoutMs(5000), 5000);
    const auto ping = Ping(40);
    EXPECT_FLOAT_EQ(BathyInterfaceProcessor::CentreFrequency(std::span(ping).subspan(16)), 300.0f);
    const auto m = BathyInterfaceProcessor::SoundSpeedMessage(1485.25f);
    ASSERT_EQ(m.size(), 92u);
    EXPECT_EQ(m[3], 1);
    EXPECT_EQ(LeRead16(m, 4), 2060);
    EXPECT_EQ(m[16 + 8], 3);
    EXPECT_EQ(LeRead32(m, 16 + 24), 16u);
    EXPECT_EQ(LeReadI32(m, 16 + 32), 1485250);
}

std::vector<std::uint8_t> PingAt(int tenthsOfKHz)
{
    auto m = Ping(40);
    LeWrite16(m, 16 + 126, static_cast<std::uint16_t>(tenthsOfKHz));
    LeWrite16(m, 16 + 128, static_cast<std::uint16_t>(tenthsOfKHz));
    return m;
}

// The data thread sets the TVG on every ping that changes the frequency
// (20 at the low, 36 at the high one) while a client's limits are applied on
// another thread: no applied limit is ever reverted by the TVG's update.
TEST(BathyParameters, LimitsAppliedWhileTheDataThreadSetsTheTvgAreKept)
{
    BathyParameterStore store;
    BathyParameters p = store.GetParameters();
    p.TVGType = 1;
    store.SetParameters(p);
    Host host;
    host.sonarOn = true;
    BathyInterfaceProcessor link(store, host, nullptr);
    const auto low = PingAt(20000), high = PingAt(50000);
    std::atomic<bool> stop{false};
    std::atomic<int> pings{0};
    std::thread data([&] {
        for (int i = 0; !stop.load(); ++i) {
            Feed(link, i % 2 == 0 ? low : high, MessageSourceDataLink);
            pings.fetch_add(1);
        }
    });
    int lost = 0;
    float expected = store.GetParameters().Block.MaxAltitude;
    std::array<std::uint8_t, 128> block{};
    for (int k = 0; k < 4000; ++k) {
        if (store.GetParameters().Block.MaxAltitude != expected)
            ++lost;
        expected = static_cast<float>(10 + k % 400);
        LeWriteFloat(block, 4, expected);  // the client's deepest altitude
        LeWriteFloat(block, 8, 100.0f);
        store.SetClientBlock3032(block);
        store.ApplyExternalLimits3032();
        // The data thread keeps pace: each limit meets TVG updates.
        const int seen = pings.load();
        while (pings.load() < seen + 2) std::this_thread::yield();
    }
    stop = true;
    data.join();
    if (store.GetParameters().Block.MaxAltitude != expected)
        ++lost;
    EXPECT_EQ(lost, 0);
    const int tvg = store.GetParameters().TVG;
    EXPECT_TRUE(tvg == 20 || tvg == 36) << tvg;
}

// The link started on loopback ports with its settings from a profile of
// its own.
class BathyLinkOnLoopback : public ::testing::Test {
protected:
    BathyLinkOnLoopback()
    {
        store.LoadSettings();
        link = std::make_unique<BathyInterfaceProcessor>(store, host, nullptr);
    }

    // `client` connected to one of the link's servers (by PeerPorts' index),
    // as the processing program's end connects.
    bool Connect(ESocket& client, int server)
    {
        client.SetSettingsSource(1);
        client.SetHandlerType(ESocket::TcpClient);
        client.SetHostName("127.0.0.1");
        client.SetPort(host.PeerPorts()[static_cast<std::size_t>(server)]);
        return WaitFor([&] {
            client.Open();
            return client.IsOpen() && client.CheckLink() == 0;
        });
    }

    Profile profile;
    BathyParameterStore store;
    Host host;
    std::unique_ptr<BathyInterfaceProcessor> link;
};

// Against the stand-in program on loopback: blocks after the first
// keep-alive, changes, array reset, pings forwarded while processing or the
// sonar is on, results posted in order with source 7, message 25 at stop.
TEST_F(BathyLinkOnLoopback, FeedsTheProcessorAndPostsItsResultsInOrder)
{
    ASSERT_TRUE(link->Started());
    ASSERT_TRUE(host.Listening());
    auto peer = std::make_unique<Peer>(host.PeerPorts(), 100);
    auto commands = [&] {
        std::vector<std::uint16_t> t;
        for (auto type : peer->Types(Peer::Command)) if (type != 41) t.push_back(type);
        return t;
    };
    ASSERT_TRUE(WaitFor([&] { return commands().size() >= 2; }));
    ASSERT_TRUE(WaitFor([&] { return link->State().IsUp(BathyInterfaceState::DataOut); }));
    EXPECT_EQ(commands(), (std::vector<std::uint16_t>{3031, 3034}));
    ASSERT_TRUE(WaitFor([&] {
        for (auto type : peer->Types(Peer::DataOut)) if (type == 2060) return true;
        return false;
    }));

    BathyParameters p = store.GetParameters();
    p.Block.MinProcessingRange = 2.0f;
    store.SetParameters(p);
    ASSERT_TRUE(WaitFor([&] { return commands().size() >= 3; }));
    EXPECT_EQ(commands()[2], 3031);
    Feed(*link, Peer::Message(1047, std::vector<std::uint8_t>(256)), MessageSourceDataLink);
    ASSERT_TRUE(WaitFor([&] { return commands().size() >= 4; }));
    EXPECT_EQ(commands()[3], 1047);

    auto pings = [&] {
        int n = 0;
        for (auto type : peer->Types(Peer::DataOut)) n += type == 80 ? 1 : 0;
        return n;
    };
    Feed(*link, Ping(40), MessageSourceDataLink);  // processing off, sonar off
    Feed(*link, Ping(20), MessageSourceDataLink);
    host.sonarOn = true;
    Feed(*link, Ping(20), MessageSourceDataLink);  // subsystem 20: never
    Feed(*link, Ping(40), MessageSourceDataLink);
    ASSERT_TRUE(WaitFor([&] { return pings() == 1; }));

    for (std::uint32_t s : {6u, 5u, 5u, 6u}) {
        peer->Send(Peer::DataIn, Peer::Result(s == 5 ? 0 : 1, s));
    }
    auto shortResult = Peer::Result(0, 7);
    shortResult.resize(shortResult.size() - 8);
    LeWrite32(shortResult, 12, static_cast<std::uint32_t>(shortResult.size() - 16));
    peer->Send(Peer::DataIn, shortResult);
    peer->Send(Peer::DataIn, Peer::Message(3060, std::vector<std::uint8_t>(24)));
    peer->Send(Peer::DataIn, Peer::Message(3062, std::vector<std::uint8_t>(32)));
    // The first result of a run is sequence 0: 5 and 6 wait until forced;
    // pairs 0 come first here.
    peer->Send(Peer::DataIn, Peer::Result(0, 0));
    peer->Send(Peer::DataIn, Peer::Result(1, 0));
    ASSERT_TRUE(WaitFor([&] { return host.statusBytes == 24u; }));
    ASSERT_TRUE(WaitFor([&] { return link->DroppedResults() == 1; }));
    // Sequences 1 to 4 never come: 0, 0 are posted; 5, 5, 6, 6 wait.
    for (std::uint32_t s = 1; s <= 4; ++s) {
        peer->Send(Peer::DataIn, Peer::Result(0, s));
        peer->Send(Peer::DataIn, Peer::Result(1, s));
    }
    ASSERT_TRUE(WaitFor([&] { return host.Posted().size() == 14; }));
    std::vector<std::uint32_t> order;
    for (const auto& m : host.Posted()) order.push_back(LeRead32(m, 16 + 8));
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}));
    for (int s : host.Sources()) EXPECT_EQ(s, 7);

    link.reset();  // stops and joins the three threads
    ASSERT_TRUE(WaitFor([&] {
        const auto t = peer->Types(Peer::Command);
        return !t.empty() && t.back() == 25;
    }));
}


// A processing program that has not read the stop message by the time the
// link ends still gets it: its keep-alives keep coming after the message
// (here one), and its next keep-alive goes before it reads again, as the
// program's loop does. A connection closed with bytes of the program's
// unread is reset, and a reset connection can lose what it had not read.
TEST_F(BathyLinkOnLoopback, AProgramSlowToReadStillGetsTheStopMessage)
{
    ASSERT_TRUE(link->Started());
    ASSERT_TRUE(host.Listening());
    ESocket program;
    ASSERT_TRUE(Connect(program, Peer::Command));
    std::uint32_t counter = 0;
    auto keepAlive = [&] {
        std::array<std::uint8_t, 4> c{};
        LeWrite32(c, 0, ++counter);
        return putSonarMessage(&program, Peer::Message(MessageTypeKeepAlive, c), 2000) > 0;
    };
    ASSERT_TRUE(keepAlive());
    std::vector<std::uint8_t> buffer(65536);
    std::vector<std::uint16_t> types;
    // The blocks a new program gets, and the answer to its keep-alive.
    ASSERT_TRUE(WaitFor([&] {
        const int n = getSonarMessage(&program, buffer.data(), static_cast<int>(buffer.size()));
        if (n > 0) types.push_back(LeRead16(buffer, 4));
        return types.size() >= 3;
    }));
    std::thread stopping([&] { link.reset(); });
    // The stop message has come; the program has not read it yet.
    std::array<std::uint8_t, SonarMessageHeader::Size + 4> waiting{};
    const bool came = WaitFor([&] { return program.Peek(waiting.data(), static_cast<int>(waiting.size())) ==
                                           static_cast<int>(waiting.size()); });
    const bool sentAfter = came && keepAlive();
    stopping.join();
    ASSERT_TRUE(came);
    ASSERT_TRUE(sentAfter);
    keepAlive();  // to a link that has ended: may fail, must not cost the message
    types.clear();
    WaitFor([&] {
        const int n = getSonarMessage(&program, buffer.data(), static_cast<int>(buffer.size()));
        if (n > 0) types.push_back(LeRead16(buffer, 4));
        return n < 0 || !program.IsOpen();
    });
    EXPECT_EQ(types, (std::vector<std::uint16_t>{MessageTypeBathyControl25}));
}


// A peer that holds BathyDataIn while the processing program is away has
// nothing taken: no ping, no text, no result reaches the data hub (so
// nothing is drawn, recorded or served). With the program connected, a
// type it never sends on this link is still refused.
TEST_F(BathyLinkOnLoopback, OnlyTheProcessingProgramsResultsAreTaken)
{
    ASSERT_TRUE(link->Started());
    ASSERT_TRUE(host.Listening());
    ESocket intruder;
    const std::vector<std::vector<std::uint8_t>> hostile = {
        Ping(20), Peer::Message(1500, std::vector<std::uint8_t>(40, 'A')), Peer::Result(0, 0), Peer::Result(1, 0),
        Peer::Message(3060, std::vector<std::uint8_t>(24))};
    ASSERT_TRUE(Connect(intruder, Peer::DataIn));
    for (const auto& m : hostile)
        ASSERT_EQ(putSonarMessage(&intruder, m, 2000), static_cast<int>(m.size()));
    ASSERT_TRUE(WaitFor([&] { return link->RefusedMessages() == hostile.size(); }));
    intruder.Close(true);

    auto peer = std::make_unique<Peer>(host.PeerPorts(), 100);
    ASSERT_TRUE(WaitFor([&] {
        return link->State().IsUp(BathyInterfaceState::Command) && link->State().IsUp(BathyInterfaceState::DataIn);
    }));
    peer->Send(Peer::DataIn, Ping(20));
    peer->Send(Peer::DataIn, Peer::Result(0, 0));
    peer->Send(Peer::DataIn, Peer::Result(1, 0));
    ASSERT_TRUE(WaitFor([&] { return host.Posted().size() == 2; }));
    EXPECT_EQ(link->RefusedMessages(), hostile.size() + 1);
    for (const auto& m : host.Posted())
        EXPECT_EQ(LeRead16(m, 4), 3000);
    EXPECT_EQ(host.statusBytes, 0u);
}

// A client of BathyDataIn from another address than the processing
// program's: it holds the link before the program comes (only its
// keep-alives are answered), and once the program is connected on the
// command link from 127.0.0.1, its next message is refused and the stranger
// dropped; the program's own data-in connection, waiting meanwhile, takes
// its place and its results are posted.
TEST_F(BathyLinkOnLoopback, AClientAtAnotherAddressThanTheProcessingProgramIsDropped)
{
    namespace net = platform::net;
    ASSERT_TRUE(link->Started());
    ASSERT_TRUE(host.Listening());
    LinkLogClear();
    net::SocketHandle stranger = net::OpenTcp();
    ASSERT_NE(stranger, net::InvalidSocket);
    if (net::Bind(stranger, net::Address{0x7F000002u, 0}) != 0) {
        net::Close(stranger);
        GTEST_SKIP() << "127.0.0.2 cannot be bound here";
    }
    ASSERT_TRUE(WaitFor([&] {
        return net::Connect(stranger, net::Address{net::LoopbackIp,
                                                   static_cast<std::uint16_t>(host.PeerPorts()[1])}) == 0;
    }));
    auto send = [&](const std::vector<std::uint8_t>& m) {
        return net::Send(stranger, m.data(), static_cast<int>(m.size())) == static_cast<int>(m.size());
    };
    const std::array<std::uint8_t, 4> counter{7, 0, 0, 0};
    ASSERT_TRUE(send(Peer::Message(41, counter)));
    ASSERT_TRUE(WaitFor([&] { return link->State().IsUp(BathyInterfaceState::DataIn); }));
    EXPECT_EQ(link->State().peer[BathyInterfaceState::DataIn].load(), 0x7F000002u);

    auto peer = std::make_unique<Peer>(host.PeerPorts(), 100);
    ASSERT_TRUE(WaitFor([&] { return link->State().IsUp(BathyInterfaceState::Command); }));
    EXPECT_EQ(link->State().peer[BathyInterfaceState::Command].load(), net::LoopbackIp);
    ASSERT_TRUE(send(Peer::Result(0, 0)));
    ASSERT_TRUE(send(Peer::Result(1, 0)));
    net::SetNonBlocking(stranger, true);
    std::vector<std::uint8_t> scratch(4096);
    EXPECT_TRUE(WaitFor([&] {
        const int n = net::Receive(stranger, scratch.data(), static_cast<int>(scratch.size()));
        return n == 0 || (n < 0 && net::LastError() != net::ErrorWouldBlock);
    })) << "the stranger was never dropped";
    net::Close(stranger);
    EXPECT_GE(LinkLogCount("BathyDataIn client 127.0.0.2 refused, the processing program is at 127.0.0.1"), 1u);
    EXPECT_GE(link->RefusedMessages(), 1u);

    ASSERT_TRUE(WaitFor([&] { return link->State().peer[BathyInterfaceState::DataIn].load() == net::LoopbackIp; }));
    peer->Send(Peer::DataIn, Peer::Result(0, 0));
    peer->Send(Peer::DataIn, Peer::Result(1, 0));
    ASSERT_TRUE(WaitFor([&] { return host.Posted().size() == 2; }));
    for (const auto& m : host.Posted())
        EXPECT_EQ(LeRead32(m, 16 + 8), 0u);
}

// A stop that comes while a message from the processor is half read still
// says goodbye: the read completes and message 25 follows on the same link.
TEST_F(BathyLinkOnLoopback, AStopDuringAHalfReadMessageStillSendsTheStopMessage)
{
    ASSERT_TRUE(link->Started());
    ASSERT_TRUE(host.Listening());

    ESocket peer;
    peer.SetSettingsSource(1);
    peer.SetHandlerType(ESocket::TcpClient);
    peer.SetHostName("127.0.0.1");
    peer.SetPort(host.PeerPorts()[0]);
    std::vector<std::uint16_t> types;
    std::vector<std::uint8_t> buffer(1 << 16);
    auto readAll = [&] {
        for (int n; peer.IsOpen() && (n = getSonarMessage(&peer, buffer.data(), static_cast<int>(buffer.size()))) > 0;)
            types.push_back(LeRead16(buffer, 4));
    };
    const std::array<std::uint8_t, 4> counter{1, 0, 0, 0};
    const auto keepAlive = Peer::Message(41, counter);
    ASSERT_TRUE(WaitFor([&] {
        if (!peer.IsOpen()) peer.Open();
        if (peer.IsOpen() && types.empty()) putSonarMessage(&peer, keepAlive, 1000);
        readAll();
        return std::count(types.begin(), types.end(), 3034) == 1;
    }));

    // The marker and a little of the header; the link is stopped; the rest.
    ASSERT_EQ(peer.Write(keepAlive.data(), 5, 1000), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::thread stopper([&] { link.reset(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(peer.Write(keepAlive.data() + 5, static_cast<int>(keepAlive.size()) - 5, 1000),
              static_cast<int>(keepAlive.size()) - 5);
    stopper.join();
    EXPECT_TRUE(WaitFor([&] {
        readAll();
        return !types.empty() && types.back() == 25;
    }));
}

} // namespace
} // namespace nerivade
