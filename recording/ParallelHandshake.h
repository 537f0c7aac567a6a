#pragma once
// The ways thermal printers take bytes over the parallel port's registers
// (data at base, status at base + 1, control at base + 2), shared by the
// printer drivers. Every wait polls the status register at most `waitPolls`
// times, so a printer that never answers costs a bounded time.
//
//   ParallelHandshake port(*registers, 0x378, 61440);
//   port.Busy(line.data(), n, true);   // control 0x0C, then each byte strobed

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform::serial {
class PortRegisters;
}

namespace nerivade {

class ParallelHandshake {
public:
    ParallelHandshake(platform::serial::PortRegisters& registers, std::uint16_t base, std::uint32_t waitPolls)
        : registers_(registers), base_(base), waitPolls_(waitPolls) {}

    void Control(std::uint8_t value);
    // True when a status bit of the mask came within the poll limit.
    bool WaitStatus(std::uint8_t mask);
    // Per byte: data, a wait for status bit 7, the strobe 0x0D then 0x0C.
    // With `lead`, control 0x0C first. False at the first time-out.
    bool Busy(const std::uint8_t* bytes, int count, bool lead);
    // As Busy with the lead, every FF sent (and left in the bytes) as EF,
    // and a second wait before a byte times out.
    bool Command(std::uint8_t* bytes, int count);
    // The lead byte F1, then each byte's low six bits, each as Busy.
    bool SixBit(const std::uint8_t* bytes, int count);
    // Control 0x08, 0x00; per byte data, control 0x02, 0x00; at the end
    // control 0x04, 0x00. No waits.
    void Clocked(const std::uint8_t* bytes, int count);

private:
    platform::serial::PortRegisters& registers_;
    std::uint16_t base_;
    std::uint32_t waitPolls_;
};

// The set-up texts of the printers that take command blocks ("C", the text's
// length in two bytes low first, the text, zero fill), in the order sent.
std::span<const std::string_view> PrinterSetupCommands();
std::vector<std::uint8_t> PrinterCommandBlock(std::string_view text, std::size_t blockBytes);
// "\rRUNN\rDIRCLR\rLINC200\rTAUPON\rRUNN\r", which starts the printers that
// take text commands.
std::string_view PrinterRunCommand();

} // namespace nerivade
