#include "core/LittleEndian.h"
#include "core/MessageObserver.h"
#include "core/MessageProcessor.h"
#include "core/SonarMessageHeader.h"
#include "navigation/CableCounterInput.h"
#include "navigation/SerialLineRing.h"
#include "navigation/tests/NavigationTestHost.h"
#include "platform/clock/Clock.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/FakeLine.h"
#include "platform/serial/tests/PtyPair.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace nerivade;

namespace {

struct ParseCase {
    int format;
    const char* line;
    std::optional<CableCounterReading> expected;
};

CableCounterReading Out(float v, bool valid = true) {
    CableCounterReading r;
    r.cableOut = v;
    r.cableOutValid = valid;
    return r;
}

TEST(CableCounterInputTest, LineFormats) {
    CableCounterReading speed;
    speed.cableSpeed = 0.52f;
    speed.cableSpeedValid = true;
    CableCounterReading triple {12.5f, -0.25f, 3.0f, true, true, true};
    CableCounterReading numbered {7.0f, 101.5f, 1.25f, true, true, true};
    const std::string eleven = "a b c d e f g h i j 123.25 tail-of-a-long-enough-line";
    const ParseCase cases[] = {
        {0, "L=123.4", Out(123.4f)},
        {0, "S=0.52", speed},
        {0, "  L=88.0", Out(88.0f)},
        {0, "X=1.00", std::nullopt},
        {0, "L=abc", std::nullopt},
        {0, "L=1", std::nullopt},  // too short
        {1, "RD:3.0,-0.25,12.5", triple},
        {1, "RD:3.0,-0.25", std::nullopt},
        {1, "RX:3.0,-0.25,12.5", std::nullopt},
        {2, "anything at all", CableCounterReading {}},
        {3, eleven.c_str(), Out(123.25f)},
        {3, "a b c d e f g h i j k 123.25 tail-of-a-long-enough-line", std::nullopt},
        {3, "a b c d e f g h i j 1", std::nullopt},  // too short
        {4, "$IIXDR,D,250.5,M,CABLE", Out(250.5f)},
        {4, "junk$IIXDR,D,-1.0,M", Out(-1.0f, false)},
        {4, "$IIXDR,A,250.5,M", std::nullopt},
        {5, "OUT:+15.2", Out(15.2f)},
        {5, "OUT:-15.2", Out(-15.2f, false)},
        {5, "OUT:15.2", std::nullopt},
        {6, "$CCA00100.0F", Out(30.48f)},
        {6, "$CCd00012.5m", Out(12.5f)},
        {6, "$CCA00100.0Y", std::nullopt},
        {6, "$CCE00100.0M", std::nullopt},
        {7, "07,1.25,x,7.0,y,101.5", numbered},
        {7, "07,1.25,x,7.0,y", std::nullopt},  // the cable speed field is missing
        {7, "33,1.25,x,7.0,y,101.5", std::nullopt},
        {8, "L=123.4", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        const auto got = CableCounterInput::ParseLine(c.line, c.format);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.format << " " << c.line;
        if (!got) continue;
        EXPECT_NEAR(got->cableOut, c.expected->cableOut, 1e-4) << c.line;
        EXPECT_NEAR(got->cableSpeed, c.expected->cableSpeed, 1e-4) << c.line;
        EXPECT_NEAR(got->auxiliary, c.expected->auxiliary, 1e-4) << c.line;
        EXPECT_EQ(got->cableOutValid, c.expected->cableOutValid) << c.line;
        EXPECT_EQ(got->cableSpeedValid, c.expected->cableSpeedValid) << c.line;
        EXPECT_EQ(got->auxiliaryValid, c.expected->auxiliaryValid) << c.line;
    }
}

TEST(SerialLineRingTest, LinesAcrossTheWrapRefusalAndOverlongLines) {
    SerialLineRing ring;
    char line[16];
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), -1);
    EXPECT_EQ(SerialLineRingTakeLine(ring, nullptr, 0), -1);
    // Move the positions close to the end so that the next line wraps.
    const std::string filler(SerialLineRing::Size - 5, 'f');
    ASSERT_EQ(SerialLineRingAppend(ring, filler.data(), static_cast<int>(filler.size())),
              static_cast<int>(filler.size()));
    ring.readPosition = ring.writePosition;
    EXPECT_EQ(SerialLineRingAppend(ring, "L=12.5\r\nS=1", 11), 11);
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), 6);
    EXPECT_STREQ(line, "L=12.5");
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), 0);  // the LF of CR LF
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), -1);  // "S=1" waits for its end
    // While the ring holds a line end, a block that would reach the read
    // position is refused whole.
    EXPECT_EQ(SerialLineRingAppend(ring, "\n", 1), 1);
    const std::string big(SerialLineRing::Size - 4, 'b');
    EXPECT_EQ(SerialLineRingAppend(ring, big.data(), static_cast<int>(big.size())), 0);
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), 3);
    EXPECT_STREQ(line, "S=1");
    // A line that does not fit the caller's buffer is dropped; the next one comes.
    EXPECT_EQ(SerialLineRingAppend(ring, "0123456789abcdefXYZ\nL=1.0\n", 26), 26);
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), 0);
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), 5);
    EXPECT_STREQ(line, "L=1.0");
}

// Bytes without a line end (a wrong baud rate, noise) fill the ring; the ring
// then drops that line instead of refusing everything after it.
TEST(SerialLineRingTest, AFullRingWithoutALineEndIsDropped) {
    SerialLineRing ring;
    char line[16];
    const std::string noise(SerialLineRing::Size - 1, 'x');
    ASSERT_EQ(SerialLineRingAppend(ring, noise.data(), static_cast<int>(noise.size())),
              static_cast<int>(noise.size()));
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), -1);
    EXPECT_EQ(SerialLineRingAppend(ring, "tail\r\nL=2.0\n", 12), 12);
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), 0);  // the rest of the noise
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), 0);  // the LF of CR LF
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), 5);
    EXPECT_STREQ(line, "L=2.0");
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), -1);

    // Emptying the ring forgets the rest of a dropped line.
    ASSERT_EQ(SerialLineRingAppend(ring, noise.data(), static_cast<int>(noise.size())),
              static_cast<int>(noise.size()));
    EXPECT_EQ(SerialLineRingAppend(ring, "more", 4), 4);
    SerialLineRingClear(ring);
    EXPECT_EQ(SerialLineRingAppend(ring, "L=3.0\n", 6), 6);
    EXPECT_EQ(SerialLineRingTakeLine(ring, line, sizeof line), 5);
    EXPECT_STREQ(line, "L=3.0");

    // A block larger than the ring can ever hold is refused.
    const std::string huge(SerialLineRing::Size, 'h');
    EXPECT_EQ(SerialLineRingAppend(ring, huge.data(), static_cast<int>(huge.size())), 0);
}

TEST(CableCounterInputTest, StatusFollowsTheLine) {
    platform::clock::ScopedTestClock clock;
    auto line = std::make_shared<platform::serial::FakeLine>("cable");
    platform::serial::InstallFakeComPort(61, line);
    navtest::TestHost host;
    std::int32_t time = 5;
    {
        CableCounterInput input(host, false);
        EXPECT_EQ(input.GetStatus(nullptr), 1);
        input.RunPass();
        EXPECT_EQ(input.GetStatus(&time), CableCounterInput::StatusNotConfigured);
        EXPECT_EQ(time, 0);

        host.cablePort = 61;
        host.cableBaud = 19200;
        input.RequestReopen();
        input.RunPass();
        EXPECT_EQ(input.GetStatus(&time), CableCounterInput::StatusNoData);
        EXPECT_EQ(line->Settings().baud, 19200);

        line->Feed("L=12.5\r\n\r\nS=0.3\n");
        input.RunPass();
        EXPECT_EQ(input.GetStatus(&time), CableCounterInput::StatusPosted);
        EXPECT_EQ(host.posted.load(), 2);  // the empty line between is skipped

        clock.AdvanceMs(5001);
        input.RunPass();  // silent: data stopped
        EXPECT_EQ(input.GetStatus(&time), CableCounterInput::StatusDataStopped);
        input.RunPass();
        EXPECT_EQ(input.GetStatus(&time), CableCounterInput::StatusNoData);

        // Lines the format does not know, more than 10 s after the last good one.
        clock.AdvanceMs(6000);
        line->Feed("noise\r\n");
        input.RunPass();
        EXPECT_EQ(input.GetStatus(&time), CableCounterInput::StatusNotUnderstood);
        EXPECT_EQ(host.posted.load(), 2);

        // A rate the line refuses counts as a port that cannot be opened.
        line->SetRefuseSettings(true);
        input.RequestReopen();
        input.RunPass();
        EXPECT_EQ(input.GetStatus(&time), CableCounterInput::StatusCannotOpen);
        line->SetRefuseSettings(false);
        input.RunPass();  // closed: opened again
        EXPECT_EQ(input.GetStatus(&time), CableCounterInput::StatusNoData);
    }
    {
        // Unknown text from start-up: not understood only from 60 s on.
        CableCounterInput input(host, false);
        input.RunPass();
        line->Feed("noise\r\n");
        clock.AdvanceMs(59000);
        input.RunPass();
        EXPECT_EQ(input.GetStatus(&time), CableCounterInput::StatusNoData);
        clock.AdvanceMs(1000);
        line->Feed("noise\r\n");
        input.RunPass();
        EXPECT_EQ(input.GetStatus(&time), CableCounterInput::StatusNotUnderstood);
    }
    platform::serial::RemoveFakeComPort(61);
}

class CableCatcher : public MessageObserver {
public:
    void OnMessage(SonarMessage* message, int source, int) override {
        if (!message || SonarMessageType(message) != 2100) return;
        const auto bytes = SonarMessageBytes(static_cast<const SonarMessage*>(message));
        std::lock_guard lock(mutex_);
        messages_.emplace_back(bytes.begin(), bytes.end());
        sources_.push_back(source);
    }
    std::vector<std::vector<std::uint8_t>> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<int> Sources() {
        std::lock_guard lock(mutex_);
        return sources_;
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> messages_;
    std::vector<int> sources_;
};

TEST(CableCounterInputTest, TelegramsFromASerialLineReachTheDataHub) {
    serialtest::PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    platform::serial::SetComPortDevice(62, pty.SlavePath());
    MessageProcessor hub;
    hub.Start(100);
    CableCatcher catcher;
    hub.AddObserver(&catcher);
    navtest::TestHost host(&hub);
    host.cablePort = 62;
    host.cableParser = 0;
    {
        CableCounterInput input(host);
        std::int32_t time = 0;
        ASSERT_TRUE(platform::testing::WaitFor([&] { return input.GetStatus(&time) == CableCounterInput::StatusNoData; }));
        pty.Write("L=123.4\r\nX=1.00\r\nS=0.52\r\n");
        (void)platform::testing::WaitFor([&] { return catcher.Messages().size() >= 2; });
        input.Stop();
    }
    const auto messages = catcher.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(catcher.Sources(), (std::vector<int> {4, 4}));
    SonarMessageHeader h;
    ASSERT_TRUE(h.Read(messages[0]));
    EXPECT_EQ(h.protocolVersion, 13);
    EXPECT_EQ(h.commandType, 2);
    EXPECT_EQ(h.subsystem, 101);
    EXPECT_EQ(h.channel, 62);
    EXPECT_EQ(h.payloadBytes, 32u);
    ASSERT_EQ(messages[0].size(), 48u);
    const std::span<const std::uint8_t> p0(messages[0].data() + 16, 32);
    const std::span<const std::uint8_t> p1(messages[1].data() + 16, 32);
    EXPECT_EQ(p0[8], 3);
    EXPECT_FLOAT_EQ(LeReadFloat(p0, 12), 123.4f);
    EXPECT_EQ(LeRead16(p0, 20), 1);
    EXPECT_EQ(LeRead16(p0, 22), 0);
    EXPECT_FLOAT_EQ(LeReadFloat(p1, 16), 0.52f);
    EXPECT_EQ(LeRead16(p1, 20), 0);
    EXPECT_EQ(LeRead16(p1, 22), 1);
    SonarMessageHeader h1;
    ASSERT_TRUE(h1.Read(messages[1]));
    EXPECT_EQ(static_cast<std::uint8_t>(h1.sequence - h.sequence), 2);  // the refused line counted too
    hub.RemoveObserver(&catcher);
    hub.Stop();
    platform::serial::SetComPortDevice(62, "");
}

// Noise without line ends on the real line: the input drops it and reads the
// next line, and a reopened port starts with an empty ring.
TEST(CableCounterInputTest, NoiseWithoutLineEndsAndReopeningDoNotStopTheInput) {
    serialtest::PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    platform::serial::SetComPortDevice(67, pty.SlavePath());
    MessageProcessor hub;
    hub.Start(100);
    CableCatcher catcher;
    hub.AddObserver(&catcher);
    navtest::TestHost host(&hub);
    host.cablePort = 67;
    host.cableParser = 0;
    using platform::testing::WaitFor;
    // Passes that found no bytes, counted after the write returned, mean that
    // the reader has taken everything written (no line was understood yet, so
    // every such pass counts an event).
    const auto readAll = [&](CableCounterInput& input) {
        const std::int32_t events = input.EventCount();
        return WaitFor([&] { return input.EventCount() >= events + 2; });
    };
    std::int32_t time = 0;
    {
        CableCounterInput input(host);
        ASSERT_TRUE(WaitFor([&] { return input.GetStatus(&time) == CableCounterInput::StatusNoData; }));
        pty.Write(std::string(SerialLineRing::Size - 1, 'x'));  // fills the ring exactly
        ASSERT_TRUE(readAll(input));
        pty.Write("\r\nL=6.0\r\n");
        EXPECT_TRUE(WaitFor([&] { return catcher.Messages().size() >= 1; }));
        input.Stop();
    }
    {
        CableCounterInput input(host);
        ASSERT_TRUE(WaitFor([&] { return input.GetStatus(&time) == CableCounterInput::StatusNoData; }));
        pty.Write(std::string(300, 'x'));  // half a line, then the port is reopened
        ASSERT_TRUE(readAll(input));
        input.RequestReopen();
        // A pass in flight counts at most one event; two more need a pass
        // that began after the request, which reopens the port.
        const std::int32_t events = input.EventCount();
        ASSERT_TRUE(WaitFor([&] { return input.EventCount() >= events + 3; }));
        pty.Write("L=7.0\r\n");
        EXPECT_TRUE(WaitFor([&] { return catcher.Messages().size() >= 2; }));
        input.Stop();
    }
    const auto messages = catcher.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_FLOAT_EQ(LeReadFloat(std::span<const std::uint8_t>(messages[0]).subspan(16), 12), 6.0f);
    EXPECT_FLOAT_EQ(LeReadFloat(std::span<const std::uint8_t>(messages[1]).subspan(16), 12), 7.0f);
    hub.RemoveObserver(&catcher);
    hub.Stop();
    platform::serial::SetComPortDevice(67, "");
}

// A reader started before any port was configured waits for the settings:
// both a settings load and a page's reopen request bring its line up, and the
// stop ends a reader that still waits.
TEST(CableCounterInputTest, AReaderWithoutAPortTakesUpTheLineTheSettingsComeToName) {
    serialtest::PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    platform::serial::SetComPortDevice(68, pty.SlavePath());
    MessageProcessor hub;
    hub.Start(100);
    CableCatcher catcher;
    hub.AddObserver(&catcher);
    navtest::TestHost host(&hub);
    host.cableParser = 0;
    using platform::testing::WaitFor;
    struct Case {
        const char* change;
        void (CableCounterInput::*tell)();
    };
    const Case cases[] = {
        {"settings load", &CableCounterInput::SettingsChanged},
        {"page's reopen request", &CableCounterInput::RequestReopen},
    };
    std::size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        host.cablePort = 0;
        CableCounterInput input(host);
        std::int32_t time = 0;
        ASSERT_TRUE(WaitFor([&] { return input.GetStatus(&time) == CableCounterInput::StatusNotConfigured; }));
        host.cablePort = 68;
        (input.*c.tell)();
        ASSERT_TRUE(WaitFor([&] { return input.GetStatus(&time) == CableCounterInput::StatusNoData; }));
        // Three more events need a pass begun after a reopen the request
        // brings, so that the line is not written to a port about to close.
        const std::int32_t events = input.EventCount();
        ASSERT_TRUE(WaitFor([&] { return input.EventCount() >= events + 3; }));
        pty.Write("L=8.5\r\n");
        ++expected;
        EXPECT_TRUE(WaitFor([&] { return catcher.Messages().size() >= expected; }));
        input.Stop();
    }
    {
        host.cablePort = 0;
        CableCounterInput waiting(host);
        std::int32_t time = 0;
        ASSERT_TRUE(WaitFor([&] { return waiting.GetStatus(&time) == CableCounterInput::StatusNotConfigured; }));
    }  // joined here: the stop ends the wait
    EXPECT_EQ(catcher.Messages().size(), expected);
    hub.RemoveObserver(&catcher);
    hub.Stop();
    platform::serial::SetComPortDevice(68, "");
}

}  // namespace
