// Vantu's general and display settings, the channel table, the display-line
// ring and the event-log ring and record-file log.
#include "VantuTestSupport.h"

#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "vantu/ChannelChoiceTable.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "vantu/LogHeaderLines.h"
#include "core/acquisition/MessageLog.h"
#include "display/waterfall/SonarDataCache.h"
#include "vantu/SubsystemSettings.h"

#include <cmath>

namespace vantu::test {
namespace {

// Two sets of starting values are kept apart: those an object holds when constructed and those
// Load fills in when the profile has no section. Both the flags and the change count start at
// zero, and the one Load counts as one change.
TEST(GeneralSettingsTest, AMissingSectionGivesTheLoadDefaultsAndTheConstructorValuesBefore)
{
    TempProfile profile;
    GeneralSettings g;
    EXPECT_EQ(g.GetFlags(), 0u);
    EXPECT_EQ(g.GetChangeCount(), 0);
    g.Save(); // never loaded: nothing written
    EXPECT_EQ(profile.Read("General", "WaterSoundSpeed"), "<missing>");
    g.Load();
    const GeneralSettingsFields f = g.Get();
    EXPECT_EQ(f.WaterSoundSpeed, 1500);
    EXPECT_EQ(f.NoDataGreyLevel, 210);
    EXPECT_EQ(f.RGBPitch, 0xFF0000);
    EXPECT_EQ(f.RGBHeaveIndicator, 0x00FF00);
    EXPECT_EQ(f.TemperatureChannel, 7);
    EXPECT_EQ(f.BottleTemperatureChannel, 5);
    EXPECT_EQ(f.BottomTrackIndicatorOffset, 1);
    EXPECT_FLOAT_EQ(f.HeaveScale, 1.0f);
    EXPECT_FLOAT_EQ(f.TemperatureOffset, -17.777779f);
    EXPECT_EQ(g.GetChangeCount(), 1);
    // The field initialiser gives 0 while Load gave 1 above, so the scale of 1 comes from Load.
    // Code that uses the fields without loading them works with a scale of zero.
    EXPECT_FLOAT_EQ(GeneralSettingsFields{}.HeaveScale, 0.0f);
}

// Set alone is enough to let Save write: this object is never loaded, yet its values reach the
// profile. The inner block ends the first object's life, so what is read afterwards can only come
// from the profile.
TEST(GeneralSettingsTest, TheMountingOffsetIsReadBackFromItsOwnKeyAndFromTheOlderOne)
{
    TempProfile profile;
    {
        GeneralSettings g;
        GeneralSettingsFields f = g.Get();
        f.PressureMountingOffset = 2.5f;
        // Forty characters go in and 31 come back after the round trip, so longer annotations are
        // cut rather than refused.
        f.Annotation = std::string(40, 'a');
        f.BottomTrackIndicatorOffset = 3;
        g.Set(f);
        g.Save();
    }
    // The field is a whole number but is written as floating-point text, so 3 becomes 3.000000.
    // Anything else that reads this key has to accept that form.
    EXPECT_EQ(profile.Read("General", "BottomTrackIndicatorOffset"), "3.000000");
    GeneralSettings again;
    again.Load();
    EXPECT_FLOAT_EQ(again.Get().PressureMountingOffset, 2.5f);
    EXPECT_EQ(again.Get().Annotation.size(), 31u);

    profile.Write("[General]\nPressureMountingOffsetMeters=1.25\n");
    GeneralSettings old;
    old.Load();
    EXPECT_FLOAT_EQ(old.Get().PressureMountingOffset, 1.25f);
}

TEST(GeneralSettingsTest, UserUnitsKeepTwoBitsAndThreeIsMetres)
{
    TempProfile profile;
    profile.Write("[General]\nUserUnits=7\n");
    GeneralSettings g;
    g.Load();
    EXPECT_EQ(g.GetUserUnits(), 0) << "out of range in the file";
    // The rows run in order on one object, and the result is 1 only when the stored unit changes.
    // Setting 1 twice therefore gives 1 and then 0. An input of 5 keeps its low two bits, 5 & 3 =
    // 1, while 3 is stored as 0.
    struct Case {
        int in, stored, result;
    } cases[] = {{1, 1, 1}, {1, 1, 0}, {2, 2, 1}, {3, 0, 1}, {5, 1, 1}, {0, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(g.SetUserUnits(c.in), c.result) << c.in;
        EXPECT_EQ(g.GetUserUnits(), c.stored) << c.in;
    }
    // The last row left the unit at 0, which this label depends on. For unit 1 the argument
    // decides between the lower-case and the upper-case label.
    EXPECT_EQ(g.GetUnitLabel(true), "M");
    g.SetUserUnits(1);
    EXPECT_EQ(g.GetUnitLabel(true), "ms");
    EXPECT_EQ(g.GetUnitLabel(false), "MS");
    g.SetUserUnits(2);
    EXPECT_EQ(g.GetUnitLabel(false), "N");
}

TEST(GeneralSettingsTest, AMarkIsLoggedOnlyWhenItChanged)
{
    TempProfile profile;
    GeneralSettings g;
    g.Load();
    // The log is shared by the whole process and may already hold lines, so the checks compare
    // against the count taken here instead of an absolute number.
    MessageLog& log = MessageLog::Instance();
    const int before = log.GetLineCount();
    GeneralSettingsFields f = g.Get();
    f.MarkNumber = 7;
    g.Set(f);
    ASSERT_EQ(log.GetLineCount(), before + 1);
    // Lines are numbered from 1, so the line just added is the earlier count plus one.
    EXPECT_NE(log.GetLine(before + 1)->find("EVENT MARK : 7"), std::string::npos);
    // Neither a bare change notice nor a Set that alters another field adds a line, because the
    // mark number is still 7. Only a different mark is worth a line.
    g.MarkChanged();
    f.PitchBias = 1;
    g.Set(f);
    EXPECT_EQ(log.GetLineCount(), before + 1);
}

TEST(DisplayParametersTest, SetZoomQuantisesBelowOneAndTruncatesAbove)
{
    // Each row starts from a fresh object whose zoom is 1, so the changed flag is relative to 1.
    // Below one the value drops to a step, 0.3 to 0.25; above one the fraction is cut, 7.99 to 7.
    // Zero leaves the zoom at 1 and reports no change, which keeps a zero zoom out of the record.
    struct Case {
        double in, stored;
        int changed;
    } cases[] = {{0.3, 0.25, 1}, {2.9, 2, 1}, {1.0, 1, 0}, {0.5, 0.5, 1}, {0.26, 0.25, 1}, {7.99, 7, 1}, {0, 1, 0}};
    for (const Case& c : cases) {
        DisplayProcessingParameters d;
        EXPECT_EQ(d.SetZoom(c.in), c.changed) << c.in;
        EXPECT_DOUBLE_EQ(d.Zoom, c.stored) << c.in;
    }
}

TEST(DisplayParametersTest, LoadDefaultsTheChannelToTheSectionAndDropsDylOptions)
{
    TempProfile profile;
    // The section gives no channel, so the record takes the section number, 3. The other keys
    // cover a value that is not taken over, a plain one, a fraction cut to a whole number and a
    // negative zoom replaced by 1.
    profile.Write("[DisplayProcessing3]\nDYLOptions=17\nTVG=5\nHeaveTimeConst=4.7\nZoom=-2\n");
    DisplayProcessingParameters d;
    d.Load(3);
    EXPECT_EQ(d.Channel, 3);
    EXPECT_EQ(d.DYLOptions, 0);
    EXPECT_EQ(d.TVG, 5);
    EXPECT_EQ(d.HeaveTimeConst, 4);
    EXPECT_EQ(d.Zoom, 1.0) << "a zoom below zero in the file";
    EXPECT_EQ(d.TVGLimit, 60);
    EXPECT_EQ(d.TrackEnabled, 1);
    EXPECT_EQ(d.TraceZoomFactor, 1);
    EXPECT_EQ(d.ZoomAverage, 2);
    EXPECT_EQ(d.ChangeCount, 1);
    // Saving raises the change count just as loading did, from 1 to 2, so holders of a copy see a
    // save as a change too. TrackEnabled has a value in memory but is left out of the section.
    d.Save(3);
    EXPECT_EQ(profile.Read("DisplayProcessing3", "TrackEnabled"), "<missing>");
    EXPECT_EQ(profile.Read("DisplayProcessing3", "HeaveTimeConst"), "4.000000");
    EXPECT_EQ(d.ChangeCount, 2);
}

TEST(DisplayParametersTest, TheStoreCopiesByChangeAndEveryGeneralChangeCountsForEachRecord)
{
    TempProfile profile;
    DisplayParameterStore store;
    // Before Start there is nothing loaded to save, so SaveAll must leave the profile untouched
    // instead of writing unloaded records over it.
    store.SaveAll();
    EXPECT_EQ(profile.Read("DisplayProcessing0", "TVG"), "<missing>");
    store.Start();
    EXPECT_NE(store.GetQueue(), nullptr);
    EXPECT_EQ(store.GetQueueLength(), 0);

    // The caller's copy is what carries the last seen state: the first call fills it and returns
    // 1, and a second call for the same record returns 0. Index 12 and index 0 therefore have to
    // mean the same record for the second result to hold.
    DisplayProcessingParameters copy;
    EXPECT_EQ(store.CopyChannelParametersIfChanged(copy, 12), 1);
    EXPECT_EQ(copy.Channel, 0) << "index 12 is record 0";
    EXPECT_EQ(store.CopyChannelParametersIfChanged(copy, 0), 0);
    const int before = store.GetChannelChangeCount(4);
    // A change of the general settings makes the records look changed as well, so display code
    // that polls only its channel record also notices a new unit or sound speed. Record 4 shows a
    // higher count and the copy of record 0 is refreshed again.
    GeneralSettings::Instance().MarkChanged();
    DisplayProcessingParameters four;
    store.CopyChannelParametersIfChanged(four, 4);
    EXPECT_GT(four.ChangeCount, before);
    EXPECT_EQ(store.CopyChannelParametersIfChanged(copy, 0), 1);
    // An index past the end is treated differently here: the count is 0, where the copy call falls
    // back to record 0.
    EXPECT_EQ(store.GetChannelChangeCount(10), 0);

    // The returned reference is the stored record itself, so it may be edited only between the
    // lock and the unlock. The read after the unlock finds the new gain without any write-back
    // step.
    DisplayProcessingParameters& r = store.LockChannelParameters(2);
    r.Gain = 12;
    r.MarkChanged();
    store.UnlockChannelParameters(2);
    EXPECT_EQ(store.GetChannelParameters(2).Gain, 12);
    // Twelve displays are added and the count stops at 10.
    for (int i = 0; i < 12; ++i)
        store.AddDisplay();
    EXPECT_EQ(store.GetDisplayCount(), 10);
}

TEST(DisplayParametersTest, UnitConversionsFollowTheUnitsAndTheSampleRate)
{
    TempProfile profile;
    GeneralSettings& g = GeneralSettings::Instance();
    // The conversions take the units and the sound speed from the shared instance. Loading from an
    // empty profile sets the speed to 1500, on which the expected values rest.
    g.Load();
    DisplayProcessingParameters d;
    d.SampleRate = 25000;
    // At 25000 Hz, 1000 samples last 0.04 s. Unit 0 gives 0.04 times half the sound speed, 0.04 *
    // 750 = 30; unit 1 gives 40 milliseconds; unit 2 is the sample number itself. Negative samples
    // convert with their sign, and each row must also convert back exactly.
    struct Case {
        int units;
        double sample, value;
    } cases[] = {{0, 1000, 30.0}, {1, 1000, 40.0}, {2, 1000, 1000.0}, {0, -500, -15.0}};
    for (const Case& c : cases) {
        g.SetUserUnits(c.units);
        EXPECT_DOUBLE_EQ(SampleToUserUnits(d, c.sample), c.value) << c.units;
        EXPECT_EQ(UserUnitsToSample(d, c.value), static_cast<int>(c.sample)) << c.units;
    }
    g.SetUserUnits(0);
    // 30.01 / 750 * 25000 is 1000.33, so the fraction is dropped. The negative value shows that
    // this is a cut toward zero and not a floor, which would give -1001.
    EXPECT_EQ(UserUnitsToSample(d, 30.01), 1000) << "truncated";
    EXPECT_EQ(UserUnitsToSample(d, -30.01), -1000) << "toward zero";
    // A record without a sample rate gives 0 instead of a division by zero.
    d.SampleRate = 0;
    EXPECT_EQ(SampleToUserUnits(d, 10), 0.0);
}

TEST(ChannelChoiceTableTest, SixtyOneRowsRelabelledFromTheSubsystems)
{
    std::vector<ChannelChoice> t = ChannelChoiceTableDefault();
    ASSERT_EQ(t.size(), 61u);
    EXPECT_EQ(t[0].label, "Disabled");
    EXPECT_EQ(t[1].label, "00");
    EXPECT_EQ(t[51].label, "Sum 0");
    // The last row has key 59, one less than its index, because the Disabled row comes first. Key
    // k is therefore found in row k + 1.
    EXPECT_EQ(t[60].key, 59);
    EXPECT_EQ(t[60].label, "QC Sub 3.1");
    SubsystemSettings a;
    a.SubSystem = 20;
    a.InputChannels = 2;
    a.SubsystemChannelOffset = 0;
    SubsystemSettings b;
    b.SubSystem = 21;
    b.InputChannels = 2;
    b.SubsystemChannelOffset = 1; // overlaps key 1: the next row of key 1 does not exist
    // The first subsystem takes keys 0 and 1, the second asks for keys 1 and 2. Key 1 keeps the
    // label it got first, so the second subsystem shows up only with its channel 1, at key 2 in
    // row 3.
    ChannelChoiceTableRelabel(t, {a, b});
    EXPECT_EQ(t[1].label, "00: Sub20 Chan0");
    EXPECT_EQ(t[2].label, "01: Sub20 Chan1");
    EXPECT_EQ(t[3].label, "02: Sub21 Chan1");
}

TEST(SonarDataCacheTest, AgesAreReadableUpToTheGuardSlots)
{
    SonarDataCacheElement line(8);
    EXPECT_EQ(line.processed.size(), 8u);
    EXPECT_TRUE(SonarDataCacheElement(0).raw.empty());

    SonarDataCache cache(200);
    for (int i = 0; i < 3; ++i) {
        // The loop number is stored in each line so that the ages can be told apart: age 0 is the
        // line added last, with 2, and age 2 the first one. Age 3 has not been filled yet and
        // gives null.
        line.display = i;
        cache.Add(line);
    }
    ASSERT_NE(cache.GetRecent(0), nullptr);
    EXPECT_EQ(cache.GetRecent(0)->display, 2);
    EXPECT_EQ(cache.GetRecent(2)->display, 0);
    EXPECT_EQ(cache.GetRecent(3), nullptr);
    // With 303 lines added the 200 slots have wrapped. Ages 0 to 189 stay readable and the ten
    // oldest slots are withheld. The add count keeps running past the cache size.
    for (int i = 0; i < 300; ++i)
        cache.Add(line);
    EXPECT_NE(cache.GetRecent(189), nullptr);
    EXPECT_EQ(cache.GetRecent(190), nullptr);
    EXPECT_EQ(cache.GetAddCount(), 303);

    // Even a resize to the same size empties the cache, but the add count survives, so it cannot
    // be used to tell how many lines are readable.
    cache.Resize(200);
    EXPECT_EQ(cache.GetRecent(0), nullptr) << "a resize drops every line";
    EXPECT_EQ(cache.GetAddCount(), 303);

    // Ten slots are held back, so a cache of ten or fewer has none left to read, however many
    // lines are added. Adding to such a cache, even one of size zero, must still work.
    for (int size : {0, 1, 10}) {
        SonarDataCache small(size);
        for (int i = 0; i < 20; ++i)
            small.Add(line);
        for (int age = 0; age < 20; ++age)
            EXPECT_EQ(small.GetRecent(age), nullptr) << size;
    }
}

TEST(MessageLogTest, TheRingKeepsNinetyLinesOfNinetyCharacters)
{
    MessageLog log;
    for (int i = 1; i <= 150; ++i)
        log.AddLine("line " + std::to_string(i));
    EXPECT_FALSE(log.GetLine(59).has_value());
    ASSERT_TRUE(log.GetLine(60).has_value());
    // Each stored line starts with a ten-character prefix, skipped here. That is also why the 200
    // characters added below end up as 10 + 90 = 100.
    EXPECT_EQ(log.GetLine(60)->substr(10), "line 60");
    EXPECT_EQ(log.GetLine(150)->substr(10), "line 150");
    EXPECT_FALSE(log.GetLine(151).has_value());
    log.AddLine(std::string(200, 'x'));
    EXPECT_EQ(log.GetLine(151)->size(), 100u);
    EXPECT_EQ(log.GetFileEntryCount(), -1);
}

// The caller owns the returned message and must free it. The size given to the header is 0; the
// byte counts in the expected log lines come from the payload handed to the create call.
nerivade::SonarMessage* Message(std::uint16_t type, std::uint8_t commandType, std::vector<std::uint8_t> payload)
{
    return nerivade::SonarMessageCreate(nerivade::SonarMessageHeader::Make(type, commandType, 20, 1, 0), payload);
}

TEST(MessageLogTest, LinesFollowTheFlagsAndLabelsCheckThePayload)
{
    TempProfile profile;
    MessageLog log;
    // Flag 0x1 logs data messages but leaves out type 80, which needs 0x20 as well. Flag 0x2 logs
    // commands, though not those with command type 1. A payload too short for its label still
    // gives a line with its byte count. An empty text matches anything, so rows without lines rest
    // on the line count alone.
    struct Case {
        int flags;
        std::uint16_t type;
        std::uint8_t commandType;
        std::size_t payload;
        bool data;
        int lines;
        const char* text;
    } cases[] = {
        {0x1, 80, 0, 300, true, 0, ""},
        {0x1, 41, 0, 4, true, 1, "SONRDAT : Cmd 41 Dir 0 Sub 20 Chan 1 Bytes = 4 [Alive]"},
        {0x21, 80, 0, 300, true, 1, "[Segy Data Ping 0]"},
        {0x21, 80, 0, 4, true, 1, "Bytes = 4"},
        {0x0, 41, 0, 4, true, 0, ""},
        {0x2, 120, 0, 4, false, 1, "SONRCMD : Cmd 120 Dir 0 Sub 20 Chan 1 Bytes = 4 [SonarOn 0]"},
        {0x2, 120, 1, 4, false, 0, ""},
        {0x85, 2002, 0, 30, true, 2, "NMEA Time 0 "},
        {0x15, 2020, 0, 20, true, 1, "[PITCHROLL]"},
    };
    for (const Case& c : cases) {
        LogSettings s;
        s.Flags = c.flags;
        log.SetLogSettings(s);
        const int before = log.GetLineCount();
        nerivade::SonarMessage* m = Message(c.type, c.commandType, std::vector<std::uint8_t>(c.payload, 0));
        c.data ? log.LogData(m) : log.LogCommand(m);
        // The message is freed before the lines are read, so the log must have turned it into text
        // during the call.
        nerivade::SonarMessageFree(m);
        EXPECT_EQ(log.GetLineCount() - before, c.lines) << c.type << " flags " << c.flags;
        std::string written;
        for (int n = before + 1; n <= log.GetLineCount(); ++n)
            written += *log.GetLine(n) + "\n";
        EXPECT_NE(written.find(c.text), std::string::npos) << written;
    }
}

TEST(MessageLogTest, HeaderBlocksAreThrottledToOneInFourSeconds)
{
    TempProfile profile;
    // The test clock makes the four seconds exact: the block at opening is at 0 ms, the ticks at
    // 1000 and 2000 ms come too early, and the one at 4500 ms is let through.
    platform::clock::ScopedTestClock clock;
    MessageLog log;
    int mark = 0;
    MessageLog::Sources sources;
    sources.markNumber = [&] { return mark; };
    log.SetSources(sources);
    std::vector<std::string> notices;
    log.SetNoticeSink([&](const std::string& text, const std::string&) { notices.push_back(text); });
    LogSettings s;
    s.EnablePerFileLog = 1;
    log.SetLogSettings(s);
    const std::string record = (profile.Dir() / "SonarData000.qdx").string();
    log.OpenFileLog(record);
    EXPECT_EQ(log.FileLogName(), (profile.Dir() / "SonarData000.txt").string());
    EXPECT_EQ(log.GetFileEntryCount(), 1);
    EXPECT_EQ(notices.size(), 1u) << "blank comments are noticed once";
    clock.AdvanceMs(1000);
    mark = 1;
    log.FileLogTick();
    clock.AdvanceMs(1000);
    // Mark 1 is overtaken before a block may be written. The delayed block asks for the mark when
    // it is written and so carries mark 2.
    mark = 2;
    log.FileLogTick();
    EXPECT_EQ(log.GetFileEntryCount(), 1);
    clock.AdvanceMs(2500);
    log.FileLogTick();
    EXPECT_EQ(log.GetFileEntryCount(), 2);
    log.FileLogTick();
    EXPECT_EQ(log.GetFileEntryCount(), 2);
    log.CloseFileLog();
    EXPECT_EQ(log.GetFileEntryCount(), -1);
    // Closing does not repeat the notice about the blank comments.
    EXPECT_EQ(notices.size(), 1u);
    std::ifstream in(profile.Dir() / "SonarData000.txt");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.rfind("Log File ", 0), 0u);
    EXPECT_NE(text.find(" Mark 2\n"), std::string::npos);
    EXPECT_NE(log.GetLine(log.GetLineCount())->find("RECORD : File Closed"), std::string::npos);
}

TEST(MessageLogTest, TheHeaderBlockDescribesTheSurveyTheSonarAndTheSensors)
{
    TempProfile profile;
    platform::clock::ScopedTestClock clock;
    SonarStatusSnapshot snapshot;
    snapshot.TimeText = "12:34:56";
    snapshot.PositionText = "50:30.1234 N 1:02.5000 W";
    snapshot.SpeedText = "4.5 Kts";
    snapshot.AttitudeText = "P 1.0 R -2.0";
    // Depth is held in thousandths and pressure in thousandths too, so 12340 and 17500 print as
    // 12.34 and 17.50.
    snapshot.DepthmM = 12340;
    snapshot.PressurePSI1000 = 17500;
    snapshot.PingNumber[0] = 1234;
    snapshot.SampleRate[0] = 25000;
    snapshot.ADCGain[0] = 7;
    snapshot.ADCGain[1] = 9;
    // The largest unsigned value must print as 4294967295 and not as -1.
    snapshot.PingNumber[62] = 0xFFFFFFFFu;
    snapshot.SampleRate[62] = 1000.5f;
    snapshot.ADCGain[62] = -3;

    // Subsystem 0 pings on channels 0 and 1; subsystem 1's channels lie
    // beyond the status channels; subsystem 2 straddles their end.
    std::vector<SubsystemSettings> subsystems(3);
    SubsystemSettings& a = subsystems[0];
    a.SonarOn = 1;
    a.DataType = 2;
    a.InputChannels = 2;
    a.ADCGain[0] = 20;
    a.AGC[1] = 1;
    a.ADCPixelDecimator = 2;
    a.OverallPulsePower = 80;
    a.PulsePower[0] = 50;
    a.Pulse = "CW 10kHz";
    subsystems[1].SubsystemChannelOffset = 70;
    SubsystemSettings& c = subsystems[2];
    c.SubsystemChannelOffset = 62;
    c.InputChannels = 2;
    c.SpecialOptions = 44;
    c.Transducers = 2;
    c.DataType = 5;
    c.RangeOrRate = 1;
    c.PingRate = 150;
    c.Trigger = 2;

    MessageLog log;
    MessageLog::Sources sources;
    sources.markNumber = [] { return 3; };
    // The snapshot and the subsystems are captured by reference and read anew for each block. They
    // are declared before the log and so outlive it.
    sources.statusLines = [&](int mark) { return FormatLogStatusLines(snapshot, subsystems, mark); };
    log.SetSources(sources);
    int notices = 0;
    log.SetNoticeSink([&](const std::string&, const std::string&) { ++notices; });
    LogSettings s;
    s.EnablePerFileLog = 1;
    s.CommentLine1 = "Line 7 north";
    log.SetLogSettings(s);
    log.OpenFileLog((profile.Dir() / "Survey012.qdx").string());
    log.CloseFileLog();
    EXPECT_EQ(notices, 0);

    std::ifstream in(profile.Dir() / "Survey012.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // In the gain list the set value stands before the arrow and the reported one after it, with
    // AGC in place of the set value where it is on. Subsystem 2 lists only one gain, since its
    // second channel, 63, has no status. SpecialOptions 44 prints in hexadecimal as 2c, and two
    // transducers give two pulse powers. A data type without a name prints as its number.
    const std::string block = "=======: Line 7 north\n"
                              "GPS    : 12:34:56 50:30.1234 N 1:02.5000 W 4.5 Kts Mark 3\n"
                              "Sonar0 : On 1 PingNum 1234 ADCRate 25000.000000 DataType RAW Rate    4.00 pps Trigger 0 \n"
                              "   ADC : Delay  0 Depth 500 Decimation 1 2 Mux 111 Gain 20=>7 AGC=>9 \n"
                              "   DAC : DACGain    80.0 of   50.0 Pulse CW 10kHz \n"
                              "Sonar1 : \n"
                              "   ADC : Delay  0 Depth 500 Decimation 1 1 Mux 111 Gain \n"
                              "   DAC : DACGain   100.0 of  100.0 Pulse  \n"
                              "Sonar2 : On 0 PingNum 4294967295 ADCRate 1000.500000 DataType 5 Range  150.00 MTrigger 2 \n"
                              "   ADC : Delay  0 Depth 500 Decimation 1 1 Mux 2c Gain  1=>-3 \n"
                              "   DAC : DACGain   100.0 of  100.0   100.0 Pulse  \n"
                              "Sensors: P 1.0 R -2.0 Depth   12.34 Pressure   17.50\n"
                              "\n";
    const std::string created = "Log File " + (profile.Dir() / "Survey012.txt").string() + " Created On ";
    ASSERT_EQ(text.rfind(created, 0), 0u) << text;
    // The opening block and the closing one.
    EXPECT_EQ(text.substr(text.find("\n\n") + 2), block + block);
}

} // namespace
} // namespace vantu::test
