#pragma once
// A small handle module over one local serial line, used by one worker
// thread: open by name with a line-settings string ("9600,n,8,1"), read
// time-out, purge, read with received-break report, write, breaks, close.
// SerialPortRecord is the settings record of one configured line.
//
// The serial test programs use the same module with their own driver queue
// sizes and read time-out scheme (SerialPortProfile); the navigation inputs
// use the default profile.

#include <cstdint>
#include <memory>

namespace platform::serial {
class Port;
}

namespace nerivade {

// How a program uses its lines.
struct SerialPortProfile {
    enum class ReadTimeouts {
        // A read returns what is there, else waits up to t for the first bytes.
        FirstBytes,
        // A read waits for all its bytes: at most t x 1000 ms in all plus 1 ms
        // a byte, and at most t x 1000 ms between two bytes.
        WholeCount,
    };
    int inputQueue = 4096;   // driver queue sizes asked for when opening (a
    int outputQueue = 4096;  // tty's own queues are fixed; kept for reference)
    ReadTimeouts readTimeouts = ReadTimeouts::FirstBytes;
    // Settings the line refuses fail the open (true) or leave the line as it
    // was (false).
    bool modeRequired = true;
};

struct SerialPort {
    static constexpr std::uint32_t ValidMarker = 1064;
    static constexpr std::uint32_t ClosedMarker = 1;
    std::uint32_t marker = ValidMarker;
    std::unique_ptr<platform::serial::Port> line;
    char name[32] = {};
    SerialPortProfile profile;
};

struct SerialPortRecord {
    std::int32_t baud = 9600;
    std::int32_t parity = 2;      // 0 even, 1 odd, 2 none, 3 mark, 4 space
    std::int32_t dataBits = 8;
    std::int32_t interval = 100;  // the worker's poll interval, ms
    std::int32_t logicalPort = -1;
    std::int32_t port = -1;       // local COM number; -1 not configured
};

// The line-settings letter of a parity code; any unknown code is "n".
char SerialParityLetter(int parity);

// Null when the name is longer than 31 characters (it would name another
// device), the line cannot be opened, or the mode cannot be applied.
SerialPort* SerialPortOpen(const char* name, const char* mode);
SerialPort* SerialPortOpen(const char* name, const char* mode, const SerialPortProfile& profile);
// 1 when the line is open with the mode applied, else 0.
int SerialPortReopen(SerialPort* port, const char* mode);
// True when the line took the settings; refused settings leave the old ones.
bool SerialPortSetMode(SerialPort* port, const char* mode);
// Read time-outs of the port's profile for `seconds` (cut to whole ms).
void SerialPortSetReadTimeout(SerialPort* port, float seconds);
void SerialPortPurgeOutput(SerialPort* port);
// Discards what the line received and nobody read yet.
void SerialPortPurgeInput(SerialPort* port);
// Bytes read (0 for none or a failure); *breakFlag is set to 1 when a break
// was received, cleared otherwise.
int SerialPortRead(SerialPort* port, void* buffer, int count, int* breakFlag);
int SerialPortWrite(SerialPort* port, const void* buffer, int count);
// Holds a break for 1 ms.
int SerialPortSendBreak(SerialPort* port);
int SerialPortSetBreak(SerialPort* port);
int SerialPortClearBreak(SerialPort* port);
void SerialPortClose(SerialPort* port);

}  // namespace nerivade
