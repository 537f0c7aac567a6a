#pragma once
// Line settings of one serial line and the Windows-style constants the rest of
// the system uses to talk about a line (time-outs, purge flags, line errors,
// modem status and line events), so callers read as they would on a COM port.

#include <cstdint>
#include <string_view>

namespace platform::serial {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OnePointFive, Two };

struct LineSettings {
    int baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;
    bool dtr = true;  // modem outputs raised while the line is open
    bool rts = true;
    bool operator==(const LineSettings&) const = default;
};

// Parses a mode string "baud,parity,data,stop" such as "9600,n,8,1" into
// `settings` (parity letters n, e, o, m, s in either case; stop bits 1, 1.5 or
// 2). Fields left out keep the values `settings` already holds, as the
// platform's DCB builder does. Returns false, leaving `settings` untouched,
// for a string it cannot read. The keyword form of a device-control string,
// "baud=38400 parity=N data=8 stop=1" (keys in any case and order, each at
// most once in effect), is read too; any other key is refused.
bool BuildLineSettings(std::string_view mode, LineSettings& settings);

inline constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;

// Read time-outs in milliseconds with the COM port's meaning:
// - interval kMaxDword and both totals 0: return at once with what is buffered;
// - interval kMaxDword, total constant N: return at once with what is buffered,
//   else wait up to N ms for the first bytes and return them;
// - otherwise the read ends when `count` bytes came, when the total
//   (multiplier × count + constant, 0 = none) ran out, or when the gap after a
//   byte exceeds the interval (0 = none).
// Writes: total = multiplier × count + constant; 0 means no time-out of the
// caller's, but a write never waits longer than the line needs to send the
// bytes plus a margin, so a stalled peer cannot hold a thread for ever.
struct Timeouts {
    std::uint32_t readInterval = kMaxDword;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;
};

// Purge flags.
inline constexpr unsigned kPurgeTxClear = 0x0004;
inline constexpr unsigned kPurgeRxClear = 0x0008;

// Line error flags returned by Port::TakeErrors.
inline constexpr unsigned kErrorOverrun = 0x0002;
inline constexpr unsigned kErrorParity = 0x0004;
inline constexpr unsigned kErrorFraming = 0x0008;
inline constexpr unsigned kErrorBreak = 0x0010;

// Modem input lines returned by Port::ModemStatus.
inline constexpr unsigned kModemCts = 0x0010;
inline constexpr unsigned kModemDsr = 0x0020;
inline constexpr unsigned kModemRing = 0x0040;
inline constexpr unsigned kModemRlsd = 0x0080;

// Line events for Port::WaitEvent.
inline constexpr unsigned kEventRxChar = 0x0001;
inline constexpr unsigned kEventCts = 0x0008;
inline constexpr unsigned kEventDsr = 0x0010;
inline constexpr unsigned kEventRlsd = 0x0020;
inline constexpr unsigned kEventBreak = 0x0040;
inline constexpr unsigned kEventError = 0x0080;
inline constexpr unsigned kEventRing = 0x0100;

}  // namespace platform::serial
