#pragma once
// The parallel port, two ways, as the printing code reaches it:
//
// - as a device (LPT n opened as a file): one write carries a whole string of
//   bytes and waits at most (per-byte time × bytes + constant) for the
//   printer to take it. LPT n is the device named by SetParallelPortDevice,
//   else /dev/lp(n-1). Tests map it to a plain file.
// - as registers (the port input/output driver): single bytes written to and
//   read from the data (base), status (base + 1) and control (base + 2)
//   registers. On Linux this goes through ppdev: base 0x378 is
//   /dev/parport0, 0x278 /dev/parport1, 0x3BC /dev/parport2, other bases
//   only when mapped with SetParallelRegisterDevice. The values pass through
//   as the port's own register bits. Where no such device can be claimed the
//   program has no direct access; nothing here needs root.
//
// A device or register set belongs to the one thread that opened it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::serial {

// ---- The port as a device ----

// The device path of LPT n (n 1 ... 3, or any mapped number); empty for n < 1.
std::string ParallelPortDevice(int n);
// Maps LPT n to a device path for this process; an empty path removes it.
void SetParallelPortDevice(int n, std::string path);

class ParallelDevice {
public:
    ~ParallelDevice();
    ParallelDevice(const ParallelDevice&) = delete;
    ParallelDevice& operator=(const ParallelDevice&) = delete;

    // Opens an existing device for reading and writing, exclusively (a
    // second open of the same device fails while this one lives). Null when
    // it is missing, in use or refused.
    static std::unique_ptr<ParallelDevice> Open(const std::string& path);

    // The time a write may take: perByteMs × bytes + constantMs.
    void SetWriteTimeouts(int perByteMs, int constantMs);

    // Writes count bytes; returns the number the device took within the
    // write time-out (fewer when it stopped taking them), or -1 on failure.
    int Write(const void* data, int count);

    // Discards output the driver still holds (a serial line or terminal
    // standing in for the port); a printer device holds none.
    void PurgeOutput();

    const std::string& Path() const { return path_; }

private:
    ParallelDevice(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
    int perByteMs_ = 2;
    int constantMs_ = 10;
};

// ---- The port's registers ----

class PortRegisters {
public:
    virtual ~PortRegisters() = default;
    virtual std::uint8_t In(std::uint16_t address) = 0;
    virtual void Out(std::uint16_t address, std::uint8_t value) = 0;
};

// Maps a register base address to a ppdev device; an empty path removes it.
void SetParallelRegisterDevice(std::uint16_t base, std::string path);

// The registers of the parallel port at `base`, claimed for this process;
// null when there is no direct access to them.
std::unique_ptr<PortRegisters> OpenPortRegisters(std::uint16_t base);

// Whether the port input/output driver grants direct access: true when the
// registers of some parallel port (LPT1 to LPT3 or a mapped base) can be
// claimed, or a register factory is installed.
bool HasDirectPortAccess();

// Tests: serves OpenPortRegisters from a factory (for any base) until
// removed with an empty function.
void InstallPortRegisterFactory(std::function<std::unique_ptr<PortRegisters>(std::uint16_t base)> factory);

}  // namespace platform::serial
