/*
 * Turns navigation sentences and sensor messages into the values stamped on sonar headers.
 * ProcessMessage sorts the messages: a text line goes to Dispatch, which parses it into block_ or
 * trf_ and then updates summary_; sensor values are kept raw with their arrival time; a sonar
 * header is stamped in place from whatever is still fresh. Sentence times also steer the clock,
 * except those from playback. The getters read the shared state under lock_, and the helpers
 * marked as under the lock rely on their caller holding it.
 */
#include "subbottom/NavigationManager.h"

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "core/TimeSyncStatistics.h"
#include "navigation/SentenceFields.h"
#include "navigation/SentenceTable.h"
#include "recording/clock/ClockKeeping.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/SensorStamp.h"
#include "subbottom/ModuleSeams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace subbottom {

using namespace nerivade;

namespace {

constexpr std::uint32_t FreshMs = 15000;
constexpr std::uint32_t StatusMs = 10000;
constexpr std::uint32_t ZdaMs = 3000;
constexpr std::int64_t DayMs = 86400000;

// The sentences this program takes, by the three letters after the talker.
constexpr const char* Kinds[] = {"GLL", "GGA", "ZDA", "VTG", "GXY", "GGU", "EVT", "EMA", "HDG",
                                 "TRF", "RMC", "RMA", "OSD", "MTW", "HDT", "DPT", "DBT"};

// Positions in Kinds. The literals 1 (GGA) and 2 (ZDA) used on kindTimes_ and the order of the
// table in Count depend on them too, so a new kind must not be put in front of these.
constexpr int TransitFixKind = 9;
constexpr int EventKind = 6;
constexpr std::uint32_t AnalogFreshMs = 30000;

int KindIndex(std::string_view kind)
{
    for (int i = 0; i < static_cast<int>(std::size(Kinds)); ++i)
        if (kind == Kinds[i])
            return i;
    // The two seven-letter names take the numbers after the 17 entries of Kinds.
    if (kind == "PSIMSSB")
        return 17;
    if (kind == "PSIMSNS")
        return 18;
    return -1;
}

bool Fresh(std::uint32_t now, std::uint32_t then, std::uint32_t limit)
{
    // A time of 0 means "never received", which is why the stores below turn a clock reading of 0
    // into 1. The limit is inclusive: received at 5000 with a limit of 3000, a value is fresh at
    // 8000 and stale at 8001. A clock that has gone back makes it stale.
    return then != 0 && now >= then && now - then <= limit;
}

// Whole degrees and minutes of an angle in minutes x 10000, as the parsers
// read it exactly from the digits (and checked against 90 or 180 degrees).
void SplitAngle(std::int32_t units, int& degrees, double& minutes)
{
    // A degree is 60 minutes of 10000 units. For example 31505000 gives 52 degrees and a rest of
    // 305000, which is 30.5 minutes.
    degrees = units / 600000;
    minutes = (units % 600000) / 10000.0;
}

} // namespace

NavigationManager::NavigationManager()
    : bottom_([](int channel) {
          // The sign of the start value is dropped before it is turned into a sample number;
          // StampSensors divides that by the rate to get the travel time.
          const DisplayProcessingParameters& r = DisplayParameterStore::Instance().PeekRecord(channel);
          return TrackedBottom{r.UserUnitsToSample(std::fabs(r.TVGStart)), r.SampleRate};
      })
{
}

// The size of the destination array sets how many bytes are required and copied; anything beyond
// is ignored. Freshness goes by the arrival on this computer's clock, not by the time inside the
// message.
template <std::size_t N>
void NavigationManager::Keep(std::span<const std::uint8_t> payload, std::array<std::uint8_t, N>& into,
                             std::uint32_t& time)
{
    // The 12-byte time, then the values; a shorter message is not taken.
    if (payload.size() < 12 + N)
        return;
    const std::uint32_t now = ClockMilliseconds();
    std::lock_guard hold(lock_);
    std::copy(payload.begin() + 12, payload.begin() + 12 + static_cast<std::ptrdiff_t>(N), into.begin());
    time = now ? now : 1;
}

void NavigationManager::ProcessMessage(SonarMessage* message, int source, int)
{
    if (!message)
        return;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    const std::span<std::uint8_t> payload = SonarMessagePayload(message);
    // Taken once per message, so that a sentence is judged by one set of settings throughout.
    settings_ = NavigationSettings::Instance().GetBlock();
    switch (h.messageType) {
    case MessageTypeNmeaText: {
        if (payload.size() <= 12)
            return;
        const auto* text = reinterpret_cast<const char*>(payload.data() + 12);
        // The text may fill the payload without a closing zero, so the search stops at the
        // payload's end.
        const std::size_t length = strnlen(text, payload.size() - 12);
        const std::string_view line(text, length);
        const std::uint32_t now = ClockMilliseconds();
        // Dispatch must run first: DisciplineClock reads the parsed time and the arrival times it
        // stores. Recorded sentences are kept out, as their old times would pull the clock back.
        if (Dispatch(line, now) && source != PlaybackSource && settings_.NmeaTimeSync) {
            const std::string_view kind = line.size() >= 6 ? line.substr(3, 3) : std::string_view();
            // The message's own time, seconds and then milliseconds, is joined in 64 bits because
            // the product would overflow 32.
            DisciplineClock(kind, now, LeReadI32(payload, 0) * 1000LL + LeReadI32(payload, 4));
        }
        break;
    }
    case 2101:
        // 12 bytes of time and a 4-byte float.
        if (payload.size() >= 16) {
            std::lock_guard hold(lock_);
            kp_ = LeReadFloat(payload, 12);
        }
        break;
    case 2020:
        Keep(payload, attitude_, attitudeTime_);
        break;
    case 2040:
        Keep(payload, analog_, analogTime_);
        break;
    case 2060:
        Keep(payload, pressure_, pressureTime_);
        break;
    case 2070:
        Keep(payload, altitude_, altitudeTime_);
        break;
    case MessageTypeSonarData: {
        SonarDataHeader header;
        if (payload.size() < SonarDataHeader::Size || !header.Read(payload))
            return;
        Stamp(header, h.subsystem, h.channel, h.commandType, source);
        // Stamp works on a decoded copy, so without this write the message would keep its old
        // header.
        header.Write(payload);
        break;
    }
    default:
        break;
    }
}

// Takes one line, stores what it says if it is a known and intact sentence, and logs it in the
// ring either way. True means that block_ or trf_ and the kind's arrival time are new.
bool NavigationManager::Dispatch(std::string_view line, std::uint32_t receptionMs)
{
    bool accepted = false;
    const char* kindName = nullptr;
    // More than 6 characters are needed for the three letters at position 3, and a line without
    // its line feed is refused as incomplete.
    if (line.size() > 6 && line[0] == '$' && line.find('\n') != std::string_view::npos) {
        std::string_view kind = line.substr(3, 3);
        int index = KindIndex(kind);
        // In "$GPGGA" the letters at 3 are GGA. In "$PSIMSNS" they are IMS, which is not in the
        // table, so the seven letters after the dollar sign are tried.
        if (index < 0 && line.size() >= 8)
            index = KindIndex(line.substr(1, 7));
        std::string_view body;
        const SentenceCheck check = CheckSentence(line.substr(0, line.find_first_of("\r\n")), body);
        // A missing checksum is accepted, a wrong one is not.
        if (index >= 0 && (check == SentenceCheck::NoChecksum || check == SentenceCheck::ChecksumGood)) {
            // TRF has its own parser and its own store, so the table lookup below is skipped for
            // it.
            if (index == TransitFixKind) {
                TransitFix fix;
                if (ParseTransitFix(body, fix)) {
                    std::lock_guard hold(lock_);
                    trf_ = fix;
                    accepted = true;
                    kindName = Kinds[TransitFixKind];
                    kindTimes_[TransitFixKind] = receptionMs ? receptionMs : 1;
                }
            }
            const SentenceType* type = index == TransitFixKind ? nullptr : FindSentenceType(body, false);
            const std::string_view wanted = index < 17 ? std::string_view(Kinds[index]) : line.substr(1, 7);
            // The parser found from the body must be of the same kind as the index, or the arrival
            // time would be filed under another sentence.
            if (type && wanted == type->name) {
                SentenceFields fields;
                fields.Split(body);
                std::lock_guard hold(lock_);
                // The field count is tested first, so a parser is not run on a sentence with too
                // few fields.
                if (fields.Count() >= type->firstField + type->minFields &&
                    type->parse(fields, type->firstField, block_, static_cast<std::int32_t>(receptionMs / 1000))) {
                    accepted = true;
                    kindName = type->name;
                    kindTimes_[static_cast<std::size_t>(index)] = receptionMs ? receptionMs : 1;
                    Count(index);
                }
            }
        }
    }
    std::lock_guard hold(lock_);
    // Refused lines take a slot too, so the operator can see what arrives. With the prefix an
    // entry is at most 79 characters, and the oldest one is overwritten.
    std::string& slot = ring_[lineCount_ % RingLines];
    slot = accepted ? "OK:" : "??:";
    slot.append(line.substr(0, std::min<std::size_t>(line.size(), 76)));
    ++lineCount_;
    // Runs under the lock taken for the ring; the locks of the branches above ended with their
    // blocks.
    if (accepted)
        UpdateSummary(kindName);
    return accepted;
}

void NavigationManager::Count(int index)
{
    // Under the lock. The counted kinds, in the order of Kinds: GGA counts
    // with GLL, the two being one position sentence.
    static constexpr int NavigationCounts::*Counted[] = {
        &NavigationCounts::gll, &NavigationCounts::gll, &NavigationCounts::zda, &NavigationCounts::vtg,
        &NavigationCounts::gxy, &NavigationCounts::ggu, &NavigationCounts::events,
    };
    if (index < 0 || index >= static_cast<int>(std::size(Counted)))
        return;
    int& n = counts_.*Counted[index];
    // Stops at the largest int instead of overflowing.
    if (n < std::numeric_limits<int>::max())
        ++n;
    if (index == EventKind)
        counts_.eventText = block_.evt.texts[0];
}

void NavigationManager::TakeTimeOfDay(const SentenceTimeOfDay& t, std::uint32_t)
{
    summary_.hour = t.hour;
    summary_.minute = t.minute;
    // The milliseconds count from the start of the minute, so 59250 is 59.25 seconds.
    summary_.second = t.milliseconds * 0.001;
}

void NavigationManager::UpdateSummary(const char* kind)
{
    // Under the lock. Each sentence changes its part of the summary.
    const std::string_view k(kind);
    const std::uint32_t now = ClockMilliseconds();
    NavigationSummary& s = summary_;
    // A ZDA of the last 3 s keeps its time of day against GLL, GGA, GXY and GGU; TRF and RMC set
    // theirs regardless.
    const bool zdaFresh = Fresh(now, kindTimes_[2], ZdaMs);
    // RMA and RMC carry the same position, speed and course.
    const auto takeFix = [&](const auto& r) {
        SplitAngle(r.latitudeUnits, s.latDegrees, s.latMinutes);
        SplitAngle(r.longitudeUnits, s.lonDegrees, s.lonMinutes);
        s.latUnits = r.latitudeUnits;
        s.lonUnits = r.longitudeUnits;
        s.ns = r.ns;
        s.ew = r.ew;
        if (r.hasSpeed) {
            s.speedKnots = r.speedKnots;
            s.speedKmh = r.speedKnots * 1.852;
        }
        if (r.hasCourse)
            s.course = r.course;
        s.courseTime = now;
    };
    // A time of day without a date (GXY, GGU, GLL, GGA) takes the date from
    // the computer's clock, unless a sentence gave a date within 3 s; the
    // day nearest to the sentence's time: just after midnight a fix of
    // 23:59:59 belongs to the day before.
    const auto dateFromClock = [&](const SentenceTimeOfDay& t) {
        if (s.dateTime != 0 && Fresh(now, s.dateTime, ZdaMs))
            return;
        // Marks the date as the computer's guess. Stamp leaves such a date out while a file is
        // played, when today's date would be wrong for old data.
        s.dateValid = false;
        const std::int64_t wall = ClockNow().seconds * 1000LL;
        const std::int64_t timeOfDay = ((t.hour * 60LL + t.minute) * 60) * 1000 + t.milliseconds;
        // The double remainder stays positive for times before 1970 as well. It also works the
        // other way round from the case above: with the clock at 23:59:58 and a fix of 00:00:01,
        // the fix seems almost 24 hours old, more than half a day, so the next day is taken.
        std::int64_t dayStart = wall - ((wall % DayMs) + DayMs) % DayMs;
        const std::int64_t fix = dayStart + timeOfDay;
        if (fix - wall > DayMs / 2)
            dayStart -= DayMs;
        else if (wall - fix > DayMs / 2)
            dayStart += DayMs;
        CalendarTime c;
        if (TimeToCalendar(dayStart / 1000, c)) {
            s.day = c.day;
            s.month = c.month;
            s.year = c.year;
        }
    };
    if (k == "GGA" || k == "GLL") {
        const SensorBlock::Gll& g = k == "GGA" ? block_.gga : block_.gll;
        SplitAngle(g.latitudeUnits, s.latDegrees, s.latMinutes);
        SplitAngle(g.longitudeUnits, s.lonDegrees, s.lonMinutes);
        s.latUnits = g.latitudeUnits;
        s.lonUnits = g.longitudeUnits;
        s.ns = g.ns;
        s.ew = g.ew;
        // Coordinates are stored whatever the setting, but only the chosen source (0 GXY, 1
        // latitude and longitude, 2 GGU) sets the kind and time of the position. Stamp and
        // NavStatus so follow one source when several arrive.
        if (settings_.XYORLatLong == 1) {
            s.positionKind = 2;
            s.positionTime = now;
        }
        // A sentence with an empty time field must not put a zero time into the summary.
        if (!zdaFresh && g.timeGiven) {
            TakeTimeOfDay(g.time, now);
            s.dateValid = false;
            dateFromClock(g.time);
        }
    } else if (k == "TRF") {
        // Status A marks a valid fix; with another status the position, time and date stay as they
        // were.
        if (trf_.status == 'A') {
            TakeTimeOfDay(trf_.time, now);
            s.day = trf_.day;
            s.month = trf_.month;
            s.year = trf_.year;
            s.dateValid = true;
            s.dateTime = now;
            SplitAngle(trf_.latitudeUnits, s.latDegrees, s.latMinutes);
            SplitAngle(trf_.longitudeUnits, s.lonDegrees, s.lonMinutes);
            s.latUnits = trf_.latitudeUnits;
            s.lonUnits = trf_.longitudeUnits;
            s.ns = trf_.ns;
            s.ew = trf_.ew;
            if (settings_.XYORLatLong == 1) {
                s.positionKind = 2;
                s.positionTime = now;
            }
        }
    } else if (k == "RMA") {
        const SensorBlock::Rma& r = block_.rma;
        if (r.status == 'A') {
            takeFix(r);
            if (settings_.XYORLatLong == 1) {
                s.positionKind = 2;
                s.positionTime = now;
            }
        }
    } else if (k == "ZDA") {
        TakeTimeOfDay(block_.zda.time, now);
        s.day = block_.zda.day;
        s.month = block_.zda.month;
        s.year = block_.zda.year;
        s.dateValid = true;
        s.dateTime = now;
    } else if (k == "RMC") {
        const SensorBlock::Rmc& r = block_.rmc;
        if (r.status == 'A') {
            TakeTimeOfDay(r.time, now);
            takeFix(r);
            // An RMC without a date keeps the date already known.
            if (r.year > 0) {
                s.day = r.day;
                s.month = r.month;
                s.year = r.year;
                s.dateValid = true;
                s.dateTime = now;
            }
            if (settings_.XYORLatLong == 1) {
                s.positionKind = 2;
                s.positionTime = now;
            }
        }
    } else if (k == "GXY" || k == "GGU") {
        const SensorBlock::Grid& g = k == "GXY" ? block_.gxy : block_.ggu;
        s.x = g.x;
        s.y = g.y;
        const int wanted = k == "GXY" ? 0 : 2;
        if (settings_.XYORLatLong == wanted) {
            s.positionKind = k == "GXY" ? 1 : 3;
            s.positionTime = now;
        }
        if (!zdaFresh && g.timeGiven) {
            TakeTimeOfDay(g.time, now);
            dateFromClock(g.time);
        }
    } else if (k == "VTG") {
        if (block_.vtg.hasCourse)
            s.course = block_.vtg.courseTrue;
        if (block_.vtg.hasSpeed) {
            s.speedKnots = block_.vtg.speedKnots;
            s.speedKmh = block_.vtg.speedKmh;
        }
        s.courseTime = now;
    } else if (k == "HDT") {
        s.heading = block_.hdt.value;
        s.headingTime = now;
    } else if (k == "PSIMSNS") {
        // Cuts to whole degrees: 123.7 becomes 123.
        s.heading = std::trunc(block_.psimsns.value);
        s.headingTime = now;
    } else if (k == "MTW") {
        s.waterTemperature = block_.mtw.value;
    } else if (k == "DBT") {
        s.dbtMetres = block_.dbt.metres;
        s.dbtTime = now;
    } else if (k == "DPT") {
        s.dptDepth = block_.dpt.depth;
        s.dptOffset = block_.dpt.offset;
        s.dptTime = now;
    } else if (k == "EVT") {
        // Other event codes make no mark; Count has already kept their text. The call is made with
        // lock_ held, so nothing it reaches may wait for a thread that needs this lock.
        if (block_.evt.code == 'M' || block_.evt.code == 'm')
            GeneralSettings::Instance().NewEventMark(block_.evt.texts[0]);
    } else if (k == "EMA") {
        GeneralSettings::Instance().SetEventMark(block_.ema.markNumber, block_.ema.text);
    } else if (k == "OSD") {
        const SensorBlock::Osd& o = block_.osd;
        if (o.headingStatus == 'A') {
            s.heading = o.heading;
            s.headingTime = now;
        }
        if (o.hasCourse)
            s.course = o.course;
        if (o.hasSpeed) {
            // K is km/h, N knots and S statute miles an hour: 10 S gives 8.69 knots and 16.09
            // km/h. Another unit leaves both speeds alone.
            if (o.speedUnits == 'K') {
                s.speedKmh = o.speed;
                s.speedKnots = o.speed * 0.53996;
            } else if (o.speedUnits == 'N') {
                s.speedKnots = o.speed;
                s.speedKmh = o.speed * 1.852;
            } else if (o.speedUnits == 'S') {
                s.speedKnots = o.speed * 0.868976;
                s.speedKmh = o.speed * 1.6093;
            }
        }
        s.courseTime = now;
    }
    // Set for every accepted sentence, even one that changed no field, so it tells that the
    // receiver is talking.
    s.updateTime = now ? now : 1;
    s.everUpdated = true;
}

// Compares a sentence's time with the reception time of its message and corrects the clock. An
// offset above 5 s sets the clock at once; a smaller one passes through a filter and is worked off
// in small steps, so that a single late sentence cannot shake the clock.
void NavigationManager::DisciplineClock(std::string_view kind, std::uint32_t, std::int64_t receptionMs)
{
    std::int64_t nmeaMs = 0;
    std::int64_t sourceTime = 0;
    {
        std::lock_guard hold(lock_);
        // ZDA leads because it carries a date. GGA takes over when it came more than 3 s after the
        // last ZDA: with a ZDA at 10000, a GGA at 13000 is not used and one at 13001 is.
        const bool ggaNewer = kindTimes_[1] > kindTimes_[2] + ZdaMs;
        if (kind == "ZDA" && !ggaNewer) {
            const SensorBlock::Zda& z = block_.zda;
            // Hour and minute zero may be a receiver without a time, so the first minute of the
            // day is passed over as well.
            if (z.time.hour == 0 && z.time.minute == 0)
                return;
            // Never a date before 1980: a receiver without a fix says 1980 or earlier.
            if (z.year < 1980 || z.month < 1 || z.month > 12 || z.day < 1 || z.day > 31)
                return;
            const int yday = TimeMonthDayToDayOfYear(z.month, z.day, z.year);
            std::int64_t days = 0;
            // Counts the days since 1970 by the leap-year rule. For 1 March 2000 the loop gives
            // 10957, and day 61 of the year adds 60, which makes 11017.
            for (int y = 1970; y < z.year; ++y)
                days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
            days += yday - 1;
            nmeaMs = days * DayMs + ((z.time.hour * 60LL + z.time.minute) * 60) * 1000 + z.time.milliseconds;
            sourceTime = kindTimes_[2];
        } else if ((kind == "GGA" || kind == "GLL") && ggaNewer) {
            const SentenceTimeOfDay& t = block_.gga.time;
            if (t.hour == 0 && t.minute == 0)
                return;
            const std::int64_t timeOfDay = ((t.hour * 60LL + t.minute) * 60) * 1000 + t.milliseconds;
            // The sentence has no date, so it takes the day of the message's own reception time,
            // moved by one when that brings the two closer.
            std::int64_t dayStart = receptionMs - ((receptionMs % DayMs) + DayMs) % DayMs;
            if (dayStart + timeOfDay - receptionMs > DayMs / 2)
                dayStart -= DayMs;
            else if (receptionMs - (dayStart + timeOfDay) > DayMs / 2)
                dayStart += DayMs;
            nmeaMs = dayStart + timeOfDay;
            sourceTime = kindTimes_[1];
        } else {
            return;
        }
        // The same arrival is used once; a second pass would weigh one measurement twice in the
        // filter.
        if (sourceTime == usedSourceTime_)
            return;
        usedSourceTime_ = sourceTime;
    }
    const std::int64_t offset = nmeaMs - receptionMs;
    // Clamped before the cast, as a wrong date can give an offset far beyond an int.
    lastOffset_ = static_cast<int>(std::clamp<std::int64_t>(offset, -2147483647, 2147483647));
    if (std::llabs(offset) > 5000) {
        TimeValue t;
        t.seconds = static_cast<std::int32_t>(nmeaMs / 1000);
        t.milliseconds = static_cast<std::int32_t>(nmeaMs % 1000);
        // The computer's clock only where setting it is allowed; otherwise
        // the program's own clock takes the time.
        if (TimeSyncStatistics::Instance().IsTimeSetAllowed())
            ClockSetSystemTime(t);
        else
            ClockSetReference(t);
        // The old average was measured against the clock as it stood before the jump.
        filtered_ = 0.0;
        remainder_ = 0.0;
        return;
    }
    // Small offsets are mostly jitter and weigh 2 percent, larger ones 10 percent. From an average
    // of 0, an offset of 100 ms gives 2 and one of 1000 ms gives 100.
    if (std::llabs(offset) < 201)
        filtered_ = 0.98 * filtered_ + 0.02 * static_cast<double>(offset);
    else
        filtered_ = 0.1 * static_cast<double>(offset) + 0.9 * filtered_;
    // A twentieth of the average is worked off each time, in whole milliseconds, and the fraction
    // is carried over, or an average below 20 would not move the clock. An average of 100 gives a
    // step of 5 and leaves 95.
    const double step = filtered_ * 0.05 + remainder_;
    const auto w = static_cast<std::int32_t>(step);
    remainder_ = step - w;
    if (w != 0) {
        // The offset is positive when the sentence is ahead of the clock, and the correction takes
        // the opposite sign.
        ClockApplyCorrection(-w);
        filtered_ -= w;
    }
}

// Fills the header in numbered steps whose order counts: the channel number comes first because
// the event marks are kept by it. Stale or missing values leave the header's own fields as the
// sonar sent them.
void NavigationManager::Stamp(SonarDataHeader& h, int subsystem, int channel, int commandType, int source)
{
    const std::uint32_t now = ClockMilliseconds();
    // A pulse on the mark input is a new event mark.
    if (markPulse_ && markPulse_())
        GeneralSettings::Instance().NewEventMark();
    const GeneralSettingsFields g = GeneralSettings::Instance().Get();
    std::lock_guard hold(lock_);
    // 1. The channel number of this program's subsystem.
    if (sonarSettings_) {
        const SubsystemSettings s = sonarSettings_();
        // Command type 4 is numbered after the input channels: with offset 2 and 4 inputs, channel
        // 1 becomes 3, or 7 for that type.
        if (subsystem == s.SubSystem)
            h.ChannelNumber = s.SubsystemChannelOffset + channel + (commandType == 4 ? s.InputChannels : 0);
    }
    const NavigationSummary& s = summary_;
    // 2. The time of day from the sonar clock's own hour, minute and second
    // when the sonar gave no milliseconds.
    const std::int64_t tod = (h.Hour * 3600LL + h.Minute * 60LL + h.Second) * 1000;
    // In whole seconds this lets through 00:00:02 to 23:59:58; a header without a time stays at 0.
    if (h.MillisecondsToday == 0 && tod >= 1008 && tod <= 86398999)
        h.MillisecondsToday = static_cast<std::uint32_t>(tod);
    // 3. Event marks: channels 0 .. 62 only, each stamped once per mark.
    if (!marksFilled_ && g.MarkNumber != 0) {
        marks_.fill(g.MarkNumber);
        marksFilled_ = true;
    }
    if (h.ChannelNumber >= 0 && h.ChannelNumber < MarkChannels && g.MarkNumber != 0 &&
        marks_[static_cast<std::size_t>(h.ChannelNumber)] != g.MarkNumber) {
        marks_[static_cast<std::size_t>(h.ChannelNumber)] = g.MarkNumber;
        // The header field has 16 bits, so mark 65537 is written as 1.
        h.MarkNumber = static_cast<std::uint16_t>(g.MarkNumber & 0xFFFF);
        char text[24] = {};
        // At most 23 characters are copied, which keeps a closing zero. The loop packs two to a
        // word, low byte first, so "AB" becomes 0x4241; the header may have no more than 12 such
        // words, or it would read past the text.
        std::memcpy(text, g.Annotation.data(), std::min<std::size_t>(g.Annotation.size(), 23));
        for (std::size_t i = 0; i < h.AnnotationWord.size(); ++i)
            h.AnnotationWord[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[2 * i]) |
                                                             static_cast<std::uint8_t>(text[2 * i + 1]) << 8);
    }
    StampSensors(h, g, now);
    // 9., 10. Course, speed and heading while fresh.
    if (Fresh(now, s.courseTime, FreshMs)) {
        // Course goes in as whole degrees and speed as tenths of a knot, so 4.5 knots is 45. Both
        // are clamped because converting a double outside the 16-bit range is undefined.
        h.NMEACourse = static_cast<std::int16_t>(std::clamp(s.course, -32768.0, 32767.0));
        h.NMEASpeed = static_cast<std::int16_t>(std::clamp(s.speedKnots * 10.0, -32768.0, 32767.0));
    }
    if (Fresh(now, s.headingTime, FreshMs))
        h.Heading100Degrees = static_cast<std::uint16_t>(std::clamp(s.heading * 100.0, 0.0, 65535.0));
    // 11. Time, date and position while the summary is fresh.
    if (Fresh(now, s.updateTime, FreshMs)) {
        h.NMEAHour = static_cast<std::int16_t>(s.hour);
        h.NMEAMinute = static_cast<std::int16_t>(s.minute);
        h.NMEASecond = static_cast<std::int16_t>(s.second);
        // The month is checked because the summary may not have had a date yet. A date guessed
        // from the computer's clock is used for live data but not in playback.
        if ((s.dateValid || !Storage().IsPlaybackActive()) && s.month >= 1 && s.month <= 12) {
            h.NMEADay = static_cast<std::int16_t>(TimeMonthDayToDayOfYear(s.month, s.day, s.year));
            h.NMEAYear = static_cast<std::int16_t>(s.year);
        }
        auto clampInt = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)); };
        switch (s.positionKind) {
        case 1:
            h.SourceCoordX = clampInt(s.x);
            h.SourceCoordY = clampInt(s.y);
            // Thousandths fit 32 bits up to about 2147483, so larger values go in tenths: 500000.5
            // is stored as 500000500 with units 1, but 4500000.5 as 45000005 with units 3. One
            // large coordinate switches both, as they share the units field.
            if (std::fabs(s.x) > 2000000 || std::fabs(s.y) > 2000000) {
                h.GroupCoordX = clampInt(s.x * 10);
                h.GroupCoordY = clampInt(s.y * 10);
                h.CoordUnits = 3;
            } else {
                h.GroupCoordX = clampInt(s.x * 1000);
                h.GroupCoordY = clampInt(s.y * 1000);
                h.CoordUnits = 1;
            }
            break;
        case 2: {
            // Seconds of arc, and minutes x 10000 exactly as the digits gave them.
            h.SourceCoordX = ArcSecondsOfUnits(s.lonUnits);
            h.SourceCoordY = ArcSecondsOfUnits(s.latUnits);
            // The stored units carry no sign, so west and south are made negative here: 30 degrees
            // west is -18000000.
            h.GroupCoordX = s.ew == 'W' || s.ew == 'w' ? -s.lonUnits : s.lonUnits;
            h.GroupCoordY = s.ns == 'S' || s.ns == 's' ? -s.latUnits : s.latUnits;
            h.CoordUnits = 2;
            break;
        }
        case 3:
            h.SourceCoordX = clampInt(s.x);
            h.SourceCoordY = clampInt(s.y);
            h.GroupCoordX = clampInt(s.x * 10);
            h.GroupCoordY = clampInt(s.y * 10);
            h.CoordUnits = 3;
            break;
        default:
            break;
        }
    }
    // 12. The kilometre post.
    if (!(h.ValidityFlags & ValidityKP))
        h.KP = kp_;
    // 13. The antenna offsets go with the sonar's own data.
    if (source == DataLinkSource) {
        h.NMEAAntennaeR = g.NMEAantennaeR;
        h.NMEAAntennaeO = g.NMEAantennaeO;
    }
}

// Temperature and pressure must be stamped before the depth, which is worked out from both header
// fields when no depth sentence is fresh. Without fresh sensor values it uses those that came in
// the header.
void NavigationManager::StampSensors(SonarDataHeader& h, const GeneralSettingsFields& g, std::uint32_t now)
{
    // Under the lock.
    const GeneralSettingsFields& c = g;
    // 4. Temperature.
    if (const auto tenths = TemperatureTenths(c, Fresh(now, analogTime_, AnalogFreshMs), analog_))
        h.Temperature10DegC = *tenths;
    // 5. Attitude and heave.
    if (Fresh(now, attitudeTime_, FreshMs))
        StampAttitude(h, c, attitude_);
    // 6. Pressure.
    if (Fresh(now, pressureTime_, FreshMs))
        h.PressurePSI1000 = PressurePsi1000(LeReadI32(pressure_, 0), c);
    // 7. Depth: a fresh depth sentence, else from the pressure. A depth
    // sentence that stopped does not stand for the depth of later pings.
    if (!(h.ValidityFlags & ValidityDepth)) {
        const double dpt = Fresh(now, summary_.dptTime, FreshMs) ? summary_.dptDepth * 1000.0 : 0.0;
        // A depth of zero counts as none and falls back to the pressure. The cap keeps the
        // millimetres within 32 bits.
        if (dpt > 0.0)
            h.DepthmM = static_cast<std::int32_t>(std::min(dpt, 2147483647.0));
        else
            h.DepthmM = DepthFromPressureMm(h.PressurePSI1000, h.Temperature10DegC / 10.0, c.SalinityPPM);
    }
    // 8. Altitude.
    double altitude = 0.0;
    // The cases that set the local altitude leave it at 0 when their source is stale, and the
    // header then keeps its own value. Source 2 writes the received number directly, past the
    // checks below.
    switch (g.AltitudeSource) {
    case 1:
        if (Fresh(now, summary_.dbtTime, FreshMs))
            altitude = summary_.dbtMetres * 1000.0;
        break;
    case 2:
        if (Fresh(now, altitudeTime_, FreshMs))
            h.Altitude = LeReadI32(altitude_, 4);
        break;
    case 3:
        altitude = g.EstimatedAltitude * 1000.0;
        break;
    case 4:
        if (bottom_ && g.AltitudeSourceChannel >= 0 && g.AltitudeSourceChannel < 8) {
            const TrackedBottom b = bottom_(g.AltitudeSourceChannel);
            // The sample number over the rate is the time down and back, hence the half: 40000
            // samples at 20000 a second and 1500 m/s give 1500 m, stored as 1500000. The test
            // avoids dividing by a rate of zero.
            if (b.sampleRate > 0)
                altitude = b.sample / b.sampleRate * g.WaterSoundSpeed / 2.0 * 1000.0;
        }
        break;
    default:
        break;
    }
    if (altitude > 0.0 && std::isfinite(altitude))
        h.Altitude = static_cast<std::int32_t>(std::min(altitude, 2147483647.0));
}

std::string NavigationManager::GetSentenceLine(int i) const
{
    std::lock_guard hold(lock_);
    // The index is a place in the ring, not an age: after a wrap, slot 0 may be newer than slot 1.
    // An index outside the ring gives an empty line.
    return i >= 0 && i < RingLines ? ring_[static_cast<std::size_t>(i)] : std::string();
}

NavigationSummary NavigationManager::GetSummary() const
{
    // The whole record is copied under the lock, so a caller does not see half of one sentence and
    // half of the next.
    std::lock_guard hold(lock_);
    return summary_;
}

NavigationCounts NavigationManager::GetCounts() const
{
    std::lock_guard hold(lock_);
    return counts_;
}

int NavigationManager::NavStatus() const
{
    const std::uint32_t now = ClockMilliseconds();
    std::lock_guard hold(lock_);
    // 2 means a position from the chosen source within 10 s, 1 that some sentence was accepted in
    // that time, 0 neither. A receiver that sends heading alone therefore shows 1.
    if (Fresh(now, summary_.positionTime, StatusMs))
        return 2;
    if (Fresh(now, summary_.updateTime, StatusMs))
        return 1;
    return 0;
}

} // namespace subbottom
