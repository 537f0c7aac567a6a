#pragma once
// The bathymetric processing parameters as the store keeps them and as they
// travel to the processing program: the processing block (payload of message
// 3031, 132 bytes), the auxiliary-sensor selection (payload of 3034, 128
// bytes) and the two client limit blocks (3030, 3032), and the record that
// holds them with the operator's TVG and output choices.

#include <array>
#include <cstdint>
#include <span>

namespace nerivade {

struct BathyProcessingBlock {
    static constexpr std::size_t Size = 132;
    std::int16_t Processing = 1;
    std::uint16_t ProcessingFlags = 0;
    float PortInstallAngle = 0, StbdInstallAngle = 0;
    float MaxSlantRange = 0;
    float MinProcessingRange = 0;
    float MaxAltitude = 0, MinAltitude = 0;
    float PortElementSpacing = 0, StbdElementSpacing = 0;
    float ManualAltitude = 0;
    std::uint8_t PortArrayElements = 0, StbdArrayElements = 0;
    std::uint8_t PortMountingDirection = 0, StbdMountingDirection = 0;
    float AutoAmplitudeSensitivity = 0;
    std::int32_t SNRImprovementLevels = 0;
    float MaxCrossTrackAverage = 0;
    std::int32_t AmplitudeThreshold = 0;  // the settings value x 32
    float MinQualityFactor = 0;
    float MaxOutputAngle = 0;
    std::int32_t DecimationFactor = 0;
    float SpikeFilterDistance = 0, SpikeFilterZDelta = 0;
    float UncertaintyScaler = 0;
    float AveragingStartAngle = 0;
    float CovarianceMinRegionSize = 0;
    float SmoothedDataShadingFactor = 0;
    float BoxcarFilterLength = 0;
    std::uint8_t AltitudeDataSource = 0;
    std::uint8_t EffectiveTVG = 0, EffectiveTVGMax = 0;
    std::uint8_t SNRThreshold = 0;

    std::array<std::uint8_t, Size> Write() const;
    bool Read(std::span<const std::uint8_t> bytes);
};

// Signed 32-bit selection codes by byte offset: 0 AuxPitchRoll, 4 AuxPressure,
// 8 AuxAltitude, 12 AuxNMEA, 16 AuxSV, 20 + 4k the sixteen sentence kinds,
// 84 AuxPashr, 88 AuxHeavea; 36 reserved bytes.
struct BathyAuxSensorBlock {
    static constexpr std::size_t Size = 128;
    static constexpr int Fields = 23;
    std::array<std::uint8_t, Size> bytes{};
    std::int32_t Get(int field) const;
    void Set(int field, std::int32_t value);
};
// Settings keys of the 23 fields, in block order.
extern const std::array<const char*, BathyAuxSensorBlock::Fields> kAuxSensorKeys;

struct BathyParameters {
    std::uint8_t ExternalLimits = 0;
    std::array<std::uint8_t, 128> ClientBlock3030{};
    BathyAuxSensorBlock AuxSensors;
    std::array<std::uint8_t, 128> ClientBlock3032{};
    BathyProcessingBlock Block;
    float MaxSwath = 0;
    float ArrayFrequency = 0;
    std::int32_t TVGType = 0;  // 0 off, 1 by frequency, 2 display channel 2, 3 manual
    std::uint8_t TVG = 0;
    std::uint8_t TVGMax = 0;
    std::uint8_t OutputFilters = 0;
    std::uint8_t ArrayInfoOverride = 0;
};

} // namespace nerivade
