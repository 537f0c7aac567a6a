#pragma once
// The texts of the floating readouts and whether each breaks the operator's
// warning limit. Inputs are those of the latest sonar data: altitude in
// millimetres, depth in metres, pitch and roll in counts of 180/32768 degree,
// temperature in thousandths of a degree. On system type 18 the altitude and
// depth show the ice clearance and the depth below the top of the sail in
// feet, less the installation offsets (feet).

#include <cstdint>
#include <string>

#include "core/AlertSettings.h"

namespace nerivade {

struct ReadoutText {
    std::string text;
    bool warning = false;
    std::string caption;  // a caption to set, or empty
};

struct PitchRollText {
    std::string pitch, roll;
    bool pitchWarning = false, rollWarning = false;
};

constexpr double kFeetPerMetre = 3.28084;
constexpr double kDegreesPerCount = 0.0054931640625;

ReadoutText AltitudeReadout(std::int32_t altitudeMm, float arrayOffset, const AlertSettings& alerts, int systemType);
ReadoutText DepthReadout(float depth, float pressureSensorOffset, const AlertSettings& alerts, int systemType);
ReadoutText IceDraftReadout(std::int32_t altitudeMm, float depth, float arrayOffset, float pressureSensorOffset);
PitchRollText PitchRollReadout(std::int16_t pitch, std::int16_t roll, const AlertSettings& alerts);
ReadoutText TemperatureReadout(std::int32_t temperature, const AlertSettings& alerts);
ReadoutText WaterDepthReadout(std::int32_t altitudeMm, float depth);

}  // namespace nerivade
