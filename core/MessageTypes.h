#pragma once
// The catalogue of message types (offset 4 of the sonar message header).
// One number space serves every link; on the command link a type names a
// setting or a query and the command type says which, so the same number can
// mean a setting there and data on the data link. Types not listed here pass
// through the hubs untouched: observers ignore what they do not know.

#include <cstdint>

namespace nerivade {

// Link-level and sonar data types.
inline constexpr std::uint16_t MessageTypeTimeSync = 22;        // 1 request, 2 answer, 0 set (8-byte time)
inline constexpr std::uint16_t MessageTypeClockAdjust = 23;     // int32 milliseconds
inline constexpr std::uint16_t MessageTypeSonarStatus = 40;     // 100-byte status block
inline constexpr std::uint16_t MessageTypeKeepAlive = 41;       // 4 bytes; never recorded
inline constexpr std::uint16_t MessageTypeSonarData = 80;       // SonarDataHeader + samples
inline constexpr std::uint16_t MessageTypeSideScanData = 82;    // SideScanDataHeader + samples
inline constexpr std::uint16_t MessageTypeCompactSonarData = 84;    // compact form of 80
inline constexpr std::uint16_t MessageTypeCompactSideScanData = 85; // compact form of 82
inline constexpr std::uint16_t MessageTypeSystemConfiguration = 182;

// Payload sizes fixed by the link protocol.
inline constexpr std::uint32_t TimeSyncPayloadBytes = 8;
inline constexpr std::uint32_t ClockAdjustPayloadBytes = 4;
inline constexpr std::uint32_t SonarStatusPayloadBytes = 100;
inline constexpr std::uint32_t KeepAlivePayloadBytes = 4;

// Sonar command-link queries and replies handled by the controller.
inline constexpr std::uint16_t MessageTypePulseTableReply = 122;
inline constexpr std::uint16_t MessageTypePingRate = 124;
inline constexpr std::uint16_t MessageTypePulseTable = 132;
inline constexpr std::uint16_t MessageTypeChannelScale = 140;
inline constexpr std::uint16_t MessageTypeAdcRate = 142;
inline constexpr std::uint16_t MessageTypeConfigurationList = 200;
inline constexpr std::uint16_t MessageTypeDiagnostic = 1003;
inline constexpr std::uint16_t MessageTypeArrayInformation = 1009;
inline constexpr std::uint16_t MessageTypeLinkReset = 1010;
inline constexpr std::uint16_t MessageTypeArrayCalibration = 1011;
inline constexpr std::uint16_t MessageTypeReply1205 = 1205;
inline constexpr std::uint16_t MessageTypeReply2042 = 2042;

// Topside protocol (topside command and data links).
inline constexpr std::uint16_t MessageTypeTopsideInstallation = 44;
inline constexpr std::uint16_t MessageTypeTopsideLinkQuery = 45;
inline constexpr std::uint16_t MessageTypeTopsideQuery83 = 83;
inline constexpr std::uint16_t MessageTypeTopsideAdmission = 3033;

// Companion links.
inline constexpr std::uint16_t MessageTypeTargetStart = 1261;   // 1392-byte body
inline constexpr std::uint16_t MessageTypeTargetEnd = 1262;     // 4-byte body
inline constexpr std::uint16_t MessageTypeCoverageRecord = 1341; // 100-byte body
inline constexpr std::uint16_t MessageTypeTargetSummary = 1263;  // 680-byte body, logger to mapper
inline constexpr std::uint16_t MessageTypeTargetOpen = 1264;     // 680-byte body, mapper to logger
inline constexpr std::uint16_t MessageTypeDiagnosticStatus = 1280; // 64 bytes
inline constexpr std::uint16_t MessageTypeDiagnosticSettings1 = 1281;
inline constexpr std::uint16_t MessageTypeDiagnosticSettings2 = 1282;
inline constexpr std::uint16_t MessageTypeKilometrePost = 2101; // 36 bytes

// Bathymetry processing link.
inline constexpr std::uint16_t MessageTypeBathyControl25 = 25;
inline constexpr std::uint16_t MessageTypeBathy1047 = 1047;
inline constexpr std::uint16_t MessageTypeBathy3031 = 3031;
inline constexpr std::uint16_t MessageTypeBathy3034 = 3034;
inline constexpr std::uint16_t MessageTypeBathyFirst3000 = 3000; // 3000 … 3004
inline constexpr std::uint16_t MessageTypeBathyLast3004 = 3004;
inline constexpr std::uint16_t MessageTypeBathyFirst3060 = 3060; // 3060 … 3062
inline constexpr std::uint16_t MessageTypeBathyLast3062 = 3062;

// Serial and sensor inputs to the data hub.
inline constexpr std::uint16_t MessageTypeSerialData = 2000;
inline constexpr std::uint16_t MessageTypeNmeaText = 2002;
inline constexpr std::uint16_t MessageTypeSerial2003 = 2003;
inline constexpr std::uint16_t MessageTypeAttitude = 2020;
inline constexpr std::uint16_t MessageTypeAnalogInputs = 2040;
inline constexpr std::uint16_t MessageTypePressure = 2060;
inline constexpr std::uint16_t MessageTypeAltitude = 2070;
inline constexpr std::uint16_t MessageTypeDopplerLog = 2080;
inline constexpr std::uint16_t MessageTypeSituation = 2090;
inline constexpr std::uint16_t MessageTypeCableCounter = 2100;

// Multi-pulse calibration on the command link: 1180 … 1186.
inline constexpr std::uint16_t MessageTypeMultiPulseFirst = 1180;
inline constexpr std::uint16_t MessageTypeMultiPulseLast = 1186;

// Source codes of hub entries (the link's own number for sonar links).
inline constexpr int MessageSourceCommandLink = 1;
inline constexpr int MessageSourceDataLink = 2;
inline constexpr int MessageSourceSonarController = 1;
inline constexpr int MessageSourceTopsideCommand = 3;
inline constexpr int MessageSourceSerialInput = 4;
inline constexpr int MessageSourceRecording = 5;
inline constexpr int MessageSourceBinnedBathymetry = 6;
inline constexpr int MessageSourceBathymetryLink = 7;
inline constexpr int MessageSourceIdle = -1; // the hub's idle call

} // namespace nerivade
