// The target logger's links on loopback: the coverage server against a
// stand-in mapper (keep-alive answers, open requests, summaries in order,
// a full output queue), a topside link against a stand-in topside, and the
// topside supervision rule.

#include "contactbook/TargetLinks.h"
#include "contactbook/tests/ContactbookTestSupport.h"
#include "core/LinkLog.h"
#include "core/MessageQueue.h"
#include "core/NetworkSettings.h"
#include "core/SettingsSection.h"
#include "recording/tests/TopsideTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace contactbook {
namespace {

using namespace nerivade::topsidetest;
using nerivade::MessageQueue;

class Links : public ::testing::Test {
protected:
    void SetUp() override
    {
        nerivade::NetworkSettings::SetListenAddress("127.0.0.1");
        const std::vector<int> ports = platform::testing::UnusedPorts(3);
        coveragePort_ = ports[0];
        topsidePort_ = ports[1];
        secondPort_ = ports[2];
        std::ofstream(dir_.Path() / "target.ini") << "[MAIN]\nPort=" << topsidePort_ << "\nPort2=" << secondPort_
                                                  << "\n[COVERAGE]\nPort=" << coveragePort_ << "\n";
        nerivade::SettingsSetProfileFile((dir_.Path() / "target.ini").string());
        links_.SetInbound(inbound_);
    }
    void TearDown() override
    {
        links_.TopsideTargetLinksStop();
        links_.TargetCoverageServerStop();
        while (auto* e = nerivade::MessageQueuePeek(inbound_)) {
            nerivade::SonarMessageFree(static_cast<nerivade::SonarMessage*>(e->data));
            nerivade::MessageQueuePop(inbound_, 0);
        }
        nerivade::MessageQueueFree(inbound_);
        nerivade::SettingsSetProfileFile("./Defaults.ini");
    }
    // The types that reached the inbound queue; blocks freed.
    std::vector<int> Inbound()
    {
        std::vector<int> types;
        while (auto* e = nerivade::MessageQueuePeek(inbound_)) {
            types.push_back(e->source);
            nerivade::SonarMessageFree(static_cast<nerivade::SonarMessage*>(e->data));
            nerivade::MessageQueuePop(inbound_, 0);
        }
        return types;
    }

    test::TempFolder dir_{"links"};
    int coveragePort_ = 0;
    int topsidePort_ = 0;
    int secondPort_ = 0;
    MessageQueue* inbound_ = nerivade::MessageQueueCreate(1, 1024);
    TargetLinks links_;
};

TEST_F(Links, CoverageServerAnswersKeepAlivesPassesRequestsAndSendsSummariesInOrder)
{
    // Summaries posted before the mapper connects wait for it.
    ASSERT_EQ(links_.TargetCoverageServerStart(), 0);
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(links_.TargetCoverageServerPost(Block(Message(1263, 2, Words({i})))), 0);
    Client mapper(coveragePort_);
    ASSERT_TRUE(mapper.Connect());
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(WordOf(mapper.ReceiveType(1263), 0), i);

    const Bytes answer = mapper.Ask(Message(41, 1, Words({57})));
    ASSERT_EQ(answer.size(), 20u);
    const auto h = HeaderOf(answer);
    EXPECT_EQ(h.messageType, 41);
    EXPECT_EQ(h.commandType, 2);
    EXPECT_EQ(h.clientLink, 1);
    EXPECT_EQ(h.protocolVersion, 13);
    EXPECT_EQ(h.sequence, 0);
    EXPECT_EQ(h.reserved, 0);
    EXPECT_EQ(WordOf(answer, 0), 57);

    ASSERT_TRUE(mapper.Send(Message(1264, 0, Bytes(680))));
    std::vector<int> types;
    ASSERT_TRUE(WaitFor([&] {
        for (int t : Inbound())
            types.push_back(t);
        return !types.empty();
    }));
    EXPECT_EQ(types, std::vector<int>{1264});

    // The mapper goes and comes back: the server takes the new client.
    mapper.Close();
    ASSERT_TRUE(WaitFor([&] { return links_.Coverage().stats.disconnections.load() >= 1; }));
    Client again(coveragePort_);
    ASSERT_TRUE(again.Connect());
    ASSERT_EQ(links_.TargetCoverageServerPost(Block(Message(1263, 2, Words({4})))), 0);
    EXPECT_EQ(WordOf(again.ReceiveType(1263), 0), 4);
    EXPECT_GE(links_.Coverage().stats.messagesOut.load(), 4u);

    // Refusals free the block.
    EXPECT_EQ(links_.TargetCoverageServerPost(nullptr), -1);
    EXPECT_EQ(links_.TargetCoverageServerPost(nerivade::SonarMessageAllocate(20)), -1);
    links_.TargetCoverageServerStop();
    EXPECT_EQ(links_.TargetCoverageServerPost(Block(Message(1263, 2, Words({5})))), -1);
}

TEST_F(Links, TheOutputQueueHoldsSixtyFourAndStopEndsAFailingSend)
{
    // Not started: the queue does not exist yet.
    EXPECT_EQ(links_.TargetCoverageServerPost(Block(Message(1263, 2, Words({0})))), -1);
    ASSERT_EQ(links_.TargetCoverageServerStart(), 0);
    // No mapper: the thread keeps trying the head summary while more wait.
    int queued = 0;
    for (int i = 0; i < 70; ++i)
        queued += links_.TargetCoverageServerPost(Block(Message(1263, 2, Words({i})))) == 0 ? 1 : 0;
    EXPECT_GE(queued, 64);
    EXPECT_LE(queued, 65);  // the head may already be out of the ring, in the sender's hands
    links_.TargetCoverageServerStop();  // joins although the send keeps failing
}

TEST_F(Links, TopsideLinkConnectsSendsKeepAliveAndHandsOnEveryMessage)
{
    Client topside(topsidePort_, nerivade::ESocket::TcpServer);
    ASSERT_TRUE(topside.Listen());
    ASSERT_EQ(links_.TopsideTargetLinksStart(), 0);
    const Bytes hello = topside.Receive();
    ASSERT_EQ(hello.size(), 20u);
    EXPECT_EQ(HeaderOf(hello).messageType, 41);
    EXPECT_EQ(HeaderOf(hello).commandType, 1);
    EXPECT_EQ(HeaderOf(hello).clientLink, 0);
    EXPECT_EQ(WordOf(hello, 0), 0);
    ASSERT_TRUE(topside.Send(Message(1261, 2, Bytes(1392))));
    ASSERT_TRUE(topside.Send(Message(80, 0, Bytes(248))));
    ASSERT_TRUE(topside.Send(Message(1262, 2, Words({1}))));
    std::vector<int> types;
    ASSERT_TRUE(WaitFor([&] {
        for (int t : Inbound())
            types.push_back(t);
        return types.size() >= 3;
    }));
    EXPECT_EQ(types, (std::vector<int>{1261, 80, 1262}));
    EXPECT_TRUE(links_.TopsideConnected(0) || links_.TopsideConnected(1));
    links_.TopsideTargetLinksStop();
}

// A snippet larger than the inbound queue, sent in one burst while the dialog
// has not yet taken anything: the link holds the rest back until there is
// room, and every message arrives, in order.
TEST_F(Links, ASnippetLargerThanTheInboundQueueArrivesWhole)
{
    Client topside(topsidePort_, nerivade::ESocket::TcpServer);
    ASSERT_TRUE(topside.Listen());
    ASSERT_EQ(links_.TopsideTargetLinksStart(), 0);
    ASSERT_EQ(topside.Receive().size(), 20u);  // the link's first keep-alive
    constexpr int kLines = 1200;
    ASSERT_TRUE(topside.Send(Message(1261, 2, Bytes(1392))));
    for (int i = 0; i < kLines; ++i)
        ASSERT_TRUE(topside.Send(Message(80, 0, Words({i}))));
    ASSERT_TRUE(topside.Send(Message(1262, 2, Words({kLines}))));

    // The link has read one message more than the queue holds before the
    // dialog's first drain.
    ASSERT_TRUE(WaitFor([&] { return links_.TopsideStats(0).messagesIn.load() > 1024; }));
    std::vector<int> types;
    std::vector<int> lines;
    ASSERT_TRUE(WaitFor([&] {
        while (auto* e = nerivade::MessageQueuePeek(inbound_)) {
            auto* block = static_cast<nerivade::SonarMessage*>(e->data);
            types.push_back(e->source);
            if (e->source == 80) {
                const auto bytes = nerivade::SonarMessageBytes(block);
                lines.push_back(WordOf(Bytes(bytes.begin(), bytes.end()), 0));
            }
            nerivade::SonarMessageFree(block);
            nerivade::MessageQueuePop(inbound_, 0);
        }
        return types.size() >= kLines + 2u;
    })) << types.size() << " messages arrived";
    EXPECT_EQ(types.front(), 1261);
    EXPECT_EQ(types.back(), 1262);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(lines[static_cast<std::size_t>(i)], i);
    links_.TopsideTargetLinksStop();
}

// A link waiting for room in a full queue still ends on stop.
TEST_F(Links, StopEndsALinkWaitingForRoomInTheQueue)
{
    Client topside(topsidePort_, nerivade::ESocket::TcpServer);
    ASSERT_TRUE(topside.Listen());
    ASSERT_EQ(links_.TopsideTargetLinksStart(), 0);
    ASSERT_EQ(topside.Receive().size(), 20u);
    for (int i = 0; i < 1100; ++i)
        ASSERT_TRUE(topside.Send(Message(80, 0, Words({i}))));
    ASSERT_TRUE(WaitFor([&] { return links_.TopsideStats(0).messagesIn.load() > 1024; }));
    links_.TopsideTargetLinksStop();  // joins
    EXPECT_EQ(Inbound().size(), 1024u);
}

// Each link on its own moved port holds one connection; a second link set
// to the first one's port is reported and not opened.
TEST_F(Links, TheTwoTopsideLinksTakeTheirOwnPorts)
{
    Client first(topsidePort_, nerivade::ESocket::TcpServer);
    Client second(secondPort_, nerivade::ESocket::TcpServer);
    ASSERT_TRUE(first.Listen());
    ASSERT_TRUE(second.Listen());
    ASSERT_EQ(links_.TopsideTargetLinksStart(), 0);
    EXPECT_EQ(HeaderOf(first.Receive()).messageType, 41);
    EXPECT_EQ(HeaderOf(second.Receive()).messageType, 41);
    ASSERT_TRUE(first.Send(Message(1262, 2, Words({1}))));
    ASSERT_TRUE(second.Send(Message(1262, 2, Words({2}))));
    std::vector<int> types;
    ASSERT_TRUE(WaitFor([&] {
        for (int t : Inbound())
            types.push_back(t);
        return types.size() >= 2;
    }));
    EXPECT_EQ(links_.TopsideStats(0).connections.load(), 1u);
    EXPECT_EQ(links_.TopsideStats(1).connections.load(), 1u);
    EXPECT_EQ(links_.TopsideStats(0).disconnections.load(), 0u);
    EXPECT_EQ(links_.TopsideStats(1).disconnections.load(), 0u);
    links_.TopsideTargetLinksStop();

    std::ofstream(dir_.Path() / "target.ini") << "[MAIN]\nPort=" << topsidePort_ << "\nPort2=" << topsidePort_ << "\n";
    nerivade::LinkLogClear();
    ASSERT_EQ(links_.TopsideTargetLinksStart(), 0);
    ASSERT_TRUE(WaitFor([] { return nerivade::LinkLogCount("link 2 not opened") == 1; }));
    links_.TopsideTargetLinksStop();
}

// A topside that sends nothing but garbage is dropped, not read a byte at a
// time for ever.
TEST_F(Links, ATopsideSendingGarbageIsDropped)
{
    Client topside(topsidePort_, nerivade::ESocket::TcpServer);
    ASSERT_TRUE(topside.Listen());
    nerivade::LinkLogClear();
    ASSERT_EQ(links_.TopsideTargetLinksStart(), 0);
    ASSERT_EQ(topside.Receive().size(), 20u);
    const Bytes garbage(256 * 1024, 0x33);
    ASSERT_TRUE(WaitFor([&] {
        topside.Socket().Write(garbage.data(), static_cast<int>(garbage.size()), 100);
        return links_.TopsideStats(0).disconnections.load() >= 1;
    }));
    EXPECT_GE(nerivade::LinkLogCount("bytes without a message; connection dropped"), 1u);
    links_.TopsideTargetLinksStop();
}

TEST(TopsideLinkSupervisor, ChecksProbesAndReopensByIdleTime)
{
    using A = TopsideLinkSupervisor::Action;
    TopsideLinkSupervisor s;
    s.Start(100000);
    EXPECT_EQ(s.Pass(100500, true), A::None);
    // 1 to 7 s: a link check every 21st idle pass (the count starts at -10).
    int checks = 0;
    for (int i = 0; i < 40; ++i)
        checks += s.Pass(102000, true) == A::CheckLink ? 1 : 0;
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(s.Pass(108000, true), A::SendKeepAlive);
    s.SetOutstanding(true);
    EXPECT_EQ(s.Pass(109000, true), A::None);
    EXPECT_EQ(s.Pass(110500, true), A::ReopenUnanswered);
    s.SetOutstanding(false);
    EXPECT_EQ(s.Pass(110500, true), A::CheckThenKeepAlive);
    // A time set ahead holds the supervision off, then restarts it.
    s.HoldOff(110500, 30000);
    EXPECT_EQ(s.Pass(111000, true), A::None);
    EXPECT_EQ(s.Pass(111000, true), A::None);
    // Not connected: a full reconnect after a minute.
    s.Start(200000);
    EXPECT_EQ(s.Pass(250000, false), A::None);
    EXPECT_EQ(s.Pass(260001, false), A::ReconnectIdle);
    // Traffic clears the probe.
    s.SetOutstanding(true);
    s.Traffic(300000);
    EXPECT_FALSE(s.Outstanding());
}

} // namespace
} // namespace contactbook
