/*
 * Checks the outgoing side in three steps: the text of each telegram, the bytes that reach a port,
 * and the port functions underneath. Telegrams go through one shared settings object, which must
 * be loaded and started before sending and is stopped afterwards. A pseudo terminal shows the real
 * byte stream, while a fake line can play breaks and reveal the settings it was opened with.
 */
#include "core/SettingsSection.h"
#include "navigation/NmeaOutput.h"
#include "navigation/SerialPort.h"
#include "navigation/tests/TestProfile.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/FakeLine.h"
#include "platform/serial/tests/PtyPair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace nerivade;
using navtest::ProfileFile;
using serialtest::PtyPair;

namespace {

// Works out the checksum apart from the code under test: the exclusive or of the characters after
// "$", which stays within a byte and so fits two hex digits. With the star, line end and
// terminator that takes 6 of the 8 bytes.
std::string Tail(const std::string& sentence) {
    unsigned sum = 0;
    for (std::size_t i = 1; i < sentence.size(); ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    char b[8];
    std::snprintf(b, sizeof b, "*%02X\r\n", sum);
    return sentence + b;
}

TEST(NmeaOutputTest, TelegramTexts) {
    EXPECT_EQ(NmeaOutputDptText(12.34f), Tail("$QVDPT,12.3,0.0,0.0"));
    // 10 m are 32.81 feet and 5.47 fathoms, each written with one decimal.
    EXPECT_EQ(NmeaOutputDbtText(10.0f), Tail("$QVDBT,32.8,f,10.0,M,5.5,F"));
    // 360 is north: a heading that would read 360.00 goes out as 0.00.
    for (float north : {360.0f, 359.999f, 359.996f}) EXPECT_EQ(NmeaOutputHdgText(north), Tail("$QVHDG,0.00,,,,")) << north;
    // The largest heading that keeps its value: 359.996 would already round to 360.00 with two
    // decimals.
    EXPECT_EQ(NmeaOutputHdgText(359.99f), Tail("$QVHDG,359.99,,,,"));
    EXPECT_EQ(NmeaOutputHdgText(0.0f), Tail("$QVHDG,0.00,,,,"));
    // This telegram has neither "$" nor checksum, and its numbers are padded with zeros to a fixed
    // width.
    EXPECT_EQ(NmeaOutputDcuText(5.0f), "000,000.0,005.0,0,0,0\r\n");
    // Out of range: nothing is built or sent, and that is not an error.
    for (float v : {-0.01f, NAN}) {
        // NaN is false in every ordered comparison, so a range check written as "below zero" alone
        // would let it through.
        EXPECT_EQ(NmeaOutputSendDpt(v), 0);
        EXPECT_EQ(NmeaOutputSendDcu(v), 0);
        EXPECT_EQ(NmeaOutputSendDbt(v), 0);
    }
    EXPECT_EQ(NmeaOutputSendHdg(360.01f), 0);
    EXPECT_EQ(NmeaOutputSendHdg(-0.01f), 0);
}

TEST(NmeaOutputTest, TelegramsAreWrittenToTheOutputPortByteForByte) {
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    platform::serial::SetComPortDevice(46, pty.SlavePath());
    // The profile has to be current before LoadSettings reads it.
    ProfileFile file("[OUTPUTSERIAL0]\nport=46\nbaud=4800\ninterval=20\n");
    NmeaOutputSettings& out = NmeaOutputSettings::Instance();
    out.LoadSettings();
    out.Start();
    EXPECT_EQ(NmeaOutputSendDpt(12.34f), 0);
    EXPECT_EQ(NmeaOutputSendDcu(5.0f), 0);
    EXPECT_EQ(NmeaOutputSendDbt(10.0f), 0);
    EXPECT_EQ(NmeaOutputSendHdg(360.0f), 0);
    // The order is that of the four calls above, so a lost, doubled or swapped telegram shows up
    // as well.
    const std::string expected = Tail("$QVDPT,12.3,0.0,0.0") + "000,000.0,005.0,0,0,0\r\n" +
                                 Tail("$QVDBT,32.8,f,10.0,M,5.5,F") + Tail("$QVHDG,0.00,,,,");
    EXPECT_EQ(pty.Read(expected.size()), expected);
    out.Stop();

    // With no port configured every telegram is built and dropped.
    SerialPortRecord none = out.Record();
    none.port = -1;
    out.SetRecord(none);
    out.Start();
    // Having no port gives -1, in contrast to a value out of range, which gives 0 though nothing
    // is sent either.
    EXPECT_EQ(NmeaOutputSendDpt(1.0f), -1);
    out.Stop();
    // Finds both a telegram sent in spite of the missing port and stray bytes behind the four
    // expected ones.
    EXPECT_EQ(pty.Drain(50), "");
    platform::serial::SetComPortDevice(46, "");
}

TEST(SerialPortTest, HandleOperationsAndBreaks) {
    EXPECT_EQ(SerialParityLetter(0), 'e');
    EXPECT_EQ(SerialParityLetter(1), 'o');
    EXPECT_EQ(SerialParityLetter(2), 'n');
    EXPECT_EQ(SerialParityLetter(3), 'm');
    EXPECT_EQ(SerialParityLetter(4), 's');
    // A code outside 0 to 4 falls back to no parity.
    EXPECT_EQ(SerialParityLetter(7), 'n');

    platform::serial::SetComPortDevice(201, "/nonexistent/serial-line");
    EXPECT_EQ(SerialPortOpen("COM201", "9600,n,8,1"), nullptr);  // no such line
    platform::serial::SetComPortDevice(201, "");
    EXPECT_EQ(SerialPortOpen(std::string(32, 'x').c_str(), "9600,n,8,1"), nullptr);

    auto line = std::make_shared<platform::serial::FakeLine>("COM12");
    platform::serial::InstallFakeComPort(12, line);
    // The text gives baud rate, parity letter, data bits and stop bits. Unusual values are used so
    // that defaults could not pass for them.
    SerialPort* port = SerialPortOpen("COM12", "14400,m,7,1");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(line->Settings().baud, 14400);
    EXPECT_EQ(line->Settings().parity, platform::serial::Parity::Mark);
    EXPECT_EQ(line->Settings().dataBits, 7);
    SerialPortSetReadTimeout(port, 0.002f);
    // The time-out is given in seconds and reaches the line in milliseconds: 0.002 becomes 2.
    EXPECT_EQ(line->GetTimeouts().readTotalConstant, 2u);

    char buffer[16];
    // 5 is neither of the two values a read stores, so an untouched flag can be told from a
    // cleared one.
    int brk = 5;
    EXPECT_EQ(SerialPortRead(port, buffer, 0, &brk), 0);
    EXPECT_EQ(brk, 5);  // a read of nothing leaves the flag alone
    line->FeedBreak();
    EXPECT_EQ(SerialPortRead(port, buffer, sizeof buffer, &brk), 0);
    EXPECT_EQ(brk, 1);  // a break without a data byte
    line->Feed("ab");
    EXPECT_EQ(SerialPortRead(port, buffer, sizeof buffer, &brk), 2);
    // The flag belongs to one read: the next one, without a break, sets it back to 0.
    EXPECT_EQ(brk, 0);
    EXPECT_EQ(SerialPortWrite(port, "xy", 0), 0);
    EXPECT_EQ(SerialPortWrite(port, "xy", 2), 2);
    EXPECT_EQ(SerialPortSendBreak(port), 1);
    EXPECT_EQ(line->BreaksSent(), 1);
    EXPECT_FALSE(line->BreakHeld());
    EXPECT_EQ(SerialPortSendBreak(nullptr), 0);
    SerialPortClose(port);
    EXPECT_FALSE(line->IsOpen());
    SerialPortClose(nullptr);
    platform::serial::RemoveFakeComPort(12);
}

}  // namespace
