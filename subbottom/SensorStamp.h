#pragma once
// What the sonar's own sensors and the installation's corrections put into
// a sub-bottom data header: the sensor corrections of the general settings
// (section "General"), and the calculations of temperature, attitude and
// heave, pressure, depth from pressure, altitude and the antenna offset.
// Each calculation stays within its header field, whatever the input.

#include <cstdint>
#include <optional>
#include <span>

namespace nerivade {
struct SettingsSection;
struct SonarDataHeader;
} // namespace nerivade

namespace subbottom {

struct SensorCorrections {
    float HeaveScale = 1.0f;
    float SternHeaveSensorOffset = 0.0f;
    float PortHeaveSensorOffset = 0.0f;
    float PitchBias = 0.0f;
    float RollBias = 0.0f;
    int TemperatureChannel = 0;
    float TemperatureGain = 1.0f;
    float TemperatureOffset = 0.0f;
    int ManualOverrideTemperature = 25;
    int TemperatureSource = 0; // 0 manual, 1 the sonar's own, other analog input
    float PressureGain = 1.0f;
    float PressureOffset = 0.0f;
    int MarkPort = 0;
    int serialKPPort = 2;
    int serialKPPortEnabled = 0;
    int serialKPBaud = 4800;
    std::int16_t NMEAantennaeO = 0; // cm to starboard
    std::int16_t NMEAantennaeR = 0; // cm aft
    int GPSFlags = 0;               // bit 0: apply the antenna offsets
    int SalinityPPM = 35;

    void Load(nerivade::SettingsSection& general);
    void Save(nerivade::SettingsSection& general) const;
};

// Temperature x 10 by the temperature source; nothing when the header keeps
// its own value (the sonar's, or an analog value out of range or stale).
std::optional<std::int16_t> TemperatureTenths(const SensorCorrections& c, bool analogFresh,
                                              std::span<const std::uint8_t> analog);

// Pitch, roll, heave (millimetres, signed, in the heave field) and, when
// the attitude flags say so, heading from the 32 attitude bytes that follow
// the 12-byte time of a type-2020 payload.
void StampAttitude(nerivade::SonarDataHeader& h, const SensorCorrections& c, std::span<const std::uint8_t> attitude);

// Pressure in psi x 1000 from the raw long of a type-2060 payload.
std::int32_t PressurePsi1000(std::int32_t raw, const SensorCorrections& c);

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
