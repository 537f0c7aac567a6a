// The sub-bottom status: texts from the status settings and headers, the
// snapshot the data hub keeps, the alert checks and the alerts thread.
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "subbottom/DisplayRecord.h"
#include "subbottom/StatusAlertManager.h"
#include "subbottom/StatusTexts.h"
#include "subbottom/tests/SubBottomTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace subbottom::test {
namespace {

using nerivade::SonarDataHeader;

// Scales an angle so that 180 degrees is 32768, and the cast drops the fraction: 30 degrees gives
// 5461. The argument must stay below 180, because 32768 does not fit in 16 bits.
std::int16_t Degrees(double d) { return static_cast<std::int16_t>(d * 32768.0 / 180.0); }

// Packs the text two characters to a word, the earlier one in the low byte: "WR" becomes 0x5257.
// At most 24 bytes are taken, and a text that long leaves no terminating zero in the header.
void SetAnnotation(SonarDataHeader& h, const char* text)
{
    // The zero fill pads a short text, so all twelve words are rewritten and nothing of an earlier
    // annotation remains.
    std::uint8_t bytes[24] = {};
    std::memcpy(bytes, text, std::min<std::size_t>(std::strlen(text), 24));
    for (std::size_t i = 0; i < 12; ++i)
        h.AnnotationWord[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

// A status module on its own: the test posts the data messages and plays
// the other modules.
struct Rig {
    // Declared first so that the temporary profile exists before the manager is built and outlives
    // it.
    TempProfile profile;
    std::vector<std::string> log;
    // Counts the log lines for a test that waits while the alerts thread runs. The vector has no
    // lock, so it is read only when the steps are called from the test's own thread.
    std::atomic<int> logged{0};
    std::vector<std::pair<int, int>> beeps;
    // Atomic because a callback reads it. The value 2 raises no navigation alert; the alert table
    // uses 1 to raise one.
    std::atomic<int> nav{2};
    bool playback = false;
    // A negative value stands for unknown disk space, which raises no disk alert.
    double freeMb = -1;
    double tracked = 50;
    // Must stay the last member: its initializer calls Services(), whose callbacks reach the
    // members above through this, and it is destroyed before them.
    StatusAlertManager manager{Services()};

    Rig() { manager.LoadSettings(); }

    // The callbacks hold a pointer to this Rig and read its members when called, so a test can
    // change tracked, playback or freeMb after construction and the next check sees it. The Rig
    // must stay at one address for as long as the manager lives.
    StatusAlertManager::Services Services()
    {
        StatusAlertManager::Services s;
        s.sources.altitudeSource = [] { return 1; };
        s.sources.trackedAltitude = [this](int) { return tracked; };
        s.sources.navStatus = [this] { return nav.load(); };
        s.sources.playbackActive = [this] { return playback; };
        s.sources.freeDiskMb = [this] { return freeMb; };
        s.sources.log = [this](const std::string& line) {
            log.push_back(line);
            ++logged;
        };
        s.sources.beep = [this](int f, int d) { beeps.push_back({f, d}); };
        return s;
    }
    // Delivers one ping on the caller's thread, so the snapshot and the alert flags can be read as
    // soon as it returns. The subsystem and channel arguments go into the message header only; the
    // ping's own channel is h.ChannelNumber, and the snapshot is filed under that one.
    void Post(const SonarDataHeader& h, int subsystem = 0, int channel = 0, std::size_t bytes = SonarDataHeader::Size)
    {
        // The buffer starts at least as long as a header so that the header can be written whole.
        // The resize below then cuts it when a test wants a message that is too short.
        std::vector<std::uint8_t> payload(std::max(bytes, SonarDataHeader::Size));
        h.Write(payload);
        payload.resize(bytes);
        nerivade::SonarMessage* m = nerivade::SonarMessageCreate(
            nerivade::SonarMessageHeader::Make(80, 0, static_cast<std::uint8_t>(subsystem),
                                               static_cast<std::uint8_t>(channel), 0),
            payload);
        manager.Processor().OnMessage(m, 2, 0);
        nerivade::SonarMessageFree(m);
    }
    // Changes the current alert settings and has them applied before it returns. Applying them
    // also clears the alerts that stand, so a test has to post its ping after this call, not
    // before.
    void Alerts(const std::function<void(AlertSettings&)>& change)
    {
        AlertSettings a = manager.GetAlertSettings();
        change(a);
        manager.SetAlertSettings(a);
        manager.Processor().OnMessage(nullptr, -1, 0); // the idle call takes them
    }
};

TEST(StatusTexts, TheExamplesOfTheFormats)
{
    SonarDataHeader h;
    h.CoordUnits = 2;
    // With units 2 a coordinate counts ten-thousandths of a minute: 18155000 is 1815.5 minutes, or
    // 30 degrees 15.5, and the minus sign gives S. The X value is 4 degrees plus 1.2345 minutes.
    h.GroupCoordY = -18155000;
    h.GroupCoordX = 600000 * 4 + 12345;
    EXPECT_EQ(FormatPingPositionText(h), "(S 30:15.5000)(E 4:01.2345)");
    // The Y value is passed first but printed second. Units 1 divides by 1000 and shows three
    // decimals; units 3, in the next check, divides by 10 and shows one.
    EXPECT_EQ(FormatPositionText(1, 2500, -1500), "(X: -1.500 Y: 2.500)");
    EXPECT_EQ(FormatPositionText(3, 25, 15), "(X: 1.5 Y: 2.5)");
    EXPECT_EQ(FormatPositionText(0, 1, 1), "(No Nav)");
    // A correction moves the numbers; the hemisphere stays the uncorrected one.
    h.GroupCoordY = -100;
    // The callback returns offsets that are added to the position: -100 + 300 is 200, or 0.0200
    // minutes. That sum is positive, yet the S of the uncorrected -100 stays. The longitude digits
    // are cut off because only the latitude matters here.
    EXPECT_EQ(FormatPingPositionText(h, [](const SonarDataHeader&, double& dLat, double& dLon) {
                  dLat = 300;
                  dLon = 0;
              }).substr(0, 15),
              "(S 0:00.0200)(E");

    EXPECT_EQ(FormatSpeedText(h), "(No Speed)");
    // A course alone is enough for a reading, even with a speed of zero. "No Speed" above came
    // from a header with neither.
    h.NMEACourse = 90;
    EXPECT_EQ(FormatSpeedText(h), "(0.0kt 90d)");

    // Source 1 takes the date and time from the computer's fields, source 0 from the navigation's.
    // Day counts from 1 within the year: day 60 is February 29 in 2024 but March 1 in 2100, which
    // is no leap year, and day 366 of 2023 does not exist, so the whole text becomes the invalid
    // form.
    struct DateCase {
        int year, day, navYear, navDay, source;
        const char* text;
    } dates[] = {
        {2024, 60, 0, 0, 1, "(Feb 29, 24  01:02:03)"},
        {2023, 366, 0, 0, 1, "(inv 00 00  00:00:00)"},
        {2100, 60, 0, 0, 1, "(Mar 01, 00  01:02:03)"},
        // No navigation year: the computer's date, the navigation's time.
        {2023, 32, 0, 0, 0, "(Feb 01, 23  11:12:13)"},
        {2023, 32, 2022, 1, 0, "(Jan 01, 22  11:12:13)"},
    };
    for (const DateCase& c : dates) {
        SonarDataHeader d;
        d.Year = static_cast<std::uint16_t>(c.year);
        d.Day = static_cast<std::uint16_t>(c.day);
        d.Hour = 1, d.Minute = 2, d.Second = 3;
        d.NMEAHour = 11, d.NMEAMinute = 12, d.NMEASecond = 13;
        d.NMEAYear = static_cast<std::int16_t>(c.navYear);
        d.NMEADay = static_cast<std::int16_t>(c.navDay);
        EXPECT_EQ(FormatDateTimeText(d, c.source), c.text) << c.year << " " << c.day;
    }
    SonarDataHeader a;
    a.Pitch = Degrees(2.5);
    a.Roll = Degrees(-1.25);
    // The field is unsigned but is read back as a signed count of thousandths, so the wrapped
    // -1500 prints as -1.50.
    a.HeaveCompensationSamples = static_cast<std::uint16_t>(-1500);
    a.Heading100Degrees = 9050;
    EXPECT_EQ(FormatAttitudeText(a), "P  2.50 R -1.25 H -1.50 C 90.5");
}

TEST(StatusTexts, CustomLabelsAreDataNeverFormats)
{
    // A label reads "scale,offset,width,decimals|text", and each single % in the text is replaced
    // by raw * scale + offset. For the first case that is 10 * 2 + 0.5 = 20.50, padded to six
    // characters. Letters after a % stay plain text, so %n or %s cannot act as a format. The
    // capacity includes the terminator: 8 leaves seven characters, "value 1".
    struct Case {
        std::int32_t raw;
        const char* label;
        std::size_t capacity;
        const char* text;
    } cases[] = {
        {10, "2,0.5,6,2|Leak %V", 40, "Leak  20.50V"},
        {7, "1,0,1,0|Reserved %", 40, "Reserved 7"},
        {5, "|%%=%", 40, "%= 5"},           // defaults: scale 1, width 2
        {5, "3|x%", 40, "x15"},             // only the scale given
        {5, "1,0,40,20|%", 40, "5.0000000000"}, // width and decimals at most 10
        {5, "no bar %", 40, ""},
        {1, "1,0,1,0|%n%s%x%p", 40, "1n1s1x1p"},
        {123456, "1,0,1,0|value %", 8, "value 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCustomField(c.raw, c.label, c.capacity), c.text) << c.label;
    const std::string bar = std::string(120, 'x') + "|%";
    EXPECT_EQ(FormatCustomField(1, bar, 40), "") << "the bar must lie in the first 100 characters";
}

TEST(StatusTexts, TheStatusLineInItsOrderAndTheReadoutCutWhereItStopsFitting)
{
    // Position, KP and depth are cleared by hand because they are not off by default. An empty
    // selection gives a fixed text, not an empty line.
    StatusSettings none;
    none.SUBFlags = 0;
    none.LatLong = none.KP = 0;
    none.Depth = 0;
    EXPECT_EQ(FormatStatusBar({}, none, {}, 800), "NO SELECTED STATUS");

    SonarStatusSnapshot s;
    s.PositionText = "(No Nav)";
    s.PulseId = 7;
    // Frequencies count tens of hertz, so 200 to 1200 prints as 2 - 12 kHz. When one end is not a
    // whole kilohertz, as with 250 further down, both ends get a decimal: 2.5 - 12.0.
    s.StartFrequency = 200, s.EndFrequency = 1200, s.SweepLength = 20;
    s.PingNumber[2] = 41;
    // A peak is shown in thousandths of full scale: 16384 * 1000 / 32768 is 500. The top value
    // 32767 is shown as MAX.
    s.ConverterPeak[2] = 16384, s.ConverterPeak[3] = 32767;
    s.ConverterGain[2] = 3;
    s.MissedPings = 4;
    s.MarkNumber = 9;
    s.MarkAnnotation = "";
    s.Depth = 12345;
    s.Temperature = 125;
    s.KP = 1.5f;
    s.CustomValue[1] = 10;
    StatusSettings all;
    all.SUBFlags = 0x1F;
    all.Overflow = all.Mark = all.Annotation = all.DepthEstimate = all.Temperature = 1;
    all.Custom[1].Enable = 1;
    all.Custom[1].Label = "2,0.5,6,2|Leak %V";
    StatusLineContext context{2, 2, 0.0f};
    EXPECT_EQ(FormatStatusBar(s, all, context, 800),
              "(No Nav) | SBID 7 | 2 - 12 kHz 20 ms | SB 41 | KP:   1.500 KM | SBS 500 MAX | SBG 3 | OF:4 | M 9 | "
              "A - | 12.3 M | 12.5 C | Leak  20.50V | ");
    s.StartFrequency = 250;
    all = none;
    all.SUBFlags = ItemPulseInfo;
    EXPECT_EQ(FormatStatusBar(s, all, context, 800), "2.5 - 12.0 kHz 20 ms | ");
    // A capacity of 6 keeps five characters and the terminator. The status line is cut in the
    // middle of an item, unlike the ping readout below, which drops whole items.
    EXPECT_EQ(FormatStatusBar(s, all, context, 6), "2.5 -");

    DisplayRecord ping;
    ping.header.PingNumber = 77;
    ping.header.ADCGain = 5;
    ping.header.ADCMax = 32767;
    StatusSettings readout = none;
    readout.SUBFlags = ItemPingNumber | ItemSignal;
    EXPECT_EQ(FormatPingStatus(100, &ping, nullptr, readout), "Ping 77 | Signal MAX | Gain 5 | ");
    // Room for the first item only: the second does not fit and ends it.
    EXPECT_EQ(FormatPingStatus(20, &ping, nullptr, readout), "Ping 77 | ");
    // "Ping 77 | " is exactly ten characters long and still does not fit in 10, so an item needs
    // more room than its own length.
    EXPECT_EQ(FormatPingStatus(10, &ping, nullptr, readout), "");
    EXPECT_EQ(FormatPingStatus(100, nullptr, nullptr, readout), "NO DATA");
    // The mark number and annotation come from this separate record, not from the ping's header.
    DisplayRecord mark;
    mark.header.MarkNumber = 3;
    SetAnnotation(mark.header, "WRECK");
    readout.SUBFlags = 0;
    readout.Mark = readout.Annotation = 1;
    EXPECT_EQ(FormatPingStatus(100, &ping, &mark, readout), "M 3 | A WRECK | ");
}

TEST(StatusSettingsFile, DefaultsRoundTripAndTheKeyOrder)
{
    TempProfile profile;
    StatusSettings status;
    AlertSettings alerts;
    // The profile is still empty, so loading must leave both structures at their defaults.
    LoadStatusSettings(status, alerts);
    EXPECT_EQ(status, StatusSettings{});
    EXPECT_EQ(alerts, AlertSettings{});
    EXPECT_EQ(status.Custom[3].Label, "1,0,1,0|Reserved %");
    EXPECT_EQ(status.Custom[3].Channel, 3);

    // Sixty characters exceed both limits. The text is shortened on its way through the file, not
    // rejected.
    status.Custom[2].Label = std::string(60, 'L');
    status.Custom[2].Desc = std::string(60, 'D');
    status.KP = 0;
    // -2.5 has an exact binary form and survives the six decimals in the file, so the comparison
    // after loading can be exact.
    alerts.RollMin = -2.5f;
    alerts.MiscChan = 6;
    SaveStatusSettings(status, alerts);
    StatusSettings back;
    AlertSettings alertsBack;
    LoadStatusSettings(back, alertsBack);
    EXPECT_EQ(back.Custom[2].Label.size(), StatusCustomField::LabelMax);
    EXPECT_EQ(back.Custom[2].Desc.size(), StatusCustomField::DescMax);
    EXPECT_EQ(back.KP, 0);
    EXPECT_EQ(alertsBack.RollMin, -2.5f);
    EXPECT_EQ(alertsBack.MiscChan, 6);
    EXPECT_EQ(profile.Read("Status", "RollMin"), "-2.500000");

    std::stringstream text;
    text << std::ifstream(profile.File()).rdbuf();
    const std::string file = text.str();
    const char* order[] = {"SUBFlags=", "Annotation=", "Mark=", "KP=", "CustomEnable0=", "CustomDesc0=",
                           "CustomFld0=", "CustomChn0=", "CustomLabel0=", "CustomLabel7=", "AltDisplayNumber=",
                           "BeepWarningInterval=", "TemperatureMax=", "MinDiskFree=", "GPSWarningEnable="};
    std::size_t at = 0;
    for (const char* key : order) {
        // The leading line break makes the key match only at the start of a line, so a longer key
        // that ends the same way does not count. Each search starts after the previous hit, so a
        // key written too early is not found. Other keys may lie between the listed ones.
        const std::size_t found = file.find(std::string("\n") + key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found + 1;
    }
}

TEST(StatusProcessing, TheSnapshotFollowsThePingsOfEachChannel)
{
    Rig rig;
    StatusSettings s = rig.manager.GetStatusSettings();
    // Channel -1 accepts pings of any channel, while a field with a fixed channel stays 0 until
    // that channel pings.
    s.Custom[0].Channel = -1;
    s.Custom[0].Field = 145; // odd: the 16-bit value at 144
    s.Custom[1].Channel = 5;
    s.Custom[1].Field = 144;
    s.Custom[2].Channel = -1;
    s.Custom[2].Field = 238; // a 32-bit value there would end past the header
    rig.manager.SetStatusSettings(s);

    // The missed count is one total over the channels and grows by one per break in the numbering,
    // however wide: 3 to 7 adds one, not three. A channel's first ping also counts as a miss
    // unless it is numbered 1. An interval within 20 ms of the stored one moves it by a tenth of
    // the difference: 100 then 110 gives 101, and 101 then 100 gives 100.9.
    struct Ping {
        int channel;
        std::uint32_t number, msToday;
        std::int32_t missed;
        float interval;
    } pings[] = {
        {0, 1, 1000, 0, 1000.0f},   // a first ping numbered 1 is no miss
        {0, 2, 1100, 0, 100.0f},    // 900 ms away from 1000: replaced
        {0, 3, 1210, 0, 101.0f},    // within 20 ms: smoothed
        {0, 7, 1310, 1, 100.9f},    // a jump: one miss
        {0, 5, 1410, 2, 100.81f},   // backwards: one miss
        {1, 9, 500, 3, 500.0f},     // another channel's first ping
        {63, 1, 0, 3, 0.0f},        // no channel entry
    };
    for (const Ping& p : pings) {
        SonarDataHeader h;
        h.ChannelNumber = p.channel;
        h.PingNumber = p.number;
        h.MillisecondsToday = p.msToday;
        h.ADCMax = 1000;
        h.ADCGain = 4;
        h.SampleIntervalInNS = 40000;
        // The value needs more than 16 bits, which shows whether a custom field reads two bytes or
        // four. The last ping stores 0x12346, and its low half 0x2346 is what the odd field 145
        // must return.
        h.Altitude = 0x12345 + static_cast<std::int32_t>(p.number);
        h.MarkNumber = p.channel == 63 ? 8 : 0;
        SetAnnotation(h, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
        rig.Post(h);
        const SonarStatusSnapshot snap = rig.manager.GetStatusSnapshot();
        EXPECT_EQ(snap.MissedPings, p.missed) << p.number;
        // Channel 63 has no interval entry, so the array must not be indexed with it.
        if (p.channel < 63) {
            EXPECT_NEAR(snap.PingInterval[static_cast<std::size_t>(p.channel)], p.interval, 0.01) << p.number;
        }
    }
    const SonarStatusSnapshot snap = rig.manager.GetStatusSnapshot();
    EXPECT_EQ(snap.PingNumber[0], 5);
    EXPECT_EQ(snap.PingNumber[1], 9);
    EXPECT_EQ(snap.ConverterPeak[0], 1000);
    EXPECT_EQ(snap.ConverterGain[1], 4);
    // 40000 ns between samples is 1000000000 / 40000 = 25000 samples per second.
    EXPECT_FLOAT_EQ(snap.SampleRate[0], 25000.0f);
    // The channel-63 ping still gave the custom field, the mark and the texts.
    EXPECT_EQ(snap.CustomValue[0], static_cast<std::int16_t>(0x2346));
    EXPECT_EQ(snap.CustomValue[1], 0) << "channel 5 never pinged";
    EXPECT_EQ(snap.CustomValue[2], 0) << "not read past the header";
    EXPECT_EQ(snap.MarkNumber, 8);
    EXPECT_EQ(snap.MarkAnnotation, "ABCDEFGHIJKLMNOPQRSTUVWX") << "24 characters at most";
    EXPECT_EQ(snap.Altitude, 0x12345 + 1);
    EXPECT_EQ(snap.PositionText, "(No Nav)");

    // A message shorter than a header changes nothing.
    SonarDataHeader h;
    h.PingNumber = 6;
    rig.Post(h, 0, 0, 100);
    EXPECT_EQ(rig.manager.GetStatusSnapshot().PingNumber[0], 5);
}

TEST(StatusProcessing, TheStatusLineKeptWhileNothingChangesIsTheOneFormattedAnew)
{
    // Two status modules fed alike: the first gives the main frame's text,
    // the second's snapshot and settings are formatted anew at every step.
    Rig kept, anew;
    // Each change goes to both modules, so any difference in the texts can come only from what the
    // first one kept.
    auto settings = [&](const std::function<void(StatusSettings&)>& change) {
        for (Rig* rig : {&kept, &anew}) {
            StatusSettings s = rig->manager.GetStatusSettings();
            change(s);
            rig->manager.SetStatusSettings(s);
        }
    };
    auto ping = [&](std::uint32_t number, std::uint16_t peak, std::uint16_t mark) {
        SonarDataHeader h;
        h.PingNumber = number;
        h.ADCMax = peak;
        h.ADCGain = 3;
        h.MarkNumber = mark;
        // The temperature moves with the ping number, so each new ping changes the line in more
        // than one item.
        h.Temperature10DegC = static_cast<std::int16_t>(100 + number);
        SetAnnotation(h, "LINE 7");
        for (Rig* rig : {&kept, &anew})
            rig->Post(h);
    };
    settings([](StatusSettings& s) {
        s.SUBFlags = 0x1F;
        s.Overflow = s.Mark = s.Annotation = s.Temperature = s.Time = 1;
    });
    struct Step { const char* what; std::function<void()> change; };
    const Step steps[] = {
        {"nothing yet", [] {}},
        {"a ping", [&] { ping(1, 1000, 0); }},
        {"nothing", [] {}},
        {"a ping whose texts follow the read", [&] { ping(2, 2000, 0); }},
        {"a marked ping", [&] { ping(3, 32767, 4); }},
        {"nothing again", [] {}},
        {"a status item off", [&] { settings([](StatusSettings& s) { s.Temperature = 0; }); }},
        {"a custom field on", [&] {
             settings([](StatusSettings& s) {
                 s.Custom[0].Enable = 1;
                 s.Custom[0].Label = "Leak %V";
             });
         }},
        {"the reflection coefficient", [&] {
             // The coefficient changes while its item is still off. The next step turns the item
             // on, and the line must then show this value and not an older one.
             for (Rig* rig : {&kept, &anew})
                 rig->manager.SetReflectionCoefficient(-12.5f);
         }},
        {"the reflection coefficient shown", [&] { settings([](StatusSettings& s) { s.ReflectionCoef = 1; }); }},
        {"a ping missed", [&] { ping(5, 100, 0); }},
        {"nothing at the end", [] {}},
    };
    for (const Step& step : steps) {
        step.change();
        // The line is read after every step, also where nothing changed, so that the next change
        // meets a text that was already kept.
        const std::string text = kept.manager.FormatStatusBar();
        // The context and the length of 800 have to match what the manager uses for its own line,
        // or the texts would differ for reasons unrelated to the keeping.
        const std::string expected = FormatStatusBar(anew.manager.GetStatusSnapshot(), anew.manager.GetStatusSettings(),
                                                     {1, 0, anew.manager.GetReflectionCoefficient()}, 800);
        EXPECT_EQ(text, expected) << "after " << step.what;
    }
}

TEST(StatusProcessing, AlertTable)
{
    // The expected value is compared with the whole flag word, so a case also fails when an alert
    // it did not ask for is raised.
    struct Case {
        const char* name;
        std::function<void(AlertSettings&)> settings;
        std::function<void(SonarDataHeader&, Rig&)> ping;
        int expected;
    } cases[] = {
        {"roll limits 0 and 0 never alert",
         [](AlertSettings& a) { a.RollWarningEnable = 1; }, [](SonarDataHeader& h, Rig&) { h.Roll = Degrees(30); }, 0},
        {"roll outside",
         [](AlertSettings& a) { a.RollWarningEnable = 1, a.RollMin = -5, a.RollMax = 5; },
         [](SonarDataHeader& h, Rig&) { h.Roll = Degrees(-6); }, AlertRoll},
        {"roll inside",
         [](AlertSettings& a) { a.RollWarningEnable = 1, a.RollMin = -5, a.RollMax = 5; },
         [](SonarDataHeader& h, Rig&) { h.Roll = Degrees(4); }, 0},
        {"pitch outside",
         [](AlertSettings& a) { a.PitchWarningEnable = 1, a.PitchMin = -1, a.PitchMax = 1; },
         [](SonarDataHeader& h, Rig&) { h.Pitch = Degrees(2); }, AlertPitch},
        {"altitude of the header",
         [](AlertSettings& a) { a.AltitudeWarningEnable = 1; },
         [](SonarDataHeader& h, Rig&) { h.Altitude = 9999; }, AlertAltitude},
        {"altitude of display 0's bottom tracker",
         [](AlertSettings& a) { a.AltitudeWarningEnable = 1, a.AltDisplayNumber = 0; },
         [](SonarDataHeader& h, Rig& r) { h.Altitude = 0, r.tracked = 11; }, 0},
        {"temperature",
         [](AlertSettings& a) { a.TemperatureWarningEnable = 1, a.TemperatureMax = 20; },
         [](SonarDataHeader& h, Rig&) { h.Temperature10DegC = 201; }, AlertTemperature},
        {"remote input outside its window",
         [](AlertSettings& a) { a.MiscWarningEnable = 1, a.MiscChan = 2, a.MiscMin = 0, a.MiscMax = 100; },
         [](SonarDataHeader& h, Rig&) { h.AnnotationWord[2] = 101; }, AlertRemoteInput},
        {"MiscMin equal to MiscMax alerts on that value",
         [](AlertSettings& a) { a.MiscWarningEnable = 1, a.MiscChan = 2, a.MiscMin = 7, a.MiscMax = 7; },
         [](SonarDataHeader& h, Rig&) { h.AnnotationWord[2] = 7; }, AlertRemoteInput},
        {"MiscMin equal to MiscMax, another value",
         [](AlertSettings& a) { a.MiscWarningEnable = 1, a.MiscChan = 2, a.MiscMin = 7, a.MiscMax = 7; },
         [](SonarDataHeader& h, Rig&) { h.AnnotationWord[2] = 8; }, 0},
        {"navigation not valid",
         [](AlertSettings& a) { a.GPSWarningEnable = 1; }, [](SonarDataHeader&, Rig& r) { r.nav = 1; }, AlertNavigation},
        {"disk at its minimum",
         [](AlertSettings& a) { a.DiskWarningEnable = 1, a.MinDiskFree = 10; },
         [](SonarDataHeader&, Rig& r) { r.freeMb = 10; }, AlertDiskSpace},
        {"disk space unknown",
         [](AlertSettings& a) { a.DiskWarningEnable = 1, a.MinDiskFree = 10; },
         [](SonarDataHeader&, Rig& r) { r.freeMb = -1; }, 0},
        {"no navigation or disk alert in playback",
         [](AlertSettings& a) { a.DiskWarningEnable = a.GPSWarningEnable = 1, a.MinDiskFree = 10; },
         [](SonarDataHeader&, Rig& r) { r.freeMb = 1, r.nav = 0, r.playback = true; }, 0},
    };
    for (const Case& c : cases) {
        // A new Rig for each case keeps alerts, settings and changed sources from leaking into the
        // next. The settings go in before the ping because applying them clears the flags.
        Rig rig;
        rig.Alerts(c.settings);
        SonarDataHeader h;
        // Set before the case's own change, which may overwrite it: 50000 is high enough to raise
        // no altitude alert, while 9999 raises one.
        h.Altitude = 50000;
        c.ping(h, rig);
        rig.Post(h);
        EXPECT_EQ(rig.manager.GetAlertFlags(), c.expected) << c.name;
    }
}

TEST(StatusProcessing, AlertsAreCheckedOnEveryPingAndASettingChangeClearsThem)
{
    Rig rig;
    rig.Alerts([](AlertSettings& a) { a.TemperatureWarningEnable = 1, a.TemperatureMax = 20; });
    SonarDataHeader h;
    h.Temperature10DegC = 300;
    rig.Post(h); // nobody has read the status
    EXPECT_EQ(rig.manager.GetAlertFlags(), AlertTemperature);
    // The ping's 30.0 degrees exceed the new limit too, so the zero below shows that the flags
    // were cleared, not that the old ping was checked again. The alert returns with the next ping.
    rig.Alerts([](AlertSettings& a) { a.TemperatureMax = 25; });
    EXPECT_EQ(rig.manager.GetAlertFlags(), 0);
    rig.Post(h);
    EXPECT_EQ(rig.manager.GetAlertFlags(), AlertTemperature);
}

TEST(StatusProcessing, TheAlertsThreadBeepsWhileAlertsStandAndLogsEachChange)
{
    Rig rig;
    // The steps of the alerts thread are called directly before the thread is started, so the
    // beeps and log lines can be checked without waiting or locking.
    StatusDataProcessor& p = rig.manager.Processor();
    struct Case {
        int interval, duration;
        // A beep needs a pending alert, an interval above 0 and below 100000, and a duration above
        // 0. Longer durations are shortened, not refused: 50000 sounds for 10000.
        bool beeps;
    } cases[] = {{0, 1000, false}, {500, 1000, true}, {99999, 10, true}, {100000, 1000, false}, {500, 0, false},
                 {500, 50000, true}};
    SonarDataHeader hot;
    hot.Temperature10DegC = 300;
    for (const Case& c : cases) {
        // Besides setting the case's values this clears the alert left by the previous round,
        // which is why the first BeepStep must stay silent.
        rig.Alerts([&](AlertSettings& a) {
            a.TemperatureWarningEnable = 1, a.BeepWarningInterval = c.interval, a.BeepDuration = c.duration;
            a.BeepTone = 1234;
        });
        p.BeepStep();
        EXPECT_TRUE(rig.beeps.empty()) << "nothing pending yet";
        rig.Post(hot);
        p.BeepStep();
        ASSERT_EQ(rig.beeps.size(), c.beeps ? 1u : 0u) << c.interval;
        if (c.beeps) {
            EXPECT_EQ(rig.beeps[0], std::make_pair(1234, std::min(c.duration, 10000))) << "a beep lasts 10 s at most";
        }
        // The sleep has a floor of 100 ms, so an interval of 0 does not make the thread spin. It
        // follows the interval even where that interval allows no beep, as with 100000.
        EXPECT_EQ(p.SleepMs(), std::max(100, c.interval));
        rig.beeps.clear();
    }
    // Holds the flags that were last logged and is updated by LogStep. The last case above left
    // the temperature alert standing, so the first call logs 8, the second finds no change and
    // logs nothing, and the call after the alert is switched off logs its end.
    int previous = 0;
    p.LogStep(previous);
    p.LogStep(previous);
    rig.Alerts([](AlertSettings& a) { a.TemperatureWarningEnable = 0; });
    p.LogStep(previous);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"ALERTS : Alerts pending 8", "ALERTS : No alerts"}));

    // The thread sleeps the longest interval, and the shut-down still ends it.
    rig.Alerts([](AlertSettings& a) { a.BeepWarningInterval = 99999, a.TemperatureWarningEnable = 1; });
    rig.manager.Start();
    EXPECT_TRUE(p.AlertsThreadRunning());
    // With nothing pending the thread sleeps until an alert is raised, which
    // wakes it to log (and beep) at once, not after the interval.
    const int before = rig.logged.load();
    rig.Post(hot);
    EXPECT_TRUE(WaitFor([&] { return rig.logged.load() > before; })) << "the raised alert was logged";
    // Has to come before the Rig goes out of scope, because the thread's callbacks write to its
    // members.
    rig.manager.Stop();
    EXPECT_FALSE(p.AlertsThreadRunning());
}

} // namespace
} // namespace subbottom::test
