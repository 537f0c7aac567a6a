/*
 * Sends bytes to a printer by writing the parallel port's registers directly. Busy, Command and
 * SixBit put a byte on the data register, poll the status register until the wanted bit is set,
 * then pulse the control register; Clocked pulses without looking at the status. The first byte
 * that times out ends the transfer with false, and the bytes before it have already gone out.
 */
#include "recording/ParallelHandshake.h"

#include "platform/serial/ParallelPort.h"

#include <algorithm>
#include <array>

namespace nerivade {

using namespace std::string_view_literals;

namespace {

constexpr std::array SetupCommands{"Direction:F"sv, "LPIsel:3"sv, "Contrast:\xCF"sv,
                                   "Format:\xFF\x3F"sv, "Shades:64"sv, "Mark:"sv};

} // namespace

void ParallelHandshake::Control(std::uint8_t value) { registers_.Out(static_cast<std::uint16_t>(base_ + 2), value); }

bool ParallelHandshake::WaitStatus(std::uint8_t mask)
{
    for (std::uint32_t i = 0; i < waitPolls_; ++i)
        if (registers_.In(static_cast<std::uint16_t>(base_ + 1)) & mask)
            return true;
    return false;
}

bool ParallelHandshake::Busy(const std::uint8_t* bytes, int count, bool lead)
{
    if (lead)
        Control(0x0C);
    for (int i = 0; i < count; ++i) {
        registers_.Out(base_, bytes[i]);
        if (!WaitStatus(0x80))
            return false;
        Control(0x0D);
        Control(0x0C);
    }
    return true;
}

bool ParallelHandshake::Command(std::uint8_t* bytes, int count)
{
    Control(0x0C);
    for (int i = 0; i < count; ++i) {
        // FF would end the printer's command; the row keeps the value sent.
        if (bytes[i] == 0xFF)
            bytes[i] = 0xEF;
        registers_.Out(base_, bytes[i]);
        // The second wait doubles the patience per byte: with 61440 polls, a silent printer costs
        // 122880 status reads before the transfer fails.
        if (!WaitStatus(0x80) && !WaitStatus(0x80))
            return false;
        Control(0x0D);
        Control(0x0C);
    }
    return true;
}

bool ParallelHandshake::SixBit(const std::uint8_t* bytes, int count)
{
    // The lead is above 0x3F, the largest value the mask below lets through, so it cannot equal a
    // data byte.
    const std::uint8_t lead = 0xF1;
    if (!Busy(&lead, 1, false))
        return false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i] & 0x3F;
        if (!Busy(&b, 1, false))
            return false;
    }
    return true;
}

void ParallelHandshake::Clocked(const std::uint8_t* bytes, int count)
{
    Control(0x08);
    Control(0x00);
    for (int i = 0; i < count; ++i) {
        registers_.Out(base_, bytes[i]);
        Control(0x02);
        Control(0x00);
    }
    Control(0x04);
    Control(0x00);
}

std::span<const std::string_view> PrinterSetupCommands() { return SetupCommands; }

std::vector<std::uint8_t> PrinterCommandBlock(std::string_view text, std::size_t blockBytes)
{
    // A text too long for the block enlarges it instead of being cut: nine characters with
    // blockBytes 10 give 12 bytes, 'C', 9, 0 and the text.
    std::vector<std::uint8_t> block(std::max(blockBytes, text.size() + 3), 0);
    block[0] = 'C';
    block[1] = static_cast<std::uint8_t>(text.size() & 0xFF);
    block[2] = static_cast<std::uint8_t>(text.size() >> 8);
    std::copy(text.begin(), text.end(), block.begin() + 3);
    return block;
}

std::string_view PrinterRunCommand() { return "\rRUNN\rDIRCLR\rLINC200\rTAUPON\rRUNN\r"sv; }

} // namespace nerivade
