/*
 * Checks serial lines by sending known bytes and comparing what comes back. The loop test is a
 * small state machine: Start opens the port, the caller then runs Cycle repeatedly, and Stop or
 * the cycle after a failure closes it. Its running, failed and loop-count state carries over
 * between those calls. The pair test keeps no state and blocks its caller until it has a result.
 */
#include "utilities/SerialLineTests.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace utilities {

// 43 characters, a newline, 43 more and 5 spaces make 92, and the terminating null makes 93. A
// cycle's 90 bytes end after the third trailing space.
const char kLoopTestLine[93] =
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\nthe quick brown fox jumps over the lazy dog     ";

namespace {

constexpr int kAcceptedBauds[] = {300,   600,   1200,  4800,  9600,   14400,  19200,
                                  28800, 38400, 56000, 57600, 115200, 128000, 256000};

// The number and the text are passed on each call, so a format must use %d first and %s second,
// even when the text is empty. Output beyond 511 characters is cut off.
std::string Format(const char* format, int number, const std::string& text)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, number, text.c_str());
    return buffer;
}

}  // namespace

nerivade::SerialPortProfile LoopMasterPortProfile()
{
    nerivade::SerialPortProfile profile;
    profile.inputQueue = 2048;
    profile.outputQueue = 2048;
    profile.readTimeouts = nerivade::SerialPortProfile::ReadTimeouts::WholeCount;
    profile.modeRequired = false;
    return profile;
}

nerivade::SerialPortProfile LinkCheckPortProfile()
{
    nerivade::SerialPortProfile profile;
    profile.inputQueue = 16384;
    profile.outputQueue = 16384;
    profile.readTimeouts = nerivade::SerialPortProfile::ReadTimeouts::FirstBytes;
    profile.modeRequired = false;
    return profile;
}

std::string ComName(int port) { return "COM" + std::to_string(port); }

bool IsLoopTestBaud(int baud)
{
    for (int accepted : kAcceptedBauds) {
        if (baud == accepted) return true;
    }
    return false;
}

std::string LoopTestMode(int& baud)
{
    // The caller's variable changes too: 2400 comes back as 38400, and the mode text is built from
    // that value.
    if (!IsLoopTestBaud(baud)) baud = kDefaultLoopBaud;
    return "baud=" + std::to_string(baud) + " parity=N data=8 stop=1";
}

SerialLoopTest::~SerialLoopTest() { ClosePort(); }

void SerialLoopTest::ClosePort()
{
    if (!port_) return;
    nerivade::SerialPortPurgeOutput(port_);
    nerivade::SerialPortClose(port_);
    port_ = nullptr;
}

std::string SerialLoopTest::Start(int port, int& baud)
{
    // Restarting without Stop would otherwise lose the old handle while its port is still open.
    ClosePort();
    failed_ = false;
    loops_ = 0;
    portName_ = ComName(port);
    const std::string mode = LoopTestMode(baud);
    port_ = nerivade::SerialPortOpen(portName_.c_str(), mode.c_str(), LoopMasterPortProfile());
    if (!port_) {
        running_ = false;
        return "Test Failed\n\nCould not open " + portName_;
    }
    nerivade::SerialPortSetReadTimeout(port_, 1.0f);
    nerivade::SerialPortPurgeOutput(port_);
    // Bytes left from earlier would come first in the next read and fail the first cycle's
    // comparison.
    nerivade::SerialPortPurgeInput(port_);
    running_ = true;
    return "Running Test\n\nPlease Wait";
}

std::optional<std::string> SerialLoopTest::Stop()
{
    running_ = false;
    ClosePort();
    if (!failed_) return std::string("Test Passed\n");
    return std::nullopt;
}

std::optional<std::string> SerialLoopTest::Cycle(bool ignoreErrors)
{
    if (!running_) return std::nullopt;
    // The previous cycle already returned the failure text, so this one only closes the port. With
    // ignoreErrors on, cycles go on but failed_ stays set until the next Start, so Stop will not
    // report a pass.
    if (failed_ && !ignoreErrors) {
        running_ = false;
        ClosePort();
        return std::nullopt;
    }
    const int written = nerivade::SerialPortWrite(port_, kLoopTestLine, kLoopCycleBytes);
    if (written < kLoopCycleBytes) {
        // What did go out is not a loop: the cycle fails here.
        failed_ = true;
        nerivade::SerialPortPurgeOutput(port_);
        return Format("Test Failed after %d loops\n\nWrite Error on %s", loops_, portName_);
    }
    char buffer[kLoopCycleBytes + 1] = {};
    int got = nerivade::SerialPortRead(port_, buffer, written, nullptr);
    // A negative result counts as no data, and the clamp keeps the index and size cast below
    // valid. At the full 90 bytes the terminator lands in the buffer's extra 91st element.
    if (got < 0) got = 0;
    buffer[got] = '\0';
    const std::string text(buffer, static_cast<std::size_t>(got));
    if (got == written && std::memcmp(buffer, kLoopTestLine, static_cast<std::size_t>(written)) == 0) {
        ++loops_;
        return "Looped Successfully:  " + std::to_string(loops_);
    }
    failed_ = true;
    // The count tells the causes apart: 90 means wrong bytes, 1 to 89 a short read, 0 no data. A
    // failed cycle does not raise loops_, so the text gives the good cycles so far.
    if (got == written) return Format("Test Failed after %d loops\n\nRead Write mismatch:\n%s", loops_, text);
    if (got > 0) return Format("Test Failed after %d loops\n\nRead too little:\n%s", loops_, text);
    return Format("Test Failed after %d loops\n\nNo data%s", loops_, "");
}

std::string RunSerialPairTest(int firstPort, int secondPort)
{
    if (firstPort == secondPort) return "Test Not Run\n\nMust Use Different COMM Ports";
    const std::string firstName = ComName(firstPort);
    const std::string secondName = ComName(secondPort);
    const nerivade::SerialPortProfile profile = LinkCheckPortProfile();

    nerivade::SerialPort* first = nerivade::SerialPortOpen(firstName.c_str(), kPairMode, profile);
    if (!first) return "Test Failed\n\nCould not open " + firstName;
    nerivade::SerialPortSetReadTimeout(first, 0.1f);
    nerivade::SerialPortPurgeOutput(first);

    nerivade::SerialPort* second = nerivade::SerialPortOpen(secondName.c_str(), kPairMode, profile);
    if (!second) {
        // The first port is already open and nothing else will close it, so this early return
        // must.
        nerivade::SerialPortPurgeOutput(first);
        nerivade::SerialPortClose(first);
        return "Test Failed\n\nCould not open " + secondName;
    }
    nerivade::SerialPortSetReadTimeout(second, 0.1f);
    nerivade::SerialPortPurgeOutput(second);
    // Bytes left in the receive buffers from before the test are no part of it.
    nerivade::SerialPortPurgeInput(first);
    nerivade::SerialPortPurgeInput(second);

    constexpr int kBlock = 10;
    // One leg: write on `from`, wait, read on `to`; the bytes must be the block's.
    auto leg = [&](nerivade::SerialPort* from, const std::string& fromName, nerivade::SerialPort* to,
                   const std::string& toName) -> std::optional<std::string> {
        if (nerivade::SerialPortWrite(from, kPairBlock, kBlock) < kBlock)
            return "Test Failed\n\nWrite Error on " + fromName;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        char received[kBlock] = {};
        int got = 0;
        // The first-bytes time-out may return a block in pieces.
        while (got < kBlock) {
            // If 4 bytes arrive, the next read asks for 6 and stores them from offset 4.
            const int n = nerivade::SerialPortRead(to, received + got, kBlock - got, nullptr);
            if (n <= 0) break;
            got += n;
        }
        if (got < kBlock) return "Test Failed\n\nDid not read on " + toName;
        if (std::memcmp(received, kPairBlock, kBlock) != 0) return "Test Failed\n\nData corrupted on " + toName;
        return std::nullopt;
    };

    std::string result = "Test Passed\n";
    for (int cycle = 0; cycle < kPairCycles; ++cycle) {
        std::optional<std::string> failure = leg(first, firstName, second, secondName);
        // The return leg runs only after the outward one passed, so the first failure is the one
        // reported. A full pass sleeps 100 x 2 x 10 ms, at least 2 seconds.
        if (!failure) failure = leg(second, secondName, first, firstName);
        if (failure) {
            result = *failure;
            break;
        }
    }
    nerivade::SerialPortPurgeOutput(first);
    nerivade::SerialPortPurgeOutput(second);
    nerivade::SerialPortClose(first);
    nerivade::SerialPortClose(second);
    return result;
}

}  // namespace utilities
