#pragma once
// The topside data server: serves the program's live message stream to
// other topside programs on up to five client link pairs (a command link and
// a data link each) and, on bathymetric installations, on the output-only
// situation and NMEA links. Two hub observers feed it (TopsideDataProcessor,
// TopsideControlProcessor); every link has its own thread and its own bounded
// queue, so a slow client never holds up the hubs.
//
// One instance serves the program (Instance); tests make their own. Start,
// Stop and the processor steps belong to the start-all and stop-all
// sequence; the posting operations may be called from any thread.

#include "core/SocketStats.h"
#include "recording/TopsideAdmission.h"
#include "recording/TopsideState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace nerivade {

class TopsideControlProcessor;
class TopsideDataProcessor;
class TopsideHost;
struct MessageQueue;
struct SonarMessage;

class TopsideServer {
public:
    static constexpr int ClientLinks = 5;
    static constexpr std::uint32_t DataQueueSize = 64;
    static constexpr std::uint32_t CommandQueueSize = 128;
    static constexpr std::uint32_t OutputQueueSize = 64;

    // Admission states of client link 0.
    enum Admission { NotAdmitted = 0, ChallengeIssued = 1, Admitted = 2 };

    TopsideServer();
    // Deletes the processors, which stops the server.
    ~TopsideServer();
    TopsideServer(const TopsideServer&) = delete;
    TopsideServer& operator=(const TopsideServer&) = delete;

    static TopsideServer& Instance();

    void SetHost(TopsideHost* host) { host_ = host; }
    TopsideHost* Host() const { return host_; }

    // The topside step of start-all (once): the data processor, which starts
    // the server and registers with the data hub when it started, then the
    // control processor on the command hub.
    void StartProcessors();
    // The topside step of stop-all: deletes both processors (and so stops
    // the server and joins its threads).
    void DeleteProcessors();
    TopsideDataProcessor* DataProcessor() const { return dataProcessor_.get(); }

    // Creates the queues and starts the threads of the system type's links;
    // false (and nothing left running) when something could not be made.
    bool Start();
    // Sets the stop flag, joins every thread and frees every queue.
    void Stop();
    bool IsRunning() const { return running_; }
    const std::atomic<bool>& StopFlag() const { return stop_; }

    // The server layout by system type.
    static bool HasServer(int systemType);
    static bool ServesClientLink(int systemType, int link);
    static bool ServesOutputLinks(int systemType);

    // Each takes ownership of the block: 0 queued, -1 refused and freed (no
    // marker word, no such queue, queue full).
    int PostCommand(int link, SonarMessage* message);
    int PostData(int link, SonarMessage* message);
    // One more reference to a message that several clients' data queues
    // carry (AuxiliaryShare): 0 queued, -1 refused (the reference dropped).
    int PostDataShared(int link, const std::shared_ptr<const SonarMessage>& message);
    int PostSituation(SonarMessage* message);
    // Raw sentence text, no header: 0 queued, -1 refused.
    int PostNmea(std::span<const std::uint8_t> text);

    // Entries waiting on a client's data queue (status displays, tests).
    std::uint64_t DataQueueCount(int link) const;
    // True while the client link's queues exist.
    bool Serves(int link) const;

    TopsideState& State(int link) { return states_[static_cast<std::size_t>(link)]; }
    std::atomic<std::int32_t>& NmeaConnected() { return nmeaConnected_; }
    SocketStats& NmeaStats() { return nmeaStats_; }

    // Client link 0's admission, application-wide.
    int AdmissionState() const { return admission_.load(); }
    // Client link 1's own admission state, as its command link last set it.
    void SetLinkAdmission(int link, int state)
    {
        if (link == 1)
            linkAdmission_ = state;
    }
    // True when the client on a data link may be sent data: always, but on
    // the installations that admit their clients, where client links 0 and 1
    // serve only an admitted client.
    bool DataAdmitted(int link) const;
    int ClientKind() const { return clientKind_.load(); }
    void SetAdmission(int state, int kind);
    // The known clients of the admission exchange.
    TopsideAdmission& Admission() { return clients_; }
    // Unsubscribes everything the client subscribed to, except the
    // subsystems client link 1 always takes (0, 100, 101); for client link 0
    // also clears the admission state.
    void DropClient(int link);

    // The command queue of a client link, for its command thread.
    MessageQueue* CommandQueue(int link) const;

private:
    enum OutputLink { SituationLink = ClientLinks, NmeaLink = ClientLinks + 1 };
    void DataLinkThread(int link);
    void FreeQueues();

    TopsideHost* host_ = nullptr;
    std::mutex lock_;
    int started_ = 0; // bit 0: the processors were created
    std::unique_ptr<TopsideDataProcessor> dataProcessor_;
    std::unique_ptr<TopsideControlProcessor> controlProcessor_;

    std::array<TopsideState, ClientLinks> states_;
    std::atomic<std::int32_t> nmeaConnected_{0};
    SocketStats nmeaStats_;
    std::atomic<int> admission_{NotAdmitted};
    std::atomic<int> linkAdmission_{NotAdmitted};
    std::atomic<int> clientKind_{0};
    TopsideAdmission clients_;

    std::array<std::atomic<MessageQueue*>, ClientLinks> dataQueues_{};
    std::array<std::atomic<MessageQueue*>, ClientLinks> commandQueues_{};
    std::atomic<MessageQueue*> situationQueue_{nullptr};
    std::atomic<MessageQueue*> nmeaQueue_{nullptr};
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

} // namespace nerivade
