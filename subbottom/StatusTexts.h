#pragma once
// The short texts the operator reads the survey by: position, date and time,
// course and speed, attitude, the annotation, the operator's custom fields,
// the status line and the read-out of one ping. Plain functions without
// state; the status line and the read-out are cut to the room given.
//
// A custom label ("scale,offset,width,decimals|text") is the operator's
// text: it is read character by character, its '%' replaced by the value,
// and never handed to a printf-style formatter.

#include "subbottom/SonarStatusSnapshot.h"
#include "subbottom/StatusSettings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nerivade {
struct SonarDataHeader;
}

namespace subbottom {

struct DisplayRecord;

// Coordinate units 2: y latitude and x longitude in 1/10000 minute of arc;
// 1: millimetres; 3: decimetres; others "(No Nav)".
std::string FormatPositionText(int units, std::int32_t y, std::int32_t x);

// The antenna-offset correction of a ping's position (latitude and
// longitude corrections in 1/10000 minute).
using AntennaCorrection = std::function<void(const nerivade::SonarDataHeader&, double& dLat, double& dLon)>;
std::string FormatPingPositionText(const nerivade::SonarDataHeader& header, const AntennaCorrection& correction = {});

// The month 1..12 of a day of year and its day of the month; 0 beyond the
// year's end.
int DayOfYearToMonth(int dayOfYear, int year, int& dayOfMonth);

// timeSource 0: the navigation input's time (its date when it has a year),
// 1: the sonar computer's date and time.
std::string FormatDateTimeText(const nerivade::SonarDataHeader& header, int timeSource);
std::string FormatSpeedText(const nerivade::SonarDataHeader& header);
std::string FormatAttitudeText(const nerivade::SonarDataHeader& header);

// Appends the text when it leaves the buffer below its capacity; false (and
// nothing appended) otherwise.
bool AppendBounded(std::string& buffer, std::string_view text, std::size_t capacity);
// "A ", the annotation's first 24 characters ("-" when empty), " | ".
void AppendAnnotationText(std::string& buffer, std::string_view annotation);

// The label's text with the scaled value; at most capacity - 1 characters.
std::string FormatCustomField(std::int32_t raw, std::string_view label, std::size_t capacity);

// The header value a custom field names, when it lies wholly within the
// header: odd offsets the signed 16-bit value below them, even the 32-bit.
std::optional<std::int32_t> ReadCustomField(std::span<const std::uint8_t> header, int field);
// The annotation of a marked ping: at most 24 characters, up to the first zero.
std::string HeaderAnnotation(std::span<const std::uint8_t> header);

// What the status line reads beside the snapshot and the settings.
struct StatusLineContext {
    int InputChannels = 1;
    int SubsystemChannelOffset = 0;
    float ReflectionCoefficient = 0.0f;
};
std::string FormatStatusBar(const SonarStatusSnapshot& snapshot, const StatusSettings& settings,
                            const StatusLineContext& context, std::size_t size);

// The read-out of one ping (and of the marked ping it belongs to), items
// appended while they fit; "NO DATA" without a ping.
std::string FormatPingStatus(std::size_t capacity, const DisplayRecord* ping, const DisplayRecord* mark,
                             const StatusSettings& settings, const AntennaCorrection& correction = {});

} // namespace subbottom
