// The multi-pulse calibration messages as bytes at a sonar on 127.0.0.1,
// sent through the link manager's command hub and answered on it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "controlpages/MultiPulseController.h"
#include "controlpages/tests/CommandRoadTestSupport.h"
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

using test::Command;
using test::CommandRoad;

// A sonar behind a real command link; the controller goes with it.
class CalibrationRoad : public CommandRoad {
public:
    // Waits for both links, since the tests send at once. EXPECT is used because ASSERT returns
    // from its function, which a constructor does not allow.
    explicit CalibrationRoad(int type) : CommandRoad(type) { EXPECT_TRUE(WaitConnected()); }
    // The controller refers to the link owned by the base class. This body runs before the base
    // members are destroyed, so the controller is gone before its link.
    ~CalibrationRoad() { MultiPulseController::Stop(); }

    // The calibration messages the sonar received, once `count` arrived.
    std::vector<Command> WaitFor(std::size_t count) const
    {
        (void)platform::testing::WaitFor([&] { return Received(Calibration()).size() >= count; });
        // Returns whatever has arrived, also after a timeout, so the caller's comparison shows
        // what is missing or what came in addition.
        return Received(Calibration());
    }
    // The link also sends other messages after connecting; this set keeps them out of the
    // comparisons.
    static std::set<int> Calibration() { return {1180, 1181, 1182, 1183, 1184, 1185, 1186}; }
};

// The payload of the single-value messages: one 32-bit number, low byte first.
std::vector<std::uint8_t> Value(int v)
{
    std::vector<std::uint8_t> p(4);
    LeWriteI32(p, 0, v);
    return p;
}

// A 1180 reply of recognisable bytes.
std::vector<std::uint8_t> StatusReply(std::size_t size = MultiPulseStatusBlock::Size)
{
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a shifted or
    // overwritten byte is noticed. Byte 5, for example, is 38.
    std::vector<std::uint8_t> p(size);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return p;
}

// Reads a signed 16-bit field, low byte first; the cast restores the sign.
int I16(const std::vector<std::uint8_t>& p, std::size_t at)
{
    return static_cast<std::int16_t>(p[at] | (p[at + 1] << 8));
}

// Setting a time sends the whole status block back, with only a few fields changed over the last
// reply of the sonar.
TEST(MultiPulseController, OffsetAndRegionTravelAsTenthsOverTheLastReply)
{
    CalibrationRoad road(26);
    MultiPulseController::Start(road.Link(), &road.Links().CommandHub(), 26, [](int) {});
    MultiPulseController& c = *MultiPulseController::Instance();
    const std::vector<std::uint8_t> reply = StatusReply();
    road.CommandSonar().SendMessage(1180, CommandTypeReply, reply);
    // The reply has to be stored before the first set call, because the blocks are built on it.
    // Byte 5 is 0 until then and 38 afterwards.
    ASSERT_TRUE(platform::testing::WaitFor([&] { return c.LastStatus().bytes[5] == reply[5]; }));

    // 10 m and 20 m at 1500 m/s, two-way: 13.33 ms offset, 26.67 ms region.
    const float speed = 1500.0f;
    // The factor 2000 holds the two ways and the milliseconds: 10 / 1500 * 2000 is 13.33.
    const float offset = 10.0f / speed * 2000.0f;
    const float region = 20.0f / speed * 2000.0f;
    EXPECT_EQ(c.SetSeafloorOffsetTime(offset), 0);
    EXPECT_EQ(c.SetRegionTime(region), 0);
    // Each set call sends its own block. The second one is examined, as it carries both times.
    const std::vector<Command> sent = road.WaitFor(2);
    ASSERT_EQ(sent.size(), 2u);
    const std::vector<std::uint8_t>& block = sent[1].payload;
    ASSERT_EQ(block.size(), 804u);
    EXPECT_EQ(sent[1].type, 1180);
    EXPECT_EQ(sent[1].commandType, CommandTypeSet);
    EXPECT_EQ(sent[1].subsystem, 20);
    EXPECT_EQ(sent[1].channel, 0);
    // The first field is written by the controller and does not come from the reply.
    EXPECT_EQ(I16(block, 0), 4);
    EXPECT_EQ(I16(block, 420), 133);
    // The second time field holds the end of the region and not its length: 13.33 and 26.67 ms
    // make 40.0 ms, so 400 tenths.
    EXPECT_EQ(I16(block, 422), 400);
    // Everything outside bytes 0, 1 and 420 to 423 must return to the sonar as it came, or a
    // change of time would alter other values of the block.
    for (std::size_t i = 2; i < 804; ++i) {
        if (i < 420 || i >= 424) {
            ASSERT_EQ(block[i], reply[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(c.SendFailures(), 0);
}

// Covers times that are set alone, too small, negative or too large for their field, each on a new
// connection and controller.
TEST(MultiPulseController, OffsetsAndRegionsAsTheSonarSeesThem)
{
    struct Case {
        const char* name;
        float offset; // < -100: never set
        float region; // < -100: never set
        bool sends;
        int offsetTenths; // the received 0x?? when kept
        int regionEndTenths;
    };
    const std::vector<std::uint8_t> reply = StatusReply();
    // A field whose time was never set keeps the value of the reply.
    const int keptOffset = I16(reply, 420), keptRegion = I16(reply, 422);
    // A region without an offset counts from 0, so 10 ms ends at 100 tenths. Below 1 ms, or with a
    // negative offset, no block is sent. 5000 ms would be 50000 tenths, beyond a signed 16-bit
    // field, and both fields are held at 32767. 2.25 ms is 22.5 tenths and is stored as 22.
    const Case cases[] = {
        {"region only", -1000, 10.0f, true, keptOffset, 100},
        {"region below 1 ms, no offset", -1000, 0.5f, false, 0, 0},
        {"negative offset alone", -5.0f, -1000, false, 0, 0},
        {"offset beyond the field", 5000.0f, 10.0f, true, 32767, 32767},
        {"offset only", 2.25f, -1000, true, 22, keptRegion},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CalibrationRoad road(22);
        MultiPulseController::Start(road.Link(), &road.Links().CommandHub(), 22, [](int) {});
        MultiPulseController& c = *MultiPulseController::Instance();
        road.CommandSonar().SendMessage(1180, CommandTypeReply, reply);
        ASSERT_TRUE(platform::testing::WaitFor([&] { return c.ReplyCount() == 1; }));
        // -1000 stands for a call left out, while -5 is really passed in, to show that the
        // controller itself holds it back.
        if (k.offset > -100)
            (void)c.SetSeafloorOffsetTime(k.offset);
        if (k.region > -100)
            (void)c.SetRegionTime(k.region);
        c.RequestStatus(); // a marker: once it arrives, everything before it has
        // Status requests and calibration blocks share type 1180, so the command type has to tell
        // the marker from a block.
        const auto marker = [&] {
            for (const Command& s : road.Received(CalibrationRoad::Calibration()))
                if (s.type == 1180 && s.commandType != CommandTypeSet)
                    return true;
            return false;
        };
        ASSERT_TRUE(platform::testing::WaitFor(marker));
        const std::vector<Command> sent = road.Received(CalibrationRoad::Calibration());
        std::vector<std::uint8_t> last;
        // When both times are set there are two blocks; the later one holds the final state.
        for (const Command& s : sent)
            if (s.type == 1180 && s.commandType == CommandTypeSet)
                last = s.payload;
        ASSERT_EQ(!last.empty(), k.sends);
        if (k.sends) {
            EXPECT_EQ(I16(last, 420), k.offsetTenths);
            EXPECT_EQ(I16(last, 422), k.regionEndTenths);
        }
    }
}

// Selecting a subsystem sends a status query and then the mode, which depends on the system type:
// 3 for type 26 and 1 for type 22.
TEST(MultiPulseController, SelectingASubsystemAsksForStatusThenTheMode)
{
    struct Case {
        int type;
        int mode;
    };
    for (const Case k : {Case{26, 3}, Case{22, 1}}) {
        SCOPED_TRACE(k.type);
        CalibrationRoad road(k.type);
        std::vector<int> pauses;
        // The pause function only records its argument, so the test does not wait, and the two
        // selections must show one pause of 50 ms each.
        MultiPulseController::Start(road.Link(), &road.Links().CommandHub(), k.type,
                                    [&](int ms) { pauses.push_back(ms); });
        MultiPulseController::Instance()->SelectSubsystem(21);
        // The refused number does not stop the messages: query and mode go out again for subsystem
        // 21.
        MultiPulseController::Instance()->SelectSubsystem(250); // ignored: keeps 21
        const std::vector<Command> expected = {
            {1180, CommandTypeQuery, 21, 0, {}},
            {1181, CommandTypeSet, 21, 0, Value(k.mode)},
            {1180, CommandTypeQuery, 21, 0, {}},
            {1181, CommandTypeSet, 21, 0, Value(k.mode)},
        };
        EXPECT_EQ(road.WaitFor(4), expected);
        EXPECT_EQ(pauses, (std::vector<int>{50, 50}));
    }
}

TEST(MultiPulseController, ButtonsMessagesCarryTheirValues)
{
    CalibrationRoad road(26);
    MultiPulseController::Start(road.Link(), &road.Links().CommandHub(), 26, [](int) {});
    MultiPulseController& c = *MultiPulseController::Instance();
    // This only stores the number. The expected list has no message for it, but all five that
    // follow carry subsystem 21.
    c.SetSubsystem(21);
    (void)c.SendAcceptCalibration();
    (void)c.SendCalibrationSource(1);
    (void)c.SendPowerCalibration(125);
    (void)c.SendPowerReset(0);
    (void)c.SendCalibrationMode(1);
    // Accepting has an empty payload; the other four carry one 32-bit value.
    const std::vector<Command> expected = {
        {1182, CommandTypeSet, 21, 0, {}},       {1183, CommandTypeSet, 21, 0, Value(1)},
        {1184, CommandTypeSet, 21, 0, Value(125)}, {1185, CommandTypeSet, 21, 0, Value(0)},
        {1186, CommandTypeSet, 21, 0, Value(1)},
    };
    EXPECT_EQ(road.WaitFor(5), expected);
}

// A reply counts when it is of a calibration type and comes on the command link, but only a status
// reply of full size is stored.
TEST(MultiPulseController, KeepsOnlyWholeStatusRepliesOfTheCommandLink)
{
    CalibrationRoad road(26);
    MultiPulseController::Start(road.Link(), &road.Links().CommandHub(), 26, [](int) {});
    MultiPulseController& c = *MultiPulseController::Instance();
    road.CommandSonar().SendMessage(1180, CommandTypeReply, StatusReply(100)); // short: counted
    road.CommandSonar().SendMessage(1180, CommandTypeSet, StatusReply());      // not a reply
    road.DataSonar().SendMessage(1180, CommandTypeReply, StatusReply());       // data link
    road.CommandSonar().SendMessage(1183, CommandTypeReply, Value(1));         // counted
    // The 1183 reply goes last on the command link, so a count of 2 means that the short reply and
    // the Set message before it have been dealt with.
    ASSERT_TRUE(platform::testing::WaitFor([&] { return c.ReplyCount() == 2; }));
    EXPECT_EQ(c.ShortReplyCount(), 1);
    // The block still has its initial zeros, so no part of the short reply was copied into it.
    const MultiPulseStatusBlock kept = c.LastStatus();
    for (std::uint8_t b : kept.bytes) {
        ASSERT_EQ(b, 0);
    }
}

// A command road that refuses while told to.
class RefusingLink : public SonarCommandLink {
public:
    // An odd counter stands for a connected link, as in the test of WaitConnected.
    int GetConnectionCounter() const override { return 1; }
    // A result other than 0 is a refusal. Refused messages are not recorded, so sent lists only
    // what was accepted.
    int SendCommand(const void*, int, int messageType, int, int, int) override
    {
        if (refuse)
            return 1;
        sent.push_back(messageType);
        return 0;
    }
    int PostToDataHub(SonarMessage*, int) override { return 1; }
    bool refuse = false;
    std::vector<int> sent;
};

TEST(CalibrationSendPacer, SendsASecondAfterTheLastClickAndRepeatsARefusedSend)
{
    RefusingLink link;
    // Built directly and without a hub, so no replies arrive and the shared instance is not
    // touched.
    MultiPulseController c(link, nullptr, 26, [](int) {});
    CalibrationSendPacer pacer;
    std::uint64_t now = 5000;
    // The first call sends although no change was noted, since these values have not been sent
    // before.
    EXPECT_TRUE(pacer.Service(c, 10, 20, now)); // first refresh sends
    link.sent.clear();
    int sends = 0;
    // The clicks fall at 5200 to 6000, each noting a change and so starting the wait again.
    for (int click = 0; click < 5; ++click) { // five quick region clicks
        now += 200;
        pacer.NoteChange(now);
        sends += pacer.Service(c, 10, 21.0f + static_cast<float>(click), now) ? 1 : 0;
    }
    for (int tick = 0; tick < 5; ++tick) { // the 200 ms refresh: due after 1000 ms
        now += 200;
        sends += pacer.Service(c, 10, 25, now) ? 1 : 0;
    }
    // The last tick is at 7000, exactly 1000 ms after the last click, which is not yet enough. The
    // next one at 7200 sends.
    EXPECT_EQ(sends, 0);
    now += 200;
    EXPECT_TRUE(pacer.Service(c, 10, 25, now));
    // One send of the pacer is two blocks, one for the offset and one for the region.
    EXPECT_EQ(link.sent, (std::vector<int>{1180, 1180}));

    link.refuse = true;
    now += 2000;
    EXPECT_FALSE(pacer.Service(c, 12, 25, now));
    // Both blocks are tried and both count as failures, and the false result tells that the values
    // are still unsent.
    EXPECT_EQ(c.SendFailures(), 2);
    link.refuse = false;
    link.sent.clear();
    // The repeat also waits more than a second after the refused attempt, and needs no new click.
    now += 1001;
    EXPECT_TRUE(pacer.Service(c, 12, 25, now)); // repeated
    EXPECT_EQ(link.sent, (std::vector<int>{1180, 1180}));
    // Once the values are accepted, time alone does not cause another send.
    EXPECT_FALSE(pacer.Service(c, 12, 25, now + 5000)); // nothing changed
}

TEST(MultiPulseController, InstanceExistsBetweenStartAndStop)
{
    RefusingLink link;
    // Stop must accept that no controller is running, which is the case when this test runs alone.
    MultiPulseController::Stop();
    EXPECT_EQ(MultiPulseController::Instance(), nullptr);
    MultiPulseController::Start(link, nullptr, 1);
    ASSERT_NE(MultiPulseController::Instance(), nullptr);
    // 20 is the subsystem in use until another one is selected.
    EXPECT_EQ(MultiPulseController::Instance()->CalibrationSubsystem(), 20);
    // The link is local to this test, so the shared controller must be gone before the test
    // returns.
    MultiPulseController::Stop();
    EXPECT_EQ(MultiPulseController::Instance(), nullptr);
}

} // namespace
} // namespace nerivade
