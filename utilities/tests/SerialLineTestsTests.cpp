/*
 * Checks the texts shown to the operator and the state left behind when the one-port loop test and
 * the two-port cable test pass or fail. The fixture maps COM numbers to pseudo-terminals, and a
 * Bridge thread plays the plug or cable; two other tests install a FakeLine, where a short write,
 * refused settings or the time-outs must be controlled or read. The loop test is stepped by hand:
 * Start opens the port, each Cycle stands for one timer tick, and Stop gives the verdict. Mappings
 * and fake ports live outside the test objects, so a test that sets one has to undo it.
 */
#include "utilities/SerialLineTests.h"

#include "platform/serial/ComPort.h"
#include "platform/serial/FakeLine.h"
#include "platform/serial/tests/PtyPair.h"
#include "utilities/tests/SerialBridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

namespace ps = platform::serial;
using serialtest::Bridge;
using serialtest::PtyPair;
using utilities::SerialLoopTest;

// COM1 and COM2 lead to the slave sides of a_ and b_, so a test acts on the line through their
// masters. COM9 leads to a path that does not exist, for opens that must fail.
class SerialLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(a_.Valid() && b_.Valid());
        ps::SetComPortDevice(1, a_.SlavePath());
        ps::SetComPortDevice(2, b_.SlavePath());
        ps::SetComPortDevice(9, "/nonexistent/serial-line");
    }
    void TearDown() override
    {
        for (int n : {1, 2, 9}) ps::SetComPortDevice(n, "");
    }
    PtyPair a_;
    PtyPair b_;
};

// LoopTestMode takes the baud by reference, and the mode text and the caller's variable must agree
// afterwards: 2400 becomes 38400 in both, while 14400 stays.
TEST(SerialLoopModeTest, UnacceptedBaudsBecome38400)
{
    struct Case {
        int baud;
        int used;
    } const cases[] = {{300, 300},       {9600, 9600}, {14400, 14400}, {256000, 256000}, {2400, 38400},
                       {110, 38400},     {0, 38400},   {-9600, 38400}, {115201, 38400}};
    for (const Case& c : cases) {
        int baud = c.baud;
        EXPECT_EQ(utilities::LoopTestMode(baud), "baud=" + std::to_string(c.used) + " parity=N data=8 stop=1");
        EXPECT_EQ(baud, c.used);
    }
    // LoopFailures relies on this length: its XHE and 87 further characters make 90, so the last
    // two of the 92 are not shown.
    EXPECT_EQ(std::string(utilities::kLoopTestLine).size(), 92u);
}

TEST_F(SerialLinesTest, EchoedLineCountsLoopsAndPasses)
{
    Bridge echo(a_, a_);
    SerialLoopTest test;
    int baud = 2400;
    EXPECT_EQ(test.Start(1, baud), "Running Test\n\nPlease Wait");
    EXPECT_EQ(baud, 38400);
    ASSERT_TRUE(test.Running());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(test.Cycle(false), "Looped Successfully:  " + std::to_string(i));
    EXPECT_EQ(test.Stop(), "Test Passed\n");
    EXPECT_FALSE(test.Running());
    EXPECT_EQ(test.Cycle(false), std::nullopt);  // the timer goes on, doing nothing
}

// A failure takes two cycles to finish: the first returns the text and sets Failed, the second
// returns nothing and clears Running.
TEST_F(SerialLinesTest, LoopFailures)
{
    struct Case {
        const char* name;
        Bridge::Change change;
        std::string text;
    } const cases[] = {
        {"corrupted", [](std::string& s) { s[0] = 'X'; },
         std::string("Test Failed after 0 loops\n\nRead Write mismatch:\nXHE") +
             std::string(utilities::kLoopTestLine + 3, 87)},
        {"cut short", [](std::string& s) { s.resize(std::min<std::size_t>(s.size(), 20)); },
         std::string("Test Failed after 0 loops\n\nRead too little:\n") + std::string(utilities::kLoopTestLine, 20)},
    };
    for (const Case& c : cases) {
        // The echo leaves the corruption to the first chunk only.
        bool first = true;
        // The bridge's thread uses first by reference, so first is declared earlier and outlives
        // the join in the bridge's destructor.
        Bridge echo(a_, a_, [&](std::string& s) {
            if (first) c.change(s);
            first = false;
        });
        SerialLoopTest test;
        int baud = 38400;
        test.Start(1, baud);
        EXPECT_EQ(test.Cycle(false), c.text) << c.name;
        EXPECT_TRUE(test.Failed());
        EXPECT_EQ(test.Cycle(false), std::nullopt) << c.name;  // ends the test, the text stays
        EXPECT_FALSE(test.Running());
        a_.Drain(20);
    }
}

// Ignoring errors lets the test run on but does not erase the failure: the failed cycle is not
// counted, so the next good one is loop 1, and Stop still withholds the pass.
TEST_F(SerialLinesTest, SilentLineGivesNoDataAndIgnoreErrorsKeepsGoing)
{
    SerialLoopTest test;
    int baud = 9600;
    test.Start(1, baud);
    EXPECT_EQ(test.Cycle(true), "Test Failed after 0 loops\n\nNo data");
    // Takes the unanswered line off the master; otherwise the bridge would echo it too, and the
    // second cycle's answer would not be its own.
    a_.Drain(20);
    {
        Bridge echo(a_, a_);
        EXPECT_EQ(test.Cycle(true), "Looped Successfully:  1");  // ignoring errors, the test runs on
        EXPECT_EQ(test.Stop(), std::nullopt);                    // no pass after a failure
    }
}

TEST_F(SerialLinesTest, MissingPortCannotOpen)
{
    SerialLoopTest test;
    int baud = 38400;
    EXPECT_EQ(test.Start(9, baud), "Test Failed\n\nCould not open COM9");
    EXPECT_FALSE(test.Running());
}

TEST(SerialLoopShortWriteTest, ShortWriteFailsAndIsNotCounted)
{
    // A line that takes only part of a write and echoes what it took: the
    // echo matches what went out, yet the cycle must not count as a loop.
    auto line = std::make_shared<ps::FakeLine>("short");
    ps::InstallFakeComPort(5, line);
    // Only 40 of the line's 92 characters are taken, and the cycle must report that as a write
    // error, not as a short read.
    line->SetWriteLimit(40);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        while (!stop) {
            if (line->WaitWritten(1, 20)) line->Feed(line->TakeWritten());
        }
    });
    SerialLoopTest test;
    int baud = 38400;
    ASSERT_EQ(test.Start(5, baud), "Running Test\n\nPlease Wait");
    EXPECT_EQ(test.Cycle(false), "Test Failed after 0 loops\n\nWrite Error on COM5");
    EXPECT_EQ(test.Loops(), 0);
    EXPECT_TRUE(test.Failed());
    EXPECT_EQ(test.Cycle(false), std::nullopt);
    EXPECT_FALSE(test.Running());
    // The thread uses stop and line by reference, so it is joined before they go out of scope.
    stop = true;
    echo.join();
    ps::RemoveFakeComPort(5);
}

// The 1.0 second set after each open becomes 1000 in readTotalConstant for all three profiles. The
// profile decides the rest: interval 1000 and multiplier 1 for the loop master, kMaxDword and 0
// for the other two.
TEST(SerialPortProfileTest, EachProgramsReadTimeouts)
{
    struct Case {
        const char* program;
        nerivade::SerialPortProfile profile;
        ps::Timeouts expected;
    } const cases[] = {
        {"loop master", utilities::LoopMasterPortProfile(), {1000, 1, 1000, 0, 0}},
        {"link check", utilities::LinkCheckPortProfile(), {ps::kMaxDword, 0, 1000, 0, 0}},
        {"navigation", nerivade::SerialPortProfile{}, {ps::kMaxDword, 0, 1000, 0, 0}},
    };
    auto line = std::make_shared<ps::FakeLine>("profiles");
    ps::InstallFakeComPort(7, line);
    for (const Case& c : cases) {
        nerivade::SerialPort* port = nerivade::SerialPortOpen("COM7", utilities::kPairMode, c.profile);
        ASSERT_NE(port, nullptr) << c.program;
        nerivade::SerialPortSetReadTimeout(port, 1.0f);
        const ps::Timeouts t = line->GetTimeouts();
        EXPECT_EQ(t.readInterval, c.expected.readInterval) << c.program;
        EXPECT_EQ(t.readTotalMultiplier, c.expected.readTotalMultiplier) << c.program;
        EXPECT_EQ(t.readTotalConstant, c.expected.readTotalConstant) << c.program;
        EXPECT_EQ(t.writeTotalConstant, 0u) << c.program;
        EXPECT_EQ(line->Settings().baud, 38400) << c.program;
        nerivade::SerialPortClose(port);
    }
    EXPECT_EQ(utilities::LoopMasterPortProfile().inputQueue, 2048);
    EXPECT_EQ(utilities::LinkCheckPortProfile().outputQueue, 16384);
    // Refused settings fail the open only where the mode is required.
    line->SetRefuseSettings(true);
    EXPECT_EQ(nerivade::SerialPortOpen("COM7", "9600,n,8,1"), nullptr);
    nerivade::SerialPort* port = nerivade::SerialPortOpen("COM7", utilities::kPairMode, utilities::LinkCheckPortProfile());
    EXPECT_NE(port, nullptr);
    nerivade::SerialPortClose(port);
    ps::RemoveFakeComPort(7);
}

TEST_F(SerialLinesTest, PairPassesOverACable)
{
    Bridge cable(a_, b_);
    EXPECT_EQ(utilities::RunSerialPairTest(1, 2), "Test Passed\n");
}

TEST_F(SerialLinesTest, PairFailures)
{
    EXPECT_EQ(utilities::RunSerialPairTest(3, 3), "Test Not Run\n\nMust Use Different COMM Ports");
    EXPECT_EQ(utilities::RunSerialPairTest(9, 2), "Test Failed\n\nCould not open COM9");
    EXPECT_EQ(utilities::RunSerialPairTest(1, 9), "Test Failed\n\nCould not open COM9");
    // The first port was closed again: it opens at once.
    nerivade::SerialPort* again = nerivade::SerialPortOpen("COM1", nullptr);
    EXPECT_NE(again, nullptr);
    nerivade::SerialPortClose(again);
    // No cable: nothing reaches the second port.
    EXPECT_EQ(utilities::RunSerialPairTest(1, 2), "Test Failed\n\nDid not read on COM2");
    // What COM1 sent still waits at the master of a_; left there, the next cable would deliver it
    // to COM2 ahead of the new run's data.
    a_.Drain(20);
    // A cable that corrupts bytes but keeps their number fails too.
    {
        int blocks = 0;
        // Counts chunks of up to 512 bytes from either direction, not the test's own blocks. The
        // seventh gets one bit of its middle byte flipped, so its length stays the same.
        Bridge cable(a_, b_, [&](std::string& s) {
            if (++blocks == 7) s[s.size() / 2] ^= 0x20;
        });
        // Which port reads the damaged chunk depends on how the bytes were split, so only the
        // start of the text is compared.
        EXPECT_EQ(utilities::RunSerialPairTest(1, 2).rfind("Test Failed\n\nData corrupted on COM", 0), 0u);
    }
}

}  // namespace
