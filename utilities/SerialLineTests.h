#pragma once
// The logic of the two serial line tests, apart from their dialogs.
//
// SerialLoopTest (LinkCheckLoopMaster): one port whose transmit line is
// looped back to its receive line. Each cycle writes the first 90 characters
// of the test line and reads as many back; a cycle counts only when all of
// them were written and the same bytes came back.
//
// RunSerialPairTest (LinkCheck): two ports joined by a cable; a ten-byte
// block goes from the first to the second and back, one hundred times, and
// every block must arrive unchanged.

#include "navigation/SerialPort.h"

#include <optional>
#include <string>

namespace utilities {

inline constexpr int kLoopCycleBytes = 90;
inline constexpr int kDefaultLoopBaud = 38400;
inline constexpr int kLoopTimerMs = 50;
inline constexpr int kPairCycles = 100;
inline constexpr const char* kPairBlock = "ABCDEFGHIJ";
inline constexpr const char* kPairMode = "baud=38400 parity=N data=8 stop=1";

// The 92-character test line; a cycle sends its first 90.
extern const char kLoopTestLine[93];

// The two programs' driver queue sizes and read time-out schemes.
nerivade::SerialPortProfile LoopMasterPortProfile();
nerivade::SerialPortProfile LinkCheckPortProfile();

// "COM%i".
std::string ComName(int port);
// The baud rates the loop test accepts (2400 is not one of them).
bool IsLoopTestBaud(int baud);
// "baud=%d parity=N data=8 stop=1"; an unaccepted baud becomes 38400 first.
std::string LoopTestMode(int& baud);

class SerialLoopTest {
public:
    SerialLoopTest() = default;
    ~SerialLoopTest();
    SerialLoopTest(const SerialLoopTest&) = delete;
    SerialLoopTest& operator=(const SerialLoopTest&) = delete;

    // Opens COM<port> with the baud (replaced by 38400 when not accepted).
    // Returns the status text: "Running Test\n\nPlease Wait" when the port
    // opened (the test then runs), else the could-not-open text.
    std::string Start(int port, int& baud);
    // The operator stops the test: "Test Passed\n" when no cycle failed,
    // nothing when the last failure text stays. Closes the port.
    std::optional<std::string> Stop();
    // One timer cycle; the new status text, or nothing when it stays. After a
    // failure with ignoreErrors off, the next cycle ends the test.
    std::optional<std::string> Cycle(bool ignoreErrors);

    bool Running() const { return running_; }
    bool Failed() const { return failed_; }
    int Loops() const { return loops_; }
    const std::string& PortName() const { return portName_; }

private:
    void ClosePort();

    nerivade::SerialPort* port_ = nullptr;
    std::string portName_;
    bool running_ = false;
    bool failed_ = false;
    int loops_ = 0;
};

// The whole two-port test; returns the status text.
std::string RunSerialPairTest(int firstPort, int secondPort);

}  // namespace utilities
