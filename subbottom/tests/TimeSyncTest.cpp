/*
 * Checks how a link handler treats clock messages: the peer's answer to its own time request, a
 * peer that sets this clock or asks for the time, and the calibration of the time stamp counter.
 * Handler brings the protected entry points within reach, and the control bits left pending show
 * what the handler would send. Each handler test builds a Clock before its handler, because the
 * expected offsets and delays are exact and need a time that moves only when told to.
 */
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "core/acquisition/LinkStatistics.h"
#include "platform/clock/Clock.h"
#include "recording/clock/ClockKeeping.h"
#include "subbottom/SubBottomLinkHandler.h"
#include "subbottom/TimeBase.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace subbottom::test {
namespace {

using nerivade::TimeValue;

// The handler with its protected parts in reach.
class Handler : public SubBottomLinkHandler {
public:
    explicit Handler(vantu::LinkStatistics* s) : SubBottomLinkHandler(Link{}, s) {}
    using SubBottomLinkHandler::ControlBytes;
    using SubBottomLinkHandler::OnTimeAnswer;
    // A message as the socket layer hands it over.
    void Receive(std::uint16_t type, std::uint8_t commandType, const std::vector<std::uint8_t>& payload)
    {
        // The buffer holds a 16-byte header and then the payload, so an empty payload still asks
        // for 16 bytes. The fatal assertion returns from Receive alone; the calling test goes on.
        bool error = false;
        auto bytes = GetReceiveBuffer(static_cast<std::int64_t>(16 + payload.size()), error, 1);
        ASSERT_FALSE(error);
        nerivade::SonarMessageHeader::Make(type, commandType, 0, 0, static_cast<std::uint32_t>(payload.size()))
            .Write(bytes);
        std::copy(payload.begin(), payload.end(), bytes.begin() + 16);
        OnMessageReceived(1);
    }
};

// Starts at 12:00 UTC on 1 March 2024, the 1709294400 seconds the cases count from. The member is
// built before the constructor body runs, so the reset and resynchronisation already see the test
// time.
struct Clock {
    platform::clock::ScopedTestClock test{1709294400000LL};
    Clock()
    {
        nerivade::ClockResetForTest();
        nerivade::ClockResynchronise();
    }
    ~Clock() { nerivade::ClockResetForTest(); }
};

// Hands over a millisecond count that may be negative, 0 - 3000 = -3000 for example, and leaves
// the borrow from the seconds to TimeNormalize. Widening first keeps the subtraction clear of int
// overflow.
TimeValue Minus(TimeValue t, int ms)
{
    TimeValue out;
    nerivade::TimeNormalize(out, t.seconds, static_cast<std::int64_t>(t.milliseconds) - ms);
    return out;
}

TEST(SubBottomTimeSync, ThePeersClockIsSetOrMovedOnlyWithinTheRoundTrip)
{
    // The cases sit on both sides of the limits: 2000 ms sets the clock, 1999 ms moves it, 6 ms
    // still moves it and 5 ms does not. A move is a fifth of the offset with the sign turned and
    // the fraction dropped, so 1999 gives -399.
    const struct {
        int offsetMs;
        int roundTripMs;
        std::uint8_t bits;
        int adjust;
    } cases[] = {
        {2000, 10, nerivade::SonarSocketMessageHandler::ClockSetBit, 0},
        {-2000, 0, nerivade::SonarSocketMessageHandler::ClockSetBit, 0},
        {1999, 10, nerivade::SonarSocketMessageHandler::ClockAdjustBit, -399},
        {6, 10, nerivade::SonarSocketMessageHandler::ClockAdjustBit, -1},
        {-6, 10, nerivade::SonarSocketMessageHandler::ClockAdjustBit, 1},
        {5, 10, 0, 0},
        {3000, 50, 0, 0},   // a reply 50 ms after its request counts only in the statistics
        {400000000, 5, nerivade::SonarSocketMessageHandler::ClockSetBit, 0}, // days apart: no wrap
    };
    for (const auto& c : cases) {
        Clock clock;
        vantu::LinkStatistics stats;
        Handler h(&stats);
        h.SetTimeSync(true);
        h.OnLinkUp(1);
        h.OnIdle(1); // the time request goes out now
        clock.test.AdvanceMs(c.roundTripMs);
        // Going idle can leave the request and keep-alive bits pending; without those two nothing
        // may be waiting before the answer arrives.
        const std::uint8_t before = h.GetPendingControl() & ~nerivade::SonarSocketMessageHandler::TimeRequestBit &
                                    ~nerivade::SonarSocketMessageHandler::KeepAliveBit;
        EXPECT_EQ(before, 0);
        // The answer is stamped after the clock has advanced, so the offset is measured against
        // the moment of arrival and the round trip does not add to it.
        h.OnTimeAnswer(Minus(nerivade::ClockNow(), c.offsetMs));
        const std::uint8_t bits = h.GetPendingControl() & (nerivade::SonarSocketMessageHandler::ClockSetBit |
                                                           nerivade::SonarSocketMessageHandler::ClockAdjustBit);
        EXPECT_EQ(bits, c.bits) << c.offsetMs;
        if (c.bits == nerivade::SonarSocketMessageHandler::ClockAdjustBit) {
            // The amount is read from byte 16, the first one after the header.
            EXPECT_EQ(nerivade::LeReadI32(h.ControlBytes(nerivade::SonarSocketMessageHandler::ClockAdjustBit), 16),
                      c.adjust)
                << c.offsetMs;
        }
        EXPECT_EQ(stats.replyDelay.load(), c.roundTripMs);
    }
}

// With time synchronisation off a time reply still counts in the link's
// statistics (offset and delay), and the peer's clock is left alone.
TEST(SubBottomTimeSync, AReplyWithoutSyncCountsOnlyInTheStatistics)
{
    Clock clock;
    vantu::LinkStatistics stats;
    Handler h(&stats);
    h.SetTimeSync(false);
    h.OnLinkUp(1);
    const TimeValue peer = Minus(nerivade::ClockNow(), 3000);
    std::vector<std::uint8_t> payload(8);
    nerivade::LeWriteI32(payload, 0, peer.seconds);
    nerivade::LeWriteI32(payload, 4, peer.milliseconds);
    h.Receive(nerivade::MessageTypeTimeSync, nerivade::CommandTypeReply, payload);
    // The word carries the offset times eight plus 1, here 24001.
    EXPECT_EQ(stats.timeDifferenceWord.load(), 3000 * 8 + 1);
    EXPECT_EQ(h.GetPendingControl() & (nerivade::SonarSocketMessageHandler::ClockSetBit |
                                       nerivade::SonarSocketMessageHandler::ClockAdjustBit),
              0);
}

TEST(SubBottomTimeSync, ThePeerSetsThisClockOnlyWhenAllowedAndNeverBefore1980)
{
    // The first two seconds values lie an hour ahead, far outside the 5-second tolerance below, so
    // a clock that moved and one that stayed cannot be confused. 315532799 is one second short of
    // 1980.
    const struct {
        bool sync;
        std::int32_t seconds;
        bool moved;
    } cases[] = {
        {true, 1709294400 + 3600, true},
        {false, 1709294400 + 3600, false},
        {true, 315532799, false}, // 31 December 1979
    };
    for (const auto& c : cases) {
        Clock clock;
        vantu::LinkStatistics stats;
        Handler h(&stats);
        h.SetTimeSync(c.sync);
        std::vector<std::uint8_t> payload(8, 0);
        nerivade::LeWriteI32(payload, 0, c.seconds);
        const std::int64_t before = nerivade::ClockNow().seconds;
        h.Receive(22, 0, payload);
        const std::int64_t after = nerivade::ClockNow().seconds;
        EXPECT_EQ(std::llabs(after - c.seconds) < 5, c.moved) << c.seconds;
        EXPECT_EQ(std::llabs(after - before) < 5, !c.moved) << c.seconds;
        EXPECT_EQ(h.GetTimeSync(), c.sync) << "the switch is as it was";
    }
    // A time request is answered whatever the switch.
    Clock clock;
    // Type 22 with command type 1 asks for the time, where command type 0 above sets it. No
    // statistics are needed for this.
    Handler h(nullptr);
    h.Receive(22, 1, {});
    EXPECT_TRUE(h.GetPendingControl() & nerivade::SonarSocketMessageHandler::TimeAnswerBit);
}

TEST(SubBottomTimeSync, TheTimeStampCounterIsCalibratedAgainstTheSourceOrFails)
{
    std::int64_t tenths = 1000;
    std::uint64_t counter = 5000;
    int waits = 0;
    // The simulated wait adds 1,500,000 counts in 500 ms. The result of 300 is therefore in units
    // of 10,000 counts per second, and the 7 counts added by each reading vanish in the rounding.
    CalibrationReads reads{[] { return true; }, [&] { return tenths; },
                           [&] {
                               counter += 7;
                               return counter;
                           },
                           [&] {
                               ++waits;
                               tenths += 5000;     // 500 ms
                               counter += 1500000; // 3,000,000 counts per second
                           }};
    EXPECT_EQ(CalibrateTimeStampCounter(reads), 300);
    EXPECT_EQ(waits, 1);
    reads.hasCounter = [] { return false; };
    EXPECT_EQ(CalibrateTimeStampCounter(reads), 0);
    // A source that moves between every pair of readings fails after ten tries.
    reads.hasCounter = [] { return true; };
    reads.sourceTenths = [&] { return ++tenths; };
    EXPECT_EQ(CalibrateTimeStampCounter(reads), 0);
}

} // namespace
} // namespace subbottom::test
