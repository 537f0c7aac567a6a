#pragma once
// The sonar's serial-sensor settings as Vantu keeps them (section
// "SonarSerial").

#include <cstdint>

namespace vantu {

struct SonarSerialSettings {
    std::int32_t CalibrationRequests = 0; // raised to ask for a calibration; not saved
    std::int32_t PitchRollChannel = 3;
    std::int32_t EnableLowRateAnalogInputs = 1;
    std::int32_t Flags = 0;

    void Load();
    void Save() const;
    bool operator==(const SonarSerialSettings&) const = default;
};

} // namespace vantu
