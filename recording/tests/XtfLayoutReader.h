/*
 * Parses a byte span into an XtfLayout in one forward pass, with sizes and offsets checked against
 * the span before they are used. The channel descriptions come first, because each ping channel is
 * later looked up among them by number. A failed check puts a message in error and returns at
 * once, keeping the pings finished before it, so a caller must look at error before relying on the
 * result.
 */
#pragma once
// A reader of the published XTF layout as an independent reader walks it: the
// file header's channel descriptions, then ping record by ping record, each
// channel's samples sized by the description its channel number points at.
// The tests check with it that a written file is readable as written.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/LittleEndian.h"

namespace nerivade::test {

struct XtfChannelDescription {
  std::uint8_t typeOfChannel = 0;
  std::uint16_t bytesPerSample = 0;
  std::uint32_t samples = 0;
  std::string name;
};

struct XtfChannelData {
  std::uint16_t channelNumber = 0;
  std::uint32_t numSamples = 0;
  std::vector<std::uint16_t> samples;
};

struct XtfPing {
  std::uint32_t pingNumber = 0;
  std::vector<XtfChannelData> channels;
};

struct XtfLayout {
  std::vector<XtfChannelDescription> channels;  // NumberOfSonarChannels entries of ChanInfo
  std::vector<XtfPing> pings;
  std::string error;  // empty when the whole file read
};

inline XtfLayout ReadXtfLayout(std::span<const std::uint8_t> file) {
  XtfLayout out;
  constexpr std::size_t kFileHeader = 1024, kChanInfo = 128, kPingHeader = 256, kChannelHeader = 64;
  if (file.size() < kFileHeader || file[0] != 123) {
    out.error = "no XTF file header";
    return out;
  }
  // Six is what fits: descriptions start at byte 256 and take 128 bytes each, and 256 + 6 * 128 =
  // 1024, the header's end.
  const std::uint16_t sonarChannels = LeRead16(file, 166);
  if (sonarChannels > 6) {
    out.error = "more channel descriptions than the file header holds";
    return out;
  }
  for (std::size_t k = 0; k < sonarChannels; ++k) {
    const auto c = file.subspan(256 + k * kChanInfo, kChanInfo);
    XtfChannelDescription d;
    d.typeOfChannel = c[0];
    d.bytesPerSample = LeRead16(c, 6);
    d.samples = LeRead32(c, 8);
    // The name ends at the first zero byte or after 16 bytes, so a field filled to its end needs
    // no terminator.
    for (std::size_t i = 12; i < 28 && c[i] != 0; ++i) d.name.push_back(static_cast<char>(c[i]));
    out.channels.push_back(d);
  }
  std::size_t at = kFileHeader;
  // A file of just the header passes with no pings and no error.
  while (at < file.size()) {
    if (file.size() - at < kPingHeader || LeRead16(file, at) != 0xFACE) {
      out.error = "no ping header at byte " + std::to_string(at);
      return out;
    }
    const auto ping = file.subspan(at);
    const std::uint32_t recordBytes = LeRead32(ping, 10);
    // The lower bound also keeps the walk moving, since a length of zero would leave at where it
    // is for good.
    if (recordBytes < kPingHeader || recordBytes > ping.size()) {
      out.error = "record length beyond the file at byte " + std::to_string(at);
      return out;
    }
    XtfPing p;
    p.pingNumber = LeRead32(ping, 28);
    std::size_t in = kPingHeader;
    for (std::uint16_t n = 0; n < LeRead16(ping, 4); ++n) {
      // in never passes recordBytes, so this unsigned subtraction cannot wrap.
      if (recordBytes - in < kChannelHeader) {
        out.error = "channel header beyond its record at byte " + std::to_string(at);
        return out;
      }
      XtfChannelData c;
      c.channelNumber = LeRead16(ping, in);
      c.numSamples = LeRead32(ping, in + 42);
      in += kChannelHeader;
      if (c.channelNumber >= out.channels.size() || out.channels[c.channelNumber].bytesPerSample == 0) {
        out.error = "ping " + std::to_string(p.pingNumber) + " names channel " + std::to_string(c.channelNumber) +
                    ", which the file header does not describe";
        return out;
      }
      // Widened before multiplying, so that on a 64-bit build a huge count cannot wrap and slip
      // past the next check.
      const std::size_t bytes = std::size_t{c.numSamples} * out.channels[c.channelNumber].bytesPerSample;
      if (recordBytes - in < bytes || out.channels[c.channelNumber].bytesPerSample != 2) {
        out.error = "samples beyond their record at byte " + std::to_string(at);
        return out;
      }
      for (std::size_t i = 0; i < c.numSamples; ++i) c.samples.push_back(LeRead16(ping, in + 2 * i));
      in += bytes;
      p.channels.push_back(std::move(c));
    }
    out.pings.push_back(std::move(p));
    // Steps by the stated length, not by in, so bytes after the last channel are skipped. Two
    // channels of 1000 samples use 256 + 2 * (64 + 2000) = 4384 bytes of their record.
    at += recordBytes;
  }
  return out;
}

}  // namespace nerivade::test
