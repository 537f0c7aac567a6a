/*
 * Serves three listening links to a processing program, one thread and one Link each, sharing
 * their up flags and peer addresses through state_. A hub message enters at OnMessage, may change
 * the TVG through ApplyTvg, and is copied into queue_, which OutputThread empties. ControlThread
 * compares the store's change counts with those it last sent, so an edit goes out on a later pass
 * without a direct call. ReaderThread checks what arrives and hands results to the host. At
 * shutdown the observer goes first, then the threads, and the queue last, because both of them use
 * it.
 */
#include "bathymetry/BathyInterfaceProcessor.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <cstdio>
#include <cstring>

#include "bathymetry/BathyLinkHost.h"
#include "bathymetry/BathyParameterStore.h"
#include "bathymetry/PendingResults.h"
#include "core/ESocket.h"
#include "core/LinkLog.h"
#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarMessageIO.h"
#include "platform/clock/Clock.h"
#include "recording/clock/ClockKeeping.h"

namespace nerivade {

namespace {

constexpr std::uint16_t kKeepAlive = 41;
constexpr std::uint16_t kSonarData = 80;
constexpr std::uint16_t kSoundSpeed = 2060;
constexpr std::uint16_t kResult = 3000;
constexpr std::uint16_t kProcessorStatus = 3060;
constexpr std::uint16_t kSensorStatistics = 3061;
constexpr std::uint16_t kLinkStatus = 3062;
constexpr std::size_t kStatusBytes = 24;
constexpr std::size_t kStatisticsBytes = 228;
// A result's payload begins with these 80 bytes and its soundings follow at 8 bytes apiece;
// ReaderThread checks the payload length against both.
constexpr std::size_t kResultHead = 80;
constexpr int kControlBuffer = 32768;
constexpr int kReaderBuffer = 1048576;
constexpr int kOutputBuffer = 65536;
constexpr int kSendTimeoutMs = 20000;
constexpr int kSilenceMs = 10000;
constexpr int kCommandStopMs = 2000;
// Shorter than kCommandStopMs, so the wait for the program to close its end fits inside the time
// the destructor grants the command thread.
constexpr int kStopMessageReadMs = 1000;
constexpr std::uint8_t kLinkByte = 1;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::uint32_t Now() { return platform::clock::TickCount(); }

// Makes a whole message: the header carries the payload's length, and the payload is copied in
// directly behind it. Callers pass header and payload as one buffer because Link::Send judges
// success by the full size.
std::vector<std::uint8_t> Build(std::uint16_t type, std::uint8_t command, std::span<const std::uint8_t> payload)
{
    SonarMessageHeader h = SonarMessageHeader::Make(type, command, 0, 0, static_cast<std::uint32_t>(payload.size()));
    h.clientLink = kLinkByte;
    h.sequence = 0;
    std::vector<std::uint8_t> m(SonarMessageHeader::Size + payload.size());
    h.Write(m);
    std::copy(payload.begin(), payload.end(), m.begin() + SonarMessageHeader::Size);
    return m;
}

void Report(const char* text, unsigned long long value = 0)
{
    char line[160];
    std::snprintf(line, sizeof line, "Bathymetry link: %s %llu", text, value);
    LinkLogReport(line);
}

} // namespace

// One listening link and the supervision common to the three threads.
struct BathyInterfaceProcessor::Link {
    // The endpoint, buffer sizes and stop flag are set before Open. The stop flag is kept by
    // address, so it must outlive the link; here the flags are members of the processor, whose
    // destructor joins the threads that own the links.
    Link(BathyInterfaceState& state, BathyInterfaceState::Link which, const LinkEndpoint& e, int pacing,
         const std::atomic<bool>& stop)
        : state(state), which(which)
    {
        socket.SetSettingsSource(1);
        socket.SetHandlerType(ESocket::TcpServer);
        socket.SetHostName(e.hostName.empty() ? "0.0.0.0" : e.hostName);
        socket.SetPort(e.port);
        socket.SetReceiveBufferSize(e.receiveBufferSize);
        socket.SetTransmitBufferSize(e.sendBufferSize);
        if (pacing > 0) socket.SetWritePacing(0, pacing);
        socket.SetStopFlag(&stop);
        socket.SetProgramLink(true);
        state.stats[which].SetEndpoint(e.hostName, static_cast<std::uint16_t>(e.port));
        socket.Open();
    }
    ~Link()
    {
        MarkDown();
        socket.Close(true);
    }
    bool Up() const { return state.IsUp(which); }
    // Called again for a link already up it refreshes the peer address alone; the connection count
    // rises on the change from down to up.
    void MarkUp()
    {
        state.peer[which] = socket.GetConnectedPeer().ip;
        if (!Up()) {
            state.up[which] = 1;
            ++state.stats[which].connections;
        }
    }
    void MarkDown()
    {
        // The address is cleared even if the link was already down. ReaderThread reads the command
        // link's zero as "no processing program known" and then skips its address check.
        state.peer[which] = 0;
        if (Up()) {
            state.up[which] = 0;
            ++state.stats[which].disconnections;
        }
    }
    void Reopen(int ms)
    {
        socket.Close(false);
        Sleep(ms);
        socket.Open();
    }
    // A message received (its length) or 0 / negative.
    int Read(std::vector<std::uint8_t>& buffer)
    {
        const int n = getSonarMessage(&socket, buffer.data(), static_cast<int>(buffer.size()));
        if (n > 0) {
            state.stats[which].CountIn(static_cast<std::uint64_t>(n));
            Traffic();
            if (Up())
                state.peer[which] = socket.GetConnectedPeer().ip; // the client may have changed
        }
        return n;
    }
    bool Send(std::span<const std::uint8_t> m, int timeoutMs)
    {
        // A message sent in part counts as a failure: the peer could not find the start of the
        // next one, so callers answer false by closing and reopening the link.
        const int n = putSonarMessage(&socket, m, timeoutMs);
        if (n == static_cast<int>(m.size())) {
            state.stats[which].CountOut(m.size());
            Traffic();
            return true;
        }
        return false;
    }
    void Traffic()
    {
        silence = 0;
        lastTraffic = Now();
    }
    // On a pass without traffic: true when the link was found dropped.
    bool Supervise(int limitMs, int graceMs)
    {
        // The unsigned difference survives the tick counter's wrap, and the signed reading lets
        // lastTraffic lie in the future. After a drop with a grace of 20000 and a limit of 10000,
        // the link is therefore left alone for 30 s.
        if (static_cast<std::int32_t>(Now() - lastTraffic) <= limitMs) {
            return false;
        }
        // The socket is not checked on the first late pass. From 0, ten passes go by and the
        // eleventh checks; a new link starts at -10 and so lets twenty go by. Traffic sets the
        // count back to 0.
        if (silence++ < 10) {
            return false;
        }
        silence = 0;
        if (socket.CheckLink() == 1) {
            MarkDown();
            lastTraffic = Now() + static_cast<std::uint32_t>(graceMs);
            return true;
        }
        return false;
    }
    void FailSend()
    {
        // A failure on a link that is already down is not counted, so leftover queue entries tried
        // without a peer do not raise sendFailures.
        if (Up()) {
            MarkDown();
            ++state.sendFailures[which];
        }
    }

    BathyInterfaceState& state;
    BathyInterfaceState::Link which;
    ESocket socket;
    int silence = -10;
    std::uint32_t lastTraffic = Now();
};

BathyInterfaceProcessor::BathyInterfaceProcessor(BathyParameterStore& store, BathyLinkHost& host,
                                                 MessageProcessor* dataHub)
    : store_(store), host_(host), hub_(dataHub)
{
    queue_ = MessageQueueCreate(1, kQueueEntries);
    if (queue_ == nullptr) {
        return;
    }
    try {
        threads_[0] = std::thread([this] { ReaderThread(); });
        threads_[1] = std::thread([this] { OutputThread(); });
        threads_[2] = std::thread([this] { ControlThread(); });
    } catch (const std::system_error&) {
        // The control thread is created last, so at most the reader and output threads are running
        // here, and both watch stop_. They are joined before the queue is freed because the output
        // thread waits on it.
        stop_ = true;
        for (auto& t : threads_) {
            if (t.joinable()) t.join();
        }
        MessageQueueFree(queue_);
        queue_ = nullptr;
        return;
    }
    started_ = true;
    // The observer is added last, when the queue and the threads exist, since OnMessage can then
    // be called from the hub.
    if (hub_ != nullptr) {
        hub_->AddObserver(this);
        registered_ = true;
    }
}

BathyInterfaceProcessor::~BathyInterfaceProcessor()
{
    // Comes before the threads are stopped, so that the hub brings no new messages while the queue
    // is being emptied and freed.
    if (registered_) {
        hub_->RemoveObserver(this);
    }
    stop_ = true;
    // The command thread ends its pass and says goodbye on its own; only a
    // peer that takes nothing keeps it longer, and then its socket is stopped.
    for (int waited = 0; threads_[2].joinable() && !commandDone_ && waited < kCommandStopMs; waited += 10) {
        Sleep(10);
    }
    commandSocketStop_ = true;
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
    if (queue_ != nullptr) {
        // Entries the output thread did not reach still own their byte arrays; freeing the queue
        // without this loop would leak them.
        while (MessageQueueEntry* e = MessageQueuePeek(queue_)) {
            delete[] static_cast<std::uint8_t*>(e->data);
            MessageQueuePop(queue_, 0);
        }
        MessageQueueFree(queue_);
    }
}

int BathyInterfaceProcessor::SendTimeoutMs(int t)
{
    // A negative setting selects the default and the rest is held between one second and ten
    // minutes: -1 gives 20000, 250 gives 1000, 45000 stays, 900000 gives 600000.
    if (t < 0) return 20000;
    if (t < 1000) return 1000;
    return t > 600000 ? 600000 : t;
}

float BathyInterfaceProcessor::CentreFrequency(std::span<const std::uint8_t> p)
{
    // The last field read is the 16-bit value at 128, which ends at byte 130. A shorter payload
    // gives 0.
    if (p.size() < 130) {
        return 0.0f;
    }
    // The two 16-bit values share one set of four high bits, worth 65536 each and so 131072 in the
    // sum. Dividing by 200 takes the mean and scales 100 counts to 1 kHz: high bits 0 with 39000
    // and 41000 give 80000 / 200 = 400 kHz.
    const double msb = LeRead16(p, 16) & 0xF;
    return static_cast<float>((msb * 131072.0 + LeRead16(p, 126) + LeRead16(p, 128)) / 200.0);
}

std::vector<std::uint8_t> BathyInterfaceProcessor::SoundSpeedMessage(float soundSpeed)
{
    std::array<std::uint8_t, 76> p{};
    const TimeValue now = ClockNow();
    LeWriteI32(p, 0, now.seconds);
    LeWriteI32(p, 4, now.milliseconds);
    p[8] = 3;
    LeWrite32(p, 24, 16);
    const double mm = static_cast<double>(soundSpeed) * 1000.0;
    // The speed goes out in whole thousandths: 1500.0 becomes 1500000. The range test keeps the
    // cast within 32 bits and sends 0 for zero, negative, huge or NaN input, since NaN fails both
    // comparisons.
    LeWriteI32(p, 32, mm > 0 && mm < 2.0e9 ? static_cast<std::int32_t>(mm) : 0);
    return Build(kSoundSpeed, 0, p);
}

int BathyInterfaceProcessor::QueueForProcessor(std::span<const std::uint8_t> message)
{
    // Both links must be up: data is not queued for a program that has yet to appear on the
    // command link, where its parameters are sent.
    if (!state_.IsUp(BathyInterfaceState::DataOut) || !state_.IsUp(BathyInterfaceState::Command) ||
        queue_ == nullptr) {
        return -1;
    }
    SonarMessageHeader h;
    if (!h.Read(message) || h.marker != SonarMessageHeader::Marker) {
        return -1;
    }
    // The queue gets its own copy, as the caller's bytes belong to the hub's message. Once the put
    // succeeds the copy belongs to the queue and is deleted by the output thread or the
    // destructor; otherwise it is deleted here.
    auto* copy = new (std::nothrow) std::uint8_t[message.size()];
    if (copy == nullptr) {
        return -1;
    }
    std::memcpy(copy, message.data(), message.size());
    const int rc = MessageQueuePut(queue_, 0, static_cast<std::int32_t>(message.size()), copy);
    if (rc == 1) {
        return 0;
    }
    delete[] copy;
    return rc == -2 ? -2 : -1;
}

void BathyInterfaceProcessor::ApplyTvg(std::span<const std::uint8_t> payload, bool modeChanged)
{
    const BathyParameters now = store_.GetParameters();
    const float c = CentreFrequency(payload);
    // The stored frequency stays while it lies within 10% of the measured one: at 400 kHz,
    // anything from about 360 to 440. highFrequency_ moves only together with it, so small changes
    // around 400 kHz do not switch the TVG back and forth.
    if (c * 1.1f < now.ArrayFrequency || now.ArrayFrequency < c * 0.9f || modeChanged) {
        store_.SetArrayFrequency(c);
        highFrequency_ = c > 400.0f ? 1 : 0;
    }
    // The display's TVG is read outside the store's lock.
    bool haveDisplay = false;
    int tvg = 0, limit = 0;
    if (now.TVGType == 2) {
        host_.DisplayTvg(tvg, limit);
        haveDisplay = true;
    }
    const int high = highFrequency_;
    // Only the TVG fields change, on the record in force: an operator's edit
    // made meanwhile stays.
    store_.Edit([&](BathyParameters& p) {
        // Each case compares the effective values first and returns false if they already match,
        // so a steady stream of sonar messages does not report an edit per ping.
        BathyProcessingBlock& b = p.Block;
        switch (p.TVGType) {
        case 1: {
            const std::uint8_t target = high != 0 ? 36 : 20;
            if (b.EffectiveTVG == target && b.EffectiveTVGMax == p.TVGMax)
                return false;
            p.TVG = target;
            b.EffectiveTVG = target;
            b.EffectiveTVGMax = p.TVGMax;
            return true;
        }
        case 2: {
            // The display's values are ints but the block holds bytes, so they are clamped before
            // the cast: 300 becomes 255, where a bare cast would give 44.
            const auto t = static_cast<std::uint8_t>(std::clamp(tvg, 0, 255));
            const auto l = static_cast<std::uint8_t>(std::clamp(limit, 0, 255));
            // haveDisplay is false when the type became 2 after the parameters were read above.
            // Nothing is changed then, and the next sonar message reads the display.
            if (!haveDisplay || (b.EffectiveTVG == t && b.EffectiveTVGMax == l))
                return false;
            p.TVG = t;
            b.EffectiveTVG = t;
            p.TVGMax = l;
            b.EffectiveTVGMax = l;
            return true;
        }
        case 3:
            // Here the operator's own TVG is the source and is copied to the effective value; the
            // other cases overwrite p.TVG with theirs.
            if (b.EffectiveTVG == p.TVG && b.EffectiveTVGMax == p.TVGMax)
                return false;
            b.EffectiveTVG = p.TVG;
            b.EffectiveTVGMax = p.TVGMax;
            return true;
        default:
            if (b.EffectiveTVG == 0 && b.EffectiveTVGMax == p.TVGMax)
                return false;
            p.TVG = 0;
            b.EffectiveTVG = 0;
            b.EffectiveTVGMax = p.TVGMax;
            return true;
        }
    });
}

void BathyInterfaceProcessor::OnMessage(SonarMessage* message, int source, int /*value*/)
{
    if (message == nullptr || (source != MessageSourceDataLink && source != MessageSourceSerialInput && source != MessageSourceRecording)) {
        return;
    }
    bool modeChanged = false;
    if (source == MessageSourceDataLink || source == MessageSourceRecording) {
        // Serial input does not touch the mode. Since mode_ starts at -1, the first message from
        // the data link or a recording counts as a change.
        const int mode = source == MessageSourceDataLink ? 2 : 1;
        modeChanged = mode != mode_;
        mode_ = mode;
    }
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    const std::span<const std::uint8_t> bytes = SonarMessageBytes(static_cast<const SonarMessage*>(message));
    const BathyParameters p = store_.GetParameters();
    const std::uint16_t type = h.messageType;
    if (type == MessageTypeBathy1047) {
        if (source == MessageSourceRecording && h.commandType == 4) {
            // The played file's name: the processing program is told, the array stays.
        } else {
            // Live array data, and recorded data under other commands, clears the stored arrays
            // unless the operator overrides them. It is not forwarded itself: MarkArrayReset is
            // there for the control thread, which watches ArrayResetCount and sends its own 1047.
            if (p.ArrayInfoOverride == 0) {
                store_.ResetArrayStore();
                store_.MarkArrayReset();
            }
            return;
        }
    } else if (type == kSonarData) {
        if (h.subsystem != 40 && h.subsystem != 41) return;
    } else if (type != 2002 && type != 2020 && type != kSoundSpeed && type != 2080 && type != 2090) {
        return;
    }
    if (p.Block.Processing == 0 && !host_.SonarOn(1) && !host_.SonarOn(2)) {
        return;
    }
    if (type == kSonarData) {
        ApplyTvg(SonarMessagePayload(static_cast<const SonarMessage*>(message)), modeChanged);
    }
    // Bytes beyond the payload length given in the header are cut off, and a header that claims
    // more than is there cannot make the span overrun.
    const std::size_t length = std::min<std::size_t>(bytes.size(), SonarMessageHeader::Size + h.payloadBytes);
    // A full queue is what counts as a drop here; a -1, such as with the links down, passes
    // uncounted.
    if (QueueForProcessor(bytes.first(length)) == -2) {
        ++droppedOut_;  // the hub never waits for the processing program
    }
}

void BathyInterfaceProcessor::RestartProcessorIfDue()
{
    if (!store_.LocalProcessor() || host_.ProcessorRunning()) {
        return;
    }
    // restarted_ lets the first start happen at once, whatever the tick counter reads. The
    // unsigned difference keeps the 30 s interval right across the counter's wrap.
    if (restarted_ && Now() - lastRestart_ < kRestartIntervalMs) {
        return;
    }
    restarted_ = true;
    lastRestart_ = Now();
    host_.StartProcessor();
}

void BathyInterfaceProcessor::ControlThread()
{
    const NetworkSettings table = host_.LinkTable();
    Link link(state_, BathyInterfaceState::Command, table[NetworkSettings::BathyCommand], 0, commandSocketStop_);
    std::vector<std::uint8_t> buffer(kControlBuffer);
    int stage = 0;
    std::int64_t parameters = -1, aux = -1, reset = -1;
    std::array<std::int64_t, 2> calibration{-1, -1};
    // The stage is cleared because the next peer must start again with its own first message.
    // Callers set the next stage before calling this, so that a failure can undo it.
    auto sent = [&](bool ok) {
        if (!ok) {
            link.FailSend();
            stage = 0;
            link.Reopen(100);
        }
    };
    while (!stop_) {
        if (stage == 1) {
            // The count is read before the contents. An edit made between the two then leaves the
            // counts unequal and is sent again; in the other order it could be missed.
            parameters = store_.ParametersChangeCount();
            const auto block = store_.ProcessingBlock().Write();
            stage = 2;
            sent(link.Send(Build(MessageTypeBathy3031, 0, block), kSendTimeoutMs));
            continue;
        }
        if (stage == 2) {
            aux = store_.AuxSensorChangeCount();
            stage = 0;
            sent(link.Send(Build(MessageTypeBathy3034, 0, store_.AuxSensorBlock().bytes), kSendTimeoutMs));
            continue;
        }
        const int n = link.Read(buffer);
        if (n > 0) {
            // A connection counts as up from its first message, not from the accept. Stage 1 then
            // sends the parameters and stage 2 the sensor selection, before further reads.
            if (!link.Up()) {
                link.MarkUp();
                stage = 1;
                reset = store_.ArrayResetCount();  // a new peer has no array data to reset
                calibration = {-1, -1};            // but gets the calibrations
            }
            SonarMessageHeader h;
            h.Read(buffer);
            // 20 bytes are the 16-byte header and the four payload bytes that the answer returns
            // unchanged.
            if (h.messageType == kKeepAlive && n >= 20) {
                if (!link.Send(Build(kKeepAlive, 1, std::span(buffer).subspan(16, 4)), kSendTimeoutMs)) {
                    link.FailSend();
                    link.Reopen(50);
                }
            }
            continue;
        }
        if (n < 0) {
            link.MarkDown();
            Sleep(100);
            link.socket.Open();
            continue;
        }
        bool any = false;
        if (link.Up()) {
            // One kind of change goes out per pass, parameters first. The others keep their old
            // counts and are found on the following passes.
            if (store_.ParametersChangeCount() != parameters) {
                parameters = store_.ParametersChangeCount();
                if (store_.GetParameters().ExternalLimits != 0) {
                    const int kind = host_.TopsideClientKind();
                    if (kind == 1 || kind == 8) store_.ApplyExternalLimits3030();
                    else if (kind != 0) store_.ApplyExternalLimits3032();
                    // Read again because applying the external limits may itself change the
                    // parameters; with the older count the same block would be sent twice.
                    parameters = store_.ParametersChangeCount();
                }
                any = true;
                sent(link.Send(Build(MessageTypeBathy3031, 0, store_.ProcessingBlock().Write()), kSendTimeoutMs));
            } else if (store_.AuxSensorChangeCount() != aux) {
                aux = store_.AuxSensorChangeCount();
                any = true;
                sent(link.Send(Build(MessageTypeBathy3034, 0, store_.AuxSensorBlock().bytes), kSendTimeoutMs));
            } else if (store_.ArrayResetCount() != reset) {
                reset = store_.ArrayResetCount();
                any = true;
                const std::array<std::uint8_t, 256> zeros{};
                sent(link.Send(Build(MessageTypeBathy1047, 0, zeros), kSendTimeoutMs));
            } else {
                // The link is tested for each side because a failed send for port takes it down,
                // and starboard must not then be sent on the reopened socket.
                for (int side = 0; side < 2 && link.Up(); ++side) {
                    if (store_.CalibrationChangeCount(side) != calibration[static_cast<std::size_t>(side)]) {
                        // The count is noted even when there is no calibration to send, so an
                        // empty side is not asked for again until it changes.
                        calibration[static_cast<std::size_t>(side)] = store_.CalibrationChangeCount(side);
                        const std::vector<std::uint8_t> m = store_.ArrayCalibration(side);
                        if (!m.empty()) {
                            any = true;
                            sent(link.Send(m, kSendTimeoutMs));
                        }
                    }
                }
            }
        } else {
            RestartProcessorIfDue();
        }
        // After a send the loop goes round at once, so a series of changes is not held back by 100
        // ms apiece.
        if (!any) {
            if (link.Supervise(kSilenceMs, 20000)) {
                link.Reopen(100);
            }
            Sleep(100);
        }
    }
    if (store_.LocalProcessor() && link.Up()) {
        const std::array<std::uint8_t, 4> zeros{};
        ESocket& s = link.socket;
        s.SetStopFlag(nullptr);  // the stop message goes out although we stop
        if (link.Send(Build(MessageTypeBathyControl25, 0, zeros), 1000) && s.FinishSending() == 0) {
            // The program's keep-alives keep coming until it has read the
            // message: closing with any of them unread would reset the
            // connection, and the message could go with it. So the program
            // is told the end and its bytes are taken until it closes its
            // end; a program that takes nothing has a second.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopMessageReadMs);
            while (std::chrono::steady_clock::now() < until) {
                const int waiting = s.Peek(buffer.data(), static_cast<int>(buffer.size()));
                if (waiting < 0)
                    break;  // its end closed
                if (waiting == 0)
                    Sleep(10);
                else if (s.ReadAvailable(buffer.data(), waiting) < 0)
                    break;
            }
        }
    }
    // Set last, after the farewell: the destructor waits for it before it stops this link's
    // socket.
    commandDone_ = true;
}

void BathyInterfaceProcessor::ReaderThread()
{
    const NetworkSettings table = host_.LinkTable();
    Link link(state_, BathyInterfaceState::DataIn, table[NetworkSettings::BathyDataIn], 0, stop_);
    std::vector<std::uint8_t> buffer(kReaderBuffer);
    PendingResults pending;
    auto post = [this](PendingResults::Result&& r) {
        SonarMessageHeader h;
        h.Read(r);
        SonarMessage* m = SonarMessageCreate(h, std::span<const std::uint8_t>(r).subspan(SonarMessageHeader::Size));
        // The host takes the message over when it accepts it; a refused one still belongs here and
        // is freed.
        if (m != nullptr && !host_.PostToDataHub(m, MessageSourceBathymetryLink)) {
            SonarMessageFree(m);
        }
    };
    bool quiet = false;
    while (!stop_) {
        // The pause follows an empty read alone, so results that arrive in a burst are read
        // without delay.
        if (quiet) Sleep(30);
        const int n = link.Read(buffer);
        quiet = n == 0;
        if (n < 0) {
            link.MarkDown();
            Sleep(50);
            link.socket.Open();
            continue;
        }
        if (n == 0) {
            if (link.Supervise(kSilenceMs, 2000)) link.Reopen(100);
            continue;
        }
        // The results come from the processing program's own computer: while
        // it is connected on the command link, a client of this link from
        // any other address is dropped, whatever it sends.
        const std::uint32_t processor = state_.peer[BathyInterfaceState::Command];
        const std::uint32_t from = link.socket.GetConnectedPeer().ip;
        // With no processing program known the address cannot be compared, and the message goes
        // on; the test further down then refuses everything but keep-alives.
        if (processor != 0 && from != processor) {
            ++refusedMessages_;
            LinkLogReport("Bathymetry link: BathyDataIn client " + platform::net::FormatIp(from)
                          + " refused, the processing program is at " + platform::net::FormatIp(processor));
            link.MarkDown();
            link.socket.Close(false);
            Sleep(50);
            continue;
        }
        link.MarkUp();
        SonarMessageHeader h;
        h.Read(buffer);
        const std::span<const std::uint8_t> message(buffer.data(), static_cast<std::size_t>(n));
        const std::span<const std::uint8_t> payload = message.subspan(SonarMessageHeader::Size);
        // Only the processing program's results are taken, and only while it
        // is connected on the command link: anything else on this link would
        // reach the displays, the recorder and the data server as ours.
        const bool known = h.messageType == kKeepAlive || h.messageType == kResult
                           || h.messageType == kProcessorStatus || h.messageType == kSensorStatistics
                           || h.messageType == kLinkStatus;
        if (!known || (h.messageType != kKeepAlive && !state_.IsUp(BathyInterfaceState::Command))) {
            ++refusedMessages_;
            Report(known ? "message refused, the processing program is not connected on BathyCommand; type"
                         : "message of a type this link does not carry refused; type",
                   h.messageType);
            continue;
        }
        switch (h.messageType) {
        case kKeepAlive:
            if (payload.size() >= 4 && !link.Send(Build(kKeepAlive, 2, payload.first(4)), kSendTimeoutMs)) {
                link.FailSend();
                link.Reopen(50);
            }
            break;
        case kResult: {
            // The head is checked first because the sounding count is read from it. With 400
            // soundings the payload must hold 80 + 8 * 400 = 3280 bytes; more is accepted.
            if (payload.size() < kResultHead || payload.size() < kResultHead + 8u * LeRead16(payload, 12)) {
                ++droppedResults_;
                Report("result shorter than its soundings dropped, bytes", payload.size());
                break;
            }
            // A drop inside Take shows only in its counter, so the values before and after are
            // compared.
            const std::uint64_t before = pending.Dropped();
            pending.Take(LeRead32(payload, 8), PendingResults::Result(message.begin(), message.end()), post);
            if (pending.Dropped() != before) {
                ++droppedResults_;
                Report("result dropped, no room to wait; dropped so far", pending.Dropped());
            }
            break;
        }
        case kProcessorStatus:
            // Another size is ignored without a report, so the host gets a payload of exactly the
            // expected length.
            if (payload.size() == kStatusBytes) host_.ProcessorStatus(payload);
            break;
        case kSensorStatistics:
            if (payload.size() == kStatisticsBytes) host_.SensorStatistics(payload);
            break;
        default: // kLinkStatus: taken off the link
            break;
        }
    }
}

void BathyInterfaceProcessor::OutputThread()
{
    const NetworkSettings table = host_.LinkTable();
    const LinkEndpoint& e = table[NetworkSettings::BathyDataOut];
    Link link(state_, BathyInterfaceState::DataOut, e, 500000, stop_);
    std::vector<std::uint8_t> buffer(kOutputBuffer);
    const int mapped = SendTimeoutMs(e.timeout);
    bool justUp = false;
    while (!stop_) {
        // The sound speed goes out on the pass after the first message, ahead of whatever waits in
        // the queue.
        if (justUp) {
            justUp = false;
            if (!link.Send(SoundSpeedMessage(host_.WaterSoundSpeed()), kSendTimeoutMs)) {
                link.FailSend();
                link.Reopen(100);
            }
            continue;
        }
        const int n = link.Read(buffer);
        if (n > 0) {
            if (!link.Up()) {
                link.MarkUp();
                justUp = true;
            }
            SonarMessageHeader h;
            h.Read(buffer);
            if (h.messageType == kKeepAlive && n >= 20 &&
                !link.Send(Build(kKeepAlive, 1, std::span(buffer).subspan(16, 4)), kSendTimeoutMs)) {
                link.FailSend();
                link.Reopen(100);
            }
            continue;
        }
        if (n < 0) {
            link.MarkDown();
            Sleep(100);
            link.socket.Open();
            continue;
        }
        // A send may rightly last as long as its time-out, so that is added to the allowed silence
        // while the link is up: with 20000 the check begins after 30 s.
        if (link.Supervise(kSilenceMs + (link.Up() ? mapped : 0), 2000)) {
            link.Reopen(100);
        }
        // The wait also paces the loop when there is nothing to send. One entry is taken per pass,
        // so keep-alives are read and answered between queued messages.
        if (MessageQueueWait(queue_, 100) != 1) {
            continue;
        }
        MessageQueueEntry* entry = MessageQueuePeek(queue_);
        if (entry == nullptr) {
            continue;
        }
        auto* data = static_cast<std::uint8_t*>(entry->data);
        const std::span<const std::uint8_t> m(data, static_cast<std::size_t>(entry->value));
        const bool ok = link.Send(m, link.Up() ? mapped : 1000);
        // The entry is removed whether or not it was sent: a failed message is not repeated to the
        // next peer. This thread is the queue's sole reader while it runs, so the entry popped is
        // the one peeked.
        delete[] data;
        MessageQueuePop(queue_, 0);
        if (!ok) {
            link.FailSend();
            link.Reopen(100);
        }
    }
}

} // namespace nerivade
