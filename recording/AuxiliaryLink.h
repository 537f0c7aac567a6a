#pragma once
// The worker side of one auxiliary TCP link (topside data and command links,
// target output, coverage mapper): one ESocket set up from the link's table
// entry, the link's counters, and the loop every listening link shares:
// answer a keep-alive (type 41) with a 20-byte type-41 reply echoing its
// counter, otherwise wait briefly on the link's bounded queue and send what
// is queued; on any failure close, count the loss, wait and reopen; end on
// the owner's stop flag.
//
// Between passes the thread sleeps on its queue, its sockets and the stop
// together (WaitForWork): a put, a client, data from it or the stop wakes it
// at once, and a quiet link still looks at itself every QuietCheckMs.
//
// Sends go out in slices so that a client that stopped reading holds the
// thread for at most the send time-out, and never past the stop flag.

#include "core/ESocket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace nerivade {

class LinkEndpoint;
class SocketStats;
struct MessageQueue;
struct SonarMessage;

// Queue entries of the auxiliary links own their block: a SonarMessage
// (value 0), raw text in a std::vector<std::uint8_t> (value 1), or one
// reference to a message that several queues carry at once (value 2, a
// heap-allocated AuxiliarySharedMessage), so that the same bytes go to every
// client without a copy per client.
inline constexpr std::int32_t AuxiliaryEntryMessage = 0;
inline constexpr std::int32_t AuxiliaryEntryRaw = 1;
inline constexpr std::int32_t AuxiliaryEntryShared = 2;

// A message block shared by the entries of several queues; freed with the
// last of them. Nobody writes to it once it is shared.
using AuxiliarySharedMessage = std::shared_ptr<const SonarMessage>;
// Takes ownership of the block (null for a null block).
AuxiliarySharedMessage AuxiliaryShare(SonarMessage* message);

// 0 queued; -1 refused (a null message or queue, no marker word 0x1601, a
// full queue); a refused message is freed.
int AuxiliaryQueuePost(MessageQueue* queue, SonarMessage* message);
// One more reference to a shared message as one entry: 0 queued, -1 refused
// (a null message or queue, no marker word, a full queue; the reference is
// dropped, the message stays with its other holders).
int AuxiliaryQueuePostShared(MessageQueue* queue, const AuxiliarySharedMessage& message);
// Raw bytes (no header) as one entry: 0 queued, -1 refused.
int AuxiliaryQueuePostRaw(MessageQueue* queue, std::span<const std::uint8_t> bytes);
// Frees every queued entry's block.
void AuxiliaryQueueDrain(MessageQueue* queue);
void AuxiliaryEntryFree(std::int32_t kind, void* data);
// A link thread that sends what others post to its queue: creates a queue of
// `capacity`, publishes it in `queue`, clears `stop` and runs `body` on
// `thread`. False, with nothing left behind, when either cannot be made.
bool AuxiliaryQueueThreadStart(std::atomic<MessageQueue*>& queue, std::thread& thread, std::atomic<bool>& stop,
                               std::uint32_t capacity, std::function<void()> body);
// Ends such a thread, then frees what is still queued and the queue.
void AuxiliaryQueueThreadStop(std::atomic<MessageQueue*>& queue, std::thread& thread, std::atomic<bool>& stop);
// The bytes of one whole message of a block: the header and the payload it
// announces, cut to what the block holds.
std::span<const std::uint8_t> AuxiliaryMessageBytes(const SonarMessage* message);

class AuxiliaryLink {
public:
    static constexpr int KeepAliveBytes = 20;
    static constexpr int SendTimeoutMs = 20000;
    // A message a peer sends must arrive whole within the link's time-out,
    // or this long when the link has none.
    static constexpr int DefaultMessageTimeoutMs = 10000;
    // The ports an auxiliary endpoint takes.
    static constexpr int MinPort = ESocket::MinPort;
    static constexpr int MaxPort = ESocket::MaxPort;
    // How long a link with nothing to do sleeps before it asks CheckLink.
    // Its sockets, its queue and the stop wake it at once, so the check
    // only looks for what they do not tell (and reopens a link with no
    // client): each look is two wake-ups of an otherwise idle thread.
    static constexpr int QuietCheckMs = 5000;

    struct Counters {
        std::atomic<std::int32_t>* connected = nullptr;
        SocketStats* stats = nullptr;
        std::atomic<std::int32_t>* failures = nullptr;
    };

    // handlerType as ESocket's; the port is the entry's plus portOffset.
    AuxiliaryLink(const LinkEndpoint& endpoint, int portOffset, int handlerType, Counters counters,
                  const std::atomic<bool>& stop);
    ~AuxiliaryLink();
    AuxiliaryLink(const AuxiliaryLink&) = delete;
    AuxiliaryLink& operator=(const AuxiliaryLink&) = delete;

    ESocket& Socket() { return socket_; }
    bool Stopping() const { return stop_.load(); }

    // The time a peer has to send one whole message.
    int MessageTimeoutMs() const { return messageTimeoutMs_; }
    // Polls for one message: its length (counted in, the link marked
    // connected), 0 when none, -1 on a read error (nothing done yet).
    int Receive(std::uint8_t* buffer, int capacity);
    // The reply to a keep-alive message: its first payload word, 0 when the
    // payload is shorter than 4 bytes; client-link byte as given.
    static std::vector<std::uint8_t> KeepAliveReply(std::span<const std::uint8_t> message,
                                                    std::uint8_t clientLink = 1);
    // Writes all bytes within the send time-out: true when all went out
    // (counted out, marked connected).
    bool Send(std::span<const std::uint8_t> bytes, int timeoutMs = SendTimeoutMs);

    void MarkConnected();
    void MarkDisconnected();
    void CountFailure();
    // Closes the data socket, marks the link down, waits and opens again.
    void Reopen(int waitMs);
    // Sleeps up to ms; false when the stop flag cut it short. The owner that
    // sets the stop flag calls WakeWaiters, which ends every such wait at
    // once (without it a wait still ends when its time is up).
    bool Wait(int ms) const;
    static void WakeWaiters();

    // While one lives, a put on the queue (or MessageQueueWake) ends the
    // link's WaitForWork at once.
    class PutWakes {
    public:
        PutWakes(AuxiliaryLink& link, MessageQueue* queue);
        ~PutWakes();
        PutWakes(const PutWakes&) = delete;
        PutWakes& operator=(const PutWakes&) = delete;

    private:
        MessageQueue* queue_;
    };
    // False when the system gave the link no wake-up: then neither a put nor
    // the stop ends WaitForWork, and the owner waits in short steps.
    bool Wakeable() const { return wake_.Valid(); }
    // Sleeps until an entry waits on `queue` (may be null; at once when one
    // already does), the link's sockets have something to read, a connection
    // waits on the listen socket, the stop, or timeoutMs passed. ESocket's
    // WaitResult; a failed wait sleeps a short while instead, so a loop
    // around it never spins.
    int WaitForWork(MessageQueue* queue, int timeoutMs);

    struct LoopOptions {
        int reopenWaitMs = 100;
        int receiveCapacity = 2048;
        int queueWaitMs = 100;
        // Keep entries while no client is connected (they go out once one is).
        bool holdWhileClosed = false;
        // Called at the top of every pass (the coverage mapper's launcher):
        // how soon it wants the next pass, in ms (at most every queueWaitMs),
        // or a negative value for no duty.
        std::function<int()> eachPass;
        // When set and false, queued entries are dropped unsent: the client
        // may not be served (not admitted).
        std::function<bool()> admitted;
    };
    // Runs the listening link's loop on `queue` until the stop flag is set,
    // then frees what is still queued.
    void RunQueueLoop(MessageQueue* queue, const LoopOptions& options);

private:
    bool SendEntry(std::int32_t kind, void* data);

    ESocket socket_;
    platform::net::WakeUp wake_;
    Counters counters_;
    const std::atomic<bool>& stop_;
    int messageTimeoutMs_;
};

} // namespace nerivade
