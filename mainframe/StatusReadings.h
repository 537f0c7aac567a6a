#pragma once
// The readings of the newest ping that the status lines and the Status page
// show, copied out of the display data object, and the formatting rules the
// two share.

#include <array>
#include <cstdint>
#include <string>

namespace nerivade {

class CSubBottomData;
class GeneralSettings;

struct StatusReadings {
    std::int32_t coordinateMode = 2;     // 1 grid mm, 2 latitude/longitude, 3 grid dm
    std::int32_t northFine = 0, eastFine = 0;
    std::int32_t positionValid = 0;
    float course = 0, speed = 0, atd = 0;
    std::int32_t dateFormat = 1;
    std::int32_t year = -1, dayOfYear = -1, hour = -1, minute = -1, second = -1;
    std::uint16_t heading = 36001;
    std::int16_t pitch = 0, roll = 0;
    std::int32_t altitudeMm = -1;
    std::uint32_t pressure = 0;
    float depth = 0;
    std::int32_t depthValid = 0;
    float kp = 0;
    std::int32_t kpValid = 0;
    float soundSpeed = 1500.0f;
    std::int32_t signalLevel = -1;       // channel 0; -1 until its first ping
    std::int32_t cursorPing = 0;
    bool cursorView = false;
    // Settings used by the lines.
    std::uint32_t markNumber = 0;
    std::int32_t pressureSource = 1;
    float arrayOffset = 0, pressureSensorOffset = 0;
    float depthOffset = 0;               // navigation "DepthOffset" (ice types 12, 16)
};

// The readings of a data object and the general settings.
StatusReadings ReadingsOf(const CSubBottomData& data, const GeneralSettings* general);

// Month 1..12 and day of month of a day of year (0 beyond the year's end).
int MonthOfDay(int dayOfYear, int year, int& dayOfMonth);
// "Jan." .. "Dec."; empty for month 0 or out of range.
const char* MonthAbbreviation(int month);
// The date without a label, by date format; " NA" style is the caller's.
// Empty when the date is unknown (day of year < 1 or year <= 1990) or the
// format is not 1..4.
std::string FormatDate(const StatusReadings& r);
// Degrees and minutes of a latitude or longitude in ten-thousandths of a
// minute: "%4d : %07.4f X" with the hemisphere letter.
std::string FormatAngle(std::int32_t v, char positive, char negative);

// printf into a string.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace nerivade
