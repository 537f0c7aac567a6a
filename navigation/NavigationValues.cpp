/*
 * Keeps the latest navigation values in numbered slots and writes them into sonar data headers. A
 * sensor message enters through the updater for its quantity, which asks AcceptUpdate whether this
 * source may have the slot, picks the field that belongs to the message kind, stores it and calls
 * MarkUpdated. StampSonarHeader later drops aged values through ExpireStale and then decides slot
 * by slot, from the slot's mode and valid bit, whether the header field is kept, overwritten or
 * zeroed. The slot number is also the bit number in the valid mask, the changed mask and the
 * header's ValidityFlags. Annotations have their own bookkeeping, one bit per subsystem and
 * channel, so that an event goes out once to each.
 */
#include "navigation/NavigationValues.h"

#include "core/SonarDataHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nerivade {

namespace {

// The slot must lie in 0..31, otherwise the shift is undefined; callers pass slot constants or
// indices already checked.
constexpr std::uint32_t Bit(int slot) { return 1u << slot; }

// Converts toward zero, saturating, so that outside data can never make a
// conversion undefined.
std::int32_t ToInt32(double v) {
    // NaN fails both comparisons below and would reach the cast, so it is taken out first.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
    // applied.
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

// "Rounded" for the header: add 0.5 and convert toward zero.
std::int32_t Round(double v) { return ToInt32(v + 0.5); }

// Keeps the low 16 bits and does not saturate: 40000 comes out as -25536, the same bit pattern in
// a signed header field.
std::int16_t Low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Half away from zero, for positions.
std::int32_t RoundAway(double v) { return ToInt32(v < 0 ? v - 0.5 : v + 0.5); }

// An angle the parser took exactly from the digits (1/10000 minute, at most
// 180 degrees), negative to the south and west.
std::int32_t WithHemisphere(std::int32_t units, char hemisphere) {
    // Any other letter, a zero byte included, counts as north or east and leaves the sign alone.
    return hemisphere == 'S' || hemisphere == 's' || hemisphere == 'W' || hemisphere == 'w' ? -units : units;
}

// One degree is 60 minutes of 10000 units, so 1.5 degrees becomes 900000 and -0.5 becomes -300000.
std::int32_t DegreesToTenThousandthMinutes(double degrees) { return RoundAway(degrees * 600000.0); }

// Days since 1970-01-01 of a civil date.
std::int32_t DaysFromCivil(std::int32_t y, std::int32_t m, std::int32_t d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula regular.
    y -= m <= 2;
    // Division truncates, so negative years are shifted by 399 first to get the floor; yoe then
    // stays in 0..399.
    const std::int32_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int32_t yoe = y - era * 400;
    // Day of the year counted from 1 March as day 0. For 1 January the month term is 10, (1530 +
    // 2) / 5 gives 306, and the day adds 0.
    const std::int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 moves the origin to 1970. For
    // 1970-01-01: era 4 gives 584388, doe is 135080, the sum is 719468 and the result is 0.
    return era * 146097 + doe - 719468;
}

// Packs the text into twelve words, first character in the low byte, so "AB" starts with 0x4241. A
// null text clears all the words.
void WriteAnnotation(SonarDataHeader& h, const char* text) {
    char bytes[24] = {};
    if (text) {
        // Stops at 23 characters so that the last byte stays zero and the text is always
        // terminated; the stored annotation may be longer and is cut here.
        for (int i = 0; i < 23 && text[i]; ++i) bytes[i] = text[i];
    }
    for (int i = 0; i < 12; ++i) {
        // The casts to unsigned char keep characters above 127 from sign-extending into the other
        // half of the word.
        h.AnnotationWord[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(
            static_cast<unsigned char>(bytes[2 * i]) | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
}

// Days that precede each month in a common year; the leap day is added where the table is used.
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

}  // namespace

NavigationValues::NavigationValues() { Reset(); }

// Puts every slot back to its defaults, automatic mode included, so configuration is lost along
// with the values.
void NavigationValues::Reset() {
    slots_.fill(NavSlotEntry {});
    status_.fill(NavSlotStatus {});
    valid_ = 0;
    changed_ = 0;
    // The counter moves on instead of restarting, so a reader that compares it with an earlier
    // reading notices the reset.
    ++updates_;
    values_ = NavigationValueBlock {};
    // All bits set means that no channel is waiting for an annotation.
    annotationStamped_.fill(0xFFFFFFFFu);
}

// Valid bits are withdrawn by expiry or reset, while changed bits stay until ClearChangedMask, so
// the two masks can differ.
void NavigationValues::MarkUpdated(int slot) {
    valid_ |= Bit(slot);
    changed_ |= Bit(slot);
    ++updates_;
}

// Clearing every bit makes the current annotation pending for all subsystems and channels at once.
void NavigationValues::MarkAnnotationNew() { annotationStamped_.fill(0); }

bool NavigationValues::AnnotationPending(int subsystemIndex, int channel) const {
    // The range test also protects the array index and the shift; anything outside 0..31 is
    // reported as not pending.
    if (subsystemIndex < 0 || subsystemIndex > 31 || channel < 0 || channel > 31) return false;
    return !(annotationStamped_[static_cast<std::size_t>(subsystemIndex)] & (1u << channel));
}

// Changes only the number and the counter: the event slot does not become valid and no annotation
// becomes pending. The next EVT sentence counts on from here.
void NavigationValues::SetMarkNumber(std::int32_t number) {
    values_.markNumber = number >= MarkNumberLimit ? 1 : number;
    ++updates_;
}

// Stores the slot's settings and, in manual mode, also puts the given values in place as if a
// message had delivered them. The source filter is not a parameter and keeps its value.
void NavigationValues::ConfigureSlot(int slot, int mode, int channelFilter, int ageLimit, double value1,
                                     double value2) {
    if (slot < 0 || slot > 14) return;
    NavSlotEntry& s = slots_[static_cast<std::size_t>(slot)];
    s.mode = static_cast<std::int16_t>(mode);
    s.channelFilter = static_cast<std::int16_t>(channelFilter);
    s.ageLimit = static_cast<std::int16_t>(ageLimit);
    s.value1 = value1;
    s.value2 = value2;
    // In other modes the current value and its valid bit stay as they are until a message or
    // expiry changes them.
    if (mode != SlotModeManual) return;
    NavigationValueBlock& v = values_;
    switch (slot) {
    case SlotCourse: v.course = value1; break;
    case SlotSpeed: v.speed = value1; break;
    case SlotHeading: v.heading = value1; break;
    case SlotPressure: v.pressure = value1; break;
    case SlotAttitude:
        v.pitch = value1;
        v.roll = value2;
        break;
    case SlotAltitude: v.altitude = value1; break;
    case SlotHeave: v.heave = value1; break;
    case SlotWaterTemperature: v.waterTemperature = value1; break;
    case SlotDepth: v.depth = value1; break;
    case SlotCableOut: v.cableOut = value1; break;
    case SlotEvent:
        // A number outside the range, or NaN, leaves the previous mark number in place.
        if (value1 >= 0 && value1 < MarkNumberLimit) v.markNumber = static_cast<std::int32_t>(value1);
        // The text is emptied before it is announced as new, so channels receive the manual mark
        // number with an empty annotation.
        v.annotation[0] = 0;
        MarkAnnotationNew();
        break;
    default: break;
    }
    MarkUpdated(slot);
}

// Decides which of several competing sources feeds a slot. Each updater calls this first, and a
// refusal leaves the slot's status untouched.
bool NavigationValues::AcceptUpdate(const UpdateContext& c, std::int32_t t, int slot) {
    if (slot < 0 || slot >= SlotCount) return false;
    const NavSlotEntry& s = slots_[static_cast<std::size_t>(slot)];
    // The bounds are widened to 64 bits so that t - 5 and t + 2 cannot overflow. With t = 100, a
    // last update at 95 is fresh and one at 94 is not.
    NavSlotStatus& l = status_[static_cast<std::size_t>(slot)];
    // The current source keeps the slot while its last update lies within
    // [t - 5, t + 2].
    const bool fresh = static_cast<std::int64_t>(l.time) >= static_cast<std::int64_t>(t) - 5 &&
                       static_cast<std::int64_t>(l.time) <= static_cast<std::int64_t>(t) + 2;
    if (s.mode == SlotModeAutomatic) {
        // While the holder is fresh, a lower kind, a higher source or a higher channel is turned
        // away, and each of the three is enough alone. Once the holder goes stale, any message may
        // take the slot.
        if (fresh && (c.kind < l.last.kind || c.source > l.last.source || c.channel > l.last.channel)) return false;
    } else {
        // A bound slot listens to one kind only, because its mode is itself the kind to match.
        if (c.kind != s.mode) return false;
        if (s.sourceFilter >= 0 && s.sourceFilter != c.source) return false;
        if (s.channelFilter >= 0 && s.channelFilter != c.channel) return false;
        // Competition matters only where a filter is open. With both filters set, a message that
        // passed them is accepted regardless of freshness.
        if (fresh) {
            const bool sourceFree = s.sourceFilter < 0, channelFree = s.channelFilter < 0;
            if (sourceFree && !channelFree && c.source > l.last.source) return false;
            if (!sourceFree && channelFree && c.channel > l.last.channel) return false;
            // Source ranks before channel here. If source 1, channel 0 holds the slot, source 0,
            // channel 3 may take over, whereas automatic mode would refuse it for the higher
            // channel.
            if (sourceFree && channelFree &&
                (c.source > l.last.source || (c.source == l.last.source && c.channel > l.last.channel)))
                return false;
        }
    }
    // Recorded at acceptance, before the updater has looked at the value, so an accepted message
    // holds the slot even if its value is then out of range.
    ++l.count;
    l.time = t;
    l.last = c;
    return true;
}

// Stores a geographic position in 1/10000 minute together with the time of its fix. Kinds that
// carry no fix time clear those fields, so that a new position is not paired with an old time.
void NavigationValues::UpdatePosition(const UpdateContext& c, std::int32_t t, std::int32_t sub,
                                      const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotPosition)) return;
    NavigationValueBlock& v = values_;
    auto clearFix = [&] {
        v.fixHour = v.fixMinute = v.fixSecond = 0;
        v.fixSecondFloat = 0;
        v.fixMonth = v.fixDay = v.fixYear = 0;
    };
    auto setTime = [&](const SentenceTimeOfDay& time) {
        v.fixHour = time.hour;
        v.fixMinute = time.minute;
        v.fixSecondFloat = time.second;
        // The milliseconds count within the minute, seconds included, so 12345 gives second 12.
        v.fixSecond = time.milliseconds / 1000;
    };
    switch (c.kind) {
    case KindSensor3004:
        v.latitude = DegreesToTenThousandthMinutes(b.s3004.latitude);
        v.longitude = DegreesToTenThousandthMinutes(b.s3004.longitude);
        clearFix();
        break;
    // This kind leaves the fix time, date and millisecond of the previous position in place.
    case KindSituation:
        v.latitude = DegreesToTenThousandthMinutes(b.situation.latitude);
        v.longitude = DegreesToTenThousandthMinutes(b.situation.longitude);
        break;
    case KindQVC:
        // These units already carry their sign, unlike the RMA, RMC, GLL and GGA values below,
        // which need the hemisphere letter.
        v.latitude = b.qvc.latitudeUnits;
        v.longitude = b.qvc.longitudeUnits;
        setTime(b.qvc.time);
        v.fixDay = b.qvc.day;
        v.fixMonth = b.qvc.month;
        v.fixYear = b.qvc.year;
        break;
    case KindPixsePositi:
        v.latitude = b.positiLatitudeUnits;
        v.longitude = b.positiLongitudeUnits;
        clearFix();
        break;
    case KindRMA:
        v.latitude = WithHemisphere(b.rma.latitudeUnits, b.rma.ns);
        v.longitude = WithHemisphere(b.rma.longitudeUnits, b.rma.ew);
        clearFix();
        break;
    case KindRMC:
        v.latitude = WithHemisphere(b.rmc.latitudeUnits, b.rmc.ns);
        v.longitude = WithHemisphere(b.rmc.longitudeUnits, b.rmc.ew);
        setTime(b.rmc.time);
        v.fixDay = b.rmc.day;
        v.fixMonth = b.rmc.month;
        v.fixYear = b.rmc.year;
        break;
    case KindGLL:
    case KindGGA: {
        const SensorBlock::Gll& g = c.kind == KindGLL ? b.gll : b.gga;
        v.latitude = WithHemisphere(g.latitudeUnits, g.ns);
        v.longitude = WithHemisphere(g.longitudeUnits, g.ew);
        // Must come before setTime: it removes an older date, which these sentences do not supply,
        // and would otherwise wipe the new time too.
        clearFix();
        setTime(g.time);
        break;
    }
    default: return;
    }
    // Tells the stamping to read latitude and longitude and not the grid fields, which may still
    // hold earlier values.
    v.positionKind = 0;
    if (c.kind != KindSituation) v.fixMillisecond = sub;
    MarkUpdated(SlotPosition);
}

// Shares the slot with UpdatePosition, so whichever of the two stored last decides the form in
// which the position is stamped.
void NavigationValues::UpdateGridPosition(const UpdateContext& c, std::int32_t t, std::int32_t sub,
                                          const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotPosition)) return;
    NavigationValueBlock& v = values_;
    switch (c.kind) {
    case KindSensor3004:
        // Scaled to match coordinate unit 1, so 1.25 is stored as 1250.
        v.gridX = b.s3004.gridX * 1000.0;
        v.gridY = b.s3004.gridY * 1000.0;
        v.coordUnits = 1;
        break;
    case KindGXY:
        v.gridX = b.gxy.x;
        v.gridY = b.gxy.y;
        v.coordUnits = 1;
        break;
    case KindGGU:
        v.gridX = b.ggu.x;
        v.gridY = b.ggu.y;
        v.coordUnits = 3;
        break;
    default: return;
    }
    v.positionKind = 1;
    v.fixMillisecond = sub;
    MarkUpdated(SlotPosition);
}

// The two slots are judged separately, so one message may win the course and lose the speed, or
// the reverse.
void NavigationValues::UpdateCourseSpeed(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    UpdateCourse(c, t, b);
    UpdateSpeed(c, t, b);
}

void NavigationValues::UpdateCourse(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotCourse)) return;
    double course = -1;
    switch (c.kind) {
    case KindOSD: course = b.osd.course; break;
    case KindRMA: course = b.rma.course; break;
    case KindRMC: course = b.rmc.course; break;
    case KindVTG: course = b.vtg.courseTrue; break;
    default: return;
    }
    // Written as a negated comparison so that NaN is refused as well as negative values; the
    // speed, heading, altitude and depth tests work the same way.
    if (!(course >= 0)) return;
    values_.course = course;
    MarkUpdated(SlotCourse);
}

void NavigationValues::UpdateSpeed(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotSpeed)) return;
    double speed = -1;
    switch (c.kind) {
    case KindSensor3003: speed = b.s3003.speed; break;
    case KindSensor3004: speed = b.s3004.speed; break;
    case KindSituation: speed = b.situation.speed; break;
    case KindOSD:
        // Speeds are kept in knots. K is kilometres per hour, so 10 becomes 5.3996; S is statute
        // miles per hour, so 10 becomes 8.68976. An unknown unit letter stores nothing.
        switch (b.osd.speedUnits) {
        case 'K': speed = b.osd.speed * 0.53996; break;
        case 'N': speed = b.osd.speed; break;
        case 'S': speed = b.osd.speed * 0.868976; break;
        default: return;
        }
        break;
    case KindQVC: speed = b.qvc.speed; break;
    case KindPixseSpeed: speed = b.speed.speedKnots; break;
    case KindRMA: speed = b.rma.speedKnots; break;
    case KindRMC: speed = b.rmc.speedKnots; break;
    case KindVTG: speed = b.vtg.speedKnots; break;
    default: return;
    }
    if (!(speed >= 0)) return;
    values_.speed = speed;
    MarkUpdated(SlotSpeed);
}

void NavigationValues::UpdateHeading(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotHeading)) return;
    double heading = -1;
    switch (c.kind) {
    case KindSensor3001: heading = b.s3001.heading; break;
    case KindSensor3003: heading = b.s3003.heading; break;
    case KindSensor3004: heading = b.s3004.heading; break;
    case KindSituation: heading = b.situation.heading; break;
    case KindOSD: heading = b.osd.heading; break;
    case KindQVC: heading = b.qvc.heading; break;
    case KindAttitude2020: heading = b.attitude2020.heading; break;
    case KindHDT: heading = b.hdt.value; break;
    case KindHDG: heading = b.hdg.corrected; break;
    default: return;
    }
    if (!(heading >= 0)) return;
    values_.heading = heading;
    MarkUpdated(SlotHeading);
}

void NavigationValues::UpdatePressure(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotPressure)) return;
    // No range test follows, so negative readings are stored as well.
    switch (c.kind) {
    case KindSensor3002: values_.pressure = b.s3002.pressure; break;
    case KindPressure2060: values_.pressure = b.pressure2060.pressure; break;
    default: return;
    }
    MarkUpdated(SlotPressure);
}

// Pitch, roll and the millisecond are stored together and so always come from the same message.
// Negative angles are normal and pass unchecked.
void NavigationValues::UpdateAttitude(const UpdateContext& c, std::int32_t t, std::int32_t sub,
                                      const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotAttitude)) return;
    double pitch, roll;
    switch (c.kind) {
    case KindSensor3001: pitch = b.s3001.pitch; roll = b.s3001.roll; break;
    case KindSituation: pitch = b.situation.pitch; roll = b.situation.roll; break;
    case KindQVC: pitch = b.qvc.pitch; roll = b.qvc.roll; break;
    case KindAttitude2020: pitch = b.attitude2020.pitch; roll = b.attitude2020.roll; break;
    case KindPixseAtitud: pitch = b.atitud.b; roll = b.atitud.a; break;
    default: return;
    }
    values_.pitch = pitch;
    values_.roll = roll;
    values_.attitudeMillisecond = sub;
    MarkUpdated(SlotAttitude);
}

void NavigationValues::UpdateAltitude(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotAltitude)) return;
    double altitude;
    switch (c.kind) {
    case KindAltimeter2070: altitude = b.altimeter2070.altitude; break;
    case KindSensor3003: altitude = b.s3003.altitude; break;
    case KindSituation: altitude = b.situation.altitude; break;
    case KindQVC: altitude = b.qvc.altitude; break;
    // The sign sorts this value: zero and above is an altitude, while UpdateDepth takes the same
    // field negated.
    case KindPixsePositi: altitude = b.positi.c; break;
    case KindPixseLogdvl: altitude = b.logdvl.c; break;
    case KindDBT: altitude = b.dbt.metres; break;
    default: return;
    }
    if (!(altitude >= 0)) return;
    values_.altitude = altitude;
    MarkUpdated(SlotAltitude);
}

// Heave swings around zero, so negative values are stored like positive ones.
void NavigationValues::UpdateHeave(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotHeave)) return;
    switch (c.kind) {
    case KindSensor3001: values_.heave = b.s3001.heave; break;
    case KindSituation: values_.heave = b.situation.heave; break;
    case KindAttitude2020: values_.heave = b.attitude2020.heave; break;
    default: return;
    }
    MarkUpdated(SlotHeave);
}

void NavigationValues::UpdateWaterTemperature(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotWaterTemperature)) return;
    switch (c.kind) {
    case KindSensor3002: values_.waterTemperature = b.s3002.waterTemperature; break;
    case KindSituation: values_.waterTemperature = b.situation.waterTemperature; break;
    case KindQVC: values_.waterTemperature = b.qvc.waterTemperature; break;
    case KindMTW: values_.waterTemperature = b.mtw.value; break;
    default: return;
    }
    MarkUpdated(SlotWaterTemperature);
}

void NavigationValues::UpdateDepth(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotDepth)) return;
    double depth;
    switch (c.kind) {
    case KindSensor3002: depth = b.s3002.depth; break;
    case KindSituation: depth = b.situation.depth; break;
    case KindPressure2060: depth = b.pressure2060.depth; break;
    case KindQVC: depth = b.qvc.depth; break;
    // A value of -12.5 gives depth 12.5 here and is refused as an altitude; 12.5 becomes -12.5 and
    // fails the test below.
    case KindPixsePositi: depth = -b.positi.c; break;
    case KindPixseDepin: depth = b.depin.depth; break;
    case KindDPT: depth = b.dpt.depth; break;
    default: return;
    }
    if (!(depth >= 0)) return;
    values_.depth = depth;
    MarkUpdated(SlotDepth);
}

void NavigationValues::UpdateEvent(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotEvent)) return;
    std::int32_t mark;
    const char* text;
    switch (c.kind) {
    case KindEVT:
        // This sentence supplies only text, so the number counts on from the current mark,
        // including one set through SetMarkNumber.
        mark = values_.markNumber + 1;
        text = b.evt.texts[0];
        break;
    case KindEMA:
        mark = b.ema.markNumber;
        text = b.ema.text;
        break;
    default: return;
    }
    // Runs over to 1 and not to 0 when the limit is reached.
    values_.markNumber = mark > MarkNumberLimit - 1 ? 1 : mark;
    std::size_t n = 0;
    // Leaves room for the terminator, so at most 39 characters are kept.
    for (; n < sizeof values_.annotation - 1 && text[n]; ++n) values_.annotation[n] = text[n];
    values_.annotation[n] = 0;
    MarkAnnotationNew();
    MarkUpdated(SlotEvent);
}

void NavigationValues::UpdateCableOut(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotCableOut)) return;
    // Taken from any kind and without a check; the range is tested when the header is stamped.
    values_.cableOut = b.cableOut;
    MarkUpdated(SlotCableOut);
}

void NavigationValues::UpdateKP(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotKP)) return;
    values_.kp = b.kp;
    MarkUpdated(SlotKP);
}

void NavigationValues::UpdateSoundSpeed(const UpdateContext& c, std::int32_t t, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotSoundSpeed)) return;
    double speed;
    switch (c.kind) {
    case KindSensor3002: speed = b.s3002.soundSpeed; break;
    case KindSituation: speed = b.situation.soundSpeed; break;
    case KindPressure2060: speed = b.pressure2060.soundSpeed; break;
    case KindQVC: speed = b.qvc.soundSpeed; break;
    case KindPixseLogdvl: speed = b.logdvl.a; break;
    default: return;
    }
    // Zero is refused too, unlike for depth or altitude.
    if (!(speed > 0)) return;
    values_.soundSpeed = speed;
    MarkUpdated(SlotSoundSpeed);
}

// Stores two readings for comparison: the time the sentence states and the time it was received.
void NavigationValues::UpdateTime(const UpdateContext& c, std::int32_t t, std::int32_t sub, const SensorBlock& b) {
    if (!AcceptUpdate(c, t, SlotTime)) return;
    const SentenceTimeOfDay* time;
    std::int32_t day = 0, month = 0, year = 0;
    switch (c.kind) {
    case KindQVC:
        time = &b.qvc.time;
        day = b.qvc.day;
        month = b.qvc.month;
        year = b.qvc.year;
        break;
    case KindTime: time = &b.time.time; break;
    case KindGLL: time = &b.gll.time; break;
    case KindGGA: time = &b.gga.time; break;
    case KindRMC:
        time = &b.rmc.time;
        day = b.rmc.day;
        month = b.rmc.month;
        year = b.rmc.year;
        break;
    case KindGXY: time = &b.gxy.time; break;
    case KindGGU: time = &b.ggu.time; break;
    case KindZDA:
        time = &b.zda.time;
        day = b.zda.day;
        month = b.zda.month;
        year = b.zda.year;
        break;
    default: return;
    }
    // A negative minute marks a sentence without a usable time; the earlier readings then stay.
    if (time->minute < 0) return;
    NavigationValueBlock& v = values_;
    v.timeDay = month >= 1 && month <= 12 && day >= 1 && day <= 31 ? DaysFromCivil(year, month, day) : 0;
    // The parser range-checks every time it passes on; the sums are widened
    // all the same, so that no outside number can overflow them.
    const std::int64_t ofDay = (static_cast<std::int64_t>(time->hour) * 3600 + time->minute * 60) * 1000 +
                               time->milliseconds;
    // The milliseconds include the seconds: 12:34 with 5678 gives (43200 + 2040) * 1000 + 5678 =
    // 45245678.
    v.timeMilliseconds = static_cast<std::int32_t>(std::clamp<std::int64_t>(ofDay, 0, INT32_MAX));
    // The receipt time with its sub-second part (which outside messages may
    // give beyond 999) as a day and a millisecond of that day.
    const std::int64_t receipt = static_cast<std::int64_t>(t) * 1000 + sub;
    // Rounds down for negative times as well, so the millisecond part stays in 0..86399999. A
    // receipt of -1 gives day -1 and millisecond 86399999.
    const std::int64_t days = receipt >= 0 ? receipt / 86400000 : (receipt - 86399999) / 86400000;
    v.receiptDay = static_cast<std::int32_t>(days);
    v.receiptMilliseconds = static_cast<std::int32_t>(receipt - days * 86400000);
    MarkUpdated(SlotTime);
}

// Clears only valid bits and times; the values themselves remain in the block, so readers of
// Values() must consult ValidMask().
void NavigationValues::ExpireStale(std::int32_t pingTime) {
    bool cleared = false;
    for (int n = 0; n < SlotCount; ++n) {
        const NavSlotEntry& s = slots_[static_cast<std::size_t>(n)];
        if (s.ageLimit < 0) continue;
        NavSlotStatus& l = status_[static_cast<std::size_t>(n)];
        const std::int64_t limit = s.ageLimit == 0 ? 10 : s.ageLimit;
        // With a limit of 10 and a ping at 1000, update times 990 to 1005 survive, both ends
        // included.
        if (pingTime == 0 || l.time < static_cast<std::int64_t>(pingTime) - limit ||
            l.time > static_cast<std::int64_t>(pingTime) + 5) {
            // With its time at zero the old holder no longer counts as fresh, which opens the slot
            // to other sources for ordinary clock times.
            l.time = 0;
            if (valid_ & Bit(n)) cleared = true;
            valid_ &= ~Bit(n);
            // An expired event must not reach channels that have not had it yet, so all are marked
            // as served.
            if (n == SlotEvent) annotationStamped_.fill(0xFFFFFFFFu);
        }
    }
    // Counts once per call, and only if a valid value was really lost, so repeated pings without
    // data do not look like changes.
    if (cleared) ++updates_;
}

void NavigationValues::StampSonarHeader(SonarDataHeader& h, int subsystemIndex, int channel, int protocolVersion) {
    // Age is measured against the ping's own time, so replayed data is judged as it was when
    // recorded.
    ExpireStale(h.TimeSince1970);
    const NavigationValueBlock& v = values_;
    for (int n = 0; n < SlotCount; ++n) {
        const std::uint32_t bit = Bit(n);
        const int mode = slots_[static_cast<std::size_t>(n)].mode;
        bool valid = (valid_ & bit) != 0;
        bool written;
        if (mode == SlotModeAutomatic) {
            // Automatic mode fills gaps: a field the header already marks valid is left alone.
            // Heading and pressure are the exception below protocol version 9, where they are
            // always rewritten, to zero if there is no value.
            written = (valid && !(h.ValidityFlags & bit)) ||
                      ((n == SlotHeading || n == SlotPressure) && protocolVersion < 9);
        } else if (mode == SlotModeOff) {
            written = false;
        } else if (mode == SlotModeManual) {
            // Manual values do not age: the slot counts as valid even if ExpireStale has just
            // cleared its bit.
            written = true;
            valid = true;
        } else {
            // A bound slot owns its field, so without a valid value the header's own content is
            // zeroed and not kept.
            written = true;
        }
        if (!written) continue;
        // The bit is cleared first so that a rewritten field never keeps the header's earlier
        // claim. The time slot stops there and never sets its bit.
        h.ValidityFlags = static_cast<std::uint16_t>(h.ValidityFlags & ~bit);
        if (n != SlotTime && valid) h.ValidityFlags = static_cast<std::uint16_t>(h.ValidityFlags | bit);
        switch (n) {
        case SlotPosition:
            if (!valid) {
                h.SourceCoordX = h.SourceCoordY = h.GroupCoordX = h.GroupCoordY = 0;
                h.CoordUnits = 0;
                h.NMEAHour = h.NMEAMinute = h.NMEASecond = h.NMEADay = h.NMEAYear = 0;
            } else if (v.positionKind == 0) {
                h.GroupCoordY = v.latitude;
                h.GroupCoordX = v.longitude;
                // One unit is 0.006 second of arc, so these fields hold whole seconds: 1000001
                // units become 6000.
                h.SourceCoordY = ToInt32(v.latitude * 0.006);
                h.SourceCoordX = ToInt32(v.longitude * 0.006);
                h.CoordUnits = 2;
                h.NMEAHour = Low16(v.fixHour);
                h.NMEAMinute = Low16(v.fixMinute);
                h.NMEASecond = Low16(v.fixSecond);
                h.NMEAYear = Low16(v.fixYear);
                // The header wants the day of the year: 1 March 2024 gives 1 + 59 + 1 = 61.
                // Without a valid month the day is passed on as it is.
                std::int32_t day = v.fixDay;
                if (v.fixMonth >= 1 && v.fixMonth <= 12) {
                    day += kDaysBeforeMonth[v.fixMonth - 1];
                    if (v.fixYear % 4 == 0 && v.fixMonth > 2) ++day;
                }
                h.NMEADay = Low16(day);
                h.NavFixMilliseconds = Low16(v.fixMillisecond);
            } else {
                h.CoordUnits = Low16(v.coordUnits);
                h.SourceCoordX = Round(v.gridX);
                h.SourceCoordY = Round(v.gridY);
                // The group fields carry the finer resolution: in unit 1, 1234.567 is written as
                // 1235 in the source field and 1234567 in the group field.
                const double scale = v.coordUnits == 1 ? 1000.0 : 10.0;
                h.GroupCoordX = Round(v.gridX * scale);
                h.GroupCoordY = Round(v.gridY * scale);
                h.NavFixMilliseconds = Low16(v.fixMillisecond);
            }
            break;
        case SlotCourse:
            if (valid) {
                // Whole degrees go here and the hundredths into LSB1, so 123.25 is split into 123
                // and 25.
                h.NMEACourse = Low16(ToInt32(v.course));
                const std::int32_t hundredths = ToInt32(v.course * 100.0) % 100;
                // The high byte belongs to the course: replace, do not merge.
                h.LSB1 = static_cast<std::uint16_t>((h.LSB1 & 0x00FF) | ((hundredths & 0xFF) << 8));
            } else {
                h.NMEACourse = 0;
            }
            break;
        case SlotSpeed:
            if (valid) {
                // Tenths go here and the hundredths digit into the low four bits of LSB2: 4.25
                // gives 42 and 5. Both are cut, not rounded, so that the parts fit together.
                h.NMEASpeed = Low16(ToInt32(v.speed * 10.0));
                const std::int32_t digit = ToInt32(v.speed * 100.0) % 10;
                h.LSB2 = static_cast<std::uint16_t>((h.LSB2 & ~0x000F) | (digit & 0x0F));
            } else {
                h.NMEASpeed = 0;
            }
            break;
        case SlotHeading:
            // Hundredths of a degree run up to 35999, which needs the unsigned 16-bit range.
            h.Heading100Degrees = valid ? static_cast<std::uint16_t>(Round(v.heading * 100.0)) : 0;
            break;
        case SlotPressure: h.PressurePSI1000 = valid ? Round(v.pressure * 1000.0) : 0; break;
        case SlotAttitude:
            if (valid) {
                // Scales 180 degrees to 32767. Since Round adds 0.5 and cuts toward zero, 90
                // degrees gives 16384 but -90 gives -16383.
                h.Pitch = Low16(Round(v.pitch * 32767.0 / 180.0));
                h.Roll = Low16(Round(v.roll * 32767.0 / 180.0));
                h.AttitudeMilliseconds = Low16(v.attitudeMillisecond);
            } else {
                h.Pitch = h.Roll = 0;
            }
            break;
        case SlotAltitude:
            if (valid) {
                h.Altitude = Round(v.altitude * 1000.0);
                // An offset that belonged to the header's earlier altitude must not be combined
                // with the new one.
                h.FoundBottomOffset = 0;
            } else {
                h.Altitude = 0;
            }
            break;
        case SlotHeave:
            if (!valid) {
                h.HeaveCompensationSamples = 0;
            } else if (h.SampleIntervalInNS != 0) {
                // Sampling rate times heave / 750: an interval of 20000 ns and a heave of 0.75
                // give 50000 * 0.001 = 50 samples, stored negated as 65486. A zero interval has no
                // rate, so the field is left as it came.
                const double samples = (1e9 / h.SampleIntervalInNS) * (v.heave / 750.0);
                // Negated as a wide integer: the saturated most negative value has no 32-bit negation.
                h.HeaveCompensationSamples =
                    static_cast<std::uint16_t>(-static_cast<std::int64_t>(Round(samples)));
            }
            break;
        case SlotWaterTemperature: h.WaterTemperature = valid ? Low16(Round(v.waterTemperature * 10.0)) : 0; break;
        case SlotDepth: h.DepthmM = valid ? Round(v.depth * 1000.0) : 0; break;
        case SlotEvent:
            // The range tests stand before the array access and the shift, which rely on them. A
            // channel that already had this event is treated like one without any.
            if (!valid || subsystemIndex < 0 || subsystemIndex > 31 || channel < 0 || channel > 31 ||
                (annotationStamped_[static_cast<std::size_t>(subsystemIndex)] & (1u << channel))) {
                // The bit was set above when the slot is valid, so it has to be taken back for a
                // ping that carries no event.
                h.ValidityFlags = static_cast<std::uint16_t>(h.ValidityFlags & ~Bit(SlotEvent));
                h.MarkNumber = 0;
                WriteAnnotation(h, nullptr);
            } else {
                if (v.markNumber > MarkNumberLimit - 1) {
                    h.MarkNumber = 1;
                } else {
                    h.MarkNumber = static_cast<std::uint16_t>(v.markNumber);
                    // The number is wider than its field: bits 16 to 19 go into the top four bits
                    // of MSB1. If the limit allows 70000, it is stored as 4464 with a 1 there.
                    h.MSB1 = static_cast<std::uint16_t>(h.MSB1 | (((v.markNumber >> 16) & 0xF) << 12));
                }
                WriteAnnotation(h, v.annotation);
                // From now on this channel gets no event until MarkAnnotationNew clears the bit.
                annotationStamped_[static_cast<std::size_t>(subsystemIndex)] |= 1u << channel;
            }
            break;
        case SlotCableOut:
            // In tenths the upper bound is 65500, which still fits 16 unsigned bits. Anything
            // outside, NaN included, is written as zero with its validity bit withdrawn.
            if (valid && v.cableOut >= 0 && v.cableOut <= 6550) {
                h.CableOut = Low16(Round(v.cableOut * 10.0));
            } else {
                h.CableOut = 0;
                h.ValidityFlags = static_cast<std::uint16_t>(h.ValidityFlags & ~Bit(SlotCableOut));
            }
            break;
        case SlotKP: h.KP = valid ? static_cast<float>(v.kp) : 0.0f; break;
        case SlotSoundSpeed: h.SoundSpeed = valid ? static_cast<float>(v.soundSpeed) : 0.0f; break;
        default: break;  // slot 13: validity bit only; Time: nothing
        }
    }
}

}  // namespace nerivade
