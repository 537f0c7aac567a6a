#pragma once
// What the sub-bottom status lines show (StatusSettings) and when the
// operator is warned (AlertSettings), both kept in section "Status" of the
// current settings file. Each record carries a change count that every load
// and store raises, so the data hub's status processor copies a record only
// when it changed.

#include "core/acquisition/StatusCustomField.h"

#include <array>
#include <cstdint>
#include <string>

namespace subbottom {

// The operator's custom fields are those of Vantu's status line.
using vantu::StatusCustomField;

// Bits of StatusSettings::SUBFlags.
enum SubBottomItem : std::int32_t {
    ItemPingNumber = 1 << 0,
    ItemGain = 1 << 1,
    ItemSignal = 1 << 2,
    ItemPulseId = 1 << 3,
    ItemPulseInfo = 1 << 4,
};

struct StatusSettings {
    static constexpr int CustomFields = 8;
    static constexpr const char* DefaultDesc = "Reserved %";

    std::int32_t SUBFlags = 1;
    std::int32_t Mark = 0;
    std::int32_t Annotation = 0;
    std::int32_t Sample = 0;
    std::int32_t Depth = 1;
    std::int32_t Time = 0;
    std::int32_t PitchRoll = 0;
    std::int32_t LatLong = 1;
    std::int32_t CourseSpeed = 0;
    std::int32_t Overflow = 0;
    std::int32_t Pressure = 0;
    std::int32_t DepthEstimate = 0;
    std::int32_t Temperature = 0;
    std::int32_t ReflectionCoef = 0;
    std::array<StatusCustomField, CustomFields> Custom;
    std::int32_t ChangeCount = 0;
    std::int32_t FontSize = 22;
    std::int32_t StatusLines = 1;
    std::int32_t TimeSource = 0; // 0 the navigation input's time, 1 the sonar computer's
    std::int32_t KP = 1;

    StatusSettings();
    bool operator==(const StatusSettings&) const = default;
};

// Alert bits.
enum AlertBit : std::int32_t {
    AlertRoll = 0x01,
    AlertPitch = 0x02,
    AlertAltitude = 0x04,
    AlertTemperature = 0x08,
    AlertRemoteInput = 0x10,
    AlertDiskSpace = 0x20,
    AlertNavigation = 0x40,
};

struct AlertSettings {
    std::int32_t ChangeCount = 0;
    // -1 the header's altitude; 0..7 the bottom tracker of that display.
    std::int32_t AltDisplayNumber = -1;
    float AltitudeWarningLevel = 10.0f;
    std::int32_t AltitudeWarningEnable = 0;
    float RollMin = 0.0f;
    float RollMax = 0.0f;
    std::int32_t GPSWarningEnable = 0;
    std::int32_t RollWarningEnable = 0;
    float PitchMin = 0.0f;
    float PitchMax = 0.0f;
    std::int32_t PitchWarningEnable = 0;
    float TemperatureMax = 0.0f;
    std::int32_t TemperatureWarningEnable = 0;
    std::int32_t MiscWarningEnable = 0;
    std::int32_t DiskWarningEnable = 0;
    std::int32_t MinDiskFree = 10; // megabytes
    std::int32_t MiscMin = 0;
    std::int32_t MiscMax = 32767;
    std::int32_t MiscChan = 4; // remote converter input 0..7
    std::int32_t BeepWarningInterval = 0; // ms; 0 no beep
    std::int32_t BeepTone = 2000;
    std::int32_t BeepDuration = 1000;
    bool operator==(const AlertSettings&) const = default;
};

// Section "Status" of the current settings file. Loading keeps the change
// counts of the records given; saving writes the keys in the program's order.
void LoadStatusSettings(StatusSettings& status, AlertSettings& alerts);
void SaveStatusSettings(const StatusSettings& status, const AlertSettings& alerts);

} // namespace subbottom
