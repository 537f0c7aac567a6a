/*
 * Checks how navigation sentences, sensor messages and sonar pings come together in the sub-bottom
 * program. Text goes into the manager through Dispatch and binary messages through ProcessMessage;
 * what it gathered is read back from its summary or from the fields it stamps into a ping's data
 * header. Further tests cover the track and digitize files and the serial readers, which run on
 * threads and post their lines to a hub. General settings, navigation settings, time statistics
 * and the clock keeping are shared by the whole process, so a test that depends on settings writes
 * a temporary profile and loads it first. A test clock makes the freshness limits exact.
 */
#include "core/LittleEndian.h"
#include "core/MessageObserver.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "core/TimeSyncStatistics.h"
#include "recording/clock/ClockKeeping.h"
#include "subbottom/ConfigurationFileManager.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/NavigationManager.h"
#include "subbottom/NavigationReaders.h"
#include "subbottom/NavigationSettings.h"
#include "subbottom/tests/SubBottomTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace subbottom::test {
namespace {

// A test clock, with the clock keeping re-anchored to it.
struct TestTime {
    platform::clock::ScopedTestClock clock;
    // The scoped clock is a member, so it is in place before the body runs; only then can the
    // clock keeping be reset and anchored to wallMs. In the other direction, the destructor's body
    // drops that anchor while the test clock still exists.
    explicit TestTime(std::int64_t wallMs = platform::clock::ScopedTestClock::kDefaultWallMs) : clock(wallMs)
    {
        nerivade::ClockResetForTest();
        nerivade::ClockResynchronise();
    }
    ~TestTime() { nerivade::ClockResetForTest(); }
};

// The last case but two has no line end and the one after it no sentence name, so both are refused
// before a parser could matter. Accepted lines leave their values in the one manager, which is why
// the summary checked at the end mixes the GGA position with the PSIMSNS heading.
TEST(SubBottomNavigation, SentencesGoToTheirParsersWhateverTheTalker)
{
    TempProfile profile;
    TestTime time;
    NavigationManager m;
    const struct {
        const char* line;
        bool accepted;
    } cases[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n", true},
        {"$INGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n", true},
        {"$PSIMSNS,1,2,3,4,5,6,7,123.9\r\n", true},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n", false}, // bad checksum
        {"$GPXXX,1,2,3\r\n", false},
        {"GPGGA,123519,4807.038,N\r\n", false},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1", false}, // no line end
        {"$\n", false},
        {"$GPQVC,1,2,3\n", false}, // the navigation folder knows it, this program does not
    };
    int i = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(m.Dispatch(c.line, 1000), c.accepted) << c.line;
        // The manager keeps the latest lines in eight slots, refused ones included, each with its
        // verdict in front. The ninth case has i = 8 and so checks that slot 0 is used again.
        EXPECT_EQ(m.GetSentenceLine(i % 8).substr(0, 3), c.accepted ? "OK:" : "??:") << c.line;
        ++i;
    }
    const NavigationSummary s = m.GetSummary();
    EXPECT_EQ(s.latDegrees, 48);
    EXPECT_NEAR(s.latMinutes, 7.038, 1e-9);
    // The sentence says 123.9: the fraction is cut off, not rounded to 124.
    EXPECT_EQ(s.heading, 123.0) << "PSIMSNS heading in whole degrees";
}

TEST(SubBottomNavigation, GgaTimeCountsOnlyWhileZdaIsSilentAndTakesTheNearestDay)
{
    TempProfile profile;
    // 2024-03-01 00:00:20 UTC on the computer.
    TestTime time(1709251220000LL);
    NavigationManager m;
    ASSERT_TRUE(m.Dispatch("$GPZDA,000019.00,01,03,2024,00,00\r\n", nerivade::ClockMilliseconds()));
    ASSERT_TRUE(m.Dispatch("$GPGGA,235959,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n",
                           nerivade::ClockMilliseconds()));
    EXPECT_EQ(m.GetSummary().second, 19.0) << "ZDA is fresh: GGA's time is not taken";
    EXPECT_TRUE(m.GetSummary().dateValid);
    // After 3.5 s without a ZDA its time counts as silent, and the same GGA sentence that was
    // passed over above now sets the time.
    time.clock.AdvanceMs(3500);
    ASSERT_TRUE(m.Dispatch("$GPGGA,235959,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n",
                           nerivade::ClockMilliseconds()));
    const NavigationSummary s = m.GetSummary();
    EXPECT_EQ(s.hour, 23);
    // GGA carries no date. The day below is worked out from the computer's clock, and such a date
    // is not reported as valid.
    EXPECT_FALSE(s.dateValid);
    // 23:59:59 seen 24 s after midnight belongs to the day before.
    EXPECT_EQ(s.day, 29);
    EXPECT_EQ(s.month, 2);
    EXPECT_EQ(s.year, 2024);
    // The status falls from 2 to 0 once 10.5 s have gone by without a new sentence.
    EXPECT_EQ(m.NavStatus(), 2);
    time.clock.AdvanceMs(10500);
    EXPECT_EQ(m.NavStatus(), 0);
}

// The computer's clock stands at 00:00:21 on 1 March when the grid sentence arrives. A time of
// 23:59:59 is nearest on 29 February, one of 00:00:10 on 1 March itself. In the third case the RMC
// sentence one second earlier gave 15 June 2024, which wins over the computer's date and makes the
// result a valid date.
TEST(SubBottomNavigation, GridTimesTakeTheClocksDateUnlessASentenceGaveOneLately)
{
    const struct {
        const char* dated; // a sentence giving a date just before, or null
        const char* grid;
        int day, month, year;
        bool dateValid;
    } cases[] = {
        {nullptr, "$GPGXY,512345.5,E,2143210.2,N,235959\r\n", 29, 2, 2024, false},
        {nullptr, "$GPGGU,512345.5,E,6543210.2,N,000010\r\n", 1, 3, 2024, false},
        {"$GPRMC,000015,A,4807.038,N,01131.000,E,022.4,084.4,150624,003.1,W\r\n",
         "$GPGXY,512345.5,E,2143210.2,N,000016\r\n", 15, 6, 2024, true},
    };
    for (const auto& c : cases) {
        TempProfile profile;
        // 2024-03-01 00:00:20 UTC on the computer.
        TestTime time(1709251220000LL);
        NavigationManager m;
        if (c.dated) {
            ASSERT_TRUE(m.Dispatch(c.dated, nerivade::ClockMilliseconds())) << c.dated;
        }
        time.clock.AdvanceMs(1000);
        ASSERT_TRUE(m.Dispatch(c.grid, nerivade::ClockMilliseconds())) << c.grid;
        const NavigationSummary s = m.GetSummary();
        EXPECT_EQ(s.day, c.day) << c.grid;
        EXPECT_EQ(s.month, c.month) << c.grid;
        EXPECT_EQ(s.year, c.year) << c.grid;
        EXPECT_EQ(s.dateValid, c.dateValid) << c.grid;
    }
}

TEST(SubBottomNavigation, ClockOffsetsStepOrSlewTheClock)
{
    TempProfile profile;
    // 2024-03-01 12:00:00 UTC.
    const std::int64_t noon = 1709294400000LL;
    TestTime time(noon);
    NavigationManager m;
    // Dispatch stores the sentence's time, and DisciplineClock then compares it with the time of
    // reception. An ASSERT in a lambda leaves just the lambda, so a refused sentence fails the
    // test and skips the DisciplineClock call.
    auto zda = [&](const char* text, std::int64_t receptionMs) {
        ASSERT_TRUE(m.Dispatch(text, nerivade::ClockMilliseconds()));
        m.DisciplineClock("ZDA", nerivade::ClockMilliseconds(), receptionMs);
    };
    // 150 ms ahead: a slow slew, no step.
    zda("$GPZDA,120000.15,01,03,2024,00,00\r\n", noon);
    EXPECT_EQ(m.LastOffsetMs(), 150);
    EXPECT_NEAR(m.FilteredOffsetMs(), 3.0 - 0.0, 1.0) << "2 % of the offset, less the step taken";
    EXPECT_EQ(time.clock.SetWallTimeCalls(), 0);
    // The same sentence time again changes nothing.
    m.DisciplineClock("ZDA", nerivade::ClockMilliseconds(), noon);
    EXPECT_EQ(m.LastOffsetMs(), 150);
    // 6 s: the clock is stepped at once; the computer's clock only where
    // setting it is allowed, else the program's own.
    time.clock.AdvanceMs(1000);
    // 12:00:07 received at 12:00:01 is 6 s off. Stepping by that much puts the program's clock at
    // noon plus 7 s, while the computer's clock is left alone, and the filtered offset starts
    // again from 0.
    zda("$GPZDA,120007.00,01,03,2024,00,00\r\n", noon + 1000);
    EXPECT_EQ(m.LastOffsetMs(), 6000);
    EXPECT_EQ(time.clock.SetWallTimeCalls(), 0);
    EXPECT_NEAR(nerivade::ClockNow().seconds, (noon + 7000) / 1000, 1);
    EXPECT_EQ(m.FilteredOffsetMs(), 0.0);
    nerivade::TimeSyncStatistics::Instance().SetTimeSetAllowed(true);
    time.clock.AdvanceMs(1000);
    // Now 28 s off, and with setting allowed the step goes to the computer's clock: one call.
    zda("$GPZDA,120030.00,01,03,2024,00,00\r\n", noon + 2000);
    EXPECT_EQ(time.clock.SetWallTimeCalls(), 1);
    // A receiver without a fix (a date before 1980) never sets the clock.
    time.clock.AdvanceMs(1000);
    zda("$GPZDA,120000.00,06,01,1979,00,00\r\n", noon + 3000);
    EXPECT_EQ(time.clock.SetWallTimeCalls(), 1);
    // The statistics object is shared by the process, so the permission is withdrawn again for the
    // tests that follow.
    nerivade::TimeSyncStatistics::Instance().SetTimeSetAllowed(false);
}

TEST(SubBottomNavigation, TheDataHeaderIsStampedAndMarksStayWithinTheTable)
{
    TempProfile profile;
    profile.Write("[General]\nMarkNumber=0\nAnnotation=Pipe crossing\n");
    GeneralSettings::Instance().LoadSettings();
    TestTime time(1709294400000LL);
    NavigationManager m;
    SubsystemSettings sonar;
    sonar.SubsystemChannelOffset = 10;
    // The lambda holds its own copy of the settings, so a change to sonar after this line would
    // not reach the manager.
    m.SetSonarSettingsSource([sonar] { return sonar; });
    ASSERT_TRUE(m.Dispatch("$GPRMC,123519,A,4807.038,S,01131.000,W,022.4,084.4,230394,003.1,W\r\n",
                           nerivade::ClockMilliseconds()));
    // The first mark seen is an old one, never stamped; the next is new.
    GeneralSettings::Instance().NewEventMark();
    nerivade::SonarDataHeader first;
    m.Stamp(first, 0, 1, 0, 2);
    EXPECT_EQ(first.MarkNumber, 0);
    GeneralSettings::Instance().NewEventMark();
    const struct {
        int subsystem, channel, commandType;
        int expectedChannel;
        bool marked;
    } cases[] = {
        {0, 2, 0, 12, true},   // this program's subsystem: offset + channel
        {0, 2, 0, 12, false},  // stamped once per mark
        {5, 70, 0, 70, false}, // another subsystem's channel 70: beyond the table, untouched
        {0, 60, 0, 70, false},
    };
    // The cases share one manager and one pending mark, so their order counts: the first ping uses
    // the mark up, and the second, on the same channel, must come out unmarked.
    for (const auto& c : cases) {
        nerivade::SonarDataHeader h;
        h.ChannelNumber = c.channel;
        m.Stamp(h, c.subsystem, c.channel, c.commandType, 2);
        EXPECT_EQ(h.ChannelNumber, c.expectedChannel);
        EXPECT_EQ(h.MarkNumber != 0, c.marked);
        // Speed is kept in tenths of a knot, 22.4 as 224, while the course loses its fraction,
        // 84.4 as 84.
        EXPECT_EQ(h.NMEASpeed, 224);
        EXPECT_EQ(h.NMEACourse, 84);
        EXPECT_EQ(h.CoordUnits, 2);
        // Latitude in units of 1/10000 minute: 48 degrees are 48 x 60 x 10000 and 7.038 minutes
        // are 70380; south makes the sum negative.
        EXPECT_EQ(h.GroupCoordY, -(48 * 60 * 10000 + 70380));
        EXPECT_EQ(h.NMEAYear, 1994);
        // The day of the year, counted from 1: 23 March 1994 is 31 + 28 + 23 = 82.
        EXPECT_EQ(h.NMEADay, 31 + 28 + 23);
        if (c.marked) {
            // Each annotation word packs two characters, the first in the low byte.
            EXPECT_EQ(h.AnnotationWord[0], 'P' | 'i' << 8);
        }
    }
}

// The cases build on each other through the shared general settings, so their order matters. EVT
// with code M or m adds one to the mark, and a text that starts with a blank is treated like no
// text. EMA sets the mark to its own number, here 42, instead of counting up.
TEST(SubBottomNavigation, EventSentencesRaiseTheMarkAndTakeTheirTextAsAnnotation)
{
    TempProfile profile;
    profile.Write("[General]\nMarkNumber=5\nAnnotation=Old\n");
    GeneralSettings::Instance().LoadSettings();
    NavigationManager m;
    const struct {
        const char* line;
        int mark;
        const char* annotation;
    } cases[] = {
        {"$GPEVT,M,Pipe crossing\r\n", 6, "Pipe crossing"},
        {"$GPEVT,m\r\n", 7, "Pipe crossing"},           // no text: annotation kept
        {"$GPEVT,M, leading blank\r\n", 8, "Pipe crossing"},
        {"$GPEVT,A,Not a mark\r\n", 8, "Pipe crossing"},  // other codes leave the mark
        {"$GPEVT,M,A text longer than the thirty-one characters kept\r\n", 9, "A text longer than the thirty-o"},
        {"$GPEMA,42,Wreck\r\n", 42, "Wreck"},
    };
    for (const auto& c : cases) {
        m.Dispatch(c.line, 1000);
        const GeneralSettingsFields g = GeneralSettings::Instance().Get();
        EXPECT_EQ(g.MarkNumber, c.mark) << c.line;
        EXPECT_EQ(g.Annotation, c.annotation) << c.line;
    }
}

TEST(SubBottomNavigation, TrackAndDigitizeLinesMatchTheirGoldenText)
{
    TempProfile profile;
    TrackPoint p;
    p.header.CoordUnits = 2;
    p.header.GroupCoordY = 2884380;  // 48 deg 4.38 min
    p.header.GroupCoordX = -691310;
    p.header.NMEACourse = 84;
    p.header.NMEASpeed = 224;
    p.header.NMEAHour = 12;
    p.header.NMEAMinute = 35;
    p.header.NMEASecond = 19;
    p.header.NMEADay = 60;
    p.header.NMEAYear = 2024;
    p.header.PingNumber = 4711;
    p.header.SampleIntervalInNS = 40000; // 25 kHz
    p.bottomSample = 500;
    p.reflectionCoefDb = -12.25f;
    // Sample 500 at 40000 ns is 0.02 s of two-way time, so at 1500 m/s the depth is 0.02 x 1500 /
    // 2 = 15.00 m. With 1 as the second argument the same column shows the time itself, 20.00 ms.
    // The coordinates are divided by 10000 here, and by 1000 further down, where CoordUnits is 1.
    EXPECT_EQ(NavigationSettings::TrackLine(p, 0, 1500),
              "0   288.4380   -69.1310 84 22.4 0 12 35 19 -12.2 4711   15.00 0\n");
    EXPECT_EQ(NavigationSettings::TrackLine(p, 1, 1500),
              "0   288.4380   -69.1310 84 22.4 0 12 35 19 -12.2 4711   20.00 0\n");
    p.marked = true;
    p.header.CoordUnits = 1;
    p.header.GroupCoordY = 5123456;
    p.header.GroupCoordX = 612345;
    // A sound speed of 50 would give 0.50 m; the line still shows 15.00, so a speed this low is
    // replaced by 1500. The mark changes the leading 0 to 3.
    EXPECT_EQ(NavigationSettings::TrackLine(p, 0, 50),
              "3    5123.46     612.35 84 22.4 0 12 35 19 -12.2 4711   15.00 0\n");
    // Day 60 of the leap year 2024 is written as 2 29. The reflection keeps two decimals here,
    // where the track line has one.
    EXPECT_EQ(NavigationSettings::DigitizeLine(p, 14.5, 15.25, 3),
              "2    5123.46     612.35 14.5 15.2 84 22.4 12 35 19 2 29 2024 4711 -12.25 3\n");

    // The files: the base name first, then numbered from 000 (names of at
    // most 80 characters, so relative to the test's folder).
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(profile.Dir());
    const std::string base = "track";
    // With track.nav already there, the new track has to go to track000.nav. No bottom.dat exists,
    // so the digitize file keeps its plain name.
    std::ofstream(base + ".nav") << "older\n";
    NavigationSettings nav;
    NavigationFiles files;
    files.NavFile = base;
    files.BottomDigitizeFile = "bottom";
    files.Flags = 3;
    nav.SetFiles(files);
    p.header.MillisecondsToday = 1000;
    nav.WriteTrackLine(p);
    p.marked = false;
    nav.WriteTrackLine(p); // the same second, unmarked: no line
    p.header.MillisecondsToday = 2000;
    nav.WriteTrackLine(p);
    nav.WriteDigitizeLine(p, 1.0, 2.0);
    EXPECT_EQ(nav.TrackFileName(), base + "000.nav");
    // Read back while nav still has the files in use, so a written line must have reached the file
    // by the time WriteTrackLine returns. Two lines are expected: the marked one at 1000 ms and
    // the one at 2000 ms.
    std::ifstream in(base + "000.nav");
    std::string line;
    int lines = 0;
    while (std::getline(in, line))
        ++lines;
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(nav.DigitizeFileName(), files.BottomDigitizeFile + ".dat");
    // The working directory belongs to the whole process, so it has to be put back for the tests
    // that follow.
    std::filesystem::current_path(previous);
}

// The reader's line travels with the time it was read: 1709294400123 ms is split into whole
// seconds and 123 ms at the start of the payload. The size is 12 bytes of time, the 9 characters
// with their line feed, and a terminating zero. The input number becomes the channel, and the
// caller frees the message.
TEST(SubBottomNavigation, AReaderLineBecomesATextMessage)
{
    TestTime time(1709294400123LL);
    nerivade::SonarMessage* m = NavigationReaders::LineMessage("$GPZDA,1\n", 2);
    ASSERT_NE(m, nullptr);
    const auto h = nerivade::SonarMessageGetHeader(m);
    EXPECT_EQ(h.messageType, 2002);
    EXPECT_EQ(h.commandType, 2);
    EXPECT_EQ(h.subsystem, 100);
    EXPECT_EQ(h.channel, 2);
    EXPECT_EQ(h.payloadBytes, 12u + 9 + 1);
    const auto payload = nerivade::SonarMessagePayload(static_cast<const nerivade::SonarMessage*>(m));
    EXPECT_EQ(nerivade::LeReadI32(payload, 0), 1709294400);
    EXPECT_EQ(nerivade::LeReadI32(payload, 4), 123);
    nerivade::SonarMessageFree(m);
}

} // namespace
} // namespace subbottom::test

namespace subbottom::test {
namespace {

// A message of `type` whose payload starts with the 12-byte time.
nerivade::SonarMessage* SensorMessage(std::uint16_t type, std::vector<std::uint8_t> payload)
{
    // The byte count in the header follows the vector, so a test makes a message too short simply
    // by passing fewer bytes. The caller frees the result. StampedPing builds its type 80 message
    // here as well, with a sonar data header as the payload instead of the time.
    const auto h = nerivade::SonarMessageHeader::Make(type, 2, 0, 0, static_cast<std::uint32_t>(payload.size()));
    return nerivade::SonarMessageCreate(h, payload);
}

// A ping of the sub-bottom subsystem as the data link brings it, stamped by
// the manager and read back.
nerivade::SonarDataHeader StampedPing(NavigationManager& m, std::uint16_t validity, int source = 2,
                                      const std::function<void(nerivade::SonarDataHeader&)>& adjust = {})
{
    // Each field gets a value of its own, so a test can tell a stamped field from one left alone:
    // an altitude of 777 or a depth of 4242 in the result is the ping's own. The adjust function
    // runs after these and can replace them.
    nerivade::SonarDataHeader h;
    h.ValidityFlags = validity;
    h.Temperature10DegC = 55;
    h.PressurePSI1000 = 30000;
    h.DepthmM = 4242;
    h.Altitude = 777;
    h.NMEAAntennaeR = 9;
    if (adjust)
        adjust(h);
    std::vector<std::uint8_t> payload(nerivade::SonarDataHeader::Size + 16);
    h.Write(payload);
    nerivade::SonarMessage* message = SensorMessage(80, payload);
    m.ProcessMessage(message, source, 0);
    nerivade::SonarDataHeader out;
    // The manager stamps the header inside the message it was given, so the result is read from
    // that same payload, before the message is freed.
    out.Read(nerivade::SonarMessagePayload(static_cast<const nerivade::SonarMessage*>(message)));
    nerivade::SonarMessageFree(message);
    return out;
}

// A ping without milliseconds of the day takes them from the sonar clock's
// hour, minute and second, not from the fix time, within the day's bounds.
TEST(SubBottomNavigation, MillisecondsOfTheDayComeFromTheSonarClock)
{
    TempProfile profile;
    TestTime time;
    NavigationManager m;
    const struct {
        int hour, minute, second;
        std::uint32_t given, expected;
    } cases[] = {
        {10, 20, 30, 0, 37230000},
        {10, 20, 30, 5, 5},        // the sonar's own value stays
        {0, 0, 1, 0, 0},           // below 1008 ms
        {23, 59, 59, 0, 0},        // beyond 86,398,999 ms
        {23, 59, 58, 0, 86398000},
    };
    for (const auto& c : cases) {
        const nerivade::SonarDataHeader h = StampedPing(m, 0, 2, [&](nerivade::SonarDataHeader& d) {
            d.Hour = static_cast<std::uint16_t>(c.hour);
            d.Minute = static_cast<std::uint16_t>(c.minute);
            d.Second = static_cast<std::uint16_t>(c.second);
            // A fix time that differs from the sonar clock: taken by mistake, 01:02:03 would give
            // 3723000 ms instead of 37230000.
            d.NMEAHour = 1;
            d.NMEAMinute = 2;
            d.NMEASecond = 3;
            d.MillisecondsToday = c.given;
        });
        EXPECT_EQ(h.MillisecondsToday, c.expected) << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST(SubBottomNavigation, SensorMessagesAreStampedWhileFresh)
{
    TempProfile profile;
    profile.Write("[General]\nTemperatureSource=2\nTemperatureChannel=1\nTemperatureGain=0.5\n"
                  "PressureGain=1\nPressureOffset=0\nAltitudeSource=2\nNMEAantennaeR=150\nNMEAantennaeO=-20\n");
    GeneralSettings::Instance().LoadSettings();
    TestTime time;
    NavigationManager m;
    // Sends a sensor message the same way the pings go, from the same source. The offsets written
    // by fill count from the start of the payload, so a reading begins at byte 12, after the time.
    auto send = [&](std::uint16_t type, std::size_t bytes, const std::function<void(std::vector<std::uint8_t>&)>& fill) {
        std::vector<std::uint8_t> p(bytes);
        fill(p);
        nerivade::SonarMessage* message = SensorMessage(type, p);
        m.ProcessMessage(message, 2, 0);
        nerivade::SonarMessageFree(message);
    };
    // The raw value 30 times the gain of 0.5 is 15 degrees, stamped in tenths as 150.
    send(2040, 12 + 24, [](auto& p) { nerivade::LeWriteI16(p, 12 + 2, 30); });               // channel 1: 15 degrees
    send(2020, 12 + 32, [](auto& p) { nerivade::LeWriteI16(p, 32, 250); });                  // 0.25 m of heave
    // Pressure is in thousandths of a psi, absolute: 159.7 less one atmosphere of 14.7 leaves 145,
    // which is the depth of about 98 m expected below.
    send(2060, 12 + 64, [](auto& p) { nerivade::LeWriteI32(p, 12, 159700); });               // 145 psi gauge
    send(2070, 12 + 32, [](auto& p) { nerivade::LeWriteI32(p, 16, 12345); });                // 12.345 m
    // Sent after the good reading, so the check for 159700 also shows that a refused message
    // leaves the earlier one in force.
    send(2060, 12 + 10, [](auto& p) { nerivade::LeWriteI32(p, 12, 1); });                    // too short: not taken

    const nerivade::SonarDataHeader fresh = StampedPing(m, 0);
    EXPECT_EQ(fresh.Temperature10DegC, 150);
    EXPECT_EQ(static_cast<std::int16_t>(fresh.HeaveCompensationSamples), 250);
    EXPECT_EQ(fresh.PressurePSI1000, 159700);
    EXPECT_NEAR(fresh.DepthmM, 98000, 200);
    EXPECT_EQ(fresh.Altitude, 12345);
    EXPECT_EQ(fresh.NMEAAntennaeR, 150);
    EXPECT_EQ(fresh.NMEAAntennaeO, -20);
    // The sonar's own depth stays when its validity bit says so; played back
    // pings keep their antenna offsets.
    const nerivade::SonarDataHeader own = StampedPing(m, nerivade::ValidityDepth, 5);
    EXPECT_EQ(own.DepthmM, 4242);
    EXPECT_EQ(own.NMEAAntennaeR, 9);

    // 15 s later attitude, pressure and altitude are stale; the analog
    // temperature lasts 30 s.
    time.clock.AdvanceMs(15001);
    const nerivade::SonarDataHeader later = StampedPing(m, 0);
    EXPECT_EQ(later.Temperature10DegC, 150);
    EXPECT_EQ(later.HeaveCompensationSamples, 0);
    EXPECT_EQ(later.PressurePSI1000, 30000);
    EXPECT_EQ(later.Altitude, 777);
    // The ping's own 30 psi less 14.7 is 15.3 psi of water, about 10.4 m.
    EXPECT_NEAR(later.DepthmM, 10400, 200) << "from the ping's own pressure";
    // Together 30001 ms since the temperature came in, so the ping's own 55 shows again.
    time.clock.AdvanceMs(15000);
    EXPECT_EQ(StampedPing(m, 0).Temperature10DegC, 55);
}

// A depth of 0 in the table stands for one worked out from the ping's own pressure, about 10.4 m.
// For a tracked bottom, sample 250 at 25000 per second is 0.01 s, and 0.01 x 1500 / 2 = 7.5 m. The
// DPT sentence gives its depth without the 0.5 m offset added.
TEST(SubBottomNavigation, AltitudeAndDepthFollowTheirSources)
{
    TempProfile profile;
    TestTime time;
    const struct {
        const char* general;
        const char* sentence; // a depth sentence received just before
        int bottomSample;
        std::int32_t altitude, depth;
    } cases[] = {
        {"AltitudeSource=1\n", "$SDDBT,32.8,f,10.0,M,5.5,F\r\n", 0, 10000, 0},
        {"AltitudeSource=1\n", nullptr, 0, 777, 0},              // no DBT: the ping's own
        {"AltitudeSource=3\nEstimatedAltitude=7.5\n", nullptr, 0, 7500, 0},
        {"AltitudeSource=3\nEstimatedAltitude=-1\n", nullptr, 0, 777, 0},
        {"AltitudeSource=4\nAltitudeSourceChannel=2\nWaterSoundSpeed=1500\n", nullptr, 250, 7500, 0},
        {"AltitudeSource=4\nAltitudeSourceChannel=9\n", nullptr, 250, 777, 0},
        {"AltitudeSource=0\n", "$SDDPT,21.5,0.5\r\n", 0, 777, 21500},
    };
    for (const auto& c : cases) {
        profile.Write(std::string("[General]\nTemperatureSource=1\n") + c.general);
        GeneralSettings::Instance().LoadSettings();
        // A new manager for each case, so a depth sentence of an earlier case cannot stand in for
        // one that is missing.
        NavigationManager m;
        m.SetBottomSource([&](int channel) {
            // Also guards the case with channel 9: a request for that channel would fail here, so
            // the manager has to turn it down before asking for a bottom.
            EXPECT_EQ(channel, 2);
            return NavigationManager::TrackedBottom{c.bottomSample, 25000.0};
        });
        if (c.sentence) {
            ASSERT_TRUE(m.Dispatch(c.sentence, nerivade::ClockMilliseconds())) << c.sentence;
        }
        const nerivade::SonarDataHeader h = StampedPing(m, 0);
        EXPECT_EQ(h.Altitude, c.altitude) << c.general;
        if (c.depth) {
            EXPECT_EQ(h.DepthmM, c.depth) << c.general;
        } else {
            EXPECT_NEAR(h.DepthmM, 10400, 200) << c.general;
        }
        if (c.sentence && c.depth) {
            // A depth sentence that stopped no longer stands for the depth.
            time.clock.AdvanceMs(15001);
            EXPECT_NEAR(StampedPing(m, 0).DepthmM, 10400, 200);
        }
    }
}

TEST(SubBottomNavigation, TransitAndLoranFixesGiveThePosition)
{
    TempProfile profile;
    TestTime time;
    NavigationManager m;
    const std::uint32_t now = nerivade::ClockMilliseconds();
    const struct {
        const char* line;
        bool accepted;
    } rejected[] = {
        {"$GPTRF,121314.5,320324,4807.038,N,01131.000,E,45.0,3,12,1.5,12,A\r\n", false}, // 32 March
        {"$GPTRF,121314.5,010424,4807.038,X,01131.000,E,45.0,3,12,1.5,12,A\r\n", false}, // no such hemisphere
        {"$GPTRF,121314.5,010424,4807.038,N\r\n", false},
        {"$GPTRF,121314.5,010424,4807.038,N,01131.000,E,45.0,3,12,1.5,12,V\r\n", true}, // not valid: read, not taken
    };
    for (const auto& c : rejected)
        EXPECT_EQ(m.Dispatch(c.line, now), c.accepted) << c.line;
    // The last sentence of the table was accepted, yet there is still no position: being readable
    // and giving a valid fix are separate matters.
    EXPECT_EQ(m.GetSummary().positionKind, 0);

    ASSERT_TRUE(m.Dispatch("$GPTRF,121314.5,290224,4807.038,S,01131.000,W,45.0,3,12,1.5,12,A\r\n", now));
    NavigationSummary s = m.GetSummary();
    EXPECT_EQ(s.positionKind, 2);
    EXPECT_EQ(s.latDegrees, 48);
    EXPECT_NEAR(s.latMinutes, 7.038, 1e-9);
    EXPECT_EQ(s.ns, 'S');
    EXPECT_EQ(s.ew, 'W');
    EXPECT_EQ(s.hour, 12);
    EXPECT_EQ(s.minute, 13);
    EXPECT_EQ(s.day, 29);
    EXPECT_EQ(s.month, 2);
    EXPECT_EQ(s.year, 2024);
    EXPECT_TRUE(s.dateValid);

    // RMA replaces position, speed and course, and leaves alone what it does not carry: the hour
    // and the date of the TRF fix before it stay, and the ping below is still stamped with day 31
    // + 29 = 60. The empty fields do not make the sentence invalid.
    ASSERT_TRUE(m.Dispatch("$LCRMA,A,5001.500,N,00200.250,E,,,8.5,271.0,3.1,W\r\n", now));
    s = m.GetSummary();
    EXPECT_EQ(s.latDegrees, 50);
    EXPECT_NEAR(s.latMinutes, 1.5, 1e-9);
    EXPECT_EQ(s.lonDegrees, 2);
    EXPECT_NEAR(s.lonMinutes, 0.25, 1e-9);
    EXPECT_EQ(s.ew, 'E');
    EXPECT_DOUBLE_EQ(s.speedKnots, 8.5);
    EXPECT_DOUBLE_EQ(s.course, 271.0);
    EXPECT_EQ(s.hour, 12) << "RMA carries no time";
    const nerivade::SonarDataHeader h = StampedPing(m, 0);
    EXPECT_EQ(h.GroupCoordY, 50 * 600000 + 15000);
    EXPECT_EQ(h.NMEASpeed, 85);
    EXPECT_EQ(h.NMEADay, 31 + 29);
    // Two-digit years pivot at 90, as every date field's.
    for (const auto& [date, year] : {std::pair{"010494", 1994}, std::pair{"311289", 2089}, std::pair{"010100", 2000}}) {
        ASSERT_TRUE(m.Dispatch(std::string("$GPTRF,121314.5,") + date + ",4807.038,S,01131.000,W,45.0,3,12,1.5,12,A\r\n",
                               now));
        EXPECT_EQ(m.GetSummary().year, year) << date;
    }
}

TEST(SubBottomNavigation, AMarkPulseRaisesTheEventMark)
{
    TempProfile profile;
    profile.Write("[General]\nMarkNumber=7\n");
    GeneralSettings::Instance().LoadSettings();
    TestTime time;
    NavigationManager m;
    bool pulse = false;
    // The source reports a pulse once and clears it in the same call, so one pulse raises the mark
    // from 7 to 8 and the ping after it is unmarked.
    m.SetMarkPulseSource([&] { return std::exchange(pulse, false); });
    EXPECT_EQ(StampedPing(m, 0).MarkNumber, 0) << "the mark of the settings file is an old one";
    pulse = true;
    EXPECT_EQ(StampedPing(m, 0).MarkNumber, 8);
    EXPECT_EQ(GeneralSettings::Instance().Get().MarkNumber, 8);
    EXPECT_EQ(StampedPing(m, 0).MarkNumber, 0);
}

// The navigation lines the readers post to the data hub, per input.
struct LineCounter : nerivade::MessageObserver {
    // Atomic, because the lines are counted outside the test's thread while the test polls the
    // counts.
    std::array<std::atomic<int>, NavigationReaders::Inputs> lines{};
    void OnMessage(nerivade::SonarMessage* m, int source, int) override
    {
        if (!m || source != NavigationReaders::NavigationSource ||
            nerivade::SonarMessageType(m) != nerivade::MessageTypeNmeaText)
            return;
        const int input = nerivade::SonarMessageGetHeader(m).channel;
        // The channel comes from the message, so it is checked against the number of inputs before
        // it is used as an index.
        if (input >= 0 && input < NavigationReaders::Inputs)
            ++lines[static_cast<std::size_t>(input)];
    }
};

// A disabled input has nothing to read until the settings change: its reader
// reads as soon as they enable it, whether a page sets them or a settings file
// is loaded, and the program's stop ends readers still waiting.
TEST(SubBottomNavigation, AReaderOfADisabledInputReadsOnceTheSettingsEnableIt)
{
    TempProfile profile;
    profile.Write("[Nav0]\nPort=61\nEnable=0\n[Nav1]\nPort=62\nEnable=0\n[Nav2]\nEnable=0\n");
    NavigationSettings& settings = NavigationSettings::Instance();
    settings.LoadSettings();
    serialtest::PtyPair first, second;
    ASSERT_TRUE(first.Valid());
    ASSERT_TRUE(second.Valid());
    // The readers know their inputs by port number, so both numbers are tied to their pseudo
    // terminals before the readers start and could try to open them.
    platform::serial::SetComPortDevice(61, first.SlavePath());
    platform::serial::SetComPortDevice(62, second.SlavePath());
    nerivade::MessageProcessor hub;
    LineCounter counter;
    hub.AddObserver(&counter);
    hub.Start(100);
    ConfigurationFileManager manager;
    manager.StartAll();
    NavigationReaders::Start(manager, hub);
    auto line = [](const char* text) { return std::string(text) + "\r\n"; };

    // A page enables input 0.
    NavigationBlock block = settings.GetBlock();
    block.inputs[0].Enable = 1;
    settings.SetBlock(block);
    // One input open with no bytes yet. Waiting for this before writing makes sure the reader has
    // the port open when the line is sent. The text must match as a whole, since input 0 is the
    // one input open so far.
    ASSERT_TRUE(WaitFor([] { return NavigationReaders::StatusText() == "[Bytes=0 OF=0] "; }))
        << NavigationReaders::StatusText();
    first.Write(line("$GPHDT,1.0,T"));
    EXPECT_TRUE(WaitFor([&] { return counter.lines[0].load() == 1; }));

    // A settings file enables input 1 as well.
    profile.Write("[Nav0]\nPort=61\nEnable=1\n[Nav1]\nPort=62\nEnable=1\n[Nav2]\nEnable=0\n");
    settings.LoadSettings();
    // Input 0 has received bytes by now, so the entry that still shows zero belongs to input 1.
    // Its position in the text does not matter, hence a search instead of a comparison.
    ASSERT_TRUE(WaitFor([] { return NavigationReaders::StatusText().find("[Bytes=0 OF=0] ") != std::string::npos; }))
        << NavigationReaders::StatusText();
    second.Write(line("$GPHDT,2.0,T"));
    EXPECT_TRUE(WaitFor([&] { return counter.lines[1].load() == 1; }));
    // Input 0 was enabled before the file was loaded and has to go on reading after it, so its
    // count goes from 1 to 2.
    first.Write(line("$GPHDT,3.0,T"));
    EXPECT_TRUE(WaitFor([&] { return counter.lines[0].load() == 2; }));

    // Input 2 is still waiting for its settings: the stop ends it too.
    manager.StopThreads();
    EXPECT_EQ(manager.ThreadCount(), 0);
    EXPECT_EQ(counter.lines[2].load(), 0);
    // The hub holds a pointer to counter, which is declared later and so destroyed first; the hub
    // is therefore stopped while the counter still exists.
    hub.Stop();
    platform::serial::SetComPortDevice(61, "");
    platform::serial::SetComPortDevice(62, "");
}

} // namespace
} // namespace subbottom::test
