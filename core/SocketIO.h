#pragma once
// One connection of the socket layer (SocketIOManager): a client, a listener
// or a connection a listener accepted. It knows nothing of sonar messages:
// its SocketMessageHandler says how the bytes are framed.
//
// All fields belong to the manager's select thread and its lock; the public
// operations take that lock, so any thread may call them, handlers included.

#include "platform/net/Socket.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nerivade {

class SocketIOManager;
class SocketMessageHandler;

class SocketIO {
public:
    enum Kind { KindListener = 0, KindAccepted = 1, KindClient = 2 };

    static constexpr int DefaultBufferSize = 2048;
    static constexpr int MinBufferSize = 1460;
    static constexpr int MaxBufferSize = 500000;
    static constexpr int LastErrorCapacity = 200;

    ~SocketIO();
    SocketIO(const SocketIO&) = delete;
    SocketIO& operator=(const SocketIO&) = delete;

    // Each time-out of 500 ms or less switches alive checking off.
    void SetAliveTimeouts(int firstMs, int secondMs);
    void SetNoDelay(bool on);
    // Clamped to 1460 … 500,000; applied by the select thread.
    void SetReceiveBufferSize(int size);
    void SetSendBufferSize(int size);

    // Attaches the framing handler (not owned); an accepting handler uses it
    // for the connection OnAccept offers.
    void AttachHandler(SocketMessageHandler* handler);
    // The link identifier the handler's operations get for this connection
    // (an accepting handler numbers the connections it takes).
    void SetLinkId(int linkId);

    // Asks for the connection to go: the select thread closes its socket and
    // deletes it on its next pass (SocketIOManager::Release waits for that).
    void Close();

    int GetKind() const { return kind_; }
    int GetPort() const { return port_; }
    int GetLinkId() const { return linkId_; }
    // The latest diagnostic line ("" when none).
    std::string GetLastError() const;
    // Connected: showed activity and not down since.
    bool IsConnected() const;
    int GetDisconnectedCount() const;
    int GetReceiveBufferSize() const;
    int GetSendBufferSize() const;
    bool GetNoDelay() const;

private:
    friend class SocketIOManager;
    SocketIO(SocketIOManager& manager, int kind);

    void ResetReceiveState();
    void ResetForConnect();
    void SetError(const std::string& text);

    SocketIOManager& manager_;
    int kind_;
    platform::net::SocketHandle socket_ = platform::net::InvalidSocket;
    std::string hostName_;
    int port_ = 0;
    int linkId_ = 0;
    SocketMessageHandler* handler_ = nullptr;

    int headerLength_ = -1;
    std::vector<std::uint8_t> header_;
    int headerRead_ = 0;
    std::int64_t payloadLength_ = -1;
    std::span<std::uint8_t> receiveBlock_;
    std::int64_t payloadRead_ = 0;
    bool discarding_ = false;
    // Bytes received ahead of what the message being assembled needs yet:
    // one receive takes what the socket holds (at a sonar's rate the rest of
    // one message and the header, or all, of the next), and the reads of
    // the header and the payload are served from here first.
    std::vector<std::uint8_t> stage_;
    std::size_t stageBegin_ = 0, stageEnd_ = 0;
    bool Staged() const { return stageBegin_ < stageEnd_; }

    std::span<const std::uint8_t> sendBlock_;
    std::size_t bytesSent_ = 0;

    int receiveBufferSize_ = DefaultBufferSize;
    int sendBufferSize_ = DefaultBufferSize;
    bool noDelay_ = false;
    int optionsChanged_ = 1;
    int optionsApplied_ = 0;

    int activityCount_ = 0;
    int disconnectedCount_ = 0;
    bool closeRequested_ = false;
    std::uint32_t lastReceiveTick_ = 0;
    bool keepAliveRequested_ = false;
    int firstAliveTimeoutMs_ = 0;
    int secondAliveTimeoutMs_ = 0;
    int reconnectIntervalMs_ = 0;
    std::uint32_t disconnectTick_ = 0;
    bool hasDisconnectTick_ = false;
    std::string lastError_;
    bool refuseOwnPorts_ = false; // a client that must never reach this program itself
    bool ownPortReported_ = false;
};

} // namespace nerivade
