#include "navigation/SentenceTable.h"

#include "navigation/NavigationRecord.h"
#include "navigation/SentenceFields.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace nerivade {

namespace {

using Options = std::uint32_t;

bool TimeInRange(const SentenceTimeOfDay& t) {
    return t.hour >= 0 && t.hour <= 24 && t.minute >= 0 && t.minute <= 60 && t.second >= 0 && t.second < 60;
}

bool IsOneOf(char c, char upper) { return c == upper || c == upper + 32; }

// Latitude, hemisphere, longitude, hemisphere at f[i..i+3] in NMEA form.
bool ReadLatLon(const SentenceFields& f, int i, SensorBlock::Gll& g) {
    if (!f.Double(i, g.latitude) || !f.Char(i + 1, g.ns) || !f.Double(i + 2, g.longitude) || !f.Char(i + 3, g.ew))
        return false;
    if (g.latitude < 0 || g.latitude > 9000 || g.longitude < 0 || g.longitude > 18000) return false;
    return (IsOneOf(g.ns, 'N') || IsOneOf(g.ns, 'S')) && (IsOneOf(g.ew, 'E') || IsOneOf(g.ew, 'W'));
}

// Event texts: at most 80 printable characters each, a longer text running
// on into the next one; up to `count` texts from field `first` on.
void ReadTexts(const SentenceFields& f, int first, char (*texts)[81], int count) {
    for (int i = 0; i < count; ++i) texts[i][0] = 0;
    int t = 0;
    for (int i = first; i < f.Count() && t < count; ++i) {
        std::size_t n = 0;
        for (char c : f[i]) {
            if (c < 32 || c > 126) continue;
            if (n == 80) {
                texts[t][n] = 0;
                if (++t == count) return;
                n = 0;
            }
            texts[t][n++] = c;
        }
        texts[t][n] = 0;
        ++t;
    }
}

// ---- parsers -------------------------------------------------------------

bool ParseGll(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Gll g = b.gll;
    if (!ReadLatLon(f, i, g)) return false;
    SentenceTimeOfDay t;
    g.time = f.Time(i + 4, t) && TimeInRange(t) ? t : SentenceTimeOfDay {};
    g.receipt = receipt;
    b.gll = g;
    return true;
}

bool ParseGga(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Gll g = b.gga;
    SentenceTimeOfDay t;
    if (!f.Time(i, t) || !ReadLatLon(f, i + 1, g)) return false;
    if (TimeInRange(t)) g.time = t;  // an impossible time keeps the previous one
    g.receipt = receipt;
    b.gga = g;
    return true;
}

bool ParseZda(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Zda z;
    if (!f.Time(i, z.time) || !TimeInRange(z.time)) return false;
    std::int32_t v = 0;
    do {
        if (!f.Int(i + 1, v)) break;
        z.day = v >= 1 && v <= 31 ? v : 1;
        if (!f.Int(i + 2, v)) break;
        z.month = v >= 1 && v <= 12 ? v : 1;
        if (!f.Int(i + 3, v)) break;
        if (v >= 1990 && v <= 2100) z.year = v;
        else if (v >= 90 && v <= 499) z.year = v + 1900;
        else if (v >= 0 && v <= 89) z.year = v + 2000;
        else z.year = 1900;
        if (!f.Int(i + 4, v) || v < -13 || v > 13) break;
        z.zoneHours = v;
        if (!f.Int(i + 5, v) || v < -59 || v > 59) break;
        z.zoneMinutes = v;
    } while (false);
    z.receipt = receipt;
    b.zda = z;
    return true;
}

bool ParseVtg(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    static constexpr char kLetters[4] = {'T', 'M', 'N', 'K'};
    double numbers[4] = {};
    for (int k = 0; k < 4; ++k) {
        const std::string_view number = f[i + 2 * k], letter = f[i + 2 * k + 1];
        if (number.size() > SentenceFields::MaxFieldLength) return false;
        if (!letter.empty() && (letter.size() != 1 || letter[0] != kLetters[k])) return false;
        if (!number.empty() && !ScanDouble(number, numbers[k])) return false;
    }
    // Course true and speed in knots, with their letters, must be there.
    if (f[i].empty() || f[i + 1].empty() || f[i + 4].empty() || f[i + 5].empty()) return false;
    b.vtg = {numbers[0], numbers[1], numbers[2], numbers[3], receipt};
    return true;
}

bool ParseGrid(const SentenceFields& f, int i, SensorBlock::Grid& g, std::int32_t receipt, double limit) {
    SensorBlock::Grid n;
    if (!f.Double(i, n.x) || !f.Char(i + 1, n.xChar) || !f.Double(i + 2, n.y) || !f.Char(i + 3, n.yChar))
        return false;
    if (!(n.x > -limit && n.x < limit && n.y > -limit && n.y < limit)) return false;
    if (n.xChar < 32 || n.xChar > 126 || n.yChar < 32 || n.yChar > 126) return false;
    SentenceTimeOfDay t;
    if (f.Time(i + 4, t) && TimeInRange(t)) n.time = t;
    n.receipt = receipt;
    g = n;
    return true;
}

bool ParseGxy(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    return ParseGrid(f, i, b.gxy, receipt, 2147000.0);
}

bool ParseGgu(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    return ParseGrid(f, i, b.ggu, receipt, 2.147e8);
}

bool ParseEvt(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    char code = 0;
    if (!f.Char(i, code)) return false;
    b.evt.code = code;
    ReadTexts(f, i + 1, b.evt.texts, 10);
    b.evt.receipt = receipt;
    return true;
}

bool ParseEma(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    std::int32_t mark = 0;
    if (!f.Int(i, mark)) return false;
    b.ema.markNumber = mark;
    char texts[1][81];
    ReadTexts(f, i + 1, texts, 1);
    std::memcpy(b.ema.text, texts[0], sizeof b.ema.text);
    b.ema.receipt = receipt;
    return true;
}

bool ParseHdg(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Hdg h;
    if (!f.Double(i, h.heading) || h.heading < 0 || h.heading >= 360) return false;
    h.corrected = h.heading;
    auto apply = [&](double amount, char direction) {
        if (IsOneOf(direction, 'E')) {
            h.corrected += amount;
            if (h.corrected >= 360) h.corrected -= 360;
        } else {
            h.corrected -= amount;
            if (h.corrected < 0) h.corrected += 360;
        }
    };
    auto readPair = [&](int k, double& amount, char& direction) -> int {
        // 0 nothing read, 1 amount without direction, 2 both
        if (!f.Double(k, amount) || amount < 0 || amount >= 360) return 0;
        if (!f.Char(k + 1, direction) || !(IsOneOf(direction, 'E') || IsOneOf(direction, 'W'))) return 1;
        return 2;
    };
    const int deviation = readPair(i + 1, h.deviation, h.deviationDirection);
    if (deviation == 1) return false;
    if (deviation == 2) {
        apply(h.deviation, h.deviationDirection);
        const int variation = readPair(i + 3, h.variation, h.variationDirection);
        if (variation == 1) return false;
        if (variation == 2) apply(h.variation, h.variationDirection);
    }
    h.receipt = receipt;
    b.hdg = h;
    return true;
}

bool ParseRmc(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Rmc r;
    if (!f.Time(i, r.time) || !f.Char(i + 1, r.status) || !f.Double(i + 2, r.latitude) || !f.Char(i + 3, r.ns) ||
        !f.Double(i + 4, r.longitude) || !f.Char(i + 5, r.ew) || !f.Double(i + 6, r.speedKnots) ||
        !f.Double(i + 7, r.course))
        return false;
    const std::string_view date = f[i + 8];
    if (date.size() >= 6 && date.size() <= SentenceFields::MaxFieldLength) {
        bool digits = true;
        for (int k = 0; k < 6; ++k) digits = digits && date[k] >= '0' && date[k] <= '9';
        if (digits) {
            r.day = (date[0] - '0') * 10 + (date[1] - '0');
            r.month = (date[2] - '0') * 10 + (date[3] - '0');
            const int yy = (date[4] - '0') * 10 + (date[5] - '0');
            r.year = yy < 90 ? 2000 + yy : 1900 + yy;
        }
    }
    if (f.Double(i + 9, r.variation)) f.Char(i + 10, r.variationDirection);
    r.receipt = receipt;
    b.rmc = r;
    return true;
}

bool ParseRma(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Rma r;
    if (!f.Char(i, r.status) || !f.Double(i + 1, r.latitude) || !f.Char(i + 2, r.ns) ||
        !f.Double(i + 3, r.longitude) || !f.Char(i + 4, r.ew) || !f.Double(i + 5, r.timeDifferenceA) ||
        !f.Double(i + 6, r.timeDifferenceB) || !f.Double(i + 7, r.speedKnots) || !f.Double(i + 8, r.course) ||
        !f.Double(i + 9, r.variation) || !f.Char(i + 10, r.variationDirection))
        return false;
    r.receipt = receipt;
    b.rma = r;
    return true;
}

bool ParseOsd(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Osd o;
    if (!f.Double(i, o.heading) || !f.Char(i + 1, o.headingStatus) || !f.Double(i + 2, o.course) ||
        !f.Char(i + 3, o.courseReference) || !f.Double(i + 4, o.speed) || !f.Char(i + 5, o.speedReference) ||
        !f.Double(i + 6, o.set) || !f.Double(i + 7, o.drift) || !f.Char(i + 8, o.speedUnits))
        return false;
    o.receipt = receipt;
    b.osd = o;
    return true;
}

bool ParseOneValue(const SentenceFields& f, int i, SensorBlock::Value& v, std::int32_t receipt) {
    double x = 0;
    if (!f.Double(i, x)) return false;
    v = {x, receipt};
    return true;
}

bool ParseMtw(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    return ParseOneValue(f, i, b.mtw, receipt);
}

bool ParseHdt(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    return ParseOneValue(f, i, b.hdt, receipt);
}

bool ParseDpt(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    double depth = 0, offset = 0;
    if (!f.Double(i, depth) || !f.Double(i + 1, offset)) return false;
    b.dpt = {depth, offset, receipt};
    return true;
}

bool ParseDbt(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    double v[3];
    char unit;
    for (int k = 0; k < 3; ++k) {
        if (!f.Double(i + 2 * k, v[k]) || !f.Char(i + 2 * k + 1, unit)) return false;
    }
    b.dbt = {v[0], v[1], v[2], receipt};
    return true;
}

enum QvcGroup : std::uint32_t {
    QvcTime = 1u << 0,
    QvcDate = 1u << 1,
    QvcCharacter = 1u << 2,
    QvcPosition = 1u << 3,
    QvcHeading = 1u << 4,
    QvcAttitude = 1u << 5,
    QvcDepth = 1u << 6,
    QvcAltitude = 1u << 7,
    QvcSpeed = 1u << 8,
    QvcField14 = 1u << 9,
    QvcField15 = 1u << 10,
    QvcSoundSpeed = 1u << 11,
    QvcField17 = 1u << 12,
    QvcWaterTemperature = 1u << 13,
};

bool ParseQvc(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Qvc q = b.qvc;
    std::uint32_t groups = 0;
    if (f.Time(i, q.time)) groups |= QvcTime;
    std::int32_t d = 0, m = 0, y = 0;
    if (f.Int(i + 1, d) && f.Int(i + 2, m) && f.Int(i + 3, y)) {
        groups |= QvcDate;
        q.day = d;
        q.month = m;
        q.year = y;
    } else {
        q.day = q.month = q.year = 0;
    }
    if (f.Char(i + 4, q.character)) groups |= QvcCharacter;
    double lat = 0, lon = 0;
    if (f.Double(i + 5, lat) && f.Double(i + 6, lon)) {
        groups |= QvcPosition;
        q.latitude = lat;
        q.longitude = lon;
    }
    double pitch = 0, roll = 0;
    if (f.Double(i + 8, pitch) && f.Double(i + 9, roll)) {
        groups |= QvcAttitude;
        q.pitch = pitch;
        q.roll = roll;
    }
    struct Single {
        int field;
        double SensorBlock::Qvc::*value;
        QvcGroup group;
    };
    static constexpr Single kSingles[] = {
        {7, &SensorBlock::Qvc::heading, QvcHeading},     {10, &SensorBlock::Qvc::depth, QvcDepth},
        {11, &SensorBlock::Qvc::altitude, QvcAltitude},  {12, &SensorBlock::Qvc::speed, QvcSpeed},
        {13, &SensorBlock::Qvc::field14, QvcField14},    {14, &SensorBlock::Qvc::field15, QvcField15},
        {15, &SensorBlock::Qvc::soundSpeed, QvcSoundSpeed}, {16, &SensorBlock::Qvc::field17, QvcField17},
        {17, &SensorBlock::Qvc::waterTemperature, QvcWaterTemperature},
    };
    for (const Single& s : kSingles) {
        double v = 0;
        if (f.Double(i + s.field, v)) {
            q.*(s.value) = v;
            groups |= s.group;
        }
    }
    if (groups == 0) return false;
    q.groups = groups;
    q.receipt = receipt;
    b.qvc = q;
    return true;
}

bool ParsePsimssb(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    // Fields count from the address as field 0.
    SensorBlock::Psimssb p;
    if (!f.Char(i + 4, p.field5) || !f.Char(i + 5, p.field6) || !f.Double(i + 7, p.field8) ||
        !f.Double(i + 8, p.field9) || !f.Double(i + 9, p.field10))
        return false;
    p.receipt = receipt;
    b.psimssb = p;
    return true;
}

bool ParsePsimsns(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    return ParseOneValue(f, i + 7, b.psimsns, receipt);
}

bool ParseThree(const SentenceFields& f, int i, SensorBlock::Three& t, std::int32_t receipt) {
    double a = 0, b = 0, c = 0;
    if (!f.Double(i, a) || !f.Double(i + 1, b) || !f.Double(i + 2, c)) return false;
    t = {a, b, c, receipt};
    return true;
}

bool ParseAtitud(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    double roll = 0, pitch = 0;
    if (!f.Double(i, roll) || !f.Double(i + 1, pitch)) return false;
    b.atitud = {roll, pitch, 0, receipt};
    return true;
}

bool ParsePositi(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    return ParseThree(f, i, b.positi, receipt);
}

bool ParseLogdvl(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    return ParseThree(f, i, b.logdvl, receipt);
}

bool ParseSpeed(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::PixseSpeed s;
    if (!f.Double(i, s.east) || !f.Double(i + 1, s.north) || !f.Double(i + 2, s.up)) return false;
    s.speedKnots = std::sqrt(s.east * s.east + s.north * s.north) * 1.9438461;
    s.course = std::atan2(s.east, s.north) * 180.0 / std::numbers::pi;
    if (s.course < 0) s.course += 360;
    s.receipt = receipt;
    b.speed = s;
    return true;
}

bool ParseDepin(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::PixseDepin d;
    if (!f.Double(i, d.depth) || !f.Time(i + 1, d.time) || d.depth < 0) return false;
    d.receipt = receipt;
    b.depin = d;
    return true;
}

bool ParseTime(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SentenceTimeOfDay t;
    if (!f.Time(i, t)) return false;
    b.time = {t, receipt};
    return true;
}

// ---- feeds ---------------------------------------------------------------

ParseResult FeedPosition(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options o) {
    r.UpdatePosition(c, t, sub);
    if (!(o & NavigationRecord::OptionPositionGivesTime)) return ParsePosition;
    r.UpdateTime(c, t, sub);
    return ParsePositionTime;
}

ParseResult FeedGrid(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options o) {
    r.UpdateGridPosition(c, t, sub);
    if (!(o & NavigationRecord::OptionPositionGivesTime)) return ParsePosition;
    r.UpdateTime(c, t, sub);
    return ParsePositionTime;
}

ParseResult FeedTime(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options) {
    r.UpdateTime(c, t, sub);
    return ParseTimeOnly;
}

ParseResult FeedCourseSpeed(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    r.UpdateCourseSpeed(c, t);
    return ParseMotion;
}

ParseResult FeedEvent(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    r.UpdateEvent(c, t);
    return ParseEvent;
}

ParseResult FeedHeading(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    r.UpdateHeading(c, t);
    return ParseMotion;
}

ParseResult FeedRmc(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options) {
    r.UpdatePosition(c, t, sub);
    r.UpdateCourseSpeed(c, t);
    r.UpdateTime(c, t, sub);
    return ParsePositionTime;
}

ParseResult FeedRma(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options) {
    r.UpdatePosition(c, t, sub);
    r.UpdateCourseSpeed(c, t);
    return ParsePositionTime;
}

ParseResult FeedOsd(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    r.UpdateCourseSpeed(c, t);
    if (r.SensorBlock().osd.headingStatus == 'A') r.UpdateHeading(c, t);
    return ParseMotion;
}

ParseResult FeedMtw(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    r.UpdateWaterTemperature(c, t);
    return ParseWaterTemperature;
}

ParseResult FeedDepth(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    r.UpdateDepth(c, t);
    return ParseDepthAltitude;
}

ParseResult FeedAltitude(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    r.UpdateAltitude(c, t);
    return ParseDepthAltitude;
}

ParseResult FeedQvc(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options) {
    const std::uint32_t g = r.SensorBlock().qvc.groups;
    if (g & QvcTime) r.UpdateTime(c, t, sub);
    if (g & QvcPosition) r.UpdatePosition(c, t, sub);
    if (g & QvcHeading) r.UpdateHeading(c, t);
    if (g & QvcAttitude) r.UpdateAttitude(c, t, sub);
    if (g & QvcDepth) r.UpdateDepth(c, t);
    if (g & QvcAltitude) r.UpdateAltitude(c, t);
    if (g & QvcSpeed) r.UpdateSpeed(c, t);
    if (g & QvcSoundSpeed) r.UpdateSoundSpeed(c, t);
    if (g & QvcWaterTemperature) r.UpdateWaterTemperature(c, t);
    return ParsePositionTime;
}

ParseResult FeedNothing(NavigationRecord&, const UpdateContext&, std::int32_t, std::int32_t, Options) {
    return ParseNoSlot;
}

ParseResult FeedAtitud(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options) {
    r.UpdateAttitude(c, t, sub);
    return ParseSensor;
}

ParseResult FeedPositi(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options) {
    if (r.SensorBlock().positi.c > 0) r.UpdateAltitude(c, t);
    else r.UpdateDepth(c, t);
    r.UpdatePosition(c, t, sub);
    return ParsePosition;
}

ParseResult FeedLogdvl(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    const double first = r.SensorBlock().logdvl.a;
    if (first > 1000 && first < 2000) r.UpdateSoundSpeed(c, t);
    r.UpdateAltitude(c, t);
    return ParseSensor;
}

ParseResult FeedSpeed(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    r.UpdateSpeed(c, t);
    return ParseMotion;
}

// Standard sentences: the three letters after the two-letter talker.
constexpr SentenceType kStandard[] = {
    {"GLL", KindGLL, true, 4, 1, 4, false, ParseGll, FeedPosition},
    {"GGA", KindGGA, true, 5, 1, 5, false, ParseGga, FeedPosition},
    {"ZDA", KindZDA, true, 12, 1, 1, false, ParseZda, FeedTime},
    {"VTG", KindVTG, true, 7, 1, 8, false, ParseVtg, FeedCourseSpeed},
    {"GXY", KindGXY, true, 10, 1, 4, false, ParseGxy, FeedGrid},
    {"GGU", KindGGU, true, 11, 1, 4, false, ParseGgu, FeedGrid},
    {"EVT", KindEVT, false, 19, 1, 1, true, ParseEvt, FeedEvent},
    {"EMA", KindEMA, false, 20, 1, 1, true, ParseEma, FeedEvent},
    {"HDG", KindHDG, true, 8, 1, 1, false, ParseHdg, FeedHeading},
    {"RMC", KindRMC, true, 6, 1, 8, false, ParseRmc, FeedRmc},
    {"RMA", KindRMA, true, 3, 1, 11, false, ParseRma, FeedRma},
    {"OSD", KindOSD, false, 18, 1, 9, false, ParseOsd, FeedOsd},
    {"MTW", KindMTW, true, 2, 1, 1, false, ParseMtw, FeedMtw},
    {"HDT", KindHDT, true, 9, 1, 1, false, ParseHdt, FeedHeading},
    {"DPT", KindDPT, true, 1, 1, 2, false, ParseDpt, FeedDepth},
    {"DBT", KindDBT, true, 0, 1, 6, false, ParseDbt, FeedAltitude},
    {"QVC", KindQVC, false, 23, 1, 1, false, ParseQvc, FeedQvc},
};
constexpr SentenceType kPsimssb = {"PSIMSSB", KindNone, false, 8, 1, 10, false, ParsePsimssb, FeedNothing};
constexpr SentenceType kPsimsns = {"PSIMSNS", KindNone, false, 9, 1, 8, false, ParsePsimsns, FeedNothing};
constexpr SentenceType kPixse[] = {
    {"PIXSE,ATITUD", KindPixseAtitud, false, 28, 2, 2, false, ParseAtitud, FeedAtitud},
    {"PIXSE,POSITI", KindPixsePositi, false, 26, 2, 3, false, ParsePositi, FeedPositi},
    {"PIXSE,LOGDVL", KindPixseLogdvl, false, 30, 2, 3, false, ParseLogdvl, FeedLogdvl},
    {"PIXSE,SPEED_", KindPixseSpeed, false, 27, 2, 3, false, ParseSpeed, FeedSpeed},
    {"PIXSE,DEPIN_", KindPixseDepin, false, 29, 2, 2, false, ParseDepin, FeedDepth},
    {"PIXSE,TIME__", KindTime, false, 31, 2, 1, false, ParseTime, FeedTime},
};
constexpr SentenceType kTime = {"TIME__", KindTime, false, 31, 1, 1, false, ParseTime, FeedTime};

}  // namespace

const SentenceType* FindSentenceType(std::string_view body, bool gxyAsGgu) {
    if (body.size() >= 5) {
        const std::string_view id = body.substr(2, 3);
        for (const SentenceType& s : kStandard) {
            if (id[0] == s.name[0] && id[1] == s.name[1] && id[2] == s.name[2]) {
                if (gxyAsGgu && s.kind == KindGXY) return &kStandard[5];
                return &s;
            }
        }
    }
    if (body.starts_with("PSIMSSB")) return &kPsimssb;
    if (body.starts_with("PSIMSNS")) return &kPsimsns;
    if (body.starts_with("PIXSE,")) {
        for (const SentenceType& s : kPixse) {
            if (body.starts_with(s.name)) return &s;
        }
    }
    if (body.starts_with("TIME__")) return &kTime;
    return nullptr;
}

}  // namespace nerivade
