// Who may command the sonar through the topside links, and what a peer can
// make the links do: admission on every link, refused message types, an
// admitted client kept against newcomers, the sonar link never pointed at
// ourselves, and a stop that no peer holds up.

#include "recording/TopsideServer.h"

#include "core/LinkLog.h"
#include "core/LinkStatistics.h"
#include "core/MessageTypes.h"
#include "core/NetworkIO.h"
#include "core/OwnListeners.h"
#include "recording/AuxiliaryLink.h"
#include "recording/TopsideAdmission.h"
#include "recording/TopsideCommandTable.h"
#include "recording/tests/TopsideTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <sys/resource.h>

namespace nerivade {
namespace {

using namespace topsidetest;

constexpr std::uint32_t ClientId = 0x5151;
const char* const ClientKey = "installation key";

struct Served {
    // `table` may change the links' settings before they start.
    explicit Served(int systemType, const std::function<void(NetworkSettings&)>& table = {}) : host(systemType)
    {
        if (table)
            table(host.Table());
        server.SetHost(&host);
        server.Admission().SetClient(ClientId, 1, ClientKey);
        server.StartProcessors();
    }
    ~Served() { server.DeleteProcessors(); }
    FakeHost host;
    TopsideServer server;
};

int CommandPort(const FakeHost& host, int link)
{
    if (link == 0)
        return host.Port(NetworkSettings::TopsideCommand);
    if (link == 1)
        return host.Port(NetworkSettings::SBTopsideCommand);
    return host.Port(NetworkSettings::OMBUTopsideCommand) + 2 * (link - 2);
}

// Answers the challenge; true once the link took the answer. The answer
// itself gets no reply, so a keep-alive asked after it shows that it was
// taken: the link reads its client's messages in turn, and answers no
// question of a client it has not admitted. What a test does next (a
// newcomer knocking, say) then meets an admitted client, not one whose
// answer is still on its way.
bool Admit(Client& client)
{
    const Bytes c = client.Ask(Message(MessageTypeTopsideAdmission, 1));
    if (c.size() != 24)
        return false;
    const auto answer = TopsideAdmission::Answer(static_cast<std::uint32_t>(WordOf(c, 1)), ClientId, ClientKey);
    if (!client.Send(Message(MessageTypeTopsideAdmission, 0,
                             Words({static_cast<std::int32_t>(ClientId), static_cast<std::int32_t>(answer)}))))
        return false;
    const Bytes taken = client.Ask(Message(MessageTypeKeepAlive, 1, Words({3033})));
    return taken.size() == 20 && HeaderOf(taken).messageType == MessageTypeKeepAlive
           && HeaderOf(taken).commandType == CommandTypeReply && WordOf(taken, 0) == 3033;
}

// The status code of a reply of the given type, or -1.
std::int32_t StatusOf(const Bytes& reply, std::uint16_t type)
{
    if (reply.size() != 20 || HeaderOf(reply).commandType != 3 || HeaderOf(reply).messageType != type)
        return -1;
    return WordOf(reply, 0);
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(TopsideAccess, NothingFromAnUnadmittedClientReachesTheSonarOnAnyLink)
{
    // System type 43 admits its clients and serves client links 0 and 1.
    for (int link : {0, 1}) {
        SCOPED_TRACE("client link " + std::to_string(link));
        HubRecorder sonar; // what is handed on to the sonar
        Served s(43);
        s.host.CommandHub()->AddObserver(&sonar);
        Client client(CommandPort(s.host, link));
        ASSERT_TRUE(client.Connect());

        // Ping rate of subsystem 0 (the sub-bottom link's own), pulse power
        // of subsystem 20, and a type nobody knows.
        const Bytes pingRate = Message(128, 0, Words({30000}), link == 1 ? 0 : 20);
        const Bytes power = Message(121, 0, Words({500}), link == 1 ? 0 : 20);
        for (const Bytes& m : {pingRate, power, Message(5000, 0, Words({1}))})
            EXPECT_EQ(StatusOf(client.Ask(m), HeaderOf(m).messageType), TopsideRefused);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(sonar.Count(), 0u);
        EXPECT_EQ(s.host.updates.load(), 0);

        // Admitted, the same command goes through; the made-up one still not.
        ASSERT_TRUE(Admit(client));
        LinkLogClear();
        EXPECT_EQ(StatusOf(client.Ask(Message(5000, 0, Words({1}))), 5000), TopsideRefused);
        EXPECT_EQ(LinkLogCount("message type 5000 refused"), 1u);
        ASSERT_TRUE(client.Send(pingRate));
        if (link == 0) {
            ASSERT_TRUE(WaitFor([&] { return s.host.updates.load() > 0; }));
            EXPECT_EQ(s.host.Slot(1).PingRate, 30.0f);
        } else {
            ASSERT_TRUE(WaitFor([&] { return sonar.Count() == 1; }));
            EXPECT_EQ(HeaderOf(sonar.Messages()[0]).messageType, 128);
        }
        s.host.CommandHub()->RemoveObserver(&sonar);
    }
}

// On a type that admits its clients, the sub-bottom link's data port serves
// nobody until the client is admitted on its command link: what came before
// is dropped, not sent once it is.
TEST(TopsideAccess, AnUnadmittedClientGetsNoDataOnTheSubBottomDataPort)
{
    Served s(43);
    Client data(s.host.Port(NetworkSettings::SBTopsideData));
    ASSERT_TRUE(data.Connect());
    ASSERT_EQ(data.Ask(Message(MessageTypeKeepAlive, 1, Words({1}))).size(), 20u); // the port has taken us
    // The reply is counted just after it is written: wait for it, so that it
    // is not taken for data sent later.
    ASSERT_TRUE(WaitFor([&] { return s.server.State(1).dataStats.messagesOut.load() >= 1; }));
    const std::uint64_t before = s.server.State(1).dataStats.messagesOut.load();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(s.server.PostData(1, Block(Message(80, 0, Words({i}), 0))), 0);
    ASSERT_TRUE(WaitFor([&] { return s.server.DataQueueCount(1) == 0; }));
    EXPECT_EQ(s.server.State(1).dataStats.messagesOut.load(), before);

    Client command(CommandPort(s.host, 1));
    ASSERT_TRUE(command.Connect());
    ASSERT_TRUE(Admit(command));
    ASSERT_TRUE(WaitFor([&] { return s.server.DataAdmitted(1); }));
    ASSERT_EQ(s.server.PostData(1, Block(Message(80, 0, Words({99}), 0))), 0);
    const Bytes first = data.ReceiveType(80);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(WordOf(first, 0), 99);
}

TEST(TopsideAccess, AMadeUpCommandTypeIsRefusedOnEveryLink)
{
    struct Case {
        int systemType;
        int link;
    };
    for (const Case c : {Case{4, 0}, Case{4, 1}, Case{29, 1}, Case{29, 2}, Case{29, 3}, Case{29, 4}}) {
        SCOPED_TRACE("system type " + std::to_string(c.systemType) + ", client link " + std::to_string(c.link));
        HubRecorder sonar;
        Served s(c.systemType);
        s.host.CommandHub()->AddObserver(&sonar);
        Client client(CommandPort(s.host, c.link));
        ASSERT_TRUE(client.Connect());
        LinkLogClear();
        EXPECT_EQ(StatusOf(client.Ask(Message(5000, 0, Words({1}))), 5000), TopsideRefused);
        EXPECT_EQ(StatusOf(client.Ask(Message(19999, 1)), 19999), TopsideRefused);
        EXPECT_EQ(LinkLogCount("refused"), 2u);
        if (c.link >= 1) {
            // A command of the link's protocol still goes through.
            ASSERT_TRUE(client.Send(Message(124, 0, Words({5}))));
            ASSERT_TRUE(WaitFor([&] { return sonar.Count() == 1; }));
            EXPECT_EQ(HeaderOf(sonar.Messages()[0]).messageType, 124);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_LE(sonar.Count(), 1u);
        s.host.CommandHub()->RemoveObserver(&sonar);
    }
}

TEST(TopsideAccess, AnAdmittedClientKeepsTheLinkUntilANewcomerIsAdmitted)
{
    for (int link : {0, 1}) {
        SCOPED_TRACE("client link " + std::to_string(link));
        Served s(43);
        Client first(CommandPort(s.host, link));
        ASSERT_TRUE(first.Connect());
        ASSERT_TRUE(Admit(first));
        ASSERT_EQ(WordOf(first.Ask(Message(41, 1, Words({1}))), 0), 1);

        // The newcomer knocks and even commands; the link is checked for
        // newcomers every 16 empty waits (under a second): let a few pass.
        Client newcomer(CommandPort(s.host, link));
        ASSERT_TRUE(newcomer.Connect());
        EXPECT_EQ(StatusOf(newcomer.Ask(Message(83, 0, Words({1}), 20, 1)), 83), TopsideRefused);
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        EXPECT_EQ(WordOf(first.Ask(Message(41, 1, Words({2}))), 0), 2);
        EXPECT_EQ(WordOf(first.Ask(Message(41, 1, Words({3}))), 0), 3);

        // Admitted itself, the newcomer takes the link over.
        ASSERT_TRUE(Admit(newcomer));
        EXPECT_EQ(WordOf(newcomer.Ask(Message(41, 1, Words({4}))), 0), 4);
        Bytes buffer(64);
        EXPECT_TRUE(WaitFor([&] {
            return getSonarMessage(&first.Socket(), buffer.data(), 64) < 0 || !first.Socket().IsOpen();
        }));
    }
}

// A newcomer that sends its messages a byte at a time, and knocks again
// whenever it goes, never keeps the admitted client waiting: the link reads
// what a newcomer has sent only once a whole message is there. The newcomer
// sends its next byte only once the admitted client has had an answer to a
// question asked after the byte before: a link held up by a part message
// never answers, however fast or slow the machine.
TEST(TopsideAccess, ATricklingNewcomerNeverHoldsUpTheAdmittedClient)
{
    for (int link : {0, 1}) {
        SCOPED_TRACE("client link " + std::to_string(link));
        // A newcomer has the link's message time-out to be admitted in. This
        // one goes at the pace of the admitted client's answers, which a
        // loaded machine can stretch past the usual ten seconds: the time-out
        // is made long enough never to be what ends it.
        Served s(43, [](NetworkSettings& table) {
            for (NetworkSettings::Link l : {NetworkSettings::TopsideCommand, NetworkSettings::SBTopsideCommand})
                table[l].timeout = 600000;
        });
        Client first(CommandPort(s.host, link));
        ASSERT_TRUE(first.Connect());
        ASSERT_TRUE(Admit(first));

        std::atomic<bool> done{false};
        std::atomic<bool> lastByteReady{false};
        std::atomic<bool> firstQuiet{false};
        std::atomic<bool> finished{false};
        std::atomic<int> knocks{0};
        std::atomic<bool> admitted{false};
        std::atomic<int> answers{0};
        // Sends bytes one at a time, each once the admitted client has been
        // answered since the one before; false when that failed.
        const auto trickle = [&](Client& c, const Bytes& m) {
            for (std::uint8_t byte : m) {
                if (done.load() || c.Socket().WriteDirect(&byte, 1) != 1)
                    return false;
                // The question in flight may have been asked before the byte.
                const int after = answers.load() + 2;
                if (!WaitFor([&] { return done.load() || answers.load() >= after; }))
                    return false;
            }
            return true;
        };
        std::thread newcomer([&] {
            struct Finish {
                std::atomic<bool>& flag;
                ~Finish() { flag = true; }
            } finish{finished};
            const Bytes query = Message(MessageTypeTopsideAdmission, 1);
            // Knocks twice: part of an admission query, then gone.
            for (int attempt = 0; attempt < 10 && !done.load() && knocks.load() < 2; ++attempt) {
                Client c(CommandPort(s.host, link));
                if (!c.Connect())
                    continue;
                ++knocks;
                trickle(c, Bytes(query.begin(), query.begin() + 9));
                c.Close();
            }
            // Then a whole admission, a byte at a time, and it takes over.
            Client c(CommandPort(s.host, link));
            if (done.load() || !c.Connect() || !trickle(c, query))
                return;
            const Bytes challenge = c.Receive();
            if (challenge.size() != 24)
                return;
            const auto key =
                TopsideAdmission::Answer(static_cast<std::uint32_t>(WordOf(challenge, 1)), ClientId, ClientKey);
            const Bytes answer = Message(MessageTypeTopsideAdmission, 0,
                                         Words({static_cast<std::int32_t>(ClientId), static_cast<std::int32_t>(key)}));
            if (!trickle(c, Bytes(answer.begin(), answer.end() - 1)))
                return;
            // The last byte admits it: the admitted client stops asking first.
            lastByteReady = true;
            while (!done.load() && !firstQuiet.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (done.load() || c.Socket().WriteDirect(&answer.back(), 1) != 1)
                return;
            admitted = WordOf(c.Ask(Message(41, 1, Words({7}))), 0) == 7;
        });

        // The admitted client asks all the while and is answered each time.
        int asked = 0;
        bool answered = true;
        while (answered && !lastByteReady.load() && !finished.load()) {
            ++asked;
            answered = WordOf(first.Ask(Message(41, 1, Words({asked}))), 0) == asked;
            if (answered)
                ++answers;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(answered) << "question " << asked << " was not answered while a newcomer trickled";
        firstQuiet = true;
        done = !answered;
        newcomer.join();
        EXPECT_EQ(knocks.load(), 2);
        EXPECT_TRUE(admitted.load()) << "a newcomer that trickles its admission is admitted all the same";
    }
}

TEST(TopsideAccess, TheSonarLinkNeverConnectsToOurOwnServer)
{
    Served s(4);
    const int ownPort = s.host.Port(NetworkSettings::SBTopsideCommand);
    ASSERT_TRUE(WaitFor([&] { return OwnListenerAt(platform::net::Address{platform::net::LoopbackIp,
                                                                           static_cast<std::uint16_t>(ownPort)}); }));
    LinkLogClear();

    // The sonar configured on our own sub-bottom command port, no sonar anywhere.
    LinkEndpoint endpoint;
    endpoint.hostName = "127.0.0.1";
    endpoint.port = ownPort;
    endpoint.sendBufferSize = 2000;
    endpoint.receiveBufferSize = 4000;
    endpoint.noDelay = true;
    auto sonarLink = std::make_unique<NetworkIO>(0, false, endpoint, s.host.CommandHub(), 1);
    sonarLink->Start(s.host.CommandHub());
    // An auxiliary client link the same.
    std::atomic<bool> stop{false};
    AuxiliaryLink aux(endpoint, 0, ESocket::TcpClient, {}, stop);
    aux.Socket().Open();
    EXPECT_FALSE(aux.Socket().IsOpen());

    // The processor idles meanwhile: the command hub carries nothing round,
    // the links wait (a busy loop would take the whole window).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double before = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    const double used = CpuSeconds() - before;
    EXPECT_LT(used, 1.0) << "CPU seconds in a 2 s window";

    EXPECT_EQ(LinkStatisticsSlot(0).connectionCounter.load() & 1, 0) << "the status would show NET: ON";
    EXPECT_EQ(LinkLogCount(OwnPortText), 2u); // once per link
    EXPECT_EQ(s.server.State(1).commandConnected.load(), 0);
    EXPECT_EQ(s.server.State(1).commandStats.connections, 0u);
    sonarLink.reset();
}

TEST(TopsideAccess, StopReturnsWhileClientsTrickle)
{
    auto s = std::make_unique<Served>(4);
    // One client announces a message larger than the command link reads
    // whole, one a message the data link reads whole; both send a byte now
    // and then, never finishing.
    Client command(s->host.Port(NetworkSettings::TopsideCommand));
    Client data(s->host.Port(NetworkSettings::SBTopsideData));
    ASSERT_TRUE(command.Connect());
    ASSERT_TRUE(data.Connect());
    std::atomic<bool> done{false};
    std::atomic<int> trickled{0};
    // Until the stop has returned or been waited for in vain (at most 60 s).
    auto trickle = [&done, &trickled](Client& client, std::uint32_t payload) {
        Bytes header = Message(1500, 0);
        LeWrite32(header, 12, payload);
        client.Send(header);
        const std::uint8_t byte = 0x11;
        for (int i = 0; i < 600 && !done.load(); ++i) {
            if (client.Socket().WriteDirect(&byte, 1) == 1)
                ++trickled;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    std::thread t1(trickle, std::ref(command), 100000u);
    std::thread t2(trickle, std::ref(data), 1500u);
    // Both clients are part-way through their messages.
    EXPECT_TRUE(WaitFor([&] { return trickled.load() >= 4; }));

    auto stopped = std::async(std::launch::async, [&] { s.reset(); });
    const bool inTime = stopped.wait_for(platform::testing::kEventBound) == std::future_status::ready;
    done = true;
    t1.join();
    t2.join();
    stopped.wait();
    EXPECT_TRUE(inTime) << "stop waited for the clients";
}

} // namespace
} // namespace nerivade
