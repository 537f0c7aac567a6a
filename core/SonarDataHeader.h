#pragma once
// The 240-byte header at the start of a sonar data message's payload (type
// 80); the samples of one ping of one channel follow at payload offset 240.
// The sonar fills most of it, the navigation merge stamps navigation and the
// validity flags into it on the data hub, and every data consumer reads it.
// It is read and written field by field, little-endian; the fields are named
// after the header's own field list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace nerivade {

struct SonarDataHeader {
    static constexpr std::size_t Size = 240;

    std::int32_t TimeSince1970 = 0;      //   0 ping time, seconds since 1970 UTC
    std::int32_t StartDepth = 0;         //   4 first sample index
    std::uint32_t PingNumber = 0;        //   8
    std::int32_t ChannelNumber = 0;      //  12
    std::uint16_t MSB1 = 0;              //  16 high bits of frequencies, count, mark
    std::uint16_t LSB1 = 0;              //  18 bits 8-15: hundredths of a degree of course
    std::uint16_t LSB2 = 0;              //  20 bits 0-3: hundredths of a knot of speed
    std::uint16_t Unused1A = 0;          //  22
    std::uint16_t Unused1B = 0;          //  24
    std::uint16_t Unused1C = 0;          //  26
    std::int16_t TraceIDCode = 0;        //  28
    std::uint16_t ValidityFlags = 0;     //  30
    std::int16_t Reserved1 = 0;          //  32
    std::uint16_t DataFormat = 0;        //  34 low byte format, high byte codec code
    std::int16_t NMEAAntennaeR = 0;      //  36
    std::int16_t NMEAAntennaeO = 0;      //  38
    std::int16_t AttitudeMilliseconds = 0; // 40
    std::int16_t NavFixMilliseconds = 0; //  42
    float KP = 0;                        //  44
    std::int32_t Reserved3A = 0;         //  48
    std::int32_t Reserved3B = 0;         //  52
    std::int32_t Reserved3C = 0;         //  56
    std::int32_t Reserved3AD = 0;        //  60
    float PulseGenInfo0 = 0;             //  64
    float PulseGenInfo1 = 0;             //  68
    std::int32_t SourceCoordX = 0;       //  72
    std::int32_t SourceCoordY = 0;       //  76
    std::int32_t GroupCoordX = 0;        //  80
    std::int32_t GroupCoordY = 0;        //  84
    std::int16_t CoordUnits = 0;         //  88
    std::array<std::uint16_t, 12> AnnotationWord{}; // 90 … 112, 24 characters
    std::uint16_t Samples = 0;           // 114 low 16 bits of the sample count
    std::uint32_t SampleIntervalInNS = 0; // 116
    std::uint16_t ADCGain = 0;           // 120
    std::int16_t PulsePower = 0;         // 122 "Pulse Power (0-100)"
    std::int16_t Reserved3A2 = 0;        // 124 the header's second "Reserved3A"
    std::uint16_t StartFreq10Hz = 0;     // 126
    std::uint16_t EndFreq10Hz = 0;       // 128
    std::uint16_t SweepLengthMS = 0;     // 130
    std::int32_t PressurePSI1000 = 0;    // 132
    std::int32_t DepthmM = 0;            // 136
    std::uint16_t AliasFreq = 0;         // 140
    std::uint16_t PulseID = 0;           // 142
    std::int32_t Altitude = 0;           // 144 millimetres
    float SoundSpeed = 0;                // 148
    float MixerFrequency = 0;            // 152
    std::uint16_t Year = 0;              // 156 "Year (CPU Time)"
    std::uint16_t Day = 0;               // 158 day of year
    std::uint16_t Hour = 0;              // 160
    std::uint16_t Minute = 0;            // 162
    std::uint16_t Second = 0;            // 164
    std::uint16_t TimeBasis = 0;         // 166
    std::int16_t WeightingFactor = 0;    // 168
    std::uint16_t NumOfPulses = 0;       // 170
    std::uint16_t Heading100Degrees = 0; // 172
    std::int16_t Pitch = 0;              // 174 180/32768 degree per unit
    std::int16_t Roll = 0;               // 176 180/32768 degree per unit
    std::int16_t Temperature10DegC = 0;  // 178
    std::uint16_t HeaveCompensationSamples = 0; // 180
    std::uint16_t TriggerSource = 0;     // 182
    std::uint16_t MarkNumber = 0;        // 184 low 16 bits of the mark
    std::int16_t NMEAHour = 0;           // 186
    std::int16_t NMEAMinute = 0;         // 188
    std::int16_t NMEASecond = 0;         // 190
    std::int16_t NMEACourse = 0;         // 192
    std::int16_t NMEASpeed = 0;          // 194 tenths of a knot
    std::int16_t NMEADay = 0;            // 196
    std::int16_t NMEAYear = 0;           // 198
    std::uint32_t MillisecondsToday = 0; // 200
    std::uint16_t ADCMax = 0;            // 204
    std::int16_t CalConst = 0;           // 206
    std::int16_t VehicleID = 0;          // 208
    std::array<std::uint16_t, 3> SoftwareVersionWord{}; // 210 … 214
    std::int32_t SphericalCorrection = 0; // 216
    std::uint16_t PacketNumber = 0;      // 220
    std::int16_t ADCDecimationPre = 0;   // 222 "ADC Decimation PRE (1)"
    std::int16_t ADCDecimationPost = 0;  // 224 "ADC Decimation POST (2)"
    std::int16_t WaterTemperature = 0;   // 226
    float LaybackFloat = 0;              // 228
    std::int32_t FoundBottomOffset = 0;  // 232
    std::int16_t CableOut = 0;           // 236
    std::int16_t PulseGenType = 0;       // 238

    // Reads the first 240 bytes of a payload; false (and *this untouched) when
    // fewer exist.
    bool Read(std::span<const std::uint8_t> payload);
    // Writes 240 bytes; false when the destination is shorter.
    bool Write(std::span<std::uint8_t> payload) const;

    // Derived values, computed the same way by every reader.
    std::uint32_t SampleCount() const;        // 20 bits
    void SetSampleCount(std::uint32_t count); // keeps the other MSB1 bits
    std::uint32_t StartFrequency10Hz() const; // 20 bits, units of 10 Hz
    std::uint32_t EndFrequency10Hz() const;
    std::uint32_t MarkNumber20() const;       // 20-bit event mark
    void SetMarkNumber20(std::uint32_t mark);
    double SpeedKnots() const;
    double CourseDegrees() const;

    std::uint8_t SampleFormat() const { return static_cast<std::uint8_t>(DataFormat & 0xFF); }
    std::uint8_t CodecCode() const { return static_cast<std::uint8_t>(DataFormat >> 8); }
    // Bytes of unpacked samples the header describes.
    std::size_t SampleDataBytes() const;
};

// Bits of ValidityFlags that the program tests or copies.
inline constexpr std::uint16_t ValidityPosition = 0x0001;
inline constexpr std::uint16_t ValiditySpeed = 0x0004;
inline constexpr std::uint16_t ValidityPressure = 0x0010;
inline constexpr std::uint16_t ValidityGroundRangeAltitude = 0x0020;
inline constexpr std::uint16_t ValidityAltitude = 0x0040;
inline constexpr std::uint16_t ValidityDepth = 0x0200;
inline constexpr std::uint16_t ValidityKP = 0x1000;
inline constexpr std::uint16_t ValiditySoundSpeed = 0x4000;

// Sample sizes by sample format (low byte of the data format): formats 1, 7
// and 9 carry two values per sample, formats 7 and 10 use 4-byte values, all
// others one 2-byte value.
int SampleFormatValuesPerSample(unsigned format);
int SampleFormatBytesPerValue(unsigned format);

} // namespace nerivade
