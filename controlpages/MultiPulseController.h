#pragma once
// The multi-pulse calibration road to the sonar: the one object that sends
// the calibration messages 1180 to 1186 and keeps the sonar's last
// calibration status (the 804-byte block of the 1180 reply). It watches the
// command hub for the replies and sends through the command link (source 3,
// channel 0, sequence 250). The module start-up creates it (Start) and its
// stop removes it (Stop); everyone else reaches it through Instance, which is
// null outside that span.

#include "core/MessageObserver.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace nerivade {

class MessageProcessor;
class SonarCommandLink;

// The status block of message 1180 in both directions (little-endian).
struct MultiPulseStatusBlock {
    static constexpr int Size = 804;
    static constexpr int StatusFlagsOffset = 0;
    static constexpr int SeafloorOffsetTenthsOffset = 420;
    static constexpr int RegionEndTenthsOffset = 422;
    static constexpr std::uint16_t OffsetsFilled = 4;
    std::array<std::uint8_t, Size> bytes{};
};

class MultiPulseController : public MessageObserver {
public:
    static constexpr int StatusMessage = 1180;
    static constexpr int ModeSelectMessage = 1181;
    static constexpr int AcceptMessage = 1182;
    static constexpr int SourceMessage = 1183;
    static constexpr int PowerCalibrationMessage = 1184;
    static constexpr int PowerResetMessage = 1185;
    static constexpr int CalibrationModeMessage = 1186;
    static constexpr int ModeSelectDelayMs = 50;

    // Waits the given milliseconds between the status request and the mode
    // select (the user interface thread sleeps).
    using Pause = std::function<void(int)>;

    // `hub` (may be null) is the command hub the replies arrive on; the
    // controller registers with it here and removes itself on destruction.
    MultiPulseController(SonarCommandLink& link, MessageProcessor* hub, int systemType, Pause pause = nullptr);
    ~MultiPulseController() override;
    MultiPulseController(const MultiPulseController&) = delete;
    MultiPulseController& operator=(const MultiPulseController&) = delete;

    // Module start-up and stop; Start again replaces the controller.
    static void Start(SonarCommandLink& link, MessageProcessor* hub, int systemType, Pause pause = nullptr);
    static void Stop();
    static MultiPulseController* Instance();

    // The mode select value of a system type: 3 on 1, 10, 26, 27, 34 and 47,
    // else 1.
    static int ModeSelectValue(int systemType);

    void RequestStatus();
    void RequestStatusAndMode();
    void SetSubsystem(int number);
    void SelectSubsystem(int number);
    // Both send the status block; its result (0 sent).
    int SetSeafloorOffsetTime(float twoWayMs);
    int SetRegionTime(float twoWayMs);
    // Sends the status block with the offsets set; 0 sent (or nothing to
    // send), non-zero refused by the hub.
    int SendStatusBlock();
    int SendModeSelect(int value);
    int SendAcceptCalibration();
    int SendCalibrationSource(int value);
    int SendPowerCalibration(int value);
    int SendPowerReset(int value);
    int SendCalibrationMode(int value);

    void OnMessage(SonarMessage* message, int source, int value) override;

    int ReplyCount() const { return replyCount_.load(); }
    int ShortReplyCount() const { return shortReplies_.load(); }
    // Sends the hub refused (each also reported as a diagnostic).
    int SendFailures() const { return sendFailures_.load(); }
    int CalibrationSubsystem() const { return subsystem_; }
    float SeafloorOffsetTime() const { return offsetTime_; }
    float RegionTime() const { return regionTime_; }
    MultiPulseStatusBlock LastStatus() const;

private:
    int Send(const void* payload, int length, int messageType, int commandType);
    int SendValue(int messageType, int value);

    SonarCommandLink& link_;
    MessageProcessor* hub_;
    int systemType_;
    Pause pause_;
    int subsystem_ = 20;
    float offsetTime_ = -1.0f;
    float regionTime_ = -1.0f;
    std::atomic<int> replyCount_{0};
    std::atomic<int> shortReplies_{0};
    std::atomic<int> sendFailures_{0};
    mutable std::mutex lock_; // lastStatus_
    MultiPulseStatusBlock lastStatus_;
};

// The calibration dialogs' pacing of the seafloor offset and region sends:
// a change goes out once more than 1000 ms have passed since the last send
// or spin click, so the spins send a second after the last click and at most
// once a second. A send the hub refused stays due and is repeated by the
// next paced send.
class CalibrationSendPacer {
public:
    static constexpr std::uint64_t IntervalMs = 1000;

    // A spin click: the send waits a further interval.
    void NoteChange(std::uint64_t nowMs) { lastMs_ = nowMs; }
    // An edit sent its value at once (two-way ms).
    void NoteOffsetSent(float offset);
    void NoteRegionSent(float region);
    // Sends the values (two-way ms) through the controller when one differs
    // from the value last sent and the interval has passed; true when sent.
    bool Service(MultiPulseController& controller, float offset, float region, std::uint64_t nowMs);

private:
    std::optional<float> sentOffset_, sentRegion_;
    std::uint64_t lastMs_ = 0;
};

} // namespace nerivade
