#pragma once
// Vantu's status settings (section "Status"): the custom status fields read
// from the sonar data header, the status line items, and the alert limits
// with the beep that sounds while an alert stands. Each block carries a
// change count so that the data hub's status processor copies it only when
// it changed.

#include "core/acquisition/StatusCustomField.h"

#include <array>
#include <cstdint>
#include <string>

namespace vantu {

struct StatusCustomBlock {
    static constexpr int Fields = 8;

    // Status line items (StatusItem bits).
    std::int32_t Flags = 0;
    std::array<StatusCustomField, Fields> Custom;
    std::int32_t ChangeCount = 0;
    std::int32_t FontSize = 22;
    std::int32_t StatusLines = 1;

    StatusCustomBlock();
    bool operator==(const StatusCustomBlock&) const = default;
};

struct StatusAlertBlock {
    std::int32_t ChangeCount = 0;
    // Alert bits that are tested, and AlertAudible.
    std::int32_t AlertFlags = 0;
    std::int32_t AltitudeDisplayNumber = 0;
    float AltitudeWarningLevel = 10;
    float RollMin = 0;
    float RollMax = 0;
    float PitchMin = 0;
    float PitchMax = 0;
    float TemperatureMax = 0;
    std::int32_t MinDiskFree = 10;
    std::int32_t MiscMin = 0;
    std::int32_t MiscMax = 32767;
    std::int32_t MiscChan = 4;
    std::int32_t BeepWarningInterval = 0;
    std::int32_t BeepTone = 2000;
    std::int32_t BeepDuration = 1000;
    bool operator==(const StatusAlertBlock&) const = default;
};

// Status line items: bits of StatusCustomBlock::Flags.
enum StatusItem : std::uint32_t {
    ItemPressure = 1u << 0,
    ItemAttitude = 1u << 1,
    ItemPosition = 1u << 2,
    ItemGain = 1u << 4,
    ItemSpeed = 1u << 5,
    ItemMark = 1u << 6,
    ItemTime = 1u << 9,
    ItemGaps = 1u << 10,
    ItemTemperature = 1u << 11,
    ItemDepth = 1u << 12,
    ItemPing0 = 1u << 13, // and 14, 15 for sonar subsystem entries 1 and 2
    ItemSignal0 = 1u << 16, // and 17, 18
    ItemSoundSpeed = 1u << 19,
    ItemPulseId = 1u << 20,
    ItemBottleTemperature = 1u << 21,
    ItemSonarStatus = 1u << 22,
    ItemDepthPlusRange = 1u << 23,
    ItemReflection = 1u << 24,
    ItemCtd = 1u << 25,
};

// Alert bits.
enum AlertBit : std::uint32_t {
    AlertRoll = 1u << 0,
    AlertPitch = 1u << 1,
    AlertAltitude = 1u << 2,
    AlertHot = 1u << 3,
    AlertLeak = 1u << 4,
    AlertDisk = 1u << 5,
    AlertNav = 1u << 6,
    AlertAdcClip = 1u << 7,
    AlertAudible = 1u << 8,
    AlertOverflow = 1u << 9,
    AlertNoPitchRoll = 1u << 16,
    AlertNoSoundSpeed = 1u << 17,
    AlertNoPressure = 1u << 18,
    AlertMissingSensors = AlertNoPitchRoll | AlertNoSoundSpeed | AlertNoPressure,
};

// Section "Status" of the current settings file.
void LoadStatusSettings(StatusCustomBlock& custom, StatusAlertBlock& alerts);
void SaveStatusSettings(const StatusCustomBlock& custom, const StatusAlertBlock& alerts);

} // namespace vantu
