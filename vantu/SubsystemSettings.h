#pragma once
// The settings of one of Vantu's sonar subsystems (up to four), kept in
// section "SBSonar<n>" and, per channel, "SBSonar<n>_<j>" of the current
// settings file, and the quality-control settings kept beside them.

#include <array>
#include <cstdint>
#include <string>

namespace vantu {

struct SubsystemSettings {
    static constexpr int Channels = 16;
    static constexpr int FlagControlled = 4; // the program controls this subsystem

    std::int32_t SubSystem = 0;      // number in messages; 0 … 128 are sent
    float ADCDelay = 0;
    float ADCDepth = 500.0f;
    std::int32_t WindowUnits = 0;    // 0 samples, 1 milliseconds, 2 metres
    std::int32_t ADCFrameDecimator = 1;
    std::int32_t ADCPixelDecimator = 1;
    float PingRate = 4.0f;
    std::int32_t Transducers = 1;
    std::int32_t InputChannels = 1;
    std::int32_t SubsystemChannelOffset = 0;
    std::int32_t SpecialOptions = 273;
    std::int32_t RangeOrRate = 0;    // 0 the ping rate goes as a rate, else as a range
    std::int32_t SonarOn = 0;        // 0 off, 1 pinging, 2 single ping
    std::array<float, Channels> ADCGain;
    float OverallPulsePower = 100.0f;
    std::array<float, Channels> PulsePower;
    std::array<std::int32_t, Channels> AGC{};
    std::array<std::int32_t, Channels> Enable;
    std::int32_t Trigger = 0;
    std::int32_t CouplingSystem = 0;
    std::int32_t CouplingDelay = 0;
    std::int32_t CouplingDecimator = 1;
    std::string Pulse;
    std::string SecondPulse;         // sent as type 134
    std::int32_t DataType = 1;
    std::int32_t EnableStorage = 0;
    float ADCStorageDelay = 0;
    float ADCStorageDepth = 500.0f;
    std::int32_t ReportedValue = 0;  // the sonar's last type-1025 value
    std::int32_t Flags = FlagControlled;

    SubsystemSettings();

    // The defaults of subsystem n (0 … 3), then the file's values.
    void Load(int n);
    void Save(int n) const;

    bool operator==(const SubsystemSettings&) const = default;
};

struct QcSettings {
    std::uint16_t QCSource = 0;
    std::uint16_t QCSubsampleMethod = 0;
    std::uint16_t QCLongTrackSubSampling = 1;
    std::uint16_t QCCrossTrackSubSampling = 1;
    std::uint16_t QCBlendingMask = 0;
    std::int32_t version = -1;

    void Load(int n);
    void Save(int n) const;
    // The five values as the sonar takes them (type 87): 10 bytes.
    std::array<std::uint8_t, 10> Bytes() const;
};

} // namespace vantu
