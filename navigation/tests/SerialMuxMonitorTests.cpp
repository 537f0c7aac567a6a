/*
 * Drives the multiplexer monitor with screens as a terminal would receive them. Two helpers build
 * the text, and the parser is tried on it alone. A fake line and a test clock then take the
 * monitor through its states one RunPass at a time; those steps depend on each other, because a
 * status follows from what earlier passes read and when. The last test lets a monitor run by
 * itself on a pseudo terminal, where the test has to wait for the result.
 */
#include "navigation/SerialMuxMonitor.h"
#include "navigation/tests/NavigationTestHost.h"
#include "platform/clock/Clock.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/FakeLine.h"
#include "platform/serial/tests/PtyPair.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace nerivade;
using Result = SerialMuxMonitor::ScreenResult;

namespace {

// One value as the multiplexer draws it: a cursor move, then (in column 30)
// four bytes of label tail before the value.
std::string Cell(int row, int column, const std::string& value) {
    // Cell(16, 30, "-3.5") gives ESC[16;30H, then "dB: -3.5" and three blanks. The parentheses
    // around the choice of label are needed because ?: binds more weakly than +.
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H" + (column == 30 ? "dB: " : "") + value +
           "   ";
}

// The cells come in the order of the status fields: two from row 15, two from row 16, and the two
// rates from row 19. ESC[2J clears the screen first.
std::string FullScreen() {
    return "\x1b[2J" + Cell(15, 30, "23.5") + Cell(15, 50, "21.25") + Cell(16, 30, "-3.5") + Cell(16, 50, "4.0") +
           Cell(19, 30, "19200") + Cell(19, 50, "9600") + "\r\n";
}

TEST(SerialMuxMonitorTest, ScreenParsing) {
    // These fractions are exact in binary, so the results can be compared with == and need no
    // tolerance.
    const PallantLinkStatus full {23.5f, 21.25f, -3.5f, 4.0f, 19200, 9600};
    // A screen that lacks just its last field; what a case appends to it decides between complete,
    // not available and incomplete.
    const std::string five = Cell(15, 30, "23.5") + Cell(15, 50, "21.25") + Cell(16, 30, "-3.5") + Cell(16, 50, "4.0") +
                             Cell(19, 30, "19200");
    const struct {
        std::string text;
        Result result;
        PallantLinkStatus values;
    } cases[] = {
        {FullScreen(), Result::Complete, full},
        {Cell(15, 30, "1.0") + FullScreen(), Result::Complete, full},  // the same field twice
        {five + Cell(19, 50, "NA  "), Result::NotAvailable, {}},       // NA zeroes what was read before
        {five + "\x1b[1", Result::Incomplete, {23.5f, 21.25f, -3.5f, 4.0f, 19200, 0}},
        {five + Cell(19, 50, "--"), Result::Incomplete, {23.5f, 21.25f, -3.5f, 4.0f, 19200, 0}},
        {Cell(17, 30, "5.0") + Cell(15, 40, "5.0"), Result::Incomplete, {}},
        {"", Result::Incomplete, {}},
    };
    // The values are compared for unfinished screens too: fields read so far stay, as with 19200
    // followed by 0, whereas NA clears them again.
    for (const auto& c : cases) {
        PallantLinkStatus values;
        EXPECT_EQ(SerialMuxMonitor::ParseScreen(c.text, values), c.result) << c.text;
        EXPECT_EQ(values, c.values) << c.text;
    }
}

// The line is fed before a pass and asked afterwards. TakeWritten yields what was written since
// the last call, so each of its checks sees the output of the passes in between.
TEST(SerialMuxMonitorTest, StatusThroughPollsScreensAndSilence) {
    platform::clock::ScopedTestClock clock;
    auto line = std::make_shared<platform::serial::FakeLine>("mux");
    auto wrongLine = std::make_shared<platform::serial::FakeLine>("mux17");
    platform::serial::InstallFakeComPort(16, line);
    platform::serial::InstallFakeComPort(17, wrongLine);
    navtest::TestHost host;
    // Port 17 must count as not configured although a line is installed for it; the open count of
    // 0 shows that it was not even tried.
    host.pallantPort = 17;
    SerialMuxMonitor monitor(host, false);
    PallantLinkStatus values;
    // A caller that wants just the status may pass null, here before the first pass.
    EXPECT_EQ(monitor.GetStatus(nullptr), SerialMuxMonitor::StatusNotConfigured);
    monitor.RunPass();
    EXPECT_EQ(monitor.GetStatus(&values), SerialMuxMonitor::StatusNotConfigured);
    EXPECT_EQ(wrongLine->OpenCount(), 0);

    // A reset asked for while the port is closed goes out once it is open.
    monitor.RequestReset();
    // The port changes while the monitor lives, so the next pass has to look at the host's setting
    // again.
    host.pallantPort = 16;
    monitor.RunPass();
    // The first pass opens the port; a connection is reported once a screen has been read.
    EXPECT_EQ(monitor.GetStatus(&values), SerialMuxMonitor::StatusNoConnection);
    EXPECT_EQ(line->Settings().baud, 9600);
    monitor.RunPass();  // reset, then a silent read: the poll
    EXPECT_EQ(line->TakeWritten(), std::string(SerialMuxMonitor::Reset) + std::string(SerialMuxMonitor::Poll));

    line->Feed(FullScreen());
    const int count = monitor.ReadCount();
    monitor.RunPass();
    EXPECT_EQ(monitor.GetStatus(&values), SerialMuxMonitor::StatusValid);
    EXPECT_EQ(values, (PallantLinkStatus {23.5f, 21.25f, -3.5f, 4.0f, 19200, 9600}));
    EXPECT_GT(monitor.ReadCount(), count);

    // Four seconds of silence: the menu return and status time-out; then the poll again.
    clock.AdvanceMs(4001);
    monitor.RunPass();
    EXPECT_EQ(monitor.GetStatus(&values), SerialMuxMonitor::StatusTimeout);
    EXPECT_EQ(line->TakeWritten(), std::string(SerialMuxMonitor::MenuReturn));
    monitor.RunPass();
    // The time-out is reported for a single pass and then gives way to no connection, together
    // with a new poll.
    EXPECT_EQ(monitor.GetStatus(&values), SerialMuxMonitor::StatusNoConnection);
    EXPECT_EQ(line->TakeWritten(), std::string(SerialMuxMonitor::Poll));

    // Text without a whole screen more than 10 s after the last status.
    clock.AdvanceMs(10001);
    line->Feed("menu text only\r\n");
    monitor.RunPass();
    EXPECT_EQ(monitor.GetStatus(&values), SerialMuxMonitor::StatusNoStatus);
    line->Feed(Cell(15, 30, "NA  ") + "   ");
    monitor.RunPass();
    EXPECT_EQ(monitor.GetStatus(&values), SerialMuxMonitor::StatusNoLink);
    // The numbers of the earlier valid screen must be gone, so that no old levels appear beside a
    // lost link.
    EXPECT_EQ(values, PallantLinkStatus {});

    // A line that dies is opened again.
    const int opens = line->OpenCount();
    line->Hangup();
    monitor.RunPass();
    EXPECT_GT(line->OpenCount(), opens);
    platform::serial::RemoveFakeComPort(16);
    platform::serial::RemoveFakeComPort(17);
}

TEST(SerialMuxMonitorTest, PollAnsweredOverASerialLine) {
    serialtest::PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    platform::serial::SetComPortDevice(15, pty.SlavePath());
    navtest::TestHost host;
    host.pallantPort = 15;
    {
        SerialMuxMonitor monitor(host);
        // Waiting for the poll first shows that the monitor has the port open before the screen is
        // written to it.
        EXPECT_EQ(pty.Read(SerialMuxMonitor::Poll.size()), std::string(SerialMuxMonitor::Poll));
        pty.Write(FullScreen());
        PallantLinkStatus values;
        // No pass is run by hand here: the monitor reads on its own, so the status has to be
        // waited for. The inner block ends its life before the port mapping is changed.
        EXPECT_TRUE(platform::testing::WaitFor([&] { return monitor.GetStatus(&values) == SerialMuxMonitor::StatusValid; }));
        EXPECT_EQ(values.downlinkRate, 9600);
    }
    platform::serial::SetComPortDevice(15, "");
}

}  // namespace
