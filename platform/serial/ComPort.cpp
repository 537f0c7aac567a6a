/*
 * Turns COM numbers and port names into open ports. A process-wide registry, guarded by one mutex,
 * holds explicit device mappings, fake lines and one lookup function. A name is parsed to a
 * number, a fake line of that number is served first, and otherwise the device path comes from the
 * explicit mapping, then the lookup, then the default. Settings files take part only once
 * LoadComPortMap has installed its lookup.
 */
#include "platform/serial/ComPort.h"

#include "platform/profile/Profile.h"
#include "platform/serial/FakeLine.h"
#include "platform/serial/TtyPort.h"

#include <charconv>
#include <map>
#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::serial {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<int, std::string> devices;
    std::map<int, std::shared_ptr<FakeLine>> fakes;
    std::function<std::string(int)> lookup;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

std::string ComPortDevice(int n) {
    if (n < 1) return {};
    Registry& r = TheRegistry();
    std::function<std::string(int)> lookup;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.devices.find(n);
        if (it != r.devices.end()) return it->second;
        // Copied so that the call below runs unlocked: a lookup may read files, and one that
        // called back into the registry would deadlock on the non-recursive mutex.
        lookup = r.lookup;
    }
    if (lookup) {
        std::string path = lookup(n);
        if (!path.empty()) return path;
    }
    return DefaultComPortDevice(n);
}

std::string DefaultComPortDevice(int n) {
    if (n < 1) return {};
    if (n <= kComPortBlock) return "/dev/ttyS" + std::to_string(n - 1);
    // COM40 gives 40 - 1 - 32 = 7, so /dev/ttyUSB7.
    if (n <= 2 * kComPortBlock) return "/dev/ttyUSB" + std::to_string(n - 1 - kComPortBlock);
    if (n <= 3 * kComPortBlock) return "/dev/ttyACM" + std::to_string(n - 1 - 2 * kComPortBlock);
    return {};
}

void SetComPortDevice(int n, std::string path) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (path.empty()) r.devices.erase(n);
    else r.devices[n] = std::move(path);
}

void SetComPortLookup(std::function<std::string(int n)> lookup) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.lookup = std::move(lookup);
}

void LoadComPortMap(const std::string& iniFile) {
    // The file name is captured by value because the lookup outlives this call. Installing it
    // replaces the previous lookup.
    SetComPortLookup([iniFile](int n) {
        const std::string key = "COM" + std::to_string(n);
        for (const std::string& file : {iniFile, std::string(kSharedComPortMapFile)}) {
            if (file.empty()) continue;
            std::string path = platform::profile::GetPrivateProfileString("SerialPorts", key, "", file);
            // A missing or blank key falls through to the next file.
            if (!path.empty()) return path;
        }
        return std::string();
    });
}

void LoadComPortMap() { LoadComPortMap(kLocalComPortMapFile); }

void InstallFakeComPort(int n, std::shared_ptr<FakeLine> line) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.fakes[n] = std::move(line);
}

void RemoveFakeComPort(int n) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.fakes.erase(n);
}

std::unique_ptr<Port> OpenComPort(int n) {
    if (n < 1) return nullptr;
    std::shared_ptr<FakeLine> fake;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.fakes.find(n);
        // Sharing ownership keeps the line alive after the unlock, even if RemoveFakeComPort
        // erases it before Open runs.
        if (it != r.fakes.end()) fake = it->second;
    }
    if (fake) return fake->Open();
    return TtyPort::Open(ComPortDevice(n));
}

bool ComPortPresent(int n) {
    if (n < 1 || n > 255) return false;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        if (r.fakes.count(n)) return true;
    }
    const std::string path = ComPortDevice(n);
    struct stat st {};
    // A number without a device yields an empty path, for which stat fails with ENOENT, so it
    // counts as absent.
    if (::stat(path.c_str(), &st) != 0) return errno == EACCES;
    if (!S_ISCHR(st.st_mode)) return false;
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal of this process.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM || errno == EBUSY;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

int ComPortNumber(std::string_view name) {
    if (name.starts_with("\\\\.\\")) name.remove_prefix(4);
    if (name.size() < 4) return 0;
    auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    if (upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M') return 0;
    int n = 0;
    const char* end = name.data() + name.size();
    auto [p, ec] = std::from_chars(name.data() + 3, end, n);
    // The digits must fill the rest of the name: "com12" gives 12, while "COM3x", "COM-1" and
    // "COM256" give 0.
    if (ec != std::errc() || p != end || n < 1 || n > 255) return 0;
    return n;
}

std::unique_ptr<Port> OpenSerialDevice(std::string_view name) {
    if (int n = ComPortNumber(name)) return OpenComPort(n);
    if (name.empty()) return nullptr;
    return TtyPort::Open(std::string(name));
}

}  // namespace platform::serial
