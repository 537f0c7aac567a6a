/*
 * Recognises a sentence by its identifier and knows how to read it and what to do with the values.
 * FindSentenceType returns a table row that pairs a parser with a feed. The parser checks the
 * fields and stores the result with its receipt value in the SensorBlock; the feed looks into that
 * block to see what was given and calls the matching NavigationRecord updates, if there are any. A
 * feed therefore belongs after its own parser has returned true. Parsers put nothing into the
 * block before their last check has passed, so a refused sentence leaves the earlier values in
 * place.
 */
#include "navigation/SentenceTable.h"

#include "navigation/NavigationRecord.h"
#include "navigation/SentenceFields.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace nerivade {

namespace {

using Options = std::uint32_t;

// upper must be a capital letter, as 32 is the distance to its small form in ASCII. Code that
// compares letters directly, as ParseVtg does, takes capitals only.
bool IsOneOf(char c, char upper) { return c == upper || c == upper + 32; }

// Headings and courses run from 0 up to, not including, 360 degrees.
bool DirectionInRange(double d) { return d >= 0 && d < 360; }

// Latitude, hemisphere, longitude, hemisphere at f[i..i+3] in NMEA form, as
// written and exactly in 1/10000 minute. Minutes of 60 or more, angles beyond
// 90 or 180 degrees and other hemisphere letters do not read.
template <typename Record>
bool ReadLatLon(const SentenceFields& f, int i, Record& g) {
    // g is filled field by field and can be half written on failure, so callers pass a local copy.
    // No sign is applied to the angles: south and west are told by ns and ew alone. A signed
    // number gets past f.Double but is refused by NmeaAngle, which reads digits only.
    if (!f.Double(i, g.latitude) || !f.Char(i + 1, g.ns) || !f.Double(i + 2, g.longitude) || !f.Char(i + 3, g.ew))
        return false;
    if (!f.NmeaAngle(i, 90, g.latitudeUnits) || !f.NmeaAngle(i + 2, 180, g.longitudeUnits)) return false;
    return (IsOneOf(g.ns, 'N') || IsOneOf(g.ns, 'S')) && (IsOneOf(g.ew, 'E') || IsOneOf(g.ew, 'W'));
}

// A value that a receiver may leave empty: an empty or missing field leaves
// it unset and reads; anything else must be a number.
bool ReadOptional(const SentenceFields& f, int i, double& value, bool& present) {
    // value is not touched when the field is empty, so the caller must initialise it and either
    // ask present or be content with its default.
    present = false;
    if (!f.NonEmpty(i)) return true;
    if (!f.Double(i, value)) return false;
    present = true;
    return true;
}

// Course and speed, each may be empty; an impossible one refuses the sentence.
bool ReadCourseSpeed(const SentenceFields& f, int courseField, int speedField, double& course, bool& hasCourse,
                     double& speed, bool& hasSpeed) {
    if (!ReadOptional(f, courseField, course, hasCourse) || !ReadOptional(f, speedField, speed, hasSpeed))
        return false;
    // Only values that were given are judged; a default left in course or speed cannot refuse the
    // sentence.
    return (!hasCourse || DirectionInRange(course)) && (!hasSpeed || speed >= 0);
}

// A receiver without a fix says so by a status of V.
bool Void(const SentenceFields& f, int i) {
    char status = 0;
    return f.Char(i, status) && IsOneOf(status, 'V');
}

// A receiver that gives a mode indicator says "data not valid" by N.
bool ModeNotValid(const SentenceFields& f, int i) {
    char mode = 0;
    // Shorter sentences have no mode field; the lookup then gives an empty text, f.Char fails and
    // the sentence counts as valid.
    return f.Char(i, mode) && IsOneOf(mode, 'N');
}

// Event texts: at most 80 printable characters each, a longer text running
// on into the next one; up to `count` texts from field `first` on.
void ReadTexts(const SentenceFields& f, int first, char (*texts)[81], int count) {
    // Clearing all texts first leaves those the sentence does not reach empty, instead of holding
    // remains of an earlier event.
    for (int i = 0; i < count; ++i) texts[i][0] = 0;
    int t = 0;
    for (int i = first; i < f.Count() && t < count; ++i) {
        std::size_t n = 0;
        for (char c : f[i]) {
            if (c < 32 || c > 126) continue;
            // Tested before storing, so exactly 80 characters fill one text and the 81st opens the
            // next. A field of 100 printable characters takes two texts, of 80 and 20, and the
            // next field starts the third.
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
    // A status other than A (data valid) is no fix; receivers of the older
    // form send no status at all.
    char status = 0;
    if (!ReadLatLon(f, i, g) || (f.Char(i + 5, status) && !IsOneOf(status, 'A')) || ModeNotValid(f, i + 6))
        return false;
    SentenceTimeOfDay t;
    // A missing or impossible time does not refuse the position. The stored time is then reset,
    // where ParseGga keeps the last one.
    g.timeGiven = f.Time(i + 4, t) && TimeInRange(t);
    g.time = g.timeGiven ? t : SentenceTimeOfDay {};
    g.receipt = receipt;
    b.gll = g;
    return true;
}

bool ParseGga(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Gll g = b.gga;
    SentenceTimeOfDay t;
    // A readable time is required here, unlike in ParseGll, but not a possible one: hour 25 reads
    // and merely clears timeGiven further down.
    if (!f.Time(i, t) || !ReadLatLon(f, i + 1, g)) return false;
    // Fix quality 0, or a quality field left empty, is no fix; only a sentence
    // of the short form without the field is taken without it.
    std::int32_t quality = 0;
    // Present tells a missing field from an empty one: an empty field is present, fails f.Int and
    // so refuses the sentence.
    if (f.Present(i + 5) && (!f.Int(i + 5, quality) || quality == 0)) return false;
    // g began as a copy of the stored block, which is where the previous time comes from.
    // FeedPosition must look at timeGiven before using it.
    g.timeGiven = TimeInRange(t);
    if (g.timeGiven) g.time = t;  // an impossible time keeps the previous one
    g.receipt = receipt;
    b.gga = g;
    return true;
}

bool ParseZda(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Zda z;
    if (!f.Time(i, z.time) || !TimeInRange(z.time)) return false;
    std::int32_t v = 0;
    bool yearRead = false;
    // The loop runs once and serves as a block to break out of: the fields are read in order up to
    // the first that fails, and what was read before it is kept.
    do {
        if (!f.Int(i + 1, v)) break;
        z.day = v;
        if (!f.Int(i + 2, v)) break;
        z.month = v;
        if (!f.Int(i + 3, v)) break;
        // Four-digit years from 1990 to 2100 stand as they are, 90 to 499 count from 1900, so 124
        // is 2024, and 0 to 89 count from 2000. Other values become 1900.
        if (v >= 1990 && v <= 2100) z.year = v;
        else if (v >= 90 && v <= 499) z.year = v + 1900;
        else if (v >= 0 && v <= 89) z.year = v + 2000;
        else z.year = 1900;
        yearRead = true;
        // An impossible zone is left out without refusing the date and time. Zone minutes are not
        // looked at unless the hours were taken.
        if (!f.Int(i + 4, v) || v < -13 || v > 13) break;
        z.zoneHours = v;
        if (!f.Int(i + 5, v) || v < -59 || v > 59) break;
        z.zoneMinutes = v;
    } while (false);
    // A day its month does not have is refused; without a year 29 February may be.
    if (!DateInRange(yearRead ? z.year : 2000, z.month, z.day)) return false;
    z.receipt = receipt;
    b.zda = z;
    return true;
}

bool ParseVtg(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    static constexpr char kLetters[4] = {'T', 'M', 'N', 'K'};
    // Course true, course magnetic, speed in knots, speed in km/h; each with
    // its unit letter, or, in the older form of exactly four fields, without.
    const int values = f.Count() - i;
    const bool lettered = values >= 8;
    // values counts the fields from the first data field on. Five to seven of them, or fewer than
    // four, fit neither layout and are refused.
    if (!lettered && values != 4) return false;
    // With letters the four numbers sit at offsets 0, 2, 4 and 6, without them at 0 to 3.
    const int step = lettered ? 2 : 1;
    double numbers[4] = {};
    bool present[4] = {};
    for (int k = 0; k < 4; ++k) {
        const std::string_view number = f[i + step * k];
        if (number.size() > SentenceFields::MaxFieldLength) return false;
        if (!number.empty() && !ScanDouble(number, numbers[k])) return false;
        present[k] = !number.empty();
        if (!lettered) continue;
        const std::string_view letter = f[i + step * k + 1];
        if (!letter.empty() && (letter.size() != 1 || letter[0] != kLetters[k])) return false;
        // A course true or a speed in knots is taken only with its letter.
        if (present[k] && (k == 0 || k == 2) && letter.empty()) return false;
    }
    // An empty course or speed leaves only that value unset.
    if (!present[0] && !present[2]) return false;
    if ((present[0] && !DirectionInRange(numbers[0])) || (present[2] && numbers[2] < 0)) return false;
    // Built afresh, so nothing carries over from the sentence before. An empty number is stored as
    // 0, and hasCourse and hasSpeed tell such a 0 from a real one.
    SensorBlock::Vtg v;
    v.courseTrue = numbers[0];
    v.courseMagnetic = numbers[1];
    v.speedKnots = numbers[2];
    v.speedKmh = numbers[3];
    v.hasCourse = present[0];
    v.hasSpeed = present[2];
    v.receipt = receipt;
    b.vtg = v;
    return true;
}

// Shared by ParseGxy and ParseGgu, which differ in the target block and the limit. The limit
// itself is excluded on both sides, and a bad time costs only the time, not the position.
bool ParseGrid(const SentenceFields& f, int i, SensorBlock::Grid& g, std::int32_t receipt, double limit) {
    SensorBlock::Grid n;
    if (!f.Double(i, n.x) || !f.Char(i + 1, n.xChar) || !f.Double(i + 2, n.y) || !f.Char(i + 3, n.yChar))
        return false;
    if (!(n.x > -limit && n.x < limit && n.y > -limit && n.y < limit)) return false;
    if (n.xChar < 32 || n.xChar > 126 || n.yChar < 32 || n.yChar > 126) return false;
    SentenceTimeOfDay t;
    n.timeGiven = f.Time(i + 4, t) && TimeInRange(t);
    if (n.timeGiven) n.time = t;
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
    // The block can be written directly from here on, since nothing after the code can refuse the
    // sentence.
    b.evt.code = code;
    ReadTexts(f, i + 1, b.evt.texts, 10);
    b.evt.receipt = receipt;
    return true;
}

bool ParseEma(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    std::int32_t mark = 0;
    if (!f.Int(i, mark)) return false;
    b.ema.markNumber = mark;
    // ReadTexts works on rows of 81 characters, so a single row serves as its buffer. With a count
    // of 1, what goes beyond 80 characters or the first field is dropped.
    char texts[1][81];
    ReadTexts(f, i + 1, texts, 1);
    std::memcpy(b.ema.text, texts[0], sizeof b.ema.text);
    b.ema.receipt = receipt;
    return true;
}

bool ParseHdg(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Hdg h;
    if (!f.Double(i, h.heading) || !DirectionInRange(h.heading)) return false;
    h.corrected = h.heading;
    // Whatever is not E subtracts, so readPair must have checked the letter first. One turn of 360
    // is enough because the amount is below 360: 350 with 15 E gives 365 and then 5, and 5 with 10
    // W gives -5 and then 355.
    auto apply = [&](double amount, char direction) {
        if (IsOneOf(direction, 'E')) {
            h.corrected += amount;
            if (h.corrected >= 360) h.corrected -= 360;
        } else {
            h.corrected -= amount;
            if (h.corrected < 0) h.corrected += 360;
        }
    };
    // Deviation and variation: each empty (left unset) or an amount 0 up to
    // 360 with its direction E or W; anything else is refused.
    auto readPair = [&](int k, double& amount, char& direction) -> int {
        // 0 refused, 1 empty, 2 both read
        if (!f.NonEmpty(k) && !f.NonEmpty(k + 1)) return 1;
        // At this point at least one of the two fields is filled, so an amount without a letter,
        // or a letter without an amount, is refused.
        if (!f.Double(k, amount) || amount < 0 || amount >= 360) return 0;
        if (!f.Char(k + 1, direction) || !(IsOneOf(direction, 'E') || IsOneOf(direction, 'W'))) return 0;
        return 2;
    };
    const int deviation = readPair(i + 1, h.deviation, h.deviationDirection);
    if (deviation == 0) return false;
    // The corrections add up in h.corrected, while h.heading keeps the value as sent.
    if (deviation == 2) apply(h.deviation, h.deviationDirection);
    const int variation = readPair(i + 3, h.variation, h.variationDirection);
    if (variation == 0) return false;
    if (variation == 2) apply(h.variation, h.variationDirection);
    h.receipt = receipt;
    b.hdg = h;
    return true;
}

bool ParseRmc(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Rmc r;
    // Required are a possible time, a status that is not V, a position, and a mode that is not N.
    // In this sentence the speed comes before the course, hence i + 7 ahead of i + 6 in the call
    // to ReadCourseSpeed.
    if (!f.Time(i, r.time) || !TimeInRange(r.time) || !f.Char(i + 1, r.status) || Void(f, i + 1) ||
        !ReadLatLon(f, i + 2, r) || ModeNotValid(f, i + 11) ||
        !ReadCourseSpeed(f, i + 7, i + 6, r.course, r.hasCourse, r.speedKnots, r.hasSpeed))
        return false;
    const std::string_view date = f[i + 8];
    // The date is optional: if it is too short, or has a non-digit among its first six characters,
    // it stays unset. Six digits that form no real day refuse the whole sentence. 150698 gives 15
    // June 1998.
    if (date.size() >= 6 && date.size() <= SentenceFields::MaxFieldLength) {
        bool digits = true;
        for (int k = 0; k < 6; ++k) digits = digits && date[k] >= '0' && date[k] <= '9';
        if (digits) {
            r.day = (date[0] - '0') * 10 + (date[1] - '0');
            r.month = (date[2] - '0') * 10 + (date[3] - '0');
            const int yy = (date[4] - '0') * 10 + (date[5] - '0');
            r.year = YearOfTwoDigits(yy);
            if (!DateInRange(r.year, r.month, r.day)) return false;
        }
    }
    // The variation cannot refuse the sentence here, and its letter may be missing; ParseRma is
    // stricter on both.
    if (f.Double(i + 9, r.variation)) f.Char(i + 10, r.variationDirection);
    r.receipt = receipt;
    b.rmc = r;
    return true;
}

bool ParseRma(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Rma r;
    // The time differences (of a Loran receiver) and the variation may be empty.
    bool present = false;
    // Every ReadOptional call overwrites present. The variation must stay the last one read,
    // because the test for its direction letter depends on it.
    if (!f.Char(i, r.status) || Void(f, i) || !ReadLatLon(f, i + 1, r) ||
        !ReadOptional(f, i + 5, r.timeDifferenceA, present) || !ReadOptional(f, i + 6, r.timeDifferenceB, present) ||
        !ReadCourseSpeed(f, i + 8, i + 7, r.course, r.hasCourse, r.speedKnots, r.hasSpeed) ||
        !ReadOptional(f, i + 9, r.variation, present))
        return false;
    if (present && !f.Char(i + 10, r.variationDirection)) return false;
    r.receipt = receipt;
    b.rma = r;
    return true;
}

bool ParseOsd(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::Osd o;
    // Course, speed, set and drift may be empty; a reference or unit letter
    // is then empty too.
    bool present = false;
    if (!f.Double(i, o.heading) || !DirectionInRange(o.heading) || !f.Char(i + 1, o.headingStatus) ||
        !ReadCourseSpeed(f, i + 2, i + 4, o.course, o.hasCourse, o.speed, o.hasSpeed) ||
        !ReadOptional(f, i + 6, o.set, present) || !ReadOptional(f, i + 7, o.drift, present))
        return false;
    // A failed read is no reason to refuse: the letter then keeps the default it has in o.
    f.Char(i + 3, o.courseReference);
    f.Char(i + 5, o.speedReference);
    f.Char(i + 8, o.speedUnits);
    const bool knownUnits = o.speedUnits == 'K' || o.speedUnits == 'N' || o.speedUnits == 'S';
    // A sentence that would feed no slot is not taken.
    if (!o.hasCourse && !(o.hasSpeed && knownUnits) && o.headingStatus != 'A') return false;
    o.receipt = receipt;
    b.osd = o;
    return true;
}

// No range is tested here. A type that needs one, as ParseHdt does for its heading, reads the
// value itself.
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
    double heading = 0;
    if (!f.Double(i, heading) || !DirectionInRange(heading)) return false;
    b.hdt = {heading, receipt};
    return true;
}

bool ParseDpt(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    double depth = 0, offset = 0;
    bool hasOffset = false;
    // An empty offset is stored as 0. The offset may be negative; a negative depth is refused.
    if (!f.Double(i, depth) || depth < 0 || !ReadOptional(f, i + 1, offset, hasOffset)) return false;
    b.dpt = {depth, offset, receipt};
    return true;
}

bool ParseDbt(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    // Only the metres feed a slot; the feet and the fathoms may be empty.
    double v[3] = {};
    bool present = false;
    char unit;
    for (int k = 0; k < 3; ++k) {
        // Each pass takes a number and its unit letter from two neighbouring fields. The middle
        // pair, k = 1, must be complete; the outer two need a letter only when their number is
        // given. The letter must be there but is not compared with anything, so the position alone
        // decides the unit.
        if (k == 1 ? !f.Double(i + 2 * k, v[k]) || !f.Char(i + 2 * k + 1, unit)
                   : !ReadOptional(f, i + 2 * k, v[k], present) || (present && !f.Char(i + 2 * k + 1, unit)))
            return false;
    }
    if (v[1] < 0) return false;
    b.dbt = {v[0], v[1], v[2], receipt};
    return true;
}

// One bit for each part of the sentence that can be read on its own. ParseQvc sets them, and
// FeedQvc chooses its updates by them.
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
    // Starts from the stored block, so a part that does not read keeps its earlier value, and only
    // the missing bit in groups shows that it is not from this sentence. The date is the
    // exception: it is zeroed.
    SensorBlock::Qvc q = b.qvc;
    std::uint32_t groups = 0;
    SentenceTimeOfDay time;
    if (f.Time(i, time) && TimeInRange(time)) {
        q.time = time;
        groups |= QvcTime;
    }
    std::int32_t d = 0, m = 0, y = 0;
    if (f.Int(i + 1, d) && f.Int(i + 2, m) && f.Int(i + 3, y) && DateInRange(y, m, d)) {
        groups |= QvcDate;
        q.day = d;
        q.month = m;
        q.year = y;
    } else {
        q.day = q.month = q.year = 0;
    }
    if (f.Char(i + 4, q.character)) groups |= QvcCharacter;
    double lat = 0, lon = 0;
    std::int32_t latUnits = 0, lonUnits = 0;
    // Both readings of both angles must succeed before anything is stored, so the degrees and the
    // exact units cannot come from different sentences.
    if (f.Double(i + 5, lat) && f.Double(i + 6, lon) && f.DecimalDegrees(i + 5, 90, latUnits) &&
        f.DecimalDegrees(i + 6, 180, lonUnits)) {
        groups |= QvcPosition;
        q.latitude = lat;
        q.longitude = lon;
        q.latitudeUnits = latUnits;
        q.longitudeUnits = lonUnits;
    }
    double pitch = 0, roll = 0;
    if (f.Double(i + 8, pitch) && f.Double(i + 9, roll)) {
        groups |= QvcAttitude;
        q.pitch = pitch;
        q.roll = roll;
    }
    // The parts made of one number differ only in field offset, target member and bit, so one loop
    // over member pointers reads them. A further one needs a row here and a bit in QvcGroup.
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
        // A heading out of range is passed over like an unreadable one; the other parts still
        // count.
        if (f.Double(i + s.field, v) && (s.group != QvcHeading || DirectionInRange(v))) {
            q.*(s.value) = v;
            groups |= s.group;
        }
    }
    // One readable part is enough to take the sentence.
    if (groups == 0) return false;
    q.groups = groups;
    q.receipt = receipt;
    b.qvc = q;
    return true;
}

bool ParsePsimssb(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    // Fields count from the address as field 0.
    SensorBlock::Psimssb p;
    // With i = 1, offset 4 is field 5, which matches the member names.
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

// t is written only after all three numbers have read; ParsePositi depends on this.
bool ParseThree(const SentenceFields& f, int i, SensorBlock::Three& t, std::int32_t receipt) {
    double a = 0, b = 0, c = 0;
    if (!f.Double(i, a) || !f.Double(i + 1, b) || !f.Double(i + 2, c)) return false;
    t = {a, b, c, receipt};
    return true;
}

bool ParseAtitud(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    double roll = 0, pitch = 0;
    if (!f.Double(i, roll) || !f.Double(i + 1, pitch)) return false;
    // The sentence carries two numbers, roll before pitch, so the third member is set to 0.
    b.atitud = {roll, pitch, 0, receipt};
    return true;
}

bool ParsePositi(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    std::int32_t lat = 0, lon = 0;
    // ParseThree must stay last in this condition: it writes b.positi, and the angle checks have
    // to pass before that. The first two fields are read twice, once as exact units and once as
    // doubles.
    if (!f.DecimalDegrees(i, 90, lat) || !f.DecimalDegrees(i + 1, 180, lon) || !ParseThree(f, i, b.positi, receipt))
        return false;
    b.positiLatitudeUnits = lat;
    b.positiLongitudeUnits = lon;
    return true;
}

bool ParseLogdvl(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    return ParseThree(f, i, b.logdvl, receipt);
}

bool ParseSpeed(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::PixseSpeed s;
    if (!f.Double(i, s.east) || !f.Double(i + 1, s.north) || !f.Double(i + 2, s.up)) return false;
    s.speedKnots = std::sqrt(s.east * s.east + s.north * s.north) * 1.9438461;
    // With east as the first argument the angle runs clockwise from north. East 3 and north 4 give
    // a speed of 5 × 1.9438461, about 9.72, and a course of about 36.87. East -3 gives -36.87,
    // which the next line turns into 323.13. The vertical part enters neither.
    s.course = std::atan2(s.east, s.north) * 180.0 / std::numbers::pi;
    if (s.course < 0) s.course += 360;
    s.receipt = receipt;
    b.speed = s;
    return true;
}

bool ParseDepin(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SensorBlock::PixseDepin d;
    if (!f.Double(i, d.depth) || !f.Time(i + 1, d.time) || !TimeInRange(d.time) || d.depth < 0) return false;
    d.receipt = receipt;
    b.depin = d;
    return true;
}

bool ParseTime(const SentenceFields& f, int i, SensorBlock& b, std::int32_t receipt) {
    SentenceTimeOfDay t;
    if (!f.Time(i, t) || !TimeInRange(t)) return false;
    b.time = {t, receipt};
    return true;
}

// ---- feeds ---------------------------------------------------------------

// Position sentences give the time too on request, but only a time they
// carried and that is possible: a missing or impossible one is no time.
ParseResult FeedPosition(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options o) {
    r.UpdatePosition(c, t, sub);
    const SensorBlock& b = r.SensorBlock();
    // Two types share this feed, so the kind in the context picks the block that the parser has
    // just filled.
    const bool timeGiven = c.kind == KindGLL ? b.gll.timeGiven : b.gga.timeGiven;
    if (!(o & NavigationRecord::OptionPositionGivesTime) || !timeGiven) return ParsePosition;
    r.UpdateTime(c, t, sub);
    return ParsePositionTime;
}

ParseResult FeedGrid(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options o) {
    r.UpdateGridPosition(c, t, sub);
    const SensorBlock& b = r.SensorBlock();
    // Has to name the same block as the parser: ParseGxy fills gxy and ParseGgu fills ggu.
    const bool timeGiven = c.kind == KindGXY ? b.gxy.timeGiven : b.ggu.timeGiven;
    if (!(o & NavigationRecord::OptionPositionGivesTime) || !timeGiven) return ParsePosition;
    r.UpdateTime(c, t, sub);
    return ParsePositionTime;
}

ParseResult FeedTime(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options) {
    r.UpdateTime(c, t, sub);
    return ParseTimeOnly;
}

// Course and speed, each only when the sentence gave it.
void FeedGiven(NavigationRecord& r, const UpdateContext& c, std::int32_t t, bool hasCourse, bool hasSpeed) {
    // An empty field causes no update at all, so the 0 that stands in the block for it is not
    // passed on as a course or speed.
    if (hasCourse) r.UpdateCourse(c, t);
    if (hasSpeed) r.UpdateSpeed(c, t);
}

ParseResult FeedVtg(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    const SensorBlock::Vtg& v = r.SensorBlock().vtg;
    FeedGiven(r, c, t, v.hasCourse, v.hasSpeed);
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
    const SensorBlock::Rmc& rmc = r.SensorBlock().rmc;
    // No option is asked for the time here, unlike in FeedPosition: ParseRmc refuses a sentence
    // without a possible time, so there is one to give.
    r.UpdatePosition(c, t, sub);
    FeedGiven(r, c, t, rmc.hasCourse, rmc.hasSpeed);
    r.UpdateTime(c, t, sub);
    return ParsePositionTime;
}

ParseResult FeedRma(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options) {
    const SensorBlock::Rma& rma = r.SensorBlock().rma;
    r.UpdatePosition(c, t, sub);
    FeedGiven(r, c, t, rma.hasCourse, rma.hasSpeed);
    return ParsePositionTime;
}

ParseResult FeedOsd(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    const SensorBlock::Osd& osd = r.SensorBlock().osd;
    FeedGiven(r, c, t, osd.hasCourse, osd.hasSpeed);
    // The heading is used only with status A, whereas course and speed are fed whatever the status
    // says.
    if (osd.headingStatus == 'A') r.UpdateHeading(c, t);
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
    // The bits describe the latest sentence only, so values kept from earlier ones cause no
    // update. The date, the character and the numbered fields have no update of their own here and
    // just stay in the block.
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

// Gives a row a function to call when its values are only kept in the sensor block.
ParseResult FeedNothing(NavigationRecord&, const UpdateContext&, std::int32_t, std::int32_t, Options) {
    return ParseNoSlot;
}

ParseResult FeedAtitud(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options) {
    r.UpdateAttitude(c, t, sub);
    return ParseSensor;
}

ParseResult FeedPositi(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t sub, Options) {
    // The sign of the third number decides what it is: 12.5 updates the altitude, while -30 and
    // also 0 update the depth.
    if (r.SensorBlock().positi.c > 0) r.UpdateAltitude(c, t);
    else r.UpdateDepth(c, t);
    r.UpdatePosition(c, t, sub);
    return ParsePosition;
}

ParseResult FeedLogdvl(NavigationRecord& r, const UpdateContext& c, std::int32_t t, std::int32_t, Options) {
    // The first number counts as a sound speed only strictly between 1000 and 2000, so 1500 does
    // and 0 does not. The altitude is updated either way.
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
    {"VTG", KindVTG, true, 7, 1, 4, false, ParseVtg, FeedVtg},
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
// Found by the full name: the third to fifth letters, IMS, match no standard row, so the search
// falls through to the prefix tests.
constexpr SentenceType kPsimssb = {"PSIMSSB", KindNone, false, 8, 1, 10, false, ParsePsimssb, FeedNothing};
constexpr SentenceType kPsimsns = {"PSIMSNS", KindNone, false, 9, 1, 8, false, ParsePsimsns, FeedNothing};
// These names span two comma-separated fields. The second half has six characters, filled up with
// underscores where the word is shorter.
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

// The result points into constant tables and stays valid for the life of the program; it is null
// when nothing matches. The standard rows are searched first, so a new three-letter name must not
// equal the third to fifth letters of a longer name tested further down.
const SentenceType* FindSentenceType(std::string_view body, bool gxyAsGgu) {
    if (body.size() >= 5) {
        // Skipping the two-letter talker lets GPGGA and GNGGA both find GGA. The size test above
        // guarantees the three characters compared below.
        const std::string_view id = body.substr(2, 3);
        for (const SentenceType& s : kStandard) {
            if (id[0] == s.name[0] && id[1] == s.name[1] && id[2] == s.name[2]) {
                // Index 5 must remain the GGU row: inserting or moving rows ahead of it would send
                // these sentences to another parser. The swap brings the wider coordinate limit of
                // ParseGgu and stores into ggu instead of gxy.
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
