#pragma once
// portStorm's logic: a steady stream of 100000-byte blocks over TCP between a
// server instance and a client instance, carried by the core's socket layer
// (a SocketIOManager of its own, SocketIO) through LoadTestMessageHandler, with the
// throughput shown every two seconds; and a UDP broadcast test on an ESocket
// in a worker thread.
//
// Link ids: the listener has 0, connections the server accepted 1 to 8 (its
// slot + 1), clients -1 to -8 (minus slot + 1). Totals are 64-bit atomics;
// a reset takes away what it counted, so no addition of another thread is
// lost between reading and zeroing.

#include "core/ESocket.h"
#include "core/SocketIOManager.h"
#include "core/SocketMessageHandler.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace utilities {

inline constexpr int kLoadBlockBytes = 100000;
inline constexpr int kLoadSlots = 8;
inline constexpr int kClientReconnectMs = 5000;
inline constexpr int kStatisticsPeriodMs = 2000;
inline constexpr const char* kLoadTestSettingsFile = "./portStorm.ini";

struct LoadTestSettings {
    // The largest datagram payload IPv4 carries; a larger (or negative)
    // broadcast size would only take memory and fail every send.
    static constexpr int MaxBroadcastMessageSize = 65507;
    static constexpr int DefaultBroadcastMessageSize = 500;
    int broadcastMessageSize = DefaultBroadcastMessageSize;
    int transmitBufferSize = 200000;
    int receiveBufferSize = 200000;
    int serverPort = 1890;
    int clientPort = 1890;
    std::string serverAddress = "0.0.0.0";
    std::string clientAddress = "127.0.0.1";
    int autoReset = 1;
};

// A broadcast size the load test can send: out of 0 … MaxBroadcastMessageSize
// gives the default.
int CheckedBroadcastMessageSize(int bytes);

// Section "Main". Missing keys give the defaults above; numbers are read as
// the profile's integer reader reads them; addresses are cut to 99 characters;
// the broadcast size is checked (the socket layer bounds the buffer sizes and
// refuses a port out of 500 … 65000, the ports of every link, at use).
LoadTestSettings ReadLoadTestSettings(const std::string& file);
// Under the same names as read, so a saved value is read back at the next start.
void WriteLoadTestSettings(const std::string& file, const LoadTestSettings& settings);

class LoadTest;

class LoadTestMessageHandler : public nerivade::SocketMessageHandler {
public:
    explicit LoadTestMessageHandler(LoadTest& test) : test_(test) {}

    int GetHeaderSize(int linkId) override;
    std::int64_t GetPayloadSize(std::span<const std::uint8_t> header, int linkId) override;
    std::span<std::uint8_t> GetReceiveBuffer(std::int64_t totalBytes, bool& error, int linkId) override;
    void OnMessageReceived(int linkId) override;
    std::span<const std::uint8_t> GetNextMessage(int linkId) override;
    void OnMessageSent(int linkId) override;
    // The socket layer's accept hook, under the load test's name.
    int OnAccept(nerivade::SocketIO* connection, int linkId) override { return OnAccepted(connection, linkId); }
    int OnAccepted(nerivade::SocketIO* connection, int linkId);
    void OnDisconnected(int linkId) override;
    // Only a keep-alive would call it; the load test runs without.
    void OnConnected(int linkId);
    void OnLinkUp(int linkId) override;
    void OnIdle(int linkId) override;

private:
    LoadTest& test_;
};

class LoadTest {
public:
    enum Mode { ModeNone = 0, ModeClient = 1, ModeServer = 2 };

    LoadTest();
    ~LoadTest() = default;
    LoadTest(const LoadTest&) = delete;
    LoadTest& operator=(const LoadTest&) = delete;

    // Each opens once per run (false after the first, for a port outside
    // 500..65000, and when the listener cannot be opened or the connect
    // cannot start).
    bool CreateServer(const std::string& host, int port, int transmitSize, int receiveSize);
    // A client connection into the next of the eight client slots; a
    // connection already there is closed first.
    bool CreateClient(const std::string& host, int port, int transmitSize, int receiveSize);

    void SetClientSends(bool on) { clientSends_ = on; }
    void SetServerSends(bool on) { serverSends_ = on; }
    // Clear: the rate extremes and the TCP totals to 0, the window restarts now.
    void Clear();
    // The statistics timer: the text to show (see the statistics line), with
    // the reset-every-15-seconds window when autoReset is on.
    std::string StatisticsStep(bool autoReset);

    Mode GetMode() const { return mode_.load(); }
    std::int64_t TcpBytesSent() const { return tcpSent_.load(); }
    std::int64_t TcpBytesReceived() const { return tcpReceived_.load(); }
    int ConnectedServers() const;
    int ConnectedClients() const;
    int AcceptedTotal() const { return acceptedTotal_.load(); }
    LoadTestMessageHandler& Handler() { return handler_; }

    // The UDP test's totals, added by its worker.
    std::atomic<std::int64_t> udpSent{0};
    std::atomic<std::int64_t> udpReceived{0};
    std::atomic<bool> udpRead{false};
    std::atomic<bool> udpWrite{false};
    std::atomic<std::uint32_t> udpLastSender{0};  // host order
    std::atomic<int> udpLastCount{0};

private:
    friend class LoadTestMessageHandler;

    LoadTestMessageHandler handler_{*this};
    std::atomic<Mode> mode_{ModeNone};
    std::atomic<std::uint32_t> statisticsStart_;
    std::atomic<std::int64_t> tcpSent_{0};
    std::atomic<std::int64_t> tcpReceived_{0};
    float transmitMin_ = 0, transmitMax_ = 0, receiveMin_ = 0, receiveMax_ = 0;
    std::atomic<bool> clientSends_{false};
    std::atomic<bool> serverSends_{false};
    std::atomic<int> acceptedTotal_{0};
    // The shared block: received into, sent from; the content is not looked at.
    std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(kLoadBlockBytes, 0);

    // Server slots: written and read on the select thread only; the
    // connected flags are read by the dialog's timer too.
    std::array<nerivade::SocketIO*, kLoadSlots> serverSlots_{};
    std::array<std::atomic<bool>, kLoadSlots> serverConnected_{};
    int serverRing_ = 0;
    // Client slots: the connections belong to the dialog thread; the flags
    // are set and cleared by the select thread.
    nerivade::SocketIO* listener_ = nullptr;
    std::array<nerivade::SocketIO*, kLoadSlots> clientSlots_{};
    std::array<std::atomic<bool>, kLoadSlots> clientConnected_{};
    int clientIndex_ = 0;
    int clientCount_ = 0;

    // The program's socket layer, last: it goes first, stopping its thread
    // and deleting its connections while the handler and the block still exist.
    nerivade::SocketIOManager manager_;
};

// The hidden UDP broadcast test: an ESocket of handler type 4 on the client
// port towards the remote address, read or written by a worker thread until
// the object goes.
class UdpLoadTest {
public:
    explicit UdpLoadTest(LoadTest& totals) : totals_(totals) {}
    ~UdpLoadTest();
    UdpLoadTest(const UdpLoadTest&) = delete;
    UdpLoadTest& operator=(const UdpLoadTest&) = delete;

    // Only the first call creates the endpoint and the worker. Datagrams go
    // to the same port on the host unless another destination port is given
    // (two instances on one computer cannot both bind one port).
    void Start(const std::string& host, int port, int receiveSize, int transmitSize, int destinationPort = 0);
    void SetMessageSize(int bytes) { messageSize_ = CheckedBroadcastMessageSize(bytes); }
    bool Started() const { return worker_.joinable(); }

private:
    void Run();

    LoadTest& totals_;
    std::unique_ptr<nerivade::ESocket> socket_;
    std::atomic<int> messageSize_{500};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace utilities
