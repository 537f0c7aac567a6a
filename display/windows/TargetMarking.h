#pragma once

// Target snippets for the target logging program: a start message (1261)
// with the click, the display geometry, the navigation offsets, the display
// palette and the data file name; the marked lines as data messages (80); an
// end message (1262) with the number of lines handled.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/SonarDataHeader.h"
#include "core/TargetStartBody.h"
#include "display/windows/DisplayWindowHost.h"
#include "platform/draw/Colour.h"

namespace nerivade {

struct SonarMessage;

// The snippet's palette planes (red, green, blue) from a display colour table.
std::array<std::uint8_t, TargetStartBody::PaletteSize> TargetPalette(const platform::draw::ColourTable& table);

// Header bytes of every snippet message: channel (the side of the first
// line) and subsystem (20 side-scan, 0 sub-bottom).
struct TargetAddress {
    std::uint8_t channel = 0;
    std::uint8_t subsystem = 20;
};

SonarMessage* BuildTargetStart(const TargetStartBody& body, TargetAddress address);
// The stored header with channel number := side, data format and weighting 0,
// found-bottom offset := bottom sample; samples widened to 16 bits.
SonarMessage* BuildTargetLine(const SonarDataHeader& header, std::int32_t side, std::int32_t bottomSample,
                              std::span<const std::uint8_t> samples, TargetAddress address);
SonarMessage* BuildTargetEnd(std::int32_t lineCount, TargetAddress address);

// Marking is on: the general settings' TargetLogging is 1 and TargetWindow 41..999.
bool TargetMarkingEnabled(int targetLogging, int targetWindow);

// The rows of a waterfall to send around a click at client row y (rows
// counted from the top of the image, 0 the newest): the lowest (oldest) row
// and the number of rows. valid is false when the click is in the strip or
// the image is lower than 40 rows.
struct TargetRows {
    bool valid = false;
    int lowest = 0;
    int count = 0;
};
TargetRows ChooseTargetRows(int clientHeight, int y, int targetWindow, int strip = 17);

} // namespace nerivade
