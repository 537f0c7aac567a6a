#pragma once
// Devices on the loopback address for the device search tests.

#include "platform/net/Socket.h"
#include "platform/net/SocketSet.h"
#include "platform/testing/Wait.h"
#include "vantu/DeviceFinder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantu::test {

namespace net = platform::net;

// The timing of a search of these devices. A search ends a quiet time after
// its last news, so the quiet time bounds how long the answers may take on a
// loaded machine (and how long every search that ends on it lasts); one that
// fills the list ends at once.
inline DeviceFinder::Timing LoopbackSearchTiming()
{
    return {3000, 50, static_cast<int>(platform::testing::kEventBound.count())};
}

// A device on the loopback address: it listens on the search port, answers
// each datagram with what the test's script gives back (sent to the port
// above), and keeps the directed queries it was sent.
class FakeDevices {
public:
    using Script = std::function<std::vector<std::vector<std::uint8_t>>(const std::vector<std::uint8_t>&)>;

    explicit FakeDevices(Script script) : script_(std::move(script))
    {
        // A search port whose port above is free too.
        for (int attempt = 0; attempt < 50 && port_ == 0; ++attempt) {
            net::SocketHandle s = net::OpenUdp();
            net::Address bound;
            if (net::Bind(s, {net::LoopbackIp, 0}) == 0 && net::GetLocalAddress(s, &bound) == 0 && bound.port < 65000) {
                net::SocketHandle above = net::OpenUdp();
                if (net::Bind(above, {0, static_cast<std::uint16_t>(bound.port + 1)}) == 0) {
                    port_ = bound.port;
                    socket_ = s;
                    net::Close(above);
                    break;
                }
                net::Close(above);
            }
            net::Close(s);
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~FakeDevices()
    {
        stop_ = true;
        thread_.join();
        if (socket_ != net::InvalidSocket)
            net::Close(socket_);
    }
    int Port() const { return port_; }
    std::vector<std::vector<std::uint8_t>> Received()
    {
        std::lock_guard hold(lock_);
        return received_;
    }
    std::atomic<bool> flood{false};
    std::vector<std::uint8_t> floodDatagram;

private:
    void Run()
    {
        const net::Address reply{net::LoopbackIp, static_cast<std::uint16_t>(port_ + 1)};
        std::uint8_t buffer[2000];
        while (!stop_ && socket_ != net::InvalidSocket) {
            if (flood)
                net::SendTo(socket_, floodDatagram.data(), static_cast<int>(floodDatagram.size()), reply);
            net::SocketSet readable;
            readable.Add(socket_);
            if (net::Select(&readable, nullptr, nullptr, flood ? 0 : 20000) <= 0)
                continue;
            net::Address from;
            const int n = net::ReceiveFrom(socket_, buffer, sizeof buffer, &from);
            if (n <= 0)
                continue;
            const std::vector<std::uint8_t> d(buffer, buffer + n);
            {
                std::lock_guard hold(lock_);
                if (received_.size() < 1000)
                    received_.push_back(d);
            }
            for (const auto& answer : script_(d))
                net::SendTo(socket_, answer.data(), static_cast<int>(answer.size()), reply);
        }
    }

    Script script_;
    int port_ = 0;
    net::SocketHandle socket_ = net::InvalidSocket;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::vector<std::uint8_t>> received_;
    std::thread thread_;
};

} // namespace vantu::test
