/*
 * Runs the links that carry live sonar messages to topside clients, one thread per link. Start
 * makes a queue for each link the system type serves and then the threads; the Post functions put
 * the hub observers' messages into those queues, and DataLinkThread passes each queue to the loop
 * that serves its socket. Client subscriptions live in states_, and links 0 and 1 can also be held
 * back by an admission state kept in atomics, since several threads touch it. StartProcessors and
 * DeleteProcessors drive this life cycle through the data processor, whose constructor starts the
 * server and whose destructor stops it.
 */
#include "recording/TopsideServer.h"

#include "core/MessageQueue.h"
#include "core/NetworkSettings.h"
#include "recording/AuxiliaryLink.h"
#include "recording/TopsideCommandTable.h"
#include "recording/TopsideCommandLink.h"
#include "recording/TopsideControlProcessor.h"
#include "recording/TopsideDataProcessor.h"
#include "recording/TopsideHost.h"

namespace nerivade {

namespace {

bool OneOf(int v, std::initializer_list<int> list)
{
    for (int x : list)
        if (v == x)
            return true;
    return false;
}

} // namespace

TopsideServer::TopsideServer() = default;

TopsideServer::~TopsideServer()
{
    // Deleting the data processor already stops the server. The Stop that follows covers a server
    // started directly through Start, and repeating it does no harm because it then finds no
    // threads and empty queue slots.
    DeleteProcessors();
    Stop();
}

TopsideServer& TopsideServer::Instance()
{
    static TopsideServer server;
    return server;
}

void TopsideServer::StartProcessors()
{
    std::lock_guard<std::mutex> lock(lock_);
    // The bit stays set after DeleteProcessors, so the processors are created at most once for
    // each server object.
    if (started_ & 1)
        return;
    started_ |= 1;
    dataProcessor_ = std::make_unique<TopsideDataProcessor>(*this);
    if (dataProcessor_->IsRegistered())
        controlProcessor_ = std::make_unique<TopsideControlProcessor>(*this);
}

void TopsideServer::DeleteProcessors()
{
    std::unique_ptr<TopsideDataProcessor> data;
    std::unique_ptr<TopsideControlProcessor> control;
    {
        // The pointers are moved out under the lock but destroyed after its release, because
        // deleting the data processor waits for the link threads to end. The control processor
        // goes first, while the queues still exist.
        std::lock_guard<std::mutex> lock(lock_);
        data = std::move(dataProcessor_);
        control = std::move(controlProcessor_);
    }
    control.reset();
    data.reset();
}

bool TopsideServer::HasServer(int systemType)
{
    return !OneOf(systemType, {8, 17, 19, 50, 51});
}

// Start asks this twice, for queues and for threads, so both passes pick the same links: type 29
// gets links 1 to 4, type 27 link 0 alone, type 43 links 0 and 1, and type 8 none.
bool TopsideServer::ServesClientLink(int t, int link)
{
    if (!HasServer(t) || link < 0 || link >= ClientLinks)
        return false;
    if (t == 29)
        return link >= 1;
    if (OneOf(t, {27, 33, 41, 42, 45, 46, 0, 1, 10, 11, 12, 13, 16, 18, 20, 26, 28, 30, 34, 37, 38}))
        return link == 0;
    return link <= 1; // 43, 44 and every other type
}

bool TopsideServer::ServesOutputLinks(int t)
{
    return OneOf(t, {27, 33, 41, 42, 43, 44, 45, 46});
}

bool TopsideServer::Start()
{
    // A second call reports the running server as a success; without a host the answer is false.
    if (running_ || !host_)
        return running_;
    const int type = host_->SystemType();
    stop_ = false;
    for (int i = 0; i < ClientLinks; ++i) {
        if (!ServesClientLink(type, i))
            continue;
        // Queues have to exist before the threads, because DataLinkThread loads its queue pointer
        // just once, when it starts.
        dataQueues_[i] = MessageQueueCreate(1, DataQueueSize);
        commandQueues_[i] = MessageQueueCreate(1, CommandQueueSize);
        if (!dataQueues_[i] || !commandQueues_[i]) {
            FreeQueues();
            return false;
        }
    }
    try {
        if (ServesOutputLinks(type)) {
            situationQueue_ = MessageQueueCreate(1, OutputQueueSize);
            nmeaQueue_ = MessageQueueCreate(1, OutputQueueSize);
            if (!situationQueue_ || !nmeaQueue_)
                throw std::bad_alloc();
            threads_.emplace_back([this] { DataLinkThread(SituationLink); });
            threads_.emplace_back([this] { DataLinkThread(NmeaLink); });
        }
        auto data = [this](int i) { threads_.emplace_back([this, i] { DataLinkThread(i); }); };
        auto command = [this](int i) { threads_.emplace_back([this, i] { TopsideCommandLink(*this, i).Run(); }); };
        for (int i = 0; i < ClientLinks; ++i) {
            if (!ServesClientLink(type, i))
                continue;
            if (i == 1) {
                command(i);
                data(i);
            } else {
                data(i);
                command(i);
            }
        }
    } catch (const std::exception&) {
        running_ = true;
        // Some threads may already be running here, for instance when the third could not be
        // created, so they must be joined before the queues go.
        Stop();
        return false;
    }
    running_ = true;
    return true;
}

void TopsideServer::Stop()
{
    // The order matters: the flag is set before the waiters are woken, so that they find it, and
    // the threads are joined before FreeQueues because they hold raw queue pointers.
    stop_ = true;
    AuxiliaryLink::WakeWaiters();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
    threads_.clear();
    FreeQueues();
    running_ = false;
}

void TopsideServer::FreeQueues()
{
    auto release = [](std::atomic<MessageQueue*>& slot) {
        // The slot is emptied before its queue is freed, so a later load gets null and not a
        // dangling pointer.
        MessageQueue* q = slot.exchange(nullptr);
        AuxiliaryQueueDrain(q);
        MessageQueueFree(q);
    };
    for (auto& q : dataQueues_)
        release(q);
    for (auto& q : commandQueues_)
        release(q);
    release(situationQueue_);
    release(nmeaQueue_);
}

bool TopsideServer::Serves(int link) const
{
    return link >= 0 && link < ClientLinks && dataQueues_[link].load() != nullptr;
}

std::uint64_t TopsideServer::DataQueueCount(int link) const
{
    return link >= 0 && link < ClientLinks ? MessageQueueCount(dataQueues_[link].load()) : 0;
}

MessageQueue* TopsideServer::CommandQueue(int link) const
{
    return link >= 0 && link < ClientLinks ? commandQueues_[link].load() : nullptr;
}

int TopsideServer::PostCommand(int link, SonarMessage* message)
{
    // An unknown link turns into a null queue instead of an early return: the block is already
    // owned here, and the refusal path has to free it.
    return AuxiliaryQueuePost(CommandQueue(link), message);
}

int TopsideServer::PostData(int link, SonarMessage* message)
{
    return AuxiliaryQueuePost(link >= 0 && link < ClientLinks ? dataQueues_[link].load() : nullptr, message);
}

int TopsideServer::PostDataShared(int link, const std::shared_ptr<const SonarMessage>& message)
{
    return AuxiliaryQueuePostShared(link >= 0 && link < ClientLinks ? dataQueues_[link].load() : nullptr, message);
}

int TopsideServer::PostSituation(SonarMessage* message)
{
    return AuxiliaryQueuePost(situationQueue_.load(), message);
}

int TopsideServer::PostNmea(std::span<const std::uint8_t> text)
{
    return AuxiliaryQueuePostRaw(nmeaQueue_.load(), text);
}

void TopsideServer::SetAdmission(int state, int kind)
{
    // The kind is stored first, so a thread that sees the new state and then reads the kind does
    // not get the previous client's.
    clientKind_ = kind;
    admission_ = state;
}

bool TopsideServer::DataAdmitted(int link) const
{
    if (link > 1 || host_ == nullptr || !TopsideNeedsAdmission(host_->SystemType()))
        return true;
    // A state of ChallengeIssued (1) is not enough; data flows only at Admitted (2).
    return (link == 0 ? admission_.load() : linkAdmission_.load()) == Admitted;
}

void TopsideServer::DropClient(int link)
{
    if (link < 0 || link >= ClientLinks)
        return;
    TopsideState& state = states_[link];
    if (link != 1) {
        state.DropSubscriptions();
    } else {
        // Client link 1 keeps subsystems 0, 100 and 101 whether or not a
        // client is there (its command link subscribes them again at once);
        // leaving them on here means no message for them is lost meanwhile.
        for (int subsystem = 0; subsystem < TopsideState::Subsystems; ++subsystem) {
            if (subsystem == 0 || subsystem == 100 || subsystem == 101)
                continue;
            for (int channel = 0; channel < TopsideState::Channels; ++channel)
                if (state.GetState(subsystem, channel) == 1)
                    state.Unsubscribe(subsystem, channel);
        }
    }
    // Link 1's own admission state is left as its command link last set it.
    if (link == 0)
        SetAdmission(NotAdmitted, 0);
}

void TopsideServer::DataLinkThread(int link)
{
    // This copy is taken once per thread, so a later change to the link table is not seen until
    // the server is started again.
    const NetworkSettings table = host_->LinkTable();
    AuxiliaryLink::Counters counters;
    NetworkSettings::Link entry = NetworkSettings::TopsideData;
    int offset = 0;
    MessageQueue* queue = nullptr;
    AuxiliaryLink::LoopOptions options;
    options.reopenWaitMs = 50;
    if (link == SituationLink || link == NmeaLink) {
        entry = link == SituationLink ? NetworkSettings::SituationData : NetworkSettings::NMEAData;
        queue = link == SituationLink ? situationQueue_.load() : nmeaQueue_.load();
        // The situation link counts into client link 1's data record.
        counters = link == SituationLink
                       ? AuxiliaryLink::Counters{&states_[1].dataConnected, &states_[1].dataStats, &states_[1].dataFailures}
                       : AuxiliaryLink::Counters{&nmeaConnected_, &nmeaStats_, nullptr};
        options.reopenWaitMs = 100;
    } else {
        if (link == 1) {
            entry = NetworkSettings::SBTopsideData;
            options.reopenWaitMs = 100;
        } else if (link >= 2) {
            entry = NetworkSettings::OMBUTopsideData;
            // Links 2, 3 and 4 share one table entry and are told apart by offsets 0, 2 and 4.
            offset = 2 * (link - 2);
        }
        queue = dataQueues_[link].load();
        if (link <= 1)
            options.admitted = [this, link] { return DataAdmitted(link); };
        TopsideState& s = states_[link];
        counters = {&s.dataConnected, &s.dataStats, &s.dataFailures};
    }
    AuxiliaryLink aux(table[entry], offset, ESocket::TcpServer, counters, stop_);
    aux.RunQueueLoop(queue, options);
}

} // namespace nerivade
