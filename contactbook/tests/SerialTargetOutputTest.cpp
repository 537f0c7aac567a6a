// The serial target output on a pseudo-terminal: sentences out, TID and PEE in.

#include "contactbook/ContactbookSettings.h"
#include "contactbook/SerialTargetOutput.h"
#include "contactbook/Target.h"
#include "contactbook/TargetOutputs.h"
#include "contactbook/tests/ContactbookTestSupport.h"
#include "core/SettingsSection.h"
#include "navigation/NmeaOutput.h"
#include "navigation/SentenceFields.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace contactbook {
namespace {

// The tests map this port number to the pseudo-terminal's device path, so opening it reaches the
// test's own terminal and not a real serial line.
constexpr int kCom = 47;

using platform::testing::WaitFor;

// Works without a port or a thread: dispatching a sentence leaves its values in the output
// settings, and ApplyInputs then carries them into the contactbook settings and tells whether a
// target name and number arrived.
TEST(SerialDispatch, TidAndPeeSentences)
{
    NmeaOutputSettings& out = NmeaOutputSettings::Instance();
    // The output settings are one object for the whole process, so values from an earlier test
    // would otherwise still be there.
    out.ResetForTest();
    ContactbookSettings s;
    s.NextTarget = 7;
    s.sorbaTargetName = "Target";
    struct Case {
        std::string line;
        bool changes;
        int next;
        std::string name;
    };
    const Case tids[] = {
        {"$GPTID,ALPHA-7,42", true, 42, "ALPHA-7"},
        {"$XXTID,BRAVO,43,extra", true, 43, "BRAVO"},
        {"$GPTID,EMPTY,", false, 0, ""},          // no number
        {"$GPTID,SHORT", false, 0, ""},
        {"$GPTID,,5", false, 0, ""},              // nine characters
        {"GPTID,ALPHA-7,42", false, 0, ""},       // no "$"
        {"$GPXXX,ALPHA-7,42", false, 0, ""},
        {"$GPTID,ABCDEFGHIJKLMNOPQRSTUV,5", true, 5, "ABCDEFGHIJKLMNOPQRSTUV"},  // 22: the longest
        {"$GPTID,LONGNAMELONGNAMELONGNAME,6", false, 0, ""},  // the number would start inside the name
    };
    // The settings carry over from row to row, so a refused line must leave the last accepted
    // values: after BRAVO and 43, the next five rows still expect these. The number and name in a
    // refused row are not used.
    for (const auto& c : tids) {
        DispatchSerialSentence(c.line, out);
        const int before = s.NextTarget;
        const std::string name = s.sorbaTargetName;
        EXPECT_EQ(out.ApplyInputs(s), c.changes) << c.line;
        EXPECT_EQ(s.NextTarget, c.changes ? c.next : before) << c.line;
        EXPECT_EQ(s.sorbaTargetName, c.changes ? c.name : name) << c.line;
    }
    // A control character inside the name is skipped.
    DispatchSerialSentence(std::string("$GPTID,AB\x01" "C,9"), out);
    out.ApplyInputs(s);
    EXPECT_EQ(s.sorbaTargetName, "ABC");

    struct PeeCase {
        std::string line;
        bool changes;
    };
    // The rows mark out the accepted ranges: the third value may be 359.9 but not 360, the first
    // neither 1000 nor negative, and an empty or absent field refuses the whole sentence.
    const PeeCase pees[] = {
        {"$GPPEE,12.5,100,359.9", true},
        {"$GPPEE,12.5,100,360", false},
        {"$GPPEE,1000,1,1", false},
        {"$GPPEE,-1,1,1", false},
        {"$GPPEE,1,,1", false},
        {"$GPPEE,1,2", false},
    };
    for (const auto& c : pees) {
        // Set back before each row; otherwise the values of the accepted first row would remain
        // and a refused row could not be told from an applied one.
        s.exportValues = {1, 1, 1};
        DispatchSerialSentence(c.line, out);
        out.ApplyInputs(s);
        if (c.changes)
            EXPECT_EQ(s.exportValues, (std::array<float, 3>{12.5f, 100.0f, 359.9f})) << c.line;
        else
            EXPECT_EQ(s.exportValues, (std::array<float, 3>{1, 1, 1})) << c.line;
    }
    // A checksum that is present must match.
    const std::string good = nerivade::WithChecksumTail("$GPTID,CHECKED,77");
    std::string bad = good;
    // The sentence ends in two checksum digits, CR and LF, so the third character from the end is
    // the last digit. Swapping it for a different digit makes the checksum wrong whatever it was.
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    // The dispatcher is given the line without its CR and LF, hence two characters less.
    DispatchSerialSentence(bad.substr(0, bad.size() - 2), out);
    EXPECT_FALSE(out.ApplyInputs(s));
    DispatchSerialSentence(good.substr(0, good.size() - 2), out);
    EXPECT_TRUE(out.ApplyInputs(s));
    EXPECT_EQ(s.NextTarget, 77);
}

TEST(SerialSettings, LoadedValuesAreChecked)
{
    test::TempFolder dir("serialsettings");
    const std::string file = (dir.Path() / "target.ini").string();
    struct Case {
        const char* text;
        int port, baud, parity, dataBits, interval;
        const char* mode;
    };
    // An unusable port becomes 0 and an unusable baud rate, parity or data size its default, while
    // the interval is limited to 5 … 1000: 2 and -3 become 5, 5000 becomes 1000, and a missing one
    // is 100.
    const Case cases[] = {
        {"", 0, 4800, 2, 8, 100, "4800,n,8,1"},
        {"port=3\nbaud=9600\nparity=0\ndataBits=7\ninterval=2\n", 3, 9600, 0, 7, 5, "9600,e,7,1"},
        {"port=256\nbaud=1234\nparity=9\ndataBits=9\ninterval=5000\n", 0, 4800, 2, 8, 1000, "4800,n,8,1"},
        {"port=abc\nbaud=x\ninterval=-3\n", 0, 4800, 2, 8, 5, "4800,n,8,1"},
    };
    for (const auto& c : cases) {
        test::WriteAll(file, test::Bytes());
        const std::string text = std::string("[OUTPUTSERIAL]\n") + c.text;
        test::WriteAll(file, test::Bytes(text.begin(), text.end()));
        nerivade::SettingsSetProfileFile(file);
        NmeaOutputSettings& out = NmeaOutputSettings::Instance();
        // Reset before loading, so that a value left by the previous row cannot pass for one read
        // from this file.
        out.ResetForTest();
        out.LoadSettings();
        EXPECT_EQ(out.port, c.port) << c.text;
        EXPECT_EQ(out.baud, c.baud) << c.text;
        EXPECT_EQ(out.parity, c.parity) << c.text;
        EXPECT_EQ(out.dataBits, c.dataBits) << c.text;
        EXPECT_EQ(out.interval, c.interval) << c.text;
        EXPECT_EQ(out.active, c.port > 0 ? 1 : 0);
        EXPECT_EQ(SerialOutputMode(out.baud, out.parity, out.dataBits), c.mode);
    }
    // The profile path outlives the test, so it is moved off the file in the temporary folder,
    // which is deleted on return.
    nerivade::SettingsSetProfileFile("./Defaults.ini");
}

class SerialPtyTest : public ::testing::Test {
protected:
    serialtest::PtyPair pty;
    NmeaOutputSettings& out = NmeaOutputSettings::Instance();

    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(pty.Valid());
        platform::serial::SetComPortDevice(kCom, pty.SlavePath());
        out.ResetForTest();
        out.port = kCom;
        out.interval = 20;
        out.flags = NmeaOutputSettings::FlagStarted | NmeaOutputSettings::FlagLoaded;
    }
    void TearDown() override
    {
        // Some tests end without calling Stop, so the output is reset before the port loses its
        // device path.
        out.ResetForTest();
        platform::serial::SetComPortDevice(kCom, "");
    }
};

TEST_F(SerialPtyTest, SentenceGoesOutWithItsChecksum)
{
    out.Start();
    ASSERT_TRUE(out.Running());
    // The export record writer hands its sentence to the running output.
    test::TempFolder dir("sentence");
    ContactbookSettings settings;
    settings.sorbaTargetLogName = dir / "target.data";
    TargetOutputs outputs(settings, [] { return PictureState{}; });
    // Connects the record writer to the serial output; WriteExportRecord below then reaches the
    // terminal through this function.
    outputs.SetPost([](std::string s) { return SerialOutputPost(std::move(s)); });
    auto t = test::Synthetic(false);
    t->targetNumber = 42;
    const std::string sentence = outputs.TargetSentence(*t);
    ASSERT_EQ(sentence.rfind("$QGTRG,", 0), 0u);
    outputs.WriteExportRecord(*t);
    const std::string got = pty.Read(sentence.size());
    EXPECT_EQ(got, sentence);
    std::string_view body;
    EXPECT_EQ(nerivade::CheckSentence(std::string_view(got).substr(0, got.size() - 2), body),
              nerivade::SentenceCheck::ChecksumGood);
    // The bytes can be read at the other end before the sending thread has counted them, so the
    // counter is waited for.
    EXPECT_TRUE(WaitFor([&] { return out.bytesSent.load() == static_cast<int>(sentence.size()); }));
    // An empty sentence is refused without being counted: the error count below is 1 after two
    // refusals.
    EXPECT_EQ(SerialOutputPost(""), -1);
    out.Stop();
    EXPECT_EQ(SerialOutputPost("$X*00\r\n"), -1);  // nothing running: refused, counted
    EXPECT_EQ(out.writeErrors.load(), 1);
}

TEST_F(SerialPtyTest, TidWithAGoodChecksumSetsTheNextNumberAmidNoise)
{
    out.Start();
    ContactbookSettings s;
    s.NextTarget = 5;
    // Noise, an over-long line, a bad checksum, then a good TID and a PEE.
    std::string noise(300, '\x7f');
    std::string bad = nerivade::WithChecksumTail("$GPTID,WRONG,99");
    // Spoils the last checksum digit, so 99 and WRONG must not reach the settings.
    bad[bad.size() - 3] = bad[bad.size() - 3] == 'A' ? 'B' : 'A';
    pty.Write(noise + "\r\n" + std::string(200, 'x') + "\n" + bad);
    pty.Write(nerivade::WithChecksumTail("$GPTID,ALPHA-7,42") + "$GPPEE,12.5,100,359.9\r\n");
    // The sentences arrive on another thread and only ApplyInputs moves them into the settings, so
    // it is called at each try. The two may come in different tries, hence the wait for both.
    EXPECT_TRUE(WaitFor([&] {
        out.ApplyInputs(s);
        return s.NextTarget == 42 && s.exportValues[2] > 359;
    }));
    EXPECT_EQ(s.sorbaTargetName, "ALPHA-7");
    EXPECT_EQ(s.exportValues, (std::array<float, 3>{12.5f, 100.0f, 359.9f}));
    // The noise alone is 300 + 2 + 200 + 1 = 503 bytes, so discarded input is counted as well.
    EXPECT_GT(out.bytesReceived.load(), 500);
}

TEST_F(SerialPtyTest, LostPortIsReopened)
{
    out.Start();
    EXPECT_EQ(SerialOutputPost("$A*41\r\n"), 0);
    EXPECT_EQ(pty.Read(7), "$A*41\r\n");
    // The device goes away: the status says so and the thread tries again.
    pty.CloseKeeper();
    pty.CloseMaster();
    // Either status will do, because the thread may already have tried to reopen and failed when
    // the status is read.
    EXPECT_TRUE(WaitFor([&] {
        const auto s = out.status.load();
        return s == NmeaOutputSettings::StatusLineLost || s == NmeaOutputSettings::StatusOpenFailed;
    }));
    serialtest::PtyPair again;
    ASSERT_TRUE(again.Valid());
    // The same port number now leads to a new terminal, which the thread finds at a later attempt
    // without a new Start.
    platform::serial::SetComPortDevice(kCom, again.SlavePath());
    EXPECT_TRUE(WaitFor([&] { return out.status.load() == NmeaOutputSettings::StatusNone; }));
    EXPECT_EQ(SerialOutputPost("$B*42\r\n"), 0);
    EXPECT_EQ(again.Read(7), "$B*42\r\n");
}

TEST_F(SerialPtyTest, PortThatCannotOpenHoldsSentencesUpToTheQueueSize)
{
    platform::serial::SetComPortDevice(kCom, "/nonexistent/tty");
    out.Start();
    // With no open port nothing drains the queue, so exactly QueueSize sentences fit and the next
    // one is the single counted error.
    EXPECT_TRUE(WaitFor([&] { return out.status.load() == NmeaOutputSettings::StatusOpenFailed; }));
    for (std::uint32_t i = 0; i < SerialOutputController::QueueSize; ++i)
        ASSERT_EQ(SerialOutputPost("$Q*00\r\n"), 0) << i;
    EXPECT_EQ(SerialOutputPost("$Q*00\r\n"), -1);
    EXPECT_EQ(out.writeErrors.load(), 1);
    out.Stop();  // the queued sentences are freed (the sanitizer checks)
}

} // namespace
} // namespace contactbook
