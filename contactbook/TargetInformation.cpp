/*
 * Turns a target and its key line into the label and value texts of two windows. Both functions
 * fetch the key line first, choose labels from its coordinate units, then fill values by fixed row
 * index, so a label and its value must keep the same position. Nothing is cached: each call reads
 * the target afresh and returns a new set of texts.
 */
#include "contactbook/TargetInformation.h"

#include "contactbook/Target.h"
#include "contactbook/TargetGeometry.h"
#include "contactbook/TargetOutputs.h"
#include "core/LittleEndian.h"

#include <cstdio>

namespace contactbook {

namespace {

// The format must take exactly one double; text beyond 63 characters is cut.
std::string Fixed(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The sign survives only as the hemisphere letter. Minutes are zero-padded to two digits before
// the point: 12 degrees 5.5 minutes, negative longitude, gives "  12 : 05.5000 W".
std::string AngleText(AngleParts a, bool longitude)
{
    char text[64];
    const char hemisphere = longitude ? (a.negative ? 'W' : 'E') : (a.negative ? 'S' : 'N');
    std::snprintf(text, sizeof text, "%4d : %07.4f %c", a.degrees, a.minutes, hemisphere);
    return text;
}

} // namespace

TargetInformationTexts TargetInformation(const target* t, int headingSource)
{
    TargetInformationTexts r;
    const SonarLine* key = t ? t->KeyLine() : nullptr;
    // Without a key line, units fall back to 2, so the labels read Lon/Lat above the "NA" values.
    const int units = key ? key->CoordUnits() : 2;
    const bool metric = key && (units == 1 || units == 3);
    r.labels = {metric ? "Target X:" : "Target Lon:", metric ? "Target Y:" : "Target Lat:", "Altitude:",
                "Ground Range:", "Slant Range:", metric ? "Navigation X:" : "Navigation Lon:",
                metric ? "Navigation Y:" : "Navigation Lat:", "Heading:", "Ping Number:", "System Type:"};
    // Everything below dereferences both pointers, so this return must stay ahead of it.
    if (!t || !key) {
        r.values.fill(std::string("NA"));
        return r;
    }
    const bool sub = IsSubBottom(*t);
    const bool port = key->Channel() == 0;
    const std::int32_t kx = nerivade::LeReadI32(key->dataHeader, 80), ky = nerivade::LeReadI32(key->dataHeader, 84);
    if (units == 2) {
        r.values[0] = AngleText(SplitTargetAngle(t->positionX), true);
        r.values[1] = AngleText(SplitTargetAngle(t->positionY), false);
        r.values[5] = AngleText(SplitKeyAngle(kx), true);
        r.values[6] = AngleText(SplitKeyAngle(ky), false);
    } else {
        r.values[0] = Fixed("%8.2f", t->positionX);
        r.values[1] = Fixed("%8.2f", t->positionY);
        if (metric) {
            // The divisor depends on the unit: a stored 123456 shows as 123.46 for unit 1 and
            // 12345.60 for unit 3.
            const double d = units == 1 ? 1000.0 : 10.0;
            r.values[5] = Fixed("%8.2f", kx / d);
            r.values[6] = Fixed("%8.2f", ky / d);
        }
    }
    r.values[2] = Fixed("%8.2f", TargetAltitude(*t));
    r.values[3] = sub ? std::string("NA") : Fixed(port ? "%8.2f P" : "%8.2f S", t->groundRange);
    r.values[4] = sub ? std::string("NA") : Fixed(port ? "%8.2f P" : "%8.2f S", t->slantRange);
    // Only the field at 172 is in hundredths, so 27050 there shows as 270.50; the one at 192 is
    // used undivided.
    const double heading = headingSource == 1 ? nerivade::LeReadI16(key->dataHeader, 192)
                                              : nerivade::LeRead16(key->dataHeader, 172) / 100.0;
    r.values[7] = Fixed("%8.2f", heading);
    char ping[32];
    // The remainder keeps the last eight digits to fit the column: 123456789 shows as 23456789.
    std::snprintf(ping, sizeof ping, "%8d", key->PingNumber() % 100000000);
    r.values[8] = ping;
    r.values[9] = sub ? "Sub-Bottom" : "SideScan";
    return r;
}

NavigationOffsetTexts NavigationOffsets(const target* t)
{
    NavigationOffsetTexts r;
    const SonarLine* key = t ? t->KeyLine() : nullptr;
    const bool angles = !key || key->CoordUnits() == 2;
    r.labels = {angles ? "Lon Offset:" : "X Offset:", angles ? "Lat Offset:" : "Y Offset:", "Heading Offset:",
                "Pitch Offset:", "Roll Offset:", "Aft Offset:", "Stbd Offset:"};
    if (!t) {
        r.values.fill("NA");
        return r;
    }
    const auto& n = t->navigation;
    auto f = [](float v) { return Fixed("%8.2f", static_cast<double>(v)); };
    // Without a key line only these two rows read "NA", as their unit is unknown; the other
    // offsets come from the target itself.
    r.values[0] = key ? f(angles ? n.LonOffset : n.XOffset) : "NA";
    r.values[1] = key ? f(angles ? n.LatOffset : n.YOffset) : "NA";
    r.values[2] = f(n.HeadingOffset);
    r.values[3] = f(n.PitchOffset);
    r.values[4] = f(n.RollOffset);
    r.values[5] = f(n.AftOffset);
    r.values[6] = IsSubBottom(*t) ? std::string("NA") : f(n.StarboardOffset);
    return r;
}

} // namespace contactbook
