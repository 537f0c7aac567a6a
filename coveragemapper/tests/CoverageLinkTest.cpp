// The mapper's links against the topside's real coverage link and a loopback
// target logger: what reaches the inbound queue, keep-alives, reconnects,
// open requests, and the supervision rule on the test clock.

#include "coveragemapper/CoverageLinkTable.h"

#include "core/LinkLog.h"
#include "core/MessageQueue.h"
#include "core/SettingsSection.h"
#include "core/MessageTypes.h"
#include "coveragemapper/CoverageChart.h"
#include "coveragemapper/tests/CoverageTestSupport.h"
#include "platform/clock/Clock.h"
#include "recording/CoverageMapperLink.h"
#include "recording/tests/TopsideTestSupport.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace coveragemapper {
namespace {

using namespace nerivade::topsidetest;
using nerivade::MessageQueue;
using nerivade::NetworkSettings;
using test::MakeRecord;
using test::RecordSpec;

// Owns the queue the links write to, together with the blocks still waiting in it. Declare it
// before the CoverageLinkTable: locals are destroyed in reverse order, so the queue then outlives
// the table that holds its pointer.
struct Inbound {
    MessageQueue* queue = nerivade::MessageQueueCreate(1, 200);
    ~Inbound()
    {
        DrainInbound(queue);
        nerivade::MessageQueueFree(queue);
    }
    // Every entry waiting, as (type, byte count); blocks freed.
    std::vector<std::pair<int, int>> Take(std::vector<CoverageRecordBytes>* records = nullptr)
    {
        std::vector<std::pair<int, int>> out;
        // The entry stays on the queue while its data is read and freed, and is popped last. A
        // record is copied out first, because FreeInboundBlock gives back the block it lies in.
        while (nerivade::MessageQueueEntry* e = nerivade::MessageQueuePeek(queue)) {
            out.emplace_back(e->source, e->value);
            if (records != nullptr && e->source == nerivade::MessageTypeCoverageRecord)
                records->push_back(*static_cast<CoverageRecordBytes*>(e->data));
            FreeInboundBlock(e->source, e->data);
            nerivade::MessageQueuePop(queue, 0);
        }
        return out;
    }
};

// The subsystem goes in as an argument of the message, apart from the record's own bytes. The body
// is cut or padded to the payload size: 99 loses the record's last byte and 101 gains a zero, so a
// length can be tried with the data otherwise unchanged.
Bytes CoverageMessage(const CoverageRecordBytes& r, int subsystem, std::size_t payload = 100)
{
    Bytes body(r.begin(), r.end());
    body.resize(payload, 0);
    return Message(nerivade::MessageTypeCoverageRecord, 2, body, static_cast<std::uint8_t>(subsystem));
}

TEST(CoverageRecordFilter, AcceptsOnlyWholeFreshRecordsOfTheChartedSubsystemsInRange)
{
    // One filter judges all the rows, so their order matters: an accepted record is what its slot
    // compares the next one with. After the units 1 row the heading 5 record is sent again and
    // refused as a repeat; had the units 1 record been stored in the slot, that repeat would have
    // been accepted.
    CoverageRecordFilter filter;
    // The range rows sit on the limits: latitude must lie strictly between -5340 and 5340, while
    // longitude shuts out -10800 itself but lets 10800 in.
    struct Case {
        const char* what;
        int subsystem;
        std::size_t payload;
        RecordSpec record;
        bool accepted;
    } cases[] = {
        {"first low-frequency record", 20, 100, {.fishLon = 10, .fishLat = 20}, true},
        {"the same record from subsystem 0 shares the slot", 0, 100, {.fishLon = 10, .fishLat = 20}, false},
        {"the same record from subsystem 21 has its own slot", 21, 100, {.fishLon = 10, .fishLat = 20}, true},
        {"a new heading is not a repeat", 0, 100, {.fishLon = 10, .fishLat = 20, .heading = 5}, true},
        {"subsystem 22", 22, 100, {.fishLon = 11, .fishLat = 20}, false},
        {"subsystem 40 (sub-bottom coverage)", 40, 100, {.fishLon = 11, .fishLat = 20}, false},
        {"payload 99", 20, 99, {.fishLon = 12, .fishLat = 20}, false},
        {"payload 101", 20, 101, {.fishLon = 12, .fishLat = 20}, false},
        {"units 1", 20, 100, {.fishLon = 13, .fishLat = 20, .units = 1}, false},
        {"units 1 left the slot alone", 20, 100, {.fishLon = 10, .fishLat = 20, .heading = 5}, false},
        {"position 0, 0", 20, 100, {.fishLon = 0, .fishLat = 0}, false},
        {"latitude 5340", 20, 100, {.fishLon = 14, .fishLat = 5340}, false},
        {"latitude -5340", 20, 100, {.fishLon = 14, .fishLat = -5340}, false},
        {"latitude 5339.9", 20, 100, {.fishLon = 14, .fishLat = 5339.9f}, true},
        {"longitude -10800", 20, 100, {.fishLon = -10800, .fishLat = 1}, false},
        {"longitude 10800", 20, 100, {.fishLon = 10800, .fishLat = 1}, true},
        {"longitude beyond 10800", 20, 100, {.fishLon = 10801, .fishLat = 2}, false},
    };
    for (const Case& c : cases) {
        const CoverageRecordBytes r = MakeRecord(c.record);
        Bytes payload(r.begin(), r.end());
        payload.resize(c.payload, 0);
        EXPECT_EQ(filter.Accept(c.subsystem, payload), c.accepted) << c.what;
    }
}

TEST(LinkSupervisor, ChecksProbesAndReopensByTheTimeSinceTheLastTraffic)
{
    // Time moves just where the test moves it, so passes made in a row see the same tick and
    // differ by the supervisor's own state alone.
    platform::clock::ScopedTestClock clock;
    using A = LinkSupervisor::Action;
    LinkSupervisor s;
    s.Start(platform::clock::TickCount());
    struct Step {
        int advanceMs;
        A expected;
    };
    // Within a second nothing; then idle passes until the 21st pass checks.
    EXPECT_EQ(s.Pass(platform::clock::TickCount()), A::None);
    clock.AdvanceMs(1500);
    int checks = 0;
    // At 1.5 s since the last traffic the passes are counted. Of these 42, the first 31 take the
    // counter from -10 to 20, the 32nd asks for the check, and the remaining ten are too few for a
    // second one.
    for (int i = 0; i < 42; ++i)
        checks += s.Pass(platform::clock::TickCount()) == A::CheckLink ? 1 : 0;
    EXPECT_EQ(checks, 1);  // the counter starts at -10: passes -10 … 20, then a check
    clock.AdvanceMs(5000);  // 6.5 s: one probe
    EXPECT_EQ(s.Pass(platform::clock::TickCount()), A::SendProbe);
    // The caller reports that the probe went out. While it is outstanding, another pass at the
    // same 6.5 s returns None instead of asking for a second probe.
    s.SetProbe(true);
    EXPECT_EQ(s.Pass(platform::clock::TickCount()), A::None);
    clock.AdvanceMs(4000);  // 10.5 s with the probe unanswered
    EXPECT_EQ(s.Pass(platform::clock::TickCount()), A::Reopen);
    // A reconnect holds supervision off for its whole period (signed time).
    s.HoldOff(platform::clock::TickCount(), 30000);
    // HoldOff sets the reference time 30 s ahead, so after 29 s the elapsed time is -1000 ms; read
    // as unsigned it would look like a very long silence. Another 12 s makes it 11 s, and with the
    // probe flag cleared that gives CheckThenKeepAlive, where an unanswered probe led to Reopen at
    // 10.5 s.
    s.SetProbe(false);
    clock.AdvanceMs(29000);
    EXPECT_EQ(s.Pass(platform::clock::TickCount()), A::None);
    clock.AdvanceMs(12000);
    EXPECT_EQ(s.Pass(platform::clock::TickCount()), A::CheckThenKeepAlive);
    // Traffic starts the count again, also across the tick's wrap.
    clock.SetTickCount(0xFFFFFFFFull - 500);
    // Traffic is noted 500 ticks below the 32-bit maximum, and 1000 ms later a 32-bit tick reads
    // 499. The difference must still come out as 1000, which needs no action, and then as 7000,
    // which calls for a probe.
    s.Traffic(platform::clock::TickCount());
    clock.AdvanceMs(1000);
    EXPECT_EQ(s.Pass(platform::clock::TickCount()), A::None);
    clock.AdvanceMs(6000);
    EXPECT_EQ(s.Pass(platform::clock::TickCount()), A::SendProbe);
}

TEST(ReconnectBackOff, DoublesUpToTenSecondsAndStartsAgainAfterTraffic)
{
    // Next returns the current wait and doubles the one after it, with a ceiling: 6400 would
    // become 12800 and is held at 10000.
    ReconnectBackOff b;
    std::vector<int> waits;
    for (int i = 0; i < 10; ++i)
        waits.push_back(b.Next());
    EXPECT_EQ(waits, (std::vector<int>{100, 200, 400, 800, 1600, 3200, 6400, 10000, 10000, 10000}));
    b.Reset();
    EXPECT_EQ(b.Next(), 100);
}

TEST(CoverageLinks, KeepAliveIsVersion13WithZeroReservedBytes)
{
    // The number passed in comes back as the single payload word. With the 16-byte header that
    // makes 20 bytes, the size the garbage test waits for as its sign of a connection.
    const auto m = MakeKeepAlive(7);
    const auto h = HeaderOf(Bytes(m.begin(), m.end()));
    EXPECT_EQ(h.marker, 0x1601);
    EXPECT_EQ(h.protocolVersion, 13);
    EXPECT_EQ(h.messageType, 41);
    EXPECT_EQ(h.commandType, 1);
    EXPECT_EQ(h.reserved, 0);
    EXPECT_EQ(h.payloadBytes, 4u);
    EXPECT_EQ(WordOf(Bytes(m.begin(), m.end()), 0), 7);
}

// Gives each test its own window registry folder and a fake host, plus two ports that refuse
// connections, so that links a test does not use cannot reach a server belonging to another one.
class TopsideCoverage : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = platform::testing::MakeUniqueFolder("mapper-registry");
        ::setenv("NERIVADE_WINDOW_REGISTRY", folder_.c_str(), 1);
        host_.General().CoverageMapping = 0;
    }
    void TearDown() override
    {
        // The registry is switched back before the folder goes, so that the process is not left
        // pointing at a removed folder.
        platform::testing::UseProcessWindowRegistry();
        std::filesystem::remove_all(folder_);
    }
    // Sets the three peers: 0 is the topside under test, 1 a second topside that is absent, 2 the
    // target logger. Call it before StartThreads, so that the first attempts already go to these
    // ports.
    void PointLinks(CoverageLinkTable& links, int targetPort)
    {
        links.Entry(0).port = host_.Port(NetworkSettings::CoverageMap);
        links.Entry(1).port = absent_[0].Port();  // no second topside
        links.Entry(2).port = targetPort;
    }
    // Ports of peers that are not there: no other test's server answers on them.
    platform::testing::RefusingPort absent_[2];
    std::filesystem::path folder_;
    FakeHost host_{16};
};

TEST_F(TopsideCoverage, RecordsFromTheTopsideReachTheQueueByTheFilterAndALinkRestartIsFollowed)
{
    Inbound inbound;
    CoverageLinkTable links(inbound.queue);
    PointLinks(links, absent_[1].Port());
    auto topside = std::make_unique<nerivade::CoverageMapperLink>();
    topside->SetHost(&host_);
    topside->Start();
    // The mapper's link connects once the topside's server holds its port.
    ASSERT_TRUE(platform::testing::WaitUntilListensHere(host_.Port(NetworkSettings::CoverageMap)));
    ASSERT_EQ(links.StartThreads(), 0);
    ASSERT_TRUE(WaitFor([&] { return topside->State().connected.load() == 1; }));

    // The same filter rules as above, now across a real connection. The rows share the link's
    // slots and must be sent in this order: the second is refused just because the first was
    // accepted.
    struct Case {
        int subsystem;
        std::size_t payload;
        RecordSpec record;
        bool arrives;
    } cases[] = {
        {20, 100, {.fishLon = 100, .fishLat = 50}, true},
        {0, 100, {.fishLon = 100, .fishLat = 50}, false},  // repeat in the shared slot
        {21, 100, {.fishLon = 100, .fishLat = 50}, true},
        {22, 100, {.fishLon = 101, .fishLat = 50}, false},
        {20, 99, {.fishLon = 102, .fishLat = 50}, false},
        {20, 101, {.fishLon = 103, .fishLat = 50}, false},
        {20, 100, {.fishLon = 104, .fishLat = 5340}, false},
        {20, 100, {.fishLon = 104, .fishLat = -5340}, false},
        {20, 100, {.fishLon = -10800, .fishLat = 51}, false},
        {20, 100, {.fishLon = 10800, .fishLat = 51}, true},
        {21, 100, {.fishLon = 105, .fishLat = 52}, true},
    };
    int expected = 0;
    for (const Case& c : cases) {
        // Post returns 0 for the refused rows too, because the topside sends whatever it is given
        // and the mapper's end does the filtering.
        EXPECT_EQ(topside->Post(Block(CoverageMessage(MakeRecord(c.record), c.subsystem, c.payload))), 0);
        expected += c.arrives ? 1 : 0;
    }
    // A message of another type travels whole.
    EXPECT_EQ(topside->Post(Block(Message(1500, 0, Words({1, 2})))), 0);
    std::vector<std::pair<int, int>> got;
    std::vector<CoverageRecordBytes> records;
    // Take empties the queue, so the results of several polls are joined. The 1500 message was
    // posted last and serves as the end mark: a refused record that slipped through would push it
    // out of the fifth place, after the four accepted ones.
    ASSERT_TRUE(WaitFor([&] {
        auto more = inbound.Take(&records);
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= static_cast<std::size_t>(expected + 1);
    }));
    ASSERT_EQ(got.size(), static_cast<std::size_t>(expected + 1));
    for (int i = 0; i < expected; ++i)
        EXPECT_EQ(got[i], (std::pair<int, int>{1341, 100})) << i;
    // Here the count covers the whole message, 16 header bytes and two words, whereas a coverage
    // entry counts its 100 record bytes without the header.
    EXPECT_EQ(got.back(), (std::pair<int, int>{1500, 24}));
    // The third accepted record is the one at longitude 10800, so the upper limit arrives
    // unaltered.
    EXPECT_EQ(ReadCoverageFields(records[2]).fishLongitude, 10800.0f);
    EXPECT_GE(links.KeepAlivesSent(0), 1u);

    // The topside's link goes away and comes back: the mapper reconnects.
    topside->Stop();
    // Destroy the old link before making the new one. Assigning straight from make_unique would
    // build the second link while the first still existed.
    topside.reset();
    topside = std::make_unique<nerivade::CoverageMapperLink>();
    topside->SetHost(&host_);
    topside->Start();
    ASSERT_TRUE(WaitFor([&] { return topside->State().connected.load() == 1; }));
    EXPECT_EQ(topside->Post(Block(CoverageMessage(MakeRecord({.fishLon = 200, .fishLat = 60}), 20))), 0);
    ASSERT_TRUE(WaitFor([&] {
        auto more = inbound.Take();
        return !more.empty() && more.front().first == 1341;
    }));
    // The mapper's threads stop first; otherwise they would take the topside's stop for another
    // lost connection and start reconnecting.
    links.StopThreads();
    topside->Stop();
}

// Ports that are no ports are reported and the defaults kept, not wrapped
// into another port.
TEST_F(TopsideCoverage, PortsOutOfRangeAreReportedAndTheDefaultsKept)
{
    const auto file = folder_ / "coverage.ini";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load reads it.
    std::ofstream(file) << "[TopsideSocket]\nPort=99999\n[TopsideSocket2]\nPort=-1\n[TargetSocket]\nPort=3000\n";
    nerivade::SettingsSetProfileFile(file.string());
    // The counts below are exact, so lines logged by earlier tests must go first.
    nerivade::LinkLogClear();
    Inbound inbound;
    CoverageLinkTable links(inbound.queue);
    links.Load();
    // The profile file is a process-wide setting; it is put back right after Load, so later tests
    // read their usual defaults.
    nerivade::SettingsSetProfileFile("./Defaults.ini");
    // Cut to 16 bits, 99999 would have become 34463 and -1 would have become 65535, both usable
    // port numbers. The defaults show that neither happened, and the valid 3000 is still taken
    // from the same file.
    EXPECT_EQ(links.Entry(0).port, 1660);
    EXPECT_EQ(links.Entry(1).port, 1661);
    EXPECT_EQ(links.Entry(2).port, 3000);
    EXPECT_EQ(nerivade::LinkLogCount("TopsideSocket: Port 99999 out of range"), 1u);
    EXPECT_EQ(nerivade::LinkLogCount("TopsideSocket2: Port -1 out of range"), 1u);
}

// A peer that sends only garbage is dropped and the link connects afresh.
TEST_F(TopsideCoverage, APeerSendingGarbageIsDropped)
{
    Inbound inbound;
    CoverageLinkTable links(inbound.queue);
    const int port = UnusedPort();
    links.Entry(0).port = absent_[0].Port();
    links.Entry(1).port = absent_[1].Port();
    links.Entry(2).port = port;
    nerivade::topsidetest::Client peer(port, nerivade::ESocket::TcpServer);
    ASSERT_TRUE(peer.Listen());
    nerivade::LinkLogClear();
    ASSERT_EQ(links.StartThreads(), 0);
    // The 20 bytes are the mapper's keep-alive and show that the link is up before any garbage is
    // written.
    ASSERT_TRUE(WaitFor([&] { return peer.Receive().size() == 20u; }));
    const Bytes garbage(256 * 1024, 0x33);
    // The 0x33 bytes hold no 0x1601 marker. They are written again on each poll, so the test does
    // not depend on how many the link reads before it gives up.
    ASSERT_TRUE(WaitFor([&] {
        peer.Socket().Write(garbage.data(), static_cast<int>(garbage.size()), 100);
        return nerivade::LinkLogCount("bytes without a message; connection dropped") >= 1;
    }));
    links.StopThreads();
}

TEST_F(TopsideCoverage, AnAbsentPeerIsTriedLessAndLessOften)
{
    Inbound inbound;
    CoverageLinkTable links(inbound.queue);
    PointLinks(links, absent_[1].Port());  // no second topside and no target server
    ASSERT_EQ(links.StartThreads(), 0);
    // The link's thread goes on trying between polls, so there may be more than three attempts by
    // the time this returns; the wait is therefore checked as a lower bound.
    ASSERT_TRUE(WaitFor([&] { return links.Reopens(1) >= 3; }));
    // Three failed attempts waited 100, 200 and 400 ms: the next waits at least 800.
    EXPECT_GE(links.ReconnectWaitMs(1), 800);
    links.StopThreads();
}

TEST_F(TopsideCoverage, TargetSummariesArriveWholeAndADoubleClickSendsAnOpenRequest)
{
    Inbound inbound;
    CoverageLinkTable links(inbound.queue);
    const int port = UnusedPort();
    PointLinks(links, port);
    Client logger(port, nerivade::ESocket::TcpServer);
    ASSERT_TRUE(logger.Listen());
    ASSERT_EQ(links.StartThreads(), 0);
    // The mapper's first keep-alive shows it connected.
    const Bytes hello = logger.Receive();
    ASSERT_FALSE(hello.empty());
    EXPECT_EQ(HeaderOf(hello).messageType, 41);

    auto target = test::MakeTarget(12, 3000.0, 60.0);
    // One byte short, exact, and one byte over: just the 680-byte body is a whole summary, so one
    // entry is expected from the three sends.
    for (std::size_t size : {679u, 680u, 681u}) {
        Bytes body(target->body.begin(), target->body.end());
        body.resize(size, 0);
        ASSERT_TRUE(logger.Send(Message(nerivade::MessageTypeTargetSummary, 2, body, 240, 0, 31, 12)));
    }
    ASSERT_TRUE(logger.Send(Message(41, 1, Words({0}))));  // the logger's keep-alive: dropped
    std::vector<std::pair<int, int>> got;
    std::vector<TargetNode> nodes;
    // The queue is read by hand here because Take copies out coverage records alone, and the
    // TargetNode must be copied before its block is freed.
    ASSERT_TRUE(WaitFor([&] {
        while (nerivade::MessageQueueEntry* e = nerivade::MessageQueuePeek(inbound.queue)) {
            got.emplace_back(e->source, e->value);
            if (e->source == 1263)
                nodes.push_back(*static_cast<TargetNode*>(e->data));
            FreeInboundBlock(e->source, e->data);
            nerivade::MessageQueuePop(inbound.queue, 0);
        }
        return !got.empty();
    }));
    // The wait above ends at the first entry, while the 681-byte message and the keep-alive come
    // later on the same connection. That something does not arrive cannot be polled for, hence a
    // fixed pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the 681 and the keep-alive too
    EXPECT_EQ(inbound.Take().size(), 0u);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 1263);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].summary.targetNumber, 12);
    EXPECT_EQ(nodes[0].summary.Remarks(), "wreck");

    // A double-click on the target sends the 1264 with its summary.
    CoverageMapperSettings settings;
    CoverageStore store;
    TargetList list;
    tags none;
    CoverageChart chart(settings, store, list, none);
    chart.SetPost([&](nerivade::SonarMessage* m) { return links.TargetLinkPost(m); });
    // With the surface 400 by 300 and the centre on the target's own position, the target is drawn
    // at 200, 150, the point that is double-clicked below.
    chart.ResetSurface(400, 300);
    chart.SetCentre(3000.0f, 60.0f);
    // The reference is taken before the move: the list takes over the node itself, so it stays
    // valid while target becomes null.
    const TargetNode& shown = *target;
    list.Push(std::move(target));
    // Drawing is what registers the target as something to hit, so it must come before the
    // double-click.
    chart.DrawTarget(shown);
    ASSERT_EQ(chart.HitCount(), 1);
    EXPECT_EQ(chart.LButtonDblClk(Point{200, 150}), 1);
    const Bytes open = logger.ReceiveType(nerivade::MessageTypeTargetOpen);
    ASSERT_EQ(open.size(), 16u + 680u);
    const auto h = HeaderOf(open);
    EXPECT_EQ(h.protocolVersion, 13);
    EXPECT_EQ(h.commandType, 0);
    EXPECT_EQ(h.sequence, 0);
    EXPECT_TRUE(std::equal(shown.body.begin(), shown.body.end(), open.begin() + 16));
    // A message without the marker is refused and freed.
    EXPECT_EQ(links.TargetLinkPost(nerivade::SonarMessageAllocate(20)), -1);
    EXPECT_EQ(links.TargetLinkPost(nullptr), -1);
    links.StopThreads();
    // Even a well-formed open request is refused once the threads have stopped.
    EXPECT_EQ(links.TargetLinkPost(Block(Message(1264, 0, Words({1})))), -1);
}

} // namespace
} // namespace coveragemapper
