/*
 * Exercises the navigation input from its settings file to the merged ping header, with
 * pseudo-terminals standing in for the COM ports. A test maps a COM number to a terminal, names
 * that number in a temporary profile, starts the input and waits for the reader to open before it
 * writes sentences. Results are then read from the status text, the host's post counter or the
 * messages an observer caught. The COM mapping outlives the objects of a test, so each test uses
 * its own numbers and clears them at the end.
 */
#include "core/MessageObserver.h"
#include "core/MessageProcessor.h"
#include "core/SettingsSection.h"
#include "core/SonarDataHeader.h"
#include "navigation/NavigationInput.h"
#include "navigation/NavigationPort.h"
#include "navigation/tests/NavigationTestHost.h"
#include "navigation/tests/SentenceTestSupport.h"
#include "navigation/tests/TestProfile.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "recording/clock/ClockKeeping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace nerivade;
using navtest::ProfileFile;
using navtest::WaitFor;
using navtest::WithChecksum;
using serialtest::PtyPair;

namespace {

// Keeps the stamped header of each sonar data message, as a third-pass reader sees it.
class DataCatcher : public MessageObserver {
public:
    // Messages of another type, or with a payload the header cannot be read from, are passed over
    // without failing the test.
    void OnMessage(SonarMessage* message, int, int) override {
        if (!message || SonarMessageType(message) != 80) return;
        SonarDataHeader h;
        if (!h.Read(SonarMessagePayload(message))) return;
        std::lock_guard lock(mutex_);
        headers_.push_back(h);
    }
    // Returns a copy made under the lock, so a test can poll it while messages are still being
    // delivered.
    std::vector<SonarDataHeader> Headers() {
        std::lock_guard lock(mutex_);
        return headers_;
    }

private:
    std::mutex mutex_;
    std::vector<SonarDataHeader> headers_;
};

// Builds a ping with only its time filled in, so any position or heading found later in the header
// came from the merge. The payload is the header plus 16 zero bytes.
SonarMessage* SonarData(std::uint8_t subsystem, std::uint8_t channel, std::int32_t time) {
    SonarDataHeader h;
    h.TimeSince1970 = time;
    std::vector<std::uint8_t> payload(SonarDataHeader::Size + 16);
    h.Write(payload);
    return SonarMessageCreate(SonarMessageHeader::Make(80, 2, subsystem, channel, 0), payload);
}

TEST(NavigationInputTest, SettingsLoadAndSave) {
    ProfileFile file(
        "[Nav]\nHeightOffset=1.5\nAftOffset=-2.25\nGXYasGGU=1\n"
        "[Nav1]\nPort=3\nEnable=0\nBaud=115200\n"
        "[Nav2]\nPort=4\nEnable=1\nBaud=14400\n"
        "[NavTime]\nPort=5\n");
    navtest::TestHost host;
    NavigationInput input(host, nullptr);
    // The file must still lack a Nav0 section afterwards; the same call writes one once the
    // settings are loaded.
    input.SaveSettings();  // nothing before a load
    EXPECT_EQ(file.Read().find("Nav0"), std::string::npos);
    input.LoadSettings();
    NavigationInputSettings s = input.GetSettings();
    // The file asks for 115200 on Nav1, which is not taken and gives 4800, while the 14400 of Nav2
    // is kept. NavTime lands in entry 3 and counts as enabled although its section has no Enable
    // line.
    EXPECT_EQ(s.ports[1].baud, 4800);
    EXPECT_EQ(s.ports[1].port, 3);
    EXPECT_EQ(s.ports[2].baud, 14400);
    EXPECT_EQ(s.ports[3].port, 5);
    EXPECT_EQ(s.ports[3].enable, 1);
    EXPECT_EQ(s.portConfigured, 1);
    EXPECT_FLOAT_EQ(s.offsets[OffsetHeight], 1.5f);
    EXPECT_FLOAT_EQ(s.configuredOffsets[OffsetAft], -2.25f);
    EXPECT_EQ(s.gxyAsGgu, 1);
    EXPECT_EQ(s.changeCounter, 1);

    // The counter goes on from the value in the record passed in, not from the input's own: 7 goes
    // in and 8 comes out, although the load had left it at 1.
    s.changeCounter = 7;
    // The fields are baud, port and enable, in that order.
    s.ports[0] = {9600, 2, 1};
    input.SetSettings(s);
    EXPECT_EQ(input.GetSettings().changeCounter, 8);
    input.SaveSettings();
    const std::string saved = file.Read();
    EXPECT_NE(saved.find("[Nav0]"), std::string::npos);
    EXPECT_NE(saved.find("Baud=9600"), std::string::npos);

    // Only Nav1 configured but not enabled: nothing counts as configured.
    ProfileFile quiet("[Nav1]\nPort=3\nEnable=0\n");
    NavigationInput other(host, nullptr);
    other.LoadSettings();
    EXPECT_EQ(other.GetSettings().portConfigured, 0);
    EXPECT_EQ(other.GetStatus(), 3);
}

TEST(NavigationPortTest, LinesFromAPseudoTerminal) {
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    platform::serial::SetComPortDevice(42, pty.SlavePath());
    NavigationPort port;
    port.SetPort(42);
    ASSERT_TRUE(port.IsOpen());
    std::string line;
    // The result of the wait is ignored on purpose: after a time-out the line is still the cleared
    // one, so the comparison at the caller fails.
    auto next = [&] {
        line.clear();
        WaitFor([&] { return port.ReadLine(line); });
        return line;
    };
    pty.Write("$GPHDT,1.0,T\r\n\r\n$GPHDT,2.0,T\n");
    // CR LF and a bare LF both come back as one newline, and the empty line between the sentences
    // is not reported.
    EXPECT_EQ(next(), "$GPHDT,1.0,T\n");
    EXPECT_EQ(next(), "$GPHDT,2.0,T\n");
    pty.Write(std::string(1500, 'x') + "\r\n");
    const std::string longLine = next();
    // The 1500 characters are cut to 998 plus the newline. A line that is merely too long does not
    // count as an overflow.
    EXPECT_EQ(longLine.size(), 999u);
    EXPECT_EQ(longLine.back(), '\n');
    EXPECT_EQ(port.Overflows(), 0);
    // A read that fills the whole buffer is dropped and counted; the next sentence still comes.
    pty.Write("$GPHDT,3.0," + std::string(3000, 'y'));
    // Lines may come out before the overflow is noticed, so the wait ends on either. The block is
    // 3011 bytes with no line end.
    WaitFor([&] { return port.ReadLine(line) || port.Overflows() > 0; });
    EXPECT_EQ(port.Overflows(), 1);
    // Gives the rest of the block time to arrive and then drains it, so that it cannot mix with
    // the next sentence. The newline that opens the next write ends any remainder still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (port.ReadLine(line)) {
    }
    pty.Write("\n$GPHDT,4.0,T\r\n");
    EXPECT_EQ(next(), "$GPHDT,4.0,T\n");
    // The other writes add up to 29 + 1502 + 15 = 1546 bytes, so a total above 3000 must include
    // bytes of the unterminated block.
    EXPECT_GT(port.BytesRead(), 3000);
    platform::serial::SetComPortDevice(42, "");
}

TEST(NavigationInputTest, SentencesFromASerialLineAreMergedIntoTheNextPing) {
    PtyPair gps;
    ASSERT_TRUE(gps.Valid());
    platform::serial::SetComPortDevice(43, gps.SlavePath());
    ProfileFile file("[Nav0]\nPort=43\nEnable=1\nBaud=4800\n");

    MessageProcessor hub;
    hub.Start(100);
    navtest::TestHost host(&hub);
    DataCatcher catcher;
    NavigationInput input(host, &hub);
    input.Start();
    hub.AddObserver(&catcher);  // after the merge: it reads in the third pass anyway
    ASSERT_TRUE(WaitFor([&] { return input.Reader(0)->IsOpen(); }));
    EXPECT_EQ(input.GetStatus(), 0);  // configured, silent
    // The time port counts as enabled whether or not it names a port.
    EXPECT_EQ(input.FormatPortStatus(), "[Bytes=0 OF=0] [Cannot Open Port] ");

    gps.Write(WithChecksum("GPGGA,123519,5930.5000,N,01015.5000,W,1,08,0.9,545.4,M,46.9,M,,") +
              WithChecksum("HEHDT,123.45,T") + "$GPHDT,99.0,T*00\r\n");
    // The sentence with the wrong checksum is written last, so once it shows up as the newest, the
    // two good ones before it have been read as well.
    ASSERT_TRUE(WaitFor([&] { return input.RecentSentence(0).value_or("").find("*00") != std::string::npos; }));
    EXPECT_EQ(input.GetStatus(), 2);
    const std::string newest = input.RecentSentence(0).value_or("");
    EXPECT_EQ(newest.substr(0, 3), "??:");  // the wrong checksum is refused
    const std::string hdt = input.RecentSentence(1).value_or("");
    EXPECT_EQ(hdt.substr(0, 10), "OK:$HEHDT,");

    // The ping carries the current clock time, like the sentences that have just arrived.
    ASSERT_EQ(hub.Post(SonarData(20, 1, ClockNow().seconds), 2, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return !catcher.Headers().empty(); }));
    const SonarDataHeader h = catcher.Headers().front();
    // Coordinates are in 1/10000 minute: 59° 30.5' N is 3570.5 minutes, giving 35705000, and 10°
    // 15.5' W is 615.5 minutes, giving -6155000. The heading is 123.45 times 100; the refused
    // sentence would have made it 9900.
    EXPECT_EQ(h.GroupCoordY, 35705000);
    EXPECT_EQ(h.GroupCoordX, -6155000);
    EXPECT_EQ(h.CoordUnits, 2);
    EXPECT_EQ(h.Heading100Degrees, 12345);
    EXPECT_EQ(h.ValidityFlags & 0x9, 0x9);

    // Playback: the reader closes its port.
    host.playback = true;
    // The reader sees the flag in its own time, hence the waits. Clearing the flag brings the port
    // back without a restart of the input.
    ASSERT_TRUE(WaitFor([&] { return !input.Reader(0)->IsOpen(); }));
    EXPECT_EQ(input.FormatPortStatus(), "[Playback Mode] [Playback Mode] ");
    host.playback = false;
    ASSERT_TRUE(WaitFor([&] { return input.Reader(0)->IsOpen(); }));

    // The observer goes first, and the input stops before the hub it posts to.
    hub.RemoveObserver(&catcher);
    input.Stop();
    hub.Stop();
    platform::serial::SetComPortDevice(43, "");
}

TEST(NavigationInputTest, AMessageTheHubRefusesIsDroppedAndReadingGoesOn) {
    PtyPair gps;
    ASSERT_TRUE(gps.Valid());
    platform::serial::SetComPortDevice(44, gps.SlavePath());
    ProfileFile file("[Nav0]\nPort=44\nEnable=1\n");
    navtest::TestHost host;  // no hub: every post is refused
    NavigationInput input(host, nullptr);
    input.Start();
    ASSERT_TRUE(WaitFor([&] { return input.Reader(0)->IsOpen(); }));
    gps.Write(WithChecksum("HEHDT,1.0,T") + WithChecksum("HEHDT,2.0,T"));
    // The host counts the refused posts too, so a count of 2 shows that the second sentence was
    // still read after the first was refused.
    EXPECT_TRUE(WaitFor([&] { return host.posted.load() == 2; }));
    input.Stop();
    platform::serial::SetComPortDevice(44, "");
}

// A reader with no port to read (its entry disabled, or naming no port) has
// nothing to do until the settings change; it reads as soon as they give it a
// port, whether a page sets them or a settings file is loaded.
TEST(NavigationInputTest, AReaderWithoutAPortReadsOnceTheSettingsGiveItOne) {
    PtyPair first, second;
    ASSERT_TRUE(first.Valid());
    ASSERT_TRUE(second.Valid());
    platform::serial::SetComPortDevice(45, first.SlavePath());
    platform::serial::SetComPortDevice(46, second.SlavePath());
    ProfileFile file("[Nav1]\nPort=46\nEnable=0\n");  // Nav0 names no port, Nav1 is disabled
    navtest::TestHost host;
    NavigationInput input(host, nullptr);
    input.Start();
    EXPECT_FALSE(input.Reader(0)->IsOpen());
    EXPECT_FALSE(input.Reader(1)->IsOpen());

    // A page's change.
    input.Lock();
    // The settings are read, changed and written back under one lock, so no other change can fall
    // in between and be lost.
    NavigationInputSettings s = input.GetSettings();
    s.ports[0] = {4800, 45, 1};
    input.SetSettings(s);
    input.Unlock();
    ASSERT_TRUE(WaitFor([&] { return input.Reader(0)->IsOpen(); }));
    first.Write(WithChecksum("HEHDT,1.0,T"));
    EXPECT_TRUE(WaitFor([&] { return host.posted.load() == 1; }));

    // A settings file loaded.
    {
        ProfileFile enabled("[Nav0]\nPort=45\nEnable=1\n[Nav1]\nPort=46\nEnable=1\n");
        // Loaded while the new profile is still in scope. It names port 45 for Nav0 again, so that
        // reader keeps the port the page gave it.
        input.LoadSettings();
    }
    ASSERT_TRUE(WaitFor([&] { return input.Reader(1)->IsOpen(); }));
    second.Write(WithChecksum("HEHDT,2.0,T"));
    EXPECT_TRUE(WaitFor([&] { return host.posted.load() == 2; }));

    input.Stop();
    platform::serial::SetComPortDevice(45, "");
    platform::serial::SetComPortDevice(46, "");
}

// A USB serial adapter unplugged and plugged in again: the device behind the
// port's name is replaced. The reader lets the dead device go, says so in the
// status, and opens the port again at its retry pace once the device is back.
TEST(NavigationInputTest, APortWhoseDeviceIsReplacedIsOpenedAgain) {
    namespace fs = std::filesystem;
    // The link gives the port a name that stays the same while the terminal behind it changes. The
    // process id keeps parallel runs apart, and a leftover link is removed first because creating
    // one over an existing path throws.
    const fs::path device = fs::temp_directory_path() / ("nav-device-" + std::to_string(::getpid()));
    auto first = std::make_unique<PtyPair>();
    ASSERT_TRUE(first->Valid());
    fs::remove(device);
    fs::create_symlink(first->SlavePath(), device);
    platform::serial::SetComPortDevice(47, device.string());
    ProfileFile file("[Nav0]\nPort=47\nEnable=1\n");
    navtest::TestHost host;
    NavigationInput input(host, nullptr);
    input.Start();
    ASSERT_TRUE(WaitFor([&] { return input.Reader(0)->IsOpen(); }));
    const std::string fix = WithChecksum("GPGGA,123519,5930.5000,N,01015.5000,W,1,08,0.9,545.4,M,46.9,M,,");
    first->Write(fix);
    ASSERT_TRUE(WaitFor([&] { return host.posted.load() == 1; }));

    first.reset();  // unplugged
    ASSERT_TRUE(WaitFor([&] { return !input.Reader(0)->IsOpen(); }));
    EXPECT_EQ(input.FormatPortStatus(), "[Device Lost] [Cannot Open Port] ");

    PtyPair second;  // plugged in again, under the same name
    ASSERT_TRUE(second.Valid());
    // The old link still exists and points to the terminal that is gone, so it has to be removed
    // before the new one can be made.
    fs::remove(device);
    fs::create_symlink(second.SlavePath(), device);
    ASSERT_TRUE(WaitFor([&] { return input.Reader(0)->IsOpen(); }));
    // The byte count starts again at 0 with the reopened port.
    EXPECT_EQ(input.FormatPortStatus(), "[Bytes=0 OF=0] [Cannot Open Port] ");
    second.Write(fix + fix);
    // One post from before the loss and two from the new device; the repeated identical sentence
    // is posted again.
    EXPECT_TRUE(WaitFor([&] { return host.posted.load() == 3; }));

    input.Stop();
    platform::serial::SetComPortDevice(47, "");
    fs::remove(device);
}

TEST(NavigationInputTest, LockErrorWithoutTheLock) {
    navtest::TestHost host;
    NavigationInput input(host, nullptr);
    ProfileFile file("");
    input.Start();
    // The recorder has to exist before the faulty unlock, so that the message box is caught
    // instead of shown.
    platform::process::MessageBoxRecorder boxes;
    input.Unlock();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Nav Data Lock Error");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Lock Error");
    // The same thread may take the lock twice as long as it releases it twice; the box count
    // staying at 1 shows that neither release was reported.
    input.Lock();
    input.Lock();
    input.Unlock();
    input.Unlock();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    input.Stop();
}

}  // namespace
