#pragma once
// The socket layer of the links to the sonar electronics: a list of SocketIO
// connections served by one select thread with non-blocking sockets. It
// connects clients and reconnects them after a drop, listens and accepts,
// watches each connection with two alive time-outs, can limit the send rate,
// and keeps the last diagnostic of each connection as a text.
//
// One lock guards the list and every connection's fields; it is held while
// handler operations run (they must not block) and released around select.
// The lock is recursive, so handlers may call the connection's setters.
//
// The select waits until a socket is ready, the thread is woken (Wake: a
// send was queued; also a connection added, released or closing, and stop)
// or the next once-a-second alive check is due. It looks again after the
// 10 ms select time-out only while it must: a handler that cannot take a
// message yet, or a send budget used up.

#include "platform/net/Socket.h"
#include "platform/net/WakeUp.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace nerivade {

class SocketIO;
class SocketMessageHandler;

class SocketIOManager {
public:
    enum ThreadState { NotStarted = 0, Running = 1, StopRequested = 2 };

    static constexpr int SelectTimeoutMicros = 10000;
    static constexpr int AliveCheckIntervalMs = 1000;

    SocketIOManager();
    // Stops the thread and deletes every connection still listed.
    ~SocketIOManager();
    SocketIOManager(const SocketIOManager&) = delete;
    SocketIOManager& operator=(const SocketIOManager&) = delete;

    // The program's socket layer.
    static SocketIOManager& Instance();

    // The socket library's start-up, as net::Startup (the default). Set before
    // StartThread; tests stand in a library that fails.
    using SocketStartup = int (*)(std::uint16_t requested, std::uint16_t* obtained);
    void SetSocketStartup(SocketStartup startup) { startup_ = startup; }

    // Starts the select thread once; later calls do nothing. The thread first
    // starts the socket library; when that fails, or gives another version
    // than 1.1, it says so in a message box and ends the program (exit code -1).
    void StartThread();
    // Asks the thread to leave its loop, wakes it from its select and joins it.
    void StopThread();
    // Makes the select thread look at its connections again at once: call it
    // after queuing something for a handler's GetNextMessage from another
    // thread. Any thread may call it; wake-ups before the select count too.
    void Wake();
    // Selects (waits) the thread made so far; for diagnostics and tests.
    std::uint64_t GetSelectCount() const { return selectCount_.load(); }
    int GetThreadState() const { return threadState_.load(); }

    // A client connection that connects now and, after a drop, again every
    // reconnectIntervalMs (above 100 ms; otherwise never). Null when the
    // connect cannot even start (host not found, no socket).
    SocketIO* OpenClient(const std::string& host, int port, int sendBufferSize,
                         int receiveBufferSize, SocketMessageHandler* handler,
                         int reconnectIntervalMs, int linkId, bool refuseOwnPorts = false);
    // A listener (backlog 5) on host ("0.0.0.0" = all interfaces) and port;
    // null when it cannot listen.
    SocketIO* OpenServer(const std::string& host, int port, int sendBufferSize,
                         int receiveBufferSize, SocketMessageHandler* handler, int linkId);

    // Takes the connection off the list, closes its socket and deletes it at
    // once, under the lock: when this returns the select thread no longer
    // uses the connection or its handler. Null is allowed.
    void Release(SocketIO* connection);

    // Both at least 1001 bytes and bytes per second to limit; else no limit.
    void SetRateLimit(int burstBytes, int bytesPerSecond);

    // The text of the last failed select ("" when none).
    std::string GetSelectError() const;
    int GetConnectionCount() const;
    // Every disconnection of every connection of every manager.
    static int GetDisconnectionTotal();

private:
    friend class SocketIO;

    void Run();
    void ServeOnce(std::unique_lock<std::recursive_mutex>& lock);
    // Microseconds the select may wait before the next alive check is due.
    int SelectWaitMicros();
    void AliveCheck();

    void Append(SocketIO* c);
    bool Connect(SocketIO& c);
    bool Listen(SocketIO& c);
    void MarkDown(SocketIO& c);
    void NoteActivity(SocketIO& c);
    // Closes a client whose far end is this program's own listener, marks
    // it down and reports it once.
    void RefuseOwnPort(SocketIO& c);
    void ApplyOptions(SocketIO& c);
    bool WantsToRead(SocketIO& c);
    bool Read(SocketIO& c, std::list<SocketIO*>& accepted);
    bool Accept(SocketIO& listener, std::list<SocketIO*>& accepted);
    void DeliverMessage(SocketIO& c);
    void FinishMessage(SocketIO& c);
    int Write(SocketIO& c, std::int64_t budget);

    mutable std::recursive_mutex lock_;
    std::list<SocketIO*> connections_;
    std::atomic<int> threadState_{NotStarted};
    std::thread thread_;
    std::mutex startLock_;
    platform::net::WakeUp wakeUp_;
    std::atomic<std::uint64_t> selectCount_{0};
    std::atomic<bool> socketsStarted_{false};
    SocketStartup startup_ = &platform::net::Startup;

    int clientsOpened_ = 0;
    int serversOpened_ = 0;
    std::int64_t burstBytes_ = 0;
    std::int64_t bytesPerSecond_ = 0;
    std::int64_t bytesUsed_ = 0;
    std::uint32_t lastRefillTick_ = 0;
    std::uint32_t lastAliveCheckTick_ = 0;
    bool aliveCheckedOnce_ = false;
    std::string selectError_;
};

} // namespace nerivade
