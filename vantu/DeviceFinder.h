#pragma once
// The search for sonar electronics and other topside devices on the survey
// network. A query is broadcast on the search port; devices answer on the
// port above it, either with their record at once or with the list of their
// addresses, each of which is then asked for by a directed query. The search
// runs on the calling thread and ends a second after the last news, when the
// table is full, or after a bounded total time, whichever comes first, so
// that a flood of answers cannot hold the user interface.

#include <cstdint>
#include <string>
#include <vector>

namespace vantu {

class DeviceFinder {
public:
    static constexpr std::uint32_t Marker = 4661;
    static constexpr int MaxDevices = 20;
    static constexpr int MaxAddressesAsked = 100;  // directed queries per search
    static constexpr std::size_t QueryBytes = 32;
    static constexpr std::size_t RecordBytes = 92;
    static constexpr std::size_t AddressListBytes = 164;
    static constexpr std::size_t NameBytes = 80;
    static constexpr int DefaultPort = 1700;

    struct Device {
        std::uint32_t sequence = 0;
        std::uint32_t ip = 0;  // host byte order
        std::string name;      // at most 79 characters
    };

    struct Timing {
        int quietMs = 1000;   // the search ends this long after the last news
        int waitMs = 100;     // one wait for a datagram
        int totalMs = 5000;   // the search never runs longer than this
    };

    DeviceFinder() = default;

    // Where the queries go: the broadcast address unless a test points them
    // at the loopback address.
    void SetDestination(std::uint32_t ip) { destination_ = ip; }
    void SetTiming(const Timing& timing) { timing_ = timing; }

    // One search: sends on the port, listens on port + 1. Returns the number
    // of devices found (0 .. MaxDevices); 0 when a socket cannot be opened.
    int Search(int port = DefaultPort);

    const std::vector<Device>& Devices() const { return devices_; }
    int Count() const { return static_cast<int>(devices_.size()); }
    // The addresses asked for by directed queries in the last search.
    const std::vector<std::uint32_t>& AddressesAsked() const { return asked_; }

    // The 32-byte query, and a record or directed query in the wire layout.
    static std::vector<std::uint8_t> Query();
    static std::vector<std::uint8_t> Record(std::uint32_t sequence, std::uint32_t ip, const std::string& name);

private:
    std::uint32_t destination_ = 0xFFFFFFFFu;
    Timing timing_;
    std::vector<Device> devices_;
    std::vector<std::uint32_t> asked_;
};

} // namespace vantu
