/*
 * Reaches a parallel port either as a byte stream or as single registers. Process-wide tables
 * behind one mutex say which path serves an LPT number or a base address, and hold an optional
 * factory that replaces the register path. ParallelDevice locks its descriptor, then writes until
 * the data is taken or a deadline passes. OpenPortRegisters asks the factory first, else finds a
 * ppdev device, claims it and hands the descriptor to an object that gives both back when
 * destroyed.
 */
#include "platform/serial/ParallelPort.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace platform::serial {
namespace {

using Clock = std::chrono::steady_clock;

// The one lock covers both tables and the factory. It is not recursive, so code that holds it must
// not call a function that takes it.
struct Maps {
    std::mutex lock;
    std::map<int, std::string> devices;
    std::map<std::uint16_t, std::string> registers;
    std::function<std::unique_ptr<PortRegisters>(std::uint16_t)> factory;
};

Maps& TheMaps()
{
    static Maps maps;
    return maps;
}

std::string RegisterDevice(std::uint16_t base)
{
    Maps& m = TheMaps();
    std::lock_guard<std::mutex> g(m.lock);
    auto it = m.registers.find(base);
    if (it != m.registers.end())
        return it->second;
    switch (base) {
    case 0x378: return "/dev/parport0";
    case 0x278: return "/dev/parport1";
    case 0x3BC: return "/dev/parport2";
    default: return {};
    }
}

class PpdevRegisters final : public PortRegisters {
public:
    PpdevRegisters(int fd, std::uint16_t base) : fd_(fd), base_(base) {}
    ~PpdevRegisters() override
    {
        ioctl(fd_, PPRELEASE);
        ::close(fd_);
    }
    std::uint8_t In(std::uint16_t address) override
    {
        unsigned char v = 0xFF;
        // The offset from the base picks the register: with base 0x378, address 0x379 is offset 1,
        // the status. An offset outside 0 to 2 reads as 0xFF.
        switch (address - base_) {
        case 0: ioctl(fd_, PPRDATA, &v); break;
        case 1: ioctl(fd_, PPRSTATUS, &v); break;
        case 2: ioctl(fd_, PPRCONTROL, &v); break;
        default: break;
        }
        return v;
    }
    void Out(std::uint16_t address, std::uint8_t value) override
    {
        unsigned char v = value;
        switch (address - base_) {
        case 0: ioctl(fd_, PPWDATA, &v); break;
        case 2: ioctl(fd_, PPWCONTROL, &v); break;
        default: break;  // the status register is read-only
        }
    }

private:
    int fd_;
    std::uint16_t base_;
};

} // namespace

std::string ParallelPortDevice(int n)
{
    if (n < 1)
        return {};
    Maps& m = TheMaps();
    std::lock_guard<std::mutex> g(m.lock);
    auto it = m.devices.find(n);
    if (it != m.devices.end())
        return it->second;
    return "/dev/lp" + std::to_string(n - 1);
}

void SetParallelPortDevice(int n, std::string path)
{
    Maps& m = TheMaps();
    std::lock_guard<std::mutex> g(m.lock);
    if (path.empty())
        m.devices.erase(n);
    else
        m.devices[n] = std::move(path);
}

ParallelDevice::~ParallelDevice()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<ParallelDevice> ParallelDevice::Open(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // O_NONBLOCK makes a busy device refuse bytes at once, which lets Write keep its own deadline.
    // Without O_CREAT a missing path fails.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EINVAL || errno == EISDIR))
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The lock belongs to this open file, so closing it in the destructor frees the device.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ParallelDevice>(new ParallelDevice(fd, path));
}

void ParallelDevice::SetWriteTimeouts(int perByteMs, int constantMs)
{
    perByteMs_ = perByteMs < 0 ? 0 : perByteMs;
    constantMs_ = constantMs < 0 ? 0 : constantMs;
}

int ParallelDevice::Write(const void* data, int count)
{
    if (fd_ < 0 || !data || count < 0)
        return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // With the initial 2 ms a byte and 10 ms constant, 100 bytes may take 210 ms. The product is
    // made in long long so that a large count does not overflow an int.
    const long long limit = static_cast<long long>(perByteMs_) * count + constantMs_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit);
    int written = 0;
    while (written < count) {
        ssize_t n = ::write(fd_, bytes + written, static_cast<size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return written > 0 ? written : -1;
        // The deadline is looked at only after a write that took nothing, so even a limit of 0
        // gets one try.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        // Waits in slices of at most 100 ms, then writes again whether or not poll saw room.
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
    return written;
}

void ParallelDevice::PurgeOutput()
{
    if (fd_ >= 0 && ::isatty(fd_))
        ::tcflush(fd_, TCOFLUSH);
}

void SetParallelRegisterDevice(std::uint16_t base, std::string path)
{
    Maps& m = TheMaps();
    std::lock_guard<std::mutex> g(m.lock);
    if (path.empty())
        m.registers.erase(base);
    else
        m.registers[base] = std::move(path);
}

std::unique_ptr<PortRegisters> OpenPortRegisters(std::uint16_t base)
{
    {
        // The factory runs under the lock and must not call back into functions that take it. Its
        // answer is final, null included. The block ends before RegisterDevice locks the same
        // mutex.
        Maps& m = TheMaps();
        std::lock_guard<std::mutex> g(m.lock);
        if (m.factory)
            return m.factory(base);
    }
    const std::string path = RegisterDevice(base);
    if (path.empty())
        return nullptr;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // ppdev allows register access only after a claim.
    if (ioctl(fd, PPCLAIM) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PpdevRegisters>(fd, base);
}

bool HasDirectPortAccess()
{
    std::vector<std::uint16_t> bases{0x378, 0x278, 0x3BC};
    {
        Maps& m = TheMaps();
        std::lock_guard<std::mutex> g(m.lock);
        if (m.factory)
            return true;
        // Bases are copied under the lock and tried after its release, since OpenPortRegisters
        // takes it again.
        for (const auto& [base, path] : m.registers)
            bases.push_back(base);
    }
    // Each try opens and claims the port for real; the temporary result gives it back before the
    // next step.
    for (std::uint16_t base : bases)
        if (OpenPortRegisters(base))
            return true;
    return false;
}

void InstallPortRegisterFactory(std::function<std::unique_ptr<PortRegisters>(std::uint16_t base)> factory)
{
    Maps& m = TheMaps();
    std::lock_guard<std::mutex> g(m.lock);
    m.factory = std::move(factory);
}

} // namespace platform::serial
