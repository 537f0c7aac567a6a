#pragma once
// The bodies of a target snippet, as the topside writes them and the target
// logger reads them: the 1392-byte start body (message 1261), sent before the
// marked sonar lines, and the 4-byte end body (message 1262).
//
//    0 i32 lines that follow        4 i32 ping number of the marked line
//    8 i32 sample index of the mark 12 i32 display zoom code
//   16 i32 sound speed, m/s         20 4 zero
//   24 f64 image metres per pixel (0 when not known)
//   32 i32 the sender's system type 36 u8 1 when marked on a sub-bottom view
//   37 31 zero                      68 ten f32 navigation offsets
//  108 768 palette: 256 red, 256 green, 256 blue
//  876 char[512] current data file name, zero-terminated (empty: none)
// 1388 4 zero
//
// Read and Write go field by field; unused bytes are written as zero and the
// file name is read bounded (its last byte taken as 0).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace nerivade {

// The navigation offsets the operator set for marked targets, in the order
// they travel: X, Y (m), latitude, longitude (degrees), depth (the vertical
// offset, m), heading, pitch, roll (degrees), aft, starboard (m).
struct TargetNavigationOffsets {
    float XOffset = 0, YOffset = 0, LatOffset = 0, LonOffset = 0, DepthOffset = 0;
    float HeadingOffset = 0, PitchOffset = 0, RollOffset = 0, AftOffset = 0, StarboardOffset = 0;

    static constexpr std::size_t Size = 40;
    void Read(std::span<const std::uint8_t> bytes, std::size_t at);
    void Write(std::span<std::uint8_t> bytes, std::size_t at) const;
    bool operator==(const TargetNavigationOffsets&) const = default;
};

struct TargetStartBody {
    static constexpr std::size_t Size = 1392;
    static constexpr std::size_t NavigationOffset = 68;
    static constexpr std::size_t PaletteOffset = 108;
    static constexpr std::size_t PaletteSize = 768;
    static constexpr std::size_t FileNameOffset = 876;
    static constexpr std::size_t FileNameSize = 512;
    static_assert(NavigationOffset + TargetNavigationOffsets::Size == PaletteOffset);
    static_assert(PaletteOffset + PaletteSize == FileNameOffset);
    static_assert(FileNameOffset + FileNameSize + 4 == Size);  // 4 zero bytes close the body

    std::int32_t lineCount = 0;
    std::int32_t pingNumber = 0;
    std::int32_t sample = 0;
    std::int32_t zoomCode = 0;
    std::int32_t soundSpeed = 0;
    double metresPerPixel = 0.0;
    std::int32_t systemType = 0;
    std::uint8_t byte36 = 0;   // 1 from the sub-bottom views
    TargetNavigationOffsets navigation;
    std::array<std::uint8_t, PaletteSize> palette{};  // red plane, green plane, blue plane
    std::string fileName;      // at most 511 characters travel

    // False (and *this untouched) when fewer than 1392 bytes are given.
    bool Read(std::span<const std::uint8_t> bytes);
    void Write(std::span<std::uint8_t, Size> out) const;
};

struct TargetEndBody {
    static constexpr std::size_t Size = 4;
    std::int32_t lineCount = 0;  // lines sent after the start message

    bool Read(std::span<const std::uint8_t> bytes);
    void Write(std::span<std::uint8_t, Size> out) const;
};

} // namespace nerivade
