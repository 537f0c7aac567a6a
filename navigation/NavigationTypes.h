#pragma once
// Small types shared by the navigation records, the sentence parser, the
// sensor message decoder and the navigation merge.

#include <cstdint>

namespace nerivade {

// Which sentence or message a value came from. In Automatic mode a fresh
// value of a higher kind is not displaced by one of a lower kind.
enum DataKind : int {
    KindNone = 0,
    KindAltimeter2070 = 10,
    KindSensor3001 = 11,
    KindSensor3002 = 12,
    KindSensor3003 = 13,
    KindSensor3004 = 14,
    KindCable = 15,           // messages 2100 and 8060
    KindSituation = 16,       // messages 2090 and 2091
    KindKP = 17,              // message 2101
    KindOSD = 18,
    KindEVT = 19,
    KindEMA = 20,
    KindPressure2060 = 22,
    KindQVC = 23,
    KindAttitude2020 = 24,
    KindPixsePositi = 26,
    KindPixseSpeed = 27,
    KindPixseAtitud = 28,
    KindPixseDepin = 29,
    KindPixseLogdvl = 30,
    KindTime = 31,            // PIXSE,TIME__ and TIME__
    KindDBT = 32,
    KindDPT = 33,
    KindMTW = 34,
    KindRMA = 35,
    KindGLL = 36,
    KindGGA = 37,
    KindRMC = 38,
    KindVTG = 39,
    KindHDG = 40,
    KindHDT = 41,
    KindGXY = 42,
    KindGGU = 43,
    KindZDA = 44,
};

// What a sentence or sensor message gave.
enum ParseResult : int {
    ParseNothing = 0,        // not recognised, or it did not parse
    ParseNoSlot = 1,         // parsed, feeds no slot (PSIMSSB, PSIMSNS)
    ParseSensor = 2,         // attitude or sensor data
    ParsePosition = 3,
    ParsePositionTime = 4,   // position with time, or course/speed with position and time
    ParseTimeOnly = 5,
    ParseEvent = 6,
    ParseMotion = 7,         // course, speed or heading
    ParseWaterTemperature = 8,
    ParseDepthAltitude = 9,
};

// The value slots of a value set; slot n owns bit n of the valid and changed
// masks and of the sonar data header's validity flags.
enum NavSlot : int {
    SlotPosition = 0,
    SlotCourse = 1,
    SlotSpeed = 2,
    SlotHeading = 3,
    SlotPressure = 4,
    SlotAttitude = 5,
    SlotAltitude = 6,
    SlotHeave = 7,
    SlotWaterTemperature = 8,
    SlotDepth = 9,
    SlotEvent = 10,
    SlotCableOut = 11,
    SlotKP = 12,
    SlotUnassigned = 13,
    SlotSoundSpeed = 14,
    SlotTime = 15,
    SlotCount = 16,
};

// Slot modes; any other value binds the slot to that DataKind.
inline constexpr int SlotModeAutomatic = 0;
inline constexpr int SlotModeOff = 1;
inline constexpr int SlotModeManual = 2;

// Where and when an update came from.
struct UpdateContext {
    std::int32_t kind = KindNone;
    std::int32_t source = 0;    // 3 local serial text, 4 sensor messages 3001..3004, else as sent
    std::int32_t channel = 0;   // the COM port number for local serial text
    std::int32_t timeSeconds = 0;
    std::int32_t timeSub = 0;   // milliseconds
};

// Event mark numbers run 1 .. MarkNumberLimit - 1; a number at or above the
// limit starts again at 1.
inline constexpr std::int32_t MarkNumberLimit = 1048500;

// Message sources on the data hub that have a navigation record.
inline constexpr int NavigationSourceLocalSerial = 3;  // source byte of local serial text
inline constexpr int NavigationSourceSensor = 4;       // source byte of messages 3001..3004
// Source of the serial inputs' messages on the data hub.
inline constexpr int NavigationSourceSerialInputHub = 4;

}  // namespace nerivade
