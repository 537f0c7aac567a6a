#pragma once
// Fixtures of the topside link tests: a program stand-in with real hubs and
// settings, loopback clients that speak the sonar message protocol, and an
// observer that keeps what reaches a hub.

#include "core/ESocket.h"
#include "core/LittleEndian.h"
#include "core/MessageObserver.h"
#include "core/MessageProcessor.h"
#include "core/NetworkSettings.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarMessageIO.h"
#include "core/SubsystemSettings.h"
#include "display/GeneralSettings.h"
#include "platform/net/Socket.h"
#include "platform/testing/TestPorts.h"
#include "recording/TopsideHost.h"
#include "platform/testing/Wait.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nerivade::topsidetest {

using Bytes = std::vector<std::uint8_t>;

using platform::testing::WaitFor;

inline int UnusedPort()
{
    return platform::testing::UnusedPorts(1).front();
}

// A whole message: header fields as given, payload as given.
inline Bytes Message(std::uint16_t type, std::uint8_t commandType, Bytes payload = {}, std::uint8_t subsystem = 0,
                     std::uint8_t channel = 0, std::uint8_t clientLink = 0, std::uint8_t sequence = 0)
{
    SonarMessageHeader h = SonarMessageHeader::Make(type, commandType, subsystem, channel,
                                                    static_cast<std::uint32_t>(payload.size()));
    h.clientLink = clientLink;
    h.sequence = sequence;
    Bytes out(SonarMessageHeader::Size);
    h.Write(out);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes Words(std::initializer_list<std::int32_t> words)
{
    Bytes out(4 * words.size());
    std::size_t i = 0;
    for (std::int32_t w : words)
        LeWriteI32(out, 4 * i++, w);
    return out;
}

inline SonarMessageHeader HeaderOf(const Bytes& m)
{
    SonarMessageHeader h;
    h.Read(m);
    return h;
}

inline std::int32_t WordOf(const Bytes& m, std::size_t i)
{
    return m.size() >= 16 + 4 * (i + 1) ? LeReadI32(m, 16 + 4 * i) : -999999;
}

inline SonarMessage* Block(const Bytes& m)
{
    SonarMessageHeader h;
    h.Read(m);
    return SonarMessageCreate(h, std::span<const std::uint8_t>(m).subspan(16));
}

// A loopback client of one link, or (TcpServer) a stand-in server of one.
class Client {
public:
    explicit Client(int port, int handlerType = ESocket::TcpClient)
    {
        socket_.SetSettingsSource(1);
        socket_.SetHostName("127.0.0.1");
        socket_.SetPort(port);
        socket_.SetHandlerType(handlerType);
    }
    ESocket& Socket() { return socket_; }

    bool Connect()
    {
        // Only to this test's own server: the port was free when it was
        // chosen, but until our server listens on it, a server of another
        // test process may hold it.
        if (socket_.GetHandlerType() != ESocket::TcpServer && !platform::testing::WaitUntilListensHere(socket_.GetPort()))
            return false;
        // A connect still in progress counts only once the server took it.
        return WaitFor([&] {
            socket_.Open();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (socket_.IsOpen() && socket_.CheckLink() == 0 && socket_.IsWritable())
                return true;
            socket_.Close(false);
            return false;
        });
    }
    // A stand-in server listens once it holds its port (another test
    // process's server may hold it for a while), before the link under test
    // connects.
    bool Listen()
    {
        return WaitFor([&] {
            socket_.Open();
            return platform::testing::ListensHere(socket_.GetPort());
        }, std::chrono::seconds(60));
    }
    bool Send(const Bytes& m) { return socket_.Write(m.data(), static_cast<int>(m.size()), 2000) == static_cast<int>(m.size()); }
    // The next message within the time-out; empty when none came. The links
    // answer at once, but a loaded machine running the sanitizer build can
    // hold a reply back for seconds: a short time-out is only for a look that
    // nothing comes.
    Bytes Receive(std::chrono::milliseconds timeout = platform::testing::kEventBound)
    {
        Bytes buffer(1 << 20);
        int n = 0;
        WaitFor([&] { return (n = getSonarMessage(&socket_, buffer.data(), static_cast<int>(buffer.size()))) != 0; },
                timeout);
        if (n <= 0)
            return {};
        buffer.resize(static_cast<std::size_t>(n));
        return buffer;
    }
    // The next message of a type, skipping others.
    Bytes ReceiveType(std::uint16_t type, std::chrono::milliseconds timeout = platform::testing::kEventBound)
    {
        for (int i = 0; i < 50; ++i) {
            Bytes m = Receive(timeout);
            if (m.empty() || HeaderOf(m).messageType == type)
                return m;
        }
        return {};
    }
    // Sends the command and waits for the first answer.
    Bytes Ask(const Bytes& m, std::chrono::milliseconds timeout = platform::testing::kEventBound)
    {
        Send(m);
        return Receive(timeout);
    }
    void Close() { socket_.Close(true); }

private:
    ESocket socket_;
};

// Keeps every message that reaches a hub.
class HubRecorder : public MessageObserver {
public:
    void OnMessage(SonarMessage* message, int source, int) override
    {
        if (!message)
            return;
        auto b = SonarMessageBytes(message);
        std::lock_guard<std::mutex> lock(lock_);
        messages_.emplace_back(b.begin(), b.end());
        sources_.push_back(source);
    }
    std::vector<Bytes> Messages()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return messages_;
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return messages_.size();
    }
    std::vector<int> Sources()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return sources_;
    }

private:
    std::mutex lock_;
    std::vector<Bytes> messages_;
    std::vector<int> sources_;
};

// The program around the links: real hubs, real general settings, a link
// table on free loopback ports and a store of the three live sonar slots.
class FakeHost : public TopsideHost {
public:
    explicit FakeHost(int systemType) : systemType_(systemType)
    {
        // The interface links (client links 2 to 4) take their entry's port
        // and the two after it in steps of two: their six ports follow one
        // another, and all of them must be free, or a link of another test
        // process's server may answer on one.
        constexpr int InterfacePorts = 6;
        const std::vector<int> ports =
            platform::testing::UnusedPorts(InterfacePorts + static_cast<int>(table_.endpoints.size()), InterfacePorts);
        for (std::size_t i = 0; i < table_.endpoints.size(); ++i) {
            table_.endpoints[i].hostName = "127.0.0.1";
            table_.endpoints[i].port = ports[InterfacePorts + i];
        }
        table_[NetworkSettings::OMBUTopsideCommand].port = ports[0];
        table_[NetworkSettings::OMBUTopsideData].port = ports[1];
        for (int i = 0; i < 3; ++i) {
            slots_[i].SonarOn = 0;
            slots_[i].PulseMode = 0;
            slots_[i].PingRate = 50;
            slots_[i].RemoteFileName = "start";
        }
        commandHub_.Start(1000);
        dataHub_.Start(1000);
    }
    ~FakeHost() override
    {
        commandHub_.Stop();
        dataHub_.Stop();
    }

    int SystemType() const override { return systemType_; }
    NetworkSettings LinkTable() const override { return table_; }
    GeneralSettings& General() override { return general_; }
    MessageProcessor* CommandHub() override { return &commandHub_; }
    MessageProcessor* DataHub() override { return &dataHub_; }
    int SonarCommandLinkCounter() const override { return sonarCounter.load(); }
    bool GetSonarSettings(int slot, SubsystemSettings& out) override
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (slot < 0 || slot > 2)
            return false;
        out = slots_[slot];
        return true;
    }
    void SetSonarSettings(int slot, const SubsystemSettings& s) override
    {
        std::lock_guard<std::mutex> lock(lock_);
        slots_[slot] = s;
    }
    void UpdateSonar() override { ++updates; }
    void SetTransmitBits(int bits, bool on) override
    {
        if (on)
            transmit |= bits;
        else
            transmit &= ~bits;
    }
    TopsideBathyOutput BathyOutput() const override { return bathy; }

    SubsystemSettings Slot(int slot)
    {
        SubsystemSettings s;
        GetSonarSettings(slot, s);
        return s;
    }
    int Port(NetworkSettings::Link link) const { return table_[link].port; }
    // The link table the links are opened from (change it before they start).
    NetworkSettings& Table() { return table_; }

    std::atomic<int> updates{0};
    std::atomic<int> transmit{0};
    std::atomic<int> sonarCounter{0};
    TopsideBathyOutput bathy;

private:
    int systemType_;
    NetworkSettings table_;
    GeneralSettings general_;
    MessageProcessor commandHub_;
    MessageProcessor dataHub_;
    std::mutex lock_;
    std::array<SubsystemSettings, 3> slots_;
};

} // namespace nerivade::topsidetest
