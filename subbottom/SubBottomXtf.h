#pragma once
// The XTF records of the sub-bottom program: the 1024-byte file header of
// one sub-bottom channel and the ping record (256-byte ping header, 64-byte
// channel header, 16-bit samples, zeros up to a multiple of 64 bytes).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nerivade {
struct SonarDataHeader;
}

namespace subbottom {

inline constexpr std::size_t XtfRecordHeaderBytes = 320;

struct XtfPingOptions {
    double gain = 1.0;     // linear factor on the samples
    bool rev18 = false;    // samples unscaled, weighting factor in the channel header
    int soundSpeed = 1500; // m/s, of the display settings
    int eventMark = 0;
};

std::array<std::uint8_t, 1024> XtfSubBottomFileHeader(const nerivade::SonarDataHeader& first, const std::string& path);

// Bytes of the ping record of a ping of `samples` samples.
std::size_t XtfPingRecordBytes(std::uint32_t samples);

// The whole ping record into `record`; false (nothing built) when the data
// format has no conversion or the samples do not fill the payload.
bool XtfSubBottomPing(const nerivade::SonarDataHeader& header, std::span<const std::uint8_t> samples,
                      const XtfPingOptions& options, std::vector<std::uint8_t>& record);

} // namespace subbottom
