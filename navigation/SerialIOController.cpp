/*
 * Carries bytes between serial ports and a command link, with a worker thread for each port.
 * Replies from the hub are cloned in OnMessage, matched to a port by channel in QueueMessage and
 * left in that worker's queue. Run writes them to its line and passes what it reads there to the
 * link. Flags set under a worker's lock tell Run to stop, reopen or look at its record again. The
 * hub is joined after the workers start and left before they stop, so workers are in place while
 * messages may arrive.
 */
#include "navigation/SerialIOController.h"

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "core/MessageQueue.h"
#include "core/SonarCommandLink.h"
#include "core/SonarMessageHeader.h"
#include "navigation/RemoteSerialRelay.h"
#include "navigation/SerialPort.h"
#include "recording/clock/ClockKeeping.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace nerivade {

namespace {

constexpr std::uint16_t kTypeSerialData = 2000;
constexpr std::uint16_t kTypeSerialBreak = 2003;
constexpr int kSubsystemSerial = 100;
constexpr int kSourceDataLink = 2;
constexpr std::size_t kPrefixBytes = 12;

}  // namespace

SerialIOController::SerialIOController(RemoteSerialRelay& relay, SonarCommandLink* link, MessageProcessor* dataHub,
                                       int systemType)
    : relay_(relay), link_(link), hub_(dataHub) {
    const bool twoPorts = systemType == 0 || systemType == 1 || systemType == 10 || systemType == 28;
    workerCount_ = twoPorts ? 2 : 6;
    for (int i = 0; i < workerCount_; ++i) StartThread(i);
    if (hub_) hub_->AddObserver(this);
}

SerialIOController::~SerialIOController() {
    if (hub_) hub_->RemoveObserver(this);
    // Every worker is told to stop before the first join, so they wind down side by side and the
    // total wait is that of the slowest, not the sum.
    for (Worker& w : workers_) {
        {
            std::lock_guard<std::mutex> hold(w.wakeLock);
            w.stop.store(true);
        }
        w.wake.notify_all();
    }
    for (Worker& w : workers_) {
        if (w.thread.joinable()) w.thread.join();
        MessageQueueFree(w.queue);
        w.queue = nullptr;
    }
}

bool SerialIOController::StartThread(int i) {
    if (i < 0 || i >= workerCount_) return false;
    Worker& w = workers_[static_cast<std::size_t>(i)];
    if (w.thread.joinable()) return true;
    // Queue and receive buffer must exist before the thread does, because Run uses both without
    // checking them.
    if (!w.queue) w.queue = MessageQueueCreate(0, QueueCapacity);
    if (!w.queue) return false;
    w.receive.assign(ReceiveBufferSize, 0);
    w.stop.store(false);
    try {
        w.thread = std::thread([this, i] { Run(i); });
    } catch (const std::system_error&) {
        // Without a thread nothing would empty the queue, so it goes too and QueueMessage drops
        // messages for this port.
        MessageQueueFree(w.queue);
        w.queue = nullptr;
        return false;
    }
    return true;
}

void SerialIOController::Wake(int i, std::atomic<bool> Worker::*flag) {
    if (i < 0 || i >= static_cast<int>(workers_.size())) return;
    Worker& w = workers_[static_cast<std::size_t>(i)];
    {
        // The flag changes under the lock the waits use. Otherwise a worker that has just tested
        // its condition but is not yet asleep would miss the notification.
        std::lock_guard<std::mutex> hold(w.wakeLock);
        (w.*flag).store(true);
    }
    w.wake.notify_all();
}

void SerialIOController::RequestReopen(int i) { Wake(i, &Worker::reopen); }

void SerialIOController::RecordChanged(int i) { Wake(i, &Worker::recordChanged); }

bool SerialIOController::LineOpen(int i) const {
    return i >= 0 && i < static_cast<int>(workers_.size()) && workers_[static_cast<std::size_t>(i)].lineOpen.load();
}

void SerialIOController::OnMessage(SonarMessage* message, int source, int) {
    if (!message || source != kSourceDataLink) return;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    if (h.commandType != CommandTypeReply) return;
    if (h.messageType != kTypeSerialData && h.messageType != kTypeSerialBreak) return;
    if (h.channel == 0) return;
    // The worker handles the message later on its own thread, so it gets a clone that it can free
    // itself.
    SonarMessage* copy = SonarMessageClone(message);
    if (copy) QueueMessage(copy);
}

int SerialIOController::QueueMessage(SonarMessage* copy) {
    const int channel = SonarMessageGetHeader(copy).channel;
    int target = -1;
    // The lowest matching index wins when two records share a logical port. With two workers, a
    // match at index 3 has no worker and the copy is freed below.
    for (int i = 0; i < RemoteSerialRelay::PortCount && target < 0; ++i)
        if (relay_.GetLogicalPort(i) == channel) target = i;
    if (copy && target >= 0 && target < workerCount_) {
        Worker& w = workers_[static_cast<std::size_t>(target)];
        if (w.queue && w.thread.joinable() && MessageQueuePut(w.queue, kSourceDataLink, 0, copy) == kMessageQueuePut)
            return 0;
    }
    SonarMessageFree(copy);
    return -1;
}

bool SerialIOController::Pause(int i, int milliseconds) {
    Worker& w = workers_[static_cast<std::size_t>(i)];
    std::unique_lock<std::mutex> hold(w.wakeLock);
    // Only a stop ends this wait early. A reopen or record change also notifies, but the condition
    // sends the worker back to sleep for the rest of the time.
    w.wake.wait_for(hold, std::chrono::milliseconds(std::max(milliseconds, 0)), [&] { return w.stop.load(); });
    return !w.stop.load();
}

void SerialIOController::WaitForPort(int i) {
    Worker& w = workers_[static_cast<std::size_t>(i)];
    std::unique_lock<std::mutex> hold(w.wakeLock);
    w.wake.wait(hold, [&] { return w.stop.load() || w.reopen.load() || w.recordChanged.load(); });
}

void SerialIOController::Send(const std::uint8_t* bytes, int n, int type, int channel) {
    if (!link_) return;
    // The prefix holds seconds at offset 0 and milliseconds at 4, with bytes 8 to 11 left zero.
    // Five serial bytes make a payload of 17, and a break is sent as the 12-byte prefix alone.
    std::vector<std::uint8_t> payload(kPrefixBytes + static_cast<std::size_t>(n), 0);
    const TimeValue now = ClockNow();
    LeWriteI32(payload, 0, now.seconds);
    LeWriteI32(payload, 4, now.milliseconds);
    if (n > 0) std::memcpy(payload.data() + kPrefixBytes, bytes, static_cast<std::size_t>(n));
    link_->SendCommand(payload.data(), static_cast<int>(payload.size()), type, channel, CommandTypeSet,
                       kSubsystemSerial);
}

void SerialIOController::Run(int i) {
    Worker& w = workers_[static_cast<std::size_t>(i)];
    SerialPort* line = nullptr;
    int channel = 0;
    std::uint32_t interval = 100;
    auto close = [&] {
        if (!line) return;
        // Output still waiting is discarded first, so old bytes do not go out while the line
        // closes.
        SerialPortPurgeOutput(line);
        SerialPortClose(line);
        line = nullptr;
        w.lineOpen.store(false);
    };
    while (!w.stop.load()) {
        if (w.reopen.load()) close();
        // The reopen flag starts out true, so the first pass comes here. A failed open leaves the
        // line null, and the open is tried again after the 200 ms pause with a freshly read
        // record.
        if (w.reopen.load() || !line) {
            // Cleared before the record is read, so a change made after the
            // read still wakes the wait below.
            w.recordChanged.store(false);
            const SerialPortRecord r = relay_.Record(i);
            // A negative logical port means none is assigned: port 3 with logical port -1 sends on
            // channel 3.
            channel = r.logicalPort < 0 ? r.port : r.logicalPort;
            if (r.port <= 0) {
                // Nothing to serve until the record names a port: the worker
                // sleeps until its record changes, a reopen or the stop
                // instead of reading the record again every half second.
                WaitForPort(i);
            } else {
                // Waits stay short enough for a stop to be seen at once.
                interval = static_cast<std::uint32_t>(std::clamp(r.interval, 1, 1000));
                char name[32], mode[64];
                std::snprintf(name, sizeof name, "COM%i", r.port);
                // A record with 9600 baud and 8 data bits gives "9600,", the parity letter, then
                // ",8,1", the last being one stop bit.
                std::snprintf(mode, sizeof mode, "%i,%c,%i,%i", r.baud, SerialParityLetter(r.parity), r.dataBits, 1);
                line = SerialPortOpen(name, mode);
                if (line) {
                    SerialPortSetReadTimeout(line, 0.002f);
                    SerialPortPurgeOutput(line);
                    w.lineOpen.store(true);
                }
                Pause(i, 200);
            }
            w.reopen.store(false);
            continue;
        }
        int brk = 0;
        const int n = SerialPortRead(line, w.receive.data(), ReceiveBufferSize, &brk);
        // The link's state is taken once the bytes are in hand, so bytes that
        // arrive after the link came up are never judged by its earlier state.
        const bool connected = link_ && (link_->GetConnectionCounter() & 1) != 0;
        // An odd connection counter counts as connected. Bytes read while it is even are
        // discarded, not held back for a later connection.
        if (connected) {
            if (n > 0) Send(w.receive.data(), n, kTypeSerialData, channel);
            if (brk) Send(nullptr, 0, kTypeSerialBreak, channel);
        }
        // This wait also paces the loop: with an empty queue the line is read about once per
        // interval, while a queued message ends the wait early.
        if (MessageQueueWait(w.queue, interval) != 1) continue;
        while (MessageQueueEntry* e = MessageQueuePeek(w.queue)) {
            // The entry stays in the queue until its message has been written and freed. That
            // works because this worker is the only consumer.
            auto* m = static_cast<SonarMessage*>(e->data);
            const std::uint16_t type = SonarMessageType(m);
            if (type == kTypeSerialData) {
                const std::span<const std::uint8_t> payload = SonarMessagePayload(static_cast<const SonarMessage*>(m));
                // The sender's 12-byte prefix is not for the line: a payload of 20 writes 8 bytes,
                // and one of 12 or fewer writes nothing.
                if (payload.size() > kPrefixBytes)
                    SerialPortWrite(line, payload.data() + kPrefixBytes, static_cast<int>(payload.size() - kPrefixBytes));
            } else if (type == kTypeSerialBreak) {
                SerialPortSendBreak(line);
            }
            SonarMessageFree(m);
            MessageQueuePop(w.queue, 0);
        }
    }
    // Messages still queued at the stop are freed unsent, since the queue owns its copies.
    while (MessageQueueWait(w.queue, 10) == 1) {
        while (MessageQueueEntry* e = MessageQueuePeek(w.queue)) {
            SonarMessageFree(static_cast<SonarMessage*>(e->data));
            MessageQueuePop(w.queue, 0);
        }
    }
    close();
}

}  // namespace nerivade
