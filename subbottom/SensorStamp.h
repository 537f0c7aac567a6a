#pragma once
// What the sonar's own sensors and the installation's corrections (the
// general settings) put into a sub-bottom data header: temperature, attitude
// and heave, pressure, depth from pressure, and the antenna offset. Each
// calculation stays within its header field, whatever the input.

#include "subbottom/GeneralSettings.h"

#include <cstdint>
#include <optional>
#include <span>

namespace nerivade {
struct SonarDataHeader;
} // namespace nerivade

namespace subbottom {

// Temperature x 10 by the temperature source; nothing when the header keeps
// its own value (the sonar's, or an analog value out of range or stale).
std::optional<std::int16_t> TemperatureTenths(const GeneralSettingsFields& c, bool analogFresh,
                                              std::span<const std::uint8_t> analog);

// Pitch, roll, heave (millimetres, signed, in the heave field) and, when
// the attitude flags say so, heading from the 32 attitude bytes that follow
// the 12-byte time of a type-2020 payload.
void StampAttitude(nerivade::SonarDataHeader& h, const GeneralSettingsFields& c, std::span<const std::uint8_t> attitude);

// Pressure in psi x 1000 from the raw long of a type-2060 payload.
std::int32_t PressurePsi1000(std::int32_t raw, const GeneralSettingsFields& c);

// Depth in millimetres below the surface from an absolute pressure (psi x
// 1000), by the density of sea water at that pressure, temperature and
// salinity; 0 at or above the surface, at most 10000 m either way.
std::int32_t DepthFromPressureMm(std::int32_t pressurePsi1000, double temperatureC, double salinity);

// The antenna's offset from the towfish as latitude and longitude
// corrections in minutes of arc x 10000; zeros unless bit 0 of gpsFlags.
struct AntennaCorrection {
    double latitude = 0.0;
    double longitude = 0.0;
};
AntennaCorrection AntennaOffsetCorrection(const nerivade::SonarDataHeader& h, int gpsFlags);
// The same with the general settings' switch.
AntennaCorrection AntennaOffsetCorrection(const nerivade::SonarDataHeader& h);

} // namespace subbottom
