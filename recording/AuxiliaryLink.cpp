/*
 * Runs a link's traffic on one thread: RunQueueLoop receives from the socket, answers keep-alives
 * and sends what other threads have put in a MessageQueue. A queue entry is a message, a shared
 * message or raw bytes, and its kind tells how to send and free it; once queued, it belongs to the
 * queue until the loop or a drain frees it. Waits end early through a lock, a condition variable
 * and a list of wake-ups common to all links, so an owner sets its stop flag first and then calls
 * WakeWaiters. AuxiliaryQueueThreadStart and AuxiliaryQueueThreadStop keep that order around the
 * thread and its queue.
 */
#include "recording/AuxiliaryLink.h"

#include "core/LinkEndpoint.h"
#include "core/LinkLog.h"
#include "core/LittleEndian.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SocketStats.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarMessageIO.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nerivade {

namespace {

// The longest single write, and so about how long a stop can go unseen while a client takes
// nothing.
constexpr int SendSliceMs = 250;

// Shared by every link's waits: the stop flags belong to the owners, who
// wake the waiters after setting one. The three are made once and never
// destroyed: a server that outlives main() (a static one) still stops its
// links while the exit handlers run, and must find them whole.
std::mutex& WaitLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::condition_variable& WaitWake()
{
    static auto* wake = new std::condition_variable;
    return *wake;
}

// The wake-ups of the live links, signalled with the waiters: a link asleep
// on its sockets sees its stop flag at once too.
std::vector<platform::net::WakeUp*>& LiveWakes()
{
    static auto* wakes = new std::vector<platform::net::WakeUp*>;
    return *wakes;
}

// Has the plain function form the queue's hook takes; the pointer is the link's own wake_, as
// PutWakes sets it.
void SignalWake(void* wake)
{
    static_cast<platform::net::WakeUp*>(wake)->Signal();
}

// A pause after a failed socket wait, without which a wait that fails at once would make the loop
// spin.
constexpr int FailedWaitMs = 50;

} // namespace

// Cuts the buffer to header plus payload, so spare room behind the payload is not sent; the
// smaller of the two lengths keeps the cut inside the buffer.
std::span<const std::uint8_t> AuxiliaryMessageBytes(const SonarMessage* message)
{
    auto bytes = SonarMessageBytes(message);
    const std::size_t length = SonarMessageHeader::Size + SonarMessagePayload(message).size();
    return bytes.first(std::min(bytes.size(), length));
}

// Takes the message over whatever the result: queued on 0, already freed on -1. The caller must
// not touch it afterwards.
int AuxiliaryQueuePost(MessageQueue* queue, SonarMessage* message)
{
    if (!message)
        return -1;
    SonarMessageHeader h;
    // The put comes last, so a message that fails a check was never queued and can be freed here
    // without the queue holding it too.
    if (!queue || !h.Read(SonarMessageBytes(message)) || h.marker != SonarMessageHeader::Marker
        || MessageQueuePut(queue, 0, AuxiliaryEntryMessage, message) != kMessageQueuePut) {
        SonarMessageFree(message);
        return -1;
    }
    return 0;
}

AuxiliarySharedMessage AuxiliaryShare(SonarMessage* message)
{
    if (!message)
        return nullptr;
    return AuxiliarySharedMessage(message, [](const SonarMessage* m) { SonarMessageFree(const_cast<SonarMessage*>(m)); });
}

// Each queue gets its own heap-held reference to the one message, so posting to three links copies
// no message bytes and the last reference dropped frees it. On -1 the caller's reference is
// untouched, unlike with AuxiliaryQueuePost.
int AuxiliaryQueuePostShared(MessageQueue* queue, const AuxiliarySharedMessage& message)
{
    SonarMessageHeader h;
    if (!queue || !message || !h.Read(SonarMessageBytes(message.get())) || h.marker != SonarMessageHeader::Marker)
        return -1;
    auto* reference = new AuxiliarySharedMessage(message);
    if (MessageQueuePut(queue, 0, AuxiliaryEntryShared, reference) != kMessageQueuePut) {
        delete reference;
        return -1;
    }
    return 0;
}

// Copies the bytes, so the caller's buffer may be reused on return. No header is checked: they go
// out as given.
int AuxiliaryQueuePostRaw(MessageQueue* queue, std::span<const std::uint8_t> bytes)
{
    if (!queue)
        return -1;
    auto* block = new std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    if (MessageQueuePut(queue, 0, AuxiliaryEntryRaw, block) != kMessageQueuePut) {
        delete block;
        return -1;
    }
    return 0;
}

// The kind must be the one the data was posted with, since the cast rests on it alone; any kind
// other than raw or shared is freed as a plain message.
void AuxiliaryEntryFree(std::int32_t kind, void* data)
{
    if (kind == AuxiliaryEntryRaw)
        delete static_cast<std::vector<std::uint8_t>*>(data);
    else if (kind == AuxiliaryEntryShared)
        delete static_cast<AuxiliarySharedMessage*>(data);
    else
        SonarMessageFree(static_cast<SonarMessage*>(data));
}

// Peek and pop are separate steps, so only one thread may take from the queue at a time; the data
// is freed while the entry can still be read.
void AuxiliaryQueueDrain(MessageQueue* queue)
{
    while (MessageQueueEntry* e = MessageQueuePeek(queue)) {
        AuxiliaryEntryFree(e->value, e->data);
        MessageQueuePop(queue, 0);
    }
}

bool AuxiliaryQueueThreadStart(std::atomic<MessageQueue*>& queue, std::thread& thread, std::atomic<bool>& stop,
                               std::uint32_t capacity, std::function<void()> body)
{
    MessageQueue* created = MessageQueueCreate(1, capacity);
    if (!created)
        return false;
    // Cleared before the thread exists, or a flag left from an earlier run would end the new loop
    // at once. The queue is published before it too, so the body finds it.
    stop = false;
    queue = created;
    try {
        thread = std::thread(std::move(body));
    } catch (const std::exception&) {
        // With no thread to serve it, the queue is withdrawn and freed, leaving the caller nothing
        // to stop.
        queue = nullptr;
        MessageQueueFree(created);
        return false;
    }
    return true;
}

void AuxiliaryQueueThreadStop(std::atomic<MessageQueue*>& queue, std::thread& thread, std::atomic<bool>& stop)
{
    stop = true;
    AuxiliaryLink::WakeWaiters();
    // Joined before the queue is taken away, because the body may use it up to its last step.
    if (thread.joinable())
        thread.join();
    MessageQueue* left = queue.exchange(nullptr);
    AuxiliaryQueueDrain(left);
    MessageQueueFree(left);
}

// The stop flag is kept by reference, so it must outlive the link. A timeout of zero or less in
// the endpoint means the default one.
AuxiliaryLink::AuxiliaryLink(const LinkEndpoint& endpoint, int portOffset, int handlerType, Counters counters,
                             const std::atomic<bool>& stop)
    : counters_(counters), stop_(stop),
      messageTimeoutMs_(endpoint.timeout > 0 ? endpoint.timeout : DefaultMessageTimeoutMs)
{
    socket_.SetSettingsSource(1);
    socket_.SetHandlerType(handlerType);
    socket_.SetHostName(endpoint.hostName);
    socket_.SetStopFlag(&stop_);
    socket_.SetProgramLink(true);
    // A base port of 6000 with an offset of 2 gives 6002; only the sum is checked.
    const int port = endpoint.port + portOffset;
    if (socket_.SetPort(port) != 0) {
        // Never the endpoint's default port in its place: another link may
        // serve it.
        socket_.SetDisabled(true);
        LinkLogReport(endpoint.hostName + ": port " + std::to_string(port) + " out of range ("
                      + std::to_string(MinPort) + " to " + std::to_string(MaxPort) + "); link not opened");
    }
    if (endpoint.receiveBufferSize > 0)
        socket_.SetReceiveBufferSize(endpoint.receiveBufferSize);
    if (endpoint.sendBufferSize > 0)
        socket_.SetTransmitBufferSize(endpoint.sendBufferSize);
    if (counters_.stats)
        counters_.stats->SetEndpoint(endpoint.hostName, static_cast<std::uint16_t>(socket_.GetPort()));
    // From here on WakeWaiters may signal this link from another thread.
    std::lock_guard<std::mutex> hold(WaitLock());
    LiveWakes().push_back(&wake_);
}

AuxiliaryLink::~AuxiliaryLink()
{
    {
        // Taken off the list under the lock before the members go, so WakeWaiters can't signal a
        // wake-up that no longer exists.
        std::lock_guard<std::mutex> hold(WaitLock());
        auto& wakes = LiveWakes();
        wakes.erase(std::remove(wakes.begin(), wakes.end(), &wake_), wakes.end());
    }
    socket_.Close(true);
}

// Called for every message in or out; the exchange lets only the change from 0 to 1 count as a
// connection. MarkDisconnected does the same for the way back, so repeated reopens of a dead link
// count once.
void AuxiliaryLink::MarkConnected()
{
    if (counters_.connected && counters_.connected->exchange(1) == 0 && counters_.stats)
        ++counters_.stats->connections;
}

void AuxiliaryLink::MarkDisconnected()
{
    if (counters_.connected && counters_.connected->exchange(0) != 0 && counters_.stats)
        ++counters_.stats->disconnections;
}

void AuxiliaryLink::CountFailure()
{
    if (counters_.failures)
        ++*counters_.failures;
}


// True when the time ran out, false when the link is to stop, at once if the flag is already set.
// The condition is shared, so a wake meant for another link only makes this one check its own flag
// and sleep on.
bool AuxiliaryLink::Wait(int ms) const
{
    std::unique_lock<std::mutex> hold(WaitLock());
    WaitWake().wait_for(hold, std::chrono::milliseconds(std::max(ms, 0)), [this] { return stop_.load(); });
    return !stop_.load();
}

void AuxiliaryLink::WakeWaiters()
{
    {
        // A waiter holds this lock from checking its flag until it sleeps. Taking it here, after
        // the flag was set, means the notify below can't fall into that gap and be lost.
        std::lock_guard<std::mutex> hold(WaitLock());
        for (platform::net::WakeUp* wake : LiveWakes())
            wake->Signal();
    }
    WaitWake().notify_all();
}

// While this object lives, a put in the queue also ends the link's sleep on its sockets. The queue
// must outlive it, as the destructor takes the hook off again.
AuxiliaryLink::PutWakes::PutWakes(AuxiliaryLink& link, MessageQueue* queue) : queue_(queue)
{
    MessageQueueSetWakeHook(queue_, SignalWake, &link.wake_);
}

AuxiliaryLink::PutWakes::~PutWakes()
{
    MessageQueueSetWakeHook(queue_, nullptr, nullptr);
}

int AuxiliaryLink::WaitForWork(MessageQueue* queue, int timeoutMs)
{
    // The queue is armed before the sleep, and an answer of 1 skips the sleep as if woken.
    if (stop_.load() || MessageQueueArm(queue) == 1)
        return ESocket::WaitWoken;
    const int result = socket_.WaitForActivity(timeoutMs, &wake_);
    if (result == ESocket::WaitFailed)
        Wait(std::min(timeoutMs, FailedWaitMs));
    return result;
}

void AuxiliaryLink::Reopen(int waitMs)
{
    socket_.Close(false);
    MarkDisconnected();
    // A stop during the wait leaves the socket closed, and the caller's loop then ends on its
    // flag.
    if (Wait(waitMs))
        socket_.Open();
}

int AuxiliaryLink::Receive(std::uint8_t* buffer, int capacity)
{
    const int n = getSonarMessage(&socket_, buffer, capacity, messageTimeoutMs_);
    if (n > 0) {
        MarkConnected();
        if (counters_.stats)
            counters_.stats->CountIn(static_cast<std::uint64_t>(n));
    }
    return n;
}

std::vector<std::uint8_t> AuxiliaryLink::KeepAliveReply(std::span<const std::uint8_t> message,
                                                        std::uint8_t clientLink)
{
    SonarMessageHeader in;
    std::uint32_t counter = 0;
    // Both the length the header claims and the bytes really there are checked: a header claiming
    // 4 payload bytes with none behind it gets a reply with counter 0.
    if (in.Read(message) && in.payloadBytes >= 4 && message.size() >= SonarMessageHeader::Size + 4)
        counter = LeRead32(message, SonarMessageHeader::Size);
    SonarMessageHeader h = SonarMessageHeader::Make(MessageTypeKeepAlive, CommandTypeReply, 0, 0, 4);
    h.clientLink = clientLink;
    h.sequence = 0;
    std::vector<std::uint8_t> reply(KeepAliveBytes);
    h.Write(reply);
    LeWrite32(reply, SonarMessageHeader::Size, counter);
    return reply;
}

// Sends all the bytes or returns false. A false may leave part of a message on the wire, which is
// why RunQueueLoop reopens the link rather than sending the next one.
bool AuxiliaryLink::Send(std::span<const std::uint8_t> bytes, int timeoutMs)
{
    const int length = static_cast<int>(bytes.size());
    const std::uint32_t start = platform::clock::TickCount();
    int done = 0;
    int idleMs = 0; // bounds the send when the tick stands still (test clock)
    while (done < length) {
        if (stop_.load())
            return false;
        // The endpoint's write waits for room in the socket itself; a short
        // slice lets the stop flag be seen while a client is not reading.
        const int n = socket_.Write(bytes.data() + done, length - done, SendSliceMs);
        if (n < 0)
            return false;
        done += n;
        // Any progress starts the idle count afresh. With a timeout of 1000 and a clock that
        // stands still, four empty slices of 250 end the send.
        idleMs = n > 0 ? 0 : idleMs + SendSliceMs;
        // Unsigned subtraction stays right when the tick wraps: from 0xFFFFFF00 to 0x00000100 is
        // 512 ms.
        const std::uint32_t elapsed = platform::clock::TickCount() - start;
        if (done < length && (elapsed >= static_cast<std::uint32_t>(timeoutMs) || idleMs >= timeoutMs))
            return false;
    }
    MarkConnected();
    if (counters_.stats)
        counters_.stats->CountOut(static_cast<std::uint64_t>(length));
    return true;
}

// Only reads the entry; the caller still has to free it, sent or not.
bool AuxiliaryLink::SendEntry(std::int32_t kind, void* data)
{
    if (kind == AuxiliaryEntryRaw) {
        const auto* raw = static_cast<const std::vector<std::uint8_t>*>(data);
        return Send(*raw);
    }
    if (kind == AuxiliaryEntryShared)
        return Send(AuxiliaryMessageBytes(static_cast<const AuxiliarySharedMessage*>(data)->get()));
    return Send(AuxiliaryMessageBytes(static_cast<const SonarMessage*>(data)));
}

void AuxiliaryLink::RunQueueLoop(MessageQueue* queue, const LoopOptions& options)
{
    const PutWakes putWakes(*this, queue);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(options.receiveCapacity));
    socket_.Open();
    int woke = ESocket::WaitTimedOut;
    while (!stop_.load()) {
        // The milliseconds until the caller's own duty is next due; negative means it has none.
        const int passDueMs = options.eachPass ? options.eachPass() : -1;
        const int n = Receive(buffer.data(), options.receiveCapacity);
        // Data or an error shows the last socket wake had a cause, so the loop may sleep on the
        // sockets again.
        if (n != 0)
            woke = ESocket::WaitTimedOut;
        if (n > 0) {
            SonarMessageHeader h;
            h.Read(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
            if (h.messageType == MessageTypeKeepAlive
                && !Send(KeepAliveReply({buffer.data(), static_cast<std::size_t>(n)}))) {
                CountFailure();
                Reopen(options.reopenWaitMs);
            }
            // Goes back to receiving, so waiting input is read before queued entries are sent.
            // Messages other than keep-alives are dropped here.
            continue;
        }
        if (n < 0) {
            Reopen(options.reopenWaitMs);
            continue;
        }
        // The sockets tell of a client, its data and its errors, a put and
        // the stop end the sleep: the loop sleeps until one of them comes or
        // its own duty is due. It comes round at the queue wait as before
        // when it has nothing to watch (a listener that could not be set up),
        // no wake-up, or when a socket woke it last time without bringing
        // anything (so that one that stays ready never makes it spin).
        const bool sleeps = Wakeable() && woke != ESocket::WaitSocketReady
                            && (socket_.IsOpen() || socket_.IsListening());
        // A duty already due, 0, still gives a sleep of queueWaitMs, and a distant one is cut to
        // QuietCheckMs. The clamp needs queueWaitMs to be no larger than QuietCheckMs.
        const int sleepMs = passDueMs < 0 ? QuietCheckMs : std::clamp(passDueMs, options.queueWaitMs, QuietCheckMs);
        woke = ESocket::WaitTimedOut;
        if (options.holdWhileClosed && !socket_.IsOpen()) {
            // Nobody to send to: the entries wait for the next client.
            if (sleeps)
                woke = socket_.WaitForActivity(sleepMs, &wake_);
            if (socket_.CheckLink())
                Reopen(options.reopenWaitMs);
            continue;
        }
        if (sleeps)
            woke = WaitForWork(queue, sleepMs);
        // After a sleep the queue is only looked at, since the time has been spent; without one,
        // this wait sets the loop's pace.
        if (MessageQueueWait(queue, sleeps ? 0 : static_cast<std::uint32_t>(options.queueWaitMs)) == 1) {
            while (!stop_.load()) {
                MessageQueueEntry* e = MessageQueuePeek(queue);
                if (!e)
                    break;
                if (options.admitted && !options.admitted()) {
                    // Entries are thrown away while not admitted, not held back for later.
                    AuxiliaryEntryFree(e->value, e->data);
                    MessageQueuePop(queue, 0);
                    continue;
                }
                const bool sent = SendEntry(e->value, e->data);
                // Freed even when the send failed, so a failed entry is never sent again; those
                // behind it stay queued for the reopened link.
                AuxiliaryEntryFree(e->value, e->data);
                MessageQueuePop(queue, 0);
                if (!sent) {
                    CountFailure();
                    Reopen(options.reopenWaitMs);
                    break;
                }
            }
        } else if (socket_.CheckLink()) {
            Reopen(options.reopenWaitMs);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    socket_.Close(true);
    MarkDisconnected();
    // Entries left at the stop are freed unsent. One posted after this is caught by the drain in
    // AuxiliaryQueueThreadStop.
    AuxiliaryQueueDrain(queue);
}

} // namespace nerivade
