/*
 * Measures throughput over TCP links and with UDP broadcasts. For TCP, the socket layer calls
 * LoadTestMessageHandler, which hands out one shared block for sending and receiving and adds
 * whole blocks to the totals in LoadTest. The sign of a link id tells server links from client
 * links and leads to the slot. StatisticsStep, called repeatedly, turns the totals into a line of
 * text and closes the measuring window. UdpLoadTest adds to UDP totals in the same LoadTest from
 * its own thread, so the LoadTest must outlive it.
 */
#include "utilities/LoadTest.h"

#include "core/LinkEndpoint.h"
#include "core/SettingsSection.h"
#include "core/SocketIO.h"
#include "core/SocketIOManager.h"
#include "platform/clock/Clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace utilities {

namespace {

// A window is closed by the first statistics step after 15 s. With steps 2 s apart that happens at
// about 16 s; a window found only at 18 s or later is dropped without touching the extremes, since
// the steps were held up.
constexpr std::int64_t kResetWindowMs = 15000;
constexpr std::int64_t kResetWindowEndMs = 18000;

// The profile's integer reader: a missing key gives the default, a text that
// does not start with a number gives 0.
int ReadProfileInt(nerivade::SettingsSection& section, const char* key, int defaultValue)
{
    // The text is read first, with a marker as its default, because the integer read alone could
    // not tell a missing key from a value that is not a number.
    const std::string text = nerivade::SettingsReadString(section, key, nerivade::kSettingsMissingKey);
    if (text == nerivade::kSettingsMissingKey) return defaultValue;
    return nerivade::SettingsReadInt(section, key, 0);
}

std::string ReadAddress(nerivade::SettingsSection& section, const char* key, const char* defaultValue)
{
    std::string text = nerivade::SettingsReadString(section, key, defaultValue);
    if (text.size() > 99) text.resize(99);
    return text;
}

// Both mappings give slots from 0: link 1 and link -1 are slot 0, link 8 and link -8 are slot 7.
// The listener's id 0 gives -1 in either, which ValidSlot refuses.
int ServerSlotOf(int linkId) { return linkId - 1; }
int ClientSlotOf(int linkId) { return -linkId - 1; }
bool ValidSlot(int slot) { return slot >= 0 && slot < kLoadSlots; }
// A port from the settings file or an edit: the ports every link takes.
bool ValidPort(int port) { return nerivade::LinkEndpoint::IsLinkPort(port); }

}  // namespace

// A size out of range is replaced, not clamped: 65508 gives 500, not 65507. A size of 0 is kept.
int CheckedBroadcastMessageSize(int bytes)
{
    return bytes >= 0 && bytes <= LoadTestSettings::MaxBroadcastMessageSize
               ? bytes
               : LoadTestSettings::DefaultBroadcastMessageSize;
}

LoadTestSettings ReadLoadTestSettings(const std::string& file)
{
    nerivade::SettingsSection section;
    nerivade::SettingsOpenSectionInFile(section, "Main", file.c_str());
    // The struct's initialisers supply the numeric defaults: each field is passed as its own
    // default before it is overwritten.
    LoadTestSettings s;
    s.broadcastMessageSize =
        CheckedBroadcastMessageSize(ReadProfileInt(section, "BroadcastMessageSize", s.broadcastMessageSize));
    s.transmitBufferSize = ReadProfileInt(section, "XmitBufSize", s.transmitBufferSize);
    s.receiveBufferSize = ReadProfileInt(section, "RecvBufSize", s.receiveBufferSize);
    s.serverPort = ReadProfileInt(section, "SocketServer", s.serverPort);
    s.clientPort = ReadProfileInt(section, "SocketClient", s.clientPort);
    s.serverAddress = ReadAddress(section, "Server", "0.0.0.0");
    s.clientAddress = ReadAddress(section, "Client", "127.0.0.1");
    s.autoReset = ReadProfileInt(section, "AutoReset", s.autoReset);
    return s;
}

void WriteLoadTestSettings(const std::string& file, const LoadTestSettings& s)
{
    nerivade::SettingsSection section;
    nerivade::SettingsOpenSectionInFile(section, "Main", file.c_str());
    nerivade::SettingsWriteInt(section, "BroadcastMessageSize", s.broadcastMessageSize);
    nerivade::SettingsWriteInt(section, "XmitBufSize", s.transmitBufferSize);
    nerivade::SettingsWriteInt(section, "RecvBufSize", s.receiveBufferSize);
    nerivade::SettingsWriteString(section, "Server", s.serverAddress);
    nerivade::SettingsWriteString(section, "Client", s.clientAddress);
    nerivade::SettingsWriteInt(section, "SocketServer", s.serverPort);
    nerivade::SettingsWriteInt(section, "SocketClient", s.clientPort);
    nerivade::SettingsWriteInt(section, "AutoReset", s.autoReset);
}

// ---- handler ----

int LoadTestMessageHandler::GetHeaderSize(int) { return kLoadBlockBytes; }

// The whole block is declared as header, so a message is complete once kLoadBlockBytes have
// arrived and there is no length to parse.
std::int64_t LoadTestMessageHandler::GetPayloadSize(std::span<const std::uint8_t>, int) { return 0; }

std::span<std::uint8_t> LoadTestMessageHandler::GetReceiveBuffer(std::int64_t totalBytes, bool& error, int)
{
    error = false;
    // The block has a fixed size, so a larger request is refused rather than written past its end.
    if (totalBytes > kLoadBlockBytes) {
        error = true;
        return {};
    }
    return std::span<std::uint8_t>(test_.block_.data(), static_cast<std::size_t>(totalBytes));
}

void LoadTestMessageHandler::OnMessageReceived(int) { test_.tcpReceived_ += kLoadBlockBytes; }

std::span<const std::uint8_t> LoadTestMessageHandler::GetNextMessage(int linkId)
{
    // The same block is offered on each call while the switch for that side is on, which keeps the
    // stream going. An empty span means nothing to send, so switching off takes effect at the next
    // block boundary.
    if ((linkId < 0 && test_.clientSends_) || (linkId > 0 && test_.serverSends_))
        return std::span<const std::uint8_t>(test_.block_.data(), test_.block_.size());
    return {};
}

void LoadTestMessageHandler::OnMessageSent(int) { test_.tcpSent_ += kLoadBlockBytes; }

int LoadTestMessageHandler::OnAccepted(nerivade::SocketIO* connection, int)
{
    const int slot = test_.serverRing_;
    // Slots are reused in a ring: the ninth accepted connection lands in slot 0 again, and a
    // connection still held there is closed first.
    if (nerivade::SocketIO* old = test_.serverSlots_[slot]) old->Close();
    test_.serverSlots_[slot] = connection;
    // The later callbacks find the slot from the link id alone, so it must match the slot the
    // connection was stored in.
    connection->SetLinkId(slot + 1);
    connection->AttachHandler(this);
    test_.serverConnected_[slot] = true;
    test_.serverRing_ = (slot + 1) % kLoadSlots;
    ++test_.acceptedTotal_;
    return 1;
}

void LoadTestMessageHandler::OnDisconnected(int linkId)
{
    SocketMessageHandler::OnDisconnected(linkId);
    if (linkId > 0 && ValidSlot(ServerSlotOf(linkId))) {
        const int slot = ServerSlotOf(linkId);
        // A server connection is closed and its slot emptied, since the far side comes back as a
        // newly accepted connection.
        if (nerivade::SocketIO* c = test_.serverSlots_[slot]) c->Close();
        test_.serverSlots_[slot] = nullptr;
        test_.serverConnected_[slot] = false;
    } else if (linkId < 0 && ValidSlot(ClientSlotOf(linkId))) {
        // The client stays and reconnects by itself.
        test_.clientConnected_[ClientSlotOf(linkId)] = false;
    }
}

void LoadTestMessageHandler::OnConnected(int) {}

void LoadTestMessageHandler::OnLinkUp(int linkId)
{
    SocketMessageHandler::OnLinkUp(linkId);
    // Only client links raise their flag here; for server links OnAccepted has already done it.
    if (linkId < 0 && ValidSlot(ClientSlotOf(linkId))) test_.clientConnected_[ClientSlotOf(linkId)] = true;
}

void LoadTestMessageHandler::OnIdle(int) {}

// ---- the test ----

LoadTest::LoadTest() : statisticsStart_(platform::clock::TickCount()) {}

bool LoadTest::CreateServer(const std::string& host, int port, int transmitSize, int receiveSize)
{
    Mode none = ModeNone;
    // The exchange succeeds only from ModeNone, so a second call, or one after CreateClient,
    // returns false. The mode stays ModeServer even when a later step fails.
    if (!mode_.compare_exchange_strong(none, ModeServer)) return false;
    if (!ValidPort(port)) return false;
    manager_.StartThread();
    listener_ = manager_.OpenServer(host, port, transmitSize, receiveSize, &handler_, 0);
    return listener_ != nullptr;
}

bool LoadTest::CreateClient(const std::string& host, int port, int transmitSize, int receiveSize)
{
    // Unlike the server, a client instance may call this repeatedly, adding one connection each
    // time. Only server mode shuts it out.
    Mode mode = mode_.load();
    if (mode == ModeServer) return false;
    mode_ = ModeClient;
    if (!ValidPort(port)) return false;
    manager_.StartThread();
    const int slot = clientIndex_;
    // After eight calls the ring is back at the first slot. The old client is released and its
    // flag and count are taken back before the new one uses the same link id.
    if (nerivade::SocketIO* old = clientSlots_[slot]) {
        manager_.Release(old);
        clientSlots_[slot] = nullptr;
        clientConnected_[slot] = false;
        --clientCount_;
    }
    nerivade::SocketIO* c =
        manager_.OpenClient(host, port, transmitSize, receiveSize, &handler_, kClientReconnectMs, -(slot + 1));
    clientSlots_[slot] = c;
    if (c) ++clientCount_;
    // The ring moves on even when the open failed, leaving that slot empty until its next turn.
    clientIndex_ = (slot + 1) % kLoadSlots;
    return c != nullptr;
}

int LoadTest::ConnectedServers() const
{
    int n = 0;
    // The flags are counted, not the slot pointers, because the flags are atomic and may be read
    // from another thread.
    for (const auto& f : serverConnected_) n += f.load() ? 1 : 0;
    return n;
}

int LoadTest::ConnectedClients() const
{
    int n = 0;
    for (const auto& f : clientConnected_) n += f.load() ? 1 : 0;
    return n;
}

void LoadTest::Clear()
{
    transmitMin_ = transmitMax_ = receiveMin_ = receiveMax_ = 0;
    // Subtracting the value just read keeps what arrives in between: if 500000 is read and a block
    // is added before the subtraction, 100000 remains. Storing 0 would lose that block. The UDP
    // totals are left alone.
    tcpSent_ -= tcpSent_.load();
    tcpReceived_ -= tcpReceived_.load();
    statisticsStart_ = platform::clock::TickCount();
}

std::string LoadTest::StatisticsStep(bool autoReset)
{
    const std::uint32_t now = platform::clock::TickCount();
    // The unsigned difference survives a wrap of the 32-bit tick count: a start 1000 ticks before
    // the wrap and a now of 1000 give 2000. The signed cast makes a start later than now negative.
    const std::int64_t elapsed = static_cast<std::int32_t>(now - statisticsStart_.load());
    // The flags are read once and kept, so the totals shown below are the same ones that are
    // reduced at the end even if a flag changes meanwhile.
    const bool udpWriting = udpWrite.load();
    const bool udpReading = udpRead.load();
    const std::int64_t sent = udpWriting ? udpSent.load() : tcpSent_.load();
    const std::int64_t received = udpReading ? udpReceived.load() : tcpReceived_.load();
    double transmitRate = 0;
    double receiveRate = 0;
    if (elapsed > 0) {
        // Bytes per millisecond times 0.001 are megabytes per second: 200000000 bytes in 2000 ms
        // are 100000 per ms, or 100 MB/s. Without elapsed time both rates stay 0.
        transmitRate = static_cast<double>(sent) / static_cast<double>(elapsed) * 0.001;
        receiveRate = static_cast<double>(received) / static_cast<double>(elapsed) * 0.001;
    }

    // The text is built before the window is closed, so the extremes in it come from earlier
    // windows and a window's own rate shows up in them one step later.
    char text[400];
    const Mode mode = mode_.load();
    const int connections = mode == ModeClient ? ConnectedClients() : ConnectedServers();
    if (mode == ModeNone) {
        std::snprintf(text, sizeof text, "Press CREATE CLIENT or CREATE SERVER to connect");
    } else if (mode == ModeClient && connections == 0) {
        std::snprintf(text, sizeof text, "NO CONNECTION: Start a Server Instance of portStorm");
    } else if (mode == ModeServer && connections == 0) {
        std::snprintf(text, sizeof text, "NO CONNECTION: Start a Client Instance of portStorm");
    } else {
        std::snprintf(text, sizeof text,
                      "Connections %d Xmit( %lld MB %8.3f MB/s:%8.3f %8.3f) Recv (%lld MB %8.3f MB/s:%8.3f %8.3f)",
                      connections, static_cast<long long>(sent / 1000000), transmitRate,
                      static_cast<double>(transmitMin_), static_cast<double>(transmitMax_),
                      static_cast<long long>(received / 1000000), receiveRate, static_cast<double>(receiveMin_),
                      static_cast<double>(receiveMax_));
    }

    // Without automatic reset only the extremes are cleared. The totals and the start time run on,
    // so the rate is the average since the window last started.
    if (!autoReset) {
        transmitMin_ = transmitMax_ = receiveMin_ = receiveMax_ = 0;
    } else if (elapsed < 0 || elapsed > kResetWindowMs) {
        if (elapsed > kResetWindowMs && elapsed < kResetWindowEndMs) {
            auto widen = [](float rate, float& low, float& high) {
                // Both extremes at 0 mean nothing was measured yet, so the first rate sets both;
                // otherwise the minimum would stay at 0. Rates of 90 and then 110 give 90 and 110.
                if (low == 0 && high == 0) {
                    low = high = rate;
                } else {
                    if (rate < low) low = rate;
                    if (rate > high) high = rate;
                }
            };
            widen(static_cast<float>(static_cast<double>(sent) * 0.001 / static_cast<double>(elapsed)), transmitMin_,
                  transmitMax_);
            widen(static_cast<float>(static_cast<double>(received) * 0.001 / static_cast<double>(elapsed)),
                  receiveMin_, receiveMax_);
        }
        // Take away what this window counted; what came since stays.
        std::atomic<std::int64_t>& sentShown = udpWriting ? udpSent : tcpSent_;
        // The totals not on show are emptied as well, so a later switch between TCP and UDP does
        // not count their old bytes into a new window.
        std::atomic<std::int64_t>& sentOther = udpWriting ? tcpSent_ : udpSent;
        std::atomic<std::int64_t>& receivedShown = udpReading ? udpReceived : tcpReceived_;
        std::atomic<std::int64_t>& receivedOther = udpReading ? tcpReceived_ : udpReceived;
        sentShown -= sent;
        sentOther -= sentOther.load();
        receivedShown -= received;
        receivedOther -= receivedOther.load();
        // The next window starts at the tick read at the top, not at a fresh one, so the time
        // spent in this step is not lost.
        statisticsStart_ = now;
    }

    std::string line = text;
    if (udpReading) {
        // The address is in host order, so its highest byte is printed first. The count after it
        // is the last read's result, which is negative after a failed read.
        const std::uint32_t a = udpLastSender.load();
        char tail[64];
        std::snprintf(tail, sizeof tail, " %u.%u.%u.%u %d", (a >> 24) & 255u, (a >> 16) & 255u, (a >> 8) & 255u,
                      a & 255u, udpLastCount.load());
        line += tail;
    }
    return line;
}

// ---- UDP ----

UdpLoadTest::~UdpLoadTest()
{
    // The flag must be set before the join, or the worker would never leave its loop. The join
    // comes before the members go, because the worker uses the socket and the flag.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void UdpLoadTest::Start(const std::string& host, int port, int receiveSize, int transmitSize, int destinationPort)
{
    // The worker is joined only in the destructor, so it stays joinable and later calls return
    // here, even with other arguments.
    if (worker_.joinable()) return;
    totals_.udpSent -= totals_.udpSent.load();
    totals_.udpReceived -= totals_.udpReceived.load();
    socket_ = std::make_unique<nerivade::ESocket>();
    socket_->SetHandlerType(nerivade::ESocket::UdpBroadcast);
    socket_->SetPort(port);
    socket_->SetReceiveBufferSize(receiveSize);
    socket_->SetTransmitBufferSize(transmitSize);
    socket_->SetHostName(host);
    socket_->SetSettingsSource(1);
    socket_->SetDestinationPort(destinationPort);
    // The socket is set up completely before the thread starts, so the worker finds it ready and
    // needs no lock. The socket holds the address of the stop flag, which therefore has to outlive
    // it.
    socket_->SetStopFlag(&stop_);
    socket_->Open();
    worker_ = std::thread([this] { Run(); });
}

void UdpLoadTest::Run()
{
    std::vector<std::uint8_t> message;
    auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    while (!stop_) {
        // The size is fetched on each pass, so SetMessageSize takes effect while the worker runs.
        // The buffer is resized and refilled with the repeating 0 to 255 pattern only when the
        // size differs.
        const int size = std::max(0, messageSize_.load());
        if (static_cast<int>(message.size()) != size) {
            message.resize(static_cast<std::size_t>(size));
            for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i % 256);
        }
        // Reading wins when both switches are on; nothing is written then.
        if (totals_.udpRead) {
            // Polled, so the worker sees its stop flag; an empty poll waits a little.
            const int n = socket_->Read(message.data(), size, nerivade::ESocket::ReadPoll);
            // The negative result is kept for the statistics line, and the pause stops a failing
            // socket from spinning the thread.
            if (n < 0) {
                totals_.udpLastCount = n;
                pause(100);
            } else if (n == 0) {
                pause(10);
            } else {
                // Sender and size first: whoever sees the total grow sees who sent it.
                const platform::net::Address from = socket_->GetLastSender();
                totals_.udpLastSender = from.ip;
                totals_.udpLastCount = n;
                totals_.udpReceived += n;
            }
        } else if (totals_.udpWrite) {
            const int n = socket_->Write(message.data(), size, 1000);
            if (n < 0) {
                pause(100);
            } else {
                totals_.udpSent += n;
                // About one datagram is sent per second. The second is split into ten pauses so
                // that the destructor's join does not wait for all of it.
                for (int i = 0; i < 10 && !stop_; ++i) pause(100);
            }
        } else {
            pause(100);
        }
    }
}

}  // namespace utilities
