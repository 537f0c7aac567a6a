/*
 * Finds devices with one UDP query and a timed loop that reads the answers. The query leaves from
 * one socket while a second, bound to the next port, receives; an answer is recognised by its
 * exact length and its first word. A record adds a device, and an address list makes the loop send
 * a further query for each new address in it. The results stay in the object until the next search
 * clears them.
 */
#include "vantu/DeviceFinder.h"

#include "core/LittleEndian.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketSet.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace vantu {

namespace net = platform::net;
using nerivade::LeRead32;
using nerivade::LeWrite32;

namespace {

std::uint32_t ReadNetworkOrder(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Addresses travel with the high byte first, unlike the other words of these messages: 0x01020304
// is sent as 1, 2, 3, 4. Four bytes must exist from at on.
void WriteNetworkOrder(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v >> 24);
    b[at + 1] = static_cast<std::uint8_t>(v >> 16);
    b[at + 2] = static_cast<std::uint8_t>(v >> 8);
    b[at + 3] = static_cast<std::uint8_t>(v);
}

// The name field as text: it ends at its first zero, and at the field's last
// byte when a device sends none.
std::string NameOf(std::span<const std::uint8_t> field)
{
    const std::size_t limit = std::min(field.size(), DeviceFinder::NameBytes - 1);
    std::size_t n = 0;
    while (n < limit && field[n] != 0)
        ++n;
    return {reinterpret_cast<const char*>(field.data()), n};
}

bool WaitReadable(net::SocketHandle s, int ms)
{
    net::SocketSet readable;
    readable.Add(s);
    return net::Select(&readable, nullptr, nullptr, ms * 1000) > 0 && readable.Contains(s);
}

} // namespace

std::vector<std::uint8_t> DeviceFinder::Query()
{
    std::vector<std::uint8_t> q(QueryBytes, 0);
    for (std::uint32_t i = 0; i < 4; ++i)
        LeWrite32(q, i * 4, Marker + i);
    return q;
}

// The layout is marker, sequence, address and, at offset 12, an 80-byte name, 92 bytes together.
// At most 79 bytes of the name are copied, so a zero always ends it.
std::vector<std::uint8_t> DeviceFinder::Record(std::uint32_t sequence, std::uint32_t ip, const std::string& name)
{
    std::vector<std::uint8_t> r(RecordBytes, 0);
    LeWrite32(r, 0, Marker);
    LeWrite32(r, 4, sequence);
    WriteNetworkOrder(r, 8, ip);
    std::memcpy(r.data() + 12, name.data(), std::min(name.size(), NameBytes - 1));
    return r;
}

int DeviceFinder::Search(int port)
{
    devices_.clear();
    asked_.clear();
    // Port 65535 is refused because the answers arrive on port + 1, which must fit in 16 bits.
    if (port <= 0 || port >= 65535)
        return 0;
    std::uint16_t version = 0;
    net::Startup(net::SocketVersion11, &version);

    const net::Address to{destination_, static_cast<std::uint16_t>(port)};
    net::SocketHandle sender = net::OpenUdp();
    net::SocketHandle receiver = net::OpenUdp();
    // The receiver is bound before the query goes out, so that an early answer is not missed.
    const bool open = sender != net::InvalidSocket && receiver != net::InvalidSocket &&
                      net::SetBroadcast(sender, true) == 0 &&
                      net::Bind(receiver, {0, static_cast<std::uint16_t>(port + 1)}) == 0;
    // Every return after Startup goes through here, so that Cleanup matches it and whichever
    // socket was opened is closed.
    auto finish = [&] {
        if (sender != net::InvalidSocket)
            net::Close(sender);
        if (receiver != net::InvalidSocket)
            net::Close(receiver);
        net::Cleanup();
        return Count();
    };
    if (!open)
        return finish();
    const std::vector<std::uint8_t> query = Query();
    if (net::SendTo(sender, query.data(), static_cast<int>(query.size()), to) != static_cast<int>(query.size()))
        return finish();

    // This computer's own addresses; the loopback address is not counted as
    // one, so that a device on this computer is still asked.
    std::vector<std::uint32_t> own = net::LocalIpv4Addresses();
    std::erase(own, net::LoopbackIp);
    if (own.size() > static_cast<std::size_t>(MaxDevices))
        own.resize(MaxDevices);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    std::uint32_t sequence = 0;
    std::array<std::uint8_t, 2000> buffer{};
    while (Count() < MaxDevices && Clock::now() - last < std::chrono::milliseconds(timing_.quietMs) &&
           Clock::now() - start < std::chrono::milliseconds(timing_.totalMs)) {
        if (!WaitReadable(receiver, timing_.waitMs))
            continue;
        net::Address from;
        const int n = net::ReceiveFrom(receiver, buffer.data(), static_cast<int>(buffer.size()), &from);
        const std::span<const std::uint8_t> d(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
        if (d.size() == RecordBytes && LeRead32(d, 0) == Marker) {
            const std::uint32_t ip = ReadNetworkOrder(d, 8);
            // A repeated record does not renew last, so a device that keeps sending the same one
            // does not prolong the search.
            const bool known = std::any_of(devices_.begin(), devices_.end(), [ip](const Device& x) { return x.ip == ip; });
            if (!known) {
                devices_.push_back({LeRead32(d, 4), ip, NameOf(d.subspan(12, NameBytes))});
                last = Clock::now();
            }
        } else if (d.size() == AddressListBytes && LeRead32(d, 0) == Marker) {
            ++sequence;
            // Twenty addresses of four bytes follow the marker, so the name starts at 84 and the
            // datagram is 164 bytes long.
            const std::string name = NameOf(d.subspan(4 + 4 * MaxDevices, NameBytes));
            for (std::size_t i = 0; i < static_cast<std::size_t>(MaxDevices); ++i) {
                const std::uint32_t ip = ReadNetworkOrder(d, 4 + 4 * i);
                if (ip == 0)
                    break;
                if (std::find(own.begin(), own.end(), ip) != own.end() ||
                    std::find(asked_.begin(), asked_.end(), ip) != asked_.end() ||
                    asked_.size() >= static_cast<std::size_t>(MaxAddressesAsked))
                    continue;
                asked_.push_back(ip);
                const std::vector<std::uint8_t> directed = Record(sequence, ip, name);
                // The datagram goes to the same destination as the first query; the address inside
                // the record says which device is meant.
                net::SendTo(sender, directed.data(), static_cast<int>(directed.size()), to);
            }
            // A list renews the time even when it brought no new address; totalMs still bounds the
            // search.
            last = Clock::now();
        }
        // The pause holds the loop to about 100 datagrams a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return finish();
}

} // namespace vantu
