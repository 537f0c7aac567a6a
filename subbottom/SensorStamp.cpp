/*
 * Turns raw sensor values and configured corrections into header values. Computed results pass
 * finite and range checks before they are narrowed to integers, because converting a double
 * outside the integer's range is undefined. The functions keep no state between calls; the caller
 * supplies the settings, except in the antenna overload without flags, which reads them itself.
 */
#include "subbottom/SensorStamp.h"

#include "core/LittleEndian.h"
#include "core/SonarDataHeader.h"
#include "navigation/SeaWater.h"
#include "subbottom/GeneralSettings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace subbottom {

using namespace nerivade;

namespace {

constexpr double DegreesPerUnit = 180.0 / 32767.0;
constexpr double UnitsPerDegree = 32767.0 / 180.0;
constexpr double Radians = std::numbers::pi / 180.0;
constexpr int AttitudeBytes = 32;
constexpr int AnalogChannels = 8;

// A finite value, or 0: a settings file may hold anything.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

std::int32_t ToInt32(double v)
{
    return static_cast<std::int32_t>(std::clamp(Finite(v), -2147483648.0, 2147483647.0));
}

std::int16_t ToInt16(double v) { return static_cast<std::int16_t>(std::clamp(Finite(v), -32768.0, 32767.0)); }

// An angle into -180 .. 180 degrees.
double Wrap(double degrees)
{
    // fmod keeps the sign and leaves less than one turn, so one correction is enough: 190 becomes
    // -170, while 180 and -180 stay.
    degrees = std::fmod(Finite(degrees), 360.0);
    if (degrees > 180.0)
        degrees -= 360.0;
    else if (degrees < -180.0)
        degrees += 360.0;
    return degrees;
}

} // namespace

std::optional<std::int16_t> TemperatureTenths(const GeneralSettingsFields& c, bool analogFresh,
                                              std::span<const std::uint8_t> analog)
{
    if (c.TemperatureSource == 0)
        return ToInt16(c.ManualOverrideTemperature * 10.0);
    // Source 1: the sonar measured it and wrote it into the header itself.
    if (c.TemperatureSource == 1)
        return std::nullopt;
    if (!analogFresh || c.TemperatureChannel < 0 || c.TemperatureChannel >= AnalogChannels ||
        analog.size() < static_cast<std::size_t>(AnalogChannels * 2))
        return std::nullopt;
    const double value = LeReadI16(analog, static_cast<std::size_t>(c.TemperatureChannel) * 2);
    const double tenths = (value * c.TemperatureGain + c.TemperatureOffset) * 10.0;
    // The negated range test also rejects NaN from the gain or offset. A raw 50 with gain 0.5 and
    // offset -5 is 20 degrees, returned as 200.
    if (!(tenths > -2000.0 && tenths < 2000.0))
        return std::nullopt;
    return static_cast<std::int16_t>(tenths);
}

void StampAttitude(SonarDataHeader& h, const GeneralSettingsFields& c, std::span<const std::uint8_t> a)
{
    if (a.size() < AttitudeBytes)
        return;
    // Word offsets of the payload, 12 bytes of time before these.
    const double pitch = Wrap(LeReadI16(a, 12) * DegreesPerUnit - c.PitchBias);
    const double roll = Wrap(LeReadI16(a, 14) * DegreesPerUnit - c.RollBias);
    h.Pitch = ToInt16(pitch * UnitsPerDegree);
    h.Roll = ToInt16(roll * UnitsPerDegree);
    const double p = pitch * Radians;
    const double r = roll * Radians;
    // Heave in metres with its sign turned, less the movement that pitch and roll give a sensor
    // mounted off centre. A raw 500 with scale 1 and zero offsets makes t -0.5 and the field 500.
    double t = -(LeReadI16(a, 20) * 0.001 * Finite(c.HeaveScale)) -
               (std::cos(p) * std::sin(r) * Finite(c.PortHeaveSensorOffset) -
                std::sin(p) * std::cos(r) * Finite(c.SternHeaveSensorOffset));
    // NaN and values beyond 10000 become 0; the rest is held to 32 m, so that 32000 mm still fits
    // the signed 16 bits.
    if (!(t >= -10000.0 && t <= 10000.0))
        t = 0.0;
    t = std::clamp(t, -32.0, 32.0);
    // Millimetres, signed, in the 16-bit heave field.
    h.HeaveCompensationSamples = static_cast<std::uint16_t>(static_cast<std::int16_t>(-t * 1000.0));
    if (LeRead16(a, 24) & (1u << 9))
        h.Heading100Degrees = LeRead16(a, 22);
}

std::int32_t PressurePsi1000(std::int32_t raw, const GeneralSettingsFields& c)
{
    // A raw 20000 with gain 1 and offset 0.5 is 20.5 psi, returned as 20500.
    return ToInt32((raw * static_cast<double>(c.PressureGain) * 0.001 + c.PressureOffset) * 1000.0);
}

std::int32_t DepthFromPressureMm(std::int32_t pressurePsi1000, double temperatureC, double salinity)
{
    // Takes the atmosphere off: 24700 leaves 10 psi, which at a density of 1025 comes to about
    // 6.77 m.
    const double gauge = pressurePsi1000 * 0.001 - 14.7;
    if (!(gauge > 0.0))
        return 0;
    const double rho = SeaWaterDensity(salinity, temperatureC, gauge / 14.5);
    if (!(rho > 0.0) || !std::isfinite(rho))
        return 0;
    const double depth = std::clamp(gauge * 100000.0 * 0.006941552131056504 / rho, -10000.0, 10000.0);
    return static_cast<std::int32_t>(depth * 1000.0);
}

AntennaCorrection AntennaOffsetCorrection(const SonarDataHeader& h, int gpsFlags)
{
    AntennaCorrection c;
    if (!(gpsFlags & 1))
        return c;
    const double aft = h.NMEAAntennaeR * 0.01;
    const double starboard = h.NMEAAntennaeO * 0.01;
    const double r = std::sqrt(aft * aft + starboard * starboard);
    // The offset becomes a length and a bearing turned by the course. A minute of latitude is 1852
    // m, so 18.52 m aft on course 0 gives a latitude correction of -100 and none in longitude.
    const double angle = h.NMEACourse * Radians - std::atan2(starboard, aft);
    c.latitude = -r * std::cos(angle) / 1852.0 * 10000.0;
    c.longitude = r * std::sin(angle) / 1852.0 * 10000.0;
    // Minutes of longitude shrink with the cosine of the latitude: at 60 degrees (GroupCoordY
    // 36000000) the correction doubles.
    const double latitude = h.GroupCoordY / 10000.0 / 60.0 * Radians;
    const double cosine = std::cos(latitude);
    if (cosine != 0.0)
        c.longitude /= cosine;
    return c;
}

AntennaCorrection AntennaOffsetCorrection(const SonarDataHeader& h)
{
    return AntennaOffsetCorrection(h, GeneralSettings::Instance().Get().GPSFlags);
}

} // namespace subbottom
