/*
 * Wraps one platform serial line in a heap-allocated handle whose marker is checked before the
 * line is touched. Opening stores the name and profile in the handle, then goes through the
 * reopen, which opens the device, sets a zero read time-out and applies the mode. Reads, writes,
 * purges and breaks then go straight to the line. Nothing here locks, so a handle belongs to one
 * thread at a time.
 */
#include "navigation/SerialPort.h"

#include "platform/serial/ComPort.h"
#include "platform/serial/LineSettings.h"
#include "platform/serial/Port.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace nerivade {

namespace ps = platform::serial;

namespace {

bool Valid(const SerialPort* port) { return port && port->marker == SerialPort::ValidMarker; }

}  // namespace

char SerialParityLetter(int parity) {
    switch (parity) {
    case 0: return 'e';
    case 1: return 'o';
    case 3: return 'm';
    case 4: return 's';
    default: return 'n';
    }
}

SerialPort* SerialPortOpen(const char* name, const char* mode) {
    return SerialPortOpen(name, mode, SerialPortProfile{});
}

// The 31-character limit leaves room for the terminating zero in the 32-byte name. The profile
// must be stored before the reopen, which reads it for the time-outs and for modeRequired. On
// failure, deleting the handle also closes a line that did open.
SerialPort* SerialPortOpen(const char* name, const char* mode, const SerialPortProfile& profile) {
    if (!name || std::strlen(name) > 31) return nullptr;
    auto* port = new (std::nothrow) SerialPort;
    if (!port) return nullptr;
    std::strcpy(port->name, name);
    port->profile = profile;
    if (!SerialPortReopen(port, mode)) {
        delete port;
        return nullptr;
    }
    return port;
}

int SerialPortReopen(SerialPort* port, const char* mode) {
    if (!Valid(port)) return 0;
    // A line that is already open is kept and only gets its time-out and mode again.
    if (!port->line) {
        port->line = ps::OpenSerialDevice(port->name);
        if (!port->line) return 0;
    }
    SerialPortSetReadTimeout(port, 0.0f);
    if (mode && !SerialPortSetMode(port, mode) && port->profile.modeRequired) return 0;
    return 1;
}

bool SerialPortSetMode(SerialPort* port, const char* mode) {
    if (!Valid(port) || !port->line || !mode) return false;
    ps::LineSettings settings = port->line->Settings();
    // The mode is built on top of the line's current settings, and a string that cannot be built
    // never reaches Configure. Output not yet sent is discarded in either case.
    const bool ok = ps::BuildLineSettings(mode, settings) && port->line->Configure(settings);
    SerialPortPurgeOutput(port);
    return ok;
}

void SerialPortSetReadTimeout(SerialPort* port, float seconds) {
    if (!Valid(port) || !port->line) return;
    // 0.25 s gives 250 ms; zero, negative and NaN all give 0.
    const std::uint32_t ms = seconds > 0 ? static_cast<std::uint32_t>(seconds * 1000.0f) : 0;
    ps::Timeouts t;
    if (port->profile.readTimeouts == SerialPortProfile::ReadTimeouts::WholeCount) {
        t.readInterval = ms;
        t.readTotalMultiplier = 1;
    } else {
        t.readInterval = ps::kMaxDword;
    }
    t.readTotalConstant = ms;
    port->line->SetTimeouts(t);
}

void SerialPortPurgeOutput(SerialPort* port) {
    if (Valid(port) && port->line) port->line->Purge(ps::kPurgeTxClear);
}

void SerialPortPurgeInput(SerialPort* port) {
    if (Valid(port) && port->line) port->line->Purge(ps::kPurgeRxClear);
}

int SerialPortRead(SerialPort* port, void* buffer, int count, int* breakFlag) {
    if (!port || count <= 0) return 0;
    if (breakFlag) *breakFlag = 0;
    if (!Valid(port) || !port->line) return 0;
    const int n = port->line->Read(buffer, count);
    // The errors are taken after the read even when the caller passes no flag.
    if ((port->line->TakeErrors() & ps::kErrorBreak) && breakFlag) *breakFlag = 1;
    return n > 0 ? n : 0;
}

int SerialPortWrite(SerialPort* port, const void* buffer, int count) {
    if (!port || count <= 0 || !Valid(port) || !port->line) return 0;
    const int n = port->line->Write(buffer, count);
    return n > 0 ? n : 0;
}

int SerialPortSetBreak(SerialPort* port) {
    return Valid(port) && port->line && port->line->SetBreak(true) ? 1 : 0;
}

int SerialPortClearBreak(SerialPort* port) {
    return Valid(port) && port->line && port->line->SetBreak(false) ? 1 : 0;
}

int SerialPortSendBreak(SerialPort* port) {
    // If the break cannot be set there is nothing to clear; otherwise the caller blocks for the
    // hold time.
    if (!SerialPortSetBreak(port)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return SerialPortClearBreak(port);
}

void SerialPortClose(SerialPort* port) {
    if (!port) return;
    if (Valid(port)) {
        port->line.reset();
        port->marker = SerialPort::ClosedMarker;
    }
    delete port;
}

}  // namespace nerivade
