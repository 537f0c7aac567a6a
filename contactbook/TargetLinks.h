#pragma once
// The target logger's three links, each run by a thread of its own:
//
// - two topside target links (index 0 and 1), TCP clients of the topside's
//   target output ([MAIN] TOPSIDE and Port 1671; TOPSIDE2 and Port2 1672),
//   which hand every
//   message they receive, as one heap block, to the inbound queue, waiting
//   while it is full (the topside's sender is then held back by TCP);
// - the coverage server, listening on [COVERAGE] Port 1665 for the coverage
//   mapper: it sends the summaries of saved targets (1263) queued with
//   TargetCoverageServerPost, answers keep-alives and passes the mapper's
//   open requests (1264) to the inbound queue.
//
// The inbound queue belongs to the main dialog (locked; the dialog's timer is
// its one reader). Until it is set the links free what they receive.
//
// Each summary gets its own 200 attempts; every wait and every send gives up
// as soon as the stop flag is set, and Stop joins the threads, so no thread
// outlives the links.

#include "core/SocketStats.h"
#include "recording/CoverageMapperLink.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace nerivade {
class ESocket;
struct MessageQueue;
struct SonarMessage;
} // namespace nerivade

namespace contactbook {

// When an idle topside link is checked, probed or reopened, from the time
// since it last heard from the peer (signed: a time set ahead holds the
// supervision off until it has passed).
class TopsideLinkSupervisor {
public:
    enum class Action { None, CheckLink, SendKeepAlive, ReopenUnanswered, CheckThenKeepAlive, ReconnectIdle };

    void Start(std::uint32_t now) { last_ = now; idle_ = -10; outstanding_ = false; }
    void Traffic(std::uint32_t now) { last_ = now; idle_ = 0; outstanding_ = false; }
    void HoldOff(std::uint32_t now, std::uint32_t aheadMs) { last_ = now + aheadMs; }
    void SetOutstanding(bool on) { outstanding_ = on; }
    bool Outstanding() const { return outstanding_; }
    // One idle pass of a link that is (or is not) connected.
    Action Pass(std::uint32_t now, bool connected);

private:
    std::uint32_t last_ = 0;
    std::int32_t idle_ = -10;
    bool outstanding_ = false;
};

class TargetLinks {
public:
    static constexpr int TopsideReceiveBuffer = 1048576;
    static constexpr int CoverageReceiveBuffer = 2048;
    static constexpr std::uint32_t CoverageQueueSize = 64;
    static constexpr int SendTimeoutMs = 20000;
    static constexpr int SendAttempts = 200;
    static constexpr int InboundRetryMs = 10;

    TargetLinks() = default;
    ~TargetLinks();
    TargetLinks(const TargetLinks&) = delete;
    TargetLinks& operator=(const TargetLinks&) = delete;

    static TargetLinks& Instance();

    void SetInbound(nerivade::MessageQueue* queue) { inbound_.store(queue); }
    nerivade::MessageQueue* Inbound() const { return inbound_.load(); }

    // Reads the topside links' settings as the threads will, reporting to the
    // link log what they refuse (for a box at load).
    static void CheckTopsideSettings();
    // 0, or -1 when a thread could not be started (both then stopped).
    int TopsideTargetLinksStart();
    // Sets the stop flag and joins both threads.
    void TopsideTargetLinksStop();
    // First call only: the output queue and the thread. 0 or -1.
    int TargetCoverageServerStart();
    // Sets the stop flag and joins the thread; queued summaries are freed.
    void TargetCoverageServerStop();
    // Takes ownership: 0 queued; -1 freed (null, no queue, no marker, full).
    int TargetCoverageServerPost(nerivade::SonarMessage* message);

    nerivade::SocketStats& TopsideStats(int index) { return topsideStats_[static_cast<std::size_t>(index)]; }
    bool TopsideConnected(int index) const { return topsideConnected_[static_cast<std::size_t>(index)].load(); }
    nerivade::CoverageState& Coverage() { return coverage_; }
    std::uint32_t SummariesDropped() const { return dropped_.load(); }

private:
    void TopsideTargetLinkThread(int index);
    void TargetCoverageServerThread();
    // Puts a copy of the message into the inbound queue. With a stop flag it
    // waits while the queue is full, until there is room or the flag is set;
    // without, a full queue drops the message. A message that is not put is freed.
    void Deliver(const std::uint8_t* message, int length, const std::atomic<bool>* holdWhileFull = nullptr);
    bool Nap(const std::atomic<bool>& stop, int ms);
    void Reopen(nerivade::ESocket& socket, const std::atomic<bool>& stop, bool& connected,
                nerivade::SocketStats& stats);

    std::atomic<nerivade::MessageQueue*> inbound_{nullptr};
    std::array<std::thread, 2> topside_;
    std::array<nerivade::SocketStats, 2> topsideStats_;
    std::array<std::atomic<bool>, 2> topsideConnected_{};
    std::atomic<bool> topsideStop_{false};
    std::thread coverageThread_;
    std::atomic<bool> coverageStop_{false};
    std::atomic<bool> coverageStarted_{false};
    std::mutex postLock_;  // the output queue's life against posts
    nerivade::MessageQueue* output_ = nullptr;
    nerivade::CoverageState coverage_;
    std::atomic<std::uint32_t> dropped_{0};
    std::mutex napLock_;
    std::condition_variable napWake_;
};

// The program's links.
int TopsideTargetLinksStart();
void TopsideTargetLinksStop();
int TargetCoverageServerStart();
void TargetCoverageServerStop();
int TargetCoverageServerPost(nerivade::SonarMessage* message);

// The keep-alive (type 41, version 13, 4-byte counter): client-link 0 and
// command type 1 from the topside links, 1 and 2 from the coverage server.
std::array<std::uint8_t, 20> MakeTargetKeepAlive(std::uint8_t clientLink, std::uint8_t commandType,
                                                 std::int32_t counter);

} // namespace contactbook
