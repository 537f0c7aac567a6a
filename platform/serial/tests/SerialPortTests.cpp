/*
 * Checks the serial layer from the text of a mode string down to the bytes on a line. The first
 * tests cover parsing and the way a COM number finds its device; the tty tests then open the slave
 * side of a pseudo-terminal while the test plays the device on the master. What a pseudo-terminal
 * cannot show is tested elsewhere: parity and data bits on a bare termios, breaks, errors and ring
 * events on a FakeLine. Port mappings, the lookup and the drive root are process-wide, so the
 * tests that set them also undo them.
 */
#include "platform/serial/ComPort.h"
#include "platform/profile/WindowsPath.h"
#include "platform/serial/FakeLine.h"
#include "platform/serial/LineSettings.h"
#include "platform/serial/TtyBaud.h"
#include "platform/serial/TtyPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <termios.h>

using namespace platform::serial;
using serialtest::PtyPair;

namespace {

// One mode string with the result it must give; a refused string expects the starting settings
// back.
struct ModeCase {
    const char* mode;
    bool ok;
    LineSettings expected;
};

LineSettings Line(int baud, Parity parity, int data, StopBits stop) {
    LineSettings s;
    s.baud = baud;
    s.parity = parity;
    s.dataBits = data;
    s.stopBits = stop;
    return s;
}

TEST(LineSettingsTest, ModeStrings) {
    // The start differs from the common 9600,n,8,1, so a field that the string leaves out shows up
    // as kept: "19200" must still end with even parity, 7 data bits and 2 stop bits.
    const LineSettings start = Line(4800, Parity::Even, 7, StopBits::Two);
    const ModeCase cases[] = {
        {"9600,n,8,1", true, Line(9600, Parity::None, 8, StopBits::One)},
        {"14400,M,7,1", true, Line(14400, Parity::Mark, 7, StopBits::One)},
        {"38400,s,5,1.5", true, Line(38400, Parity::Space, 5, StopBits::OnePointFive)},
        {"1200,o,6,2", true, Line(1200, Parity::Odd, 6, StopBits::Two)},
        {"19200", true, Line(19200, Parity::Even, 7, StopBits::Two)},  // the rest kept
        {"9600,x,8,1", false, start},
        {"9600,n,9,1", false, start},
        {"9600,n,8,3", false, start},
        {",n,8,1", false, start},
        {"fast,n,8,1", false, start},
        {"9600,n,8,1,1", false, start},
        // The keyword form of a device-control string.
        {"baud=38400 parity=N data=8 stop=1", true, Line(38400, Parity::None, 8, StopBits::One)},
        {"  BAUD=1200   Parity=o stop=2 ", true, Line(1200, Parity::Odd, 7, StopBits::Two)},
        {"baud=256000", true, Line(256000, Parity::Even, 7, StopBits::Two)},
        {"baud=38400 parity=N data=9 stop=1", false, start},
        {"baud=fast parity=N", false, start},
        {"baud=38400 parity=", false, start},
        {"baud=38400 xon=on", false, start},
        {"baud=38400 parity N", false, start},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh copy, so that one row's result cannot leak into the next.
        LineSettings s = start;
        EXPECT_EQ(BuildLineSettings(c.mode, s), c.ok) << c.mode;
        // Checked for refused strings too: "9600,n,9,1" has a good speed and parity ahead of the
        // bad 9, and neither may stick.
        EXPECT_EQ(s, c.expected) << c.mode;
    }
}

TEST(ComPortTest, NamesAndMapping) {
    EXPECT_EQ(ComPortNumber("COM3"), 3);
    EXPECT_EQ(ComPortNumber("com12"), 12);
    EXPECT_EQ(ComPortNumber("\\\\.\\COM255"), 255);
    EXPECT_EQ(ComPortNumber("COM0"), 0);
    EXPECT_EQ(ComPortNumber("COM256"), 0);
    EXPECT_EQ(ComPortNumber("COM1x"), 0);
    EXPECT_EQ(ComPortNumber("/dev/ttyS0"), 0);

    // The default covers the built-in, USB and modem-class serial devices.
    const struct {
        int n;
        const char* device;
    } defaults[] = {{1, "/dev/ttyS0"},    {17, "/dev/ttyS16"},  {32, "/dev/ttyS31"}, {33, "/dev/ttyUSB0"},
                    {64, "/dev/ttyUSB31"}, {65, "/dev/ttyACM0"}, {96, "/dev/ttyACM31"}, {97, ""},
                    {255, ""},             {0, ""},              {-3, ""}};
    // Three blocks of 32 ports, each counting its devices from 0: 64 is 64 - 33 = 31 in the USB
    // block, and 65 starts the ACM block at 0. From 97 on there is no default.
    for (const auto& d : defaults) EXPECT_EQ(ComPortDevice(d.n), d.device) << d.n;
    EXPECT_FALSE(ComPortPresent(97));
    EXPECT_EQ(OpenComPort(97), nullptr);

    // An empty answer from the lookup means it does not know the port, so 5 falls back to its
    // default, /dev/ttyS4.
    SetComPortLookup([](int n) { return n == 4 ? std::string("/dev/ttyUSB0") : std::string(); });
    EXPECT_EQ(ComPortDevice(4), "/dev/ttyUSB0");
    EXPECT_EQ(ComPortDevice(5), "/dev/ttyS4");
    SetComPortDevice(4, "/dev/pts/99");  // an explicit mapping wins
    EXPECT_EQ(ComPortDevice(4), "/dev/pts/99");
    SetComPortDevice(4, "");

    // The working folder's base settings file first, then the shared one.
    const auto dir = std::filesystem::temp_directory_path() / ("serial-map-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "drives/C/Windows");
    // The drive root is shared by the whole process, so it is kept here and put back at the end.
    const std::string savedRoot = platform::profile::DriveRoot();
    platform::profile::SetDriveRoot((dir / "drives").string());
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the map is read.
    std::ofstream(dir / "base.ini") << "[SerialPorts]\nCOM2=/dev/ttyACM0\n";
    std::ofstream(dir / "drives/C/Windows/QuorvaneNerivade.ini") << "[SerialPorts]\nCOM2=/dev/pts/7\nCOM6=/dev/ttyUSB0\n";
    LoadComPortMap((dir / "base.ini").string());
    // COM2 is in both files and the working folder's wins; COM6 is only in the shared one, and
    // COM3 is in neither and keeps its default.
    EXPECT_EQ(ComPortDevice(2), "/dev/ttyACM0");
    EXPECT_EQ(ComPortDevice(6), "/dev/ttyUSB0");
    EXPECT_EQ(ComPortDevice(3), "/dev/ttyS2");
    // Edits take effect at the next open.
    std::ofstream(dir / "base.ini") << "[SerialPorts]\nCOM3=/dev/ttyUSB5\n";
    // No second LoadComPortMap call is made, so the files must be read again on lookup. COM2 has
    // gone from the first file, which uncovers the shared file's entry.
    EXPECT_EQ(ComPortDevice(3), "/dev/ttyUSB5");
    EXPECT_EQ(ComPortDevice(2), "/dev/pts/7");
    // Clearing the lookup also ends the map loaded from the files: COM6 is back at its default
    // although the shared file still names it.
    SetComPortLookup(nullptr);
    EXPECT_EQ(ComPortDevice(6), "/dev/ttyS5");
    platform::profile::SetDriveRoot(savedRoot);
    std::filesystem::remove_all(dir);
}

TEST(ComPortTest, OpenFailsForMissingDevicesAndPlainFiles) {
    SetComPortDevice(200, "/dev/no-such-serial-line");
    EXPECT_EQ(OpenComPort(200), nullptr);
    const auto file = std::filesystem::temp_directory_path() / "serial-not-a-tty.txt";
    // A plain file exists and can be opened, so only the check for a tty can refuse it.
    std::ofstream(file) << "x";
    SetComPortDevice(200, file.string());
    EXPECT_EQ(OpenComPort(200), nullptr);
    std::filesystem::remove(file);
    SetComPortDevice(200, "");
    EXPECT_EQ(OpenSerialDevice(""), nullptr);
}

TEST(ComPortTest, PresenceProbeCountsBusyPortsAndChangesNoLineSettings) {
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    SetComPortDevice(201, pty.SlavePath());
    // Opened before the exclusive hold, to watch the line's settings.
    const int look = ::open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(look, 0);
    auto held = OpenComPort(201);
    ASSERT_NE(held, nullptr);
    // A speed other than the pseudo-terminal's usual 38400, so that a probe which reset the line
    // would be noticed.
    ASSERT_TRUE(held->Configure(Line(19200, Parity::Even, 7, StopBits::One)));
    termios before {};
    ASSERT_EQ(tcgetattr(look, &before), 0);
    EXPECT_TRUE(ComPortPresent(201));  // busy counts as present
    held.reset();
    // With the port released, the probe is no longer stopped by the exclusive hold; this is the
    // case where it could disturb the settings, which are compared next.
    EXPECT_TRUE(ComPortPresent(201));
    termios after {};
    ASSERT_EQ(tcgetattr(look, &after), 0);
    EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    ::close(look);

    const auto file = std::filesystem::temp_directory_path() / "serial-probe-not-a-tty.txt";
    std::ofstream(file) << "x";
    SetComPortDevice(201, file.string());
    EXPECT_FALSE(ComPortPresent(201));
    std::filesystem::remove(file);
    SetComPortDevice(201, "/dev/no-such-serial-line");
    EXPECT_FALSE(ComPortPresent(201));
    SetComPortDevice(201, "");
    // A fake port has no device path to look at, yet it must count as present.
    InstallFakeComPort(202, std::make_shared<FakeLine>());
    EXPECT_TRUE(ComPortPresent(202));
    RemoveFakeComPort(202);
    EXPECT_FALSE(ComPortPresent(0));
    EXPECT_FALSE(ComPortPresent(256));
}

TEST(TtyPortTest, BytesBothWaysThroughAPseudoTerminal) {
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    SetComPortDevice(31, pty.SlavePath());
    auto port = OpenComPort(31);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->Device(), pty.SlavePath());

    const std::string out = "$QVDPT,12.3,0.0,0.0*6C\r\n";
    EXPECT_EQ(port->Write(out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
    EXPECT_EQ(pty.Read(out.size()), out);

    // Binary bytes pass unchanged (raw line: no echo, no CR/LF translation).
    std::string binary;
    // All 256 values include those a cooked terminal would act on, such as 3, 4, 10, 13, 17 and
    // 19.
    for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
    pty.Write(binary);
    Timeouts t;
    t.readInterval = 50;
    t.readTotalConstant = 2000;
    port->SetTimeouts(t);
    std::string got;
    char buffer[512];
    // The bytes may come in several pieces, so reads are gathered until all 256 are there; the
    // assertion stops the loop if a read brings nothing.
    while (got.size() < binary.size()) {
        int n = port->Read(buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, binary);
    // An echo would come back to the master, so 20 ms of silence there shows that there is none.
    EXPECT_EQ(pty.Drain(20), "");  // nothing echoed back
    SetComPortDevice(31, "");
}

TEST(TtyPortTest, OpenIsExclusiveUntilClosed) {
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    auto first = OpenSerialDevice(pty.SlavePath());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(OpenSerialDevice(pty.SlavePath()), nullptr);
    first.reset();
    // The pointer is a temporary, so this open is closed again at the end of the statement.
    EXPECT_NE(OpenSerialDevice(pty.SlavePath()), nullptr);
}

// Works on a bare termios without a device, because a pseudo-terminal would override the data bits
// and parity.
TEST(TtyPortTest, LineSettingsBecomeTtyFlags) {
    struct Case {
        LineSettings settings;
        tcflag_t size;
        tcflag_t parityBits;
    };
    const Case cases[] = {
        {Line(9600, Parity::None, 8, StopBits::One), CS8, 0},
        {Line(14400, Parity::Mark, 7, StopBits::One), CS7, PARENB | CMSPAR | PARODD},
        {Line(4800, Parity::Space, 8, StopBits::One), CS8, PARENB | CMSPAR},
        {Line(38400, Parity::Even, 7, StopBits::Two), CS7, PARENB},
        {Line(2400, Parity::Odd, 5, StopBits::One), CS5, PARENB | PARODD},
        {Line(1200, Parity::None, 6, StopBits::OnePointFive), CS6, 0},
    };
    for (const auto& c : cases) {
        termios t {};
        // Starts with flags set that must go: CS8 fills the whole size mask, so CS5, which is 0,
        // comes out right only if the mask is cleared first.
        t.c_cflag = PARENB | CRTSCTS | CS8;
        t.c_iflag = IXON | PARMRK;
        ASSERT_TRUE(FillTermios(c.settings, t)) << c.settings.baud;
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parityBits);
        // The tty has one flag for more than one stop bit, so 1.5 and 2 both set it.
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.settings.stopBits != StopBits::One);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | PARMRK), 0u);
    }
    termios t {};
    EXPECT_FALSE(FillTermios(Line(9600, Parity::None, 9, StopBits::One), t));
}

TEST(TtyPortTest, BaudRatesReachTheLine) {
    // A pseudo-terminal keeps the speed (and stop bits) it is given, though
    // it forces 8 bits without parity; those are checked above.
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    auto port = OpenSerialDevice(pty.SlavePath());
    ASSERT_NE(port, nullptr);
    // 14400 and 28800 have no POSIX speed constant, so they take the exact-rate path in Configure;
    // without it they would read back as 38400.
    for (int baud : {300, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 115200}) {
        const LineSettings s = Line(baud, Parity::None, 8, StopBits::Two);
        ASSERT_TRUE(port->Configure(s)) << baud;
        EXPECT_EQ(TtyGetBaud(pty.Master()), baud);  // the master reads the line's settings
        termios t {};
        ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
        EXPECT_NE(t.c_cflag & CSTOPB, 0u);
        EXPECT_EQ(port->Settings(), s);
    }
    // Refused settings leave the previous ones in force.
    const LineSettings before = port->Settings();
    // The 9600 is valid and differs from the 115200 now in force, so settings applied before the
    // bad data bits were noticed would show.
    EXPECT_FALSE(port->Configure(Line(9600, Parity::None, 9, StopBits::One)));
    EXPECT_EQ(port->Settings(), before);
    EXPECT_EQ(TtyGetBaud(pty.Master()), before.baud);
}

TEST(TtyPortTest, ReadTimeoutsFollowTheComPortRules) {
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    auto port = OpenSerialDevice(pty.SlavePath());
    ASSERT_NE(port, nullptr);
    char buffer[64];

    // Interval at its maximum, no totals: return at once, with nothing.
    port->SetTimeouts(Timeouts {});
    EXPECT_EQ(port->Read(buffer, sizeof buffer), 0);

    // Interval at its maximum with a total constant: wait for the first bytes.
    Timeouts waitFirst;
    // Only an upper bound: the read should end soon after the bytes arrive, about 30 ms in, and a
    // slow machine does not fail the test.
    waitFirst.readTotalConstant = static_cast<std::uint32_t>(platform::testing::kEventBound.count());
    port->SetTimeouts(waitFirst);
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty.Write("abc");
    });
    int n = port->Read(buffer, sizeof buffer);
    // Joined before the assertion, which may leave the test: destroying a thread that is still
    // joinable ends the program.
    later.join();
    ASSERT_GT(n, 0);
    // The read may return after the first bytes, so what came is compared with a prefix of its own
    // length: n = 2 must be "ab".
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), std::string("abc").substr(0, static_cast<std::size_t>(n)));
    // Drops any of "abc" not read yet, as the time-out check below expects an empty line.
    port->Purge(kPurgeRxClear);

    // A short total with nothing arriving returns 0; a read of 0 bytes is 0.
    Timeouts shortTotal;
    shortTotal.readInterval = 0;
    shortTotal.readTotalConstant = 10;
    port->SetTimeouts(shortTotal);
    EXPECT_EQ(port->Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(port->Read(buffer, 0), 0);

    // A full count returns as soon as it is there.
    pty.Write("0123456789");
    Timeouts longTotal;
    longTotal.readInterval = 0;
    longTotal.readTotalConstant = static_cast<std::uint32_t>(platform::testing::kEventBound.count());
    port->SetTimeouts(longTotal);
    // Asks for exactly the 10 bytes sent; asking for more would wait out the whole time limit.
    EXPECT_EQ(port->Read(buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
}

TEST(TtyPortTest, ReadReportsAHungUpLine) {
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    auto port = OpenSerialDevice(pty.SlavePath());
    ASSERT_NE(port, nullptr);
    // Closing the master hangs up the slave, even though the pair's own keeper still has it open.
    pty.CloseMaster();
    Timeouts t;
    t.readTotalConstant = 1000;
    port->SetTimeouts(t);
    char buffer[16];
    // A hang-up is -1, which sets it apart from a time-out, where the read returns 0.
    EXPECT_EQ(port->Read(buffer, sizeof buffer), -1);
}

TEST(FakeLineTest, BreaksErrorsAndModemEvents) {
    // The line is shared: the test keeps this pointer to act as the far end while the port is used
    // through OpenComPort.
    auto line = std::make_shared<FakeLine>("COM9");
    InstallFakeComPort(9, line);
    auto port = OpenComPort(9);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(OpenComPort(9), nullptr);  // exclusive, like a real line
    EXPECT_TRUE(line->IsOpen());

    // A break arrives with no data byte: reported by the error state once.
    line->FeedBreak();
    char buffer[8];
    EXPECT_EQ(port->Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(port->TakeErrors(), kErrorBreak);
    // Taking the errors clears them, so a second call finds none.
    EXPECT_EQ(port->TakeErrors(), 0u);

    // Ring indicator edges wake a waiting reader.
    std::thread ring([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        line->PulseRing();
    });
    EXPECT_EQ(port->WaitEvent(kEventRing, static_cast<int>(platform::testing::kEventBound.count())), kEventRing);
    ring.join();
    // The first wait used up the ring event, so this one runs into its 1 ms limit.
    EXPECT_EQ(port->WaitEvent(kEventRing, 1), 0u);

    // Data and breaks sent keep their order.
    port->Write("ab", 2);
    port->SetBreak(true);
    port->SetBreak(false);
    port->Write("c", 1);
    // Switching the break on and off makes one entry without text, and it keeps "ab" and "c" from
    // being joined into one run.
    const std::vector<FakeLine::Output> expected = {{false, "ab"}, {true, ""}, {false, "c"}};
    EXPECT_EQ(line->TakeOutput(), expected);
    EXPECT_EQ(line->BreaksSent(), 1);

    line->Hangup();
    EXPECT_EQ(port->Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(port->Write("x", 1), -1);
    port.reset();
    EXPECT_FALSE(line->IsOpen());
    line->SetRefuseOpen(true);
    // The port was closed above, so this open is not turned away for being in use.
    EXPECT_EQ(OpenComPort(9), nullptr);
    // Takes the fake away so that port 9 does not stay bound to this line for later tests.
    RemoveFakeComPort(9);
}

}  // namespace
