/*
 * Builds readout lines from the sonar's values, converting units where needed and showing NA when
 * a value cannot be used. Warnings compare the unrounded value with the operator's level, not the
 * displayed text. Pitch and roll have no NA case, and the ice draft and water depth lines never
 * warn. The functions share no state and can be called in any order.
 */
#include "controlpages/ReadoutTexts.h"

#include <cmath>

#include "controlpages/PanelNumbers.h"

namespace nerivade {

namespace {
constexpr int kIceType = 18;
}

ReadoutText AltitudeReadout(std::int32_t altitudeMm, float arrayOffset, const AlertSettings& alerts, int systemType)
{
    ReadoutText r;
    const float a = static_cast<float>(altitudeMm) / 1000.0f;
    // Set before the altitude is tested, so the caption changes even when the reading is NA.
    if (systemType == kIceType)
        r.caption = "Ice Clearance";
    if (a > 0) {
        if (systemType == kIceType) {
            const float c = static_cast<float>(a * kFeetPerMetre - arrayOffset);
            r.text = c > 0 ? FormatNumber("Ice Clearance:%6.1f Feet", c) : "Ice Clearance: NA";
        } else {
            r.text = FormatNumber("Altitude: %6.1f Meters", a);
        }
        // The level is compared with the altitude in metres on either kind of system, before the
        // conversion to feet and the array offset.
        r.warning = alerts.AltitudeWarningEnable != 0 && alerts.AltitudeWarningLevel > a;
    } else {
        r.text = systemType == kIceType ? "Ice Clearance: NA" : "Altitude: NA";
    }
    return r;
}

ReadoutText DepthReadout(float depth, float pressureSensorOffset, const AlertSettings& alerts, int systemType)
{
    ReadoutText r;
    // Written as a negation so that NaN also reads as NA; a depth of exactly 0 is shown.
    if (!(depth >= 0)) {
        r.text = "Depth: NA";
        return r;
    }
    if (systemType == kIceType) {
        const float c = static_cast<float>(depth * kFeetPerMetre - pressureSensorOffset);
        r.text = c > 0 ? FormatNumber("Depth (top of sail):%6.1f Feet", c) : "Depth: NA";
        return r;
    }
    r.text = FormatNumber("Depth: %6.1f Meters", depth);
    r.warning = alerts.DepthWarningEnable != 0 && depth > alerts.DepthWarningLevel;
    return r;
}

ReadoutText IceDraftReadout(std::int32_t altitudeMm, float depth, float arrayOffset, float pressureSensorOffset)
{
    ReadoutText r{"Ice Draft: NA", false, {}};
    const float a = static_cast<float>(altitudeMm) / 1000.0f;
    if (a > 0 && depth > 0) {
        const float clearance = static_cast<float>(a * kFeetPerMetre - arrayOffset);
        // Draft is the corrected depth less the clearance to the ice: with no offsets, 30 m depth
        // and 10 m altitude give 98.4 - 32.8 = 65.6 feet.
        const float draft = static_cast<float>(depth * kFeetPerMetre - pressureSensorOffset - clearance);
        if (draft >= 0)
            r.text = FormatNumber("Ice Draft:%6.1f Feet", draft);
    }
    return r;
}

PitchRollText PitchRollReadout(std::int16_t pitch, std::int16_t roll, const AlertSettings& alerts)
{
    PitchRollText r;
    const double p = pitch * kDegreesPerCount;
    const double q = roll * kDegreesPerCount;
    r.pitch = FormatNumber("% 6.1f", p);
    r.roll = FormatNumber("% 6.1f", q);
    // The level counts in both directions: at 10, both 10.1 and -10.1 degrees warn, but exactly 10
    // does not.
    r.pitchWarning = alerts.PitchWarningEnable != 0 &&
                     (p > alerts.PitchWarningLevel || p < -static_cast<double>(alerts.PitchWarningLevel));
    r.rollWarning = alerts.RollWarningEnable != 0 &&
                    (q > alerts.RollWarningLevel || q < -static_cast<double>(alerts.RollWarningLevel));
    return r;
}

ReadoutText TemperatureReadout(std::int32_t temperature, const AlertSettings& alerts)
{
    ReadoutText r{"Temperature: NA", false, {}};
    const double t = temperature / 1000.0;
    if (t > 0) {
        r.text = FormatNumber("Temperature: %6.1f", t);
        r.warning = alerts.TemperatureWarningEnable != 0 && t > alerts.TemperatureWarningLevel;
    }
    return r;
}

ReadoutText WaterDepthReadout(std::int32_t altitudeMm, float depth)
{
    ReadoutText r{"Water Depth: NA", false, {}};
    const float a = static_cast<float>(altitudeMm) / 1000.0f;
    if (a > 0 && depth > 0) {
        // Depth below the surface plus height above the bottom: 30 m and 12500 mm give 42.5.
        const float w = depth + a;
        if (w >= 0)
            r.text = FormatNumber("Water Depth:%6.1f Meters", w);
    }
    return r;
}

}  // namespace nerivade
