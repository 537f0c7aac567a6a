/*
 * Copies one sonar data record, and the general settings if given, into a flat set of readings,
 * and formats dates and angles as text. ReadingsOf does the copying and settles the signedness of
 * narrow fields, which FormatDate relies on to recognise unknown dates. FormatAngle works on a
 * bare number, and both formatters build their text through Printf.
 */
#include "mainframe/StatusReadings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomData.h"
#include "recording/clock/ClockKeeping.h"

namespace nerivade {

// Text beyond 255 characters is cut off, and a formatting error gives an empty string. The
// arguments must match the format, since nothing here checks them.
std::string Printf(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer);
}

StatusReadings ReadingsOf(const CSubBottomData& d, const GeneralSettings* general)
{
    StatusReadings r;
    r.coordinateMode = d.coordinateUnits;
    // The fine position: the group coordinates (grid millimetres or
    // decimetres, or ten-thousandths of a minute of arc); the source
    // coordinates hold the coarse seconds of arc.
    r.northFine = d.groupY;
    r.eastFine = d.groupX;
    r.positionValid = d.validityBit0;
    r.course = d.course;
    r.speed = d.speed;
    r.atd = d.ATD;
    r.dateFormat = d.dateFormat;
    // Unknown date and time fields arrive as 0xFFFF: negative.
    r.year = static_cast<std::int16_t>(d.year);
    r.dayOfYear = static_cast<std::int16_t>(d.day);
    r.hour = static_cast<std::int16_t>(d.hour);
    r.minute = static_cast<std::int16_t>(d.minute);
    r.second = static_cast<std::int16_t>(d.second);
    r.heading = d.heading;
    // Read as signed 16-bit numbers, so 0xFFFF becomes -1 and not 65535.
    r.pitch = static_cast<std::int16_t>(d.pitch);
    r.roll = static_cast<std::int16_t>(d.roll);
    r.altitudeMm = d.altitude;
    r.pressure = static_cast<std::uint32_t>(d.pressure);
    r.depth = d.depth;
    r.depthValid = d.validityBit9;
    r.kp = d.KP;
    r.kpValid = d.KPValid;
    r.soundSpeed = d.WaterSoundSpeed;
    r.signalLevel = d.signalLevels[0];
    r.cursorPing = d.cursorPing;
    // Only the presence of a view is kept, not the pointer.
    r.cursorView = d.cursorView != nullptr;
    // Without settings these four readings keep their defaults.
    if (general) {
        r.markNumber = static_cast<std::uint32_t>(general->MarkNumber);
        r.pressureSource = general->PressureSource;
        r.arrayOffset = general->arrayOffset;
        r.pressureSensorOffset = general->pressureSensorOffset;
    }
    return r;
}

int MonthOfDay(int dayOfYear, int year, int& dayOfMonth) { return TimeDayOfYearToMonthDay(dayOfYear, year, dayOfMonth); }

// A month outside 1 to 12 gives an empty string, never a null pointer.
const char* MonthAbbreviation(int month)
{
    static const char* const names[] = {"Jan.", "Feb.", "Mar.", "Apr.", "May.", "Jun.",
                                        "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::string FormatDate(const StatusReadings& r)
{
    // Unknown fields are negative by now and end here; 1990 itself is refused too.
    if (r.dayOfYear < 1 || r.year <= 1990)
        return {};
    int day = 0;
    const int month = MonthOfDay(r.dayOfYear, r.year, day);
    // For 1 February 2001 the formats give "Feb. 01, 2001", " 2/01/2001", "2001/02/01" and "
    // 1/02/2001"; any other format gives an empty string.
    switch (r.dateFormat) {
    case 1:
        return Printf("%s %02d, %04d", MonthAbbreviation(month), day, r.year);
    case 2:
        return Printf("%2d/%02d/%04d", month, day, r.year);
    case 3:
        return Printf("%4d/%02d/%02d", r.year, month, day);
    case 4:
        return Printf("%2d/%02d/%04d", day, month, r.year);
    default:
        return {};
    }
}

std::string FormatAngle(std::int32_t v, char positive, char negative)
{
    // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits.
    const std::int64_t a = std::llabs(static_cast<std::int64_t>(v));
    // A degree is 60 minutes of 10000 units. For -7530000 this gives 12 degrees and a rest of
    // 330000, or 33 minutes, printed as "  12 : 33.0000" and the negative letter.
    const int degrees = static_cast<int>(a / 600000);
    const float minutes = static_cast<float>(a % 600000) / 10000.0f;
    return Printf("%4d : %07.4f %c", degrees, static_cast<double>(minutes), v < 0 ? negative : positive);
}

}  // namespace nerivade
