#pragma once
// The mapper's three data links, each a TCP client run by a thread of its
// own: "TopsideSocket" (1660) and "TopsideSocket2" (1661) to the topside's
// coverage links, which send coverage records (1341), and "TargetSocket"
// (1665) to the target logger, which sends target summaries (1263) and takes
// the mapper's open requests (1264).
//
// Every accepted message goes, as one heap block, into the inbound queue
// (locked; three writers, the chart's timer the one reader). Each entry's
// source is the message type and its value the byte count:
//   1341  a CoverageRecordBytes (the 100-byte body)
//   1263  a TargetNode (the 680-byte body)
//   other a SonarMessage (header and payload)
// FreeInboundBlock frees a block of any of these kinds.
//
// The table owns one outbound queue per link (no lock: the user-interface
// thread is its only writer, the link's thread its only reader) and the
// threads; StopThreads joins them and frees what the queues still hold.

#include "coveragemapper/CoverageStore.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace nerivade {
struct MessageQueue;
struct SonarMessage;
class ESocket;
} // namespace nerivade

namespace coveragemapper {

struct CoverageLinkEntry {
    const char* section = "";
    std::string hostName = "127.0.0.1";
    int port = 0;
    int xmitSize = 100000;
    int recvSize = 100000;
};

// The acceptance of coverage records by one link: the header's subsystem,
// the payload's size, units and position, and repeats of the last record
// accepted in the same slot (slot 0 for subsystems 0 and 20, slot 1 for 21).
class CoverageRecordFilter {
public:
    bool Accept(int subsystem, std::span<const std::uint8_t> payload);

private:
    std::array<CoverageRecordBytes, 2> slots_{};
};

// When an idle link is checked, probed or reopened, by the time since the
// last traffic (signed: a reference set ahead after a forced reconnect holds
// the link's supervision off for that long).
class LinkSupervisor {
public:
    enum class Action { None, CheckLink, SendProbe, Reopen, CheckThenKeepAlive };

    void Start(std::uint32_t now) { reference_ = now; }
    void Traffic(std::uint32_t now);
    void HoldOff(std::uint32_t now, std::uint32_t aheadMs) { reference_ = now + aheadMs; }
    void SetProbe(bool outstanding) { probe_ = outstanding; }
    void Sent() { idlePasses_ = 0; }
    Action Pass(std::uint32_t now);

    bool ProbeOutstanding() const { return probe_; }
    std::uint32_t Reference() const { return reference_; }

private:
    std::uint32_t reference_ = 0;
    bool probe_ = false;
    std::int32_t idlePasses_ = -10;
};

// The wait before a link opens again after a failure (a read error, a failed
// send or keep-alive, a broken link): 100 ms after a connection that carried
// traffic, then twice as long after each further failure up to 10 s, so a
// peer that is not there is tried every 10 s (as the topside's own links
// retry) rather than several times a second.
class ReconnectBackOff {
public:
    static constexpr int kFirstMs = 100;
    static constexpr int kLongestMs = 10000;
    // The wait before this attempt; the next one waits longer.
    int Next()
    {
        const int wait = next_;
        next_ = next_ >= kLongestMs / 2 ? kLongestMs : next_ * 2;
        return wait;
    }
    void Reset() { next_ = kFirstMs; }
    int Coming() const { return next_; }

private:
    int next_ = kFirstMs;
};

class CoverageLinkTable {
public:
    static constexpr int kLinks = 3;
    static constexpr int kTargetLink = 2;
    static constexpr std::uint32_t kOutboundSize = 8192;
    static constexpr int kReceiveBuffer = 65536;
    static constexpr int kSendTimeoutMs = 20000;

    explicit CoverageLinkTable(nerivade::MessageQueue* inbound);
    ~CoverageLinkTable();
    CoverageLinkTable(const CoverageLinkTable&) = delete;
    CoverageLinkTable& operator=(const CoverageLinkTable&) = delete;

    // Once per run: Load, then StartThreads.
    void Start();
    // Reads the three sections of the application profile.
    void Load();
    // 0 started, -1 when a queue or a thread could not be had (all stopped).
    int StartThreads();
    // Sets the stop flag, joins the threads, frees the outbound queues.
    void StopThreads();

    // Hands a whole message to the target link: 0 queued (the queue owns it),
    // -1 freed (no queue, no marker, queue full).
    int TargetLinkPost(nerivade::SonarMessage* message);

    CoverageLinkEntry& Entry(int index) { return entries_[index]; }
    // Keep-alives sent by a link (for tests and diagnostics).
    std::uint32_t KeepAlivesSent(int index) const { return keepAlives_[index].load(); }
    // Connections opened by a link after the first.
    std::uint32_t Reopens(int index) const { return reopens_[index].load(); }
    // The wait before the link's next reopen after a failure.
    int ReconnectWaitMs(int index) const { return reconnectWaits_[index].load(); }

private:
    // The body of each link's thread.
    void CoverageLinkThread(int index);
    bool SleepUnlessStopped(int ms);

    nerivade::MessageQueue* inbound_;
    std::array<CoverageLinkEntry, kLinks> entries_;
    std::array<std::atomic<nerivade::MessageQueue*>, kLinks> outbound_{};
    std::array<std::thread, kLinks> threads_;
    std::array<std::atomic<std::uint32_t>, kLinks> keepAlives_{};
    std::array<std::atomic<std::uint32_t>, kLinks> reopens_{};
    std::array<std::atomic<int>, kLinks> reconnectWaits_{};
    std::atomic<bool> stop_{false};
    std::mutex stopLock_;
    std::condition_variable stopWake_;
    int flags_ = 0;
};

// Frees an inbound entry's block by the entry's type.
void FreeInboundBlock(int type, void* data);
// Drains a queue of inbound entries, freeing every block.
void DrainInbound(nerivade::MessageQueue* queue);

// The keep-alive this program sends: type 41, command type 1, version 13,
// a 32-bit counter as payload; the reserved header bytes zero.
std::array<std::uint8_t, 20> MakeKeepAlive(std::uint32_t counter);

} // namespace coveragemapper
