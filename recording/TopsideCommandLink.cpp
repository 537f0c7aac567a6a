/*
 * Serves one topside command socket per object, on the thread that calls Run, which receives
 * client messages, sends what waits in the link's queue and checks the connection. Link 0 carries
 * out commands on the host's settings; the other links pass permitted ones to the sonar through
 * the hub. Links 0 and 1 can demand a challenge and answer first, and the same exchange runs
 * beside an admitted client for a second connection, which replaces it only on success. A failed
 * reply just sets a flag, and Run drops the client after the handler returns.
 */
#include "recording/TopsideCommandLink.h"

#include "core/LinkEndpoint.h"
#include "core/LinkLog.h"
#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/NetworkSettings.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarMessageIO.h"
#include "core/SubsystemSettings.h"
#include "core/TimeSyncStatistics.h"
#include "display/GeneralSettings.h"
#include "recording/TopsideCommandTable.h"
#include "recording/TopsideHost.h"
#include "recording/TopsideServer.h"
#include "recording/clock/ClockKeeping.h"
#include "platform/clock/Clock.h"

#include <chrono>
#include <thread>

namespace nerivade {

namespace {

// The result -1 marks a subsystem without a settings slot. The load helper in Execute turns it
// into a failed load, so it never reaches the host.
int SlotOf(int subsystem)
{
    return subsystem == 0 ? 0 : subsystem == 20 ? 1 : subsystem == 21 ? 2 : -1;
}

// A word the payload is too short for reads as 0, which a caller cannot tell from a zero that was
// sent: with 4 bytes, i = 1 gives 0 because 4 is less than 8.
std::int32_t Word(std::span<const std::uint8_t> payload, std::size_t i)
{
    return payload.size() >= 4 * (i + 1) ? LeReadI32(payload, 4 * i) : 0;
}

// The most a newcomer's message may hold: the admission exchange's are
// 16 to 24 bytes.
constexpr int NewcomerCapacity = 256;

// Gathers a newcomer's next message from what it has sent so far, without
// waiting for the rest, so that one that sends a byte now and then never
// holds the link thread (and with it the admitted client). Takes no byte
// past the message's end: what follows stays for the link once the newcomer
// is admitted. The message's length (the message in `gathered`), 0 while it
// is still coming, -1 when the newcomer is to go (it closed or failed, or it
// sent what no admission message is: bytes before the marker word, or a
// message larger than NewcomerCapacity).
int GatherMessage(ESocket& socket, std::vector<std::uint8_t>& gathered)
{
    constexpr std::size_t HeaderSize = SonarMessageHeader::Size;
    for (;;) {
        const std::size_t have = gathered.size();
        // Each marker byte is tested as soon as it is there, so a stream that is no message is
        // turned away after one or two bytes instead of a whole header.
        if ((have >= 1 && gathered[0] != (SonarMessageHeader::Marker & 0xFF))
            || (have >= 2 && gathered[1] != SonarMessageHeader::Marker >> 8))
            return -1;
        // The header is asked for first because it holds the payload length at offset 12. With a
        // length of 8 the goal then grows from 16 to 24 bytes.
        std::size_t whole = HeaderSize;
        if (have >= HeaderSize) {
            const std::uint32_t payload = LeRead32(std::span<const std::uint8_t>(gathered), 12);
            // Tested before the length is added, so neither the sum nor the read into the chunk
            // can exceed NewcomerCapacity: with a 16-byte header the largest payload accepted is
            // 240.
            if (payload > NewcomerCapacity - HeaderSize)
                return -1;
            whole += payload;
            if (have == whole)
                return static_cast<int>(whole);
        }
        std::uint8_t chunk[NewcomerCapacity];
        const int n = socket.ReadAvailable(chunk, static_cast<int>(whole - have));
        if (n <= 0)
            return n;
        gathered.insert(gathered.end(), chunk, chunk + n);
    }
}

} // namespace

// The host pointer is dereferenced here, so the server must have its host before a link is built.
TopsideCommandLink::TopsideCommandLink(TopsideServer& server, int link)
    : server_(server), host_(*server.Host()), link_(link)
{
}

TopsideCommandLink::~TopsideCommandLink() = default;

// An empty name is refused, so a caller that accepts one has to test for it first, as the remote
// file command does. Two dots in a row are refused anywhere, even in "a..b", while a single dot
// inside a name such as "line1.dat" passes.
bool TopsideCommandLink::IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    // The byte is unsigned so that characters above 0x7F do not compare as negative and get
    // refused as control characters.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::vector<std::uint8_t> TopsideCommandLink::StatusReply(const SonarMessageHeader& command, std::int32_t code,
                                                          bool withChannel, std::uint8_t clientLink)
{
    // The payload size of 4 goes with the 20-byte buffer below: 16 bytes of header, then the code
    // at offset 16. Type and subsystem are the command's own, which lets the client match the
    // reply to it.
    SonarMessageHeader h =
        SonarMessageHeader::Make(command.messageType, 3, command.subsystem, withChannel ? command.channel : 0, 4);
    h.clientLink = clientLink;
    h.sequence = 0;
    std::vector<std::uint8_t> out(20);
    h.Write(out);
    LeWriteI32(out, 16, code);
    return out;
}

// Builds the reply that carries values, one 32-bit word after another behind the header. Three
// words give a payload size of 12 and a message of 28 bytes.
std::vector<std::uint8_t> TopsideCommandLink::Value(const SonarMessageHeader& command,
                                                    std::span<const std::int32_t> words, bool withChannel) const
{
    SonarMessageHeader h = SonarMessageHeader::Make(command.messageType, CommandTypeReply, command.subsystem,
                                                    withChannel ? command.channel : 0,
                                                    static_cast<std::uint32_t>(4 * words.size()));
    // Links 0 and 1 are the ones that reply with values. The others take no query and reply with
    // status codes alone, so they need no case here.
    h.clientLink = link_ == 1 ? 3 : 1;
    h.sequence = 0;
    std::vector<std::uint8_t> out(SonarMessageHeader::Size + 4 * words.size());
    h.Write(out);
    for (std::size_t i = 0; i < words.size(); ++i)
        LeWriteI32(out, SonarMessageHeader::Size + 4 * i, words[i]);
    return out;
}

// The connection is not closed on a failure, because the caller is still busy with the message.
// Run sees replyFailed_ once the handler is back and loses the client then.
bool TopsideCommandLink::Reply(std::vector<std::uint8_t> message)
{
    if (aux_->Send(message))
        return true;
    aux_->CountFailure();
    replyFailed_ = true;
    return false;
}

bool TopsideCommandLink::Status(const SonarMessageHeader& h, std::int32_t code, bool withChannel)
{
    return Reply(StatusReply(h, code, withChannel, ReplyClientLink()));
}

// Link 0 answers as 1 and link 1 as 3. Link 2 also gives 3, from 2 + 1, so the number alone does
// not identify the link.
std::uint8_t TopsideCommandLink::ReplyClientLink() const
{
    return static_cast<std::uint8_t>(link_ == 0 ? 1 : link_ == 1 ? 3 : link_ + 1);
}

// Differs from a plain Status by the log line. The reason goes only into the log; the client gets
// the code TopsideRefused whatever the text says.
void TopsideCommandLink::Refuse(const SonarMessageHeader& h, const char* why)
{
    LinkLogReport(std::string(NetworkSettings::LinkName(link_ == 0   ? NetworkSettings::TopsideCommand
                                                        : link_ == 1 ? NetworkSettings::SBTopsideCommand
                                                                     : NetworkSettings::OMBUTopsideCommand))
                  + " (client link " + std::to_string(link_) + "): message type " + std::to_string(h.messageType)
                  + " refused: " + why);
    Status(h, TopsideRefused);
}

// Links from 2 up give false even where the system type asks for admission; HandlePassThrough
// refuses their sonar commands there instead.
bool TopsideCommandLink::NeedsAdmission() const
{
    return link_ <= 1 && TopsideNeedsAdmission(host_.SystemType());
}

// The state of link 0 lives in the server and that of link 1 in linkAdmission_, so both places
// have to be kept in mind when the admission changes.
bool TopsideCommandLink::ClientAdmitted() const
{
    return (link_ == 0 ? server_.AdmissionState() : linkAdmission_) == TopsideServer::Admitted;
}

// Takes one admission exchange one step further and returns the client kind once it succeeds, else
// 0. State, challenge and sender belong to the caller, so the present client and a newcomer can
// run the same steps without disturbing each other. A query is answered with the words 0 and
// challenge; the set that follows carries the identifier in word 0 and the answer in word 1.
int TopsideCommandLink::AdmissionStep(const SonarMessageHeader& h, std::span<const std::uint8_t> payload,
                                      int& state, std::uint32_t& challenge, const Sender& send)
{
    const bool admission = h.messageType == MessageTypeTopsideAdmission;
    const std::uint8_t clientLink = ReplyClientLink();
    if (state == TopsideServer::NotAdmitted) {
        if (admission && h.commandType == CommandTypeQuery) {
            challenge = TopsideAdmission::NewChallenge();
            state = TopsideServer::ChallengeIssued;
            const std::int32_t v[] = {0, static_cast<std::int32_t>(challenge)};
            send(Value(h, v));
        } else {
            send(StatusReply(h, TopsideRefused, false, clientLink));
        }
        return 0;
    }
    // Every state but NotAdmitted is treated as a challenge waiting for its answer, so this must
    // not be called for a client that is already admitted.
    const bool answer = admission && h.commandType == CommandTypeSet;
    const int kind = answer ? server_.Admission().Check(challenge, static_cast<std::uint32_t>(Word(payload, 0)),
                                                        static_cast<std::uint32_t>(Word(payload, 1)))
                            : 0;
    // A message that is no answer is refused but leaves the challenge standing. A second query
    // therefore gets a refusal, not a new challenge.
    if (kind == 0) {
        // A wrong answer spends the challenge, so answers cannot be tried one
        // after another against the same one.
        if (answer)
            state = TopsideServer::NotAdmitted;
        send(StatusReply(h, TopsideRefused, false, clientLink));
        return 0;
    }
    state = TopsideServer::Admitted;
    return kind;
}

// Looks after at most one newcomer and takes at most one of its messages per call, so Run gets
// back to the admitted client in between. A newcomer that has gone is cleared first, then a
// connection is accepted, the time limit tested and one admission step made.
void TopsideCommandLink::ServeNewcomer()
{
    ESocket& socket = aux_->Socket();
    // Only an admitted client with an open socket is worth keeping. In other cases the socket may
    // give its client up for a waiting one, and a half-admitted newcomer is dropped.
    const bool keep = NeedsAdmission() && ClientAdmitted() && socket.IsOpen();
    socket.SetKeepClient(keep);
    if (!keep) {
        newcomer_.reset();
        return;
    }
    // A newcomer that has gone makes room for the next before that is taken
    // (gathering again finds a message already gathered: nothing is lost).
    if (newcomer_ && GatherMessage(*newcomer_, newcomerBytes_) < 0)
        newcomer_.reset();
    if (socket.PollListen()) {
        std::unique_ptr<ESocket> next(socket.Accept());
        if (next && !newcomer_) {
            newcomer_ = std::move(next);
            newcomerBytes_.clear();
            newcomer_->SetStopFlag(&server_.StopFlag());
            newcomerState_ = TopsideServer::NotAdmitted;
            newcomerSince_ = platform::clock::TickCount();
        } else if (next) {
            LinkLogReport("client link " + std::to_string(link_)
                          + ": a second newcomer while one is being admitted; its connection closed");
        }
    }
    if (!newcomer_)
        return;
    // The time counts from the accept and is not renewed by anything received, so the whole
    // exchange has to fit into one message timeout.
    if (platform::clock::TickCount() - newcomerSince_ > static_cast<std::uint32_t>(aux_->MessageTimeoutMs())) {
        LinkLogReport("client link " + std::to_string(link_)
                      + ": a newcomer was not admitted in time; the admitted client keeps the link");
        newcomer_.reset();
        return;
    }
    const int n = GatherMessage(*newcomer_, newcomerBytes_);
    if (n < 0) {
        newcomer_.reset();
        return;
    }
    if (n == 0)
        return;
    std::vector<std::uint8_t> buffer;
    // The swap leaves newcomerBytes_ empty, so the next call gathers the following message from
    // its first byte.
    buffer.swap(newcomerBytes_);
    SonarMessageHeader h;
    h.Read(buffer);
    ESocket* to = newcomer_.get();
    // Replies go straight to the newcomer's socket and not through Reply: a failed send here must
    // not set replyFailed_, which would cost the admitted client its connection.
    const Sender send = [to](std::vector<std::uint8_t> m) {
        return putSonarMessage(to, m, 1000) > 0;
    };
    const int kind = AdmissionStep(h, std::span<const std::uint8_t>(buffer).subspan(SonarMessageHeader::Size),
                                   newcomerState_, newcomerChallenge_, send);
    if (kind == 0)
        return;
    // Admitted: the newcomer takes the client's place.
    server_.DropClient(link_);
    aux_->MarkDisconnected();
    socket.TakeOver(*newcomer_);
    newcomer_.reset();
    if (link_ == 0) {
        server_.SetAdmission(TopsideServer::Admitted, kind);
    } else {
        linkAdmission_ = TopsideServer::Admitted;
        server_.SetLinkAdmission(link_, linkAdmission_);
        // The new client of link 1 begins with the default subscriptions, as one does after
        // LoseClient and at the start of Run.
        server_.State(1).SubscribeDefaults();
    }
}

// Tells Run whether to lose the client and reopen the socket. It is asked after a run of empty
// waits, or at once when the socket woke the link without a message.
bool TopsideCommandLink::LinkMustReopen()
{
    // A newcomer waiting displaces a client that does not keep the link (one
    // not admitted yet, or any where clients are not admitted), but only once
    // the link has read what that client sent before the newcomer came: its
    // answer to the challenge, or its last command, would go with it, and
    // whether it did would hang on when this thread last ran. The newcomer is
    // looked for before the client's socket, so a newcomer seen here came
    // before whatever the client has not sent yet; one that comes after the
    // look waits for the next check.
    ESocket& socket = aux_->Socket();
    const bool knocked = socket.PollListen() != 0;
    std::uint8_t next = 0;
    // With unread data the decision is put off: the next Receive takes the data, and the newcomer
    // is left for a later check.
    if (knocked && socket.Peek(&next, 1) > 0)
        return false;
    const bool keep = socket.KeepsClient();
    // With no newcomer seen, the client is marked as kept while CheckLink runs, so one that
    // connects just after the look cannot displace it. The former setting is put back afterwards.
    if (!knocked)
        socket.SetKeepClient(true);
    const bool reopen = socket.CheckLink() != 0;
    socket.SetKeepClient(keep);
    return reopen;
}

// An odd counter means that the sonar link is up, and each new odd value is reported once. After
// 3, a 4 gives false and is not stored, and a 5 gives true; a drop and return between two calls is
// noticed as well, since 5 differs from 3.
bool TopsideCommandLink::SonarLinkCameUp()
{
    const int counter = host_.SonarCommandLinkCounter();
    if (counter == lastSonarCounter_ || (counter & 1) == 0)
        return false;
    lastSonarCounter_ = counter;
    return true;
}

// The admission is withdrawn before the socket is reopened, so the next connection on link 1 has
// to go through the exchange again. The wait is passed on to Reopen.
void TopsideCommandLink::LoseClient(int waitMs)
{
    linkAdmission_ = TopsideServer::NotAdmitted;
    server_.SetLinkAdmission(link_, linkAdmission_);
    server_.DropClient(link_);
    if (link_ == 1)
        server_.State(1).SubscribeDefaults();
    aux_->Reopen(waitMs);
}

// The hub owns the message only when Post returns 0. Without a hub, or when it declines, the
// message is freed here and the client is not told.
void TopsideCommandLink::ToSonar(const std::vector<std::uint8_t>& message)
{
    SonarMessageHeader h;
    if (!h.Read(message))
        return;
    SonarMessage* m = SonarMessageCreate(h, std::span<const std::uint8_t>(message).subspan(SonarMessageHeader::Size));
    MessageProcessor* hub = host_.CommandHub();
    if (m && (!hub || hub->Post(m, MessageSourceTopsideCommand, 0) != 0))
        SonarMessageFree(m);
}

void TopsideCommandLink::Subscription(const SonarMessageHeader& h, std::span<const std::uint8_t> payload)
{
    TopsideState& state = server_.State(link_);
    if (h.commandType == CommandTypeSet) {
        // The length is tested because Word reads a missing word as 0, and a set without a payload
        // would then count as an unsubscribe.
        if (payload.size() < 4)
            return;
        if (Word(payload, 0) != 0)
            state.Subscribe(h.subsystem, h.channel);
        else
            state.Unsubscribe(h.subsystem, h.channel);
    } else if (h.commandType == CommandTypeQuery && link_ == 0) {
        const std::int32_t v[] = {state.GetState(h.subsystem, h.channel)};
        Reply(Value(h, v, true));
    }
}

// Switches slot 1 or 2 on or off with regard to the other one. False means that nothing was
// changed, because each refusal comes before the first write. The slot must be 1 or 2: the choices
// below treat any other number like 2.
bool TopsideCommandLink::SetSonarOn(int slot, std::int32_t value)
{
    const int other = slot == 1 ? 2 : 1;
    const int bitA = slot == 1 ? 1 : 2;
    const int bitB = other == 1 ? 1 : 2;
    SubsystemSettings a, b;
    if (!host_.GetSonarSettings(slot, a) || !host_.GetSonarSettings(other, b))
        return false;
    if (value == 0) {
        a.SonarOn = 0;
        host_.SetTransmitBits(bitA, false);
    } else {
        int kind = 0;
        // Coupled kinds let both sonars run as long as their pulse modes agree; in the others, a
        // sonar in mode 1 runs alone. Kind 21 counts as coupled only when slot 2 is switched.
        const bool coupled =
            host_.ConfigurationKind(kind) && (kind == 17 || kind == 30 || (slot == 2 && kind == 21));
        if (coupled) {
            // With the other sonar on, modes 0 and 1 together are refused in either order, while 1
            // and 1 or 0 and 0 pass.
            if (b.SonarOn != 0 && !(a.PulseMode != 0 && b.PulseMode != 0) && (a.PulseMode == 1 || b.PulseMode == 1))
                return false;
            a.SonarOn = 1;
            host_.SetTransmitBits(bitA, true);
        } else {
            // A running partner in mode 1 blocks the switch. If this sonar is the one in mode 1,
            // it wins and the partner is switched off below, in its record as well as in its
            // transmit bit.
            if (b.SonarOn == 1 && b.PulseMode == 1)
                return false;
            a.SonarOn = 1;
            host_.SetTransmitBits(bitA, true);
            if (b.SonarOn == 1 && a.PulseMode == 1) {
                b.SonarOn = 0;
                host_.SetTransmitBits(bitB, false);
                host_.SetSonarSettings(other, b);
            }
        }
    }
    // The partner's record, if changed, is already stored at this point, so the single UpdateSonar
    // comes after both records are in place.
    host_.SetSonarSettings(slot, a);
    host_.UpdateSonar();
    return true;
}

// Applies the pairing rule from the side of the pulse mode, and like SetSonarOn changes nothing
// when it returns false. The test for coupling is not the same: system type 22 counts here, and
// kind 21 does not.
bool TopsideCommandLink::SetPulseMode(int slot, std::int32_t v)
{
    const int other = slot == 1 ? 2 : 1;
    SubsystemSettings a, b;
    if (!host_.GetSonarSettings(slot, a) || !host_.GetSonarSettings(other, b))
        return false;
    int kind = 0;
    const bool coupled = (host_.ConfigurationKind(kind) && (kind == 17 || kind == 30)) || host_.SystemType() == 22;
    if (coupled) {
        // Matters only while both sonars are on: v = 1 against a partner in mode 0 is refused, v =
        // 1 against mode 1 is accepted.
        if (b.SonarOn != 0 && a.SonarOn != 0 && !(v != 0 && b.PulseMode != 0) && (v == 1 || b.PulseMode == 1))
            return false;
        a.PulseMode = v;
        a.PulseClassLimitB = v == 1 ? 3 : 1;
    } else {
        // Uncoupled, the partner's mode blocks mode 1 even while the partner is off, whereas
        // SetSonarOn looks only at a running partner.
        if (b.PulseMode != 0 && v == 1)
            return false;
        a.PulseMode = v;
        a.PulseClassLimitB = v == 1 ? 3 : 1;
        if (v == 1 && b.SonarOn == 1 && a.SonarOn == 1) {
            b.SonarOn = 0;
            host_.SetSonarSettings(other, b);
        }
    }
    host_.SetSonarSettings(slot, a);
    host_.UpdateSonar();
    return true;
}

// Carries out a command of link 0 that HandleGuarded has let through. Settings commands load a
// copy of the slot's record, change fields in it and store the whole copy back. Numbers travel as
// integers and are scaled on the way in and out.
void TopsideCommandLink::Execute(const SonarMessageHeader& h, std::span<const std::uint8_t> payload)
{
    const bool set = h.commandType == CommandTypeSet;
    const bool query = h.commandType == CommandTypeQuery;
    // Echoed before the test for set and query, so the command type of a keep-alive does not
    // matter here.
    if (h.messageType == MessageTypeKeepAlive) {
        const std::int32_t v[] = {Word(payload, 0)};
        Reply(Value(h, v));
        return;
    }
    if (!set && !query)
        return;
    const int slot = SlotOf(h.subsystem);
    SubsystemSettings s;
    // Fills the shared record s as a side effect, and store writes that same record back. A store
    // without a successful load before it would overwrite the slot with default values.
    auto load = [&](int which) { return which >= 0 && host_.GetSonarSettings(which, s); };
    auto store = [&](int which) {
        host_.SetSonarSettings(which, s);
        host_.UpdateSonar();
    };
    // Works on slot 1 whichever slot the command names. It has to run before load: for a command
    // to slot 1, a copy loaded earlier would put the old ExternalCouplingControl back when it is
    // stored.
    auto couple = [&] {
        SubsystemSettings low;
        if (host_.GetSonarSettings(1, low)) {
            low.ExternalCouplingControl = 1;
            host_.SetSonarSettings(1, low);
        }
    };
    const std::int32_t w0 = Word(payload, 0);
    switch (h.messageType) {
    case MessageTypeTimeSync:
        if (set) {
            TimeValue t{w0, Word(payload, 1)};
            // The statistics note the time even where the settings keep the clock from being set.
            TimeSyncStatistics::Instance().NoteTimeSet(t);
            // A peer sets the computer's clock only where the settings make
            // the topside client the time master.
            if (host_.General().TimeSyncSource == 2)
                ClockSetSystemTime(t);
        } else {
            const TimeValue now = ClockNow();
            const std::int32_t v[] = {now.seconds, now.milliseconds};
            Reply(Value(h, v));
            TimeSyncStatistics::Instance().CountTimeRequest();
        }
        return;
    case MessageTypeClockAdjust:
        if (set) {
            TimeSyncStatistics::Instance().NoteTimeAdjust(w0);
            if (host_.General().TimeSyncSource == 2)
                ClockApplyCorrection(w0);
        } else {
            Status(h, TopsideRefused);
        }
        return;
    case MessageTypeTopsideInstallation: {
        const std::int32_t v[] = {TopsideInstallationKind(host_.SystemType())};
        Reply(Value(h, v));
        return;
    }
    case MessageTypeTopsideLinkQuery: {
        const std::int32_t v[] = {(host_.SonarCommandLinkCounter() & 1) ? 1 : 0};
        Reply(Value(h, v));
        return;
    }
    case MessageTypeTopsideQuery83:
        Subscription(h, payload);
        return;
    case 120:
        if (slot != 1 && slot != 2) {
            Status(h, TopsideRefused);
        } else if (set) {
            if (!SetSonarOn(slot, w0))
                Status(h, TopsideRefused);
        } else if (load(slot)) {
            const std::int32_t v[] = {s.SonarOn};
            Reply(Value(h, v));
        }
        return;
    case 121: {
        // The channel is used as an index into PulsePower, so it is limited to 0 and 1 before
        // anything is loaded.
        if (h.channel >= 2) {
            Status(h, TopsideWrongChannel, true);
            return;
        }
        if (!load(slot)) {
            Status(h, TopsideRefused);
            return;
        }
        if (set) {
            std::int32_t v = w0;
            const int t = host_.SystemType();
            // For these system types each value from 1 to 999 becomes 1000, which leaves just 0
            // and the full value: 350 is stored as 100.0. Elsewhere 350 is stored as 35.0, in
            // tenths. A value outside 0 to 1000 is dropped without a reply.
            if ((t == 28 || (t >= 37 && t <= 40)) && v >= 1 && v <= 999)
                v = 1000;
            if (v < 0 || v > 1000)
                return;
            s.PulsePower[h.channel] = static_cast<float>(v) / 10.0f;
            store(slot);
        } else {
            const std::int32_t v[] = {static_cast<std::int32_t>(s.PulsePower[h.channel] * 10.0f)};
            Reply(Value(h, v, true));
        }
        return;
    }
    case 125:
        if (set && w0 > 2) {
            Status(h, TopsideRefused, true);
        } else if (set) {
            couple();
            if (load(slot)) {
                s.Trigger = w0;
                store(slot);
            }
        } else if (load(slot)) {
            const std::int32_t v[] = {s.Trigger};
            Reply(Value(h, v));
        }
        return;
    case 128:
        if (!load(slot)) {
            Status(h, TopsideRefused);
        } else if (set) {
            // The rate comes in thousandths, so 30000 is stored as 30.0 and the limits are 25.0
            // and 1500.0, both included.
            if (w0 < 25000 || w0 > 1500000) {
                Status(h, TopsideRefused);
                return;
            }
            s.PingRate = static_cast<float>(w0) / 1000.0f;
            s.RangeOrRate = 1;
            store(slot);
        } else {
            const std::int32_t v[] = {static_cast<std::int32_t>(s.PingRate * 1000.0f)};
            Reply(Value(h, v));
        }
        return;
    case 129:
        if (set) {
            couple();
            if (load(slot)) {
                s.CouplingSystem = w0;
                s.couplingDecimator = Word(payload, 1);
                // The integer division drops the remainder: a delay of 2500 is stored as 2, and a
                // query then returns 2000.
                s.CouplingDelay = Word(payload, 2) / 1000;
                store(slot);
            }
        } else if (load(slot)) {
            const std::int32_t v[] = {s.CouplingSystem, s.couplingDecimator, s.CouplingDelay * 1000};
            Reply(Value(h, v));
        }
        return;
    case 131:
        if (set) {
            // The range is tested first because SetPulseMode would store whatever it is given. The
            // refusal names the channel only when the value itself was out of range.
            if (w0 > 1 || w0 < 0 || (slot != 1 && slot != 2) || !SetPulseMode(slot, w0))
                Status(h, TopsideRefused, w0 > 1 || w0 < 0);
        } else if (load(slot)) {
            const std::int32_t v[] = {s.PulseMode};
            Reply(Value(h, v));
        }
        return;
    case 3030:
        if (set)
            host_.SetClientBlock3030(payload.first(128));
        return;
    case 3032:
        if (set)
            host_.SetClientBlock3032(payload.first(128));
        return;
    case 8032: {
        if (!set || h.subsystem != 0)
            return;
        std::string name;
        // The name begins after the switch word, at offset 4, and ends at a zero byte, at the end
        // of the payload or at RemoteNameMax characters; a longer one is cut. An empty name is
        // accepted and stored as such.
        for (std::size_t i = 4; i < payload.size() && payload[i] != 0 && name.size() < SubsystemSettings::RemoteNameMax; ++i)
            name.push_back(static_cast<char>(payload[i]));
        // The sonar records under this name: a folder part or a parent
        // reference from a client would write outside the recording folder.
        if ((!name.empty() && !IsPlainFileName(name)) || !load(0)) {
            Status(h, TopsideRefused);
            return;
        }
        s.RemoteRecord = w0 != 0 ? 1 : 0;
        s.RemoteFileName = name;
        store(0);
        return;
    }
    default:
        return; // 3033 and the commands no system type serving this link permits
    }
}

// Passes a message of link 0 through its gates in a fixed order: form of the command, admission,
// permission for the system type and subsystem, then Execute. A message that fails the form test
// never gets to the admission step.
void TopsideCommandLink::HandleGuarded(std::vector<std::uint8_t>& message)
{
    // Overwritten before the header is read, so whatever the client put into this byte has no
    // effect.
    message[3] = 1;
    SonarMessageHeader h;
    h.Read(message);
    const auto payload = std::span<const std::uint8_t>(message).subspan(SonarMessageHeader::Size);
    int index = -1;
    const int status = TopsideCheckCommand(h.messageType, h.commandType, h.channel,
                                           static_cast<std::uint32_t>(payload.size()), readOnly_, index);
    if (status != TopsideAccepted) {
        // A negative index is the case of a command this link does not know, which is also logged.
        // Otherwise the client just gets the status that the check returned.
        if (index < 0)
            Refuse(h, "not a command of this link");
        else
            Status(h, status);
        return;
    }
    const int systemType = host_.SystemType();
    if (server_.AdmissionState() < TopsideServer::Admitted) {
        if (!TopsideNeedsAdmission(systemType)) {
            server_.SetAdmission(TopsideServer::Admitted, 0);
        } else {
            // The state belongs to the server, so the step works on a copy that is written back
            // whether or not it succeeded. After a right answer the message goes on to the
            // permission test like any other.
            int state = server_.AdmissionState();
            const int kind = AdmissionStep(h, payload, state, challenge_,
                                           [this](std::vector<std::uint8_t> m) { return Reply(std::move(m)); });
            server_.SetAdmission(state, kind);
            if (kind == 0)
                return;
        }
    }
    // The index found by the form check is also the command's bit in the permission mask: index 4
    // tests the bit with value 16.
    if ((TopsidePermissionMask(systemType, TopsideSubsystemClass(h.subsystem)) & (1u << index)) == 0) {
        Status(h, TopsideNotPermitted);
        return;
    }
    Execute(h, payload);
}

// Serves link 1. Time queries, keep-alives and subscriptions are handled here, and the types the
// sonar may get are passed on to it. No command on this link changes settings through the host.
void TopsideCommandLink::HandleSubBottom(std::vector<std::uint8_t>& message)
{
    // Both bytes are set before the header is read and the message forwarded, so the sonar sees
    // these values and not the client's.
    message[3] = 2;
    message[9] = 2;
    SonarMessageHeader h;
    h.Read(message);
    const auto payload = std::span<const std::uint8_t>(message).subspan(SonarMessageHeader::Size);
    // Until the client is admitted, every message counts as part of the exchange, even a
    // keep-alive or time query. The returned kind is not needed, since linkAdmission_ holds the
    // outcome.
    if (NeedsAdmission() && linkAdmission_ != TopsideServer::Admitted) {
        AdmissionStep(h, payload, linkAdmission_, challenge_,
                      [this](std::vector<std::uint8_t> m) { return Reply(std::move(m)); });
        server_.SetLinkAdmission(link_, linkAdmission_);
        return;
    }
    switch (h.messageType) {
    case MessageTypeTimeSync:
        if (h.commandType == CommandTypeQuery) {
            const TimeValue now = ClockNow();
            const std::int32_t v[] = {now.seconds, now.milliseconds};
            SonarMessageHeader r = h;
            r.subsystem = 0;
            r.channel = 0;
            Reply(Value(r, v));
        }
        return;
    case MessageTypeClockAdjust:
        // Corrections are dropped without a reply, and a time set above has no effect either, so
        // this link leaves the computer's clock alone.
        return;
    case MessageTypeKeepAlive:
        Reply(AuxiliaryLink::KeepAliveReply(message, 3));
        return;
    case MessageTypeTopsideQuery83:
        if (h.commandType == CommandTypeSet)
            Subscription(h, payload);
        return;
    case MessageTypeTopsideAdmission:
        return; // admitted already, or not asked for here
    default:
        // A permitted type that names a subsystem other than 0 is dropped silently, with neither a
        // reply nor a log line.
        if (!TopsidePassesToSonar(1, h.messageType))
            Refuse(h, "not a command of this link");
        else if (h.subsystem == 0)
            ToSonar(message);
        return;
    }
}

// Serves the links from 2 up, which run no admission exchange and execute nothing themselves.
// Apart from subscriptions, a message is either forwarded to the sonar or refused with a log line.
void TopsideCommandLink::HandlePassThrough(std::vector<std::uint8_t>& message)
{
    message[3] = static_cast<std::uint8_t>(link_ + 1);
    SonarMessageHeader h;
    h.Read(message);
    if (h.messageType == MessageTypeTopsideQuery83) {
        if (h.commandType == CommandTypeSet)
            Subscription(h, std::span<const std::uint8_t>(message).subspan(SonarMessageHeader::Size));
        return;
    }
    if (TopsideNeedsAdmission(host_.SystemType()))
        Refuse(h, "this link cannot admit its clients");
    else if (!TopsidePassesToSonar(link_, h.messageType))
        Refuse(h, "not a command of this link");
    else
        ToSonar(message);
}

// Sends what is queued until the queue is empty or the stop is set. False means a failed send and
// nothing else.
bool TopsideCommandLink::DrainQueue()
{
    MessageQueue* queue = server_.CommandQueue(link_);
    while (!server_.StopFlag().load()) {
        MessageQueueEntry* e = MessageQueuePeek(queue);
        if (!e)
            break;
        const auto* m = static_cast<const SonarMessage*>(e->data);
        const SonarMessageHeader h = SonarMessageGetHeader(m);
        // Link 0 never echoes commands this program built itself; links 2 to
        // 4 get replies and status only.
        const bool skip = (link_ == 0 && h.sequence == SonarMessageHeader::OwnSequence)
                          || (link_ >= 2 && (h.commandType == CommandTypeSet || h.commandType == CommandTypeQuery));
        const bool sent = skip || aux_->Send(AuxiliaryMessageBytes(m));
        // The entry is freed and removed even when its send failed, so the next client does not
        // get a message meant for the one that was lost.
        AuxiliaryEntryFree(e->value, e->data);
        MessageQueuePop(queue, 0);
        if (!sent)
            return false;
    }
    return true;
}

// Each pass serves the newcomer, then tries to receive; only a pass that received nothing goes on
// to wait, empty the queue and check the connection. The continue after each piece of work is what
// gives received messages precedence over queued ones.
void TopsideCommandLink::Run()
{
    const NetworkSettings table = host_.LinkTable();
    NetworkSettings::Link entry = NetworkSettings::TopsideCommand;
    int offset = 0;
    if (link_ == 1) {
        entry = NetworkSettings::SBTopsideCommand;
    } else if (link_ >= 2) {
        entry = NetworkSettings::OMBUTopsideCommand;
        // These links share one table entry and are told apart by the offset: link 2 gets 0, link
        // 3 gets 2 and link 4 gets 4.
        offset = 2 * (link_ - 2);
    }
    TopsideState& state = server_.State(link_);
    aux_ = std::make_unique<AuxiliaryLink>(table[entry], offset, ESocket::TcpServer,
                                           AuxiliaryLink::Counters{&state.commandConnected, &state.commandStats,
                                                                   &state.commandFailures},
                                           server_.StopFlag());
    // Worked out once before the loop, so a later change of ExternalTopside does not reach a link
    // that is already running.
    readOnly_ = link_ == 0 && (host_.SystemType() == 0 || host_.General().ExternalTopside == 1);
    if (link_ == 1)
        state.SubscribeDefaults();
    std::vector<std::uint8_t> buffer(ReceiveCapacity);
    MessageQueue* queue = server_.CommandQueue(link_);
    const AuxiliaryLink::PutWakes putWakes(*aux_, queue);
    aux_->Socket().Open();
    int emptyWaits = 0;
    int woke = ESocket::WaitTimedOut;
    while (!server_.StopFlag().load()) {
        // Done before Receive, so that a newcomer admitted on this pass is already the client
        // whose data is read next.
        if (NeedsAdmission())
            ServeNewcomer();
        // Nobody to tell that the sonar came up: the change is only noted,
        // before a client waiting now is taken.
        if (link_ == 1 && !aux_->Socket().IsOpen())
            SonarLinkCameUp();
        const int n = aux_->Receive(buffer.data(), ReceiveCapacity);
        if (n != 0)
            woke = ESocket::WaitTimedOut;
        if (n > 0) {
            emptyWaits = 0;
            // Cut to the n bytes received, because the handlers take the size of the vector as the
            // length of the message.
            std::vector<std::uint8_t> message(buffer.begin(), buffer.begin() + n);
            if (link_ == 0)
                HandleGuarded(message);
            else if (link_ == 1)
                HandleSubBottom(message);
            else
                HandlePassThrough(message);
            // The flag is cleared before the client is dropped; left set, it would cost the next
            // client its connection after its first message.
            if (replyFailed_) {
                replyFailed_ = false;
                LoseClient(link_ == 1 ? 50 : 100);
            }
            continue;
        }
        if (n < 0) {
            LoseClient(100);
            continue;
        }
        // Client link 1 looks at the sonar link on every empty wait while a
        // client is there: it waits in steps, as does a link whose socket
        // woke it last time without bringing anything (one that stays ready
        // never makes it spin). Otherwise the link sleeps until a put, a
        // client, data, the stop, or its next check of the link; while a
        // newcomer is being admitted, at most a step, for the newcomer is
        // looked at each pass (not watched: what it has sent so far may be
        // only part of a message, which would wake the link at once).
        const bool steps = !aux_->Wakeable() || woke == ESocket::WaitSocketReady
                           || (link_ == 1 && aux_->Socket().IsOpen());
        // The long sleep covers the rest of the time to the next check. With all but two of the
        // empty waits used up it lasts 2 * EmptyWaitMs, and a timeout then adds exactly 2 below.
        // It cannot reach 0, because the count starts again whenever it gets to the limit.
        const int waitMs =
            steps || newcomer_ ? EmptyWaitMs : (EmptyWaitsBeforeCheck - emptyWaits) * EmptyWaitMs;
        // A step watches only the queue; the socket gets its turn at the Receive of the next pass.
        if (steps)
            woke = MessageQueueWait(queue, EmptyWaitMs) == 1 ? ESocket::WaitWoken : ESocket::WaitTimedOut;
        else
            woke = aux_->WaitForWork(queue, waitMs);
        // Asked again without waiting, because the link may have been woken by something other
        // than a queued message.
        if (MessageQueueWait(queue, 0) == 1) {
            if (!DrainQueue()) {
                // DrainQueue sends without going through Reply, so its failure has to be counted
                // here.
                aux_->CountFailure();
                LoseClient(100);
            }
            continue;
        }
        // SonarLinkCameUp stands last because asking it uses up the change: without a client to
        // tell, this condition must not call it.
        if (link_ == 1 && aux_->Socket().IsOpen() && SonarLinkCameUp()) {
            // The sonar came up: the client asks it for its state again.
            SonarMessageHeader notice = SonarMessageHeader::Make(MessageTypeLinkReset, CommandTypeReply, 0, 0, 0);
            notice.clientLink = 3;
            notice.sequence = 0;
            std::vector<std::uint8_t> bytes(SonarMessageHeader::Size);
            notice.Write(bytes);
            if (!Reply(bytes)) {
                // Reply has just set the flag and the loss is dealt with right here, so it must
                // not be found again after the next message.
                replyFailed_ = false;
                LoseClient(50);
                continue;
            }
        }
        // A socket that woke the link without a message (a client or a
        // newcomer waiting, an error) is looked at now.
        if (woke == ESocket::WaitTimedOut)
            emptyWaits += waitMs / EmptyWaitMs;
        else if (woke == ESocket::WaitSocketReady)
            emptyWaits = EmptyWaitsBeforeCheck;
        else
            ++emptyWaits;
        // A socket that woke the link has set the count to the limit and is checked on this same
        // pass, while any other early wake counts as one empty wait.
        if (emptyWaits >= EmptyWaitsBeforeCheck) {
            emptyWaits = 0;
            if (LinkMustReopen())
                LoseClient(100);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    newcomer_.reset();
    // The socket is closed before the queue is emptied, so messages still waiting at the stop are
    // not sent.
    aux_->Socket().Close(true);
    aux_->MarkDisconnected();
    AuxiliaryQueueDrain(queue);
}

} // namespace nerivade
