/*
 * Runs the auxiliary links against real sockets, with a test client at the far end and WaitFor
 * polling for what the link's thread does. The bare AuxiliaryLink is driven through its own queue
 * and stop flag, while the other links take a FakeHost before Start, then messages through Post,
 * and are ended with Stop. The coverage tests redirect the window registry to a temporary folder.
 * The diagnostic test turns the roles round, with the peer listening and the link connecting, and
 * moves time by a test clock.
 */
#include "recording/AuxiliaryLink.h"
#include "recording/CoverageMapperLink.h"
#include "recording/DiagInterfaceLink.h"
#include "recording/TargetOutputLink.h"

#include "core/LinkEndpoint.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "platform/clock/Clock.h"
#include "platform/process/WindowTitleRegistry.h"
#include "recording/tests/TopsideTestSupport.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>

namespace nerivade {
namespace {

using namespace topsidetest;

// A listening link of its own on a free port, with its queue.
struct LoneLink {
    LoneLink() : queue(MessageQueueCreate(1, 8)), link(Endpoint(), 0, ESocket::TcpServer, {}, stop) {}
    // Runs before the members are destroyed, so the link still exists while the queue is drained
    // and freed. A thread still using either one must have ended by then.
    ~LoneLink()
    {
        AuxiliaryQueueDrain(queue);
        MessageQueueFree(queue);
    }
    static LinkEndpoint Endpoint()
    {
        LinkEndpoint e;
        e.hostName = "127.0.0.1";
        e.port = UnusedPort();
        return e;
    }
    // Declared ahead of link, which is given it in the constructor; it is therefore built first
    // and destroyed last.
    std::atomic<bool> stop{false};
    MessageQueue* queue;
    AuxiliaryLink link;
};

// The link's wait ends on a put or on the stop, whatever its time-out.
TEST(AuxiliaryLink, APutOrTheStopWakesALinkAsleepOnItsSockets)
{
    LoneLink lone;
    ASSERT_TRUE(lone.link.Wakeable());
    lone.link.Socket().Open();
    ASSERT_TRUE(lone.link.Socket().IsListening());
    // Declared after lone, so it goes out of scope before the queue it refers to is freed.
    const AuxiliaryLink::PutWakes putWakes(lone.link, lone.queue);
    constexpr int Hour = 3'600'000;
    // Nothing is queued and stop is clear, so a short wait has to run out.
    EXPECT_EQ(lone.link.WaitForWork(lone.queue, 10), ESocket::WaitTimedOut);

    struct Case {
        const char* what;
        std::function<void()> wake;
        int result;
    } cases[] = {
        {"a put", [&] { ASSERT_EQ(AuxiliaryQueuePostRaw(lone.queue, Bytes{1, 2}), 0); }, ESocket::WaitWoken},
        {"the stop", [&] { lone.stop = true; AuxiliaryLink::WakeWaiters(); }, ESocket::WaitWoken},
    };
    for (const Case& c : cases) {
        auto waiting = std::async(std::launch::async, [&] { return lone.link.WaitForWork(lone.queue, Hour); });
        // Nothing checks that the other thread is already asleep, so the wake may come just before
        // the wait begins or during it; the wait must end in both orders.
        c.wake();
        // A zero wait_for just polls the future, which leaves the time limit to WaitFor.
        const bool ended = WaitFor([&] { return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        // Both get() and the destructor of a std::async future block until the thread ends, so a
        // wait still asleep would hold the test for the full hour.
        if (!ended) {
            lone.stop = true; // lets the wait go before the test fails
            AuxiliaryLink::WakeWaiters();
        }
        EXPECT_TRUE(ended) << c.what;
        EXPECT_EQ(waiting.get(), c.result) << c.what;
    }
    // What is queued is found at once on the next wait.
    lone.stop = false;
    // The message put in the first case was never taken off the queue, so this wait ends at once
    // without a new put.
    EXPECT_EQ(lone.link.WaitForWork(lone.queue, Hour), ESocket::WaitWoken);
}

// A loop whose own duty asks for passes keeps coming round with nothing to
// send and no client; a put still reaches a client at once.
TEST(AuxiliaryLink, ALoopWithADutyOfItsOwnComesRoundWhenNothingArrives)
{
    LoneLink lone;
    std::atomic<int> passes{0};
    std::atomic<bool> duty{true};
    AuxiliaryLink::LoopOptions options;
    // Called from the loop's thread while the test reads and changes the same values, hence the
    // atomics. A pass returns 0 while it has a duty and -1 once it has none.
    options.eachPass = [&] {
        ++passes;
        return duty.load() ? 0 : -1;
    };
    std::thread loop([&] { lone.link.RunQueueLoop(lone.queue, options); });
    EXPECT_TRUE(WaitFor([&] { return passes.load() >= 5; }));

    duty = false;
    Client client(lone.link.Socket().GetPort());
    ASSERT_TRUE(client.Connect());
    // The reply with word 4 shows that the loop has taken the client in, so the message queued
    // next has a receiver.
    EXPECT_EQ(WordOf(client.Ask(Message(41, 1, Words({4}))), 0), 4);
    ASSERT_EQ(AuxiliaryQueuePostRaw(lone.queue, Message(1500, 0, Words({7}))), 0);
    EXPECT_EQ(WordOf(client.Receive(), 0), 7);

    // The flag is set before the wake; the other way round, the loop could look, find no stop and
    // go back to sleep.
    lone.stop = true;
    AuxiliaryLink::WakeWaiters();
    loop.join();
}

TEST(TargetOutputLink, TargetsWaitForTheLoggerAndArriveInOrder)
{
    FakeHost host(16);
    TargetOutputLink link;
    link.SetHost(&host);
    link.Start();
    EXPECT_EQ(link.Post(Block(Message(MessageTypeTargetStart, 0, Words({0})))), 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(link.Post(Block(Message(1500, 0, Words({i})))), 0);
    EXPECT_EQ(link.Post(Block(Message(MessageTypeTargetEnd, 0, Words({4})))), 0);
    EXPECT_EQ(link.Post(SonarMessageAllocate(20)), -1); // no marker word
    EXPECT_EQ(link.Post(nullptr), -1);

    Client logger(host.Port(NetworkSettings::TargetData));
    ASSERT_TRUE(logger.Connect());
    // The start marker carries 0, the targets 1 to 3 and the end marker 4, so the words show both
    // that nothing posted before the connection was lost and that the order held.
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(WordOf(logger.Receive(), 0), i);
    Bytes r = logger.Ask(Message(41, 1, Words({9})));
    EXPECT_EQ(HeaderOf(r).messageType, 41);
    EXPECT_EQ(WordOf(r, 0), 9);
    EXPECT_EQ(link.State().connected.load(), 1);
    // Five queued messages plus the reply to the 41 make six; the two refused posts are not
    // counted.
    EXPECT_EQ(link.State().stats.messagesOut.load(), 6u);
    link.Stop();
    EXPECT_EQ(link.Post(Block(Message(1500, 0))), -1);
}

// Gives each test an empty window registry of its own, so a mapper window registered elsewhere
// cannot change whether the link starts one.
class CoverageMapperLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = platform::testing::MakeUniqueFolder("coverage-registry");
        ::setenv("NERIVADE_WINDOW_REGISTRY", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        // The registry is switched over before the folder is deleted, so that it is not left
        // working on a removed path.
        platform::testing::UseProcessWindowRegistry();
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
};

TEST_F(CoverageMapperLinkTest, MapperStartedOnlyWhenWantedAndMissing)
{
    struct Case {
        const char* what;
        int systemType;
        int mapping;
        bool windowShown;
        int starts;
    } cases[] = {
        {"switched off", 16, 0, false, 0},
        {"window present", 16, 1, true, 0},
        {"missing", 16, 1, false, 1},
        {"no link on this system type", 17, 1, false, 0},
    };
    for (const Case& c : cases) {
        FakeHost host(c.systemType);
        host.General().CoverageMapping = c.mapping;
        // Declared outside the if so that a registered window stays present until the case ends.
        platform::process::WindowTitleRegistry::Entry window;
        if (c.windowShown)
            window = platform::process::WindowTitleRegistry::Register(CoverageMapperLink::MapperWindowTitle);
        // Declared before the link, whose launcher holds a reference to it, so the count outlives
        // the link.
        std::atomic<int> starts{0};
        CoverageMapperLink link;
        link.SetHost(&host);
        link.SetLauncher([&](const std::string& name) {
            EXPECT_EQ(name, "NerivadeCoverageMapper.exe");
            ++starts;
            // Reports a successful start although no window ever appears, so the link goes on
            // finding the mapper missing and has to remember that it already started one.
            return true;
        });
        link.Start();
        // A case that expects no start has nothing to wait for; it relies on the sleep below to
        // give a wrong start time to show.
        if (c.starts > 0) {
            EXPECT_TRUE(WaitFor([&] { return starts.load() >= c.starts; })) << c.what;
        }
        // A mapper still coming up is not started again on the next passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(starts.load(), c.starts) << c.what;
        EXPECT_EQ(link.Post(Block(Message(MessageTypeCoverageRecord, 0, Words({1})))), -1) << c.what;
        link.Stop();
    }
}

TEST_F(CoverageMapperLinkTest, RecordsFlowOnlyWhileAMapperIsConnected)
{
    FakeHost host(16);
    CoverageMapperLink link;
    link.SetHost(&host);
    link.Start();
    EXPECT_EQ(link.Post(Block(Message(MessageTypeCoverageRecord, 0, Words({1})))), -1);
    Client mapper(host.Port(NetworkSettings::CoverageMap));
    ASSERT_TRUE(mapper.Connect());
    EXPECT_EQ(WordOf(mapper.Ask(Message(41, 1, Words({3}))), 0), 3);
    // Post returns -1 until the link counts the mapper as connected, so that state is awaited
    // before the next record.
    ASSERT_TRUE(WaitFor([&] { return link.State().connected.load() == 1; }));
    EXPECT_EQ(link.Post(Block(Message(MessageTypeCoverageRecord, 0, Words({2})))), 0);
    Bytes r = mapper.Receive();
    EXPECT_EQ(HeaderOf(r).messageType, MessageTypeCoverageRecord);
    // The word is 2, not 1: the record refused before the connection was dropped and not kept for
    // later.
    EXPECT_EQ(WordOf(r, 0), 2);
    link.Stop();
}

TEST(DiagInterfaceLink, SettersValidate)
{
    DiagInterfaceLink link;
    EXPECT_EQ(link.FishPower(), 1);
    EXPECT_EQ(link.TriggerPolarity(), -1);
    struct Case {
        bool power;
        int value;
        int result;
    } cases[] = {{true, 2, 1}, {true, 0, 0}, {true, -1, 1}, {false, -1, 0}, {false, 2, 1}, {false, 1, 0}, {false, -2, 1}};
    int accepted = 0;
    // Setters return 0 when they accept and 1 when they refuse. Fish power accepts 0 here but not
    // 2 or -1; polarity accepts -1 and 1 but not 2 or -2.
    for (const Case& c : cases) {
        EXPECT_EQ(c.power ? link.SetFishPower(c.value) : link.SetTriggerPolarity(c.value), c.result) << c.value;
        accepted += c.result == 0;
    }
    // A refused value leaves the last accepted one in place: polarity stays 1 after the attempt
    // with -2.
    EXPECT_EQ(link.FishPower(), 0);
    EXPECT_EQ(link.TriggerPolarity(), 1);
    // Three calls were accepted. Setting polarity to -1 counts too, although it was -1 already.
    EXPECT_EQ(link.GetChangeCount(), accepted);

    FakeHost host(16);
    host.General().RemoteDiagnostic = 1;
    // With this port set, Start leaves the link stopped even though remote diagnostics are
    // switched on.
    host.General().PallantPort = 3;
    link.SetHost(&host);
    link.Start();
    EXPECT_FALSE(link.IsRunning());
}

TEST(DiagInterfaceLink, PollsTheProcessorAndReconnectsWhenItFallsSilent)
{
    platform::clock::ScopedTestClock clock;
    FakeHost host(16);
    host.General().RemoteDiagnostic = 1;
    Client peer(host.Port(NetworkSettings::DiagnosticIO), ESocket::TcpServer);
    DiagInterfaceLink link;
    link.SetHost(&host);
    // Set before Start, so the value has to be kept and sent once the processor is connected.
    ASSERT_EQ(link.SetFishPower(0), 0);
    // The next message the processor gets, across its reconnects (a dropped
    // connection ends a receive early), within one bound for them all.
    auto next = [&] {
        // Measured on the real steady clock, because the test clock moves just when the test
        // advances it and could not bound a blocking receive.
        const auto until = std::chrono::steady_clock::now() + platform::testing::kEventBound;
        for (int i = 0; i < 10; ++i) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            Bytes m = peer.Receive(left);
            if (!m.empty())
                return m;
        }
        return Bytes{};
    };
    // A failed ASSERT_ leaves this lambda but not the test, so later steps still run. Status
    // requests are checked by size, a bare 16-byte header, and the value passed for them is
    // ignored.
    auto expect = [&](std::uint16_t type, std::uint8_t sequence, std::int32_t value, const char* what) {
        Bytes m = next();
        ASSERT_FALSE(m.empty()) << what;
        EXPECT_EQ(HeaderOf(m).messageType, type) << what;
        EXPECT_EQ(HeaderOf(m).sequence, sequence) << what;
        if (type != MessageTypeDiagnosticStatus) {
            EXPECT_EQ(WordOf(m, 0), value) << what;
        } else {
            EXPECT_EQ(m.size(), 16u) << what;
        }
    };
    peer.Socket().Open(); // listening before the link connects
    link.Start();
    ASSERT_TRUE(link.IsRunning());
    expect(MessageTypeDiagnosticStatus, 0, 0, "first request");
    clock.AdvanceMs(2100);
    expect(MessageTypeDiagnosticStatus, 1, 0, "request after silence");
    // Settings are numbered apart from status requests: the requests so far were 0 and 1, while
    // the settings run 1, 2 and then 3 for the later polarity change.
    expect(MessageTypeDiagnosticSettings1, 1, 0, "fish power once connected");
    expect(MessageTypeDiagnosticSettings2, 2, -1, "trigger polarity once connected");

    Bytes block(64);
    for (int i = 0; i < 64; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    ASSERT_TRUE(peer.Send(Message(MessageTypeDiagnosticStatus, 2, block)));
    std::uint8_t status[64] = {};
    // The buffer starts at zero and the block's last byte is 64, so seeing 64 there means the
    // block has arrived.
    ASSERT_TRUE(WaitFor([&] {
        link.GetStatus(status);
        return status[63] == 64;
    }));
    EXPECT_EQ(Bytes(status, status + 64), block);

    ASSERT_EQ(link.SetTriggerPolarity(1), 0);
    expect(MessageTypeDiagnosticSettings2, 3, 1, "changed polarity alone");
    clock.AdvanceMs(2100);
    expect(MessageTypeDiagnosticStatus, 2, 0, "request left unanswered");

    // A minute without an answer: the processor counts as lost.
    clock.AdvanceMs(61000);
    // The last status byte falls back to 0 once the link gives the processor up. Waiting for that
    // makes the next clock step count towards the new connection and not the old one.
    ASSERT_TRUE(WaitFor([&] {
        link.GetStatus(status);
        return status[63] == 0;
    }));
    clock.AdvanceMs(2100);
    // Both counters have restarted: the request is 1 after a 2, and the settings are 1 and 2 after
    // a 3.
    expect(MessageTypeDiagnosticStatus, 1, 0, "first request after the reconnect");
    expect(MessageTypeDiagnosticSettings1, 1, 0, "fish power again");
    // The resent polarity is the changed value 1, not the initial -1.
    expect(MessageTypeDiagnosticSettings2, 2, 1, "polarity again");
    // A lower bound, since connections may also have been dropped earlier in the test.
    EXPECT_GE(link.State().stats.disconnections.load(), 1u);
    link.Stop();
}

} // namespace
} // namespace nerivade
