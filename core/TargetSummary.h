#pragma once
// The 680-byte summary of one saved target: the body of message types 1263
// (the target logger tells the coverage mapper of a target) and 1264 (the
// mapper asks the logger to open it), and record kind 1 of a coverage file.
//
//   0 i32 settings sequence number     4 i32 target number     8 i32 revision
//  12 4 reserved                      16 f64 position X or longitude
//  24 f64 position Y or latitude      32 i16 coordinate units (2: 1/10000 minute)
//  34 1 reserved                      35 u8  tag
//  36 4 reserved                      40 char[128] remarks, zero-terminated
// 168 char[512] full path of the target file, zero-terminated
//
// Read and Write go field by field. The texts are read bounded: whatever the
// peer sent, the last byte of each is taken as 0, so a name never runs past
// its field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace nerivade {

struct TargetSummary {
    static constexpr std::size_t Size = 680;
    static constexpr std::size_t RemarksOffset = 40;
    static constexpr std::size_t RemarksSize = 128;
    static constexpr std::size_t FilePathOffset = 168;
    static constexpr std::size_t FilePathSize = 512;
    static_assert(FilePathOffset + FilePathSize == Size);
    static_assert(RemarksOffset + RemarksSize == FilePathOffset);

    std::int32_t sequenceNumber = 0;
    std::int32_t targetNumber = 0;
    std::int32_t revision = 0;
    std::uint32_t reserved12 = 0;
    double x = 0.0;  // longitude when units is 2
    double y = 0.0;  // latitude when units is 2
    std::int16_t units = 0;
    std::uint8_t reserved34 = 0;
    std::uint8_t tag = 0;
    std::uint32_t reserved36 = 0;
    std::array<char, RemarksSize> remarks{};
    std::array<char, FilePathSize> filePath{};

    // False (and *this untouched) when fewer than 680 bytes are given.
    bool Read(std::span<const std::uint8_t> bytes);
    // False when the destination is shorter than 680 bytes.
    bool Write(std::span<std::uint8_t> bytes) const;

    std::string Remarks() const;
    std::string FilePath() const;
    void SetRemarks(const std::string& text);
    void SetFilePath(const std::string& text);
};

} // namespace nerivade
