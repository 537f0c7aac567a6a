#pragma once
// One TCP or UDP endpoint of an auxiliary link (topside data server, target
// output, coverage mapper, diagnostic and bathymetry links, network
// printers). Its owner is one worker thread: it sets the endpoint up, opens
// it, polls it with Read, writes with a time-out, asks CheckLink, and reopens
// after failures. Reads poll; writes wait up to their time-out, optionally
// paced by a leaky bucket. No call waits without bound on a dead peer.
//
// Handler types: 0 TCP client, 1 TCP server that accepts its one client
// itself, 2 TCP listener only (clients taken with Accept), 3 an accepted
// connection, 4 UDP with broadcast, 5 TCP client.
//
// Failures close the data socket; the next Read (modes 0 and 0xDEAD) or Write
// opens it again. Every diagnostic goes to the log hook (which discards them
// unless one is installed) and is kept as the endpoint's last diagnostic.

#include "platform/net/Socket.h"
#include "platform/net/WakeUp.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace nerivade {

class ESocket {
public:
    enum HandlerType {
        TcpClient = 0, TcpServer = 1, TcpListener = 2, TcpAccepted = 3, UdpBroadcast = 4, TcpClientExplicit = 5
    };
    enum ReadMode { ReadPoll = 0, ReadWait = 1, ReadFirstReceive = 0xDEAD, ReadAlways = -1 };
    enum LogLevel { LogFatal = 0, LogError = 1, LogWarning = 2 };

    static constexpr int DefaultPort = 1650;
    // The ports SetPort takes.
    static constexpr int MinPort = 500;
    static constexpr int MaxPort = 65000;
    static constexpr int DefaultBufferSize = 0x4000;
    static constexpr int MinBufferSize = 0x200;
    static constexpr int MaxBufferSize = 0x80000;
    static constexpr int NameCapacity = 128;
    // A write time-out above this makes one pass only.
    static constexpr int SinglePassTimeoutMs = 10066328;
    // A read that has started fails after this long without a byte.
    static constexpr int ReadStallMs = 4000;
    static constexpr int FailureWaitMs = 75;

    ESocket();
    virtual ~ESocket();
    ESocket(const ESocket&) = delete;
    ESocket& operator=(const ESocket&) = delete;

    using LogHook = void (*)(int level, const std::string& text);
    // For every endpoint of the program; null discards (the default).
    static void SetLogHook(LogHook hook);
    static int LiveCount();

    // Setters take effect on the next Open.
    void SetSettingsFile(const std::string& name);
    void SetHostName(const std::string& name);
    // 500 … 65000: 0; otherwise " Invalid port ID %d", the port kept, 1.
    int SetPort(int port);
    void SetReceiveBufferSize(int size);
    void SetTransmitBufferSize(int size);
    void SetHandlerType(int type);
    // 0 reads the settings file on every Open; 1 and 2 use the values set.
    void SetSettingsSource(int source);
    // Off (the default) switches TCP_NODELAY on.
    void SetNagle(bool wanted);
    // Port of the datagram destination (UDP); 0 = the endpoint's port.
    void SetDestinationPort(int port);
    // Chunk 0 … 1,000,000 bytes (0 = no pacing), rate 5000 … 100,000,000 B/s.
    void SetWritePacing(int chunkBytes, int bytesPerSecond);
    // How long the first wait of a read may take, in microseconds.
    void SetReadTimeout(int microseconds);
    // The owner's stop flag (may be null): a read or write in progress gives
    // up as soon as it is set, closing the data socket, so that no peer holds
    // the owner's thread past it.
    void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    bool StopRequested() const { return stop_ && stop_->load(); }
    // An endpoint whose settings were refused opens nothing (no port of
    // another link is taken in its place).
    void SetDisabled(bool disabled) { disabled_ = disabled; }
    bool IsDisabled() const { return disabled_; }
    // One of the program's own links: as a listener it is known as the
    // program's own port; as a client it never connects to such a port (the
    // link would talk to the program itself; reported once, it stays closed).
    void SetProgramLink(bool on) { programLink_ = on; }
    // Handler type 1: while set, a newcomer waiting on the listen socket does
    // not displace the connected client; the owner takes it with Accept.
    void SetKeepClient(bool keep) { keepClient_ = keep; }
    bool KeepsClient() const { return keepClient_; }
    // Takes over the connection of an accepted endpoint as this endpoint's
    // data socket (the old one is closed); `accepted` is left closed.
    void TakeOver(ESocket& accepted);

    void Open();
    // Closes the data socket, and the listen socket too when both is true.
    void Close(bool both);

    // Bytes read (size on success), 0 when nothing is there yet, -1 on
    // failure (the data socket is then closed). See ReadMode.
    int Read(void* buffer, int size, int mode = ReadPoll);
    // What one receive brings (at most size), 0, or -1.
    int ReadAvailable(void* buffer, int size);
    // A look at what is waiting on a connected stream, left in place: the
    // bytes copied, 0 when nothing is waiting (or not a stream), -1 when the
    // peer closed or the socket failed (a read then finds out which).
    int Peek(void* buffer, int size);
    // Bytes written (fewer when the time-out ran out) or -1 on failure.
    int Write(const void* data, int length, int timeoutMs);
    // One unpaced send: its result, or -1.
    int WriteDirect(const void* data, int length);
    // Tells the peer of the open connection that nothing more comes (it
    // reads what was sent, then finds the end) and goes on taking what it
    // sends: 0, or -1 with no connection. A connection closed while bytes of
    // the peer's wait unread is reset instead, and a reset can cost the peer
    // what it had not read yet.
    int FinishSending();

    // 1 when the link must be opened again, else 0.
    int CheckLink();
    // A waiting connection as a new endpoint (handler type 3, settings
    // source 2, this listener's buffer sizes), or null. The caller owns it.
    ESocket* Accept();
    int PollListen();
    int IsWritable();

    // Results of WaitForActivity.
    enum WaitResult { WaitFailed = -1, WaitTimedOut = 0, WaitSocketReady = 1, WaitWoken = 2 };
    // Sleeps until the data socket has something to read (data, the peer
    // closing, an error), a connection waits on the listen socket, `wake` is
    // signalled (or was, since it was last taken), or timeoutMs passed; the
    // data socket of `other` (may be null) is watched for reading too. The
    // owner of an endpoint that keeps its client (SetKeepClient) takes the
    // connections waiting on the listen socket (Accept), or this wait ends at
    // once while one waits. With no socket open it waits for `wake` or the
    // time only. A wait failure returns WaitFailed at once.
    int WaitForActivity(int timeoutMs, platform::net::WakeUp* wake, const ESocket* other = nullptr);

    // The leaky bucket: bytes that may be written now (INT32_MAX without
    // pacing), and how long a write waits when the budget is spent.
    int PacingBudget();
    int PacingWaitMs() const;

    bool IsOpen() const { return dataSocket_ != platform::net::InvalidSocket; }
    bool IsListening() const { return listenSocket_ != platform::net::InvalidSocket; }
    const std::string& GetHostName() const { return hostName_; }
    int GetPort() const { return port_; }
    int GetHandlerType() const { return handlerType_; }
    int GetReceiveBufferSize() const { return receiveBufferSize_; }
    int GetTransmitBufferSize() const { return transmitBufferSize_; }
    // The sender of the last datagram read (UDP).
    platform::net::Address GetLastSender() const { return lastSender_; }
    // The far end of the open connection: the client a server endpoint
    // accepted, the address a client connected to; zero while closed.
    platform::net::Address GetConnectedPeer() const { return connectedPeer_; }
    // Bytes the open connection has sent that were no part of a message
    // (counted by the message reader); 0 while closed and on a new connection.
    int GarbageBytes() const { return garbageBytes_; }
    void CountGarbage(int bytes)
    {
        if (IsOpen() && bytes > 0)
            garbageBytes_ = bytes > INT32_MAX - garbageBytes_ ? INT32_MAX : garbageBytes_ + bytes;
    }
    const std::string& GetLastDiagnostic() const { return lastDiagnostic_; }

private:
    void Report(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool ReadSettingsFile();
    void OpenClient();
    void OpenServer();
    bool OpenListenSocket(int backlog);
    void OpenUdp();
    void ApplyOptions(platform::net::SocketHandle s, bool tcp);
    int FailRead();
    int ReadDatagram(void* buffer, int size, int mode);
    void Connected(platform::net::SocketHandle s, const platform::net::Address& peer);
    void CloseData();
    void CloseListen();
    void Pause(int ms);

    std::string settingsFile_ = "socket.dat";
    std::string hostName_ = "127.0.0.1";
    int port_ = DefaultPort;
    int handlerType_ = TcpClient;
    int settingsSource_ = 0;
    platform::net::SocketHandle dataSocket_ = platform::net::InvalidSocket;
    platform::net::SocketHandle listenSocket_ = platform::net::InvalidSocket;
    platform::net::Address peer_;
    platform::net::Address listenAddress_;
    platform::net::Address lastSender_;
    platform::net::Address connectedPeer_;
    int garbageBytes_ = 0;
    int destinationPort_ = 0;
    int receiveBufferSize_ = DefaultBufferSize;
    int transmitBufferSize_ = DefaultBufferSize;
    bool nagle_ = false;
    int readTimeoutUs_ = 0;
    int pacingChunk_ = 0;
    int pacingRate_ = 5000;
    double bucket_ = 0;
    std::uint32_t lastDrainTick_ = 0;
    std::string lastDiagnostic_;
    const std::atomic<bool>* stop_ = nullptr;
    bool disabled_ = false;
    bool keepClient_ = false;
    bool programLink_ = false;
    bool ownPortReported_ = false;
};

} // namespace nerivade
