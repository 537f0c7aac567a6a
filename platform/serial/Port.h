#pragma once
// One open serial line. Opened through OpenComPort or OpenSerialDevice
// (ComPort.h); closed when destroyed. A Port belongs to the one thread that
// opened it; only FakeLine's test side is used from other threads.

#include "platform/serial/LineSettings.h"

#include <string>

namespace platform::serial {

class Port {
public:
    virtual ~Port() = default;
    Port() = default;
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // The device path (or fake name) this line was opened on.
    virtual const std::string& Device() const = 0;

    // Applies baud, parity, data and stop bits and the modem outputs. Settings
    // the line refuses leave the previous ones in force and return false.
    virtual bool Configure(const LineSettings& settings) = 0;
    virtual LineSettings Settings() const = 0;

    virtual void SetTimeouts(const Timeouts& timeouts) = 0;
    virtual Timeouts GetTimeouts() const = 0;

    // Reads up to `count` bytes as the time-outs allow. Returns the number of
    // bytes read (0 when none came) or -1 when the line failed (device gone).
    virtual int Read(void* buffer, int count) = 0;

    // Writes `count` bytes; returns the number written or -1 on failure.
    virtual int Write(const void* data, int count) = 0;

    // Discards pending output (kPurgeTxClear) and/or buffered input (kPurgeRxClear).
    virtual void Purge(unsigned what) = 0;

    // Returns and clears the line errors seen since the last call (kError*).
    virtual unsigned TakeErrors() = 0;

    // Holds the line in the break state (true) or releases it.
    virtual bool SetBreak(bool on) = 0;

    // The modem input lines (kModem*); 0 where the line has none.
    virtual unsigned ModemStatus() = 0;

    // Waits up to `timeoutMs` for one of the line events in `mask` (kEvent*)
    // and returns the events seen, 0 on time-out.
    virtual unsigned WaitEvent(unsigned mask, int timeoutMs) = 0;
};

}  // namespace platform::serial
