/*
 * Feeds hand-built sonar messages to a navigation record and checks both ends of the path: which
 * slots a message fills and with what values, and which fields of a ping header those slots then
 * set. A case builds a payload or sentence, has the record decode it, and reads the value block,
 * slot status or valid mask; the stamping cases go on to pass a header from Ping to
 * StampSonarData. The order of calls matters, because the record carries the container time,
 * protocol version, last NMEA text time and slot values over from one message to the next.
 */
#include "core/SonarDataHeader.h"
#include "navigation/NavigationRecord.h"
#include "navigation/tests/SentenceTestSupport.h"
#include "recording/clock/ClockKeeping.h"

#include <gtest/gtest.h>

using namespace nerivade;
using navtest::Message;
using navtest::Payload;
using navtest::WithChecksum;

namespace {

// Base time in seconds since 1970 for receipts and pings; the cases add small offsets to it to
// test ages and limits.
constexpr std::int32_t T = 1700000000;

std::uint32_t Valid(const NavigationRecord& r) { return r.Values(0)->ValidMask(); }

TEST(SensorMessageTest, EachTypeNeedsItsSizeAndFlags) {
    struct Case {
        const char* name;
        std::uint16_t type;
        Payload payload;
        ParseResult result;
        // Expected valid mask with one bit per slot, compared as a whole, so a slot filled by
        // mistake fails the case as well.
        std::uint32_t slots;
    };
    // Neighbouring rows differ in the one condition under test: 0x300 against 0x340 shows that
    // type 2020 needs bit 0x40, 72 against 76 bytes and 31 against 32 bytes show the least size
    // accepted.
    const Case cases[] = {
        {"2020 without 0x40", 2020, Payload(44).Time(T, 0).U32(36, 0x300).U16(34, 9000), ParseNothing, 0},
        {"2020 all", 2020,
         Payload(44).Time(T, 0).I16(24, 16384).I16(26, -8192).I16(32, 250).U16(34, 9000).U32(36, 0x340),
         ParseSensor, (1u << SlotAttitude) | (1u << SlotHeave) | (1u << SlotHeading)},
        {"2060 of 72 bytes", 2060, Payload(72).Time(T, 0).U8(24, 0x31), ParseNothing, 0},
        {"2060", 2060, Payload(76).Time(T, 0).I32(12, 14700).U8(24, 0x31).I32(32, 1500000).I32(36, 20500),
         ParseSensor, (1u << SlotPressure) | (1u << SlotSoundSpeed) | (1u << SlotDepth)},
        {"2060 without flags", 2060, Payload(76).Time(T, 0), ParseNothing, 0},
        {"2070", 2070, Payload(44).Time(T, 0).U8(12, 1).I32(16, 12345), ParseSensor, 1u << SlotAltitude},
        {"2100 not valid", 2100, Payload(32).Time(T, 0).F32(12, 150.0f), ParseNothing, 0},
        {"2100", 2100, Payload(32).Time(T, 0).F32(12, 150.0f).U16(20, 1), ParseSensor, 1u << SlotCableOut},
        {"2101", 2101, Payload(20).Time(T, 0).F32(12, 12.5f).U16(16, 1), ParseSensor, 1u << SlotKP},
        {"8060", 8060, Payload(14).F32(0, 99.5f).U16(8, 1), ParseSensor, 1u << SlotCableOut},
        {"3001 short", 3001, Payload(31).Time(T, 0).U8(8, 0x0F), ParseNothing, 0},
        {"3001", 3001, Payload(32).Time(T, 0).U8(8, 0x0F).F32(12, 45.0f).F32(20, 1.0f).F32(24, 2.0f), ParseSensor,
         (1u << SlotHeading) | (1u << SlotHeave) | (1u << SlotAttitude)},
        {"3002", 3002, Payload(36).Time(T, 0).U8(8, 0x33).F32(12, 20.0f).F32(28, 1490.0f).F32(32, 14.0f), ParseSensor,
         (1u << SlotPressure) | (1u << SlotWaterTemperature) | (1u << SlotSoundSpeed) | (1u << SlotDepth)},
        {"3003", 3003, Payload(24).Time(T, 0).U8(8, 0x07).F32(12, 8.0f).F32(16, 4.5f).F32(20, 90.0f), ParseSensor,
         (1u << SlotAltitude) | (1u << SlotSpeed) | (1u << SlotHeading)},
        {"3004", 3004, Payload(56).Time(T, 0).U16(8, 0x18).F64(28, 59.5).F64(36, -10.25), ParseSensor,
         1u << SlotPosition},
        {"unknown type", 2999, Payload(64).Time(T, 0), ParseNothing, 0},
    };
    for (const auto& c : cases) {
        // A new record for each row keeps slots filled by an earlier message out of the mask.
        NavigationRecord r;
        auto m = Message(c.type, c.payload, 1);
        EXPECT_EQ(r.DecodeSensorMessage(m.get()), c.result) << c.name;
        EXPECT_EQ(Valid(r), c.slots) << c.name;
    }
    NavigationRecord r;
    EXPECT_EQ(r.DecodeSensorMessage(nullptr), ParseNothing);
}

TEST(SensorMessageTest, ValuesAndScales) {
    NavigationRecord r;
    r.DecodeSensorMessage(Message(2020, Payload(44).Time(T, 10).I16(24, 16384).I16(26, -8192).I16(32, 250)
                                            .U16(34, 9000).U32(36, 0x340)).get());
    const NavigationValueBlock& v = *r.ValueBlock(0);
    // Angles are stored as 180/32768 degree per count, so 16384 gives 90 and -8192 gives -45.
    // Heave 250 is in thousandths and heading 9000 in hundredths.
    EXPECT_DOUBLE_EQ(v.pitch, 90.0);
    EXPECT_DOUBLE_EQ(v.roll, -45.0);
    EXPECT_DOUBLE_EQ(v.heave, 0.25);
    EXPECT_DOUBLE_EQ(v.heading, 90.0);
    EXPECT_EQ(v.attitudeMillisecond, 10);

    // A fresh value of a lower kind does not displace it.
    r.DecodeSensorMessage(
        Message(3001, Payload(32).Time(T + 1, 999999999).U8(8, 0x0C).F32(20, 1.0f).F32(24, 2.0f)).get());
    EXPECT_DOUBLE_EQ(r.ValueBlock(0)->pitch, 90.0);

    // Outside processors: nanoseconds to milliseconds, truncated; source 4.
    NavigationRecord outside;
    outside.DecodeSensorMessage(
        Message(3001, Payload(32).Time(T + 1, 999999999).U8(8, 0x0C).F32(20, 1.0f).F32(24, 2.0f)).get());
    // 999999999 ns is 999.999999 ms; rounding would give 1000, which no longer fits in a second.
    EXPECT_EQ(outside.ValueBlock(0)->attitudeMillisecond, 999);
    EXPECT_EQ(outside.SlotStatus(0, SlotAttitude)->last.source, NavigationSourceSensor);

    NavigationRecord grid;
    grid.DecodeSensorMessage(Message(3004, Payload(56).Time(T, 0).U16(8, 0x06).F64(12, 1.5).F64(20, 2.5)).get());
    // Flags 0x06 select the two grid coordinates instead of latitude and longitude. They arrive as
    // 1.5 and 2.5 and are stored a thousand times larger, with coordinate unit 1.
    EXPECT_DOUBLE_EQ(grid.ValueBlock(0)->gridX, 1500.0);
    EXPECT_EQ(grid.ValueBlock(0)->coordUnits, 1);
}

TEST(SensorMessageTest, NmeaTextMessages) {
    NavigationRecord r;
    const std::string line = WithChecksum("GPGGA,123519,5930.5000,N,01015.5000,W", "\n");
    EXPECT_EQ(r.DecodeSensorMessage(navtest::NmeaText(line, T, 125, 3).get()), ParsePosition);
    EXPECT_EQ(r.SlotStatus(0, SlotPosition)->last.channel, 3);
    EXPECT_EQ(r.SlotStatus(0, SlotPosition)->last.source, NavigationSourceLocalSerial);
    EXPECT_EQ(r.SensorBlock().gga.receipt, T);
    EXPECT_EQ(r.LastNmeaTextTime().seconds, T);

    // No time in the message: the current time is used.
    const TimeValue before = ClockNow();
    r.DecodeSensorMessage(navtest::NmeaText(WithChecksum("HEHDT,10.0,T"), 0, 0, 3).get());
    const TimeValue after = ClockNow();
    EXPECT_GE(r.SensorBlock().hdt.receipt, before.seconds);
    EXPECT_LE(r.SensorBlock().hdt.receipt, after.seconds);

    // Texts below 5 or above 198 characters are dropped without a history entry.
    const std::uint32_t count = r.HistoryCount();
    EXPECT_EQ(r.DecodeSensorMessage(navtest::NmeaText("$ABC", T, 0, 3).get()), ParseNothing);
    // The dollar sign counts: this text has 199 characters and is dropped, while the one with 197
    // letters below has exactly 198 and enters the history.
    EXPECT_EQ(r.DecodeSensorMessage(navtest::NmeaText("$" + std::string(198, 'A'), T, 0, 3).get()), ParseNothing);
    EXPECT_EQ(r.HistoryCount(), count);
    r.DecodeSensorMessage(navtest::NmeaText("$" + std::string(197, 'A'), T, 0, 3).get());
    EXPECT_EQ(r.HistoryCount(), count + 1);

    // A payload count larger than the block is cut to what the block holds.
    auto m = navtest::NmeaText(WithChecksum("HEHDT,20.0,T"), T + 1, 0, 3);
    auto header = SonarMessageGetHeader(m.get());
    // Only the header is changed; the block still has the size it was created with, so a decoder
    // that believed the count would read past its end.
    header.payloadBytes = 100000;
    SonarMessageSetHeader(m.get(), header);
    EXPECT_EQ(r.DecodeSensorMessage(m.get()), ParseMotion);
}

TEST(SensorMessageTest, ContainerTimeAppliesToTheNextMessageOnly) {
    NavigationRecord r;
    const auto attitude = [](std::int32_t seconds) {
        // Flag 0x40 alone is enough to fill the attitude slot, even with all angles zero, so the
        // cases below can look at the slot's time only.
        return Message(2020, Payload(44).Time(seconds, 0).U32(36, 0x40));
    };
    // The container time T replaces the attitude message's own T + 10 and brings its 500 ms along.
    // It is used up by that message, so the next one keeps T + 11.
    r.DecodeSensorMessage(Message(2111, Payload(12).Time(T, 500)).get());
    r.DecodeSensorMessage(attitude(T + 10).get());
    EXPECT_EQ(r.SlotStatus(0, SlotAttitude)->time, T);
    EXPECT_EQ(r.ValueBlock(0)->attitudeMillisecond, 500);
    r.DecodeSensorMessage(attitude(T + 11).get());
    EXPECT_EQ(r.SlotStatus(0, SlotAttitude)->time, T + 11);
    // A container time close to the message's own time leaves the own time.
    r.DecodeSensorMessage(Message(2111, Payload(12).Time(T + 20, 0)).get());
    // Here the two times are 2 seconds apart, against 10 seconds in the first case, and the
    // message keeps its own.
    r.DecodeSensorMessage(attitude(T + 22).get());
    EXPECT_EQ(r.SlotStatus(0, SlotAttitude)->time, T + 22);
    // The cable message from another source takes the time of the last NMEA text.
    r.DecodeSensorMessage(navtest::NmeaText(WithChecksum("HEHDT,10.0,T"), T + 30, 0, 3).get());
    r.DecodeSensorMessage(Message(8060, Payload(14).F32(0, 12.0f).U16(8, 1), 7).get());
    EXPECT_EQ(r.SlotStatus(0, SlotCableOut)->time, T + 30);
    EXPECT_EQ(r.SlotStatus(0, SlotCableOut)->last.source, NavigationSourceLocalSerial);
}

// ---- stamping ----

SonarDataHeader Ping(std::int32_t time) {
    SonarDataHeader h;
    h.TimeSince1970 = time;
    // Heave is stamped as a number of samples, so the header needs an interval; 20000 ns means
    // 50000 samples per second.
    h.SampleIntervalInNS = 20000;
    return h;
}

TEST(StampingTest, PositionDateAndTime) {
    struct Case {
        std::string sentence;
        std::int16_t day, year;
    };
    // The day is the day of the year: 1 March is 31 + 29 + 1 = 61 in the leap year 2024 and 60 in
    // 2023. GGA carries no date, so day and year stay 0.
    const Case cases[] = {
        {WithChecksum("GPRMC,123519,A,5930.5000,N,01015.5000,W,5.5,54.7,010324"), 61, 2024},
        {WithChecksum("GPRMC,123519,A,5930.5000,N,01015.5000,W,5.5,54.7,010323"), 60, 2023},
        {WithChecksum("GPGGA,123519,5930.5000,N,01015.5000,W"), 0, 0},
    };
    for (const auto& c : cases) {
        NavigationRecord r;
        UpdateContext ctx;
        ctx.channel = 1;
        r.ParseNmeaSentence(ctx, c.sentence, T, 250);
        SonarDataHeader h = Ping(T);
        r.StampSonarData(h, 1, 0, 0);
        // Group coordinates count ten-thousandths of a minute: 59 degrees 30.5 minutes is 3570.5
        // minutes, thus 35705000. West is negative, so 10 degrees 15.5 minutes gives -6155000.
        EXPECT_EQ(h.GroupCoordY, 35705000) << c.sentence;
        EXPECT_EQ(h.GroupCoordX, -6155000);
        // Source coordinates hold the same position in arc seconds: 3570.5 × 60 = 214230 and
        // -615.5 × 60 = -36930.
        EXPECT_EQ(h.SourceCoordY, 214230);
        EXPECT_EQ(h.SourceCoordX, -36930);
        EXPECT_EQ(h.CoordUnits, 2);
        EXPECT_EQ(h.NMEAHour, 12);
        EXPECT_EQ(h.NMEAMinute, 35);
        EXPECT_EQ(h.NMEASecond, 19);
        EXPECT_EQ(h.NMEADay, c.day);
        EXPECT_EQ(h.NMEAYear, c.year);
        EXPECT_EQ(h.NavFixMilliseconds, 250);
        EXPECT_TRUE(h.ValidityFlags & 1);
    }
}

TEST(SensorMessageTest, OutsideNumbersOfAnySizeKeepTheirArithmeticDefined) {
    // A sub-second part of 2147483647 ms from the sonar carries into the days
    // of the receipt time (the sum of the time update would overflow 32 bits).
    NavigationRecord r;
    const std::string zda = WithChecksum("GPZDA,101530.50,07,04,2020,,");
    ASSERT_EQ(r.DecodeSensorMessage(navtest::NmeaText(zda, T, 0x7FFFFFFFu, 3).get()), ParseTimeOnly);
    const NavigationValueBlock& v = *r.ValueBlock(0);
    EXPECT_EQ(v.timeMilliseconds, (10 * 3600 + 15 * 60 + 30) * 1000 + 500);
    EXPECT_EQ(v.receiptDay, 19700);                // (T × 1000 + 2147483647) ms
    // The sum is 1702147483647 ms; 19700 whole days of 86400000 ms take 1702080000000 of it and
    // leave 67483647.
    EXPECT_EQ(v.receiptMilliseconds, 67483647);

    // A heave that saturates to the most negative sample count is negated wide.
    NavigationRecord heave;
    heave.DecodeSensorMessage(Message(3001, Payload(32).Time(T, 0).U8(8, 0x02).F32(16, -3e38f)).get());
    SonarDataHeader h = Ping(T);
    h.SampleIntervalInNS = 1;
    heave.StampSonarData(h, 0, 0, 0);
    // Negating INT32_MIN in 32 bits would overflow. In 64 bits it gives 2147483648, whose low 16
    // bits are 0, so the field ends as 0.
    EXPECT_EQ(h.HeaveCompensationSamples, static_cast<std::uint16_t>(-(std::int64_t{INT32_MIN})));
}

TEST(StampingTest, TheSonarsOwnValuesWinExceptOldHeadingAndPressure) {
    NavigationRecord r;
    UpdateContext ctx;
    r.ParseNmeaSentence(ctx, WithChecksum("HEHDT,123.45,T"), T, 0);

    // The ping brings its own heading of 45.00 degrees with the valid bit set, while the record
    // holds 123.45 from the sentence; the result shows which one won.
    SonarDataHeader own = Ping(T);
    own.ValidityFlags = 1u << SlotHeading;
    own.Heading100Degrees = 4500;
    // The record remembers the protocol version of the type 80 message, so this call has to come
    // before the stamping it is meant to affect.
    r.DecodeSensorMessage(Message(80, Payload(240)).get());  // protocol version 13
    r.StampSonarData(own, 1, 0, 0);
    EXPECT_EQ(own.Heading100Degrees, 4500);

    auto old = Message(80, Payload(240));
    auto header = SonarMessageGetHeader(old.get());
    header.protocolVersion = 8;
    SonarMessageSetHeader(old.get(), header);
    r.DecodeSensorMessage(old.get());
    SonarDataHeader eight = own;
    r.StampSonarData(eight, 1, 0, 0);
    // With protocol version 8 the ping's own heading no longer wins, and the record's 123.45
    // degrees is stamped as 12345 hundredths.
    EXPECT_EQ(eight.Heading100Degrees, 12345);
    // With no heading valid the old header's heading is zeroed, and so is its pressure.
    SonarDataHeader late = own;
    // At 11 seconds the HDT value is one second past the age limit, so the record has no heading
    // to offer. The valid bit copied from the earlier header must be cleared too.
    late.TimeSince1970 = T + 11;
    late.PressurePSI1000 = 777;
    r.StampSonarData(late, 1, 0, 0);
    EXPECT_EQ(late.Heading100Degrees, 0);
    EXPECT_EQ(late.PressurePSI1000, 0);
    EXPECT_FALSE(late.ValidityFlags & (1u << SlotHeading));
}

TEST(StampingTest, StaleAndFutureValuesAreNotStamped) {
    struct Case {
        std::int32_t pingTime;
        bool stamped;
    };
    // The limits are inclusive: a value may be up to 10 seconds older than the ping or up to 5
    // seconds newer. A ping time of 0 puts the value far in the future.
    for (const Case c : {Case {T + 10, true}, Case {T + 11, false}, Case {T - 5, true}, Case {T - 6, false},
                         Case {0, false}}) {
        NavigationRecord r;
        UpdateContext ctx;
        r.ParseNmeaSentence(ctx, WithChecksum("SDDPT,45.2,0.5"), T, 0);
        SonarDataHeader h = Ping(c.pingTime);
        r.StampSonarData(h, 1, 0, 0);
        EXPECT_EQ(h.DepthmM, c.stamped ? 45200 : 0) << c.pingTime;
        EXPECT_EQ((h.ValidityFlags >> SlotDepth) & 1, c.stamped ? 1 : 0) << c.pingTime;
    }
}

TEST(StampingTest, FieldScalesAndLimits) {
    NavigationRecord r;
    auto feed = [&](const std::string& body, int t = T) {
        UpdateContext ctx;
        r.ParseNmeaSentence(ctx, WithChecksum(body), t, 40);
    };
    feed("GPVTG,054.77,T,,M,005.53,N,,K");
    feed("PIXSE,ATITUD,-2.5,1.5");
    feed("SDDBT,32.8,f,10.0,M,5.5,F");
    feed("YXMTW,11.5,C");
    r.DecodeSensorMessage(Message(2100, Payload(32).Time(T, 0).F32(12, 6551.0f).U16(20, 1)).get());
    r.DecodeSensorMessage(Message(2101, Payload(20).Time(T, 0).F32(12, 3.25f).U16(16, 1)).get());
    r.DecodeSensorMessage(Message(3001, Payload(32).Time(T, 0).U8(8, 0x02).F32(16, 0.75f)).get());
    SonarDataHeader h = Ping(T);
    // Both words start with bits set to show that only part of each is replaced. Course 54.77 puts
    // 77 in the high byte of LSB1 and keeps 0x12; speed 5.53 is 55 tenths, and the remaining 3
    // replaces only the low four bits of LSB2.
    h.LSB1 = 0xFF12;
    h.LSB2 = 0x00F9;
    r.StampSonarData(h, 1, 0, 0);
    EXPECT_EQ(h.NMEACourse, 54);
    EXPECT_EQ(h.LSB1, (77 << 8) | 0x12);
    EXPECT_EQ(h.NMEASpeed, 55);
    EXPECT_EQ(h.LSB2, 0x00F3);
    EXPECT_EQ(h.Pitch, static_cast<std::int16_t>(1.5 * 32767 / 180 + 0.5));
    // The cast cuts towards zero after 0.5 is added, so negative angles do not mirror positive
    // ones: pitch 1.5 gives 273, roll -2.5 gives -455.1 + 0.5 and thus -454. The sentence names
    // roll first.
    EXPECT_EQ(h.Roll, static_cast<std::int16_t>(-2.5 * 32767 / 180 + 0.5));
    EXPECT_EQ(h.AttitudeMilliseconds, 40);
    EXPECT_EQ(h.Altitude, 10000);
    EXPECT_EQ(h.WaterTemperature, 115);
    EXPECT_EQ(h.CableOut, 0);  // beyond 6550 m
    EXPECT_FALSE(h.ValidityFlags & (1u << SlotCableOut));
    EXPECT_FLOAT_EQ(h.KP, 3.25f);
    // Heave in samples: 1e9 / 20000 ns = 50000 samples/s; 0.75 m / 750 m/s.
    EXPECT_EQ(static_cast<std::int16_t>(h.HeaveCompensationSamples), -50);
}

TEST(StampingTest, AnEventIsStampedOncePerChannel) {
    NavigationRecord r;
    UpdateContext ctx;
    // The event raises the mark by one, from 0x2FFFF to 0x30000. That needs more than 16 bits, so
    // the upper part, 3, is stamped in the top four bits of MSB1.
    r.SetMarkNumber(0x2FFFF);
    r.ParseNmeaSentence(ctx, WithChecksum("GPEVT,A,pipeline"), T, 0);
    for (int channel : {0, 1}) {
        SonarDataHeader first = Ping(T);
        r.StampSonarData(first, 1, channel, 0);
        EXPECT_EQ(first.MarkNumber, 0) << channel;  // 0x30000: low 16 bits
        EXPECT_EQ(first.MSB1 >> 12, 3) << channel;
        // Annotation words hold two characters each, the first in the low byte.
        EXPECT_EQ(first.AnnotationWord[0], 'p' | ('i' << 8)) << channel;
        EXPECT_TRUE(first.ValidityFlags & (1u << SlotEvent));
        // The same event must not appear on the next ping of this channel, yet the other channel
        // still gets it on its own first ping.
        SonarDataHeader second = Ping(T + 1);
        r.StampSonarData(second, 1, channel, 0);
        EXPECT_EQ(second.AnnotationWord[0], 0) << channel;
        EXPECT_FALSE(second.ValidityFlags & (1u << SlotEvent));
    }
}

TEST(StampingTest, ManualAndOffSlots) {
    NavigationRecord r;
    // A manual slot supplies its configured 33.5 m, stamped as 33500 mm, without any sentence
    // having arrived.
    r.ConfigureSlot(SlotDepth, SlotModeManual, -1, 0, 33.5, 0);
    r.ConfigureSlot(SlotHeading, SlotModeOff, -1, 0, 0, 0);
    UpdateContext ctx;
    r.ParseNmeaSentence(ctx, WithChecksum("HEHDT,123.45,T"), T, 0);
    SonarDataHeader h = Ping(T);
    h.Heading100Degrees = 999;
    r.StampSonarData(h, 1, 0, 0);
    EXPECT_EQ(h.DepthmM, 33500);
    EXPECT_TRUE(h.ValidityFlags & (1u << SlotDepth));
    // With the slot off, the HDT sentence is not stamped and the header's own 999 stays as it was.
    EXPECT_EQ(h.Heading100Degrees, 999);
    // A slot bound to one kind takes only that kind.
    NavigationRecord bound;
    bound.ConfigureSlot(SlotHeading, KindHDG, -1, 0, 0, 0);
    bound.ParseNmeaSentence(ctx, WithChecksum("HEHDT,123.45,T"), T, 0);
    EXPECT_FALSE(bound.Values(0)->ValidMask() & (1u << SlotHeading));
    bound.ParseNmeaSentence(ctx, WithChecksum("HCHDG,10.0,,,,"), T, 0);
    EXPECT_DOUBLE_EQ(bound.ValueBlock(0)->heading, 10.0);
}

}  // namespace
