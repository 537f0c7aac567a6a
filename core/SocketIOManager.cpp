/*
 * Runs the TCP links on one select thread: Run alternates ServeOnce, which moves bytes, with
 * AliveCheck, which retries dropped clients and detects silent peers. A message is assembled in
 * steps (header, size, buffer, payload) by WantsToRead and Read and handed over by DeliverMessage,
 * while outgoing blocks are borrowed from the handler and sent piecewise by Write. A failure goes
 * through MarkDown, after which a connection stays listed but is skipped until it is reconnected
 * or removed. The connection list and the fields of its entries are guarded by lock_, which is
 * recursive and is given up during the select itself, so other threads can open and release
 * connections meanwhile.
 */
#include "core/SocketIOManager.h"

#include "core/LinkLog.h"
#include "core/OwnListeners.h"
#include "core/SocketBuffer.h"
#include "core/SocketIO.h"
#include "core/SocketMessageHandler.h"
#include "platform/clock/Clock.h"
#include "platform/net/SocketError.h"
#include "platform/net/SocketSet.h"
#include "platform/process/MessageBox.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

namespace nerivade {

namespace net = platform::net;

namespace {

// Counts drops over all connections, so it outlives each of them; atomic because
// GetDisconnectionTotal reads it without the lock.
std::atomic<int> disconnectionTotal{0};

std::uint32_t Now()
{
    return platform::clock::TickCount();
}

// A tick below the stored one (the counter wrapped) counts as expired.
bool Expired(std::uint32_t now, std::uint32_t since, std::int64_t intervalMs)
{
    // Strictly greater: with since 1000 and an interval of 500, tick 1500 has not expired and 1501
    // has. Callers that want to act at the full interval therefore pass it less 1.
    return now < since || static_cast<std::int64_t>(now - since) > intervalMs;
}

// The arguments go through printf varargs, so strings must be passed as c_str(). Text beyond
// LastErrorCapacity - 1 characters is cut off, for instance with a very long host name.
template <class... Args>
std::string Format(const char* format, Args... args)
{
    char text[SocketIO::LastErrorCapacity];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Refusals a non-blocking connect reports later on Windows: the connection
// stays listed as dropped and is tried again after its interval.
bool ReportedLaterOnWindows(int error)
{
    return error == net::ErrorConnectionRefused || error == net::ErrorTimedOut
        || error == net::ErrorNetworkUnreachable || error == net::ErrorHostUnreachable;
}

constexpr int DiscardChunk = 8192;
// Bounds the Read calls one ready connection gets in a pass; for a listener it bounds the callers
// taken at once.
constexpr int ReadsPerReadyEvent = 8;
// The size of the first receive ahead of the message being assembled; a
// longer read goes straight into its message when nothing is staged. A
// receive that fills the stage doubles it, up to StageMaxBytes, so that one
// receive takes all a peer sent together (a sonar's whole ping) and its
// messages are cut out of it before the socket is waited on again.
constexpr int StageBytes = 65536;
// Reached from StageBytes in three doublings: 65536, 131072, 262144, 524288.
constexpr std::size_t StageMaxBytes = 512 * 1024;

} // namespace

SocketIOManager::SocketIOManager() = default;

// The thread is joined before lock_ is taken: its loop needs that lock, so joining while holding
// it could wait forever. Afterwards nobody else walks the list and the remaining connections,
// which the manager owns, can be deleted.
SocketIOManager::~SocketIOManager()
{
    StopThread();
    std::lock_guard lock(lock_);
    for (SocketIO* c : connections_)
        delete c;
    connections_.clear();
}

SocketIOManager& SocketIOManager::Instance()
{
    static SocketIOManager manager;
    return manager;
}

// Starts the thread at most once. Neither this method nor StopThread goes back to NotStarted, so a
// stopped manager stays stopped.
void SocketIOManager::StartThread()
{
    std::lock_guard start(startLock_);
    if (threadState_.load() != NotStarted)
        return;
    // Set before the thread exists, so that an OpenClient or OpenServer following at once sees
    // Running and waits for the socket library.
    threadState_ = Running;
    thread_ = std::thread([this] { Run(); });
}

// Signals the wake-up so that a select in progress returns instead of running out its wait, then
// joins. It must not be called on the select thread itself, since a thread cannot join itself. A
// second call finds nothing joinable and does nothing.
void SocketIOManager::StopThread()
{
    std::lock_guard start(startLock_);
    if (threadState_.load() == Running) {
        threadState_ = StopRequested;
        wakeUp_.Signal();
    }
    if (thread_.joinable())
        thread_.join();
}

// Cuts the current select wait short; the next pass asks the handlers for their next message
// again.
void SocketIOManager::Wake()
{
    wakeUp_.Signal();
}

int SocketIOManager::GetDisconnectionTotal()
{
    return disconnectionTotal.load();
}

std::string SocketIOManager::GetSelectError() const
{
    std::lock_guard lock(lock_);
    return selectError_;
}

int SocketIOManager::GetConnectionCount() const
{
    std::lock_guard lock(lock_);
    return static_cast<int>(connections_.size());
}

// The limit is one budget shared by all connections. Both values must be at least 1001, otherwise
// it is switched off (0 means unlimited to ServeOnce). The account starts afresh with the full
// burst available.
void SocketIOManager::SetRateLimit(int burstBytes, int bytesPerSecond)
{
    std::lock_guard lock(lock_);
    if (burstBytes >= 1001 && bytesPerSecond >= 1001) {
        burstBytes_ = burstBytes;
        bytesPerSecond_ = bytesPerSecond;
    } else {
        burstBytes_ = 0;
        bytesPerSecond_ = 0;
    }
    bytesUsed_ = 0;
    lastRefillTick_ = Now();
    wakeUp_.Signal();
}

// Waits at most 100 × 20 ms, about 2 s, and only while the thread is running but has not started
// the library. The result is owned by the manager and stays valid until it is closed or released;
// null means nothing was kept. A non-null result says only that the connect is under way or will
// be retried, not that the link is up.
SocketIO* SocketIOManager::OpenClient(const std::string& host, int port, int sendBufferSize,
                                      int receiveBufferSize, SocketMessageHandler* handler,
                                      int reconnectIntervalMs, int linkId, bool refuseOwnPorts)
{
    // Give a starting select thread the chance to start the library first.
    for (int i = 0; i < 100 && threadState_.load() == Running && !socketsStarted_.load(); ++i)
        SleepMs(20);

    auto* c = new SocketIO(*this, SocketIO::KindClient);
    // Held until after Append, so the select thread never meets a half set-up connection. The
    // setters below lock again, which the recursive mutex allows.
    std::lock_guard lock(lock_);
    c->hostName_ = host;
    c->port_ = port;
    c->linkId_ = linkId;
    c->reconnectIntervalMs_ = reconnectIntervalMs;
    c->refuseOwnPorts_ = refuseOwnPorts;
    c->SetSendBufferSize(sendBufferSize);
    c->SetReceiveBufferSize(receiveBufferSize);
    c->AttachHandler(handler);
    if (!Connect(*c)) {
        int error = net::LastError();
        // A link refused as pointing at ourselves stays, down, and is tried
        // again after its interval (the listener may go away).
        const bool ownPort = c->ownPortReported_;
        // A refused connect leaves no socket but has its drop tick set, and AliveCheck retries it
        // from that tick. Other failures end the attempt and the caller gets null.
        if (!ownPort && !(c->socket_ == net::InvalidSocket && c->hasDisconnectTick_ && ReportedLaterOnWindows(error))) {
            // The tie is undone on both sides before the delete, so the handler is passed null
            // rather than left with the address of a deleted object.
            c->AttachHandler(nullptr);
            if (handler)
                handler->SetConnection(nullptr);
            delete c;
            return nullptr;
        }
    }
    ++clientsOpened_;
    Append(c);
    return c;
}

// Unlike a client, a listener that cannot be set up is dropped at once whatever the error, because
// AliveCheck reconnects clients only.
SocketIO* SocketIOManager::OpenServer(const std::string& host, int port, int sendBufferSize,
                                      int receiveBufferSize, SocketMessageHandler* handler, int linkId)
{
    for (int i = 0; i < 100 && threadState_.load() == Running && !socketsStarted_.load(); ++i)
        SleepMs(20);

    auto* c = new SocketIO(*this, SocketIO::KindListener);
    std::lock_guard lock(lock_);
    c->hostName_ = host;
    c->port_ = port;
    c->linkId_ = linkId;
    c->SetSendBufferSize(sendBufferSize);
    c->SetReceiveBufferSize(receiveBufferSize);
    c->AttachHandler(handler);
    if (!Listen(*c)) {
        c->AttachHandler(nullptr);
        if (handler)
            handler->SetConnection(nullptr);
        delete c;
        return nullptr;
    }
    ++serversOpened_;
    Append(c);
    return c;
}

// Removes and deletes in the calling thread, under the lock, so the pointer is invalid on return.
// Null is accepted.
void SocketIOManager::Release(SocketIO* connection)
{
    if (!connection)
        return;
    std::lock_guard lock(lock_);
    connections_.remove(connection);
    delete connection;
    // The select may still watch the closed socket: it looks again.
    wakeUp_.Signal();
}

void SocketIOManager::Append(SocketIO* c)
{
    connections_.push_back(c);
    wakeUp_.Signal();
}

// Starts a connect and returns true while it is still pending; the link counts as up only when
// NoteActivity sees the socket ready. On false the connection has been marked down. Shared by
// OpenClient and the retries of AliveCheck.
bool SocketIOManager::Connect(SocketIO& c)
{
    c.ResetForConnect();
    std::uint32_t ip = 0;
    if (net::ResolveHost(c.hostName_, &ip) != 0) {
        c.SetError(Format(" Socket (Can't connect: %s):\n", c.hostName_.c_str()));
        MarkDown(c);
        return false;
    }
    // Checked before a socket is opened, so no connection to one of our own listeners is even
    // begun. NoteActivity repeats the check for listeners that appear later.
    if (c.refuseOwnPorts_ && OwnListenerAt(net::Address{ip, static_cast<std::uint16_t>(c.port_)})) {
        RefuseOwnPort(c);
        return false;
    }
    c.socket_ = net::OpenTcp();
    if (c.socket_ == net::InvalidSocket) {
        c.SetError(Format(" Socket client (Can't aquire socket %d): %d\n", c.port_, net::LastError()));
        MarkDown(c);
        return false;
    }
    // Must come before the connect: the lock is held here, and a blocking connect would stall
    // every link until the far end answers.
    net::SetNonBlocking(c.socket_, true);
    if (net::Connect(c.socket_, net::Address{ip, static_cast<std::uint16_t>(c.port_)}) == 0)
        return true;
    int error = net::LastError();
    if (error == net::ErrorWouldBlock || error == net::ErrorInProgress)
        return true;
    if (error == net::ErrorAlreadyConnected) {
        c.SetError(Format(" Socket Client %d(already connected):  %d\n", c.port_, error));
        return true;
    }
    static constexpr int cannotConnect[] = {10009, 10014, 10022, 10037, 10038, 10047,
                                            10048, 10049, 10051, 10060, 10061};
    // The list only selects the wording of the diagnostic; both cases are closed and marked down
    // alike.
    bool listed = std::find(std::begin(cannotConnect), std::end(cannotConnect), error) != std::end(cannotConnect);
    c.SetError(Format(listed ? " Socket Client %d (Can't connect to remote process):  %d\n"
                             : " Socket Client %d (did not connect to remote process):  %d\n",
                      c.port_, error));
    net::Close(c.socket_);
    c.socket_ = net::InvalidSocket;
    MarkDown(c);
    // Close and the handler called by MarkDown may overwrite the last error, and OpenClient
    // decides by it whether to keep the connection, so it is put back last.
    net::SetLastError(error);
    return false;
}

bool SocketIOManager::Listen(SocketIO& c)
{
    std::uint32_t ip = 0;
    if (net::ResolveHost(c.hostName_, &ip) != 0) {
        c.SetError(Format(" Socket (Can't connect: %s):\n", c.hostName_.c_str()));
        return false;
    }
    c.socket_ = net::OpenTcp();
    if (c.socket_ == net::InvalidSocket) {
        c.SetError(Format(" Listen (Can't aquire socket %d): %d\n", c.port_, net::LastError()));
        return false;
    }
    if (net::Bind(c.socket_, net::Address{ip, static_cast<std::uint16_t>(c.port_)}) != 0) {
        c.SetError(Format(" Bind (Can't bind socket %d): %d\n", c.port_, net::LastError()));
        return false;
    }
    if (net::Listen(c.socket_, 5) != 0) {
        c.SetError(Format(" Listen failed (socket %d): %d\n", c.port_, net::LastError()));
        return false;
    }
    // A queued caller can vanish between the select and the accept; on a blocking socket that
    // accept would then hold up the whole thread.
    net::SetNonBlocking(c.socket_, true);
    // Entered only once the socket really listens, so that a client refusing our own ports is not
    // turned away because of a bind or listen that failed.
    OwnListenerAdd(c.socket_);
    return true;
}

// Records a drop but leaves the socket alone; from here on a non-zero disconnectedCount_ makes
// ServeOnce and Read skip the connection. Since the handler is called from inside, callers test
// disconnectedCount_ again before they go on.
void SocketIOManager::MarkDown(SocketIO& c)
{
    ++disconnectionTotal;
    if (c.disconnectedCount_ < INT_MAX)
        ++c.disconnectedCount_;
    // Only the first drop sets the tick, so further reports of the same outage do not push the
    // reconnect back. The count stops at INT_MAX and cannot wrap round to 1 again.
    if (c.disconnectedCount_ == 1) {
        c.disconnectTick_ = Now();
        c.hasDisconnectTick_ = true;
    }
    if (c.handler_)
        c.handler_->OnDisconnected(c.linkId_);
}

void SocketIOManager::RefuseOwnPort(SocketIO& c)
{
    if (c.socket_ != net::InvalidSocket) {
        net::Close(c.socket_);
        c.socket_ = net::InvalidSocket;
    }
    c.SetError(c.hostName_ + ":" + std::to_string(c.port_) + " " + OwnPortText);
    // The flag keeps repeated retries from filling the log while it is set. OpenClient reads it
    // too, to tell this refusal from an ordinary failure.
    if (!c.ownPortReported_) {
        c.ownPortReported_ = true;
        LinkLogReport(c.lastError_ + "; link refused");
    }
    MarkDown(c);
}

// Called when a socket is found readable or writable. The step of activityCount_ from 0 to 1 is
// what makes a link count as up; it may instead end in a refusal, so the caller must look at
// disconnectedCount_ afterwards.
void SocketIOManager::NoteActivity(SocketIO& c)
{
    if (c.activityCount_ == 0 && c.kind_ == SocketIO::KindClient && c.refuseOwnPorts_) {
        // The connect went through: make sure its far end is not one of ours
        // (a listener that came up while the connect was on its way).
        net::Address peer;
        if (net::GetPeerAddress(c.socket_, &peer) == 0 && OwnListenerAt(peer)) {
            RefuseOwnPort(c);
            return;
        }
    }
    if (c.activityCount_ < INT_MAX)
        ++c.activityCount_;
    if (c.activityCount_ == 1) {
        if (c.handler_)
            c.handler_->OnLinkUp(c.linkId_);
        // The alive clock starts when the link comes up, so a peer that never sends anything still
        // runs into the time-out.
        c.lastReceiveTick_ = Now();
        c.keepAliveRequested_ = false;
    }
}

// Options are pending while the two counters differ. They start as 1 and 0, so a new connection
// gets its options on its first pass; a change made while there is no socket stays pending until
// there is one.
void SocketIOManager::ApplyOptions(SocketIO& c)
{
    if (c.optionsChanged_ == c.optionsApplied_ || c.socket_ == net::InvalidSocket)
        return;
    c.optionsApplied_ = c.optionsChanged_;
    auto report = [&c](const std::string& text) { c.SetError(text); };
    for (bool receive : {true, false}) {
        int current = 0;
        int rc = receive ? net::GetReceiveBufferSize(c.socket_, &current)
                         : net::GetSendBufferSize(c.socket_, &current);
        if (rc != 0) {
            c.SetError(" getSockOpt() failed");
            // With the present size unknown, the floor is taken as the current size for the step
            // below.
            current = SocketBufferFloor;
        }
        SocketBufferRaise(c.socket_, receive, receive ? c.receiveBufferSize_ : c.sendBufferSize_,
                          current, c.kind_, c.port_, report);
    }
    if (c.kind_ != SocketIO::KindListener && net::SetNoDelay(c.socket_, c.noDelay_) != 0)
        c.SetError(Format(" Socket %d %d Can't setsockopt: %d\n", c.kind_, c.port_, net::LastError()));
}

// Tells ServeOnce whether to watch the socket for reading. False without an error means the header
// is in but the handler has no buffer yet: the bytes then stay where they are, and TCP flow
// control slows the sender once the system's buffers fill. The caller guarantees a handler. It can
// deliver a message or mark the connection down itself.
bool SocketIOManager::WantsToRead(SocketIO& c)
{
    if (c.headerRead_ < c.headerLength_)
        return true;
    if (!c.receiveBlock_.empty() || c.discarding_)
        return true;
    if (c.payloadLength_ < 0)
        return true;
    bool error = false;
    // The buffer must hold header and payload together: a header of 8 and a payload of 100 need a
    // block of at least 108 bytes.
    std::int64_t total = c.headerLength_ + c.payloadLength_;
    std::span<std::uint8_t> block = c.handler_->GetReceiveBuffer(total, error, c.linkId_);
    if (!block.empty() && static_cast<std::int64_t>(block.size()) >= total) {
        c.receiveBlock_ = block;
        if (c.payloadLength_ == 0) {
            // A message without payload waits for no more bytes.
            DeliverMessage(c);
            return true;
        }
        return true;
    }
    // An empty block without an error means "not now". An error, or a block that is too short,
    // means the message can never fit.
    if (error || !block.empty()) {
        c.SetError(Format(" Message size too large %lld\n", static_cast<long long>(c.payloadLength_)));
        c.discarding_ = true;
        MarkDown(c);
    }
    return false;
}

void SocketIOManager::DeliverMessage(SocketIO& c)
{
    // The payload was received just behind the space for the header, so this copy completes one
    // contiguous message. The receive state is reset only after the callback has returned.
    std::memcpy(c.receiveBlock_.data(), c.header_.data(), static_cast<std::size_t>(c.headerLength_));
    c.handler_->OnMessageReceived(c.linkId_);
    FinishMessage(c);
}

// Only complete messages refresh the alive clock; the bytes of an unfinished one do not. An answer
// arriving after an alive time-out also cancels the pending second stage.
void SocketIOManager::FinishMessage(SocketIO& c)
{
    c.lastReceiveTick_ = Now();
    c.keepAliveRequested_ = false;
    c.ResetReceiveState();
}

// Takes one caller per call. True lets the loop in ServeOnce try for another, and a would-block
// ends it.
bool SocketIOManager::Accept(SocketIO& listener, std::list<SocketIO*>& accepted)
{
    net::SocketHandle s = net::Accept(listener.socket_, nullptr);
    if (s == net::InvalidSocket) {
        int error = net::LastError();
        if (error == net::ErrorWouldBlock || error == net::ErrorConnectionAborted)
            return false; // the caller went away before we took it
        // The listener stays listed and listening: one failed accept (no
        // descriptors left, a connection reset while queued) must not stop
        // every later client from being taken.
        listener.SetError(Format(" accept failed (socket %d): %d\n", listener.port_, error));
        return false;
    }
    net::SetNonBlocking(s, true);
    auto* c = new SocketIO(*this, SocketIO::KindAccepted);
    c->socket_ = s;
    c->hostName_ = listener.hostName_;
    c->port_ = listener.port_;
    c->linkId_ = listener.linkId_;
    c->receiveBufferSize_ = listener.receiveBufferSize_;
    c->sendBufferSize_ = listener.sendBufferSize_;
    c->noDelay_ = listener.noDelay_;
    c->firstAliveTimeoutMs_ = listener.firstAliveTimeoutMs_;
    c->secondAliveTimeoutMs_ = listener.secondAliveTimeoutMs_;
    // The settings above are copied first so that OnAccept sees a complete connection. A result of
    // 0 refuses the caller, and the object is deleted again.
    if (!listener.handler_ || listener.handler_->OnAccept(c, listener.linkId_) == 0) {
        delete c;
        return false;
    }
    // Kept apart because ServeOnce is walking connections_ at this moment; it appends these after
    // its loop.
    accepted.push_back(c);
    return true;
}

// Does one step and returns true when it is worth calling again, false when nothing more can be
// taken now. With an 8-byte header and 100 bytes of payload, one call takes the header and the
// next the payload and delivers, often both from a single receive through the stage.
bool SocketIOManager::Read(SocketIO& c, std::list<SocketIO*>& accepted)
{
    if (c.kind_ == SocketIO::KindListener)
        return Accept(c, accepted);
    if (c.socket_ == net::InvalidSocket) {
        c.SetError("Socket Read Invalid Handle");
        MarkDown(c);
        return false;
    }
    if (c.disconnectedCount_ != 0 || c.headerLength_ <= 0)
        return false;

    // Returns the byte count, 0 when the socket has nothing at present, or -1 once the connection
    // is marked down. A receive of 0 bytes is the peer's orderly close and counts as a drop,
    // reported with error 0.
    auto socketReceive = [&c, this](void* into, std::int64_t length) -> int {
        int n = net::Receive(c.socket_, into, static_cast<int>(std::min<std::int64_t>(length, INT_MAX)));
        if (n > 0)
            return n;
        int error = n == 0 ? 0 : net::LastError();
        if (n < 0 && error == net::ErrorWouldBlock)
            return 0;
        c.SetError(Format(" Read failed (socket %d): %d\n", c.socket_, error));
        MarkDown(c);
        return -1;
    };
    // Served from the stage first; an empty stage is refilled by one receive
    // of whatever the socket holds.
    auto receive = [&c, &socketReceive](void* into, std::int64_t length) -> int {
        if (!c.Staged()) {
            // A long read with nothing staged goes directly to its destination and saves the copy.
            if (length >= StageBytes)
                return socketReceive(into, length);
            if (c.stage_.empty())
                c.stage_.resize(StageBytes);
            const int n = socketReceive(c.stage_.data(), static_cast<std::int64_t>(c.stage_.size()));
            if (n <= 0)
                return n;
            c.stageBegin_ = 0;
            c.stageEnd_ = static_cast<std::size_t>(n);
            // Growing keeps the bytes just received: after a full 65536 the stage holds 131072,
            // with stageEnd_ still at 65536. The larger size serves the next refill.
            if (c.stageEnd_ == c.stage_.size() && c.stage_.size() < StageMaxBytes)
                c.stage_.resize(c.stage_.size() * 2);  // more was waiting
        }
        // May give less than was asked for, for instance when a payload runs past the end of the
        // stage; the read counters let the next call continue there.
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(c.stageEnd_ - c.stageBegin_)));
        std::memcpy(into, c.stage_.data() + c.stageBegin_, n);
        c.stageBegin_ += n;
        return static_cast<int>(n);
    };

    if (c.headerRead_ < c.headerLength_) {
        int n = receive(c.header_.data() + c.headerRead_, c.headerLength_ - c.headerRead_);
        if (n <= 0)
            return false;
        c.headerRead_ += n;
        if (c.headerRead_ < c.headerLength_)
            return true;
        c.payloadLength_ = c.handler_->GetPayloadSize(c.header_, c.linkId_);
        // A negative size means the handler does not accept this header. Without a length the
        // start of the next message cannot be found, so the link is dropped.
        if (c.payloadLength_ < 0) {
            MarkDown(c);
            c.ResetReceiveState();
            return true;
        }
        // No further bytes belong to such a message, so it is delivered here as soon as the
        // handler gives a block.
        if (c.payloadLength_ == 0) {
            bool error = false;
            std::span<std::uint8_t> block = c.handler_->GetReceiveBuffer(c.headerLength_, error, c.linkId_);
            if (static_cast<int>(block.size()) >= c.headerLength_) {
                c.receiveBlock_ = block;
                DeliverMessage(c);
            } else if (error) {
                c.SetError(Format(" Message size too large %lld\n", 0LL));
                MarkDown(c);
            }
        }
        return true;
    }

    // Needed when the payload follows its header within the same ready event, before WantsToRead
    // has had a chance to ask for the block.
    if (c.receiveBlock_.empty() && !c.discarding_) {
        bool error = false;
        std::int64_t total = c.headerLength_ + c.payloadLength_;
        std::span<std::uint8_t> block = c.handler_->GetReceiveBuffer(total, error, c.linkId_);
        if (!block.empty() && static_cast<std::int64_t>(block.size()) >= total) {
            c.receiveBlock_ = block;
        } else if (error || !block.empty()) {
            c.SetError(Format(" Message size too large %lld\n", static_cast<long long>(c.payloadLength_)));
            c.discarding_ = true;
            MarkDown(c);
            return true;
        } else {
            return false;
        }
    }

    std::int64_t missing = c.payloadLength_ - c.payloadRead_;
    int n;
    if (c.discarding_) {
        std::uint8_t scratch[DiscardChunk];
        n = receive(scratch, std::min<std::int64_t>(missing, DiscardChunk));
    } else {
        // The offset leaves room for the header. With a header of 8, a payload of 100 and 40 bytes
        // read, the next 60 go to offset 48.
        n = receive(c.receiveBlock_.data() + c.headerLength_ + c.payloadRead_, missing);
    }
    if (n <= 0)
        return false;
    c.payloadRead_ += n;
    if (c.payloadRead_ == c.payloadLength_) {
        if (c.discarding_)
            FinishMessage(c);
        else
            DeliverMessage(c);
    }
    return true;
}

// Sends at most budget bytes (negative means no limit) and returns the number sent, 0 when nothing
// could go, or -1 once the connection is marked down. The block belongs to the handler and must
// stay valid until OnMessageSent, as a message may need several calls.
int SocketIOManager::Write(SocketIO& c, std::int64_t budget)
{
    if (c.sendBlock_.empty()) {
        c.sendBlock_ = c.handler_ ? c.handler_->GetNextMessage(c.linkId_) : std::span<const std::uint8_t>{};
        c.bytesSent_ = 0;
        if (c.sendBlock_.empty())
            return 0;
    }
    // With a block of 5000, 2000 already sent and a budget of 1500, this call offers 1500 and
    // leaves 1500 for later.
    std::int64_t amount = static_cast<std::int64_t>(c.sendBlock_.size() - c.bytesSent_);
    if (budget >= 0 && budget < amount)
        amount = budget;
    int n = net::Send(c.socket_, c.sendBlock_.data() + c.bytesSent_,
                      static_cast<int>(std::min<std::int64_t>(amount, INT_MAX)));
    if (n < 0) {
        int error = net::LastError();
        if (error == net::ErrorWouldBlock)
            return 0;
        c.SetError(Format(" Write failed (socket %d): %d\n", c.socket_, error));
        MarkDown(c);
        return -1;
    }
    c.bytesSent_ += static_cast<std::size_t>(n);
    if (c.bytesSent_ >= c.sendBlock_.size()) {
        // Cleared before the callback, so no reference to the block remains when the handler
        // learns that it is finished with.
        c.sendBlock_ = {};
        c.bytesSent_ = 0;
        if (c.handler_)
            c.handler_->OnMessageSent(c.linkId_);
    }
    return n;
}

void SocketIOManager::Run()
{
    // Without the socket library the program has no links: it ends. (Where
    // the exit is intercepted, the thread leaves and nothing is served.)
    std::uint16_t version = 0;
    if (startup_(net::SocketVersion11, &version) != 0) {
        platform::process::MessageBoxThenExit("Cannot Startup Sockets", "Error", platform::process::MB_OK, -1);
        return;
    }
    if (version != net::SocketVersion11) {
        platform::process::MessageBox("Wrong Socket Version", "Error", platform::process::MB_OK);
        net::Cleanup();
        platform::process::ExitProgram(-1);
        return;
    }
    // Releases OpenClient and OpenServer, which wait for this before they touch the socket
    // library.
    socketsStarted_ = true;

    while (threadState_.load() < StopRequested) {
        std::unique_lock lock(lock_);
        if (connections_.empty()) {
            lock.unlock();
            // Nothing to serve: wait for a connection (its Append wakes us) or stop.
            ++selectCount_;
            // Without a usable wake-up nothing can interrupt the wait, so it is cut to 0.1 s to
            // notice new connections and a stop request.
            net::Select(nullptr, nullptr, nullptr, wakeUp_.Valid() ? AliveCheckIntervalMs * 1000 : 100000,
                        &wakeUp_, nullptr);
        } else {
            ServeOnce(lock);
        }
        // Tested again after the wait, so that the alive check makes no handler calls once a stop
        // was requested.
        if (threadState_.load() >= StopRequested)
            break;
        AliveCheck();
    }
    net::Cleanup();
}

// One pass in three phases: build the socket sets under the lock, select without it, then serve
// what is ready under it again. Since the list may change during the wait, nothing from the first
// loop is relied on later except the socket sets and the budget. The lock comes in held and goes
// out released on both ways out.
void SocketIOManager::ServeOnce(std::unique_lock<std::recursive_mutex>& lock)
{
    // The send budget of this pass; -1 = unlimited.
    std::int64_t budget = -1;
    if (bytesPerSecond_ > 0) {
        std::uint32_t now = Now();
        // The account drains with time. At 10000 bytes per second, 50 ms give back 500: with a
        // burst of 20000 and 6000 used, 5500 remain used and the budget is 14500. A tick that went
        // backwards gives back the whole burst.
        std::int64_t refill = static_cast<std::int64_t>(now - lastRefillTick_) * bytesPerSecond_ / 1000;
        if (now < lastRefillTick_)
            refill = burstBytes_;
        bytesUsed_ = std::max<std::int64_t>(0, bytesUsed_ - refill);
        lastRefillTick_ = now;
        budget = std::max<std::int64_t>(0, burstBytes_ - bytesUsed_);
    }

    // True while a connection must be looked at again soon whatever its
    // socket does: its handler cannot take the next message yet.
    bool mustLookAgain = bytesPerSecond_ > 0 && budget <= 1024;
    // A connection with bytes already received but not yet taken is read
    // again whatever its socket says, without waiting.
    bool staged = false;
    net::SocketSet readSet, writeSet, errorSet;
    for (auto it = connections_.begin(); it != connections_.end();) {
        SocketIO* c = *it;
        // A requested close is carried out here, where the iterator can step over the erased
        // element; the other loops over the list remove nothing.
        if (c->closeRequested_) {
            it = connections_.erase(it);
            delete c;
            continue;
        }
        ++it;
        if (c->disconnectedCount_ != 0 || c->socket_ == net::InvalidSocket)
            continue;
        if (c->kind_ == SocketIO::KindListener) {
            readSet.Add(c->socket_);
            errorSet.Add(c->socket_);
            continue;
        }
        ApplyOptions(*c);
        bool connected = c->activityCount_ != 0;
        // With 1024 bytes or less left no socket is watched for writing, which avoids trickling
        // out tiny pieces; mustLookAgain brings the pass back once the budget has refilled.
        if (budget < 0 || budget > 1024) {
            if (c->sendBlock_.empty() && connected && c->handler_) {
                c->sendBlock_ = c->handler_->GetNextMessage(c->linkId_);
                c->bytesSent_ = 0;
            }
            // An idle socket is nearly always writable, so watching it with nothing to send would
            // make every select return at once. A connecting one is watched because becoming
            // writable is the sign that the connect succeeded.
            if (!c->sendBlock_.empty() || !connected)
                writeSet.Add(c->socket_);
        }
        if (c->headerLength_ > 0 && c->handler_ && c->disconnectedCount_ == 0) {
            // WantsToRead can mark the connection down, hence the repeated tests of
            // disconnectedCount_ here and before the error set.
            if (WantsToRead(*c) && c->disconnectedCount_ == 0) {
                readSet.Add(c->socket_);
                staged = staged || c->Staged();
            } else if (c->disconnectedCount_ == 0) {
                mustLookAgain = true;
            }
        }
        if (c->disconnectedCount_ == 0)
            errorSet.Add(c->socket_);
    }

    // Staged bytes do not make the socket readable, so waiting would leave them lying; hence 0.
    // Where only a later retry can help, the wait is SelectTimeoutMicros, otherwise it lasts until
    // the next alive check is due.
    const int waitMicros = staged ? 0 : mustLookAgain || !wakeUp_.Valid() ? SelectTimeoutMicros : SelectWaitMicros();
    lock.unlock();
    ++selectCount_;
    int ready = net::Select(&readSet, &writeSet, &errorSet, waitMicros, &wakeUp_, nullptr);
    // Fetched before anything else can change the last error.
    int selectError = ready < 0 ? net::LastError() : 0;
    if (threadState_.load() >= StopRequested)
        return;
    lock.lock();
    if (ready < 0) {
        // Logged, not shown: a box from this thread would hold up every link.
        selectError_ = Format(" Socket selection failed: %i\n", selectError);
    }

    bool idle = false;
    bool active = false;
    std::list<SocketIO*> accepted;
    if (ready > 0 || staged) {
        for (SocketIO* c : connections_) {
            // Tested anew, because other threads may have closed or changed the connection while
            // the lock was free.
            if (c->closeRequested_ || c->socket_ == net::InvalidSocket || c->disconnectedCount_ != 0)
                continue;
            net::SocketHandle s = c->socket_;
            if (errorSet.Contains(s)) {
                int error = net::GetPendingError(s);
                if (error != net::ErrorWouldBlock && error != net::ErrorInProgress) {
                    c->SetError(Format("Select Socket Error %d", error));
                    MarkDown(*c);
                }
                continue;
            }
            if (readSet.Contains(s) || (c->Staged() && c->kind_ != SocketIO::KindListener)) {
                if (c->kind_ != SocketIO::KindListener) {
                    NoteActivity(*c);
                    if (c->disconnectedCount_ != 0)
                        continue; // refused as our own port
                }
                // Go on reading what is already there (a header and then its
                // payload, or the next message) rather than wait for another
                // select; bounded, so that one busy link cannot starve the rest
                // (past the bound only what one receive staged is taken).
                bool progress = false;
                for (int pass = 0; (pass < ReadsPerReadyEvent || c->Staged()) && Read(*c, accepted); ++pass)
                    progress = true;
                if (progress) {
                    active = true;
                    // A connection that has just read is not written in this pass; its block stays
                    // in sendBlock_ and the next select reports the socket writable again.
                    continue;
                }
                idle = true;
            }
            if (budget != 0 && c->disconnectedCount_ == 0 && writeSet.Contains(s)) {
                // The first writable event only marks the link as up; sending starts with the next
                // pass, which fetches a message for it.
                if (c->activityCount_ == 0)
                    NoteActivity(*c);
                else if (!c->sendBlock_.empty()) {
                    int n = Write(*c, budget);
                    if (n < 0) {
                        idle = true;
                    } else {
                        if (budget > 0) {
                            // Connections are served in list order from the same budget, so an
                            // early one can use it up for this pass. Unlimited mode keeps -1 and
                            // does no accounting.
                            budget = std::max<std::int64_t>(0, budget - n);
                            bytesUsed_ += n;
                        }
                        active = true;
                    }
                }
            }
        }
    }
    for (SocketIO* c : accepted)
        Append(c);
    lock.unlock();
    // Sockets reported ready without any byte moving would make the loop spin; the short sleep
    // prevents that. It comes after the unlock so other threads are not held up.
    if (idle && !active)
        SleepMs(20);
}

// Gives the time left until the next alive check in microseconds: 30 ms after the last one, the
// interval less 30 ms. It is 0 before the first check and never negative.
int SocketIOManager::SelectWaitMicros()
{
    if (!aliveCheckedOnce_)
        return 0;
    const std::uint32_t now = Now();
    if (now < lastAliveCheckTick_)
        return 0; // the tick went backwards: the alive check runs at once
    const std::int64_t left = AliveCheckIntervalMs - static_cast<std::int64_t>(now - lastAliveCheckTick_);
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, AliveCheckIntervalMs)) * 1000;
}

void SocketIOManager::AliveCheck()
{
    std::lock_guard lock(lock_);
    std::uint32_t now = Now();
    // Run calls this after each pass, however short; this test thins the calls out to one per
    // interval.
    if (aliveCheckedOnce_ && !Expired(now, lastAliveCheckTick_, AliveCheckIntervalMs - 1))
        return;
    aliveCheckedOnce_ = true;
    lastAliveCheckTick_ = now;

    for (SocketIO* c : connections_) {
        bool down = c->disconnectedCount_ != 0 || c->socket_ == net::InvalidSocket;
        // Only clients with an interval above 100 ms are retried. With 5000, the attempt is made
        // once 5000 ms have passed since the recorded drop.
        if (down && c->kind_ == SocketIO::KindClient && c->hasDisconnectTick_ && c->reconnectIntervalMs_ > 100) {
            if (Expired(now, c->disconnectTick_, c->reconnectIntervalMs_ - 1))
                Connect(*c);
        } else if (!down && c->handler_ && c->activityCount_ != 0 && c->kind_ != SocketIO::KindListener
                   && c->firstAliveTimeoutMs_ > 500 && c->secondAliveTimeoutMs_ > 500) {
            // Silence is handled in two stages. With time-outs of 3000 and 2000, more than 3000 ms
            // without a message calls OnAliveTimeout, where the handler can prompt the peer, and
            // restarts the clock; more than 2000 ms further without one drops the link.
            if (c->keepAliveRequested_) {
                if (Expired(now, c->lastReceiveTick_, c->secondAliveTimeoutMs_)) {
                    c->SetError("Alive timeout");
                    MarkDown(*c);
                }
            } else if (Expired(now, c->lastReceiveTick_, c->firstAliveTimeoutMs_)) {
                c->lastReceiveTick_ = now;
                c->handler_->OnAliveTimeout(c->linkId_);
                c->keepAliveRequested_ = true;
            }
        }
        // Reached for listeners and dropped connections too, so a handler gets its regular call
        // even while its link is down.
        if (c->handler_ && !c->closeRequested_)
            c->handler_->OnIdle(c->linkId_);
    }
}

} // namespace nerivade
