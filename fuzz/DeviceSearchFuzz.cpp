// Replies to Vantu's device search from a device on this computer: a UDP
// responder on the search port answers the first query with the datagrams
// the input makes (whole device records and address lists behind the
// search's marker, or raw datagrams of any length) to the search's listening
// port, as devices on the network answer.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include "core/LittleEndian.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketSet.h"
#include "vantu/DeviceFinder.h"

namespace {

namespace net = platform::net;
using vantu::DeviceFinder;

// The datagrams of one input.
std::vector<std::vector<std::uint8_t>> Datagrams(std::span<const std::uint8_t> rest)
{
    std::vector<std::vector<std::uint8_t>> out;
    while (!rest.empty() && out.size() < 30) {
        const std::uint8_t kind = rest[0];
        rest = rest.subspan(1);
        std::size_t body = 0;
        std::vector<std::uint8_t> d;
        if (kind % 3 != 2) {
            d.assign(kind % 3 == 0 ? DeviceFinder::RecordBytes : DeviceFinder::AddressListBytes, 0);
            nerivade::LeWrite32(d, 0, DeviceFinder::Marker);
            body = std::min(rest.size(), d.size() - 4);
            std::copy_n(rest.begin(), body, d.begin() + 4);
        } else {
            body = std::min<std::size_t>(rest.empty() ? 0 : rest[0], rest.size());
            d.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(body));
        }
        rest = rest.subspan(body);
        out.push_back(std::move(d));
    }
    return out;
}

// A free UDP port whose next port is free too (the search listens there).
int FreePortPair()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        net::SocketHandle a = net::OpenUdp();
        net::Bind(a, {net::LoopbackIp, 0});
        net::Address local;
        net::GetLocalAddress(a, &local);
        net::SocketHandle b = net::OpenUdp();
        const bool free = local.port < 65534 && net::Bind(b, {0, static_cast<std::uint16_t>(local.port + 1)}) == 0;
        net::Close(b);
        net::Close(a);
        if (free) return local.port;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = [] {
        std::uint16_t version = 0;
        return net::Startup(net::SocketVersion11, &version) == 0;
    }();
    (void)started;
    const auto replies = Datagrams(std::span<const std::uint8_t>(data, size));
    const int port = FreePortPair();
    if (port == 0) return 0;

    // The device: waits for the query, then answers.
    net::SocketHandle device = net::OpenUdp();
    if (net::Bind(device, {net::LoopbackIp, static_cast<std::uint16_t>(port)}) != 0) {
        net::Close(device);
        return 0;
    }
    std::thread responder([&] {
        net::SocketSet readable;
        readable.Add(device);
        if (net::Select(&readable, nullptr, nullptr, 500000) <= 0) return;
        std::uint8_t query[64];
        net::Address from;
        net::ReceiveFrom(device, query, sizeof query, &from);
        const net::Address to{net::LoopbackIp, static_cast<std::uint16_t>(port + 1)};
        for (const auto& d : replies) net::SendTo(device, d.data(), static_cast<int>(d.size()), to);
    });

    DeviceFinder finder;
    finder.SetDestination(net::LoopbackIp);
    finder.SetTiming({.quietMs = 60, .waitMs = 5, .totalMs = 400});
    finder.Search(port);
    responder.join();
    net::Close(device);
    for (const DeviceFinder::Device& d : finder.Devices()) {
        if (d.name.size() >= DeviceFinder::NameBytes) __builtin_trap();
    }
    return 0;
}
