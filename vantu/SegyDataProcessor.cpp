/*
 * Fills the 240-byte headers of sonar data messages with the latest sensor and navigation values.
 * ProcessMessage is the way in: type 80 messages are stamped in place, while other messages
 * refresh the state that later stamps use. Sensor blocks are kept with their arrival time and are
 * ignored once stale. Navigation sentences are decoded into record_, copied to nav_ according to
 * the chosen sources and may also steer the clock; lock_ guards both records. Results therefore
 * depend on message order: a sensor value reaches the data messages that follow it.
 */
#include "vantu/SegyDataProcessor.h"

#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"
#include "core/TimeSyncStatistics.h"
#include "core/UtcCalendar.h"
#include "navigation/SeaWater.h"
#include "navigation/SentenceFields.h"
#include "recording/clock/ClockKeeping.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vantu {

using namespace nerivade;

namespace {

using Bytes = std::span<std::uint8_t>;
using CBytes = std::span<const std::uint8_t>;

// Length of the prefix before the body of a sensor or navigation message; SynchroniseClock reads
// its first two words as the message's time.
constexpr std::size_t StampBytes = 12;
constexpr std::size_t DataHeaderBytes = 240;

// Offsets in the 240-byte data header.
enum : std::size_t {
    ChannelNumber = 12,
    ValidityFlags = 30,
    AntennaeR = 36,
    AntennaeO = 38,
    SourceCoordX = 72,
    SourceCoordY = 76,
    GroupCoordX = 80,
    GroupCoordY = 84,
    CoordUnits = 88,
    AnnotationWords = 90,
    SampleInterval = 116,
    PressurePsi = 132,
    DepthMm = 136,
    Altitude = 144,
    SoundSpeed = 148,
    Heading = 172,
    Pitch = 174,
    Roll = 176,
    Temperature = 178,
    HeaveSamples = 180,
    MarkNumber = 184,
    NmeaHour = 186,
    NmeaMinute = 188,
    NmeaSecond = 190,
    NmeaCourse = 192,
    NmeaSpeed = 194,
    NmeaDay = 196,
    NmeaYear = 198,
};

// Stamp sets this bit when it writes pitch and roll; on playback it tells that the header already
// holds a recorded attitude.
constexpr std::uint16_t PitchRollValid = 0x20;

// Offsets in the attitude block (the body of a 2020 message).
enum : std::size_t { BlockPitch = 12, BlockRoll = 14, BlockHeave = 20, BlockHeading = 22 };

// Truncates toward zero with a defined result for bad input: NaN gives 0 and values beyond 32 bits
// give the nearest limit, where a bare cast would be undefined.
std::int32_t Trunc(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Keeps the low 16 bits and does not saturate: 40000 becomes -25536. Stamp therefore bounds the
// temperature and the heave it writes to the header before they come here.
std::int16_t Trunc16(double v) { return static_cast<std::int16_t>(Trunc(v)); }

// -180 … 180 after one wrap.
double Wrap(double degrees)
{
    // One turn is enough for an angle within 180 degrees less a bias of up to 360: 179 - (-3) =
    // 182 becomes -178.
    if (degrees > 180)
        return degrees - 360;
    if (degrees < -180)
        return degrees + 360;
    return degrees;
}

// The name of a sentence's address: the last three letters ("GGA" of
// "$GPGGA"), or "PSIMSNS".
std::string SentenceName(CBytes text)
{
    std::string address;
    std::size_t i = 0;
    while (i < text.size() && text[i] != '$' && text[i] != '!' && text[i] != 0)
        ++i;
    // The first increment steps over the '$' or '!'. The limit of 16 stops a text without
    // separators from growing the address.
    for (++i; i < text.size() && text[i] != ',' && text[i] != '*' && text[i] != 0 && address.size() < 16; ++i)
        address.push_back(static_cast<char>(text[i]));
    // Must come before the three-letter cut, which would turn this address into "SNS".
    if (address.rfind("PSIMSNS", 0) == 0)
        return "PSIMSNS";
    return address.size() >= 3 ? address.substr(address.size() - 3) : address;
}

// Seconds since 1970 of a date and a time of day.
std::int64_t SecondsOf(std::int64_t year, int month, int day, const SentenceTimeOfDay& t)
{
    // t.milliseconds counts from the start of the minute, so its whole seconds are added here;
    // SynchroniseClock takes the remainder with % 1000.
    return UtcDaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400
        + std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.milliseconds / 1000;
}

// The date (yesterday, today or tomorrow of `reference`) that puts the time
// of day nearest to it: a sentence from just before midnight taken just
// after it belongs to the day before.
CalendarTime NearestDate(std::int64_t reference, const SentenceTimeOfDay& t)
{
    CalendarTime best{};
    std::int64_t bestDistance = -1;
    // With the reference at 00:00:05 and a sentence of 23:59:58, yesterday is 7 s away and today
    // 86393 s, so yesterday wins. On a tie the earlier day stays. If no day converts, the result
    // is all zeros.
    for (int k = -1; k <= 1; ++k) {
        CalendarTime c{};
        if (!TimeToCalendar(reference + std::int64_t{k} * 86400, c))
            continue;
        const std::int64_t distance = std::llabs(SecondsOf(c.year, c.month, c.day, t) - reference);
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    return best;
}

template <typename Fix>
void TakePosition(NavData& nav, const Fix& fix)
{
    const double latitude = fix.latitude;
    const double longitude = fix.longitude;
    const char ns = fix.ns;
    const char ew = fix.ew;
    nav.latitudeUnits = fix.latitudeUnits;
    nav.longitudeUnits = fix.longitudeUnits;
    nav.latitudeDegrees = Trunc(latitude / 100);
    nav.latitudeMinutes = static_cast<float>(latitude - nav.latitudeDegrees * 100.0);
    nav.longitudeDegrees = Trunc(longitude / 100);
    nav.longitudeMinutes = static_cast<float>(longitude - nav.longitudeDegrees * 100.0);
    nav.latitudeHemisphere = ns == 'S' || ns == 's' ? 'S' : 'N';
    nav.longitudeHemisphere = ew == 'W' || ew == 'w' ? 'W' : 'E';
}

void TakeTime(NavData& nav, const SentenceTimeOfDay& t)
{
    nav.hour = t.hour;
    nav.minute = t.minute;
    nav.second = t.second;
}

void TakeComputerDate(NavData& nav, const SentenceTimeOfDay& t)
{
    // GGA and GLL sentences give a time of day without a date, so the date comes from the
    // program's clock.
    const CalendarTime c = NearestDate(ClockNow().seconds, t);
    nav.day = c.day;
    nav.month = c.month;
    nav.year = c.year;
}

// Day of year: the day, the days of the months before, one more after
// February of a year divisible by four.
int DayOfYear(int day, int month, int year)
{
    static constexpr int Before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // A month of 0, as before a date has arrived, would index outside the table. 1 March 2024
    // gives 1 + 59 + 1 = 61, and the two-digit year 24 gives the same.
    const int m = std::clamp(month, 1, 12);
    return day + Before[m - 1] + (year % 4 == 0 && month > 2 ? 1 : 0);
}

} // namespace

// Returns millimetres from the header's pressure in thousandths of a psi, so the caller must have
// written that field first. A pressure of zero or less gives 0 without the mounting offset. The
// density is evaluated at the measured pressure and at a temperature held to 0 to 50 degrees.
std::int32_t DepthFromPressure(CBytes header, double temperature, float mountingOffset)
{
    const double psi = LeReadI32(header, PressurePsi) / 1000.0;
    if (!(psi > 0))
        return 0;
    const double bar = (psi - 14.7) / 14.5;
    const double t = std::clamp(temperature, 0.0, 50.0);
    const double density = SeaWaterDensity(35.0, t, bar);
    // Takes off one atmosphere, converts to pascals and divides by gravity and density. At 161.7
    // psi, 147 psi remain, or 1000000 Pa; with a density of 1025 that is about 99.55 m. Less than
    // 14.7 psi gives a negative depth.
    double depth = density > 0 ? (psi - 14.7) * 100000.0 / 14.7 / 9.8 / density : 0.0;
    depth = std::clamp(depth + mountingOffset, -10000.0, 10000.0);
    return Trunc(depth * 1000.0);
}

// Gives the shift from antenna to source in ten-thousandths of a minute of arc, reading the
// antenna distances, course and latitude from the header. Those fields must therefore be in place
// before the call. With flag bit 0 clear or a short header both results are 0.
void NavComputeAntennaOffset(CBytes header, int gpsFlags, int& dLat, int& dLon)
{
    dLat = 0;
    dLon = 0;
    if (!(gpsFlags & 1) || header.size() < DataHeaderBytes)
        return;
    const double r = LeReadI16(header, AntennaeR) * 0.01;
    const double o = LeReadI16(header, AntennaeO) * 0.01;
    const double a = LeReadI16(header, NmeaCourse) * M_PI / 180.0 - std::atan2(o, r);
    const double s = std::sqrt(r * r + o * o);
    // A minute of latitude is 1852 m. With R at 18.52 m, O at 0 and course 0, the shift is about
    // -100 units, that is, to the south.
    dLat = Trunc(-std::cos(a) * s / 1852.0 * 10000.0);
    double lon = std::sin(a) * s / 1852.0 * 10000.0;
    // Minutes of longitude shrink with the cosine of the latitude, so the same distance needs more
    // of them: twice as many at 60 degrees. The test avoids dividing by zero at a pole.
    const double c = std::cos(LeReadI32(header, GroupCoordY) * M_PI / (180.0 * 60.0 * 10000.0));
    if (c != 0)
        lon /= c;
    dLon = Trunc(lon);
}

SegyDataProcessor::SegyDataProcessor(std::function<NavigationSettings()> settings, Options options)
    : settingsSource_(std::move(settings)), options_(std::move(options))
{
    if (!options_.clockSetAllowed)
        options_.clockSetAllowed = [] { return TimeSyncStatistics::Instance().IsTimeSetAllowed(); };
    // The default source brings its own change count. A caller that supplies general without a
    // count has it read again for each message.
    if (!options_.general) {
        options_.general = [] { return GeneralSettings::Instance().Get(); };
        options_.generalChangeCount = [] { return GeneralSettings::Instance().GetChangeCount(); };
    }
}

bool SegyDataProcessor::Fresh(const SensorBlockCopy& block, std::uint32_t now) const
{
    // Unsigned subtraction stays right when the millisecond counter wraps: arrival at 0xFFFFFFF0
    // and now at 0x10 give 32 ms. The present flag is needed because 0 is a valid arrival time.
    return block.present && now - block.arrivalMs < FreshMs;
}

// Settings are brought up to date before the message is handled, so one message sees one set of
// values throughout. Sensor messages change stored state; a data message has its header rewritten.
void SegyDataProcessor::ProcessMessage(SonarMessage* message, int source, int)
{
    if (!message)
        return;
    // The change count spares a copy of the settings for each message; generalTaken_ forces the
    // first copy whatever the count is.
    if (!options_.generalChangeCount) {
        general_ = options_.general();
    } else if (const int count = options_.generalChangeCount(); !generalTaken_ || count != generalSeen_) {
        general_ = options_.general();
        generalSeen_ = count;
        generalTaken_ = true;
    }
    // The mark present at start is not stamped; every later one is, the
    // first after a start at 0 included.
    if (!marksStarted_) {
        marks_.fill(general_.MarkNumber);
        marksStarted_ = true;
    }
    // Reading and clearing the request in one step means that a request raised during the load is
    // kept for the next message.
    if (reload_.exchange(0) != 0 && settingsSource_)
        settings_ = settingsSource_();
    const std::uint16_t type = SonarMessageType(message);
    if (type == 2002)
        TakeNavigation(message, source);
    const std::uint32_t now = ClockMilliseconds();
    if (type == 80)
        Stamp(message, source, now);
    else
        KeepSensorBlock(message, now);
}

// Decodes one sentence, counts it by kind, offers it to the clock and then copies it to nav_.
// Sentences that decode to nothing change neither the counts nor nav_.
void SegyDataProcessor::TakeNavigation(const SonarMessage* message, int source)
{
    const CBytes payload = SonarMessagePayload(message);
    if (payload.size() <= StampBytes)
        return;
    bool taken = false;
    {
        // The lock ends with this block because SynchroniseClock and UpdateFromNavRecord take it
        // themselves.
        std::lock_guard l(lock_);
        taken = record_.DecodeSensorMessage(message) != ParseNothing;
    }
    static const struct {
        const char* name;
        Kind kind;
    } Names[] = {{"GGA", KindGGA}, {"GLL", KindGLL}, {"RMC", KindRMC},        {"ZDA", KindZDA},
                 {"VTG", KindVTG}, {"EVT", KindEVT}, {"PSIMSNS", KindPSIMSNS}};
    const std::string name = SentenceName(payload.subspan(StampBytes));
    int kind = -1;
    for (const auto& n : Names)
        if (name == n.name)
            kind = n.kind;
    // Must precede SynchroniseClock, which knows a new sentence by its changed count.
    if (taken && kind >= 0)
        ++counts_[static_cast<std::size_t>(kind)];
    // Played-back sentences hold old times and must not move the clock.
    if (source != PlaybackSource && settings_.TSEnable && taken)
        SynchroniseClock(kind, payload);
    if (taken && kind >= 0)
        UpdateFromNavRecord(kind, ClockMilliseconds());
}

// Position and time are each taken from the one sentence kind chosen in the settings, so two
// receivers' sentences do not mix within them. Course, speed, event text and the PSIMSNS value
// have no such choice and are taken whenever they arrive.
void SegyDataProcessor::UpdateFromNavRecord(int kind, std::uint32_t now)
{
    std::lock_guard l(lock_);
    const SensorBlock& s = record_.SensorBlock();
    NavData& nav = nav_;
    const auto fix = [&] {
        nav.lastFixMs = now;
        nav.haveFix = true;
    };
    switch (kind) {
    case KindRMC:
        if (settings_.LatLonSource == NavigationSettings::PositionRMC) {
            TakePosition(nav, s.rmc);
            fix();
        }
        if (settings_.TimeSource == NavigationSettings::TimeRMC) {
            TakeTime(nav, s.rmc.time);
            nav.day = s.rmc.day;
            nav.month = s.rmc.month;
            nav.year = s.rmc.year % 100; // the sentence's two digits
        }
        break;
    case KindGGA:
    case KindGLL: {
        const SensorBlock::Gll& g = kind == KindGGA ? s.gga : s.gll;
        const int position = kind == KindGGA ? NavigationSettings::PositionGGA : NavigationSettings::PositionGLL;
        const int time = kind == KindGGA ? NavigationSettings::TimeGGA : NavigationSettings::TimeGLL;
        if (settings_.LatLonSource == position) {
            TakePosition(nav, g);
            fix();
        }
        if (settings_.TimeSource == time) {
            TakeTime(nav, g.time);
            TakeComputerDate(nav, g.time);
        }
        break;
    }
    case KindZDA:
        if (settings_.TimeSource == NavigationSettings::TimeZDA) {
            TakeTime(nav, s.zda.time);
            nav.day = s.zda.day;
            nav.month = s.zda.month;
            nav.year = s.zda.year;
        }
        break;
    case KindEVT:
        std::memcpy(nav.eventText.data(), s.evt.texts, std::min(sizeof s.evt.texts, nav.eventText.size()));
        break;
    case KindVTG:
        nav.courseTrue = static_cast<float>(s.vtg.courseTrue);
        nav.courseMagnetic = static_cast<float>(s.vtg.courseMagnetic);
        nav.speedKnots = static_cast<float>(s.vtg.speedKnots);
        nav.speedKmh = static_cast<float>(s.vtg.speedKmh);
        break;
    case KindPSIMSNS:
        nav.psimsns = static_cast<float>(s.psimsns.value);
        break;
    default:
        break;
    }
    // A recognised sentence counts as a new record even when its position was not chosen;
    // lastFixMs moves only with the chosen position. The copies below repeat this state outside
    // nav_, with the times stored before the flags.
    nav.lastRecordMs = now;
    nav.haveRecord = true;
    lastRecordMs_.store(nav.lastRecordMs);
    lastFixMs_.store(nav.lastFixMs);
    haveRecord_.store(true);
    haveFix_.store(nav.haveFix);
}

// Compares the chosen sentence's time with the time stamped on its message. A large difference
// sets the clock at once; a smaller one is filtered and worked off in small steps.
void SegyDataProcessor::SynchroniseClock(int kind, CBytes payload)
{
    int wanted = -1;
    switch (settings_.TimeSource) {
    case NavigationSettings::TimeZDA:
        wanted = KindZDA;
        break;
    case NavigationSettings::TimeGLL:
        wanted = KindGLL;
        break;
    case NavigationSettings::TimeRMC:
        wanted = KindRMC;
        break;
    default:
        return; // GGA gives no synchronisation
    }
    // Other kinds are passed over, and an unchanged count means this sentence has already been
    // used.
    if (kind != wanted || counts_[static_cast<std::size_t>(wanted)] == syncSeen_)
        return;
    syncSeen_ = counts_[static_cast<std::size_t>(wanted)];
    const TimeValue stamp{LeReadI32(payload, 0), LeReadI32(payload, 4)};
    SentenceTimeOfDay t;
    std::int64_t seconds = 0;
    {
        std::lock_guard l(lock_);
        const SensorBlock& s = record_.SensorBlock();
        if (wanted == KindZDA) {
            t = s.zda.time;
            // A time of 00:00 is passed over, so sentences from the first minute of the day do not
            // steer the clock.
            if (t.hour == 0 && t.minute == 0)
                return;
            seconds = SecondsOf(s.zda.year, s.zda.month, s.zda.day, t);
        } else {
            t = wanted == KindGLL ? s.gll.time : s.rmc.time;
            if (t.hour == 0 && t.minute == 0)
                return;
            // The day is chosen around the message's stamp, and this date is used for RMC as well
            // as GLL.
            const CalendarTime c = NearestDate(stamp.seconds, t);
            seconds = SecondsOf(c.year, c.month, c.day, t);
        }
    }
    TimeValue sentence{static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, 0, 2147483647)),
                       t.milliseconds % 1000};
    const std::int32_t d = TimeDifferenceMs(sentence, stamp);
    float filtered = filteredOffset_.load();
    if (std::abs(d) > 5000) {
        // The computer's clock is set only where the program may set it;
        // otherwise the program's own clock takes the sentence time and
        // keeps it (a settings load realigns with the computer's clock).
        if (options_.clockSetAllowed && options_.clockSetAllowed()) {
            ClockSetSystemTime(sentence);
        } else {
            ClockHoldReference(sentence);
        }
        // The old average and remainder measured the clock before it was set, so carrying them on
        // would push the new time off.
        filtered = 0;
        residual_ = 0;
    } else {
        // Offsets above 200 ms enter with a weight of 10 percent, smaller ones with 2 percent.
        // From a filter at 0, an offset of 1000 ms gives 100; a twentieth of that moves the clock
        // by 5 ms and leaves 95 in the filter.
        filtered = std::abs(d) > 200 ? filtered * 0.9f + d * 0.1f : filtered * 0.98f + d * 0.02f;
        const float x = filtered * 0.05f + residual_;
        const auto m = static_cast<std::int32_t>(x);
        // The fraction below a millisecond is carried over; otherwise a small steady offset would
        // never add up to a step. A filtered offset of 2 ms gives only 0.1 ms per sentence.
        residual_ = x - static_cast<float>(m);
        if (m != 0) {
            // The clock goes forward by m (ClockApplyCorrection moves it back).
            ClockApplyCorrection(-m);
            filtered -= static_cast<float>(m);
        }
    }
    filteredOffset_.store(filtered);
    currentOffset_.store(d);
}

void SegyDataProcessor::KeepSensorBlock(const SonarMessage* message, std::uint32_t now)
{
    const CBytes p = SonarMessagePayload(message);
    if (p.size() <= StampBytes)
        return;
    const CBytes body = p.subspan(StampBytes);
    // Taken only when the body holds the fields read from the block; the
    // rest of the block is zero.
    const auto keep = [&](SensorBlockCopy& block, std::size_t size, std::size_t needed) {
        if (body.size() < needed)
            return;
        block.bytes.fill(0);
        std::memcpy(block.bytes.data(), body.data(), std::min(size, body.size()));
        block.arrivalMs = now;
        block.present = true;
    };
    switch (SonarMessageType(message)) {
    case 2040:
        if (p.size() > 35)
            keep(analog_, 24, 24);
        break;
    case 2060:
        if (body.size() >= 24) {
            // One message can feed both blocks. Each keeps its own arrival time, so pressure can
            // go stale while sound speed stays fresh.
            const std::uint32_t flags = LeRead32(body, 12);
            if (flags & 0x1)
                keep(pressure_, 64, 24);
            if (flags & 0x10)
                keep(soundSpeed_, 64, 24);
        }
        break;
    case 2020:
        keep(attitude_, 32, 24);
        break;
    case 2070:
        keep(altitude_, 32, 8);
        break;
    default:
        break;
    }
}

// Rewrites the header inside the message, so the order of the steps matters: pressure and
// temperature come before depth, depth before the heave derived from it, and navigation before the
// antenna offset. Where a sensor has no fresh block, the header's own value stays.
void SegyDataProcessor::Stamp(SonarMessage* message, int source, std::uint32_t now)
{
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    const Bytes payload = SonarMessagePayload(message);
    if (payload.size() < DataHeaderBytes)
        return;
    const Bytes hd = payload.first(DataHeaderBytes);
    const GeneralSettingsFields& g = general_;
    const double interval = LeRead32(hd, SampleInterval);

    // A recorded attitude is turned back into a sensor block, so that the attitude step below
    // treats it like a live one and applies the present biases.
    if (source == PlaybackSource && (LeRead16(hd, ValidityFlags) & PitchRollValid)) {
        attitude_.bytes.fill(0);
        const Bytes a(attitude_.bytes);
        LeWriteI16(a, BlockPitch, LeReadI16(hd, Pitch));
        LeWriteI16(a, BlockRoll, LeReadI16(hd, Roll));
        LeWriteI16(a, BlockHeading, LeReadI16(hd, Heading));
        // Turns heave from samples to millimetres, the reverse of the attitude step. At 1500 m/s
        // and 20000 ns per sample, 10 samples are 1500 * 0.00002 * 10000 * 0.5 = 150 mm.
        LeWriteI16(a, BlockHeave,
                   Trunc16(g.WaterSoundSpeed * (interval / 1e9) * (LeReadI16(hd, HeaveSamples) * 1000.0) * 0.5));
        attitude_.arrivalMs = now;
        attitude_.present = true;
    }

    // Without a base for the subsystem the channel number already in the header stands.
    if (options_.channelBase)
        if (const std::optional<int> base = options_.channelBase(h.subsystem))
            LeWriteI32(hd, ChannelNumber, h.channel + *base);
    const std::int32_t channel = LeReadI32(hd, ChannelNumber);
    // Guards the index into marks_ and depthAverage_; other channels get neither a new mark nor
    // heave from depth.
    const bool ownChannel = channel >= 0 && channel < MarkChannels;

    // A new mark is written once on each channel, into the first header after the change. Mark 0
    // is not written.
    if (ownChannel && g.MarkNumber != 0 && g.MarkNumber != marks_[static_cast<std::size_t>(channel)]) {
        marks_[static_cast<std::size_t>(channel)] = g.MarkNumber;
        LeWriteI16(hd, MarkNumber, static_cast<std::int16_t>(g.MarkNumber));
    }

    if (Fresh(analog_, now)) {
        const CBytes a(analog_.bytes);
        // The range keeps the two-byte read inside the analog block; a channel outside it leaves
        // the temperature alone.
        if (g.TemperatureChannel >= 0 && g.TemperatureChannel <= 7) {
            const double t =
                (LeReadI16(a, static_cast<std::size_t>(2 * g.TemperatureChannel)) * g.TemperatureGain
                 + g.TemperatureOffset)
                * 10.0;
            // The value is in tenths of a degree, so readings of 200 degrees or more either way
            // are dropped.
            if (t > -2000 && t < 2000)
                LeWriteI16(hd, Temperature, Trunc16(t));
        }
        // The 24 bytes end at offset 114, just short of the sample interval at 116.
        std::memcpy(hd.data() + AnnotationWords, analog_.bytes.data(), 24);
    }

    if (Fresh(attitude_, now)) {
        const CBytes a(attitude_.bytes);
        // 32767 counts stand for 180 degrees. The bias is taken off in degrees and wrapped, so the
        // result fits the 16-bit field again.
        const double pitch = Wrap(LeReadI16(a, BlockPitch) * 180.0 / 32767.0 - g.PitchBias);
        const double roll = Wrap(LeReadI16(a, BlockRoll) * 180.0 / 32767.0 - g.RollBias);
        LeWriteI16(hd, Pitch, Trunc16(pitch * 32767.0 / 180.0));
        LeWriteI16(hd, Roll, Trunc16(roll * 32767.0 / 180.0));
        LeWrite16(hd, ValidityFlags, static_cast<std::uint16_t>(LeRead16(hd, ValidityFlags) | PitchRollValid));
        LeWriteI16(hd, Heading, LeReadI16(a, BlockHeading));
        if (g.WaterSoundSpeed > 0 && interval != 0) {
            // Millimetres become samples of two-way travel: 150 mm at 1500 m/s and 20000 ns is
            // 0.15 / 750 / 0.00002 = 10. A result beyond 10000 samples is replaced by 0 and not by
            // the limit.
            double heave = (LeReadI16(a, BlockHeave) / 1000.0) / (g.WaterSoundSpeed * 0.5) / (interval / 1e9);
            if (heave < -10000 || heave > 10000)
                heave = 0;
            LeWriteI16(hd, HeaveSamples, Trunc16(heave));
        }
    }

    if (Fresh(pressure_, now)) {
        const double p = LeReadI32(CBytes(pressure_.bytes), 0);
        LeWriteI32(hd, PressurePsi, Trunc(((p / 1000.0) * g.PressureGain + g.PressureOffset) * 1000.0 + 0.5));
        // Uses the pressure written just above and the header's temperature, which is the analog
        // one when that block was fresh.
        LeWriteI32(hd, DepthMm, DepthFromPressure(hd, LeReadI16(hd, Temperature) / 10.0, g.PressureMountingOffset));
    }

    if (Fresh(soundSpeed_, now)) {
        const float speed = static_cast<float>(LeReadI32(CBytes(soundSpeed_.bytes), 20) / 1000.0);
        std::memcpy(hd.data() + SoundSpeed, &speed, sizeof speed);
    }

    // Takes heave from the depth's departure from a slow average per channel and replaces the
    // attitude sensor's heave. With an average of 10000 mm and a depth of 10400 mm the average
    // moves to 10020; the remaining 380 mm at scale 1, 1500 m/s and 20000 ns are 25.3 samples,
    // written as -25. Greater depth thus gives negative heave.
    if (g.HeaveSensorSource == 1 && ownChannel) {
        float& avg = depthAverage_[static_cast<std::size_t>(channel)];
        const double depth = LeReadI32(hd, DepthMm);
        avg = static_cast<float>(avg * 0.95 + depth * 0.05);
        double heave = g.WaterSoundSpeed > 0 && interval != 0
            ? ((depth - avg) / 1000.0 * g.HeaveScale) / (g.WaterSoundSpeed * 0.5) / (interval / 1e9)
            : 0.0;
        if (heave < -10000 || heave > 10000)
            heave = 0;
        LeWriteI16(hd, HeaveSamples, Trunc16(-heave));
    }

    if (Fresh(altitude_, now))
        LeWriteI32(hd, Altitude, LeReadI32(CBytes(altitude_.bytes), 4));

    {
        std::lock_guard l(lock_);
        const NavData& nav = nav_;
        // Fresh navigation replaces the heading taken from the attitude block with the true
        // course.
        if (nav.haveRecord && now - nav.lastRecordMs < FreshMs) {
            // 100 x degrees, as the field says (0 … 35999 as an unsigned word).
            LeWrite16(hd, Heading, static_cast<std::uint16_t>(Trunc(nav.courseTrue * 100.0)));
            LeWriteI16(hd, NmeaHour, static_cast<std::int16_t>(nav.hour));
            LeWriteI16(hd, NmeaMinute, static_cast<std::int16_t>(nav.minute));
            LeWriteI16(hd, NmeaSecond, Trunc16(nav.second));
            LeWriteI16(hd, NmeaCourse, Trunc16(nav.courseMagnetic));
            LeWriteI16(hd, NmeaSpeed, Trunc16(nav.speedKnots * 10.0));
            LeWriteI16(hd, NmeaDay, static_cast<std::int16_t>(DayOfYear(nav.day, nav.month, nav.year)));
            LeWriteI16(hd, NmeaYear, static_cast<std::int16_t>(nav.year));
            const int xSign = nav.longitudeHemisphere == 'W' ? -1 : 1;
            const int ySign = nav.latitudeHemisphere == 'S' ? -1 : 1;
            // Exact from the sentence's digits: minutes in single precision
            // are a unit (0.19 m) off at six decimals.
            const std::int32_t seconds[2] = {ArcSecondsOfUnits(nav.longitudeUnits), ArcSecondsOfUnits(nav.latitudeUnits)};
            // Source coordinates are in seconds of arc and group coordinates in the finer sentence
            // units; west and south are negative. The source pair is replaced below when flag 0x10
            // is set.
            LeWriteI32(hd, SourceCoordX, xSign * seconds[0]);
            LeWriteI32(hd, SourceCoordY, ySign * seconds[1]);
            LeWriteI32(hd, GroupCoordX, xSign * nav.longitudeUnits);
            LeWriteI32(hd, GroupCoordY, ySign * nav.latitudeUnits);
            LeWriteI16(hd, CoordUnits, 2);
        }
    }

    // Must come before the offset is computed, since NavComputeAntennaOffset reads these distances
    // from the header. For other sources the distances already in the header are used.
    if (source == LinkSource && (g.GPSFlags & 1)) {
        LeWriteI16(hd, AntennaeR, g.NMEAantennaeR);
        LeWriteI16(hd, AntennaeO, g.NMEAantennaeO);
    }
    if (g.GPSFlags & 0x10) {
        int dLat = 0;
        int dLon = 0;
        NavComputeAntennaOffset(hd, g.GPSFlags, dLat, dLon);
        // The source position becomes the group position plus the shift, both in ten-thousandths
        // of a minute. With flag bit 0 clear the shift is 0 and the two positions agree. Adding as
        // double lets Trunc limit a sum that would overflow 32 bits.
        LeWriteI32(hd, SourceCoordX, Trunc(double(LeReadI32(hd, GroupCoordX)) + dLon));
        LeWriteI32(hd, SourceCoordY, Trunc(double(LeReadI32(hd, GroupCoordY)) + dLat));
    }
}

} // namespace vantu
