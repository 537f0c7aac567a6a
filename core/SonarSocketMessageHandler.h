#pragma once
// Frames sonar messages on the two links to the sonar electronics (command
// and data link). Each incoming message is collected into a message block of
// its own and posted to the link's hub; while the hub is full the block is
// held and the link is read no further. Outgoing, five prebuilt link-control
// messages (keep-alive and the time-synchronisation messages) go before the
// link's send queue. It also takes part in time synchronisation with the
// sonar (types 22 and 23).
//
// All operations run on the socket layer's select thread.
//
// The sonar may set or correct this computer's clock (22/0, 23/0) only while
// time synchronisation is switched on for the link; the computer's clock
// itself is set only while "TimeSetAllowed" is on, otherwise only the
// program's clock follows.

#include "core/LinkStatistics.h"
#include "core/SocketMessageHandler.h"
#include "core/SonarMessageHeader.h"
#include "recording/clock/ClockKeeping.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace nerivade {

class MessageProcessor;
class TimeSyncStatistics;
struct MessageQueue;
struct SonarMessage;

class SonarSocketMessageHandler : public SocketMessageHandler {
public:
    // Pending control-message bits, lowest sent first.
    enum ControlBit : std::uint8_t {
        KeepAliveBit = 1,     // 41/1
        TimeAnswerBit = 2,    // 22/2 with our time
        TimeRequestBit = 4,   // 22/1
        ClockAdjustBit = 8,   // 23/0 with a correction
        ClockSetBit = 16,     // 22/0 with our time
    };

    enum LinkState { LinkDisconnected = 1, LinkConnected = 2 };

    // What the handler uses of its link (the NetworkIO that owns it).
    struct Link {
        MessageProcessor* hub = nullptr;      // receives what comes in
        int linkId = 0;                       // the source of posted messages (1 command, 2 data)
        MessageQueue* sendQueue = nullptr;    // what goes out; see SetSendQueue
        LinkStatistics* statistics = nullptr; // null: counters of the handler's own
        std::atomic<int>* linkState = nullptr; // null: a state of the handler's own
        bool timeSync = false;                // "EnableTimeSync", command link only
        std::int64_t maxMessageBytes = SonarLinkMaxMessageBytes; // a whole message, header included
    };

    explicit SonarSocketMessageHandler(const Link& link);
    ~SonarSocketMessageHandler() override;
    SonarSocketMessageHandler(const SonarSocketMessageHandler&) = delete;
    SonarSocketMessageHandler& operator=(const SonarSocketMessageHandler&) = delete;

    int GetHeaderSize(int linkId) override;
    std::int64_t GetPayloadSize(std::span<const std::uint8_t> header, int linkId) override;
    std::span<std::uint8_t> GetReceiveBuffer(std::int64_t totalBytes, bool& error, int linkId) override;
    void OnMessageReceived(int linkId) override;
    std::span<const std::uint8_t> GetNextMessage(int linkId) override;
    void OnMessageSent(int linkId) override;
    int OnAccept(SocketIO* connection, int linkId) override;
    void OnDisconnected(int linkId) override;
    void OnAliveTimeout(int linkId) override;
    void OnLinkUp(int linkId) override;
    void OnIdle(int linkId) override;

    void SetSendQueue(MessageQueue* queue) { link_.sendQueue = queue; }
    void SetTimeSync(bool on) { timeSync_ = on; }
    bool GetTimeSync() const { return timeSync_; }
    // The estimator the time answers go to (default the program's one).
    void UseTimeSyncStatistics(TimeSyncStatistics* statistics) { timeSyncStatistics_ = statistics; }

    int GetLinkState() const; // LinkState
    std::uint8_t GetPendingControl() const { return pending_; }
    bool IsPostPending() const { return postPending_; }
    // Queued messages dropped while the link was down, and messages dropped
    // because the link has no hub.
    std::int64_t GetMessagesDropped() const { return dropped_.load(); }

    // System type 34 swaps the two side-scan subsystems (20 and 21) in both
    // directions; set once at start-up.
    static void SetSideScanSubsystemSwap(bool swap);
    // Called when a link goes down, so that the system configuration last
    // received from the sonar is forgotten; set once at start-up.
    static void SetLinkDownHook(void (*hook)());

protected:
    // The sonar's answer (22/2) to our time request: Nerivade's estimator
    // decides on a correction or a clock setting for the sonar.
    virtual void OnTimeAnswer(const TimeValue& sonarTime);

    // A time-sync code: a value in ms above three event bits, the value
    // clamped so that the code never overflows.
    static std::int32_t TimeSyncCode(std::int64_t valueMs, std::int32_t lowBits);

    // The whole prebuilt control message of a bit (its payload at 16).
    std::span<std::uint8_t> ControlBytes(ControlBit bit);
    void SetPendingControl(ControlBit bit) { pending_ |= bit; }
    LinkStatistics& Statistics() const;
    // The millisecond clock when our last time request was due.
    std::uint32_t LastTimeRequest() const { return lastTimeRequest_; }

private:
    MessageProcessor* Hub() const;
    int LinkId() const;
    MessageQueue* SendQueue() const;
    void SetLinkState(int state);
    bool RetryPost();
    void PostReceived();
    void HandleLinkControl(SonarMessage* message);
    void DropQueued();
    void PutTime(int index);
    void BuildControlMessages();

    Link link_;
    LinkStatistics ownStatistics_;
    std::atomic<int> ownLinkState_{1};
    TimeSyncStatistics* timeSyncStatistics_ = nullptr;

    SonarMessage* received_ = nullptr;
    std::int64_t receivedTotal_ = -1;
    bool postPending_ = false;

    SonarMessage* sending_ = nullptr; // head of the send queue, being sent
    std::uint8_t pending_ = 0;
    std::uint8_t controlInProgress_ = 0;
    bool timeSync_ = false;
    std::uint32_t lastTimeRequest_ = 0;
    std::atomic<std::int64_t> dropped_{0};

    // The five control messages, whole, in bit order.
    std::array<std::array<std::uint8_t, 24>, 5> control_{};
};

} // namespace nerivade
