#include "navigation/NavigationRecord.h"
#include "navigation/SentenceFields.h"
#include "navigation/tests/SentenceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace nerivade;
using navtest::WithChecksum;

namespace {

constexpr std::int32_t T = 1700000000;

UpdateContext SerialContext(int port) {
    UpdateContext c;
    c.source = NavigationSourceLocalSerial;
    c.channel = port;
    return c;
}

// The context is built anew for each call, so nothing carries over between sentences except what
// the record itself keeps. The sub argument is the sub-second part of the receipt time in
// milliseconds.
ParseResult Parse(NavigationRecord& r, const std::string& text, int port = 1, std::int32_t t = T, int sub = 250) {
    UpdateContext c = SerialContext(port);
    return r.ParseNmeaSentence(c, text, t, sub);
}

std::string Newest(const NavigationRecord& r) {
    int n = 0;
    // Both filters are -1, which accepts any entry, and n = 0 starts at the newest. An empty
    // history gives an empty string, so callers can compare without a null check.
    const auto* e = r.FindRecentSentence(n, -1, -1);
    return e ? std::string(e->text) : std::string();
}

struct SentenceCase {
    std::string text;
    ParseResult result;
};

TEST(SentenceParserTest, EverySentenceTypeWithItsRequiredFields) {
    const SentenceCase cases[] = {
        {WithChecksum("GPGLL,5930.5000,N,01015.5000,W,123519.00,A"), ParsePositionTime},
        {WithChecksum("INGGA,123519,5930.5000,N,01015.5000,W,1,08,0.9,545.4,M,46.9,M,,"), ParsePositionTime},
        {WithChecksum("GPZDA,123519.00,01,03,2024,00,00"), ParseTimeOnly},
        {WithChecksum("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"), ParseMotion},
        {WithChecksum("GPVTG,054.7,T,,M,005.5,N,,K"), ParseMotion},  // empty numbers count as 0
        {WithChecksum("GPGXY,512345.5,E,2143210.2,N,101010"), ParsePositionTime},
        {WithChecksum("GPGGU,512345.5,E,6543210.2,N"), ParsePosition},  // no time: position only
        {WithChecksum("GPEVT,A,first text,second"), ParseEvent},
        {WithChecksum("GPEMA,42,pipeline crossing"), ParseEvent},
        {WithChecksum("HCHDG,101.5,,,,"), ParseMotion},
        {WithChecksum("GPRMC,123519,A,5930.5000,N,01015.5000,W,5.5,54.7,010324,3.1,W"), ParsePositionTime},
        {WithChecksum("GPRMA,A,5930.5000,N,01015.5000,W,1.0,2.0,5.5,54.7,3.1,W"), ParsePositionTime},
        {WithChecksum("GPOSD,35.5,A,54.7,P,5.5,P,0.0,0.0,N"), ParseMotion},
        {WithChecksum("YXMTW,11.5,C"), ParseWaterTemperature},
        {WithChecksum("HEHDT,123.4,T"), ParseMotion},
        {WithChecksum("SDDPT,45.2,0.5"), ParseDepthAltitude},
        {WithChecksum("SDDBT,32.8,f,10.0,M,5.5,F"), ParseDepthAltitude},
        {WithChecksum("QVQVC,123519,01,03,2024,A,59.5,-10.25,35.0,1.5,-2.5,20.0,8.0,4.5,0,0,1500.0,0,9.5"),
         ParsePositionTime},
        {WithChecksum("PSIMSSB,123519,C1,A,B,X,Y,7,1.5,2.5,3.5"), ParseNoSlot},
        {WithChecksum("PSIMSNS,123519,1,2,3,4,5,6,7.5"), ParseNoSlot},
        {WithChecksum("PIXSE,ATITUD,1.5,-2.5"), ParseSensor},
        {WithChecksum("PIXSE,POSITI,59.5,-10.25,-12.5"), ParsePosition},
        {WithChecksum("PIXSE,LOGDVL,1500.0,1.0,22.5"), ParseSensor},
        {WithChecksum("PIXSE,SPEED_,1.0,1.0,0.0"), ParseMotion},
        {WithChecksum("PIXSE,DEPIN_,12.5,123519.25"), ParseDepthAltitude},
        {WithChecksum("PIXSE,TIME__,123519.25"), ParseTimeOnly},
        {WithChecksum("TIME__,123519.25"), ParseTimeOnly},
        {"$GPHDT,123.4,T\r\n", ParseMotion},  // no checksum at all is still taken
    };
    for (const auto& c : cases) {
        NavigationRecord r;
        // With this option a position sentence that carries a time reports ParsePositionTime;
        // without it the same GGA gives only ParsePosition, as PositionsAndTimesAsStored shows.
        r.AddOptions(NavigationRecord::OptionPositionGivesTime);
        EXPECT_EQ(Parse(r, c.text), c.result) << c.text;
        // The prefix is checked apart from the result because ParseNoSlot sentences feed no slot
        // and are still entered as understood.
        EXPECT_EQ(Newest(r).substr(0, 3), "OK:") << c.text;
    }
}

TEST(SentenceParserTest, BadInputIsRefusedAndEnteredAsUnknown) {
    // Most rows spoil one detail of a sentence that is otherwise accepted, with a correct checksum
    // where the checksum is not the point. The binary row passes its length, 14, because the text
    // contains a zero byte that would end it early.
    const std::string cases[] = {
        "$GPHDT,123.4,T*00\r\n",                             // wrong checksum
        "$GPHDT,123.4,T*\r\n",                               // checksum digits missing
        "$GPHDT,123.4,T*4G\r\n",                             // not hexadecimal
        WithChecksum("GPGGA,123519,5930.5000,N"),            // truncated
        WithChecksum("GPGGA,123519,,N,01015.5000,W"),        // empty required field
        WithChecksum("GPGGA,123519,9130.0000,N,01015.5000,W"),  // latitude beyond 90 degrees
        WithChecksum("GPGLL,5930.5000,X,01015.5000,W"),      // not a hemisphere
        WithChecksum("GPHDT," + std::string(60, '1') + ",T"),  // field too long
        WithChecksum("GPVTG,054.7,T,034.4,M,005.5,N,010.2"),   // no eighth field
        WithChecksum("GPVTG,054.7,T,034.4,M,005.5,K,010.2,K"), // K instead of N
        WithChecksum("HCHDG,101.5,5.0,,,"),                  // deviation without its direction
        WithChecksum("HCHDG,360.0,,,,"),                     // heading out of range
        WithChecksum("GPRMA,A,5930.5000,N,01015.5000,W,1.0,2.0,5.5,54.7,3.1"),  // ten of eleven
        WithChecksum("PIXSE,DEPIN_,-1.0,123519"),            // negative depth
        WithChecksum("GPXYZ,1,2,3"),                         // unknown sentence
        "GPHDT,123.4,T\r\n",                                 // no "$"
        std::string("$\x01\xff\x80GPGGA\x00\x13,,,", 14),   // binary noise
        "",
        "$",
    };
    for (const auto& text : cases) {
        NavigationRecord r;
        EXPECT_EQ(Parse(r, text), ParseNothing) << text;
        EXPECT_EQ(Newest(r).substr(0, 3), "??:") << text;
        EXPECT_EQ(r.ValueBlock(0)->heading, 0.0) << text;
        // A refused sentence must leave no trace besides its history entry: no slot becomes valid
        // and neither seen mask gains a bit.
        EXPECT_EQ(r.Values(0)->ValidMask(), 0u) << text;
        EXPECT_EQ(r.SeenMaskA() | r.SeenMaskB(), 0u) << text;
    }
}

TEST(SentenceParserTest, PositionsAndTimesAsStored) {
    NavigationRecord r;
    // Talkers are not checked: GP and IN both give GGA.
    ASSERT_EQ(Parse(r, WithChecksum("GPGGA,123519,5930.5000,N,01015.5000,W,1,08")), ParsePosition);
    const NavigationValueBlock& v = *r.ValueBlock(0);
    EXPECT_EQ(v.latitude, 35705000);
    EXPECT_EQ(v.longitude, -6155000);
    EXPECT_EQ(v.fixHour, 12);
    EXPECT_EQ(v.fixMinute, 35);
    EXPECT_EQ(v.fixSecond, 19);
    // The sentence time 123519 has no fraction; the 250 is the sub-second part given to Parse.
    EXPECT_EQ(v.fixMillisecond, 250);
    EXPECT_EQ(r.SensorBlock().gga.receipt, T);
    EXPECT_TRUE(r.SeenMaskB() & (1u << 5));

    // An impossible hour: GGA keeps the previous time, GLL stores zero.
    ASSERT_EQ(Parse(r, WithChecksum("INGGA,253519,5930.5000,N,01015.5000,W"), 1, T + 1), ParsePosition);
    // The second GGA arrives with hour 25. Its position is accepted, but the 12 from the first
    // sentence stays in the block.
    EXPECT_EQ(r.SensorBlock().gga.time.hour, 12);
    ASSERT_EQ(Parse(r, WithChecksum("GPGLL,5930.5000,N,01015.5000,W,253519"), 1, T + 2), ParsePosition);
    EXPECT_EQ(r.SensorBlock().gll.time.hour, 0);
    EXPECT_EQ(r.SensorBlock().gll.time.minute, 0);

    // GXY as GGU on request.
    NavigationRecord grid;
    grid.AddOptions(NavigationRecord::OptionGxyAsGgu);
    ASSERT_EQ(Parse(grid, WithChecksum("GPGXY,100000000.5,E,2000.25,N")), ParsePosition);
    EXPECT_EQ(grid.ValueBlock(0)->coordUnits, 3);
    EXPECT_DOUBLE_EQ(grid.ValueBlock(0)->gridX, 100000000.5);
    // The sentence is recorded as the kind it was treated as: bit 11 for GGU is set and bit 10 for
    // GXY is not.
    EXPECT_TRUE(grid.SeenMaskB() & (1u << 11));
    EXPECT_FALSE(grid.SeenMaskB() & (1u << 10));
    NavigationRecord plain;
    EXPECT_EQ(Parse(plain, WithChecksum("GPGXY,100000000.5,E,2000.25,N")), ParseNothing);  // beyond the GXY limit
}

TEST(SentenceParserTest, HeadingsCoursesAndSpeeds) {
    struct Case {
        std::string text;
        double heading, course, speed;  // -1: slot not fed
    };
    // HDG adds deviation and variation, east positive and west negative, and wraps to 0..360: 350
    // + 5 + 10 = 365 becomes 5, and 5 - 10 + 2 = -3 becomes 357. Speeds end in knots: 10 with unit
    // K gives 5.3996, and the components 3 and 4 give 5 m/s times 1.9438461.
    const Case cases[] = {
        {WithChecksum("HCHDG,101.5,,,,"), 101.5, -1, -1},
        {WithChecksum("HCHDG,350.0,5.0,E,10.0,E"), 5.0, -1, -1},
        {WithChecksum("HCHDG,5.0,10.0,w,2.0,e"), 357.0, -1, -1},
        {WithChecksum("HCHDG,100.0,3.0,E"), 103.0, -1, -1},
        {WithChecksum("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"), -1, 54.7, 5.5},
        {WithChecksum("GPOSD,35.5,A,54.7,P,10.0,P,0.0,0.0,K"), 35.5, 54.7, 5.3996},
        {WithChecksum("GPOSD,35.5,V,54.7,P,10.0,P,0.0,0.0,S"), -1, 54.7, 8.68976},
        {WithChecksum("GPOSD,35.5,A,54.7,P,10.0,P,0.0,0.0,M"), 35.5, 54.7, -1},  // no speed for M
        {WithChecksum("PIXSE,SPEED_,3.0,4.0,0.0"), -1, -1, 5.0 * 1.9438461},
    };
    for (const auto& c : cases) {
        NavigationRecord r;
        ASSERT_EQ(Parse(r, c.text), ParseMotion) << c.text;
        const auto* values = r.Values(0);
        const auto& v = values->Values();
        // The valid bit has to match in both directions, so a slot filled without cause fails too.
        // The values are compared only where one is expected.
        EXPECT_EQ((values->ValidMask() >> SlotHeading) & 1, c.heading >= 0 ? 1u : 0u) << c.text;
        EXPECT_EQ((values->ValidMask() >> SlotCourse) & 1, c.course >= 0 ? 1u : 0u) << c.text;
        EXPECT_EQ((values->ValidMask() >> SlotSpeed) & 1, c.speed >= 0 ? 1u : 0u) << c.text;
        if (c.heading >= 0) {
            EXPECT_NEAR(v.heading, c.heading, 1e-9) << c.text;
        }
        if (c.course >= 0) {
            EXPECT_NEAR(v.course, c.course, 1e-9) << c.text;
        }
        if (c.speed >= 0) {
            EXPECT_NEAR(v.speed, c.speed, 1e-9) << c.text;
        }
    }
    NavigationRecord r;
    Parse(r, WithChecksum("PIXSE,SPEED_,-1.0,0.0,0.0"));
    // The first component points east, so -1 with nothing to the north is a course due west. A
    // plain arctangent would give -90, which must be brought to 270.
    EXPECT_NEAR(r.SensorBlock().speed.course, 270.0, 1e-9);
}

TEST(SentenceParserTest, DepthAltitudeAndSoundSpeedFromTheInertialSentences) {
    NavigationRecord r;
    Parse(r, WithChecksum("PIXSE,POSITI,59.5,-10.25,-12.5"));
    const auto* values = r.Values(0);
    // The sign of the third number picks the slot: -12.5 is a depth of 12.5, while the positive
    // 12.5 below is an altitude. Only one of the two becomes valid.
    EXPECT_DOUBLE_EQ(values->Values().depth, 12.5);
    EXPECT_FALSE(values->ValidMask() & (1u << SlotAltitude));
    // Decimal degrees are stored in the same unit as the degree-and-minute sentences: 59.5 × 60 ×
    // 10000 = 35700000.
    EXPECT_EQ(values->Values().latitude, 35700000);
    EXPECT_EQ(values->Values().longitude, -6150000);

    NavigationRecord up;
    Parse(up, WithChecksum("PIXSE,POSITI,59.5,-10.25,12.5"));
    EXPECT_DOUBLE_EQ(up.Values(0)->Values().altitude, 12.5);
    EXPECT_FALSE(up.Values(0)->ValidMask() & (1u << SlotDepth));

    NavigationRecord dvl;
    Parse(dvl, WithChecksum("PIXSE,LOGDVL,900.0,1.0,22.5"));
    // A sound speed of 900 is not taken over, but the altitude from the same sentence is; with
    // 1500 both are.
    EXPECT_EQ(dvl.Values(0)->ValidMask(), 1u << SlotAltitude);
    Parse(dvl, WithChecksum("PIXSE,LOGDVL,1500.0,1.0,22.5"), 1, T + 1);
    EXPECT_DOUBLE_EQ(dvl.Values(0)->Values().soundSpeed, 1500.0);
}

TEST(SentenceParserTest, QvcTakesEachCompleteGroup) {
    NavigationRecord r;
    // Position, heading and sound speed complete; attitude has only pitch.
    ASSERT_EQ(Parse(r, WithChecksum("QVQVC,,,,,,59.5,-10.25,35.0,1.5,,,,,,,1480.0")), ParsePositionTime);
    const auto* values = r.Values(0);
    const std::uint32_t expected = (1u << SlotPosition) | (1u << SlotHeading) | (1u << SlotSoundSpeed);
    EXPECT_EQ(values->ValidMask(), expected);
    EXPECT_DOUBLE_EQ(values->Values().soundSpeed, 1480.0);
    NavigationRecord none;
    // Without a single complete group the whole sentence counts as not understood.
    EXPECT_EQ(Parse(none, WithChecksum("QVQVC,,,,,,,")), ParseNothing);
}

TEST(SentenceParserTest, EventMarksAndAnnotations) {
    NavigationRecord r;
    // One below the highest mark, 1048499. The first event reaches it and the next one wraps to 1,
    // not 0.
    r.SetMarkNumber(1048498);
    Parse(r, WithChecksum("GPEVT,A,first"), 1, T);
    EXPECT_EQ(r.GetMarkNumber(0), 1048499);
    EXPECT_STREQ(r.ValueBlock(0)->annotation, "first");
    Parse(r, WithChecksum("GPEVT,A"), 1, T + 1);
    EXPECT_EQ(r.GetMarkNumber(0), 1);
    EXPECT_STREQ(r.SensorBlock().evt.texts[0], "");
    Parse(r, WithChecksum("GPEMA,2000000," + std::string(100, 'x')), 1, T + 2);
    // The mark 2000000 in the sentence lies above the highest number and is not taken over.
    EXPECT_EQ(r.GetMarkNumber(0), 1);
    EXPECT_EQ(std::string(r.SensorBlock().ema.text), std::string(80, 'x'));  // the text keeps 80
    // The value block keeps a shorter copy than the sensor block: 39 characters against 80.
    EXPECT_EQ(std::string(r.ValueBlock(0)->annotation), std::string(39, 'x'));
    Parse(r, WithChecksum("GPEVT,B," + std::string(90, 'y') + ",z\x01z"), 1, T + 3);
    // A text longer than 80 characters is not skipped to its comma. Its last 10 become the second
    // text, which moves the field after the comma to the third.
    EXPECT_EQ(std::string(r.SensorBlock().evt.texts[1]), std::string(10, 'y'));  // the rest runs on
    EXPECT_STREQ(r.SensorBlock().evt.texts[2], "zz");                            // control bytes dropped

    NavigationRecord playback;
    playback.SetEventSentencesIgnored(true);
    EXPECT_EQ(Parse(playback, WithChecksum("GPEVT,A,first")), ParseNothing);
    EXPECT_EQ(Newest(playback).substr(0, 3), "??:");
}

TEST(SentenceParserTest, FreshSourcesHoldTheirSlots) {
    NavigationRecord r;
    const std::string gga = WithChecksum("GPGGA,123519,5930.5000,N,01015.5000,W");
    const std::string rmc = WithChecksum("GPRMC,123520,A,5931.0000,N,01015.5000,W,5.5,54.7,010324");
    Parse(r, gga, 1, T);
    Parse(r, rmc, 2, T + 1);  // a higher port while COM 1 is fresh
    // COM 1 was heard one second ago, so port 2 cannot take over even though RMC is the higher
    // kind. Latitude stays at 59 degrees 30.5 minutes; the RMC would give 35710000.
    EXPECT_EQ(r.ValueBlock(0)->latitude, 35705000);
    Parse(r, rmc, 1, T + 1);  // the same port with a higher kind
    EXPECT_EQ(r.ValueBlock(0)->latitude, 35710000);
    Parse(r, gga, 1, T + 3);  // a lower kind cannot displace the fresh RMC
    EXPECT_EQ(r.ValueBlock(0)->latitude, 35710000);
    Parse(r, rmc, 2, T + 7);  // COM 1 silent for more than 5 s
    EXPECT_EQ(r.SlotStatus(0, SlotPosition)->last.channel, 2);
    // Only accepted updates count: the first GGA, the RMC on port 1 and the final RMC on port 2.
    // The two refused ones are not included.
    EXPECT_EQ(r.SlotStatus(0, SlotPosition)->count, 3u);
}

TEST(SentenceParserTest, SentenceHistory) {
    NavigationRecord r;
    int n = 0;
    EXPECT_EQ(r.FindRecentSentence(n, -1, -1), nullptr);
    Parse(r, "no dollar here\r\n", 4);
    EXPECT_EQ(Newest(r), "??:no dollar here");
    // Odd numbers go to port 2 and even ones to port 3. With the first text this makes 32 entries,
    // of which 30 are kept, so that text and HDT 0 drop out.
    for (int i = 0; i < 31; ++i) Parse(r, WithChecksum("HEHDT," + std::to_string(i) + ".0,T"), i % 2 ? 2 : 3);
    n = 0;
    const auto* newest = r.FindRecentSentence(n, -1, -1);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(std::string(newest->text).substr(0, 12), "OK:$HEHDT,30");
    n = 0;
    const auto* onPort2 = r.FindRecentSentence(n, -1, 2);
    ASSERT_NE(onPort2, nullptr);
    // The index is both input and output: the search starts at 0, passes HDT 30 from port 3, and
    // reports the position where the match was found.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(std::string(onPort2->text).substr(0, 12), "OK:$HEHDT,29");
    n = 29;
    ASSERT_NE(r.FindRecentSentence(n, -1, -1), nullptr);  // the oldest kept: HDT 1
    n = 30;
    EXPECT_EQ(r.FindRecentSentence(n, -1, -1), nullptr);
    n = 0;
    EXPECT_EQ(r.FindRecentSentence(n, -1, 4), nullptr);  // the first text is gone
    // Long sentences keep their first 74 characters.
    Parse(r, WithChecksum("GPEVT,A," + std::string(100, 'q')));
    // The 74 characters are counted without the three of the OK: prefix.
    EXPECT_EQ(Newest(r).size(), 3u + 74u);
}

TEST(SentenceFieldsTest, SplitFieldAndScanning) {
    char field[51];
    // The return value counts the comma: three characters and the separator make 4.
    EXPECT_EQ(SplitField("abc,def", field), 4u);
    EXPECT_STREQ(field, "abc");
    EXPECT_EQ(SplitField("", field), 0u);
    const std::string longText(60, 'a');
    // The buffer of 51 takes 50 characters and the terminating zero. A result of 51 with no comma
    // in the text shows that the field was too long.
    EXPECT_EQ(SplitField(longText, field), 51u);
    EXPECT_EQ(std::string(field).size(), 50u);

    double d = 0;
    // Scanning skips leading blanks and stops at the first character that cannot belong to the
    // number, so a checksum behind the last field does no harm.
    EXPECT_TRUE(ScanDouble(" 12.5*3F", d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_TRUE(ScanDouble("-.5", d));
    EXPECT_DOUBLE_EQ(d, -0.5);
    // The words nan and inf are refused although the standard library's strtod would read them,
    // and 1e999 because it is beyond the range of a double.
    for (const char* bad : {"", "x1", "nan", "inf", "-", "1e999"}) EXPECT_FALSE(ScanDouble(bad, d)) << bad;
    std::int32_t i = 0;
    EXPECT_TRUE(ScanInt("+42x", i));
    EXPECT_EQ(i, 42);
    // Eleven nines do not fit in 32 bits; the scan fails instead of returning a cut value.
    EXPECT_FALSE(ScanInt("99999999999", i));
}

}  // namespace
