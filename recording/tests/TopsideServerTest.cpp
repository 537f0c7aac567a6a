/*
 * Exercises a topside server end to end and its helper parts in isolation. The end-to-end tests
 * start the server on a fake host, connect loopback clients to the host's ports, send commands,
 * post messages into the host's hubs and check what each client receives. The commands change
 * state that later steps depend on, such as subscriptions, live settings and admission, so the
 * steps within a test must keep their order. Server threads work in the background, so a test
 * waits for a command's effect before it relies on it. The remaining tests call the command table,
 * the shared queue functions and the data rewriting functions directly, without sockets.
 */
#include "recording/TopsideServer.h"

#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "platform/clock/Clock.h"
#include "recording/AuxiliaryLink.h"
#include "recording/clock/ClockKeeping.h"
#include "recording/TopsideAdmission.h"
#include "recording/TopsideCommandTable.h"
#include "recording/TopsideDataProcessor.h"
#include "recording/tests/TopsideTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace nerivade {
namespace {

using namespace topsidetest;

// A running server on a stand-in program of the given system type.
struct Served {
    explicit Served(int systemType) : host(systemType)
    {
        // The host must be set before the processors start, because they take their ports, hubs
        // and settings from it.
        server.SetHost(&host);
        server.StartProcessors();
    }
    ~Served() { server.DeleteProcessors(); }
    // Declared before the server so that it is destroyed after it: the server keeps a pointer to
    // this host.
    FakeHost host;
    TopsideServer server;
};

// A failed ASSERT here returns from this helper only, so the calling test carries on with the
// failure recorded.
void PostData(FakeHost& host, const Bytes& m, int source = MessageSourceDataLink)
{
    ASSERT_EQ(host.DataHub()->Post(Block(m), source, 0), 0);
}

Bytes RecordCommand(std::int32_t on, const std::string& name)
{
    // The payload is a 4-byte on/off word followed by a 256-byte name field. The zero fill ends
    // the name, so names must stay below 256 bytes; the memcpy does not check.
    Bytes p = Words({on});
    p.resize(260, 0);
    std::memcpy(p.data() + 4, name.data(), name.size());
    return Message(8032, 0, p);
}

TEST(TopsideState, SubscriptionsKeepTheirBounds)
{
    TopsideState s;
    s.Subscribe(20, 1);
    s.Subscribe(300, 0);   // no such subsystem: ignored
    s.Subscribe(21, 64);   // no such channel: nothing changes
    EXPECT_EQ(s.GetState(20, 1), 1);
    EXPECT_EQ(s.GetState(20, 2), 0);
    EXPECT_EQ(s.GetState(300, 0), 0);
    EXPECT_EQ(s.GetState(21, 64), 0);
    s.SubscribeDefaults();
    // Channel 63 is the last one, since 64 was refused above, so finding it set shows that the
    // defaults reach the end of the channel range.
    for (int sub : {0, 100, 101})
        EXPECT_EQ(s.GetState(sub, 63), 1) << sub;
    s.Unsubscribe(100, 5);
    EXPECT_EQ(s.GetState(100, 5), 0);
    // Clears both kinds of subscription: the one made by hand for 20 and the default ones, of
    // which 0 is checked.
    s.DropSubscriptions();
    EXPECT_EQ(s.GetState(20, 1), 0);
    EXPECT_EQ(s.GetState(0, 0), 0);
}

TEST(TopsideServerLayout, LinksServedBySystemType)
{
    // One row per system type; links[i] says whether client link i is served. An empty list, as
    // for type 17, means no link at all.
    struct Case {
        int type;
        std::array<bool, 5> links;
        bool outputs;
    } cases[] = {
        {29, {false, true, true, true, true}, false}, {17, {}, false},
        {41, {true, false, false, false, false}, true}, {43, {true, true, false, false, false}, true},
        {16, {true, false, false, false, false}, false}, {2, {true, true, false, false, false}, false},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(TopsideServer::ServesClientLink(c.type, i), c.links[i]) << c.type << " link " << i;
        EXPECT_EQ(TopsideServer::ServesOutputLinks(c.type), c.outputs) << c.type;
    }
    EXPECT_FALSE(TopsideServer::HasServer(17));
}

TEST(TopsideServerLayout, NoServerMeansNoHubObservers)
{
    // Type 17 has no server, yet StartProcessors still creates the data processor. It must stay
    // off the hub, and posting to a link must fail with -1 instead of queueing.
    Served s(17);
    EXPECT_FALSE(s.server.IsRunning());
    ASSERT_NE(s.server.DataProcessor(), nullptr);
    EXPECT_FALSE(s.server.DataProcessor()->IsRegistered());
    EXPECT_EQ(s.server.PostData(0, Block(Message(80, 0))), -1);
}

TEST(TopsideCommandTable, ChecksAndPermissions)
{
    // Command type 0 is a set and 1 a query. The payload minimum depends on which: type 22 with 4
    // bytes is too short as a set, while its query passes with none. Type 44 can be queried but
    // not set. Read-only refuses 120 but still lets subscription type 83 through.
    struct Case {
        int type, commandType, channel, payload;
        bool readOnly;
        int status;
    } cases[] = {
        {5000, 0, 0, 4, false, TopsideRefused},  {120, 0, 1, 4, false, TopsideWrongChannel},
        {120, 0, 0, 4, true, TopsideRefused},    {22, 0, 0, 4, false, TopsidePayloadShort},
        {22, 1, 0, 0, false, TopsideAccepted},   {44, 0, 0, 0, false, TopsideRefused},
        {44, 1, 0, 0, false, TopsideAccepted},   {83, 0, 5, 4, true, TopsideAccepted},
        {3030, 0, 0, 127, false, TopsidePayloadShort},
    };
    for (const Case& c : cases) {
        int index = -2;
        EXPECT_EQ(TopsideCheckCommand(c.type, c.commandType, c.channel, static_cast<std::uint32_t>(c.payload),
                                      c.readOnly, index),
                  c.status)
            << c.type;
    }
    // A command's table index is also its bit number in the permission mask, so reordering the
    // table moves the bits, and literal masks such as 0x20 below have to follow.
    const int i120 = TopsideCommandIndex(120);
    // The same command on the same system type can depend on the subsystem: 120 is denied for 21
    // and granted for 20. The loopback test below gets its "not permitted" refusal from this pair.
    EXPECT_EQ(TopsidePermissionMask(16, TopsideSubsystemClass(21)) & (1u << i120), 0u);
    EXPECT_NE(TopsidePermissionMask(16, TopsideSubsystemClass(20)) & (1u << i120), 0u);
    // Only subscriptions for other subsystems; never the sonar-wide types on link 0.
    EXPECT_EQ(TopsidePermissionMask(4, 3), 0x20u);
    // Sweeps system types 0 to 53. Type 29 is skipped, so nothing is asserted about it here.
    for (int type : {124, 140, 141, 8030}) {
        for (int t = 0; t < 54; ++t) {
            if (t == 29)
                continue;
            EXPECT_EQ(TopsidePermissionMask(t, 0) & (1u << TopsideCommandIndex(type)), 0u) << type << " " << t;
        }
    }
}

TEST(TopsideCommandLink, GuardedCommandsOverLoopback)
{
    Served s(16);
    Client cmd(s.host.Port(NetworkSettings::TopsideCommand));
    Client data(s.host.Port(NetworkSettings::TopsideData));
    ASSERT_TRUE(cmd.Connect());
    ASSERT_TRUE(data.Connect());

    // Garbage before a keep-alive is skipped; the keep-alive is echoed.
    ASSERT_TRUE(cmd.Send(Bytes{0xDE, 0xAD, 0x16, 0x01, 0x00, 0x55, 0x99}));
    Bytes r = cmd.Ask(Message(41, 1, Words({7})));
    // 16 header bytes plus the one payload word that was sent.
    ASSERT_EQ(r.size(), 20u);
    EXPECT_EQ(HeaderOf(r).messageType, 41);
    EXPECT_EQ(HeaderOf(r).clientLink, 1);
    EXPECT_EQ(WordOf(r, 0), 7);
    r = cmd.Ask(Message(41, 1));
    EXPECT_EQ(WordOf(r, 0), 0);

    // Each refusal comes back as a 20-byte message that repeats the command's message type, has
    // command type 3 and carries the status in its only payload word.
    struct Refusal {
        const char* what;
        Bytes command;
        int status;
    } refusals[] = {
        {"unknown type", Message(5000, 0, Words({1})), TopsideRefused},
        {"channel", Message(120, 0, Words({1}), 20, 1), TopsideWrongChannel},
        {"not permitted", Message(120, 0, Words({1}), 21), TopsideNotPermitted},
        {"short payload", Message(22, 0, Words({1})), TopsidePayloadShort},
        {"range out of bounds", Message(128, 0, Words({20000}), 20), TopsideRefused},
        {"query-only as set", Message(44, 0), TopsideRefused},
        {"parent folder", RecordCommand(1, "../../etc/x"), TopsideRefused},
        {"folder part", RecordCommand(1, "data/x"), TopsideRefused},
        {"drive", RecordCommand(1, "C:\\x"), TopsideRefused},
    };
    for (const Refusal& c : refusals) {
        r = cmd.Ask(c.command);
        ASSERT_EQ(r.size(), 20u) << c.what;
        EXPECT_EQ(HeaderOf(r).messageType, HeaderOf(c.command).messageType) << c.what;
        EXPECT_EQ(HeaderOf(r).commandType, 3) << c.what;
        EXPECT_EQ(WordOf(r, 0), c.status) << c.what;
    }
    // All the refusals must stop before the settings: no update was counted, and the ping rate and
    // file name are untouched.
    EXPECT_EQ(s.host.updates.load(), 0);
    EXPECT_EQ(s.host.Slot(1).PingRate, 50.0f);
    EXPECT_EQ(s.host.Slot(0).RemoteFileName, "start");

    // Accepted sets change the live settings; queries answer them.
    ASSERT_TRUE(cmd.Send(Message(128, 0, Words({30000}), 20)));
    ASSERT_TRUE(cmd.Send(RecordCommand(1, "survey_07")));
    // Commands on one connection are handled in order, so once the file name has changed, the
    // range command sent before it has been applied too.
    ASSERT_TRUE(WaitFor([&] { return s.host.Slot(0).RemoteFileName == "survey_07"; }));
    // The range command's 30000 becomes a rate of 30.0, a division by 1000, and the query below
    // turns it back into 30000. Subsystem 20 lands in slot 1, recording in slot 0.
    EXPECT_EQ(s.host.Slot(1).PingRate, 30.0f);
    EXPECT_EQ(s.host.Slot(1).RangeOrRate, 1);
    EXPECT_EQ(s.host.Slot(0).RemoteRecord, 1);
    EXPECT_EQ(WordOf(cmd.Ask(Message(128, 1, {}, 20)), 0), 30000);
    EXPECT_EQ(WordOf(cmd.Ask(Message(44, 1)), 0), 8);
    EXPECT_EQ(cmd.Ask(Message(22, 1)).size(), 24u);

    // A subscription decides what the data link carries.
    ASSERT_TRUE(cmd.Send(Message(83, 0, Words({1}), 20, 1)));
    // The subscription arrives on the command link but governs the data link. Without this wait
    // the posts below could be filtered before it takes effect.
    ASSERT_TRUE(WaitFor([&] { return s.server.State(0).GetState(20, 1) == 1; }));
    // Of the five posts only 3 and 5 may arrive. 1 is on channel 2, which is not subscribed; 2 has
    // a type this system does not forward even on a subscribed channel; 4 comes from the command
    // source, which the data link ignores.
    PostData(s.host, Message(80, 0, Words({1}), 20, 2));
    PostData(s.host, Message(3001, 0, Words({2}), 20, 1));
    PostData(s.host, Message(80, 0, Words({3}), 20, 1));
    PostData(s.host, Message(80, 0, Words({4}), 20, 1), MessageSourceTopsideCommand);
    PostData(s.host, Message(81, 0, Words({5}), 20, 1), MessageSourceRecording);
    r = data.Receive();
    EXPECT_EQ(WordOf(r, 0), 3);
    EXPECT_EQ(WordOf(data.Receive(), 0), 5);
    // Silence can only be shown by waiting, so this receive is expected to run into its 300 ms
    // limit.
    EXPECT_TRUE(data.Receive(std::chrono::milliseconds(300)).empty());

    // A client that drops mid-message loses its subscriptions; the link
    // takes the next client.
    const Bytes half = Message(83, 0, Words({1}), 20, 2);
    // Ten bytes are less than the 16-byte header, so the server is left waiting for the rest when
    // the connection closes. The subscription to channel 2 must never take hold.
    ASSERT_TRUE(cmd.Send(Bytes(half.begin(), half.begin() + 10)));
    cmd.Close();
    ASSERT_TRUE(WaitFor([&] { return s.server.State(0).GetState(20, 1) == 0; }));
    EXPECT_EQ(s.server.State(0).GetState(20, 2), 0);
    Client next(s.host.Port(NetworkSettings::TopsideCommand));
    ASSERT_TRUE(next.Connect());
    r = next.Ask(Message(83, 1, {}, 20, 1));
    EXPECT_EQ(HeaderOf(r).messageType, 83);
    EXPECT_EQ(WordOf(r, 0), 0);
    EXPECT_GE(s.server.State(0).commandStats.disconnections.load(), 1u);
}

TEST(TopsideCommandLink, PeersSetTheClockOnlyWhenTheSettingsAllowIt)
{
    platform::clock::ScopedTestClock testClock;
    ClockResetForTest();
    {
        // The inner scope ends the client and the server before the clock state is reset, and the
        // test clock outlives both.
        Served s(16);
        Client cmd(s.host.Port(NetworkSettings::TopsideCommand));
        ASSERT_TRUE(cmd.Connect());
        const Bytes set = Message(22, 0, Words({1700000000, 250}));
        // The call count is cumulative over both rounds: with source 1 the set leaves it at 0,
        // with source 2 the same bytes raise it to 1.
        for (int source : {1, 2}) {
            s.host.General().TimeSyncSource = source;
            ASSERT_TRUE(cmd.Send(set));
            // The keep-alive answer shows the set before it was handled.
            ASSERT_FALSE(cmd.Ask(Message(41, 1, Words({source}))).empty());
            EXPECT_EQ(testClock.SetWallTimeCalls(), source == 2 ? 1 : 0) << source;
        }
    }
    ClockResetForTest();
}

TEST(TopsideServer, RepliesReachTheirClientsAndSubBottomCommandsTheSonar)
{
    HubRecorder commands; // outlives the hubs it observes
    Served s(4);
    s.host.CommandHub()->AddObserver(&commands);
    Client cmd0(s.host.Port(NetworkSettings::TopsideCommand));
    Client cmd1(s.host.Port(NetworkSettings::SBTopsideCommand));
    ASSERT_TRUE(cmd0.Connect());
    ASSERT_TRUE(cmd1.Connect());
    // Both links are up once they answered a keep-alive.
    ASSERT_FALSE(cmd0.Ask(Message(41, 1, Words({1}))).empty());
    ASSERT_EQ(WordOf(cmd1.Ask(Message(41, 1, Words({2}))), 0), 2);

    // The client fills in link 9 and sequence 77 itself. The server overwrites both, and the hub
    // sees 2 and 2, so a client cannot direct replies to another link.
    ASSERT_TRUE(cmd1.Send(Message(124, 0, Words({5}), 0, 0, 9, 77)));
    // Addressed to subsystem 20, this one must not reach the sonar's hub.
    ASSERT_TRUE(cmd1.Send(Message(124, 0, Words({6}), 20)));
    ASSERT_TRUE(WaitFor([&] { return commands.Count() >= 1; }));
    // The first command has arrived by now; the pause gives the second one time to show up if it
    // were wrongly forwarded.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto seen = commands.Messages();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(HeaderOf(seen[0]).clientLink, 2);
    EXPECT_EQ(HeaderOf(seen[0]).sequence, 2);
    EXPECT_EQ(WordOf(seen[0], 0), 5);
    EXPECT_EQ(commands.Sources()[0], MessageSourceTopsideCommand);
    s.host.CommandHub()->RemoveObserver(&commands);

    // The client link in a hub message is the link index plus one, with 0 meaning no particular
    // client. That is why 2 below addresses link 1.
    auto post = [&](std::uint16_t type, std::uint8_t clientLink, std::uint8_t sequence) {
        ASSERT_EQ(s.host.CommandHub()->Post(Block(Message(type, 2, {}, 0, 0, clientLink, sequence)), 1, 0), 0);
    };
    post(40, 2, 0);     // for client link 1 only
    post(1205, 0, 0);   // for every client
    post(1206, 0, 250); // built by this program: never to client link 0
    EXPECT_EQ(HeaderOf(cmd1.Receive()).messageType, 40);
    EXPECT_EQ(HeaderOf(cmd1.Receive()).messageType, 1205);
    EXPECT_EQ(HeaderOf(cmd1.Receive()).messageType, 1206);
    // Type 40 was posted before 1205, so receiving 1205 first shows that 40 was withheld from link
    // 0. The silence after it covers 1206.
    EXPECT_EQ(HeaderOf(cmd0.Receive()).messageType, 1205);
    EXPECT_TRUE(cmd0.Receive(std::chrono::milliseconds(300)).empty());

    // The sonar link coming up tells the sub-bottom client to ask again.
    s.host.sonarCounter = 1;
    Bytes notice = cmd1.ReceiveType(MessageTypeLinkReset);
    // The notice is a bare header without payload.
    ASSERT_EQ(notice.size(), 16u);
    EXPECT_EQ(HeaderOf(notice).clientLink, 3);
}

TEST(TopsideServer, AClientThatNeverReadsHoldsUpNobody)
{
    Served s(4);
    Client cmd0(s.host.Port(NetworkSettings::TopsideCommand));
    Client stalled(s.host.Port(NetworkSettings::TopsideData));
    Client reader(s.host.Port(NetworkSettings::SBTopsideData));
    ASSERT_TRUE(cmd0.Connect());
    ASSERT_TRUE(stalled.Connect());
    ASSERT_TRUE(reader.Connect());
    // Only link 0 gets a subscription here; the reader on the other data port receives subsystem
    // 100 without asking.
    ASSERT_TRUE(cmd0.Send(Message(83, 0, Words({1}), 100, 0)));
    ASSERT_TRUE(WaitFor([&] { return s.server.State(0).GetState(100, 0) == 1; }));

    constexpr int Messages = 320;
    constexpr int Batch = 16;
    // 320 messages of 32 KiB make 10 MiB, far more than the stalled client's link can pass on
    // while nobody reads.
    Bytes payload(32 * 1024, 0x5A);
    int received = 0;
    std::uint64_t stalledQueueMax = 0;
    for (int sent = 0; sent < Messages; sent += Batch) {
        for (int i = sent; i < sent + Batch; ++i) {
            // The running number in the first word lets the reader prove that nothing was lost or
            // reordered.
            LeWriteI32(payload, 0, i);
            PostData(s.host, Message(1500, 0, payload, 100, 0));
        }
        // Reading each batch before posting the next keeps the reader's backlog to 16 messages at
        // most, so a missing message cannot be blamed on a slow reader.
        while (received < sent + Batch) {
            Bytes m = reader.Receive();
            ASSERT_FALSE(m.empty()) << "after " << received;
            ASSERT_EQ(WordOf(m, 0), received);
            ++received;
        }
        stalledQueueMax = std::max(stalledQueueMax, s.server.DataQueueCount(0));
    }
    EXPECT_EQ(received, Messages);
    // The bound means something only together with the check after it: a queue that never filled
    // would also stay within the limit.
    EXPECT_LE(stalledQueueMax, TopsideServer::DataQueueSize);
    EXPECT_GT(stalledQueueMax, 0u);
    EXPECT_TRUE(WaitFor([&] { return s.host.DataHub()->GetQueueCount() == 0; }));
}

TEST(TopsideServer, OneCopyServesEveryClientQueueAndGoesWithTheLast)
{
    // The second argument is the capacity. The third queue holds a single entry, so the post below
    // fills it and the shared post must fail.
    MessageQueue* queues[3] = {MessageQueueCreate(1, 2), MessageQueueCreate(1, 2), MessageQueueCreate(1, 1)};
    ASSERT_EQ(AuxiliaryQueuePost(queues[2], Block(Message(1500, 0, Bytes(8, 1), 100, 0))), 0); // now full
    AuxiliarySharedMessage shared = AuxiliaryShare(Block(Message(1500, 0, Bytes(64, 7), 100, 0)));
    EXPECT_EQ(AuxiliaryQueuePostShared(queues[0], shared), 0);
    EXPECT_EQ(AuxiliaryQueuePostShared(queues[1], shared), 0);
    EXPECT_EQ(AuxiliaryQueuePostShared(queues[2], shared), -1); // refused: its reference is dropped
    EXPECT_EQ(AuxiliaryQueuePostShared(queues[0], nullptr), -1);
    // One reference is the local one and two belong to the queues that accepted the message;
    // neither the refused post nor the null one left any behind.
    EXPECT_EQ(shared.use_count(), 3);
    for (MessageQueue* q : {queues[0], queues[1]}) {
        MessageQueueEntry* e = MessageQueuePeek(q);
        ASSERT_NE(e, nullptr);
        // The entry's value tells what its data points to. The cast is valid only for the shared
        // tag, where data is a pointer to the shared_ptr, not to the message.
        ASSERT_EQ(e->value, AuxiliaryEntryShared);
        EXPECT_EQ(static_cast<AuxiliarySharedMessage*>(e->data)->get(), shared.get()); // the same bytes, no copy
    }
    // A weak pointer watches the message without counting as an owner. After the local reset two
    // queue references remain; draining the first queue leaves one, so the message must still be
    // alive.
    const std::weak_ptr<const SonarMessage> watch = shared;
    shared.reset();
    AuxiliaryQueueDrain(queues[0]);
    EXPECT_FALSE(watch.expired());
    for (MessageQueue* q : queues) {
        // The first queue is drained a second time here, so draining an empty queue has to be
        // harmless.
        AuxiliaryQueueDrain(q);
        MessageQueueFree(q);
    }
    EXPECT_TRUE(watch.expired());
}

TEST(TopsideCommandLink, BathymetricClientsMustBeAdmitted)
{
    Served s(41);
    // Registers the client number, its kind and its key; ClientKind reports that kind once the
    // client is admitted.
    s.server.Admission().SetClient(0x1234, 1, "shared key");
    Client cmd(s.host.Port(NetworkSettings::TopsideCommand));
    Client data(s.host.Port(NetworkSettings::TopsideData));
    Client situation(s.host.Port(NetworkSettings::SituationData));
    ASSERT_TRUE(cmd.Connect());
    ASSERT_TRUE(data.Connect());
    ASSERT_TRUE(situation.Connect());

    Bytes r = cmd.Ask(Message(83, 0, Words({1}), 20, 1));
    EXPECT_EQ(WordOf(r, 0), TopsideRefused);
    EXPECT_EQ(s.server.State(0).GetState(20, 1), 0);

    // Asks for a fresh challenge. The reply has two payload words, of which the second is the
    // challenge to answer.
    auto challenge = [&] {
        Bytes c = cmd.Ask(Message(3033, 1));
        EXPECT_EQ(c.size(), 24u);
        EXPECT_EQ(HeaderOf(c).commandType, 2);
        return static_cast<std::uint32_t>(WordOf(c, 1));
    };
    std::uint32_t c = challenge();
    r = cmd.Ask(Message(3033, 0, Words({0x1234, static_cast<std::int32_t>(c + 1)})));
    EXPECT_EQ(WordOf(r, 0), TopsideRefused);
    EXPECT_EQ(s.server.AdmissionState(), TopsideServer::NotAdmitted); // the challenge is spent
    c = challenge();
    const auto answer = static_cast<std::int32_t>(TopsideAdmission::Answer(c, 0x1234, "shared key"));
    ASSERT_TRUE(cmd.Send(Message(3033, 0, Words({0x1234, answer}))));
    ASSERT_TRUE(cmd.Send(Message(83, 0, Words({1}), 20, 1)));
    // A successful answer is not read back here. Commands are handled in order and subscribing was
    // refused before admission, so the subscription taking hold proves that the answer was
    // accepted.
    ASSERT_TRUE(WaitFor([&] { return s.server.State(0).GetState(20, 1) == 1; }));
    EXPECT_EQ(s.server.ClientKind(), 1);

    // Results go to the admitted client unasked; situation messages also to
    // the situation link.
    PostData(s.host, Message(3001, 0, Words({11}), 7));
    PostData(s.host, Message(3004, 0, Words({12}), 7));
    EXPECT_EQ(WordOf(data.Receive(), 0), 11);
    EXPECT_EQ(WordOf(data.Receive(), 0), 12);
    EXPECT_EQ(WordOf(situation.Receive(), 0), 12);

    cmd.Close();
    ASSERT_TRUE(WaitFor([&] { return s.server.AdmissionState() == TopsideServer::NotAdmitted; }));
    // Checked without another wait, so the server must have dropped the subscriptions by the time
    // it reports the client as no longer admitted.
    EXPECT_EQ(s.server.State(0).GetState(20, 1), 0);
}

TEST(TopsideDataProcessor, ResultEntriesFilteredAndCountsChecked)
{
    // The result payload is an 80-byte block with a 16-bit entry count at offset 12, followed by
    // 8-byte entries. Each entry has a flag byte at its offset 6.
    Bytes payload(80 + 3 * 8, 0);
    LeWrite16(payload, 12, 3);
    for (int i = 0; i < 3; ++i) {
        payload[80 + 8 * i] = static_cast<std::uint8_t>(10 + i);
        payload[80 + 8 * i + 6] = static_cast<std::uint8_t>(i == 1 ? 0x04 : 0x01);
    }
    // Entries whose flags meet the mask are removed and the rest close up. Entry 11 has flag 0x04,
    // so 10 and 12 remain: the count becomes 2 and the payload 80 + 2 * 8 = 96 bytes. The extra 16
    // in the offsets below skips the message header.
    auto out = TopsideDataProcessor::FilterEntries(Message(3000, 0, payload), 0x04);
    ASSERT_TRUE(out);
    EXPECT_EQ(HeaderOf(*out).payloadBytes, 96u);
    EXPECT_EQ(out->size(), 16u + 96u);
    EXPECT_EQ(LeRead16(*out, 16 + 12), 2);
    EXPECT_EQ((*out)[16 + 80], 10);
    EXPECT_EQ((*out)[16 + 88], 12);

    // Four entries need 80 + 32 = 112 bytes but the payload has 104, so the result is empty rather
    // than a read past the end.
    LeWrite16(payload, 12, 4); // more entries than the payload holds
    EXPECT_FALSE(TopsideDataProcessor::FilterEntries(Message(3000, 0, payload), 0x04));
}

// Returns the NMEA checksum as two uppercase hex digits: the XOR of the characters between the
// leading $ and the first *. The text must contain a *, or the loop has no valid end.
std::string NmeaSum(const std::string& text)
{
    unsigned sum = 0;
    for (std::size_t i = 1; i < text.find('*'); ++i)
        sum ^= static_cast<unsigned char>(text[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return hex;
}

TEST(TopsideDataProcessor, PositionSentencesRewritten)
{
    constexpr std::int32_t Time = 1609556645; // 2021-01-02 03:04:05 UTC
    // With stamp set, time and date come from the payload's clock. Fractions are cut to the width
    // of the incoming field, not rounded: 678 ms gives .67 with two digits and .678 with three.
    // The GGK date is month, day, year, so 2 January 2021 is 010221. Without stamp the time stays,
    // but the wrong 00 checksum is still replaced. Other sentence types and truncated ones give no
    // output.
    struct Case {
        std::string in;
        bool stamp;
        std::string expect; // empty: not sent
    } cases[] = {
        {"$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n", true,
         "$GPGGA,030405.67,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*"},
        {"$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M*00\r\n", true,
         "$PTNL,GGK,030405.67,010221,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M*"},
        {"$GPGGK,102939.000,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M*00\r\n", true,
         "$GPGGK,030405.678,010221,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M*"},
        {"$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n", false,
         "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*"},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n", true, ""},
        {"$GPGGA,1235,*00\r\n", true, ""},
    };
    for (const Case& c : cases) {
        // Seconds and milliseconds come first, then a third word, and the sentence follows from
        // byte 12 with a closing zero.
        Bytes payload = Words({Time, 678, 0});
        payload.insert(payload.end(), c.in.begin(), c.in.end());
        payload.push_back(0);
        auto out = TopsideDataProcessor::RewritePosition(payload, c.stamp);
        if (c.expect.empty()) {
            EXPECT_FALSE(out) << c.in;
            continue;
        }
        ASSERT_TRUE(out) << c.in;
        const std::string text(out->begin(), out->end());
        // The exact comparison also shows that the closing zero is not sent on. The added * is
        // harmless, since the sum stops at the first one.
        EXPECT_EQ(text, c.expect + NmeaSum(c.expect + "*") + "\r\n");
    }
}

} // namespace
} // namespace nerivade
