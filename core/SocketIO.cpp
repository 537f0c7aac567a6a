/*
 * Keeps the settings and transfer state of one socket, which its manager's loop acts on. The
 * public setters take the manager's lock, and those that change socket options count the change
 * and wake the manager, which then applies it. The reset helpers and SetError take no lock
 * themselves; AttachHandler calls ResetReceiveState with the lock already held.
 */
#include "core/SocketIO.h"

#include "core/OwnListeners.h"

#include "core/SocketIOManager.h"
#include "core/SocketMessageHandler.h"

#include <algorithm>

namespace nerivade {

namespace {
int ClampBufferSize(int size)
{
    return std::clamp(size, SocketIO::MinBufferSize, SocketIO::MaxBufferSize);
}
} // namespace

SocketIO::SocketIO(SocketIOManager& manager, int kind) : manager_(manager), kind_(kind) {}

SocketIO::~SocketIO()
{
    // Taken off the list before the close, because the system may give a closed handle's value to
    // a new socket.
    if (kind_ == KindListener)
        OwnListenerRemove(socket_);
    if (socket_ != platform::net::InvalidSocket)
        platform::net::Close(socket_);
    // The handler may have been attached to another connection since; that link must stay.
    if (handler_ && handler_->GetConnection() == this)
        handler_->SetConnection(nullptr);
}

void SocketIO::SetAliveTimeouts(int firstMs, int secondMs)
{
    std::lock_guard lock(manager_.lock_);
    firstAliveTimeoutMs_ = firstMs;
    secondAliveTimeoutMs_ = secondMs;
}

void SocketIO::SetNoDelay(bool on)
{
    std::lock_guard lock(manager_.lock_);
    if (noDelay_ != on) {
        noDelay_ = on;
        ++optionsChanged_;
        manager_.Wake(); // applied before the next select
    }
}

void SocketIO::SetReceiveBufferSize(int size)
{
    std::lock_guard lock(manager_.lock_);
    // Clamped before the comparison, so an out-of-range size that ends at the present value
    // neither counts as a change nor wakes the manager.
    size = ClampBufferSize(size);
    if (receiveBufferSize_ != size) {
        receiveBufferSize_ = size;
        ++optionsChanged_;
        manager_.Wake(); // applied before the next select
    }
}

void SocketIO::SetSendBufferSize(int size)
{
    std::lock_guard lock(manager_.lock_);
    size = ClampBufferSize(size);
    if (sendBufferSize_ != size) {
        sendBufferSize_ = size;
        ++optionsChanged_;
        manager_.Wake(); // applied before the next select
    }
}

void SocketIO::AttachHandler(SocketMessageHandler* handler)
{
    std::lock_guard lock(manager_.lock_);
    handler_ = handler;
    headerLength_ = -1;
    if (handler) {
        handler->SetConnection(this);
        // The size is asked for with the link id held now, so the id has to be set before the
        // handler is attached. A size of 0 or less is kept as -1, with an empty header buffer.
        int size = handler->GetHeaderSize(linkId_);
        headerLength_ = size > 0 ? size : -1;
    }
    header_.assign(headerLength_ > 0 ? static_cast<std::size_t>(headerLength_) : 0, 0);
    ResetReceiveState();
    // Bytes already staged are dropped, so the new handler does not start in the middle of an
    // earlier message.
    stageBegin_ = stageEnd_ = 0;
    manager_.Wake();
}

void SocketIO::SetLinkId(int linkId)
{
    std::lock_guard lock(manager_.lock_);
    linkId_ = linkId;
}

void SocketIO::Close()
{
    std::lock_guard lock(manager_.lock_);
    // Only a request: the socket is still open when this returns.
    closeRequested_ = true;
    manager_.Wake();
}

std::string SocketIO::GetLastError() const
{
    std::lock_guard lock(manager_.lock_);
    return lastError_;
}

bool SocketIO::IsConnected() const
{
    std::lock_guard lock(manager_.lock_);
    // Needs activity since the last connect as well as no disconnect, so a socket just reset does
    // not count as connected.
    return activityCount_ != 0 && disconnectedCount_ == 0;
}

int SocketIO::GetDisconnectedCount() const
{
    std::lock_guard lock(manager_.lock_);
    return disconnectedCount_;
}

int SocketIO::GetReceiveBufferSize() const
{
    std::lock_guard lock(manager_.lock_);
    return receiveBufferSize_;
}

int SocketIO::GetSendBufferSize() const
{
    std::lock_guard lock(manager_.lock_);
    return sendBufferSize_;
}

bool SocketIO::GetNoDelay() const
{
    std::lock_guard lock(manager_.lock_);
    return noDelay_;
}

void SocketIO::ResetReceiveState()
{
    headerRead_ = 0;
    payloadLength_ = -1;
    receiveBlock_ = {};
    payloadRead_ = 0;
    discarding_ = false;
}

void SocketIO::ResetForConnect()
{
    // Closes a socket left from an earlier attempt, which would otherwise leak when a new one
    // takes its place.
    if (socket_ != platform::net::InvalidSocket) {
        platform::net::Close(socket_);
        socket_ = platform::net::InvalidSocket;
    }
    ResetReceiveState();
    stageBegin_ = stageEnd_ = 0;  // nothing of the old connection is read on the new one
    sendBlock_ = {};
    bytesSent_ = 0;
    activityCount_ = 0;
    disconnectedCount_ = 0;
    keepAliveRequested_ = false;
    disconnectTick_ = 0;
    hasDisconnectTick_ = false;
    // Counted although no setting differs, since the options belonged to the closed socket.
    ++optionsChanged_; // a new socket needs the options again
}

void SocketIO::SetError(const std::string& text)
{
    lastError_ = text.substr(0, LastErrorCapacity - 1);
}

} // namespace nerivade
