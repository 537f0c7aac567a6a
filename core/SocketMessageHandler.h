#pragma once
// How a connection of the socket layer frames its bytes. The socket layer's
// select thread drives these operations; no other thread calls them. Every
// operation takes, last, the link identifier the connection was opened with
// (the sonar links pass 0 and ignore it).
//
// Receiving: the socket layer reads GetHeaderSize() header bytes into a
// buffer of its own, asks GetPayloadSize(header), then GetReceiveBuffer(total)
// for a block of header + payload bytes, copies the header into its first
// bytes, fills the rest with the payload and calls OnMessageReceived().
// Sending: GetNextMessage() gives the next bytes to send; OnMessageSent()
// follows once they went out whole.
//
// The base class frames nothing: header size 0, no receive buffer, nothing to
// send, refuses accepted connections. It keeps the connection that owns it and
// a count of disconnections since the link was last up.

#include <cstdint>
#include <span>

namespace nerivade {

class SocketIO;

class SocketMessageHandler {
public:
    virtual ~SocketMessageHandler() = default;

    // Header length in bytes; 0 means the connection is not framed.
    virtual int GetHeaderSize(int linkId);
    // Payload length from the header bytes; negative for a bad header.
    virtual std::int64_t GetPayloadSize(std::span<const std::uint8_t> header, int linkId);
    // A block of `totalBytes` to receive into, or an empty span. With an empty
    // span and `error` set the connection is dropped; with `error` clear the
    // socket layer leaves the socket unread and asks again later.
    virtual std::span<std::uint8_t> GetReceiveBuffer(std::int64_t totalBytes, bool& error, int linkId);
    // The block handed out by GetReceiveBuffer is complete.
    virtual void OnMessageReceived(int linkId);
    // The next bytes to send, or an empty span when there is nothing.
    virtual std::span<const std::uint8_t> GetNextMessage(int linkId);
    // The bytes handed out by GetNextMessage went out whole.
    virtual void OnMessageSent(int linkId);
    // A listening connection accepted `connection`; non-zero keeps it.
    virtual int OnAccept(SocketIO* connection, int linkId);
    virtual void OnDisconnected(int linkId);
    // Nothing arrived within the first alive time-out.
    virtual void OnAliveTimeout(int linkId);
    // The connection showed its first activity.
    virtual void OnLinkUp(int linkId);
    // About once a second.
    virtual void OnIdle(int linkId);

    void SetConnection(SocketIO* connection) { connection_ = connection; }
    SocketIO* GetConnection() const { return connection_; }
    int GetDisconnectionCount() const { return disconnections_; }

private:
    SocketIO* connection_ = nullptr;
    int disconnections_ = 0;
};

inline int SocketMessageHandler::GetHeaderSize(int) { return 0; }
inline std::int64_t SocketMessageHandler::GetPayloadSize(std::span<const std::uint8_t>, int) { return 0; }
inline std::span<std::uint8_t> SocketMessageHandler::GetReceiveBuffer(std::int64_t, bool& error, int)
{
    error = true;
    return {};
}
inline void SocketMessageHandler::OnMessageReceived(int) {}
inline std::span<const std::uint8_t> SocketMessageHandler::GetNextMessage(int) { return {}; }
inline void SocketMessageHandler::OnMessageSent(int) {}
inline int SocketMessageHandler::OnAccept(SocketIO*, int) { return 0; }
inline void SocketMessageHandler::OnDisconnected(int) { ++disconnections_; }
inline void SocketMessageHandler::OnAliveTimeout(int) {}
inline void SocketMessageHandler::OnLinkUp(int) { disconnections_ = 0; }
inline void SocketMessageHandler::OnIdle(int) {}

} // namespace nerivade
