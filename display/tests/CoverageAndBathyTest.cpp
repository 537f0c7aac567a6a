// Coverage records from processed pings, and bathymetry result pairing and
// display frames.

#include "display/BathyPointFrame.h"
#include "display/CoverageTrack.h"
#include "display/DisplayDiagnostics.h"
#include "display/VantuBathyProcessor.h"
#include "display/tests/DisplayTestSupport.h"

namespace nerivade::test {
namespace {

// Feeds synthetic pings and bathymetry messages through a DisplayRig and checks the bytes of the
// coverage records and the frames in the bathymetry queues. The Coverage fixture shows channels 2
// and 3 as a pair on display 0, and its Ping feeds both sides so that each call completes a pair
// and may add a record to rig.outputs.coverage. The Bathy fixture puts a counting engine behind
// the store and opens both bathymetry windows, after which its tests feed type 3000 to 3002
// messages. What a test has fed before matters, since the last position, a waiting half and
// accepted settings carry over to the next message.
class Coverage : public ::testing::Test {
protected:
    Coverage() {
        rig.general.CoverageMapping = 1;
        DisplayProcessingParameters& p = rig.Edit(0);
        p.Channel = 2;
        p.Channel2 = 3;
        p.PairingMode = 1;
        rig.Done(0);
    }
    // Both sides carry the same ping number and position, so the pair is complete when the loop
    // ends. Lines() then takes the finished lines out so that they don't fill the line queue over
    // several pings.
    void Ping(std::uint32_t n, std::int16_t units, std::int32_t x, std::int32_t y) {
        for (std::uint8_t side = 0; side < 2; ++side) {
            SonarDataHeader h = DataHeader(n, 200);
            h.CoordUnits = units;
            h.GroupCoordX = x;
            h.GroupCoordY = y;
            h.Year = 2024;
            h.Day = 40;
            h.StartFreq10Hz = 10000;
            h.EndFreq10Hz = 12000;
            rig.Feed(MakeData(h, Int16Samples(std::vector<int>(200, 1)), 20, side));
        }
        rig.Lines();
    }
    DisplayRig rig;
};

// The second ping repeats the position of the first and so adds no record. The record is a 16-byte
// message header followed by a 100-byte body, 116 bytes in all, and offsets into body count from
// the end of that header.
TEST_F(Coverage, OneRecordPerNewShipPosition) {
    Ping(1, 1, 5000, 7000);
    Ping(2, 1, 5000, 7000);
    ASSERT_EQ(rig.outputs.coverage.size(), 1u);
    const auto& r = rig.outputs.coverage[0];
    ASSERT_EQ(r.size(), 116u);
    const std::span<const std::uint8_t> b(r);
    EXPECT_EQ(LeRead16(b, 4), 1341);
    EXPECT_EQ(b[3], 29);
    EXPECT_EQ(b[7], 20);
    EXPECT_EQ(LeRead32(b, 12), 100u);
    const auto body = b.subspan(16);
    EXPECT_EQ(LeRead32(body, 8), 1u);
    EXPECT_EQ(LeRead32(body, 12), 133u);  // the default configuration of type 1
    // The header gives frequencies in units of 10 Hz: the middle of 10000 and 12000 is 11000,
    // which is 110000 Hz.
    EXPECT_FLOAT_EQ(LeReadFloat(body, 20), 110000.0f);
    // With coordinate units 1 the position is divided by 1000, so 5000 becomes 5.0 and 7000
    // becomes 7.0.
    EXPECT_FLOAT_EQ(LeReadFloat(body, 56), 5.0f);
    EXPECT_FLOAT_EQ(LeReadFloat(body, 60), 7.0f);
    EXPECT_FLOAT_EQ(LeReadFloat(body, 48), 5.0f);
    EXPECT_EQ(LeRead16(body, 64), 1);
    // 200 samples of 40 us at 1500 m/s reach 6 m.
    EXPECT_FLOAT_EQ(LeReadFloat(body, 28), 6.0f);
}

// Ping 2 has no position and sends a record with units 0 and zero coordinates. Ping 3 is still
// without one and adds nothing, so the count stays at 2 until ping 4 brings a position again.
TEST_F(Coverage, LostPositionSendsOneEmptyRecord) {
    Ping(1, 1, 5000, 7000);
    Ping(2, 0, 0, 0);
    Ping(3, 0, 0, 0);
    ASSERT_EQ(rig.outputs.coverage.size(), 2u);
    const auto body = std::span<const std::uint8_t>(rig.outputs.coverage[1]).subspan(16);
    EXPECT_EQ(LeRead16(body, 64), 0);
    EXPECT_FLOAT_EQ(LeReadFloat(body, 56), 0.0f);
    Ping(4, 1, 6000, 7000);
    EXPECT_EQ(rig.outputs.coverage.size(), 3u);
}

TEST_F(Coverage, TrackGapFallsBackToTheStraightOffset) {
    // Latitude and longitude in 1/10000 minute; fixes 50 m apart northwards.
    Ping(1, 2, 0, 600000);
    // 270 units are 0.027 minutes of latitude, and at 1852 m to the minute that is 50 m.
    Ping(2, 2, 0, 600270);
    ASSERT_EQ(rig.outputs.coverage.size(), 2u);
    const auto body = std::span<const std::uint8_t>(rig.outputs.coverage[1]).subspan(16);
    // No layback and no offsets: the towfish is where the ship is.
    EXPECT_NEAR(LeReadFloat(body, 52), LeReadFloat(body, 60), 1e-4);
    EXPECT_EQ(LeRead16(body, 64), 2);
}

// The key alone does not decide: key 2 gives 20 for type 12 but -1, no subsystem, for type 29.
// Within type 14 the key does matter, as 5 gives 21 and 2 gives 20.
TEST(CoverageSubsystem, BySystemTypeAndKey) {
    struct Case {
        int type, key, subsystem;
    };
    const Case cases[] = {{1, 4, 20}, {12, 2, 20}, {27, 4, 40}, {33, 2, 20}, {17, 0, 0},
                          {29, 2, -1}, {11, 2, -1}, {14, 5, 21}, {14, 2, 20}};
    for (const Case& c : cases) {
        EXPECT_EQ(CoverageTrack::SubsystemFor(c.type, c.key), c.subsystem) << c.type << " " << c.key;
    }
}

// Both binning calls raise the same counter, write nothing to their output spans and return 0. A
// test can therefore see that a pair was binned, but not by which of the two ways.
struct FakeBinning : BathyBinningEngine {
    int calls = 0;
    BathyProcessingLimits Limits() const override { return {50.0f, 1.0f, 40.0f, 60.0f}; }
    int BinByDistance(std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::span<std::uint8_t>,
                      std::span<std::uint8_t>, float, float) override {
        ++calls;
        return 0;
    }
    int BinByAngle(std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::span<std::uint8_t>,
                   std::span<std::uint8_t>) override {
        ++calls;
        return 0;
    }
};

// A type-3000 result: side by channel byte, soundings of (index, angle code).
SonarMessage* Result(std::uint32_t ping, std::uint8_t side, std::vector<std::pair<int, int>> soundings,
                     std::size_t cut = 0) {
    // 80 fixed bytes come first, then 8 bytes for each sounding, of which only the first four are
    // filled; the rest stay zero.
    std::vector<std::uint8_t> p(80 + 8 * soundings.size());
    LeWrite32(p, 8, ping);
    LeWrite16(p, 12, static_cast<std::uint16_t>(soundings.size()));
    LeWriteFloat(p, 48, 1.0e-5f);
    LeWriteFloat(p, 56, 0.01f);
    LeWrite32(p, 64, 20000000);
    for (std::size_t i = 0; i < soundings.size(); ++i) {
        LeWrite16(p, 80 + 8 * i, static_cast<std::uint16_t>(soundings[i].first));
        LeWriteI16(p, 80 + 8 * i + 2, static_cast<std::int16_t>(soundings[i].second));
    }
    // The cut comes after the count was written, so the message still announces all its soundings.
    // Two soundings with a cut of 4 leave 92 of 96 bytes and a count of 2.
    p.resize(p.size() - cut);
    return SonarMessageCreate(SonarMessageHeader::Make(3000, 0, 0, side, 0), p);
}

class Bathy : public ::testing::Test {
protected:
    Bathy() {
        rig.services.binning = &binning;
        rig.store.SetServices(rig.services);
        rig.store.Binning().Load(100.0f);
        BathyDisplayParameters& d = rig.store.LockBathyDisplayParameters();
        d.InterferometryOpen = 1;
        d.InterferometryArea = {0, 0, 420, 340};
        d.BinningOpen = 1;
        d.BinningArea = {0, 0, 0, 300};  // no width: no frames
        rig.store.UnlockBathyDisplayParameters();
    }
    // Empties the queue and returns how many frames it held, so a second call counts only frames
    // queued since. The entry carries a plain pointer, and the frame must be deleted before the
    // pop, while the entry can still be read.
    int Frames(DisplayParameterStore::BathyQueue q) {
        int n = 0;
        MessageQueue* queue = rig.store.GetBathyQueue(q);
        while (MessageQueueEntry* e = MessageQueuePeek(queue)) {
            delete static_cast<BathyPointFrame*>(e->data);
            MessageQueuePop(queue, 0);
            ++n;
        }
        return n;
    }
    // Declared before the rig and so destroyed after it, because the store in the rig holds a
    // pointer to this engine.
    FakeBinning binning;
    DisplayRig rig;
};

// Ping 10 waits on side 0 until ping 11 arrives on side 1. The numbers differ, so ping 10 is
// dropped and ping 11 waits instead, which is why a half is still pending without any frame.
TEST_F(Bathy, PairsByPingAndDropsTheLostPartner) {
    rig.Feed(Result(10, 0, {{100, 1000}}), 7);
    rig.Feed(Result(11, 1, {{100, 1000}}), 7);
    EXPECT_EQ(Frames(DisplayParameterStore::BathyQueue::Interferometry), 0);
    EXPECT_TRUE(rig.Processor().Bathy().HasPending());
    // This completes ping 11: two soundings here and one from the other side make the 3 points of
    // the frame. The origin of 210 is half the window's width of 420.
    rig.Feed(Result(11, 0, {{100, -1000}, {200, 500}}), 7);
    EXPECT_EQ(binning.calls, 1);
    EXPECT_EQ(rig.host.posted.size(), 2u) << "the binned pair goes back to the hub";
    // The frame is only looked at here and stays in the queue. Frames() below deletes it, so the
    // pointer must not be used after that call.
    MessageQueue* q = rig.store.GetBathyQueue(DisplayParameterStore::BathyQueue::Interferometry);
    ASSERT_NE(MessageQueuePeek(q), nullptr);
    auto* frame = static_cast<BathyPointFrame*>(MessageQueuePeek(q)->data);
    EXPECT_EQ(frame->pointCount, 3);
    EXPECT_EQ(MessageQueuePeek(q)->value, 3);
    EXPECT_EQ(frame->xOrigin, 210);
    EXPECT_EQ(Frames(DisplayParameterStore::BathyQueue::Interferometry), 1);
    EXPECT_EQ(Frames(DisplayParameterStore::BathyQueue::Binning), 0);
}

// The second sounding lacks its last 4 bytes. The whole result is refused, not just that sounding,
// so nothing waits for a partner.
TEST_F(Bathy, TruncatedResultIsSkipped) {
    const auto before = DisplayDiagnostics::Count();
    rig.Feed(Result(5, 0, {{1, 1}, {2, 2}}, 4), 7);
    EXPECT_FALSE(rig.Processor().Bathy().HasPending());
    EXPECT_GT(DisplayDiagnostics::Count(), before);
}

// A value counts only when its flag bit is set, 8 for the angle offset in type 3001 and 16 for the
// sound speed in type 3002. The flag is not enough for a sound speed of -5, which leaves 1500 in
// place.
TEST_F(Bathy, AngleOffsetAndSoundSpeedNeedTheirFlags) {
    auto message = [](std::uint16_t type, std::uint32_t flags, std::size_t at, float v) {
        std::vector<std::uint8_t> p(40);
        LeWrite32(p, 8, flags);
        LeWriteFloat(p, at, v);
        return SonarMessageCreate(SonarMessageHeader::Make(type, 0, 0, 0, 0), p);
    };
    rig.Feed(message(3001, 0, 24, 3.0f), 7);
    EXPECT_FLOAT_EQ(rig.Processor().Bathy().AngleOffset(), 0.0f);
    rig.Feed(message(3001, 8, 24, 3.0f), 7);
    EXPECT_FLOAT_EQ(rig.Processor().Bathy().AngleOffset(), 3.0f);
    rig.Feed(message(3002, 16, 28, -5.0f), 7);
    EXPECT_FLOAT_EQ(rig.Processor().Bathy().SoundSpeed(), 1500.0f);
    rig.Feed(message(3002, 16, 28, 1490.0f), 7);
    EXPECT_FLOAT_EQ(rig.Processor().Bathy().SoundSpeed(), 1490.0f);
}

} // namespace
} // namespace nerivade::test
