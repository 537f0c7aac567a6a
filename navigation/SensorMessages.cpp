// NavigationRecord: decoding of the sonar's and outside processors' sensor
// messages. Each message type has its minimum payload and its decoder; a
// payload below the minimum, or without its validity flags, changes nothing.

#include "navigation/NavigationRecord.h"

#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "recording/clock/ClockKeeping.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <span>

namespace nerivade {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The sonar data and container time types have no row in kFormats: DecodeMessage and
// DecodeSensorMessage test for them directly. Types 3002 and 3003 stand in the table as plain
// numbers.
constexpr std::uint16_t kTypeSonarData = 80;
constexpr std::uint16_t kTypeNmeaText = 2002;
constexpr std::uint16_t kTypeAttitude = 2020;
constexpr std::uint16_t kTypePressure = 2060;
constexpr std::uint16_t kTypeAltimeter = 2070;
constexpr std::uint16_t kTypeSituation = 2090;
constexpr std::uint16_t kTypeSituation2 = 2091;
constexpr std::uint16_t kTypeCableCounter = 2100;
constexpr std::uint16_t kTypeKP = 2101;
constexpr std::uint16_t kTypeContainerTime = 2111;
constexpr std::uint16_t kTypeSensor3001 = 3001;
constexpr std::uint16_t kTypeSensor3004 = 3004;
constexpr std::uint16_t kTypeCableOther = 8060;

// Joins two little-endian 32-bit words, the low one first, and reinterprets the 64 bits as a
// double. The read spans at to at + 7, which the minimum payload in kFormats has to cover.
double LeReadDouble(Bytes b, std::size_t at) {
    const std::uint64_t v = static_cast<std::uint64_t>(LeRead32(b, at)) |
                            (static_cast<std::uint64_t>(LeRead32(b, at + 4)) << 32);
    return std::bit_cast<double>(v);
}

// Corrects by one turn at most, so the input must lie from -360 to below 720. A bearing of -180 to
// 180 plus a heading of 0 to 360 stays inside that: -90 + 30 = -60 gives 300, and 180 + 350 = 530
// gives 170.
double Wrap360(double course) {
    if (course < 0) course += 360;
    else if (course >= 360) course -= 360;
    return course;
}

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// Holds references and a view of the payload, not copies, so it is valid only during the decoder
// call it is built for.
struct MessageInput {
    NavigationRecord& record;
    const SonarMessageHeader& header;
    Bytes payload;
};

// Context and time of a message whose payload starts with seconds,
// milliseconds and the source byte.
struct Timing {
    UpdateContext context;
    NavigationRecord::TimeStamp time;
};

// Reads bytes 0 to 8, so the payload needs at least nine. The message's own time passes through
// SelectTime, so the container time or the clock may replace it, and the context carries the same
// chosen time that the update calls receive.
Timing StandardTiming(const MessageInput& in, int kind) {
    Timing t;
    const NavigationRecord::TimeStamp own {LeReadI32(in.payload, 0), static_cast<std::int32_t>(LeRead32(in.payload, 4))};
    t.time = in.record.SelectTime(own);
    t.context.kind = kind;
    t.context.source = in.payload[8];
    t.context.channel = in.header.channel;
    t.context.timeSeconds = t.time.seconds;
    t.context.timeSub = t.time.milliseconds;
    return t;
}

// Outside processors: seconds, nanoseconds, source 4.
Timing SensorTiming(const MessageInput& in, int kind) {
    Timing t;
    t.time.seconds = LeReadI32(in.payload, 0);
    // Nanoseconds are cut to whole milliseconds: 250999999 gives 250. Unlike StandardTiming, this
    // time does not go through SelectTime, so neither a container time nor the clock replaces it,
    // even when the seconds are 0.
    t.time.milliseconds = static_cast<std::int32_t>(LeRead32(in.payload, 4) / 1000000u);
    t.context.kind = kind;
    t.context.source = NavigationSourceSensor;
    t.context.channel = in.header.channel;
    t.context.timeSeconds = t.time.seconds;
    t.context.timeSub = t.time.milliseconds;
    return t;
}

ParseResult DecodeNmeaText(const MessageInput& in) {
    NavigationRecord& r = in.record;
    const Timing t = StandardTiming(in, KindNone);
    // The text counts its terminating NUL; 5 to 198 characters are taken.
    const std::size_t length = in.payload.size() - 12;
    // The length includes the terminator, so 6 is the shortest accepted and 199 the longest. The
    // subtraction above cannot wrap because kFormats demands 12 bytes.
    if (length <= 5 || length >= 200) return ParseNothing;
    char text[200];
    std::size_t n = 0;
    // Stops at the first NUL, or before the last counted byte, which is dropped whatever it holds.
    // n therefore reaches 198 at most and the terminator still fits in text. An early NUL can make
    // the sentence shorter than the length test suggests.
    for (; n < length - 1 && in.payload[12 + n] != 0; ++n) text[n] = static_cast<char>(in.payload[12 + n]);
    text[n] = 0;
    UpdateContext context = t.context;
    return r.ParseNmeaSentence(context, std::string_view(text, n), t.time.seconds, t.time.milliseconds);
}

ParseResult DecodeAttitude(const MessageInput& in) {
    const std::uint32_t flags = LeRead32(in.payload, 36);
    // This bit covers pitch and roll and gates the whole message: without it, heave and heading
    // are ignored too, even when their own bits are set.
    if (!(flags & 0x40)) return ParseNothing;
    NavigationRecord& r = in.record;
    auto& a = r.Sensors().attitude2020;
    a.flags = flags;
    // The factor is 180 / 32768, so the signed 16-bit range spans -180 to just below 180: a raw
    // 16384 gives 90. Here and in the other decoders the update calls receive only context and
    // time, not the value, so the field must be stored in Sensors() first.
    a.pitch = LeReadI16(in.payload, 24) * 0.0054931640625;
    a.roll = LeReadI16(in.payload, 26) * 0.0054931640625;
    const Timing t = StandardTiming(in, KindAttitude2020);
    r.UpdateAttitude(t.context, t.time.seconds, t.time.milliseconds);
    if (flags & 0x100) {
        a.heave = LeReadI16(in.payload, 32) / 1000.0;
        r.UpdateHeave(t.context, t.time.seconds);
    }
    if (flags & 0x200) {
        // Read unsigned, in hundredths: 35999 gives 359.99. A signed read would turn headings
        // above 327.67 negative.
        a.heading = LeRead16(in.payload, 34) / 100.0;
        r.UpdateHeading(t.context, t.time.seconds);
    }
    return ParseSensor;
}

ParseResult DecodePressure(const MessageInput& in) {
    const std::uint8_t flags = in.payload[24];
    // One of the three bits is enough to accept the message. Each quantity is then stored and
    // passed on only under its own bit, so a field without its bit keeps the value of an earlier
    // message.
    if (!(flags & (0x01 | 0x10 | 0x20))) return ParseNothing;
    NavigationRecord& r = in.record;
    auto& p = r.Sensors().pressure2060;
    p.flags = flags;
    const Timing t = StandardTiming(in, KindPressure2060);
    if (flags & 0x01) {
        // Pressure, depth and sound speed arrive as signed integers in thousandths: 12345 becomes
        // 12.345.
        p.pressure = LeReadI32(in.payload, 12) / 1000.0;
        r.UpdatePressure(t.context, t.time.seconds);
    }
    if (flags & 0x20) {
        p.depth = LeReadI32(in.payload, 36) / 1000.0;
        r.UpdateDepth(t.context, t.time.seconds);
    }
    if (flags & 0x10) {
        p.soundSpeed = LeReadI32(in.payload, 32) / 1000.0;
        r.UpdateSoundSpeed(t.context, t.time.seconds);
    }
    return ParseSensor;
}

ParseResult DecodeAltimeter(const MessageInput& in) {
    const std::uint8_t flags = in.payload[12];
    if (!(flags & 0x01)) return ParseNothing;
    NavigationRecord& r = in.record;
    // Replaces the whole sub-record at once, with the altitude scaled from thousandths: 1500 gives
    // 1.5.
    r.Sensors().altimeter2070 = {LeReadI32(in.payload, 16) / 1000.0, flags};
    const Timing t = StandardTiming(in, KindAltimeter2070);
    r.UpdateAltitude(t.context, t.time.seconds);
    return ParseSensor;
}

ParseResult DecodeCableCounter(const MessageInput& in) {
    // Offset 20 holds the validity of the cable length and offset 22 that of the speed. Without a
    // valid length the speed is ignored as well.
    if (LeRead16(in.payload, 20) == 0) return ParseNothing;
    NavigationRecord& r = in.record;
    r.Sensors().cableOut = LeReadFloat(in.payload, 12);
    // The speed is only stored and has no update call of its own. DecodeCableOther writes the same
    // two fields, so the last message of either type wins.
    if (LeRead16(in.payload, 22) != 0) r.Sensors().cableSpeed = LeReadFloat(in.payload, 16);
    const Timing t = StandardTiming(in, KindCable);
    r.UpdateCableOut(t.context, t.time.seconds);
    return ParseSensor;
}

ParseResult DecodeKP(const MessageInput& in) {
    // A zero word at offset 16 marks the KP value as not valid, and the previous one stays.
    if (LeRead16(in.payload, 16) == 0) return ParseNothing;
    NavigationRecord& r = in.record;
    r.Sensors().kp = LeReadFloat(in.payload, 12);
    const Timing t = StandardTiming(in, KindKP);
    r.UpdateKP(t.context, t.time.seconds);
    return ParseSensor;
}

ParseResult DecodeCableOther(const MessageInput& in) {
    // Same rule as in DecodeCableCounter, but the validity words sit at 8 and 10 because no time
    // or source byte precedes the values.
    if (LeRead16(in.payload, 8) == 0) return ParseNothing;
    NavigationRecord& r = in.record;
    r.Sensors().cableOut = LeReadFloat(in.payload, 0);
    if (LeRead16(in.payload, 10) != 0) r.Sensors().cableSpeed = LeReadFloat(in.payload, 4);
    // It carries no time: the time of the last NMEA text stands in.
    const NavigationRecord::TimeStamp time = r.SelectTime(r.LastNmeaTextTime());
    // The context is filled by hand since the payload has no source byte for StandardTiming to
    // read. The kind is the one the cable counter uses.
    UpdateContext c;
    c.kind = KindCable;
    c.source = NavigationSourceLocalSerial;
    c.channel = in.header.channel;
    c.timeSeconds = time.seconds;
    c.timeSub = time.milliseconds;
    r.UpdateCableOut(c, time.seconds);
    return ParseSensor;
}

ParseResult DecodeSensor3001(const MessageInput& in) {
    const std::uint8_t flags = in.payload[8];
    if (!(flags & 0x0F)) return ParseNothing;
    NavigationRecord& r = in.record;
    auto& s = r.Sensors().s3001;
    s.flags = flags;
    const Timing t = SensorTiming(in, KindSensor3001);
    if (flags & 0x01) {
        s.heading = LeReadFloat(in.payload, 12);
        r.UpdateHeading(t.context, t.time.seconds);
    }
    if (flags & 0x02) {
        s.heave = LeReadFloat(in.payload, 16);
        r.UpdateHeave(t.context, t.time.seconds);
    }
    // Pitch and roll are taken only as a pair, since one attitude update covers both.
    if ((flags & 0x0C) == 0x0C) {
        s.pitch = LeReadFloat(in.payload, 20);
        s.roll = LeReadFloat(in.payload, 24);
        r.UpdateAttitude(t.context, t.time.seconds, t.time.milliseconds);
    }
    return ParseSensor;
}

ParseResult DecodeSensor3002(const MessageInput& in) {
    const std::uint8_t flags = in.payload[8];
    if (!(flags & 0x3F)) return ParseNothing;
    NavigationRecord& r = in.record;
    auto& s = r.Sensors().s3002;
    s.flags = flags;
    const Timing t = SensorTiming(in, KindSensor3002);
    if (flags & 0x01) {
        s.pressure = LeReadFloat(in.payload, 12);
        r.UpdatePressure(t.context, t.time.seconds);
    }
    if (flags & 0x02) {
        s.waterTemperature = LeReadFloat(in.payload, 16);
        r.UpdateWaterTemperature(t.context, t.time.seconds);
    }
    // These two values are kept in the sensor block only; no update call follows them.
    if (flags & 0x04) s.value3 = LeReadFloat(in.payload, 20);
    if (flags & 0x08) s.value4 = LeReadFloat(in.payload, 24);
    if (flags & 0x10) {
        s.soundSpeed = LeReadFloat(in.payload, 28);
        r.UpdateSoundSpeed(t.context, t.time.seconds);
    }
    if (flags & 0x20) {
        s.depth = LeReadFloat(in.payload, 32);
        r.UpdateDepth(t.context, t.time.seconds);
    }
    return ParseSensor;
}

ParseResult DecodeSensor3003(const MessageInput& in) {
    const std::uint8_t flags = in.payload[8];
    if (!(flags & 0x07)) return ParseNothing;
    NavigationRecord& r = in.record;
    auto& s = r.Sensors().s3003;
    s.flags = flags;
    const Timing t = SensorTiming(in, KindSensor3003);
    if (flags & 0x01) {
        s.altitude = LeReadFloat(in.payload, 12);
        r.UpdateAltitude(t.context, t.time.seconds);
    }
    if (flags & 0x02) {
        s.speed = LeReadFloat(in.payload, 16);
        r.UpdateSpeed(t.context, t.time.seconds);
    }
    if (flags & 0x04) {
        s.heading = LeReadFloat(in.payload, 20);
        r.UpdateHeading(t.context, t.time.seconds);
    }
    return ParseSensor;
}

ParseResult DecodeSensor3004(const MessageInput& in) {
    // The flags are 16 bits wide here, and only the low eight select fields.
    const std::uint16_t flags = LeRead16(in.payload, 8);
    if (!(flags & 0xFF)) return ParseNothing;
    NavigationRecord& r = in.record;
    auto& s = r.Sensors().s3004;
    s.flags = flags;
    const Timing t = SensorTiming(in, KindSensor3004);
    if (flags & 0x01) s.value16 = LeReadI16(in.payload, 10);
    // A grid position needs both coordinate bits, and so does the latitude and longitude pair
    // below. One message can deliver both kinds of position.
    if ((flags & 0x06) == 0x06) {
        s.gridX = LeReadDouble(in.payload, 12);
        s.gridY = LeReadDouble(in.payload, 20);
        r.UpdateGridPosition(t.context, t.time.seconds, t.time.milliseconds);
    }
    if ((flags & 0x18) == 0x18) {
        s.latitude = LeReadDouble(in.payload, 28);
        s.longitude = LeReadDouble(in.payload, 36);
        r.UpdatePosition(t.context, t.time.seconds, t.time.milliseconds);
    }
    if (flags & 0x20) {
        s.speed = LeReadFloat(in.payload, 44);
        r.UpdateSpeed(t.context, t.time.seconds);
    }
    if (flags & 0x40) {
        s.heading = LeReadFloat(in.payload, 48);
        r.UpdateHeading(t.context, t.time.seconds);
    }
    if (flags & 0x80) s.value52 = LeReadFloat(in.payload, 52);
    return ParseSensor;
}

ParseResult DecodeSituation(const MessageInput& in) {
    const std::uint32_t flags = LeRead32(in.payload, 12);
    if (!(flags & 0x01111110u)) return ParseNothing;
    NavigationRecord& r = in.record;
    auto& s = r.Sensors().situation;
    s.flags = flags;
    // Every field is copied whatever its flag says; the flags only decide which updates run.
    // Altitude, sound speed and water temperature are left as they were, because only
    // DecodeSituation2 fills them in this shared sub-record.
    s.latitude = LeReadDouble(in.payload, 28);
    s.longitude = LeReadDouble(in.payload, 36);
    s.depth = LeReadDouble(in.payload, 44);
    s.heading = LeReadDouble(in.payload, 52);
    s.pitch = LeReadDouble(in.payload, 60);
    s.roll = LeReadDouble(in.payload, 68);
    s.heave = LeReadDouble(in.payload, 92);
    const double v1 = LeReadDouble(in.payload, 100), v2 = LeReadDouble(in.payload, 108);
    s.speed = std::sqrt(v1 * v1 + v2 * v2);
    // The angle of the two speed components is relative to the heading, so the heading is added
    // before wrapping. With v1 = 0, v2 = 2 and heading 300 the speed is 2 and the course 90 + 300
    // = 390, wrapped to 30.
    s.course = Wrap360(Degrees(std::atan2(v2, v1)) + s.heading);
    const Timing t = StandardTiming(in, KindSituation);
    if (flags & 0x06) r.UpdatePosition(t.context, t.time.seconds, t.time.milliseconds);
    if (flags & 0x08) r.UpdateDepth(t.context, t.time.seconds);
    if (flags & 0x10) r.UpdateHeading(t.context, t.time.seconds);
    if (flags & 0x60) r.UpdateAttitude(t.context, t.time.seconds, t.time.milliseconds);
    if (flags & 0x200) r.UpdateHeave(t.context, t.time.seconds);
    // Speed needs three bits: 0x800 and 0x400, and also the heading bit 0x10, because the course
    // computed above depends on the heading.
    if ((flags & 0xC10) == 0xC10) r.UpdateSpeed(t.context, t.time.seconds);
    return ParseSensor;
}

ParseResult DecodeSituation2(const MessageInput& in) {
    const std::uint32_t flags = LeRead32(in.payload, 12);
    NavigationRecord& r = in.record;
    auto& s = r.Sensors().situation;
    // Shares its sub-record and kind with DecodeSituation, but the bits differ in meaning: 0x10
    // selects the heading there and the altitude here. Stored flags can't be read without knowing
    // which type wrote them.
    s.flags = flags;
    s.courseMode = in.payload[16];
    s.latitude = LeReadDouble(in.payload, 28);
    s.longitude = LeReadDouble(in.payload, 36);
    s.depth = LeReadFloat(in.payload, 44);
    s.altitude = LeReadFloat(in.payload, 48);
    s.heave = LeReadFloat(in.payload, 52);
    const double v1 = LeReadFloat(in.payload, 56), v2 = LeReadFloat(in.payload, 60);
    s.pitch = LeReadFloat(in.payload, 68);
    s.roll = LeReadFloat(in.payload, 72);
    s.heading = LeReadFloat(in.payload, 76);
    s.soundSpeed = LeReadFloat(in.payload, 80);
    s.waterTemperature = LeReadFloat(in.payload, 84);
    s.speed = std::sqrt(v1 * v1 + v2 * v2);
    // Mode 0 takes the components' angle as the course itself, mode 1 as relative to the heading.
    // With v1 = 1 and v2 = -1 the angle is -45: mode 0 gives 315, mode 1 with heading 90 gives 45.
    // In another mode the earlier course stays.
    if (s.courseMode == 0) s.course = Degrees(std::atan2(v2, v1));
    else if (s.courseMode == 1) s.course = Degrees(std::atan2(v2, v1)) + s.heading;
    s.course = Wrap360(s.course);
    const Timing t = StandardTiming(in, KindSituation);
    bool any = false;
    // Runs an update when its flags are complete and remembers that one ran. The fields are
    // already stored by then, so a message without a complete group still changes the sub-record
    // but returns ParseNothing.
    auto feed = [&](bool taken, auto update) {
        if (taken) {
            update();
            any = true;
        }
    };
    feed((flags & 0x300) == 0x300, [&] { r.UpdateAttitude(t.context, t.time.seconds, t.time.milliseconds); });
    feed((flags & 0x06) == 0x06, [&] { r.UpdatePosition(t.context, t.time.seconds, t.time.milliseconds); });
    feed(flags & 0x08, [&] { r.UpdateDepth(t.context, t.time.seconds); });
    feed(flags & 0x800, [&] { r.UpdateSoundSpeed(t.context, t.time.seconds); });
    feed(flags & 0x10, [&] { r.UpdateAltitude(t.context, t.time.seconds); });
    feed(flags & 0x1000, [&] { r.UpdateWaterTemperature(t.context, t.time.seconds); });
    feed(flags & 0x400, [&] { r.UpdateHeading(t.context, t.time.seconds); });
    feed(flags & 0x20, [&] { r.UpdateHeave(t.context, t.time.seconds); });
    feed((flags & 0xC0) == 0xC0, [&] { r.UpdateSpeed(t.context, t.time.seconds); });
    return any ? ParseSensor : ParseNothing;
}

// minPayload is what lets a decoder read at fixed offsets without checking the size. It must cover
// the highest byte the decoder reads before any size test of its own, so raise it when a decoder
// reads further.
struct MessageFormat {
    std::uint16_t type;
    std::size_t minPayload;
    ParseResult (*decode)(const MessageInput&);
};

// Searched from the top by type. A new message type needs a row here, or DecodeMessage returns
// ParseNothing for it.
constexpr MessageFormat kFormats[] = {
    {kTypeNmeaText, 12, DecodeNmeaText},
    {kTypeAttitude, 44, DecodeAttitude},
    {kTypePressure, 76, DecodePressure},
    {kTypeAltimeter, 44, DecodeAltimeter},
    {kTypeCableCounter, 32, DecodeCableCounter},
    {kTypeKP, 20, DecodeKP},
    {kTypeCableOther, 14, DecodeCableOther},
    {kTypeSensor3001, 32, DecodeSensor3001},
    {3002, 36, DecodeSensor3002},
    {3003, 24, DecodeSensor3003},
    {kTypeSensor3004, 56, DecodeSensor3004},
    {kTypeSituation, 276, DecodeSituation},
    {kTypeSituation2, 100, DecodeSituation2},
};

}  // namespace

// Picks the time a message is filed under. A container time of all zeros means there is none.
// Otherwise it wins when the message's own time is more than 5 seconds away: with container time
// 1000, a message at 1005 keeps its time and one at 1006 gets 1000.
NavigationRecord::TimeStamp NavigationRecord::SelectTime(TimeStamp messageTime) const {
    if (containerTime_.seconds != 0 || containerTime_.milliseconds != 0) {
        // Widened to 64 bits because two 32-bit times far apart could overflow the subtraction.
        const std::int64_t difference = static_cast<std::int64_t>(messageTime.seconds) - containerTime_.seconds;
        if (difference > 5 || difference < -5) return containerTime_;
    }
    // Zero seconds count as no time, even with milliseconds present, and the current clock is used
    // instead.
    if (messageTime.seconds != 0) return messageTime;
    const TimeValue now = ClockNow();
    return {now.seconds, now.milliseconds};
}

ParseResult NavigationRecord::DecodeMessage(const SonarMessage* message) {
    const SonarMessageHeader header = SonarMessageGetHeader(message);
    const Bytes payload = SonarMessagePayload(message);
    // Sonar data carries nothing to decode here; only its protocol version is remembered.
    if (header.messageType == kTypeSonarData) {
        protocolVersion_ = header.protocolVersion;
        return ParseNothing;
    }
    for (const MessageFormat& f : kFormats) {
        if (f.type != header.messageType) continue;
        if (payload.size() < f.minPayload) return ParseNothing;
        // Noted before decoding, so a text that the decoder then rejects for its length still
        // supplies the time for a later DecodeCableOther.
        if (f.type == kTypeNmeaText)
            lastNmeaText_ = {LeReadI32(payload, 0), static_cast<std::int32_t>(LeRead32(payload, 4))};
        return f.decode(MessageInput {*this, header, payload});
    }
    return ParseNothing;
}

ParseResult NavigationRecord::DecodeSensorMessage(const SonarMessage* message) {
    if (!message) return ParseNothing;
    // Decoding comes first because SelectTime must still see the container time left by the
    // previous call. Changing containerTime_ earlier would lose it for the message it belongs to.
    // A null message returns before this point and leaves it in place.
    const ParseResult result = DecodeMessage(message);
    // A container time applies to the one message that follows it.
    const SonarMessageHeader header = SonarMessageGetHeader(message);
    const Bytes payload = SonarMessagePayload(message);
    // Both the size in the header and the actual payload must be 12 bytes. Any other message,
    // including a malformed container time or sonar data, clears the stored time, so of two
    // pressure messages after a container time only the first can use it.
    if (header.messageType == kTypeContainerTime && header.payloadBytes == 12 && payload.size() == 12)
        containerTime_ = {LeReadI32(payload, 0), static_cast<std::int32_t>(LeRead32(payload, 4))};
    else
        containerTime_ = {};
    return result;
}

}  // namespace nerivade
