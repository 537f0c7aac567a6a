#pragma once
// Test helpers for the printer driver, the print manager and image capture:
// a network printer on two loopback ports that records what arrives (and can
// stop taking data), two loopback ports where nobody answers, and
// parallel-port registers that record every write.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/Socket.h"
#include "platform/net/SocketSet.h"
#include "platform/serial/ParallelPort.h"
#include "platform/testing/Wait.h"

namespace nerivade::test {

using PrintBytes = std::vector<std::uint8_t>;

// Two neighbouring ports of 127.0.0.1 (base and base + 1) that refuse every
// connection: each is bound but never listens, so no other test can take it
// while this lives, and a printer pointed at it finds nobody there.
class RefusingPorts {
public:
    RefusingPorts()
    {
        namespace net = platform::net;
        for (int attempt = 0; attempt < 50 && basePort_ == 0; ++attempt) {
            net::SocketHandle a = Bound(0);
            net::Address local;
            if (a == net::InvalidSocket || net::GetLocalAddress(a, &local) != 0 || local.port > 64000) {
                net::Close(a);
                continue;
            }
            net::SocketHandle b = Bound(static_cast<std::uint16_t>(local.port + 1));
            if (b == net::InvalidSocket) {
                net::Close(a);
                continue;
            }
            held_[0] = a;
            held_[1] = b;
            basePort_ = local.port;
        }
    }
    ~RefusingPorts()
    {
        for (auto s : held_)
            if (s != platform::net::InvalidSocket)
                platform::net::Close(s);
    }
    RefusingPorts(const RefusingPorts&) = delete;
    RefusingPorts& operator=(const RefusingPorts&) = delete;

    int BasePort() const { return basePort_; }

private:
    static platform::net::SocketHandle Bound(std::uint16_t port)
    {
        namespace net = platform::net;
        net::SocketHandle s = net::OpenTcp();
        if (s != net::InvalidSocket && net::Bind(s, net::Address{net::LoopbackIp, port}) != 0) {
            net::Close(s);
            return net::InvalidSocket;
        }
        return s;
    }

    platform::net::SocketHandle held_[2] = {platform::net::InvalidSocket, platform::net::InvalidSocket};
    int basePort_ = 0;
};

// Listens on base and base + 1 of 127.0.0.1; keeps the bytes of each port's
// latest connection. Stalled: takes no more bytes (the sender's buffers fill).
class LoopbackPrinter {
public:
    explicit LoopbackPrinter(int receiveBuffer = 0) : receiveBuffer_(receiveBuffer)
    {
        namespace net = platform::net;
        for (int attempt = 0; attempt < 50 && basePort_ == 0; ++attempt) {
            net::SocketHandle a = Listener(0);
            net::Address local;
            if (a == net::InvalidSocket || net::GetLocalAddress(a, &local) != 0 || local.port > 64000) {
                net::Close(a);
                continue;
            }
            net::SocketHandle b = Listener(static_cast<std::uint16_t>(local.port + 1));
            if (b == net::InvalidSocket) {
                net::Close(a);
                continue;
            }
            listen_[0] = a;
            listen_[1] = b;
            basePort_ = local.port;
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackPrinter()
    {
        stop_ = true;
        thread_.join();
        for (auto s : listen_)
            platform::net::Close(s);
        for (auto s : peer_)
            platform::net::Close(s);
    }

    int BasePort() const { return basePort_; }
    void SetStalled(bool stalled) { stalled_ = stalled; }
    PrintBytes Data() { return Received(0); }
    PrintBytes Control() { return Received(1); }
    int Connections(int which)
    {
        std::lock_guard<std::mutex> g(lock_);
        return connections_[which];
    }
    // Waits (bounded) for at least `bytes` on a port (0 data, 1 control).
    bool WaitFor(int which, std::size_t bytes)
    {
        return platform::testing::WaitFor([&] { return Received(which).size() >= bytes; });
    }

    // Waits (bounded) until `count` connections came on a port.
    bool WaitForConnections(int which, int count)
    {
        return platform::testing::WaitFor([&] { return Connections(which) >= count; });
    }

private:
    platform::net::SocketHandle Listener(std::uint16_t port)
    {
        namespace net = platform::net;
        net::SocketHandle s = net::OpenTcp();
        if (receiveBuffer_ > 0)
            net::SetReceiveBufferSize(s, receiveBuffer_);
        if (net::Bind(s, net::Address{net::LoopbackIp, port}) != 0 || net::Listen(s, 4) != 0) {
            net::Close(s);
            return net::InvalidSocket;
        }
        return s;
    }
    PrintBytes Received(int which)
    {
        std::lock_guard<std::mutex> g(lock_);
        return bytes_[which];
    }
    void Run()
    {
        namespace net = platform::net;
        std::uint8_t buffer[16384];
        while (!stop_) {
            net::SocketSet r;
            for (auto s : listen_)
                if (s != net::InvalidSocket)
                    r.Add(s);
            if (!stalled_)
                for (auto s : peer_)
                    if (s != net::InvalidSocket)
                        r.Add(s);
            if (r.Count() == 0 || net::Select(&r, nullptr, nullptr, 20000) <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if (listen_[i] != net::InvalidSocket && r.Contains(listen_[i])) {
                    net::SocketHandle c = net::Accept(listen_[i], nullptr);
                    if (c != net::InvalidSocket) {
                        std::lock_guard<std::mutex> g(lock_);
                        net::Close(peer_[i]);
                        peer_[i] = c;
                        bytes_[i].clear();
                        ++connections_[i];
                    }
                }
                if (peer_[i] != net::InvalidSocket && r.Contains(peer_[i])) {
                    const int n = net::Receive(peer_[i], buffer, sizeof buffer);
                    std::lock_guard<std::mutex> g(lock_);
                    if (n > 0) {
                        bytes_[i].insert(bytes_[i].end(), buffer, buffer + n);
                    } else {
                        net::Close(peer_[i]);
                        peer_[i] = net::InvalidSocket;
                    }
                }
            }
        }
    }

    int receiveBuffer_;
    int basePort_ = 0;
    platform::net::SocketHandle listen_[2] = {platform::net::InvalidSocket, platform::net::InvalidSocket};
    platform::net::SocketHandle peer_[2] = {platform::net::InvalidSocket, platform::net::InvalidSocket};
    std::mutex lock_;
    PrintBytes bytes_[2];
    int connections_[2] = {0, 0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> stalled_{false};
    std::thread thread_;
};

// Parallel-port registers that record every write and answer a fixed status.
struct RegisterLog {
    std::mutex lock;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    std::atomic<int> status{0x90};  // not busy, selected
    std::atomic<int> opens{0};
    std::atomic<int> lastRead{-1};  // the register last read

    // The bytes written to one register, in order.
    PrintBytes To(std::uint16_t address)
    {
        std::lock_guard<std::mutex> g(lock);
        PrintBytes out;
        for (auto& [a, v] : writes)
            if (a == address)
                out.push_back(v);
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(lock);
        writes.clear();
    }
};

class RecordingRegisters final : public platform::serial::PortRegisters {
public:
    explicit RecordingRegisters(std::shared_ptr<RegisterLog> log) : log_(std::move(log)) {}
    std::uint8_t In(std::uint16_t address) override
    {
        log_->lastRead = address;
        return static_cast<std::uint8_t>(log_->status.load());
    }
    void Out(std::uint16_t address, std::uint8_t value) override
    {
        std::lock_guard<std::mutex> g(log_->lock);
        log_->writes.emplace_back(address, value);
    }

private:
    std::shared_ptr<RegisterLog> log_;
};

// Installs recording registers for the life of the object.
class ScopedRegisters {
public:
    ScopedRegisters() : log(std::make_shared<RegisterLog>())
    {
        auto shared = log;
        platform::serial::InstallPortRegisterFactory([shared](std::uint16_t) {
            ++shared->opens;
            return std::make_unique<RecordingRegisters>(shared);
        });
    }
    ~ScopedRegisters() { platform::serial::InstallPortRegisterFactory(nullptr); }
    std::shared_ptr<RegisterLog> log;
};

} // namespace nerivade::test
