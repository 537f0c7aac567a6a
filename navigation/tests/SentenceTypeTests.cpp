// One table per sentence type, with the forms real receivers send: empty
// optional fields, "no fix" sentences, impossible values and long digit runs.
// Expected values are worked out by hand from the digits: positions in
// 1/10000 minute of arc, times in milliseconds of the day, dates in days
// since 1970.

#include "navigation/NavigationRecord.h"
#include "navigation/tests/SentenceTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace nerivade;
using navtest::WithChecksum;

namespace {

// Check hands this one value to each parse, so the cases differ in their sentence and in nothing
// else.
constexpr std::int32_t T = 1700000000;

// 10:15:30 and 10:15:30.123 as milliseconds of the day.
constexpr std::int32_t k101530 = (10 * 3600 + 15 * 60 + 30) * 1000;
// 10 hours are 36000 s, 15 minutes 900 s and 30 s more make 36930 s, so the two constants are
// 36930000 and 36930123.
constexpr std::int32_t k101530_123 = k101530 + 123;
// 7 April 2020 and 29 February 2020 as days since 1970.
constexpr std::int32_t k2020_04_07 = 18359;
// The two dates check each other: day 18322 is 1 March, 31 days later 18353 is 1 April, and six
// more give 18359 for 7 April.
constexpr std::int32_t k2020_02_29 = 18321;
// 52° 50.5367' and 5° 42.3492' in 1/10000 minute.
constexpr std::int32_t kLat = 52 * 600000 + 505367;
// A degree is 60 minutes and so 600000 units. That makes kLat 31200000 + 505367 = 31705367 and
// kLon 3000000 + 423492 = 3423492; south and west are written as the negated constant.
constexpr std::int32_t kLon = 5 * 600000 + 423492;

// What a sentence leaves in the value set; an unset member means the slot
// must not hold a value.
struct Want {
    // Set both members or neither: Check tests latitude alone and then reads longitude too. The
    // same holds for gridX and gridY. A case names one of the two pairs, because they share a slot
    // and expect different position kinds.
    std::optional<std::int32_t> latitude {}, longitude {};  // 1/10000 minute
    std::optional<double> gridX {}, gridY {};
    // With timeMs set and timeDay left out, the day must be 0, as for a sentence that has a time
    // but no date. A timeDay without timeMs is not compared.
    std::optional<std::int32_t> timeMs {}, timeDay {};  // Time slot
    std::optional<double> course {}, speed {}, heading {}, depth {}, altitude {}, waterTemperature {};
};

// The tables fill this as an aggregate. An empty third member asks that none of the slots checked
// below is valid.
struct Case {
    std::string body;  // between "$" and the checksum
    // Besides being compared with the return value, this decides which prefix the logged sentence
    // must carry.
    ParseResult result;
    Want want;
};

// Runs one sentence through a record of its own, so no value or mask bit can come from the case
// before. It then compares the return value, the logged text and the value slots, in that order.
void Check(const Case& c) {
    // The cases of a table fail at the same lines here; the trace adds the sentence to the message
    // so that the failing one can be told.
    SCOPED_TRACE(c.body);
    NavigationRecord r;
    r.AddOptions(NavigationRecord::OptionPositionGivesTime);
    UpdateContext context;
    context.source = NavigationSourceLocalSerial;
    context.channel = 1;
    // A wrong result leaves Check at once, since the values would then say little, but the loop in
    // CheckAll still goes on to the next case.
    ASSERT_EQ(r.ParseNmeaSentence(context, WithChecksum(c.body), T, 250), c.result);
    int n = 0;
    // Asked for before looking at the result: a sentence that parses to nothing must still be
    // found in the list of recent sentences.
    const auto* newest = r.FindRecentSentence(n, -1, -1);
    ASSERT_NE(newest, nullptr);
    // The first three characters of the logged text carry the verdict, so a refused sentence has
    // to be marked as such and not just stored.
    EXPECT_EQ(std::string(newest->text).substr(0, 3), c.result == ParseNothing ? "??:" : "OK:");
    if (c.result == ParseNothing) {
        // The two masks are joined, so a single bit set in either of them fails the case.
        EXPECT_EQ(r.SeenMaskA() | r.SeenMaskB(), 0u);  // nothing of it is kept
    }

    const NavigationValues& values = *r.Values(0);
    const NavigationValueBlock& v = values.Values();
    const Want& w = c.want;
    // Gives 0 or 1 for a slot: the mask is shifted down by the slot number and the lowest bit
    // kept, so a mask of binary 100 gives 1 for slot 2 and 0 for slot 1.
    auto valid = [&](int slot) { return (values.ValidMask() >> slot) & 1u; };
    // Geographic and grid positions share one slot. The test is whether a member is set, not
    // whether it is nonzero, so an expected latitude of 0 would still ask for a valid slot.
    EXPECT_EQ(valid(SlotPosition), w.latitude || w.gridX ? 1u : 0u);
    if (w.latitude) {
        // The kind tells how to read the slot: 0 goes with latitude and longitude in integer
        // units, 1 with the two grid doubles.
        EXPECT_EQ(v.positionKind, 0);
        EXPECT_EQ(v.latitude, *w.latitude);
        EXPECT_EQ(v.longitude, *w.longitude);
    }
    if (w.gridX) {
        EXPECT_EQ(v.positionKind, 1);
        EXPECT_DOUBLE_EQ(v.gridX, *w.gridX);
        EXPECT_DOUBLE_EQ(v.gridY, *w.gridY);
    }
    // Checked in both directions, so a time that slips in from an impossible field fails just as a
    // missing one does.
    EXPECT_EQ(valid(SlotTime), w.timeMs ? 1u : 0u);
    if (w.timeMs) {
        EXPECT_EQ(v.timeMilliseconds, *w.timeMs);
        EXPECT_EQ(v.timeDay, w.timeDay.value_or(0));
    }
    // Compares one floating point slot. The value is looked at when one is wanted; otherwise the
    // cleared valid bit is enough, whatever the field holds. The name goes into the message
    // because the calls share these lines.
    auto number = [&](int slot, const std::optional<double>& want, double got, const char* name) {
        EXPECT_EQ(valid(slot), want ? 1u : 0u) << name;
        if (want) {
            // Allows the few units in the last place that decimal text and the sums of the heading
            // corrections can cost.
            EXPECT_DOUBLE_EQ(got, *want) << name;
        }
    };
    number(SlotCourse, w.course, v.course, "course");
    number(SlotSpeed, w.speed, v.speed, "speed");
    number(SlotHeading, w.heading, v.heading, "heading");
    number(SlotDepth, w.depth, v.depth, "depth");
    number(SlotAltitude, w.altitude, v.altitude, "altitude");
    number(SlotWaterTemperature, w.waterTemperature, v.waterTemperature, "water temperature");
}

void CheckAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) Check(c);
}

// Thirty nines are far beyond a 64-bit integer, whose largest value has 19 or 20 digits. The
// tables use the run as a whole field and also behind good leading digits, as in "1015" + kLong,
// where the start of the field looks like a time.
const std::string kLong(30, '9');  // a digit run no field has

// In units, 50.53675 minutes are 505367.5 and become 505368, while 50.53674999 stay at 505367. The
// hemisphere sign comes after the rounding, so south gives -(kLat + 1). Milliseconds are cut, not
// rounded: .12399 gives 123. An empty date still leaves a time, with day 0. Year 94 is 1994 and
// year 89 is 2089, hence days 8862 and 43561.
TEST(SentenceTypeTest, Rmc) {
    // A bad field refuses the whole RMC sentence, even if the position is good: time 999999, 31
    // April, 29 February 2021, a negative speed. The course range is half open, so 359.9 is taken
    // and 360.0 is not. Minutes must stay below 60, which rules out 5260.0000 and 00560.5000.
    CheckAll({
        // Course left empty by a slow vessel: everything else is taken.
        {"GPRMC,101530.00,A,5250.5367,N,00542.3492,E,0.020,,070420,,,A", ParsePositionTime,
         {.latitude = kLat, .longitude = kLon, .timeMs = k101530, .timeDay = k2020_04_07, .speed = 0.02}},
        {"GPRMC,101530,A,5250.5367,N,00542.3492,W,,,,,", ParsePositionTime,
         {.latitude = kLat, .longitude = -kLon, .timeMs = k101530}},
        // Minutes ending in an exact half round away from zero; milliseconds as written.
        {"GPRMC,101530.123,A,5250.53675,S,00542.34925,W,5.5,54.7,290220,3.1,W", ParsePositionTime,
         {.latitude = -(kLat + 1), .longitude = -(kLon + 1), .timeMs = k101530_123, .timeDay = k2020_02_29,
          .course = 54.7, .speed = 5.5}},
        {"GPRMC,101530.12399,A,5250.53674999,N,00542.34925001,E,1.0,359.9,070420,,", ParsePositionTime,
         {.latitude = kLat, .longitude = kLon + 1, .timeMs = k101530_123, .timeDay = k2020_04_07, .course = 359.9,
          .speed = 1.0}},
        // No fix: a cold receiver's void sentence is no position.
        {"GPRMC,101530.00,V,5250.5367,N,00542.3492,E,0.020,,070420,,,N", ParseNothing, {}},
        {"GPRMC,101530.00,V,,,,,,,070420,,,N", ParseNothing, {}},
        {"GPRMC,101530.00,v,0000.0000,N,00000.0000,E,0.0,0.0,070420,,", ParseNothing, {}},
        // Two-digit years pivot at 90.
        {"GPRMC,101530.00,A,5250.5367,N,00542.3492,E,0.020,,070494,,,A", ParsePositionTime,
         {.latitude = kLat, .longitude = kLon, .timeMs = k101530, .timeDay = 8862, .speed = 0.02}},
        {"GPRMC,101530.00,A,5250.5367,N,00542.3492,E,0.020,,070489,,,A", ParsePositionTime,
         {.latitude = kLat, .longitude = kLon, .timeMs = k101530, .timeDay = 43561, .speed = 0.02}},
        // Mode indicator N, data not valid, whatever the status says; other modes are fixes.
        {"GPRMC,101530.00,A,5250.5367,N,00542.3492,E,0.020,,070420,,,N", ParseNothing, {}},
        {"GPRMC,101530.00,A,5250.5367,N,00542.3492,E,0.020,,070420,,,n", ParseNothing, {}},
        {"GPRMC,101530.00,A,5250.5367,N,00542.3492,E,0.020,,070420,,,D", ParsePositionTime,
         {.latitude = kLat, .longitude = kLon, .timeMs = k101530, .timeDay = k2020_04_07, .speed = 0.02}},
        // Impossible values.
        {"GPRMC,999999,A,5250.5367,N,00542.3492,E,0.0,0.0,070420,,", ParseNothing, {}},
        {"GPRMC,1015-5,A,5250.5367,N,00542.3492,E,0.0,0.0,070420,,", ParseNothing, {}},
        {"GPRMC,1015" + kLong + ",A,5250.5367,N,00542.3492,E,0.0,0.0,070420,,", ParseNothing, {}},
        {"GPRMC,101530,A,5260.0000,N,00542.3492,E,0.0,0.0,070420,,", ParseNothing, {}},
        {"GPRMC,101530,A,5250.5367,N,00560.5000,E,0.0,0.0,070420,,", ParseNothing, {}},
        {"GPRMC,101530,A,-5250.5367,N,00542.3492,E,0.0,0.0,070420,,", ParseNothing, {}},
        {"GPRMC,101530,A,5250.5367,X,00542.3492,E,0.0,0.0,070420,,", ParseNothing, {}},
        {"GPRMC,101530,A," + kLong + ",N,00542.3492,E,0.0,0.0,070420,,", ParseNothing, {}},
        {"GPRMC,101530,A,5250.5367,N,00542.3492,E,0.0,0.0,310420,,", ParseNothing, {}},
        {"GPRMC,101530,A,5250.5367,N,00542.3492,E,0.0,0.0,290221,,", ParseNothing, {}},
        {"GPRMC,101530,A,5250.5367,N,00542.3492,E,-1.0,0.0,070420,,", ParseNothing, {}},
        {"GPRMC,101530,A,5250.5367,N,00542.3492,E,1.0,360.0,070420,,", ParseNothing, {}},
    });
}

// GGA carries no date, so the day stays 0. A sentence that ends before the quality field is taken,
// while a quality that is there but empty is not. Time 996061 costs just the time, but the long
// digit run in its place refuses the sentence. 9000.0001 is one unit past the pole.
TEST(SentenceTypeTest, Gga) {
    CheckAll({
        {"GPGGA,101530.123,5250.53675,N,00542.34925,E,1,08,0.9,12.0,M,,M,,", ParsePositionTime,
         {.latitude = kLat + 1, .longitude = kLon + 1, .timeMs = k101530_123}},
        {"INGGA,101530,5250.5367,N,00542.3492,W", ParsePositionTime,
         {.latitude = kLat, .longitude = -kLon, .timeMs = k101530}},
        // Fix quality 0: no fix.
        {"GPGGA,101530.00,5250.5367,N,00542.3492,E,0,00,99.9,,M,,M,,", ParseNothing, {}},
        {"GPGGA,101530.00,,,,,0,00,99.9,,M,,M,,", ParseNothing, {}},
        // A fix quality left empty, or not a number, is no fix either.
        {"GPGGA,101530.00,5250.5367,N,00542.3492,E,,00,99.9,,M,,M,,", ParseNothing, {}},
        {"GPGGA,101530.00,5250.5367,N,00542.3492,E,X,00,99.9,,M,,M,,", ParseNothing, {}},
        // An impossible time gives the position but no time.
        {"GPGGA,996061,5250.5367,N,00542.3492,E,1", ParsePosition, {.latitude = kLat, .longitude = kLon}},
        {"GPGGA,1015" + kLong + ",5250.5367,N,00542.3492,E,1", ParseNothing, {}},
        {"GPGGA,101530,9000.0001,N,00542.3492,E,1", ParseNothing, {}},
        {"GPGGA,101530,5299.0000,N,00542.3492,E,1", ParseNothing, {}},
    });
}

// The limits belong to the range: 90 degrees are 54000000 units and 180 degrees 108000000, and
// 18000.0001 is the first value past it. A bad time costs just the time, and here that includes
// the long digit run, unlike in GGA. Status and mode must both allow the fix, so A followed by N
// is refused.
TEST(SentenceTypeTest, Gll) {
    CheckAll({
        {"GPGLL,5250.53675,N,00542.34925,W,101530.123,A,A", ParsePositionTime,
         {.latitude = kLat + 1, .longitude = -(kLon + 1), .timeMs = k101530_123}},
        {"GPGLL,9000.0000,S,18000.0000,E", ParsePosition, {.latitude = -54000000, .longitude = 108000000}},
        {"GPGLL,5250.5367,N,00542.3492,E,101530,V,N", ParseNothing, {}},
        // Only status A is a fix; the older form without a status is taken.
        {"GPGLL,5250.5367,N,00542.3492,E,101530,V", ParseNothing, {}},
        {"GPGLL,5250.5367,N,00542.3492,E,101530,X", ParseNothing, {}},
        {"GPGLL,5250.5367,N,00542.3492,E,101530,A,N", ParseNothing, {}},
        {"GPGLL,5250.5367,N,00542.3492,E,101530,A,D", ParsePositionTime,
         {.latitude = kLat, .longitude = kLon, .timeMs = k101530}},
        {"GPGLL,5250.5367,N,00542.3492,E,101530", ParsePositionTime,
         {.latitude = kLat, .longitude = kLon, .timeMs = k101530}},
        {"GPGLL,5250.5367,N,00542.3492,E,996061,A", ParsePosition, {.latitude = kLat, .longitude = kLon}},
        {"GPGLL,5250.5367,N,00542.3492,E," + kLong + ",A", ParsePosition, {.latitude = kLat, .longitude = kLon}},
        {"GPGLL,5250.5367,N,18000.0001,E,101530,A", ParseNothing, {}},
        {"GPGLL,5250.5367,N,00560.0000,E,101530,A", ParseNothing, {}},
    });
}

// The result is ParsePositionTime although these sentences have no time field and the time slot
// must stay empty, so the result alone does not prove a time. A variation of 7.5 needs its
// direction letter; a letter without a number does no harm.
TEST(SentenceTypeTest, Rma) {
    CheckAll({
        // Loran time differences and the course left empty.
        {"GPRMA,A,5250.53675,N,00542.3492,E,,,5.5,,7.5,W", ParsePositionTime,
         {.latitude = kLat + 1, .longitude = kLon, .speed = 5.5}},
        {"GPRMA,A,5250.5367,S,00542.3492,E,1.0,2.0,5.5,54.7,,E", ParsePositionTime,
         {.latitude = -kLat, .longitude = kLon, .course = 54.7, .speed = 5.5}},
        {"GPRMA,V,5250.5367,N,00542.3492,E,,,5.5,54.7,7.5,W", ParseNothing, {}},
        {"GPRMA,A,5260.0000,N,00542.3492,E,,,5.5,54.7,7.5,W", ParseNothing, {}},
        {"GPRMA,A,5250.5367,N,00542.3492,E,,,5.5,54.7,7.5,", ParseNothing, {}},
    });
}

// Time and date stand or fall together: a good time with 31 April, day 0 or month 13 gives
// nothing. The year may have two digits, so 20 is read as 2020. In 106130 it is the 61 minutes
// that are impossible.
TEST(SentenceTypeTest, Zda) {
    CheckAll({
        {"GPZDA,101530.123,07,04,2020,00,00", ParseTimeOnly, {.timeMs = k101530_123, .timeDay = k2020_04_07}},
        {"GPZDA,101530,29,02,20,,", ParseTimeOnly, {.timeMs = k101530, .timeDay = k2020_02_29}},
        {"GPZDA,101530,31,04,2020,00,00", ParseNothing, {}},
        {"GPZDA,101530,29,02,2021,00,00", ParseNothing, {}},
        {"GPZDA,101530,00,04,2020,00,00", ParseNothing, {}},
        {"GPZDA,101530,07,13,2020,00,00", ParseNothing, {}},
        {"GPZDA,106130,07,04,2020,00,00", ParseNothing, {}},
        {"GPZDA,1015" + kLong + ",07,04,2020,00,00", ParseNothing, {}},
    });
}

// Of the two courses the first is stored, 54.7 and not 34.4, and of the two speeds the one marked
// N, 5.5 and not 10.2. With unit letters that speed is the fifth field, without them the third. A
// form between the two is refused: a missing T or last K, a K where N belongs, or three bare
// numbers.
TEST(SentenceTypeTest, Vtg) {
    CheckAll({
        // Course empty while the vessel is still: the speed is taken.
        {"GPVTG,,T,,M,0.020,N,0.038,K,A", ParseMotion, {.speed = 0.02}},
        {"GPVTG,054.7,T,,M,,N,,K,A", ParseMotion, {.course = 54.7}},
        {"GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", ParseMotion, {.course = 54.7, .speed = 5.5}},
        // The older form without unit letters.
        {"GPVTG,054.7,034.4,005.5,010.2", ParseMotion, {.course = 54.7, .speed = 5.5}},
        {"GPVTG,,,005.5,010.2", ParseMotion, {.speed = 5.5}},
        {"GPVTG,,T,,M,,N,,K,N", ParseNothing, {}},
        {"GPVTG,054.7,T,034.4,M,005.5,N,010.2", ParseNothing, {}},
        {"GPVTG,054.7,T,034.4,M,005.5,K,010.2,K", ParseNothing, {}},
        {"GPVTG,054.7,,034.4,M,005.5,N,010.2,K", ParseNothing, {}},
        {"GPVTG,054.7,034.4,005.5", ParseNothing, {}},
        {"GPVTG,-054.7,T,,M,5.5,N,,K", ParseNothing, {}},
        {"GPVTG," + kLong + ",T,,M,5.5,N,,K", ParseNothing, {}},
    });
}

// East is added and west subtracted for both corrections: 101.5 + 2.0 - 7.5 = 96.0. The sum is
// brought back into the circle, so 355.5 + 7.5 = 363.0 becomes 3.0. A correction without its
// letter refuses the sentence, because its sign would be unknown.
TEST(SentenceTypeTest, Hdg) {
    CheckAll({
        {"HCHDG,101.5,,,,", ParseMotion, {.heading = 101.5}},
        // Deviation empty: the variation still applies.
        {"HCHDG,101.5,,,7.5,W", ParseMotion, {.heading = 94.0}},
        {"HCHDG,101.5,2.0,E,7.5,W", ParseMotion, {.heading = 96.0}},
        {"HCHDG,355.5,,,7.5,E", ParseMotion, {.heading = 3.0}},
        {"HCHDG,101.5,2.0,E", ParseMotion, {.heading = 103.5}},
        {"HCHDG,101.5,,,7.5,", ParseNothing, {}},
        {"HCHDG,101.5,2.0,,,", ParseNothing, {}},
        {"HCHDG,101.5,400.0,E,,", ParseNothing, {}},
        {"HCHDG,360.0,,,,", ParseNothing, {}},
        {"HCHDG,-5.0,,,,", ParseNothing, {}},
    });
}

// The range takes in 0 and leaves out 360, so north has a single form here. 360.0 is refused and
// not turned into 0.0.
TEST(SentenceTypeTest, Hdt) {
    CheckAll({
        {"HEHDT,123.25,T", ParseMotion, {.heading = 123.25}},
        {"HEHDT,0.0,T", ParseMotion, {.heading = 0.0}},
        // A heading that updates nothing is not parsed.
        {"HEHDT,-5.0,T", ParseNothing, {}},
        {"HEHDT,360.0,T", ParseNothing, {}},
        {"HEHDT,,T", ParseNothing, {}},
        {"HEHDT," + kLong + ",T", ParseNothing, {}},
    });
}

TEST(SentenceTypeTest, Osd) {
    CheckAll({
        // Set and drift left empty.
        {"RAOSD,35.5,A,54.7,P,10.0,P,,,N", ParseMotion, {.course = 54.7, .speed = 10.0, .heading = 35.5}},
        {"RAOSD,35.5,A,,,,,,,N", ParseMotion, {.heading = 35.5}},
        {"RAOSD,35.5,V,,,10.0,P,,,N", ParseMotion, {.speed = 10.0}},
        {"RAOSD,35.5,V,,,,,,,N", ParseNothing, {}},
        {"RAOSD,361.0,A,54.7,P,10.0,P,0.0,0.0,N", ParseNothing, {}},
        {"RAOSD,35.5,A,-54.7,P,10.0,P,0.0,0.0,N", ParseNothing, {}},
    });
}

// The offset is checked but not added: 12.3 with an offset of 0.5 stays 12.3. Its field has to be
// there, though it may be empty, so "12.3,," is taken and a bare "12.3" is not.
TEST(SentenceTypeTest, Dpt) {
    CheckAll({
        // No offset given.
        {"SDDPT,12.3,,", ParseDepthAltitude, {.depth = 12.3}},
        {"SDDPT,12.3,0.5,100.0", ParseDepthAltitude, {.depth = 12.3}},
        {"SDDPT,12.3", ParseNothing, {}},
        {"SDDPT,,0.5", ParseNothing, {}},
        {"SDDPT,-1.0,0.5", ParseNothing, {}},
        {"SDDPT,12.3,x", ParseNothing, {}},
    });
}

// The metres go to the altitude slot and the depth slot must stay empty, unlike DPT. Feet and
// fathoms are not converted in their place: 41.0 feet without metres give nothing.
TEST(SentenceTypeTest, Dbt) {
    CheckAll({
        // Only the metres given.
        {"SDDBT,,f,12.5,M,,F", ParseDepthAltitude, {.altitude = 12.5}},
        {"SDDBT,41.0,f,12.5,M,6.8,F", ParseDepthAltitude, {.altitude = 12.5}},
        {"SDDBT,41.0,f,,M,6.8,F", ParseNothing, {}},
        {"SDDBT,41.0,f,-12.5,M,6.8,F", ParseNothing, {}},
    });
}

TEST(SentenceTypeTest, Qvc) {
    CheckAll({
        // 52.0000025° is 31200001.5 units: half away from zero.
        {"QVQVC,101530.123,07,04,2020,A,52.0000025,-5.0000025,35.0,,,,,,,,,,9.5", ParsePositionTime,
         {.latitude = 31200002, .longitude = -3000002, .timeMs = k101530_123, .timeDay = k2020_04_07,
          .heading = 35.0, .waterTemperature = 9.5}},
        // Impossible groups are left out, the rest is taken.
        {"QVQVC,996061,31,04,2020,A,91.0,-5.0,400.0,,,,,,,,,,9.5", ParsePositionTime, {.waterTemperature = 9.5}},
        {"QVQVC,1015" + kLong + ",,,,,,,-1.0", ParseNothing, {}},
    });
}

// Grid coordinates are kept as the doubles written, without the scaling and rounding of latitudes.
// GXY takes 2143210.25 and refuses 2147000.0, so its limit lies between them; GGU takes
// 6543210.25, so that limit is not shared.
TEST(SentenceTypeTest, GridPositions) {
    CheckAll({
        {"GPGGU,512345.5,E,6543210.25,N,101530.123", ParsePositionTime,
         {.gridX = 512345.5, .gridY = 6543210.25, .timeMs = k101530_123}},
        // Without a time, or with an impossible one, no time is given.
        {"GPGGU,512345.5,E,6543210.25,N", ParsePosition, {.gridX = 512345.5, .gridY = 6543210.25}},
        {"GPGXY,512345.5,E,2143210.25,N,996061", ParsePosition, {.gridX = 512345.5, .gridY = 2143210.25}},
        {"GPGXY,512345.5,E,2147000.0,N,101530", ParseNothing, {}},
    });
}

// The third number of POSITI counts upwards, so -12.5 is stored as a depth of 12.5, and the result
// stays ParsePosition. DEPIN_ gives its depth with the sign as written. Its time is not stored,
// yet an impossible one refuses the sentence.
TEST(SentenceTypeTest, InertialPositionAndDepth) {
    CheckAll({
        {"PIXSE,POSITI,52.0000025,-5.0000025,-12.5", ParsePosition,
         {.latitude = 31200002, .longitude = -3000002, .depth = 12.5}},
        {"PIXSE,POSITI,91.0,-5.0,-12.5", ParseNothing, {}},
        {"PIXSE,POSITI,52.0,180.5,-12.5", ParseNothing, {}},
        {"PIXSE,DEPIN_,12.5,101530.123", ParseDepthAltitude, {.depth = 12.5}},
        {"PIXSE,DEPIN_,12.5,996061", ParseNothing, {}},
    });
}

// The form with PIXSE in front and the bare one are read alike. Digits past the millisecond are
// cut: 235959.9999 gives 86399999, where rounding would give 86400000, the first millisecond of
// the next day.
TEST(SentenceTypeTest, TimeSentences) {
    CheckAll({
        {"TIME__,101530.123", ParseTimeOnly, {.timeMs = k101530_123}},
        {"PIXSE,TIME__,101530.999", ParseTimeOnly, {.timeMs = k101530 + 999}},
        {"PIXSE,TIME__,235959.9999", ParseTimeOnly, {.timeMs = 86399999}},
        {"TIME__,996061", ParseNothing, {}},
        {"TIME__,1015" + kLong, ParseNothing, {}},
        {"TIME__,1015-5", ParseNothing, {}},
    });
}

}  // namespace
