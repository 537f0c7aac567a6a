#pragma once
// The settings of the sub-bottom subsystem (section "SBSonar0" and its
// channel sections "SBSonar0_0" .. "SBSonar0_7"), the sonar's serial sensor
// channels ("SonarSerial") and the recording inside the sonar
// ("SonarStorage"). A program start always begins with the sonar off,
// DataType 1 and every power at 100 %.

#include <array>
#include <cstdint>
#include <string>

namespace subbottom {

struct SubsystemSettings {
    static constexpr int Channels = 8;
    static constexpr std::size_t PulseMax = 255;

    std::int32_t EnableControl = 1;
    std::int32_t SubSystem = 0;
    float ADCDelay = 0.0f;
    float ADCDepth = 500.0f;
    std::int32_t ADCFrameDecimator = 1;
    std::int32_t ADCPixelDecimator = 1;
    float PingRate = 4.0f;
    std::int32_t Transducers = 1;
    std::int32_t InputChannels = 1;
    std::int32_t SubsystemChannelOffset = 0;
    std::int32_t SpecialOptions = 273;
    std::int32_t RangeOrRate = 0;
    std::int32_t SonarOn = 0;
    std::array<std::int32_t, Channels> ADCGain{1, 1, 1, 1, 1, 1, 1, 1};
    float OverallPulsePower = 100.0f;
    std::array<float, Channels> PulsePower{100, 100, 100, 100, 100, 100, 100, 100};
    std::array<std::int32_t, Channels> AGC{};
    std::array<std::int32_t, Channels> Enable{1, 1, 1, 1, 1, 1, 1, 1};
    std::int32_t Trigger = 0;
    std::int32_t CouplingSystem = 0;
    std::int32_t CouplingDelay = 0;
    std::int32_t CouplingDecimator = 1;
    std::string Pulse;
    std::int32_t DataType = 1;
    std::int32_t EnableStorage = 0;
    float ADCStorageDelay = 0.0f;
    float ADCStorageDepth = 500.0f;
    std::int32_t ReflectionCoef = 0; // tenths of a dB; never stored

    bool operator==(const SubsystemSettings&) const = default;

    // Section "SBSonar0" and its channel sections of the current profile.
    void Load();
    void Save() const;
};

struct SonarSerialSettings {
    std::int32_t Reserved = 0;
    std::int32_t PitchRollChannel = 3;
    std::int32_t PressureChannel = 2;
    std::int32_t EnableLowRateAnalogInputs = 1;
    std::int32_t AltitudeChannel = 4;

    bool operator==(const SonarSerialSettings&) const = default;
    void Load();
    void Save() const;
};

struct SonarStorageSettings {
    static constexpr std::size_t RecordFileMax = 59;
    std::string RecordFile;
    std::int32_t MasterEnable = 0;
    std::int32_t PlaybackEnable = 0;

    bool operator==(const SonarStorageSettings&) const = default;
    void Load();
    void Save() const;
};

} // namespace subbottom
