#pragma once
// The readout texts built from sonar data headers and the status snapshot:
// the main frame's status line and alert pane, the waterfall cursor readout,
// the short position, time, speed and attitude texts, and the operator's
// custom labels "scale,offset,width,decimals|text".
//
// A custom label is the operator's text: it is read by this code character by
// character and never handed to a printf-style formatter.

#include "vantu/SonarStatusSnapshot.h"
#include "vantu/StatusSettings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nerivade {
struct SonarDataHeader;
}

namespace vantu {

struct SonarDataCacheElement;

// The header field a custom field names: odd offsets the 16-bit field at
// offset - 1, even ones the 32-bit field at the offset. Nothing when the
// field does not lie wholly within the header.
std::optional<std::int32_t> ReadCustomField(std::span<const std::uint8_t> header, int field);

// The label language: "scale,offset,width,decimals|text" or
// "scale,width,decimals|text". In the text "%%" is "%", "%f"/"%F" the scaled
// value, "%x"/"%X" the raw value in hexadecimal, any other "%c" the scaled
// value followed by c. Empty without a '|' in the first 100 characters or
// without text; cut to size - 1 characters.
std::string FormatCustomValue(std::int32_t value, std::string_view label, std::size_t size = 80);

std::string FormatPositionText(const nerivade::SonarDataHeader& header, int dLat = 0, int dLon = 0);
std::string FormatTimeText(const nerivade::SonarDataHeader& header);
std::string FormatSpeedText(const nerivade::SonarDataHeader& header);
std::string FormatAttitudeText(const nerivade::SonarDataHeader& header, int waterSoundSpeed);

// "ALERTS: …" of the set bits, or "ALERTS:  No Alerts".
std::string FormatAlertText(std::uint32_t alerts);
// What the main frame's alert slot shows: the alert text, empty without alerts.
std::string UpdateAlertPane(std::uint32_t alerts);

// What the status line shows of the sonar's own status record (the reply to
// status request 40): its overflow count, supply in millivolts and the
// bottle and ambient temperatures in thousandths of a degree C.
struct SonarStatusFields {
    std::int32_t Overflows = 0;
    std::int32_t SupplyMilliVolts = 0;
    std::int32_t AmbientMilliDegC = 0;
    std::int32_t BottomMilliDegC = 0;
};
// The fields of a status record (overflows at 0, bottle temperature at 44,
// ambient at 48, supply at 52, little-endian); zeros when it is too short.
SonarStatusFields ReadSonarStatusRecord(std::span<const std::uint8_t> record);

// What the status line reads beside the snapshot.
struct StatusLineContext {
    // Input channels of the sonar subsystem entries 0, 1 and 2.
    std::array<std::vector<int>, 3> SubsystemChannels;
    // Display 0's start as a range in metres, when its sample rate is positive.
    std::optional<double> Display0RangeM;
    float ReflectionCoefficient = 0;
    // The sonar interface's status record (each x 1000 but the overflows).
    SonarStatusFields Sonar;
};
std::string FormatStatusLine(const SonarStatusSnapshot& snapshot, const StatusCustomBlock& custom,
                             const StatusLineContext& context);

// What the cursor readout reads beside the line.
struct CursorReadoutContext {
    int WaterSoundSpeed = 1500;
    // The antenna correction of a ping's position, 1/10000 minute.
    std::function<void(std::span<const std::uint8_t> header, int& dLat, int& dLon)> AntennaOffset;
};
std::string FormatCursorReadout(std::size_t size, const SonarDataCacheElement* line, const StatusCustomBlock& custom,
                                const CursorReadoutContext& context);

} // namespace vantu
