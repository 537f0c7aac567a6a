#pragma once
// The status warning limits and switches that status processing checks
// (section "Status" of the configuration file). Levels are in metres,
// degrees and degrees Celsius; the disk minimum in megabytes.

#include <cstdint>

namespace nerivade {

struct AlertSettings {
    float AltitudeWarningLevel = 0.0f;
    std::int32_t AltitudeWarningEnable = 0;
    std::int32_t AltitudeWarningAudibleEnable = 0;
    float DepthWarningLevel = 0.0f;
    std::int32_t DepthWarningEnable = 0;
    std::int32_t DepthWarningAudibleEnable = 0;
    float RollWarningLevel = 0.0f;
    std::int32_t RollWarningEnable = 0;
    std::int32_t RollWarningAudibleEnable = 0;
    float PitchWarningLevel = 0.0f;
    std::int32_t PitchWarningEnable = 0;
    std::int32_t PitchWarningAudibleEnable = 0;
    float TemperatureWarningLevel = 0.0f;
    std::int32_t TemperatureWarningEnable = 0;
    std::int32_t TemperatureWarningAudibleEnable = 0;
    std::int32_t MinDiskFree = 0;
    std::int32_t DiskWarningEnable = 0;       // not stored
    std::int32_t DiskWarningAudibleEnable = 0; // not stored
    std::int32_t NavigationWarningEnable = 0;  // not stored
    std::int32_t NavigationWarningAudibleEnable = 0; // not stored
    std::int32_t Reserved1 = 0;
    std::int32_t Reserved2 = 0;
    // Raised by every load and every store; copies refresh when it differs.
    std::int32_t ChangeCounter = 0;

    bool operator==(const AlertSettings&) const = default;

    // Reads the stored keys of section "Status" of the application profile.
    // The temperature warning always starts switched off, and the disk and
    // navigation warnings on; the audible switches of those two, the
    // reserved words and the counter are left to the caller.
    void Load();
    // Writes the sixteen stored keys.
    void Save() const;
};

static_assert(sizeof(AlertSettings) == 23 * 4);

} // namespace nerivade
