#pragma once
// The 100-byte body of a coverage record (message type 1341): one per
// side-scan ping, written by the display processing and read by the coverage
// mapper. One table of offsets for both ends; little-endian, no padding.
//
//   0 i32 ping time (seconds since 1970)      4 i32 milliseconds of the day
//   8 u32 ping number                        12 u32 system id
//  16 u32 configuration word                 20 f32 mean frequency, Hz
//  24 f32 heading, degrees from north        28 f32 slant range, m
//  32 f32 altitude, m                        36 f32 ground range each side, m
//  40 f32 speed value                        44 f32 water temperature
//  48 f32 towfish longitude, minutes         52 f32 towfish latitude, minutes
//  56 f32 ship longitude, minutes            60 f32 ship latitude, minutes
//  64 u16 coordinate units (2: minutes)      66 u16 record version (3)
//  68 u16 pulse id                           70 u16 sonar subsystem
//  72 … 99 reserved (zero)

#include <cstddef>

namespace nerivade {

struct CoverageRecordLayout {
    static constexpr std::size_t Size = 100;

    static constexpr std::size_t PingTime = 0;
    static constexpr std::size_t PingMilliseconds = 4;
    static constexpr std::size_t PingNumber = 8;
    static constexpr std::size_t SystemId = 12;
    static constexpr std::size_t ConfigurationWord = 16;
    static constexpr std::size_t Frequency = 20;
    static constexpr std::size_t Heading = 24;
    static constexpr std::size_t SlantRange = 28;
    static constexpr std::size_t Altitude = 32;
    static constexpr std::size_t GroundRange = 36;
    static constexpr std::size_t Speed = 40;
    static constexpr std::size_t WaterTemperature = 44;
    static constexpr std::size_t FishLongitude = 48;
    static constexpr std::size_t FishLatitude = 52;
    static constexpr std::size_t ShipLongitude = 56;
    static constexpr std::size_t ShipLatitude = 60;
    static constexpr std::size_t CoordUnits = 64;
    static constexpr std::size_t RecordVersion = 66;
    static constexpr std::size_t PulseId = 68;
    static constexpr std::size_t Subsystem = 70;

    static constexpr std::size_t LastField = Subsystem + 2;
    static_assert(LastField <= Size);
};

} // namespace nerivade
