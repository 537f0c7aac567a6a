#pragma once
// The records of an XTF file as this program writes them: the 1024-byte file
// header, the 256-byte ping header and the 64-byte channel header, built
// field by field, little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace nerivade {

struct SonarDataHeader;
class XTFFormat;

inline constexpr std::size_t XtfFileHeaderSize = 1024;
inline constexpr std::size_t XtfChanInfoSize = 128;
inline constexpr std::size_t XtfPingHeaderSize = 256;
inline constexpr std::size_t XtfChannelHeaderSize = 64;

// What the file header needs besides the first ping.
struct XtfFileContext {
  std::string fileName;           // the file's own full name
  std::int32_t serialNumber = 0;  // of the system configuration in force, 0 without one
  std::optional<int> pulseId;     // configured pulse of the ping's subsystem, when known
};

// What the ping and channel headers need besides the sonar data header.
struct XtfPingContext {
  std::uint16_t numChannels = 2;
  std::uint32_t recordBytes = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::int32_t eventNumber = 0;      // the operator's mark number
  float waterSoundSpeed = 1500.0f;   // general setting, m/s
  bool revisionOption = false;       // unscaled samples, weighting factor in Weight
};

// Centre frequency of a ping in kHz.
float XtfCentreFrequency(const SonarDataHeader& data);

// Builds the file header of `kind` into format.Header and records the built kind.
void XtfBuildFileHeader(XTFFormat& format, std::int32_t kind, const SonarDataHeader& first,
                        const XtfFileContext& context);

std::array<std::uint8_t, XtfPingHeaderSize> XtfPingHeader(const SonarDataHeader& data, const XtfPingContext& context);

std::array<std::uint8_t, XtfChannelHeaderSize> XtfChannelHeader(const SonarDataHeader& data,
                                                                  const XtfPingContext& context,
                                                                  std::uint32_t samplesWritten);

// Zero bytes after a record of `length` bytes: up to the next multiple of 64
// strictly above it (a whole 64 when it already is one).
inline std::size_t XtfPadding(std::size_t length) { return 64 - length % 64; }

}  // namespace nerivade
