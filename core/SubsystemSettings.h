#pragma once
// The live settings of one sonar subsystem (one of three slots: by default
// slot 0 the sub-bottom or single-frequency subsystem 0, slot 1 the
// low-frequency side-scan 20, slot 2 the high-frequency side-scan 21).
// Pages, dialogs and the topside command link change a copy and store it back
// through SonarIF; the command sender compares the record with the copy last
// sent and sends what differs.
//
// Stored in the section "SBSonar<slot>" and, per channel, "SBSonar<slot>_<c>"
// of the current settings file. The constructor's values are the "never set"
// markers (mostly -1); Load gives the file's values or the load defaults.

#include <array>
#include <cstdint>
#include <string>

namespace nerivade {

struct SubsystemSettings {
    static constexpr int Channels = 12;
    static constexpr int Slots = 3;
    // RemoteFileName and RemoteBaseName hold at most this many characters.
    static constexpr std::size_t RemoteNameMax = 255;

    std::int32_t EnableControl = 0;   // the program sends this subsystem's settings
    std::int32_t Installed = 0;       // the subsystem exists for the system type
    std::int32_t SubSystem = 0;       // sonar subsystem number
    float ADCDelay = 0.0f;            // start of the acquisition window, m
    float ADCDepth = 0.0f;            // length of the acquisition window, m
    float PingRate = 0.0f;            // range (m) when RangeOrRate is 1, else pings per second
    std::int32_t Transducers = 0;     // transmit channels
    std::int32_t InputChannels = 0;   // receive channels (at most 12 used)
    std::int32_t SubsystemChannelOffset = 0;
    std::int32_t RangeOrRate = 1;
    std::int32_t SonarOn = -1;
    std::array<float, Channels> ADCGain;
    std::int32_t TVG = -2;
    std::array<std::int32_t, Channels> AnalogGain;
    float OverallPulsePower = -1.0f;
    std::array<float, Channels> PulsePower;
    std::array<std::int32_t, Channels> AGC;
    std::array<std::int32_t, Channels> Enable;
    // Set by a topside client's trigger or coupling command; while 0 the
    // controller couples the two side-scan subsystems itself.
    std::int32_t ExternalCouplingControl = 0;
    std::int32_t CouplingMode = 0;    // 20, 21 or 257 (external trigger)
    std::int32_t InternalCouplingDecimator = -1;
    std::int32_t ExternalCouplingDecimator = -1;
    std::int32_t ExternalCouplingDelay = -1; // ms
    std::int32_t Trigger = -1;        // 0 internal, 1 external, 2 slaved
    std::int32_t CouplingSystem = -1;
    std::int32_t CouplingDelay = -1;  // ms
    std::int32_t couplingDecimator = -1;
    std::string Pulse;
    std::string AlternatePulse;
    std::int32_t DataType = -1;
    std::int32_t PulseMode = -1;      // 1: multi-pulse coupling rules
    std::int32_t DirectPath = -1;
    std::int32_t PulseClassLimitA = 0; // 1, 2 or 3 limit the automatic pulse choice
    std::int32_t PulseClassLimitB = 0;
    // Above 0: choose the pulse again at the next send; below 0: never.
    std::int32_t PulseReselect = 0;
    std::int32_t manualPulseOverride = -1;
    float RangeFactor = 1.0f;         // 1.0 … 4.0 scales the range sent
    float RetardationFactor = 1.0f;   // 1 / "FurtherRetardation"
    float CalibrationOffset = 0.0f;
    float CalibrationRegion = 0.0f;
    std::string RemoteFileName;
    std::string RemoteBaseName;
    std::int32_t RemoteRecord = -1;   // slot 0: recording in the sonar
    std::uint8_t StatusRequest = 0;   // 1: the next send asks for the sonar's status
    std::int32_t Reserved1 = -1;
    std::int32_t Frequency = -1;
    std::int32_t Reserved2 = -1;
    std::int32_t Responder = -1;
    std::int32_t FreqMask = -1;
    std::int32_t AuxPortResetCount = 0; // a change resets the sonar's auxiliary channels
    std::int32_t Request1005Count = 0;  // a change to a positive value sends 1005

    SubsystemSettings();

    bool operator==(const SubsystemSettings&) const = default;

    // Reads slot `slot` of the current settings file and applies the rules of
    // the system type. Every field is set from the file, a load default or
    // the system type; nothing is carried over from an earlier record.
    void Load(int slot, int systemType);
    // Writes slot `slot` to the current settings file.
    void Save(int slot) const;
    // The overrides of the system type for the slot (part of Load).
    void ApplySystemTypeOverrides(int slot, int systemType);

    // Whether the side-scan subsystems of the system type have their trigger
    // coupled by the controller.
    static bool IsCoupledSystemType(int systemType);
};

} // namespace nerivade
