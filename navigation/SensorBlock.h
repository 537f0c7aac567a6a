#pragma once
// The parsed fields of every sentence and sensor message kind of one
// navigation record. Each sentence's sub-record ends with the receipt time
// (seconds since 1970) of the last sentence of that kind that parsed; the
// time synchronisation reads those. Fields are kept as received, before any
// slot check.

#include <cstdint>

namespace nerivade {

struct SentenceTimeOfDay {
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    float second = 0;
    // The seconds in whole milliseconds, taken from the digits (digits below
    // the millisecond are dropped), so that no binary rounding loses one.
    std::int32_t milliseconds = 0;
};

struct SensorBlock {
    struct Gll {  // also GGA
        double latitude = 0;   // ddmm.mmmm
        char ns = 0;
        double longitude = 0;  // dddmm.mmmm
        char ew = 0;
        // The same angles in 1/10000 minute, exact from the digits, unsigned.
        std::int32_t latitudeUnits = 0, longitudeUnits = 0;
        SentenceTimeOfDay time;
        bool timeGiven = false;  // the last sentence gave a possible time
        std::int32_t receipt = 0;
    };
    struct Zda {
        SentenceTimeOfDay time;
        std::int32_t day = 1, month = 1, year = 1900;
        std::int32_t zoneHours = 0, zoneMinutes = 0;
        std::int32_t receipt = 0;
    };
    struct Vtg {
        double courseTrue = 0, courseMagnetic = 0, speedKnots = 0, speedKmh = 0;
        bool hasCourse = false, hasSpeed = false;  // an empty field leaves its value unset
        std::int32_t receipt = 0;
    };
    struct Grid {  // GXY and GGU
        double x = 0;
        char xChar = 0;
        double y = 0;
        char yChar = 0;
        SentenceTimeOfDay time;
        bool timeGiven = false;
        std::int32_t receipt = 0;
    };
    struct Evt {
        char code = 0;
        char texts[10][81] = {};
        std::int32_t receipt = 0;
    };
    struct Ema {
        std::int32_t markNumber = 0;
        char text[81] = {};
        std::int32_t receipt = 0;
    };
    struct Hdg {
        double heading = 0, deviation = 0, variation = 0;
        char deviationDirection = 0, variationDirection = 0;
        double corrected = 0;
        std::int32_t receipt = 0;
    };
    struct Rmc {
        SentenceTimeOfDay time;
        char status = 0;
        double latitude = 0;
        char ns = 0;
        double longitude = 0;
        char ew = 0;
        std::int32_t latitudeUnits = 0, longitudeUnits = 0;  // as in Gll
        double speedKnots = 0, course = 0;
        bool hasSpeed = false, hasCourse = false;
        std::int32_t day = 0, month = 0, year = 0;  // two-digit year widened; 0 without a date
        double variation = 0;
        char variationDirection = 0;
        std::int32_t receipt = 0;
    };
    struct Rma {
        char status = 0;
        double latitude = 0;
        char ns = 0;
        double longitude = 0;
        char ew = 0;
        std::int32_t latitudeUnits = 0, longitudeUnits = 0;  // as in Gll
        double timeDifferenceA = 0, timeDifferenceB = 0, speedKnots = 0, course = 0, variation = 0;
        bool hasSpeed = false, hasCourse = false;
        char variationDirection = 0;
        std::int32_t receipt = 0;
    };
    struct Osd {
        double heading = 0;
        char headingStatus = 0;
        double course = 0;
        char courseReference = 0;
        double speed = 0;
        char speedReference = 0;
        double set = 0, drift = 0;
        char speedUnits = 0;
        bool hasCourse = false, hasSpeed = false;
        std::int32_t receipt = 0;
    };
    struct Value {  // MTW, HDT
        double value = 0;
        std::int32_t receipt = 0;
    };
    struct Dpt {
        double depth = 0, offset = 0;  // offset 0 when its field is empty
        std::int32_t receipt = 0;
    };
    struct Dbt {
        double feet = 0, metres = 0, fathoms = 0;
        std::int32_t receipt = 0;
    };
    struct Qvc {
        SentenceTimeOfDay time;
        std::int32_t day = 0, month = 0, year = 0;
        char character = 0;
        double latitude = 0, longitude = 0;  // signed decimal degrees
        std::int32_t latitudeUnits = 0, longitudeUnits = 0;  // signed, 1/10000 minute, exact from the digits
        double heading = 0, pitch = 0, roll = 0, depth = 0, altitude = 0, speed = 0;
        double field14 = 0, field15 = 0, soundSpeed = 0, field17 = 0, waterTemperature = 0;
        std::uint32_t groups = 0;  // QvcGroup bits complete in the last sentence
        std::int32_t receipt = 0;
    };
    struct Psimssb {
        char field5 = 0, field6 = 0;
        double field8 = 0, field9 = 0, field10 = 0;
        std::int32_t receipt = 0;
    };
    struct Three {  // PIXSE ATITUD (roll, pitch), POSITI, LOGDVL
        double a = 0, b = 0, c = 0;
        std::int32_t receipt = 0;
    };
    struct PixseSpeed {
        double east = 0, north = 0, up = 0, speedKnots = 0, course = 0;
        std::int32_t receipt = 0;
    };
    struct PixseDepin {
        double depth = 0;
        SentenceTimeOfDay time;
        std::int32_t receipt = 0;
    };
    struct TimeOnly {
        SentenceTimeOfDay time;
        std::int32_t receipt = 0;
    };

    Gll gll, gga;
    Zda zda;
    Vtg vtg;
    Grid gxy, ggu;
    Evt evt;
    Ema ema;
    Hdg hdg;
    Rmc rmc;
    Rma rma;
    Osd osd;
    Value mtw, hdt;
    Dpt dpt;
    Dbt dbt;
    Qvc qvc;
    Psimssb psimssb;
    Value psimsns;  // field 8
    Three atitud;   // a roll, b pitch
    Three positi;   // a latitude, b longitude, c altitude
    std::int32_t positiLatitudeUnits = 0, positiLongitudeUnits = 0;  // as in Qvc
    Three logdvl;
    PixseSpeed speed;
    PixseDepin depin;
    TimeOnly time;  // PIXSE,TIME__ and TIME__

    // Sensor messages.
    struct Attitude2020 { double pitch = 0, roll = 0, heave = 0, heading = 0; std::uint32_t flags = 0; } attitude2020;
    struct Pressure2060 { double pressure = 0, soundSpeed = 0, depth = 0; std::uint32_t flags = 0; } pressure2060;
    struct Altimeter2070 { double altitude = 0; std::uint32_t flags = 0; } altimeter2070;
    struct Sensor3001 { double heading = 0, heave = 0, pitch = 0, roll = 0; std::uint32_t flags = 0; } s3001;
    struct Sensor3002 {
        double pressure = 0, waterTemperature = 0, value3 = 0, value4 = 0, soundSpeed = 0, depth = 0;
        std::uint32_t flags = 0;
    } s3002;
    struct Sensor3003 { double altitude = 0, speed = 0, heading = 0; std::uint32_t flags = 0; } s3003;
    struct Sensor3004 {
        std::int32_t value16 = 0;
        double gridX = 0, gridY = 0, latitude = 0, longitude = 0, speed = 0, heading = 0, value52 = 0;
        std::uint32_t flags = 0;
    } s3004;
    struct Situation {  // 2090 and 2091
        double latitude = 0, longitude = 0, depth = 0, altitude = 0, heading = 0, pitch = 0, roll = 0, heave = 0;
        double speed = 0, course = 0, soundSpeed = 0, waterTemperature = 0;
        std::uint32_t flags = 0;
        std::int32_t courseMode = 0;
    } situation;

    double cableOut = 0;     // last cable out received, m
    double cableSpeed = 0;
    double kp = 0;           // last KP received
};

}  // namespace nerivade
