#pragma once
// The link to the bathymetry processing program ("Swath Forge"): an
// observer on the data hub that queues sonar and sensor messages for it, and
// three threads, each serving one listening link:
//   BathyCommand  parameters (3031), sensor selection (3034), array reset
//                 (1047) and calibrations (1011) out, keep-alives answered;
//                 message 25 at stop when the program runs here;
//   BathyDataOut  the sound speed (2060) when it comes up, then the queue;
//   BathyDataIn   results (3000) posted to the data hub in sequence order
//                 with source 7; 3060 and 3061 to their windows; 3062 taken;
//                 only from the address the processing program's command
//                 link comes from (other clients are dropped).
// Nothing here blocks the data hub: a message that finds the links down or
// the queue full is dropped (and counted). The control thread starts the
// processing program again, at most every 30 s, while its links are down.
// The destructor stops and joins the threads.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "bathymetry/BathyInterfaceState.h"
#include "core/MessageObserver.h"

namespace nerivade {

class BathyLinkHost;
class BathyParameterStore;
class ESocket;
class MessageProcessor;
struct MessageQueue;

class BathyInterfaceProcessor : public MessageObserver {
public:
    static constexpr std::uint32_t kQueueEntries = 512;
    static constexpr std::uint32_t kRestartIntervalMs = 30000;

    // Starts the three threads; the observer is added to the hub (when one
    // is given) once they run.
    BathyInterfaceProcessor(BathyParameterStore& store, BathyLinkHost& host, MessageProcessor* dataHub);
    ~BathyInterfaceProcessor() override;
    BathyInterfaceProcessor(const BathyInterfaceProcessor&) = delete;
    BathyInterfaceProcessor& operator=(const BathyInterfaceProcessor&) = delete;

    void OnMessage(SonarMessage* message, int source, int value) override;

    bool Started() const { return started_; }
    BathyInterfaceState& State() { return state_; }
    std::uint64_t DroppedForProcessor() const { return droppedOut_.load(); }
    std::uint64_t DroppedResults() const { return droppedResults_.load(); }
    // Messages BathyDataIn refused: a type the processing program does not
    // send on it, anything but keep-alives while the processing program is
    // not connected on BathyCommand, or a message from a client at another
    // address than the processing program's (the client is then dropped).
    std::uint64_t RefusedMessages() const { return refusedMessages_.load(); }

    // 0 queued, -2 queue full, -1 refused (links down, no marker).
    int QueueForProcessor(std::span<const std::uint8_t> message);
    // The send time-out of BathyDataOut for its Timeout setting.
    static int SendTimeoutMs(int timeoutSetting);
    // The centre frequency (kHz) of a type-80 payload.
    static float CentreFrequency(std::span<const std::uint8_t> payload);
    // Message 2060 as sent when BathyDataOut comes up.
    static std::vector<std::uint8_t> SoundSpeedMessage(float soundSpeed);

private:
    struct Link;
    void ControlThread();
    void ReaderThread();
    void OutputThread();
    void ApplyTvg(std::span<const std::uint8_t> payload, bool modeChanged);
    void RestartProcessorIfDue();

    BathyParameterStore& store_;
    BathyLinkHost& host_;
    MessageProcessor* hub_;
    BathyInterfaceState state_;
    MessageQueue* queue_ = nullptr;
    std::atomic<bool> stop_{false};
    // The command link's socket stops later than the threads: a read or
    // write cut short by the stop would drop the link before message 25.
    std::atomic<bool> commandSocketStop_{false};
    std::atomic<bool> commandDone_{false};
    std::array<std::thread, 3> threads_;
    bool started_ = false;
    bool registered_ = false;
    int mode_ = -1;
    int highFrequency_ = 0;
    std::atomic<std::uint64_t> droppedOut_{0};
    std::atomic<std::uint64_t> droppedResults_{0};
    std::atomic<std::uint64_t> refusedMessages_{0};
    std::uint32_t lastRestart_ = 0;
    bool restarted_ = false;
};

} // namespace nerivade
