/*
 * Runs one TCP or UDP endpoint on non-blocking sockets. Open makes or accepts a data socket
 * according to the handler type, Connected stores it and ApplyOptions tunes it; Write and the
 * polling reads call Open themselves when there is no link. A failed link is usually reported,
 * closed and followed by a pause, so the owner's next call starts afresh. The listening socket is
 * kept apart from the data socket, so a server can lose its client and still hold its port. All
 * endpoints share one start of the socket library, which the last destructor ends.
 */
#include "core/ESocket.h"

#include "core/LinkEndpoint.h"
#include "core/LinkLog.h"
#include "core/OwnListeners.h"
#include "core/SocketBuffer.h"
#include "platform/clock/Clock.h"
#include "platform/net/SocketError.h"
#include "platform/net/SocketSet.h"
#include "platform/profile/WindowsPath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <thread>

namespace nerivade {

// One rule for the ports of every link.
static_assert(ESocket::MinPort == LinkEndpoint::MinPort && ESocket::MaxPort == LinkEndpoint::MaxPort);


namespace net = platform::net;

namespace {

std::atomic<int> liveCount{0};
// True while one start of the socket library is in force; atomic exchanges on it pair each start
// with one Cleanup.
std::atomic<bool> socketsStarted{false};
std::atomic<ESocket::LogHook> logHook{nullptr};

std::uint32_t Now()
{
    return platform::clock::TickCount();
}

// A tick below the stored one (the counter wrapped) counts as expired.
bool Expired(std::uint32_t now, std::uint32_t since, std::int64_t intervalMs)
{
    // The limit itself is not yet expired: with since 1000 and an interval of 500, tick 1500 gives
    // false and 1501 gives true.
    return now < since || static_cast<std::int64_t>(now - since) > intervalMs;
}

// How long one wait for room in the send buffer may take: at most 50 ms,
// and no longer than what is left of the write's time-out, by the tick and
// by the time already spent waiting (the tick may stand still).
int RoomWaitMs(std::uint32_t start, int timeoutMs, std::int64_t waitedMs)
{
    constexpr std::int64_t longest = 50;
    const std::uint32_t now = Now();
    // A wrapped tick counts the whole time-out as used, which leaves the shortest wait of 1 ms.
    const std::int64_t elapsed = now < start ? timeoutMs : static_cast<std::int64_t>(now - start);
    // The extra millisecond carries the wait past the strict "greater than" test in Expired. With
    // a time-out of 200, 180 ms elapsed and 150 ms waited, the result is min(20, 50) + 1 = 21 ms.
    const std::int64_t left = std::min<std::int64_t>(timeoutMs - elapsed, timeoutMs - waitedMs) + 1;
    return static_cast<int>(std::clamp<std::int64_t>(left, 1, longest));
}

bool IsOneOf(int error, std::initializer_list<int> errors)
{
    return std::find(errors.begin(), errors.end(), error) != errors.end();
}

// Passes on Select's result: negative on failure, 0 when the time ran out, positive when data, a
// caller or the peer's close is waiting. The time is in microseconds, unlike most waits here.
int Readable(net::SocketHandle s, int timeoutMicros)
{
    net::SocketSet r;
    r.Add(s);
    return net::Select(&r, nullptr, nullptr, timeoutMicros);
}

} // namespace

ESocket::ESocket()
{
    ++liveCount;
}

ESocket::~ESocket()
{
    // Both sockets must be closed before the count drops, because Cleanup may follow at once.
    Close(true);
    // The exchange clears the flag, so Cleanup runs only if the library was started, and an
    // endpoint made later starts it again in Open.
    if (--liveCount == 0 && socketsStarted.exchange(false))
        net::Cleanup();
}

void ESocket::SetLogHook(LogHook hook)
{
    logHook = hook;
}

int ESocket::LiveCount()
{
    return liveCount.load();
}

// Formats into 512 bytes and cuts longer text. The text is kept in lastDiagnostic_ even without a
// hook. Callers that print LastError must call this before they close the socket, since the close
// can change that error.
void ESocket::Report(int level, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    lastDiagnostic_ = text;
    // The hook is loaded once, so a change by another thread between test and call cannot leave a
    // null pointer here.
    if (LogHook hook = logHook.load())
        hook(level, lastDiagnostic_);
}

void ESocket::Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ESocket::SetSettingsFile(const std::string& name)
{
    // Cut so that the name and a terminating zero fit in NameCapacity.
    settingsFile_ = name.substr(0, NameCapacity - 1);
}

void ESocket::SetHostName(const std::string& name)
{
    // An empty name keeps the former host.
    if (!name.empty())
        hostName_ = name.substr(0, NameCapacity - 1);
}

// Returns 0 when the port is taken, or 1 with a report, in which case the former port stays. An
// open socket is not touched; the new port counts from the next Open.
int ESocket::SetPort(int port)
{
    if (port < 500 || port > 65000) {
        Report(LogError, " Invalid port ID %d", port);
        return 1;
    }
    port_ = port;
    return 0;
}

void ESocket::SetReceiveBufferSize(int size)
{
    // A size out of range is ignored without a report, and the former one stays.
    if (size >= MinBufferSize && size <= MaxBufferSize)
        receiveBufferSize_ = size;
}

void ESocket::SetTransmitBufferSize(int size)
{
    if (size >= MinBufferSize && size <= MaxBufferSize)
        transmitBufferSize_ = size;
}

void ESocket::SetHandlerType(int type)
{
    // The range test relies on TcpClient being the lowest and TcpClientExplicit the highest
    // handler type.
    if (type >= TcpClient && type <= TcpClientExplicit)
        handlerType_ = type;
}

void ESocket::SetSettingsSource(int source)
{
    if (source >= 0 && source <= 2)
        settingsSource_ = source;
}

void ESocket::SetNagle(bool wanted)
{
    nagle_ = wanted;
}

void ESocket::SetDestinationPort(int port)
{
    // Port 0 means no separate destination: OpenUdp then sends to the same port number it is bound
    // to.
    if (port >= 0 && port <= 65535)
        destinationPort_ = port;
}

// A chunk of 0 turns pacing off. The rate is held at 5000 or more, which also keeps the division
// in PacingWaitMs away from zero. Each call starts with an empty bucket, so a full chunk may go
// out at once.
void ESocket::SetWritePacing(int chunkBytes, int bytesPerSecond)
{
    pacingChunk_ = std::clamp(chunkBytes, 0, 1000000);
    pacingRate_ = std::clamp(bytesPerSecond, 5000, 100000000);
    bucket_ = 0;
    lastDrainTick_ = Now();
}

void ESocket::SetReadTimeout(int microseconds)
{
    readTimeoutUs_ = std::max(0, microseconds);
}

// Reads five values by position: host, port, receive size, transmit size and handler type. A
// missing or invalid value keeps the member as it was, and the result is still true; false means
// only that the file could not be opened.
bool ESocket::ReadSettingsFile()
{
    std::FILE* f = std::fopen(platform::profile::NativePath(settingsFile_).c_str(), "r");
    if (!f)
        return false;
    const char* name = settingsFile_.c_str();
    // Room for the 64 characters that the scan format allows, plus the terminating zero.
    char host[65] = {};
    int port = 0;
    unsigned receive = 0;
    unsigned transmit = 0;
    int type = 0;
    if (std::fscanf(f, "%64s", host) == 1)
        SetHostName(host);
    else
        Report(LogWarning, " Socket settings %s: no host name\n", name);
    if (std::fscanf(f, "%d", &port) != 1)
        Report(LogWarning, " Socket settings %s: no port\n", name);
    else if (port < 500 || port > 65000)
        Report(LogWarning, " Socket settings %s: invalid port %d\n", name, port);
    else
        port_ = port;
    // Both buffer sizes are read as hexadecimal: the text 2000 means 8192 bytes.
    for (auto [value, field, what] : {std::tuple{&receive, &receiveBufferSize_, "receive"},
                                      std::tuple{&transmit, &transmitBufferSize_, "transmit"}}) {
        if (std::fscanf(f, "%x", value) != 1)
            Report(LogWarning, " Socket settings %s: no %s buffer size\n", name, what);
        else if (*value < unsigned(MinBufferSize) || *value > unsigned(MaxBufferSize))
            Report(LogWarning, " Socket settings %s: invalid %s buffer size %#x\n", name, what, *value);
        else
            *field = static_cast<int>(*value);
    }
    if (std::fscanf(f, "%d", &type) != 1)
        Report(LogWarning, " Socket settings %s: no handler type\n", name);
    else
        SetHandlerType(type);
    std::fclose(f);
    return true;
}

// Makes one attempt and returns no result; callers look at IsOpen afterwards. It does nothing when
// a data socket is there, so it can be called on every pass of a loop.
void ESocket::Open()
{
    if (IsOpen() || disabled_)
        return;
    if (!socketsStarted.load()) {
        std::uint16_t version = 0;
        if (net::Startup(net::SocketVersion11, &version) != 0) {
            Report(LogFatal, "\nBad/Missing WinSock.dll\n");
            return;
        }
        // Only an exact match is accepted; the successful start is given back before leaving.
        if (version != net::SocketVersion11) {
            Report(LogFatal, "\nWrong Windows Socket Version\n");
            net::Cleanup();
            return;
        }
        // Two threads can both find the flag false and start the library. The one that finds it
        // already set gives its extra start back, so the single Cleanup in the destructor is
        // enough.
        if (socketsStarted.exchange(true))
            net::Cleanup(); // another endpoint started them meanwhile
    }
    // With source 0 the file is read again on every attempt, so edited settings take effect at the
    // next Open. If it cannot be opened, no connection is tried.
    if (settingsSource_ == 0 && !ReadSettingsFile()) {
        Report(LogError, " Socket (Can't open %s): %i\n", settingsFile_.c_str(), errno);
        Pause(500);
        return;
    }
    // An accepted endpoint gets its socket from Accept and has nothing to connect to, so once
    // closed it is not reopened here.
    if (handlerType_ == TcpAccepted)
        return;
    std::uint32_t ip = 0;
    if (net::ResolveHost(hostName_, &ip) != 0) {
        Report(LogError, " Socket (Can't connect: %s):\n", hostName_.c_str());
        return;
    }
    peer_ = net::Address{ip, static_cast<std::uint16_t>(port_)};
    // One resolved address serves both uses: a client connects to it, a server or listener binds
    // to it.
    listenAddress_ = peer_;
    switch (handlerType_) {
    case TcpClient:
    case TcpClientExplicit:
        OpenClient();
        break;
    case TcpServer:
        OpenServer();
        break;
    case TcpListener:
        // A listener gets no data socket of its own here; its callers are fetched through Accept.
        // An existing listening socket is kept.
        if (!IsListening() && !OpenListenSocket(net::MaxListenBacklog()))
            Pause(FailureWaitMs);
        break;
    case UdpBroadcast:
        OpenUdp();
        break;
    default:
        break;
    }
}

void ESocket::OpenClient()
{
    if (programLink_ && OwnListenerAt(peer_)) {
        // Our own server: connecting would talk to ourselves and drop its client.
        if (!ownPortReported_) {
            // The flag keeps repeated attempts from filling the log with the same refusal.
            ownPortReported_ = true;
            LinkLogReport(hostName_ + ":" + std::to_string(port_) + " " + OwnPortText + "; link not opened");
        }
        Pause(FailureWaitMs);
        return;
    }
    net::SocketHandle s = net::OpenTcp();
    if (s == net::InvalidSocket) {
        Report(LogError, " Socket %x (Can't aquire socket %d): %d\n", handlerType_, port_, net::LastError());
        Pause(FailureWaitMs);
        return;
    }
    // Set before the connect, so that Connect returns at once instead of holding the thread until
    // the handshake ends.
    net::SetNonBlocking(s, true);
    int error = net::Connect(s, peer_) == 0 ? 0 : net::LastError();
    if (error == 0 || error == net::ErrorAlreadyConnected) {
        Connected(s, peer_);
        ApplyOptions(s, true);
        return;
    }
    // The handshake may still be running. After one pause the socket is stored without asking how
    // the connect ended, so a refusal shows only in a later read, write or CheckLink.
    if (error == net::ErrorWouldBlock || error == net::ErrorInProgress) {
        Pause(FailureWaitMs);
        Connected(s, peer_);
        ApplyOptions(s, true);
        return;
    }
    // A socket whose connect failed is never kept as the data socket.
    net::Close(s);
    // The listed codes choose only the wording; the socket is closed and the pause follows in
    // either case.
    if (IsOneOf(error, {10009, 10014, 10022, 10038, 10047, 10051, 10037, 10048, 10049, 10060, 10061}))
        Report(LogError, " Socket %d %d (Can't connect to remote process):  %d\n", handlerType_, port_, error);
    else
        Report(LogError, " Socket %d %d (did not connect to remote process):  %d\n", handlerType_, port_, error);
    Pause(FailureWaitMs);
}

// Stores listenSocket_ only after bind and listen have both worked, so a failure leaves no
// half-ready listener and the caller can simply try again.
bool ESocket::OpenListenSocket(int backlog)
{
    net::SocketHandle s = net::OpenTcp();
    if (s == net::InvalidSocket) {
        Report(LogError, " Listen (Can't aquire socket %d): %d\n", port_, net::LastError());
        return false;
    }
    if (net::Bind(s, listenAddress_) != 0) {
        Report(LogError, " Bind (Can't bind socket %d): %d\n", port_, net::LastError());
        net::Close(s);
        return false;
    }
    if (net::Listen(s, backlog) != 0) {
        Report(LogError, " Listen failed (socket %d): %d\n", port_, net::LastError());
        net::Close(s);
        return false;
    }
    net::SetNonBlocking(s, true);
    listenSocket_ = s;
    // Listed so that OpenClient of a program link can recognise this port as our own; CloseListen
    // takes it off again.
    if (programLink_)
        OwnListenerAdd(s);
    return true;
}

void ESocket::OpenServer()
{
    // The listener outlives its clients, so it is made only when missing; after a lost client the
    // same one is used again.
    if (!IsListening() && !OpenListenSocket(2)) {
        Pause(FailureWaitMs);
        return;
    }
    net::SocketSet r, e;
    r.Add(listenSocket_);
    e.Add(listenSocket_);
    // Only a glance, without sleeping (a wait of even 100 µs puts the thread
    // to sleep and wakes it again on every pass): the owner's loop calls Open
    // again and again, and must not be held up while no client comes.
    int n = net::Select(&r, nullptr, &e, 0);
    // Doubles as the failure flag. Each text must take two integers, the port and the error,
    // because one Report call below serves them all.
    const char* failure = nullptr;
    int error = 0;
    if (n < 0) {
        failure = " IL select failed (socket %d): %d\n";
        error = net::LastError();
    } else if (e.Count() > 0) {
        failure = " IL select socket error (socket %d): %d\n";
        error = net::GetPendingError(listenSocket_);
    } else if (r.Count() > 0) {
        net::Address from;
        net::SocketHandle s = net::Accept(listenSocket_, &from);
        if (s != net::InvalidSocket) {
            net::SetNonBlocking(s, true);
            Connected(s, from);
            ApplyOptions(s, true);
            return;
        }
        error = net::LastError();
        if (error == net::ErrorWouldBlock || error == net::ErrorConnectionAborted)
            return; // the caller gave up before we took it
        failure = " accept failed (socket %d): %d\n";
    }
    if (failure) {
        Report(LogError, failure, port_, error);
        // Dropping the listener makes the next Open bind a new one.
        CloseListen();
        Pause(FailureWaitMs);
    }
}

void ESocket::OpenUdp()
{
    net::SocketHandle s = net::OpenUdp();
    if (s == net::InvalidSocket) {
        Report(LogError, " Socket %x (Can't aquire socket %d): %d\n", handlerType_, port_, net::LastError());
        return;
    }
    // The system refuses to send to a broadcast address until the socket has this option.
    if (net::SetBroadcast(s, true) != 0) {
        Report(LogError, " Socket %x (Can't set broadcast mode %d): %d\n", handlerType_, port_, net::LastError());
        net::Close(s);
        return;
    }
    // Address 0 receives on all interfaces; port_ is the local port.
    if (net::Bind(s, net::Address{0, static_cast<std::uint16_t>(port_)}) != 0) {
        Report(LogError, " Socket %x (Can't bind broadcast socket %d): %d\n", handlerType_, port_, net::LastError());
        net::Close(s);
        return;
    }
    net::SetNonBlocking(s, true);
    // Changes only where datagrams are sent. With port_ 5000 and destinationPort_ 6000, the socket
    // receives on 5000 and sends to 6000.
    if (destinationPort_ != 0)
        peer_.port = static_cast<std::uint16_t>(destinationPort_);
    Connected(s, peer_);
    ApplyOptions(s, false);
}

void ESocket::ApplyOptions(net::SocketHandle s, bool tcp)
{
    auto report = [this](const std::string& text) { Report(LogWarning, "%s", text.c_str()); };
    for (bool receive : {true, false}) {
        int current = 0;
        if ((receive ? net::GetReceiveBufferSize(s, &current) : net::GetSendBufferSize(s, &current)) != 0) {
            Report(LogWarning, " Invalid parameter to socketGetBuff(): %d", net::LastError());
            // When the present size cannot be read, the floor stands in for it and the buffer is
            // still handled.
            current = SocketBufferFloor;
        }
        SocketBufferRaise(s, receive, receive ? receiveBufferSize_ : transmitBufferSize_, current,
                          handlerType_, port_, report);
    }
    // The system option is the reverse of nagle_: no-delay on means small writes are not held back
    // to be joined.
    if (tcp && net::SetNoDelay(s, !nagle_) != 0)
        Report(LogWarning, " Socket %d %d Can't setsockopt: %d\n", handlerType_, port_, net::LastError());
}

// The one place where a new data socket is stored. It starts garbageBytes_ at zero, so TakeOver
// must copy that count after calling this.
void ESocket::Connected(net::SocketHandle s, const net::Address& peer)
{
    dataSocket_ = s;
    connectedPeer_ = peer;
    garbageBytes_ = 0;
}

void ESocket::CloseData()
{
    if (!IsOpen())
        return;
    if (net::Close(dataSocket_) != 0)
        Report(LogWarning, " Socket %d %d  ID:  %i close failed: %i\n", handlerType_, port_, dataSocket_,
               net::LastError());
    // Forgotten even if the close failed, so the endpoint counts as closed and the next Open can
    // make a new socket.
    dataSocket_ = net::InvalidSocket;
    connectedPeer_ = net::Address{};
    garbageBytes_ = 0;
}

void ESocket::CloseListen()
{
    if (!IsListening())
        return;
    // Must come before the close: afterwards the system may give the same handle value to another
    // socket.
    OwnListenerRemove(listenSocket_);
    if (net::Close(listenSocket_) != 0)
        Report(LogWarning, " Listen socket %d  ID:  %i close failed: %i\n", port_, listenSocket_, net::LastError());
    else
        Report(LogWarning, " Listen socket %d  ID:  %i closed\n", port_, listenSocket_);
    listenSocket_ = net::InvalidSocket;
}

// With false the listening socket stays, and new clients can still reach the port.
void ESocket::Close(bool both)
{
    CloseData();
    if (both)
        CloseListen();
}

// Common end of a failed read: returns -1 so callers can return it directly. They report first,
// while LastError still belongs to the read.
int ESocket::FailRead()
{
    CloseData();
    Pause(FailureWaitMs);
    return -1;
}

int ESocket::ReadDatagram(void* buffer, int size, int mode)
{
    bool polling = mode == ReadPoll || mode == ReadFirstReceive;
    if (!IsOpen() && polling)
        Open();
    // A polling caller sees a missing link as "nothing yet" (0), a waiting one as a failure (-1).
    if (!IsOpen())
        return polling ? 0 : -1;
    // A waiting read still ends after the stall time, so the owner sees its stop flag.
    if (!polling && Readable(dataSocket_, ReadStallMs * 1000) == 0)
        return 0;
    int n = net::ReceiveFrom(dataSocket_, buffer, size, &lastSender_);
    // Zero is a valid empty datagram here, not a closed link as with TCP.
    if (n >= 0)
        return n;
    int error = net::LastError();
    if (error == net::ErrorWouldBlock)
        return 0;
    Report(LogError, " Socket %d %d (initial read error?):  %d\n", handlerType_, port_, error);
    return FailRead();
}

// ReadFirstReceive returns whatever the first receive gave. ReadPoll returns 0 when nothing waits,
// but once bytes have come it stays until size is reached. Other modes go on to the completing
// loop even if nothing is there yet. Except for a polling read that finds the socket empty after
// all, -1 from an open link means it has been closed.
int ESocket::Read(void* buffer, int size, int mode)
{
    if (handlerType_ == UdpBroadcast)
        return ReadDatagram(buffer, size, mode);
    bool polling = mode == ReadPoll || mode == ReadFirstReceive;
    if (polling && !IsOpen())
        Open();
    if (!IsOpen())
        return polling ? 0 : -1;
    if (!buffer || size <= 0)
        return 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);

    if (mode != ReadAlways) {
        int n = Readable(dataSocket_, readTimeoutUs_);
        if (n < 0) {
            Report(LogError, " Socket %d %d  read selection failed: %i\n", handlerType_, port_, net::LastError());
            return FailRead();
        }
        // Only the polling modes give up here; a waiting read goes on to the loop below, which has
        // its own time limit.
        if (polling && n == 0)
            return 0;
    }
    int got = 0;
    if (polling) {
        int n = net::Receive(dataSocket_, bytes, size);
        // Zero bytes on a stream means the peer has closed its side.
        if (n == 0) {
            Report(LogError, " Socket %d %d <timeout> read failed: %i/%i\n", handlerType_, port_, 0, size);
            return FailRead();
        }
        if (n < 0) {
            int error = net::LastError();
            // Nothing was there despite the select. This -1 leaves the socket open, unlike the
            // failures below.
            if (error == net::ErrorWouldBlock)
                return -1;
            if (IsOneOf(error, {10009, 10014, 10022, 10061}))
                Report(LogError, " Socket %d %d (initial read error):  %d\n", handlerType_, port_, error);
            else
                Report(LogError, " Socket %d %d (initial read error?):  %d\n", handlerType_, port_, error);
            return FailRead();
        }
        got = n;
        if (mode == ReadFirstReceive)
            return got;
    }

    // Complete the read. Each empty pass waits at least 3 ms, so counting them
    // bounds the wait even when the tick stands still.
    std::uint32_t lastByte = Now();
    int emptyPasses = 0;
    while (got < size) {
        // Stopping gives up the bytes read so far and closes the link, since the rest of the block
        // would otherwise be taken for the start of the next.
        if (StopRequested()) {
            CloseData();
            return -1;
        }
        int ready = Readable(dataSocket_, 3000);
        if (ready < 0) {
            Report(LogError, " Socket %d %d subsequent read selection failed: %i\n", handlerType_, port_,
                   net::LastError());
            return FailRead();
        }
        if (ready > 0) {
            int n = net::Receive(dataSocket_, bytes + got, size - got);
            if (n > 0) {
                got += n;
                // Any progress restarts both limits, so a slow peer may take longer than
                // ReadStallMs in total as long as it never falls silent that long.
                lastByte = Now();
                emptyPasses = 0;
                continue;
            }
            if (n == 0) { // the peer closed
                Report(LogError, " Socket %d %d <timeout> read failed: %i/%i\n", handlerType_, port_, got, size);
                return FailRead();
            }
            int error = net::LastError();
            if (error != net::ErrorWouldBlock) {
                if (IsOneOf(error, {10009, 10014, 10022}))
                    Report(LogError, " Socket %d %d (subsequent read error):  %d\n", handlerType_, port_, error);
                else
                    Report(LogError, " Socket %d %d (subsequent read error?):  %d\n", handlerType_, port_, error);
                return FailRead();
            }
        }
        ++emptyPasses;
        // Whichever limit comes first ends the read. If ReadStallMs were 3000, the count would
        // allow 1001 empty passes in a row and stop at the 1002nd.
        if (Expired(Now(), lastByte, ReadStallMs) || emptyPasses > ReadStallMs / 3 + 1) {
            Report(LogError, " Socket %d %d <timeout> read failed: %i/%i\n", handlerType_, port_, got, size);
            return FailRead();
        }
    }
    return got;
}

// Takes what is there without waiting and without opening a link. Returns 0 when nothing is
// waiting and -1 when the link is missing or has just been closed.
int ESocket::ReadAvailable(void* buffer, int size)
{
    if (!IsOpen())
        return -1;
    int n = handlerType_ == UdpBroadcast ? net::ReceiveFrom(dataSocket_, buffer, size, &lastSender_)
                                         : net::Receive(dataSocket_, buffer, size);
    // A zero count is passed on only for UDP, where it is an empty datagram; for TCP it falls
    // through as a close by the peer.
    if (n > 0 || (n == 0 && handlerType_ == UdpBroadcast))
        return n;
    // An orderly close sets no error code, so 0 is reported instead of a stale one.
    int error = n == 0 ? 0 : net::LastError();
    if (n < 0 && error == net::ErrorWouldBlock)
        return 0;
    Report(LogError, " Socket %d %d (initial read error?):  %d\n", handlerType_, port_, error);
    return FailRead();
}

// The bytes stay in the socket for the next read. A negative result from the socket is passed on,
// and the link is left open.
int ESocket::Peek(void* buffer, int size)
{
    if (!IsOpen() || handlerType_ == UdpBroadcast || !buffer || size <= 0)
        return 0;
    return net::Peek(dataSocket_, buffer, size);
}

// A leaky bucket: bucket_ holds bytes sent but not yet drained at pacingRate_. With a chunk of
// 1000, a rate of 10000 and 800 bytes in the bucket, 50 ms drain 500, which leaves 300 and a
// budget of 700.
int ESocket::PacingBudget()
{
    if (pacingChunk_ == 0)
        return INT_MAX;
    std::uint32_t now = Now();
    if (now < lastDrainTick_)
        bucket_ = 0;
    else
        bucket_ -= static_cast<double>(now - lastDrainTick_) * 0.001 * pacingRate_;
    lastDrainTick_ = now;
    // Draining below empty earns no credit, so after a long idle time at most one chunk goes out
    // at once.
    if (bucket_ < 0 || bucket_ > pacingChunk_)
        bucket_ = 0;
    return pacingChunk_ - static_cast<int>(bucket_);
}

int ESocket::PacingWaitMs() const
{
    // A quarter of the time a full chunk takes to drain, but at least 5 ms. A chunk of 10000 at
    // 100000 bytes a second drains in 100 ms, so the wait is 25 ms.
    std::int64_t ms = static_cast<std::int64_t>(pacingChunk_) * 1000 / pacingRate_ / 4;
    return static_cast<int>(std::max<std::int64_t>(ms, 5));
}

// Returns the bytes handed to the socket, which can be fewer than length after a time-out or stop
// request; the caller must then send the rest. A missing link or a send error gives -1. UDP sends
// one datagram without pacing or time-out.
int ESocket::Write(const void* data, int length, int timeoutMs)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (handlerType_ == UdpBroadcast) {
        if (!IsOpen())
            Open();
        if (!IsOpen()) {
            Report(LogError, " Socket %d %d write failed (no connection):\n", handlerType_, port_);
            return -1;
        }
        int n = net::SendTo(dataSocket_, bytes, length, peer_);
        if (n < 0)
            Report(LogError, " Socket %d %d write error: %i r %i\n", handlerType_, port_, net::LastError(), n);
        return n;
    }

    const std::uint32_t start = Now();
    // A time-out above SinglePassTimeoutMs does not mean a long wait: it asks for one pass that
    // sends what fits and returns.
    const bool onePass = timeoutMs > SinglePassTimeoutMs;
    int written = 0;
    std::int64_t waitedMs = 0; // real time slept, bounds the loop when the tick stands still
    for (;;) {
        if (StopRequested())
            return written;
        if (!IsOpen())
            Open();
        if (!IsOpen()) {
            Report(LogError, " Socket %d %d write failed (no connection):\n", handlerType_, port_);
            Close(false);
            return -1;
        }
        // Tested after the link, so a write of zero bytes still opens it and returns 0 only when
        // it is there.
        if (written >= length)
            return written;
        // The budget is 0 while the bucket is full; the loop then sleeps instead of sending.
        int budget = std::min(PacingBudget(), length - written);
        if (budget > 0) {
            // Send first and wait for room only when the socket is full: a
            // link that keeps up costs one call per write, and the socket
            // wakes a waiting writer as soon as the peer has taken some.
            int n = net::Send(dataSocket_, bytes + written, budget);
            if (n < 0 && net::LastError() != net::ErrorWouldBlock) {
                Report(LogError, " Socket %d %d write error: %i r %i\n", handlerType_, port_, net::LastError(), n);
                break;
            }
            if (n > 0) {
                written += n;
                // Counts what the socket accepted, not what was offered, so a partial send uses up
                // only its own share.
                bucket_ += n;
            } else if (!onePass) {
                const int waitMs = RoomWaitMs(start, timeoutMs, waitedMs);
                net::SocketSet w;
                w.Add(dataSocket_);
                int ready = net::Select(nullptr, &w, nullptr, waitMs * 1000);
                if (ready < 0) {
                    Report(LogError, " Socket %d %d write select error: %i r %i\n", handlerType_, port_,
                           net::LastError(), ready);
                    break;
                }
                // Only a wait that ran its full time is added; an early wake means there is room
                // again, and the loop sends at once.
                if (ready == 0)
                    waitedMs += std::max(waitMs, 1);
            }
        } else {
            int wait = PacingWaitMs();
            Pause(wait);
            waitedMs += wait;
        }
        // Tested at the end of the pass, so even a time-out of 0 gets one try.
        if (onePass || Expired(Now(), start, timeoutMs) || waitedMs > timeoutMs)
            return written >= length ? length : written;
    }
    // Reached only after a socket error. Bytes sent earlier in this call are not reported, because
    // the link they went to is closed.
    CloseData();
    Pause(FailureWaitMs);
    return -1;
}

// One plain send with no opening, pacing or waiting. A full socket also gives -1, and the link
// stays open after any failure.
int ESocket::WriteDirect(const void* data, int length)
{
    if (!IsOpen())
        return -1;
    int n = handlerType_ == UdpBroadcast ? net::SendTo(dataSocket_, data, length, peer_)
                                         : net::Send(dataSocket_, data, length);
    return n < 0 ? -1 : n;
}

// Closes only the sending direction: the peer sees the end of the stream, while data it still
// sends can be read here.
int ESocket::FinishSending()
{
    if (!IsOpen() || handlerType_ == UdpBroadcast)
        return -1;
    return net::ShutdownSend(dataSocket_) == 0 ? 0 : -1;
}

// Looks at both sockets without waiting. Returns 0 only when a data link is open and no trouble
// was found; 1 tells the owner to call Open.
int ESocket::CheckLink()
{
    if (IsOpen()) {
        net::SocketSet e;
        e.Add(dataSocket_);
        int n = net::Select(nullptr, nullptr, &e, 0);
        if (n != 0) {
            if (n < 0)
                Report(LogError, " Socket %d %d test selection failed: %d\n", handlerType_, port_, net::LastError());
            else
                Report(LogError, " Socket %d %d error pending on socket: %d\n", handlerType_, port_,
                       net::GetPendingError(dataSocket_));
            CloseData();
            Pause(FailureWaitMs);
            return 1;
        }
    }
    if (IsListening()) {
        net::SocketSet r, e;
        r.Add(listenSocket_);
        e.Add(listenSocket_);
        int n = net::Select(&r, nullptr, &e, 0);
        if (n < 0 || e.Count() > 0) {
            if (n < 0)
                Report(LogError, " L select failed (socket %d): %d\n", port_, net::LastError());
            else
                Report(LogError, " L select socket error (socket %d): %d\n", port_, net::GetPendingError(listenSocket_));
            // A broken listener takes the client down with it, so that Open starts both again.
            Close(true);
            Pause(FailureWaitMs);
            return 1;
        }
        // A waiting caller replaces the present client, unless keepClient_ is set and that client
        // is still open. The caller stays in the listener's queue meanwhile.
        if (handlerType_ == TcpServer && r.Count() > 0 && !(keepClient_ && IsOpen())) {
            Report(LogWarning, " New connection requested (socket %d)\n", port_);
            CloseData(); // the next Open accepts the newcomer
            return 1;
        }
    }
    return IsOpen() ? 0 : 1;
}

// Moves the accepted socket into this object and closes the one held before; the listener stays.
// Settings such as port and buffer sizes are not copied.
void ESocket::TakeOver(ESocket& accepted)
{
    if (&accepted == this || !accepted.IsOpen())
        return;
    CloseData();
    Connected(accepted.dataSocket_, accepted.connectedPeer_);
    garbageBytes_ = accepted.garbageBytes_;
    // The handle now has one owner; without this the other object's destructor would close the
    // socket in use here.
    accepted.dataSocket_ = net::InvalidSocket;
}

// Returns a new endpoint that the caller must delete, or null when nobody waits or the caller has
// already gone.
ESocket* ESocket::Accept()
{
    if (!PollListen())
        return nullptr;
    net::Address from;
    net::SocketHandle s = net::Accept(listenSocket_, &from);
    if (s == net::InvalidSocket)
        return nullptr;
    net::SetNonBlocking(s, true);
    auto* accepted = new ESocket;
    accepted->hostName_ = hostName_;
    accepted->port_ = port_;
    // With this type Open does not try to connect, and source 2 keeps it from reading the settings
    // file.
    accepted->handlerType_ = TcpAccepted;
    accepted->settingsSource_ = 2;
    accepted->receiveBufferSize_ = receiveBufferSize_;
    accepted->transmitBufferSize_ = transmitBufferSize_;
    accepted->nagle_ = nagle_;
    accepted->Connected(s, from);
    accepted->ApplyOptions(s, true);
    return accepted;
}

int ESocket::PollListen()
{
    if (!IsListening())
        return 0;
    // A failed select counts as nobody waiting; CheckLink is where a broken listener is found.
    return Readable(listenSocket_, 0) > 0 ? 1 : 0;
}

// The raw select result: positive when there is room, 0 when full or closed, negative on failure,
// so callers should test for greater than 0.
int ESocket::IsWritable()
{
    if (!IsOpen())
        return 0;
    net::SocketSet w;
    w.Add(dataSocket_);
    return net::Select(nullptr, &w, nullptr, 0);
}

// Waits on this endpoint's data and listening sockets and, if given, on the other's data socket
// alone. It reads and accepts nothing; the caller does that next.
int ESocket::WaitForActivity(int timeoutMs, net::WakeUp* wake, const ESocket* other)
{
    net::SocketSet r;
    r.Add(dataSocket_);
    r.Add(listenSocket_);
    if (other)
        r.Add(other->dataSocket_);
    bool woken = false;
    // Select takes microseconds in an int: longer waits are cut to what it holds.
    const int micros = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{timeoutMs} * 1000, 0, INT_MAX));
    // A wait of 3000000 ms would be 3000000000 µs and is cut to 2147483647, nearly 36 minutes; the
    // caller then sees WaitTimedOut early.
    const int n = net::Select(&r, nullptr, nullptr, micros, wake, &woken);
    if (n < 0)
        return WaitFailed;
    // Socket activity wins when a wake-up comes at the same time, so WaitSocketReady does not rule
    // out that wake was signalled.
    if (n > 0)
        return WaitSocketReady;
    return woken ? WaitWoken : WaitTimedOut;
}

} // namespace nerivade
