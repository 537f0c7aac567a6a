// Status processing, alerts, the beeper and the readout texts.

#include "core/LittleEndian.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "platform/process/Beep.h"
#include "display/waterfall/SonarDataCache.h"
#include "vantu/StatusDataProcessor.h"
#include "vantu/StatusSettingsStore.h"
#include "display/waterfall/CoordinateText.h"
#include "vantu/StatusTexts.h"
#include "vantu/tests/VantuTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vantu {
namespace {

using nerivade::SonarDataHeader;
using nerivade::SonarMessage;
using nerivade::SonarMessageHeader;

// Lets a unique_ptr release messages through the library's own free function, so a test that
// returns early or throws still gives back what SonarMessageCreate allocated.
struct MessageDeleter {
    void operator()(SonarMessage* m) const { nerivade::SonarMessageFree(m); }
};
using Message = std::unique_ptr<SonarMessage, MessageDeleter>;

// The payload counts the whole body, header included, so the default leaves 16 zero bytes after
// the header. A caller passes a smaller size to build a body that cuts the header short.
Message DataMessage(const SonarDataHeader& h, std::size_t payload = SonarDataHeader::Size + 16,
                    std::uint8_t commandType = 0)
{
    std::vector<std::uint8_t> bytes(payload);
    h.Write(bytes);
    // The channel goes into the message header as well as the data header, narrowed to one byte
    // here.
    return Message(nerivade::SonarMessageCreate(
        SonarMessageHeader::Make(80, commandType, 20, static_cast<std::uint8_t>(h.ChannelNumber), 0), bytes));
}

// Builds a 76-byte body that is zero except for bytes 12 and 24. Byte 12 is the low byte of a
// little-endian value, so the pressure reads back as 16; byte 24 carries the flags that the
// sound-speed case sets to 0x11.
Message SensorMessage(std::uint16_t type, std::uint8_t flags = 0)
{
    std::vector<std::uint8_t> bytes(76);
    bytes[24] = flags;
    bytes[12] = 0x10; // pressure 16 / 1000
    return Message(nerivade::SonarMessageCreate(SonarMessageHeader::Make(type, 0, 0, 0, 0), bytes));
}

// Every field not set here keeps the header's default, so a test states only what it varies. An
// interval of 40000 ns is a 25 kHz sample rate.
SonarDataHeader Ping(int channel, std::uint32_t ping)
{
    SonarDataHeader h;
    h.ChannelNumber = channel;
    h.PingNumber = ping;
    h.SampleIntervalInNS = 40000;
    return h;
}

// One evaluated ping of channel 0 under the given settings.
std::uint32_t AlertsOf(const StatusAlertBlock& block, const SonarDataHeader& h, StatusSources sources = {})
{
    // A new processor for each call keeps pings and alerts of one case out of the next. The limits
    // are offered and the refresh requested before the message, because the flags are read
    // straight after that single ping.
    StatusDataProcessor p(std::move(sources));
    p.OfferAlertBlock(block);
    p.RequestRefresh();
    Message m = DataMessage(h);
    p.OnMessage(m.get(), 0, 0);
    return p.GetAlertFlags();
}

TEST(StatusAlerts, EachCheckRaisesItsBitOnlyWhenOutOfLimits)
{
    // The three callbacks each change a default-constructed object, so a row spells out only its
    // departure from the defaults. The name is printed when the row fails.
    struct Case {
        const char* name;
        std::function<void(StatusAlertBlock&)> limits;
        std::function<void(SonarDataHeader&)> ping;
        std::function<void(StatusSources&)> sources;
        std::uint32_t expected;
    };
    // The parameter is generic so that this one do-nothing callback fits all three function types
    // of a row.
    auto none = [](auto&) {};
    // Angles are 16-bit with 32768 units to 180 degrees, about 182.04 units a degree. The cast
    // truncates, so 20 degrees becomes 3640, still well outside a limit of 10.
    const double degree = 32768.0 / 180.0;
    // Several rows pin down edges. Equal roll limits switch the check off, even at 90 degrees. A
    // leak range with minimum above maximum is inverted: with 200 and 100, a reading of 150 alerts
    // and 50 does not. Free disk space alerts at 10 but not at 11, and -1 means unknown and stays
    // quiet. Clipping needs more than 32000, so 32001 alerts and 32000 does not.
    const std::vector<Case> cases = {
        {"roll with equal limits", [](auto& a) { a.AlertFlags = AlertRoll; },
         [&](auto& h) { h.Roll = static_cast<std::int16_t>(90 * degree); }, none, 0},
        {"roll outside", [](auto& a) { a.AlertFlags = AlertRoll; a.RollMin = -10; a.RollMax = 10; },
         [&](auto& h) { h.Roll = static_cast<std::int16_t>(20 * degree); }, none, AlertRoll},
        {"roll inside", [](auto& a) { a.AlertFlags = AlertRoll; a.RollMin = -10; a.RollMax = 10; },
         [&](auto& h) { h.Roll = static_cast<std::int16_t>(5 * degree); }, none, 0},
        {"roll outside but not tested", [](auto& a) { a.RollMin = -10; a.RollMax = 10; },
         [&](auto& h) { h.Roll = static_cast<std::int16_t>(20 * degree); }, none, 0},
        {"pitch outside", [](auto& a) { a.AlertFlags = AlertPitch; a.PitchMin = -5; a.PitchMax = 5; },
         [&](auto& h) { h.Pitch = static_cast<std::int16_t>(-6 * degree); }, none, AlertPitch},
        {"altitude from the header low", [](auto& a) { a.AlertFlags = AlertAltitude; a.AltitudeDisplayNumber = -1; },
         [](auto& h) { h.Altitude = 5000; }, none, AlertAltitude},
        {"altitude from the header high", [](auto& a) { a.AlertFlags = AlertAltitude; a.AltitudeDisplayNumber = -1; },
         [](auto& h) { h.Altitude = 20000; }, none, 0},
        {"altitude of display 3", [](auto& a) { a.AlertFlags = AlertAltitude; a.AltitudeDisplayNumber = 3; }, none,
         [](auto& s) { s.DisplayStartM = [](int d) { return std::optional<double>(d == 3 ? 4.0 : 50.0); }; },
         AlertAltitude},
        {"altitude of display 12 is not checked", [](auto& a) { a.AlertFlags = AlertAltitude; a.AltitudeDisplayNumber = 12; },
         none, [](auto& s) { s.DisplayStartM = [](int) { return std::optional<double>(0.0); }; }, 0},
        {"hot bottle", [](auto& a) { a.AlertFlags = AlertHot; a.TemperatureMax = 40; },
         [](auto& h) { h.AnnotationWord[1] = 45; },
         [](auto& s) { s.BottleSensor = [] { return StatusSources::Bottle{1, 1.0f, 0.0f}; }; }, AlertHot},
        {"leak below the range", [](auto& a) { a.AlertFlags = AlertLeak; a.MiscMin = 100; a.MiscMax = 200; },
         [](auto& h) { h.AnnotationWord[4] = 50; }, none, AlertLeak},
        {"no leak within the range", [](auto& a) { a.AlertFlags = AlertLeak; a.MiscMin = 100; a.MiscMax = 200; },
         [](auto& h) { h.AnnotationWord[4] = 150; }, none, 0},
        {"leak inside an inverted range", [](auto& a) { a.AlertFlags = AlertLeak; a.MiscMin = 200; a.MiscMax = 100; },
         [](auto& h) { h.AnnotationWord[4] = 150; }, none, AlertLeak},
        {"no leak outside an inverted range", [](auto& a) { a.AlertFlags = AlertLeak; a.MiscMin = 200; a.MiscMax = 100; },
         [](auto& h) { h.AnnotationWord[4] = 50; }, none, 0},
        {"disk at the minimum", [](auto& a) { a.AlertFlags = AlertDisk; }, none,
         [](auto& s) { s.FreeSpaceMB = [] { return 10; }; }, AlertDisk},
        {"disk with room", [](auto& a) { a.AlertFlags = AlertDisk; }, none,
         [](auto& s) { s.FreeSpaceMB = [] { return 11; }; }, 0},
        {"disk space unknown", [](auto& a) { a.AlertFlags = AlertDisk; }, none,
         [](auto& s) { s.FreeSpaceMB = [] { return -1; }; }, 0},
        {"no disk check in playback", [](auto& a) { a.AlertFlags = AlertDisk | AlertNav; }, none,
         [](auto& s) { s.FreeSpaceMB = [] { return 0; }; s.IsPlayback = [] { return true; }; }, 0},
        {"navigation without a position", [](auto& a) { a.AlertFlags = AlertNav; }, none,
         [](auto& s) { s.NavigationStatus = [] { return 1; }; }, AlertNav},
        {"navigation with a position", [](auto& a) { a.AlertFlags = AlertNav; }, none,
         [](auto& s) { s.NavigationStatus = [] { return 2; }; }, 0},
        {"clipping", [](auto& a) { a.AlertFlags = AlertAdcClip; }, [](auto& h) { h.ADCMax = 32001; }, none, AlertAdcClip},
        {"no clipping at the level", [](auto& a) { a.AlertFlags = AlertAdcClip; }, [](auto& h) { h.ADCMax = 32000; }, none, 0},
    };
    for (const Case& c : cases) {
        StatusAlertBlock a;
        c.limits(a);
        // Channel 0 and ping 1 are the same in every row; only the callback that follows makes the
        // header differ.
        SonarDataHeader h = Ping(0, 1);
        c.ping(h);
        StatusSources s;
        c.sources(s);
        EXPECT_EQ(AlertsOf(a, h, s), c.expected) << c.name;
    }
}

// A gap is a jump in the ping number of one channel. The first ping has no predecessor and so
// counts as no gap, although it starts at 5.
TEST(StatusAlerts, GapsAreCountedOncePerMissingRunAndRaiseOverflowOncePerChange)
{
    // Live pings come as sets; played-back pings as replies.
    for (const std::uint8_t commandType : {nerivade::CommandTypeSet, nerivade::CommandTypeReply}) {
        StatusDataProcessor p;
        StatusAlertBlock a;
        a.AlertFlags = AlertOverflow;
        p.OfferAlertBlock(a);
        std::vector<std::uint32_t> seen;
        // Ping 7 is left out: 8 follows 6 and makes the one gap, and 9 follows 8 without another.
        for (std::uint32_t ping : {5u, 6u, 8u, 9u}) {
            p.RequestRefresh();
            Message m = DataMessage(Ping(2, ping), SonarDataHeader::Size + 16, commandType);
            p.OnMessage(m.get(), 0, 0);
            seen.push_back(p.GetAlertFlags());
        }
        EXPECT_EQ(p.GetGapCount(), 1) << int(commandType);
        EXPECT_EQ(p.GetSnapshot().PingNumber[2], 9u) << int(commandType);
        // The overflow bit is up only for ping 8, where the gap count changed, and is down again
        // at ping 9 although the count stays at 1.
        EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 0, AlertOverflow, 0})) << int(commandType);
    }
    // A query is no ping.
    StatusDataProcessor p;
    // Channel 2 of this new processor starts at ping number 0, so a query wrongly taken as a ping
    // would leave 5 there.
    Message m = DataMessage(Ping(2, 5), SonarDataHeader::Size + 16, nerivade::CommandTypeQuery);
    p.OnMessage(m.get(), 0, 0);
    EXPECT_EQ(p.GetSnapshot().PingNumber[2], 0u);
}

TEST(StatusAlerts, MissingSensorsAreRaisedAtTheFiveSecondCheck)
{
    // Declared before the processor, so the processor is built and destroyed while the test clock
    // is in place. Time then moves only through AdvanceMs and the five seconds cost no real wait.
    platform::clock::ScopedTestClock clock;
    StatusDataProcessor p;
    StatusAlertBlock a;
    a.AlertFlags = AlertNoPitchRoll | AlertNoSoundSpeed;
    p.OfferAlertBlock(a);
    Message attitude = SensorMessage(2020);
    p.OnMessage(attitude.get(), 0, 0);
    clock.AdvanceMs(4999);
    // A null message carries no data but still lets the processor run its timed check. At 4999 ms
    // the check is not yet due, so the missing sound speed goes unreported.
    p.OnMessage(nullptr, 0, 0);
    EXPECT_EQ(p.GetAlertFlags(), 0u);
    clock.AdvanceMs(1);
    p.OnMessage(nullptr, 0, 0);
    // The attitude message arrived within the five seconds, so its alert stays down and only the
    // silent sound-speed sensor is named.
    EXPECT_EQ(p.GetAlertFlags(), static_cast<std::uint32_t>(AlertNoSoundSpeed));
    EXPECT_EQ(FormatAlertText(p.GetAlertFlags()), "ALERTS:  NOSVS");

    // The sound-speed sensor speaks up; attitude now falls silent.
    Message ctd = SensorMessage(2060, 0x11);
    p.OnMessage(ctd.get(), 0, 0);
    // The second period counts afresh: the attitude message from the first one no longer helps,
    // while the 2060 message now covers sound speed. The two alerts therefore change places.
    clock.AdvanceMs(5000);
    p.OnMessage(nullptr, 0, 0);
    EXPECT_EQ(p.GetAlertFlags(), static_cast<std::uint32_t>(AlertNoPitchRoll));
    EXPECT_EQ(p.GetSnapshot().CtdCount, 1);
    EXPECT_EQ(p.GetSnapshot().CtdValue(SonarStatusSnapshot::CtdPressure), 16);

    // A sensor message shorter than its block stores nothing.
    std::vector<std::uint8_t> shortBody(30, 0x11);
    // The 30 bytes are fewer than the 76 of a full block. They are filled with 0x11 rather than
    // zero, so the body is not mistaken for an empty one, and the count must stay at 1.
    Message cut(nerivade::SonarMessageCreate(SonarMessageHeader::Make(2060, 0, 0, 0, 0), shortBody));
    p.OnMessage(cut.get(), 0, 0);
    EXPECT_EQ(p.GetSnapshot().CtdCount, 1);
}

TEST(StatusAlerts, ShortDataMessagesAreIgnored)
{
    StatusDataProcessor p;
    p.RequestRefresh();
    // The body of 100 bytes cannot hold a whole data header. If it were read anyway, ping number 7
    // would show up for channel 1 in place of the initial 0.
    Message m = DataMessage(Ping(1, 7), 100);
    p.OnMessage(m.get(), 0, 0);
    EXPECT_EQ(p.GetSnapshot().PingNumber[1], 0u);
}

// Takes over the process-wide beep handler for its lifetime and records the tones instead of
// sounding them. Declare it before the processor whose beeper it listens to, so that it is
// destroyed after it: the handler holds a pointer to this object.
class BeepSink {
public:
    BeepSink()
    {
        // Installed in the constructor's body, when the lock and the list already exist, so a tone
        // that arrives at once finds both ready.
        previous_ = platform::process::SetBeepHandler([this](int hz, int ms) {
            // The tone may come from the beeper's thread while the test reads the list.
            std::lock_guard l(lock_);
            tones_.push_back({hz, ms});
        });
    }
    ~BeepSink() { platform::process::SetBeepHandler(previous_); }
    std::vector<std::pair<int, int>> Tones()
    {
        // Returns a copy made under the lock, so the caller can compare it while further tones
        // arrive.
        std::lock_guard l(lock_);
        return tones_;
    }

private:
    platform::process::BeepHandler previous_;
    std::mutex lock_;
    std::vector<std::pair<int, int>> tones_;
};

// BeepPass is called directly here, without the thread, so each pass and its return value can be
// checked one at a time.
TEST(StatusBeeper, BeepsOnlyWithAnIntervalAndLogsEveryChange)
{
    BeepSink sink;
    std::vector<std::string> log;
    StatusSources s;
    s.Log = [&](const std::string& line) { log.push_back(line); };
    StatusDataProcessor p(s);
    StatusAlertBlock a;
    a.AlertFlags = AlertAdcClip | AlertAudible;
    a.BeepWarningInterval = 0;
    p.OfferAlertBlock(a);
    SonarDataHeader h = Ping(0, 1);
    h.ADCMax = 40000;
    p.RequestRefresh();
    Message m = DataMessage(h);
    p.OnMessage(m.get(), 0, 0);
    // With an interval of 0 the pass sounds nothing and returns 100, yet it still logs the pending
    // alert.
    EXPECT_EQ(p.BeepPass(), 100);
    EXPECT_TRUE(sink.Tones().empty());
    EXPECT_EQ(log, (std::vector<std::string>{"ALERTS : Alerts pending 80"}));

    a.BeepWarningInterval = 500;
    a.BeepTone = 1234;
    a.BeepDuration = 200;
    p.OfferAlertBlock(a);
    // No message came in between, so the pass picks up the new tone settings from the offered
    // block while the alert is still pending. It returns the interval of 500, and the log does not
    // grow because the alerts are the same as before.
    EXPECT_EQ(p.BeepPass(), 500);
    EXPECT_EQ(sink.Tones(), (std::vector<std::pair<int, int>>{{1234, 200}}));
    EXPECT_EQ(log.size(), 1u);

    // Without the audible bit: no tone.
    a.AlertFlags = AlertAdcClip;
    p.OfferAlertBlock(a);
    p.BeepPass();
    EXPECT_EQ(sink.Tones().size(), 1u);

    // A new alert block clears the alerts with the next message.
    h.ADCMax = 0;
    h.PingNumber = 2;
    p.RequestRefresh();
    Message calm = DataMessage(h);
    p.OnMessage(calm.get(), 0, 0);
    p.BeepPass();
    EXPECT_EQ(log.back(), "ALERTS : No alerts");
}

// The sink, the lock and the log are declared before the processor because its thread uses them;
// they must outlive it. The audible bit is left out, so the thread has an alert to log but no tone
// to sound.
TEST(StatusBeeper, TheThreadLogsAndIsJoined)
{
    BeepSink sink;
    std::mutex lock;
    std::vector<std::string> log;
    StatusSources s;
    s.Log = [&](const std::string& line) {
        // This callback runs on the beeper's thread while the test thread polls the same list.
        std::lock_guard l(lock);
        log.push_back(line);
    };
    StatusDataProcessor p(s);
    StatusAlertBlock a;
    a.AlertFlags = AlertAdcClip;
    p.OfferAlertBlock(a);
    p.StartBeeper();
    SonarDataHeader h = Ping(0, 1);
    h.ADCMax = 40000;
    p.RequestRefresh();
    Message m = DataMessage(h);
    p.OnMessage(m.get(), 0, 0);
    // The thread logs in its own time, so the test waits for the line instead of expecting it
    // straight after OnMessage.
    EXPECT_TRUE(test::WaitFor([&] {
        std::lock_guard l(lock);
        return !log.empty();
    }));
    // Stopping joins the thread first; only then does an empty tone list show that none was
    // sounded.
    p.StopBeeper();
    EXPECT_TRUE(sink.Tones().empty());
}

TEST(StatusTexts, CustomLabels)
{
    struct Case {
        std::int32_t value;
        const char* label;
        std::size_t size;
        const char* expected;
    };
    // A label is numbers, a bar and a text. Four numbers are factor, offset, width and decimals:
    // 10 with "2,1,5,1" gives 10 * 2 + 1 = 21, printed as " 21.0". Three numbers leave out the
    // offset, giving 20.0. Unusable numbers fall back to defaults, and ten decimals is the most
    // printed. Conversions such as %s, %n or a lone % all print the value, so label text does not
    // act as a printf format. The size includes the terminator: 8 leaves seven characters, "value
    // 1".
    const Case cases[] = {
        {10, "2,1,5,1|D=%f m", 80, "D= 21.0 m"},
        {10, "2,5,1|D=%F", 80, "D= 20.0"},
        {10, "2,1,5,1 D=%f", 80, ""},
        {10, "2,1,5,1|", 80, ""},
        {255, "1,0,1,0|%x %X 100%%", 80, "ff FF 100%"},
        {7, "1,0,1,0|SBW %", 80, "SBW 7"},
        {7, "1,0,1,0|a%qb", 80, "a7qb"},
        {7, "1,0,1,0|%s%n%p", 80, "7s7n7p"},
        {3, "1,0,999999,999999|%f", 80, "3.0000000000"},
        {3, "nan,inf,-4,x|%f", 80, "3"},
        {12345, "1,0,1,0|value %f", 8, "value 1"},
        {10, "|%f", 80, "10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCustomValue(c.value, c.label, c.size), c.expected) << c.label;
    // The bar must come within the first 100 characters.
    EXPECT_EQ(FormatCustomValue(1, std::string(100, ' ') + "|x"), "");
    // With 99 spaces the bar is the hundredth character and just counts; one more space puts it
    // out of reach.
    EXPECT_EQ(FormatCustomValue(1, std::string(99, ' ') + "|x"), "x");
}

// An even offset reads 32 bits from there, an odd one the 16-bit word that ends at it.
TEST(StatusTexts, CustomFieldsStayWithinTheHeader)
{
    std::vector<std::uint8_t> header(240);
    header[236] = 1;
    header[238] = 0x34;
    header[239] = 0x12;
    // Bytes 01 00 34 12 in little-endian order give 0x12340001; offset 239 takes bytes 238 and 239
    // alone, giving 0x1234.
    EXPECT_EQ(ReadCustomField(header, 236), 0x12340001);
    EXPECT_EQ(ReadCustomField(header, 239), 0x1234);
    // Four bytes from 238 would run to 241, past the last byte at 239, so there is no value.
    EXPECT_FALSE(ReadCustomField(header, 238));
    EXPECT_FALSE(ReadCustomField(header, 240));
    EXPECT_FALSE(ReadCustomField(header, -1));
    EXPECT_FALSE(ReadCustomField(std::span(header).first(100), 169));
}

TEST(StatusTexts, PositionTimeSpeedAttitudeAndCoordinates)
{
    SonarDataHeader h;
    h.GroupCoordY = 50 * 600000 + 123456;  // 50 deg 12.3456 min
    h.GroupCoordX = -(4 * 600000 + 50000); // 4 deg 5 min west
    EXPECT_EQ(FormatPositionText(h), "50:12.3456 N 4:05.0000 W");
    // The extra arguments are offsets added to the header's position. Adding minus twice the
    // latitude flips its sign, so north turns into south with the same digits, and a zero offset
    // leaves the longitude alone.
    EXPECT_EQ(FormatPositionText(h, -2 * (50 * 600000 + 123456), 0), "50:12.3456 S 4:05.0000 W");

    // While the NMEA fields are unset the text shows the header's own clock, without a date.
    h.Hour = 7;
    h.Minute = 8;
    h.Second = 9;
    EXPECT_EQ(FormatTimeText(h), "(07:08:09)");
    h.NMEAYear = 2024;
    h.NMEAHour = 23;
    h.NMEAMinute = 59;
    h.NMEASecond = 58;
    h.NMEADay = 60; // leap year: 29 February
    EXPECT_EQ(FormatTimeText(h), "(23:59:58 02/29/24)");
    // The day counts from 1 January. In 2023 January and February take 59 days, so day 60 is 1
    // March, one later than in the leap year.
    h.NMEAYear = 2023;
    EXPECT_EQ(FormatTimeText(h), "(23:59:58 03/01/23)");
    // A day beyond the end of the year has no month, so month and day print as zeros while the
    // time and year stay.
    h.NMEADay = 400;
    EXPECT_EQ(FormatTimeText(h), "(23:59:58 00/00/23)");

    // Speed is in tenths of a knot, so 45 prints as 4.5; the course is in whole degrees.
    h.NMEASpeed = 45;
    h.NMEACourse = 270;
    EXPECT_EQ(FormatSpeedText(h), "(4.5kt 270d)");

    EXPECT_EQ(FormatAttitudeText(h, 1500), "No Pitch Roll");
    h.ValidityFlags = nerivade::ValidityGroundRangeAltitude;
    h.Pitch = 16384;
    h.Roll = -8192;
    h.SampleIntervalInNS = 100000; // 10 kHz
    h.HeaveCompensationSamples = 20;
    h.Heading100Degrees = 12345;
    // Pitch is 16384 * 180 / 32768 = 90 and roll is -45. Heave is 20 samples of 0.1 ms, or 2 ms of
    // two-way travel, which at 1500 m/s makes 1.5 m. The heading of 12345 hundredths rounds to
    // 123.5.
    EXPECT_EQ(FormatAttitudeText(h, 1500), "P 90.00 R -45.00 H  1.500 C 123.5");

    // The first argument selects the unit: 2 is ten-thousandths of a minute, 1 is divided by 1000,
    // 3 by 10, and 0 means no navigation. Y is passed before X, though X is printed first.
    EXPECT_EQ(FormatCoordinates(2, 600000, -600000, true, true), "1:00.0000 N 1:00.0000 W");
    EXPECT_EQ(FormatCoordinates(2, 600000, -600000, false, true), "1:00.0000 W");
    EXPECT_EQ(FormatCoordinates(1, 12000, 34000, true, true), "(X 34 Y 12)");
    EXPECT_EQ(FormatCoordinates(3, 120, 340, true, true), "(X 34 Y 12)");
    EXPECT_EQ(FormatCoordinates(0, 1, 1, true, true), "(No Nav)");
}

TEST(StatusTexts, AlertTextAndPane)
{
    EXPECT_EQ(FormatAlertText(0), "ALERTS:  No Alerts");
    EXPECT_EQ(FormatAlertText(AlertRoll | AlertOverflow | AlertNoPressure), "ALERTS:  ROLL OVERFLOW NOPRESSURE");
    // The pane stays blank without alerts, unlike FormatAlertText, which then says so in words.
    EXPECT_EQ(UpdateAlertPane(0), "");
    EXPECT_EQ(UpdateAlertPane(AlertDisk), "ALERTS:  DISK");
}

TEST(StatusTexts, StatusLineItems)
{
    SonarStatusSnapshot s;
    s.PingNumber[3] = 77;
    // Signal is shown in thousandths of full scale: 16384 gives 500, and 32767 prints as MAX.
    s.ADCMax[3] = 16384;
    s.ADCMax[4] = 32767;
    s.ADCGain[3] = 12;
    s.GapCount = 2;
    s.MarkNumber = 9;
    s.DepthmM = 12345;
    s.PressurePSI1000 = 14700;
    s.SoundSpeed = 1490;
    s.Temperature10 = 123;
    s.BottleTemperature10 = 250;
    s.CustomValue[1] = 10;
    s.PositionText = "POS";
    s.TimeText = "TIME";
    s.SpeedText = "SPD";
    s.AttitudeText = "ATT";
    StatusLineContext c;
    // Subsystem 0 reads channels 3 and 4, which is why the values above sit at those indexes.
    // Subsystem 1 gets no channels, so its ping item adds nothing to the line.
    c.SubsystemChannels[0] = {3, 4};
    c.Display0RangeM = 10.0;
    c.ReflectionCoefficient = 0.25f;
    // The sonar's status record as it arrives: overflows at 0, the bottle
    // at 44 and the water at 48 (thousandths of a degree), supply at 52 (mV).
    std::vector<std::uint8_t> record(100, 0);
    nerivade::LeWriteI32(record, 0, 3);
    nerivade::LeWriteI32(record, 44, 9000);
    nerivade::LeWriteI32(record, 48, 21500);
    nerivade::LeWriteI32(record, 52, 48000);
    c.Sonar = ReadSonarStatusRecord(record);
    // The supply occupies bytes 52 to 55, so 55 bytes cut off its last one and it reads as 0.
    EXPECT_EQ(ReadSonarStatusRecord(std::span(record).first(55)).SupplyMilliVolts, 0) << "a short record";

    struct Case {
        std::uint32_t flags;
        const char* expected;
    };
    const Case cases[] = {
        {0, "NO SELECTED STATUS"},
        {ItemPosition | ItemSpeed | ItemTime, "POS | SPD | TIME | "},
        {ItemPing0, "SB 77 | "},
        {ItemPing0 << 1, ""},
        {ItemSignal0, "SBS 500 MAX | "},
        {ItemGain | ItemAttitude | ItemGaps | ItemMark, "SBG 12 | ATT | OF:2 | M 9 | "},
        {ItemDepth | ItemDepthPlusRange | ItemPressure, "12.3 M | 22.3 MT | 14.7 PSI | "},
        {ItemSoundSpeed | ItemTemperature | ItemReflection | ItemBottleTemperature,
         "1490 M/S | 12.3 C | RC  0.25 | 25.0 BC | "},
        {ItemSonarStatus, "OF=3 48V=48.0 AMB=21.5C BOT=9.0C | "},
    };
    StatusCustomBlock custom;
    for (const Case& k : cases) {
        custom.Flags = static_cast<std::int32_t>(k.flags);
        const std::string line = FormatStatusLine(s, custom, c);
        // An empty expectation marks items that are selected but yield no text; the line then
        // falls back to the same words as with nothing selected.
        EXPECT_EQ(line, *k.expected ? k.expected : "NO SELECTED STATUS") << k.flags;
    }
    custom.Flags = 0;
    // An enabled custom field shows up even with all item flags clear. Slot 1 takes
    // CustomValue[1], so 10 becomes 10 * 2 + 1 = 21.0.
    custom.Custom[1].Enable = 1;
    custom.Custom[1].Label = "2,1,5,1|D=%f m";
    EXPECT_EQ(FormatStatusLine(s, custom, c), "D= 21.0 m | ");
}

TEST(StatusTexts, CursorReadoutStopsAtTheFirstItemThatDoesNotFit)
{
    StatusCustomBlock custom;
    CursorReadoutContext c;
    EXPECT_EQ(FormatCursorReadout(80, nullptr, custom, c), "NO DATA");
    SonarDataCacheElement line(4);
    SonarDataHeader h = Ping(0, 42);
    h.ADCMax = 32767;
    h.PulseID = 5;
    h.ADCGain = 3;
    h.DepthmM = 2000;
    // The cache line holds the header in its byte form, so the fields must be set before this
    // write to reach the readout.
    h.Write(line.header);
    custom.Flags = static_cast<std::int32_t>(ItemPing0 | ItemSignal0 | ItemPulseId | ItemGain | ItemDepth);
    EXPECT_EQ(FormatCursorReadout(80, &line, custom, c), "Ping 42 | Signal MAX | ID 5 | Gain 3 |  2.0 M | ");
    // The first two items take 10 + 13 = 23 characters. "ID 5 | " adds 7 and makes 30, which
    // leaves no room for the terminator in a size of 30, so the text ends before it.
    EXPECT_EQ(FormatCursorReadout(30, &line, custom, c), "Ping 42 | Signal MAX | ");
}

TEST(StatusSettingsStore, LoadsDefaultsSavesAndCountsChanges)
{
    test::TempProfile profile;
    // Only a few keys are given; the checks after loading tell these values from the defaults that
    // fill in the rest.
    profile.Write("[Status]\nFlags=5\nCustomEnable2=1\nCustomLabel2=1,0,3,0|X %f\nRollMax=12.5\nBeepTone=880\n");
    StatusSettingsStore store;
    // Saving before a load must not overwrite the user's file with defaults, so Flags still reads
    // 5.
    store.SaveSettings(); // nothing before a load
    EXPECT_EQ(profile.Read("Status", "Flags"), "5");
    store.LoadSettings();
    StatusCustomBlock c = store.GetCustomFields();
    EXPECT_EQ(c.Flags, 5);
    // The label itself contains commas and a bar and has to survive the profile in one piece.
    EXPECT_EQ(c.Custom[2].Label, "1,0,3,0|X %f");
    EXPECT_EQ(c.Custom[0].Label, "1,0,1,0|SBW %");
    EXPECT_EQ(c.Custom[5].Desc, "SHPS %");
    EXPECT_EQ(c.Custom[5].Channel, 5);
    EXPECT_EQ(c.Custom[5].Field, 169);
    StatusAlertBlock a = store.GetAlertSettings();
    EXPECT_EQ(a.RollMax, 12.5f);
    EXPECT_EQ(a.BeepTone, 880);
    EXPECT_EQ(a.MiscMax, 32767);
    a.ChangeCount = 40;
    a.MinDiskFree = 3;
    store.SetAlertSettings(a);
    // The store adds one to the count it is handed, 40 to 41, which marks the block as changed for
    // whoever compares counts.
    EXPECT_EQ(store.GetAlertSettings().ChangeCount, 41);
    store.SaveSettings();
    // Saving writes the whole set, including keys that the file did not have, such as this one and
    // the default description of field 7.
    EXPECT_EQ(profile.Read("Status", "MinDiskFree"), "3");
    EXPECT_EQ(profile.Read("Status", "CustomDesc7"), "Reserved %");

    // Started: the processor follows the blocks; the beeper is joined at Stop.
    int attached = 0;
    // The callback must be set before Start, which hands it the processor. The second Start does
    // nothing more, so the count stays at 1.
    store.SetAttach([&](StatusDataProcessor&) { ++attached; });
    store.Start();
    store.Start();
    EXPECT_EQ(attached, 1);
    EXPECT_EQ(store.GetGapCount(), 0);
    store.Stop();
}

} // namespace
} // namespace vantu
