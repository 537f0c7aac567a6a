#pragma once
// The 80-byte header at the start of a side-scan data message's payload
// (type 82); the samples follow at payload offset 80. The hub rebuilds every
// such message as a sonar data message (type 80) before observers process it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace nerivade {

struct SideScanDataHeader {
    static constexpr std::size_t Size = 80;

    std::uint16_t subsystem = 0;        //  0
    std::uint16_t channel = 0;          //  2
    std::uint32_t pingNumber = 0;       //  4
    std::uint16_t packetNumber = 0;     //  8
    std::uint16_t triggerSource = 0;    // 10
    std::uint32_t sampleCount = 0;      // 12
    std::uint32_t sampleIntervalNs = 0; // 16
    std::uint32_t startDepth = 0;       // 20
    std::int16_t weightingFactor = 0;   // 24
    std::uint16_t adcGain = 0;          // 26
    std::uint16_t adcMax = 0;           // 28
    std::uint16_t sweepLengthMs = 0;    // 30
    std::uint16_t pulseId = 0;          // 32
    std::uint16_t markNumber = 0;       // 34
    std::uint16_t dataFormat = 0;       // 36 as in SonarDataHeader
    std::uint8_t numPulses = 0;         // 38
    std::uint8_t unused39 = 0;          // 39
    std::uint32_t millisecondsToday = 0; // 40
    std::uint16_t year = 0;             // 44
    std::uint16_t day = 0;              // 46
    std::uint16_t hour = 0;             // 48
    std::uint16_t minute = 0;           // 50
    std::uint16_t second = 0;           // 52
    std::uint16_t heading = 0;          // 54 1/60 degree
    std::int16_t pitch = 0;             // 56 1/60 degree
    std::int16_t roll = 0;              // 58 1/60 degree
    std::uint16_t heaveCompensation = 0; // 60 samples
    std::uint16_t unused62 = 0;         // 62
    std::int32_t pressure = 0;          // 64
    std::int16_t temperature = 0;       // 68 0 = unknown
    std::int16_t waterTemperature = 0;  // 70 0 = unknown
    std::int32_t altitude = 0;          // 72
    std::uint32_t unused76 = 0;         // 76

    bool Read(std::span<const std::uint8_t> payload);
    bool Write(std::span<std::uint8_t> payload) const;
};

} // namespace nerivade
