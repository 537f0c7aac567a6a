/*
 * Runs the KP reader against a pseudo-terminal and the event mark watcher against a fake serial
 * line, both under a test clock that the tests advance by hand. Text written to the terminal is
 * picked up by the input in the background, posted to the host's data hub as a message and caught
 * there by a recorder, while the test polls the input's status. Because the inputs work on their
 * own, a test waits for an effect before it moves the clock or writes more.
 */
#include "recording/EventMarkInput.h"
#include "recording/KPInput.h"

#include "core/MessageTypes.h"
#include "platform/clock/Clock.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/FakeLine.h"
#include "platform/serial/tests/PtyPair.h"
#include "recording/clock/ClockKeeping.h"
#include "recording/tests/TopsideTestSupport.h"

#include <gtest/gtest.h>

namespace nerivade {
namespace {

using namespace topsidetest;

constexpr int KpPort = 41;

class KPInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty_.Valid());
        // The input knows only the port number from the settings, so the number must lead to the
        // terminal before a test calls Start.
        platform::serial::SetComPortDevice(KpPort, pty_.SlavePath());
        ClockResetForTest();
        host_.DataHub()->AddObserver(&hub_);
        host_.General().KPPort = KpPort;
    }
    void TearDown() override
    {
        // The reader ends first; otherwise it could post to the hub or open the port while the
        // observer and the device mapping are being taken away.
        input_.Stop();
        host_.DataHub()->RemoveObserver(&hub_);
        platform::serial::SetComPortDevice(KpPort, "");
        ClockResetForTest();
    }
    bool WaitStatus(std::int32_t status) { return WaitFor([&] { return input_.GetStatus() == status; }); }
    // Waits until the reader made a few passes after the line.
    void Settle()
    {
        // A test that expects no change has no event to wait for. Counting on from the current
        // activity gives the reader time to take in what was just written.
        const int start = input_.GetActivityCount();
        WaitFor([&] { return input_.GetActivityCount() >= start + 3; });
    }

    platform::clock::ScopedTestClock clock_;
    serialtest::PtyPair pty_;
    HubRecorder hub_;
    FakeHost host_{16};
    // Declared last, so it is destroyed first, while the host, recorder and terminal it works with
    // still exist.
    KPInput input_;
};

TEST_F(KPInputTest, ValuesBecomeMessagesAndTheStatusFollowsTheLine)
{
    input_.SetHost(&host_);
    input_.Start();
    ASSERT_TRUE(WaitStatus(KPInput::OpenNoData));
    pty_.Write("12.345\n");
    ASSERT_TRUE(WaitFor([&] { return hub_.Count() == 1; }));
    const Bytes m = hub_.Messages()[0];
    // 16 bytes of message header and 20 of payload; the offsets below count from the start of the
    // message, so 28 is payload byte 12.
    ASSERT_EQ(m.size(), 36u);
    const SonarMessageHeader h = HeaderOf(m);
    EXPECT_EQ(h.messageType, MessageTypeKilometrePost);
    EXPECT_EQ(h.commandType, 2);
    EXPECT_EQ(h.subsystem, 101);
    EXPECT_EQ(h.channel, KpPort);
    EXPECT_EQ(h.protocolVersion, 13);
    // Exact equality works because the test clock has not moved since the value was read.
    EXPECT_EQ(LeReadI32(m, 16), ClockNow().seconds);
    EXPECT_EQ(LeReadI32(m, 24), 3);
    EXPECT_FLOAT_EQ(LeReadFloat(m, 28), 12.345f);
    EXPECT_EQ(LeReadI32(m, 32), 1);
    EXPECT_EQ(hub_.Sources()[0], MessageSourceSerialInput);
    EXPECT_TRUE(WaitStatus(KPInput::ValuesArriving));

    // Lines without a number keep the status until 10 s after the last value.
    pty_.Write("no value here\n" + std::string(200, 'x') + "\n");
    Settle();
    EXPECT_EQ(input_.GetStatus(), KPInput::ValuesArriving);
    // One millisecond past the 10 s, so the next line without a number is enough to change the
    // status.
    clock_.AdvanceMs(10001);
    pty_.Write("still nothing\n");
    EXPECT_TRUE(WaitStatus(KPInput::NoValues));
    EXPECT_EQ(hub_.Count(), 1u);

    // Values resume, then stop: reported once, then the port shows idle.
    pty_.Write("7.5\r");
    // The value was ended by a carriage return alone, so this also shows that it closes a line as
    // a newline does.
    ASSERT_TRUE(WaitFor([&] { return hub_.Count() == 2; }));
    EXPECT_TRUE(WaitStatus(KPInput::ValuesArriving));
    clock_.AdvanceMs(4001);
    EXPECT_TRUE(WaitStatus(KPInput::DataStopped));
    EXPECT_TRUE(WaitStatus(KPInput::OpenNoData));
}

TEST_F(KPInputTest, NoPortOrAnUnknownParserPostsNothing)
{
    host_.General().KPParser = 1;
    input_.SetHost(&host_);
    input_.Start();
    ASSERT_TRUE(WaitStatus(KPInput::OpenNoData));
    pty_.Write("5.0\n");
    Settle();
    EXPECT_EQ(hub_.Count(), 0u);
    // The first reader must have ended before the settings it shares with the second one change.
    input_.Stop();

    host_.General().KPPort = 0;
    KPInput none;
    none.SetHost(&host_);
    none.Start();
    EXPECT_TRUE(WaitFor([&] { return none.GetStatus() == KPInput::NoPort; }));
    none.Stop(); // ends within its wait for a port
    EXPECT_EQ(hub_.Count(), 0u);
}

TEST(EventMarkInput, PulsesCloserThanTwoAndAHalfSecondsCountOnce)
{
    platform::clock::ScopedTestClock clock;
    auto line = std::make_shared<platform::serial::FakeLine>("mark");
    platform::serial::InstallFakeComPort(5, line);
    GeneralSettings general;
    general.MarkPort = 5;
    {
        EventMarkInput input(general);
        ASSERT_TRUE(input.IsWatching());
        auto pulse = [&] {
            // The count is read before the ring so the wait cannot miss it. Waiting ties the pulse
            // to the present clock time; if the clock advanced first, the gap between two pulses
            // would be uncertain.
            const int seen = input.RingEventsSeen();
            line->PulseRing();
            ASSERT_TRUE(WaitFor([&] { return input.RingEventsSeen() > seen; }));
        };
        pulse();
        clock.AdvanceMs(1000);
        pulse();
        // Only 1000 ms separate the two rings, less than 2500, so they make one mark, and taking
        // it clears it.
        EXPECT_TRUE(input.TakePulse());
        EXPECT_FALSE(input.TakePulse());
        for (int i = 0; i < 3; ++i) {
            // At 3000 ms apart each ring is a mark of its own.
            clock.AdvanceMs(3000);
            pulse();
        }
        EXPECT_TRUE(input.TakePulse()); // three marks collapse into one
        EXPECT_FALSE(input.TakePulse());
        // Ends without waiting for another pulse.
        input.Stop();
        EXPECT_FALSE(input.IsWatching());
    }
    platform::serial::RemoveFakeComPort(5);

    for (int port : {0, 17}) {
        general.MarkPort = port;
        EventMarkInput off(general);
        EXPECT_FALSE(off.IsWatching()) << port;
        EXPECT_FALSE(off.TakePulse()) << port;
    }
}

TEST(EventMarkInput, PolledEdges)
{
    // A pulse is 0x40 going from set to clear, or 0x04 becoming set without 0x40 rising in the
    // same step. So 0x40 to 0x44 counts, but 0x00 to 0x44 does not.
    struct Case {
        unsigned previous, status;
        bool pulse;
    } cases[] = {
        {0x40, 0x00, true},  {0x00, 0x00, false}, {0x04, 0x00, false}, {0x00, 0x04, true},
        {0x40, 0x44, true},  {0x00, 0x44, false}, {0x40, 0x40, false}, {0x04, 0x44, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventMarkInput::PolledEdge(c.previous, c.status), c.pulse) << c.previous << " " << c.status;
}

} // namespace
} // namespace nerivade
