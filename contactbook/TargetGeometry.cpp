/*
 * Turns a target's key line, stored lines and navigation offsets into ranges, a position and sizes
 * in metres, and turns points on the drawn pictures back into line and sample numbers. Lookups by
 * point go through an ImageGeometry, so they hold only for the picture it was filled for. The sums
 * rest on metres per sample and on the altitude, which a confirmed bottom replaces. After a
 * re-pick or a newly confirmed bottom, the ranges and the position keep their old values until
 * UpdateTargetGeometry runs again.
 */
#include "contactbook/TargetGeometry.h"

#include "contactbook/Target.h"
#include "core/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace contactbook {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRad = kPi / 180.0;
constexpr double kAttitudeUnit = 180.0 / 32768.0;  // degrees per pitch or roll unit

double Square(double v) { return v * v; }

// The start depth counts samples, not metres: it is added to a sample number before the sum is
// scaled.
std::int32_t StartDepth(const SonarLine& line) { return nerivade::LeReadI32(line.dataHeader, 4); }
std::int32_t AltitudeMm(const SonarLine& line) { return nerivade::LeReadI32(line.dataHeader, 144); }
std::int32_t KeyX(const SonarLine& line) { return nerivade::LeReadI32(line.dataHeader, 80); }
std::int32_t KeyY(const SonarLine& line) { return nerivade::LeReadI32(line.dataHeader, 84); }

// The stored line a row (or column) of the main area shows, or -1.
int LineAt(const target& t, const ImageGeometry& image, int index)
{
    // The bounds test must come before the lookup, because callers pass rows worked out from raw
    // mouse points.
    if (index < 0 || static_cast<std::size_t>(index) >= image.rowToLine.size())
        return -1;
    const int line = image.rowToLine[static_cast<std::size_t>(index)];
    // The map may be older than the target's lines, so the index is checked against them again
    // before a caller dereferences the line.
    return line >= 0 && line < t.storedLines && t.Line(line) ? line : -1;
}

// Columns from the nadir side: the right edge on the port side, the left on starboard.
int NadirColumns(const target& t, const ImageGeometry& image, int x)
{
    const SonarLine* key = t.KeyLine();
    const bool port = key && key->ChannelNumber() == 0;
    return port ? image.mainArea.right - x : x - image.mainArea.left;
}

// Compares as a double before the cast, so a huge value never overflows the int; the negated test
// also sends NaN to 0. A line announcing no samples gives 0.
int ClampSample(double value, const SonarLine& line)
{
    const int last = std::max(0, static_cast<int>(line.SampleCount()) - 1);
    if (!(value >= 0))
        return 0;
    return value > last ? last : static_cast<int>(value);
}

// The line under a point of the main area and its sample; the side-scan
// altitude term is the line's own bottom range unless one is given.
std::optional<PointSampleResult> SampleUnder(const target& t, const ImageGeometry& image, PixelPoint p,
                                             std::optional<double> altitudeTerm)
{
    if (!image.mainArea.Contains(p))
        return std::nullopt;
    // In a sub-bottom image the column picks the line and the row gives the depth; in a side-scan
    // image the row picks the line and the column gives the ground range.
    const bool subBottom = IsSubBottom(t);
    const int row = p.y - image.mainArea.top;
    const int index = LineAt(t, image, subBottom ? p.x - image.mainArea.left : row);
    if (index < 0)
        return std::nullopt;
    const SonarLine& line = *t.Line(index);
    // A zero sound speed or sample interval would make q zero, and the divisions below need it
    // positive.
    const double q = MetresPerSample(t, line);
    if (!(q > 0))
        return std::nullopt;
    double sample = 0;
    if (subBottom) {
        sample = (row * image.scale + image.rangeOffset) / q + line.BottomSample() + 0.9;
    } else {
        const double ground = NadirColumns(t, image, p.x) * image.scale + image.rangeOffset;
        const double term = altitudeTerm ? *altitudeTerm : line.BottomSample() * q;
        // Ground range and altitude are the legs of a right triangle and the slant range is its
        // long side. With altitude 10 m, ground range 24 m and q 0.075 m, the slant range is 26 m,
        // 346.67 samples, and adding 0.9 before the floor gives sample 347. ToSample in the image
        // code rounds the same way, so a click and the drawn pixel agree.
        sample = std::sqrt(Square(term) + Square(ground)) / q + 0.9;
    }
    return PointSampleResult{line.PingNumber(), ClampSample(std::floor(sample), line), index};
}

// The order is sample, ping, sample, ping. The default of -1 marks a measurement never taken, and
// a ping of 0 counts as unset too.
bool Valid(const std::array<std::int32_t, 4>& p)
{
    return p[1] > 0 && p[3] > 0 && p[0] >= 0 && p[2] >= 0;
}

} // namespace

bool IsSubBottom(const target& t) { return t.dataKind == SubBottomDataKind; }

double MetresPerSample(int soundSpeed, unsigned intervalNs)
{
    // Half the sound speed is used because the echo travels out and back. At 1500 m/s and 100,000
    // ns this gives 0.75 x 0.1 = 0.075 m per sample.
    return (soundSpeed / 2000.0) * (intervalNs / 1000000.0);
}

double MetresPerSample(const target& t, const SonarLine& line)
{
    return MetresPerSample(t.soundSpeed, line.SampleIntervalNs());
}

double TargetAltitude(const target& t)
{
    if (t.bottomConfirmed)
        return t.confirmedAltitude;
    const SonarLine* key = t.KeyLine();
    return key ? AltitudeMm(*key) / 1000.0 : 0.0;
}

// Without a key line only the heading offset remains. The default source holds hundredths of a
// degree and the integer division keeps whole degrees, so 12345 gives 123; the course is read as
// whole degrees.
double TargetHeading(const target& t, const GeometryOptions& options)
{
    const SonarLine* key = t.KeyLine();
    double degrees = 0;
    if (key) {
        if (options.headingSource == 1)
            degrees = nerivade::LeReadI16(key->dataHeader, 192);
        else
            degrees = nerivade::LeRead16(key->dataHeader, 172) / 100;
    }
    return (degrees + t.navigation.HeadingOffset) * kRad;
}

double GroundRange(double slant, double altitude)
{
    if (slant <= altitude / 1000.0 || altitude <= 0)
        return slant;
    // Slant 5 m at altitude 3 m gives 4 m. A slant range shorter than the altitude has no ground
    // range and gives 0 instead of the root of a negative number.
    return Square(altitude) < Square(slant) ? std::sqrt(Square(slant) - Square(altitude)) : 0.0;
}

// Does nothing without a key line. The ranges must be set first, because the across-track part
// below reads the ground range just stored.
void UpdateTargetGeometry(target& t, const GeometryOptions& options)
{
    const SonarLine* key = t.KeyLine();
    if (!key)
        return;
    const bool subBottom = IsSubBottom(t);
    const double altitude = TargetAltitude(t);
    if (!subBottom) {
        // With start depth 100, current sample 300 and q 0.075 m, the slant range is 30 m. A
        // sub-bottom target keeps the ranges it had.
        t.slantRange = (StartDepth(*key) + t.currentSample) * MetresPerSample(t, *key);
        t.groundRange = GroundRange(t.slantRange, altitude);
    }
    const double theta = TargetHeading(t, options);
    const auto& n = t.navigation;

    // The antenna lever arm.
    const double rho = std::sqrt(Square(n.AftOffset) + Square(n.StarboardOffset));
    // The offsets become a length and an angle so that the arm can be turned with the heading.
    // With aft 3, starboard 4 and heading 0, the antenna lies 4 m east and 3 m south of the key
    // position.
    const double phi = std::atan2(n.StarboardOffset, n.AftOffset);
    const double antennaEast = -rho * std::sin(theta - phi);
    const double antennaNorth = -rho * std::cos(theta - phi);

    // The across-track part.
    double east = 0, north = 0;
    const bool port = key->Channel() == 0;
    if (!subBottom && options.hullMount != 1) {
        // Port looks 90 degrees left of the heading, starboard 90 degrees right. At heading 0 a
        // port target at 20 m ground range lies 20 m west. A sub-bottom target has no such part
        // and sits at the antenna.
        const double beta = port ? theta - kPi / 2 : theta + kPi / 2;
        east = t.groundRange * std::sin(beta);
        north = t.groundRange * std::cos(beta);
    } else if (!subBottom) {
        const double v = n.DepthOffset;
        const double d = v + altitude;
        // The offsets are in degrees, so they are added before the change to radians.
        const double pitch = (nerivade::LeReadI16(key->dataHeader, 174) * kAttitudeUnit + n.PitchOffset) * kRad;
        const double roll = (nerivade::LeReadI16(key->dataHeader, 176) * kAttitudeUnit + n.RollOffset) * kRad;
        const double j = std::sin(pitch) * d;
        if (port) {
            const double i = std::sin(roll) * v + t.groundRange;
            east = -(std::cos(theta) * i + std::sin(theta) * j);
            north = std::sin(theta) * i + std::cos(theta) * j;
        } else {
            const double i = t.groundRange - std::sin(roll) * v;
            east = std::cos(theta) * i + std::sin(theta) * j;
            north = -(std::sin(theta) * i + std::cos(theta) * j);
        }
    }

    const int units = key->CoordUnits();
    if (units == 2) {
        // Units here are ten-thousandths of a minute of arc: 600,000 to a degree, 108,000,000 to
        // 180 degrees. A minute of latitude is 1852 m, so 18.52 m north adds 100 units.
        auto cosOf = [](double v) { return std::cos(v * kPi / 108000000.0); };
        const double lat1 = n.LatOffset * 600000.0 + KeyY(*key) + antennaNorth / 1852.0 * 10000.0;
        const double latitude = lat1 + north / 1852.0 * 10000.0;
        double longitude = n.LonOffset * 600000.0 + KeyX(*key);
        // A metre east spans more longitude the further the place is from the equator, hence the
        // division by the cosine. The antenna uses its own latitude, the across-track part the
        // target's, and a cosine of zero skips the step.
        if (cosOf(lat1) != 0)
            longitude += antennaEast / cosOf(lat1) / 1852.0 * 10000.0;
        if (cosOf(latitude) != 0)
            longitude += east / cosOf(latitude) / 1852.0 * 10000.0;
        t.positionX = longitude;
        t.positionY = latitude;
        return;
    }
    double keyX = 0, keyY = 0;
    // Unit 1 counts thousandths and unit 3 tenths. With other units the key position stays 0, so
    // the result is only the offsets from it.
    if (units == 1 || units == 3) {
        const double divisor = units == 1 ? 1000.0 : 10.0;
        keyX = KeyX(*key) / divisor;
        keyY = KeyY(*key) / divisor;
    }
    t.positionX = keyX + n.XOffset + antennaEast + east;
    t.positionY = keyY + n.YOffset + antennaNorth + north;
}

// Modes other than height work on the picture alone: at 0.1 m per pixel, 30 columns and 40 rows
// give 3 m, 4 m and a total of 5 m. The along-track part is kept as well, since
// RecomputeMeasurements needs it to combine with a new across-track distance.
LiveValues LiveMeasure(target& t, int mode, PixelPoint first, PixelPoint second, const ImageGeometry& image)
{
    const double s = image.scale;
    const double dx = second.x - first.x, dy = second.y - first.y;
    LiveValues v;
    MeasurementBlock& m = t.measurements;
    if (mode != MeasureHeight) {
        v.x = std::fabs(s * dx);
        v.y = std::fabs(s * dy);
        v.total = mode == MeasureArea ? 0.0 : s * std::sqrt(dx * dx + dy * dy);
        m.xDistance = v.x;
        m.yDistance = v.y;
        m.totalDistance = v.total;
        if (mode == MeasureLength) {
            m.length = v.total;
            m.lengthAlong = v.y;
        } else if (mode == MeasureWidth) {
            m.width = v.total;
            m.widthAlong = v.y;
        } else {
            m.area = v.x * v.y;
            m.areaAlong = v.y;
        }
        return v;
    }
    // Height from the acoustic shadow: the working values hold shadow
    // length, shadow range and height. Rows that give no two lines measure
    // nothing, and the shadow values are then 0 too.
    m.height = 0;
    m.xDistance = m.yDistance = m.totalDistance = 0;
    const int r1 = first.y - image.mainArea.top, r2 = second.y - image.mainArea.top;
    const int l1 = r1 >= 0 && r1 <= 999 ? LineAt(t, image, r1) : -1;
    const int l2 = r2 >= 0 && r2 <= 999 ? LineAt(t, image, r2) : -1;
    if (l1 < 0 || l2 < 0) {
        m.shadowRange = m.shadowLength = 0;
        return v;
    }
    const SonarLine& line1 = *t.Line(l1);
    // The altitude comes from the line under the first point; the second line only has to exist.
    const double h = t.bottomConfirmed ? t.confirmedAltitude : line1.BottomSample() * MetresPerSample(t, line1);
    const double g1 = NadirColumns(t, image, first.x) * s + image.rangeOffset;
    const double g2 = NadirColumns(t, image, second.x) * s + image.rangeOffset;
    const double nearRange = std::min(g1, g2), farRange = std::max(g1, g2);
    v.y = nearRange;
    v.x = farRange - nearRange;
    // By similar triangles, height is to altitude as shadow length is to the far end's range. A
    // shadow from 20 to 25 m at altitude 10 m gives 5 x 10 / 25 = 2 m.
    v.total = farRange != 0 ? v.x * h / farRange : 0.0;
    m.shadowRange = v.y;
    m.shadowLength = v.x;
    m.height = v.total;
    return v;
}

std::optional<PointSampleResult> PointSample(const target& t, const ImageGeometry& image, PixelPoint p)
{
    return SampleUnder(t, image, p, std::nullopt);
}

bool ConfirmBottom(target& t, const ImageGeometry& image, PixelPoint p)
{
    if (!image.stripArea.Contains(p))
        return false;
    // The strip's bottom row (bottom - 1) shows the first strip line.
    const int index = image.firstStripLine + (image.stripArea.bottom - 1 - p.y);
    const SonarLine* line = index >= 0 && index < t.storedLines ? t.Line(index) : nullptr;
    const SonarLine* key = t.KeyLine();
    if (!line || !key)
        return false;
    const int width = image.stripArea.right - image.stripArea.left;
    // An earlier confirmed bottom has moved the strip's window, so it must be read here, before
    // the new one overwrites it.
    const int b = t.bottomConfirmed ? t.confirmedBottomSample : line->BottomSample();
    int start = 0;
    if (!(line->SampleCount() < 2 * width || t.currentSample < width || b < 800))
        start = b - 800;
    const bool port = line->ChannelNumber() == 0 && !IsSubBottom(t);
    // Each strip pixel covers two samples. With the bottom at 1000 the window starts at 200, and a
    // click 400 pixels from the left edge gives 200 + 800 = 1000. Port is mirrored: its rightmost
    // pixel gives the start itself.
    const int bottom = port ? start + 2 * (image.stripArea.right - p.x) - 2 : start + 2 * (p.x - image.stripArea.left);
    t.confirmedBottomSample = std::max(0, bottom);
    t.confirmedAltitude = (StartDepth(*key) + t.confirmedBottomSample) * MetresPerSample(t, *key);
    t.bottomConfirmed = 1;
    MeasurementBlock& m = t.measurements;
    m.xDistance = m.yDistance = m.totalDistance = m.shadowRange = m.shadowLength = 0;
    m.length = m.width = m.area = m.height = 0;
    // Runs after the new altitude and the confirmed flag are set, because TargetAltitude reads
    // both. Values without valid stored points stay at the 0 just written.
    RecomputeMeasurements(t);
    return true;
}

double TargetSampleDistance(const target& t, int sample1, int sample2)
{
    const SonarLine* key = t.KeyLine();
    if (!key)
        return 0;
    const double q = MetresPerSample(t, *key);
    const double a = TargetAltitude(t);
    double r1 = sample1 * q, r2 = sample2 * q;
    // Both samples must lie beyond the altitude for the change to ground range; otherwise the
    // plain slant difference is used. At altitude 12 m, ranges of 13 and 20 m become 5 and 16 m,
    // so the distance is 11 m, not 7.
    if (a < r1 && a < r2) {
        r1 = std::sqrt(Square(r1) - Square(a));
        r2 = std::sqrt(Square(r2) - Square(a));
    }
    return std::fabs(r1 - r2);
}

// Each value is replaced only when its stored points are valid, and otherwise keeps what it had.
// An along-track part of 3 m and an across-track part of 4 m give a length of 5 m.
void RecomputeMeasurements(target& t)
{
    MeasurementBlock& m = t.measurements;
    auto across = [&](const std::array<std::int32_t, 4>& p) { return TargetSampleDistance(t, p[0], p[2]); };
    if (Valid(m.lengthPoints))
        m.length = std::sqrt(Square(m.lengthAlong) + Square(across(m.lengthPoints)));
    if (Valid(m.widthPoints))
        m.width = std::sqrt(Square(m.widthAlong) + Square(across(m.widthPoints)));
    if (Valid(m.areaPoints))
        m.area = m.areaAlong * across(m.areaPoints);
    const SonarLine* key = t.KeyLine();
    if (IsSubBottom(t) || !key || !Valid(m.heightPoints))
        return;
    const double q = MetresPerSample(t, *key);
    const double a = TargetAltitude(t);
    const double w1 = m.heightPoints[0] * q, w2 = m.heightPoints[2] * q;
    // A point no further away than the altitude lies before the first bottom echo and casts no
    // shadow, so all three values become 0. This also keeps the roots below real.
    if (a >= w1 || a >= w2) {
        m.shadowRange = m.shadowLength = m.height = 0;
        return;
    }
    const double f = std::sqrt(Square(w1) - Square(a)), g = std::sqrt(Square(w2) - Square(a));
    const double nearRange = std::min(f, g), farRange = std::max(f, g);
    m.shadowRange = nearRange;
    m.shadowLength = farRange - nearRange;
    m.height = a * m.shadowLength / farRange;
}

// Passes the confirmed altitude on, as RenderSideScan drew the picture with it. The point is
// looked up before anything is stored, so a miss leaves the target unchanged.
bool RepickTarget(target& t, const ImageGeometry& image, PixelPoint p)
{
    std::optional<double> term;
    if (t.bottomConfirmed)
        term = t.confirmedAltitude;
    const auto r = SampleUnder(t, image, p, term);
    if (!r)
        return false;
    t.currentPing = r->ping;
    t.currentSample = r->sample;
    t.SetKeyLine(r->lineIndex);
    return true;
}

std::array<std::string, 9> MeasurementTexts(const target* t)
{
    std::array<std::string, 9> texts;
    texts.fill("NA");
    if (!t)
        return texts;
    const MeasurementBlock& m = t->measurements;
    const double values[9] = {m.xDistance, m.yDistance, m.totalDistance, m.length, m.width,
                              m.area, m.shadowRange, m.shadowLength, m.height};
    // The shadow range, shadow length and height are last in the list, so showing six leaves
    // exactly those at "NA".
    const int shown = IsSubBottom(*t) ? 6 : 9;
    for (int i = 0; i < shown; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%8.2f Meters", values[i]);
        texts[static_cast<std::size_t>(i)] = text;
    }
    return texts;
}

} // namespace contactbook
