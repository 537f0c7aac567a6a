/*
 * Holds the sonar's settings as immutable shared records and files the sonar's replies so that
 * other threads can read them. A store swaps in a new record under the lock and then raises the
 * change count; the sender turns the differences into commands when Update runs. Replies enter
 * through OnMessage, and TakeReply checks each against a size table, finds the active slots with
 * its subsystem and updates the matching fields, passing some blocks on to the data hub. The one
 * mutex guards the plain fields and is not recursive, so posts, host calls and record edits are
 * made only after it has been released.
 */
#include "core/SonarController.h"

#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SonarCommandLink.h"
#include "core/SonarControlHost.h"
#include "core/SonarMessageHeader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace nerivade {
namespace {

// Replies that carry fixed blocks or single words, with the payload they must
// at least hold. Shorter replies are refused.
struct ReplyRule {
    std::uint16_t type;
    // Counted without the message header. Zero means that a reply of this type may be empty, as
    // with a link reset, whose payload is not read.
    std::size_t minimum;
};
constexpr ReplyRule kReplyRules[] = {
    {MessageTypeSonarStatus, SonarController::Status40Size},
    {MessageTypePulseTableReply, 0},
    {MessageTypePingRate, 4},
    {MessageTypePulseTable, 0},
    {MessageTypeChannelScale, 4},
    {MessageTypeAdcRate, 4},
    {MessageTypeSystemConfiguration, 4},
    {MessageTypeConfigurationList, 0},
    {MessageTypeDiagnostic, SonarController::DiagnosticPayloadSize},
    {MessageTypeArrayInformation, SonarController::ArrayInformationSize},
    {MessageTypeLinkReset, 0},
    {MessageTypeArrayCalibration, SonarController::ArrayCalibrationSize},
    {MessageTypeReply1205, SonarController::Status1205Size},
    {MessageTypeReply2042, SonarController::Block2042Size},
};

// Null makes TakeReply drop the message before its switch, so a new case there has no effect until
// its type also has a row in the table.
const ReplyRule* FindRule(std::uint16_t type)
{
    for (const ReplyRule& rule : kReplyRules)
        if (rule.type == type)
            return &rule;
    return nullptr;
}

// Used for both the request and its reply, so a result lands in the same cell that RunDiagnostic
// reset. Subsystem 20 gives slot 1, and an unlisted subsystem gives -1, which both callers reject.
int SlotOfDiagnosticSubsystem(int subsystem)
{
    switch (subsystem) {
    case 0: return 0;
    case 20: return 1;
    case 21: return 2;
    default: return -1;
    }
}

} // namespace

// The sender is declared last in the class, so the other members are already constructed when it
// receives the reference.
SonarController::SonarController() : sender_(*this)
{
    // Every slot needs a record from the start: GetSettings, TakeReply and EditLive dereference
    // the pointer without a null test.
    for (auto& record : live_)
        record = std::make_shared<const SubsystemSettings>();
    responder_ = ResponderSettings{};
    responder_.TriggerRate = 1.0f;
    // Rates are kept in thousandths, so 1000 stands for 1.0 until the sonar reports its own.
    pingRate_.fill(1000);
    adcRate_.fill(1000);
    for (auto& slot : channelScale_) {
        slot.fill(0);
        slot[0] = slot[1] = 1000;
    }
    // -1 marks a result as unknown, distinct from the -2 that GetDiagnosticResult returns for bad
    // arguments.
    for (auto& test : diagnostics_)
        for (auto& slot : test)
            slot.fill(-1);
}

// Leaves the command hub so that it keeps no pointer to a destroyed observer. The link must still
// exist at this point, because its hub is asked for.
SonarController::~SonarController() { SetLink(nullptr); }

void SonarController::SetHost(SonarControlHost* host) { host_.store(host); }

// The exchange returns the previous link in one step, and setting the same link again returns
// early, so the controller is not registered twice. The previous link is still dereferenced here
// and must outlive this call. A link without a hub is accepted, but no observer is registered for
// it.
void SonarController::SetLink(SonarCommandLink* link)
{
    SonarCommandLink* old = link_.exchange(link);
    if (old == link)
        return;
    if (old && old->CommandHub())
        old->CommandHub()->RemoveObserver(this);
    if (link && link->CommandHub())
        link->CommandHub()->AddObserver(this);
}

int SonarController::SystemType() const
{
    // Loaded once, so the test and the call use the same pointer even if SetHost runs in between.
    SonarControlHost* host = host_.load();
    return host ? host->SystemType() : 0;
}

// The copy is made before the lock is taken, which keeps the locked part down to a flag and a
// pointer swap. Readers that hold the former record keep it alive through their own shared
// pointer. The count rises last, so whoever sees the new count also finds the new record.
void SonarController::StoreSettings(const SubsystemSettings& settings, int slot)
{
    slot = ClampSlot(slot);
    auto record = std::make_shared<const SubsystemSettings>(settings);
    {
        std::lock_guard<std::mutex> hold(lock_);
        active_[static_cast<std::size_t>(slot)] = true;
        live_[static_cast<std::size_t>(slot)] = std::move(record);
    }
    ++changeCount_;
}

// The temporary pointer keeps the record alive until the copy is complete, so the copying needs no
// lock.
SubsystemSettings SonarController::GetSettings(int slot) const { return *GetSettingsPointer(slot); }

std::shared_ptr<const SubsystemSettings> SonarController::GetSettingsPointer(int slot) const
{
    std::lock_guard<std::mutex> hold(lock_);
    return live_[static_cast<std::size_t>(ClampSlot(slot))];
}

bool SonarController::IsSlotActive(int slot) const
{
    std::lock_guard<std::mutex> hold(lock_);
    return active_[static_cast<std::size_t>(ClampSlot(slot))];
}

SonarSerialSettings SonarController::GetSerialSettings() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return serial_;
}

void SonarController::SetSerialSettings(const SonarSerialSettings& settings)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        serial_ = settings;
    }
    ++changeCount_;
}

ResponderSettings SonarController::GetResponderSettings() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return responder_;
}

void SonarController::SetResponderSettings(const ResponderSettings& settings)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        responder_ = settings;
    }
    ++changeCount_;
}

std::shared_ptr<const PulseTable> SonarController::GetPulseTable(int slot) const
{
    std::lock_guard<std::mutex> hold(lock_);
    const auto i = static_cast<std::size_t>(ClampSlot(slot));
    // A table from full entries takes precedence over one rebuilt from short entries, whichever
    // came later. The result is null until one of them has been stored.
    return receivedTable_[i] ? receivedTable_[i] : rebuiltTable_[i];
}

int SonarController::GetPulseTableVersion(int slot) const
{
    std::lock_guard<std::mutex> hold(lock_);
    return tableVersion_[static_cast<std::size_t>(ClampSlot(slot))];
}

int SonarController::GetReportedPingRate(int slot) const
{
    std::lock_guard<std::mutex> hold(lock_);
    return pingRate_[static_cast<std::size_t>(ClampSlot(slot))];
}

int SonarController::GetReportedAdcRate(int slot) const
{
    std::lock_guard<std::mutex> hold(lock_);
    return adcRate_[static_cast<std::size_t>(ClampSlot(slot))];
}

int SonarController::GetChannelScale(int slot, int channel) const
{
    // Unlike the slot, the channel is not clamped, so it must be checked before it is used as an
    // index.
    if (channel < 0 || channel >= Channels)
        return 1;
    std::lock_guard<std::mutex> hold(lock_);
    return channelScale_[static_cast<std::size_t>(ClampSlot(slot))][static_cast<std::size_t>(channel)];
}

std::array<std::uint8_t, SonarController::Status40Size> SonarController::GetLastType40Block() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return status40_;
}

std::array<std::uint8_t, SonarController::Status1205Size> SonarController::GetLastType1205Reply() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return status1205_;
}

std::array<std::uint8_t, SonarController::Block2042Size> SonarController::GetLastType2042Reply() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return block2042_;
}

// Leaves the output untouched until a first status block has arrived, whereas GetLastType40Block
// returns zeros in that case.
bool SonarController::GetLastType40Reply(std::array<std::uint8_t, 100>& out) const
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!have40_)
        return false;
    out = status40_;
    return true;
}

void SonarController::VisitPulseTable(int slot,
                                      const std::function<void(std::span<const std::uint8_t>)>& visit) const
{
    // The table is shared: the reply that replaces it cannot free it while
    // the visitor walks it, so the lock is not held during the walk.
    std::shared_ptr<const PulseTable> table = GetPulseTable(slot);
    if (table)
        visit(table->Bytes());
}

std::string SonarController::FormatRateText(int slot) const
{
    char text[128];
    // Each getter takes the lock on its own, so the two rates may come from either side of a
    // reply. The initial values print as "Ping Rate 1.000000, ADC Rate 1.000000".
    std::snprintf(text, sizeof text, "Ping Rate %f, ADC Rate %f", GetReportedPingRate(slot) / 1000.0,
                  GetReportedAdcRate(slot) / 1000.0);
    return text;
}

int SonarController::GetConfigCount() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return configCount_;
}

bool SonarController::GetConfigEntry(int index, std::array<std::uint8_t, ConfigurationEntrySize>& out) const
{
    // The limit is the storage size, not the number of entries in the last list; GetConfigCount
    // gives that number.
    if (index < 0 || index >= MaxConfigurations)
        return false;
    std::lock_guard<std::mutex> hold(lock_);
    out = configurations_[static_cast<std::size_t>(index)];
    return true;
}

void SonarController::RunDiagnostic(int test, int subsystem, int channel)
{
    const int slot = SlotOfDiagnosticSubsystem(subsystem);
    if (test < 0 || test >= DiagnosticTests || slot < 0 || channel < 0 || channel > 1)
        return;
    {
        // The cell is reset before the query goes out; done afterwards, it could wipe out a reply
        // that had already arrived on the hub's thread.
        std::lock_guard<std::mutex> hold(lock_);
        diagnostics_[static_cast<std::size_t>(test)][static_cast<std::size_t>(slot)]
                    [static_cast<std::size_t>(channel)] = -1;
    }
    // The test number fills the first word and the other bytes stay zero. The reply repeats this
    // layout with the result in the second word.
    std::array<std::uint8_t, DiagnosticPayloadSize> payload{};
    LeWriteI32(payload, 0, test);
    Send(MessageTypeDiagnostic, CommandTypeQuery, subsystem, channel, payload);
}

int SonarController::GetDiagnosticResult(int test, int slot, int channel) const
{
    if (test < 0 || test >= DiagnosticTests || slot < 0 || slot >= Slots || channel < 0 || channel > 2)
        return -2;
    std::lock_guard<std::mutex> hold(lock_);
    return diagnostics_[static_cast<std::size_t>(test)][static_cast<std::size_t>(slot)]
                       [static_cast<std::size_t>(channel)];
}

// Returns 1 when there is no link, otherwise whatever the link returns. The link takes its
// arguments in a different order, with the channel before the command type and the subsystem last.
int SonarController::Send(int messageType, int commandType, int subsystem, int channel,
                          std::span<const std::uint8_t> payload)
{
    SonarCommandLink* link = link_.load();
    if (!link)
        return 1;
    return link->SendCommand(payload.data(), static_cast<int>(payload.size()), messageType, channel, commandType,
                             subsystem);
}

int SonarController::SendValue(int messageType, int subsystem, int channel, std::int32_t value)
{
    std::array<std::uint8_t, 4> payload{};
    LeWriteI32(payload, 0, value);
    return Send(messageType, CommandTypeSet, subsystem, channel, payload);
}

// Posts the header and the first payloadBytes of the payload to the data hub as a new message. The
// size test comes first because a subspan beyond the end is undefined.
bool SonarController::PostCopy(std::span<const std::uint8_t> message, std::size_t payloadBytes)
{
    SonarCommandLink* link = link_.load();
    SonarMessageHeader header;
    if (!link || !header.Read(message) || message.size() < SonarMessageHeader::Size + payloadBytes)
        return false;
    SonarMessage* copy = SonarMessageCreate(header, message.subspan(SonarMessageHeader::Size, payloadBytes));
    if (!copy)
        return false;
    // Zero means the hub has taken over the copy; on any other result it still belongs to this
    // method and is freed here.
    if (link->PostToDataHub(copy, MessageSourceSonarController) != 0) {
        SonarMessageFree(copy);
        return false;
    }
    return true;
}

void SonarController::OnMessage(SonarMessage* message, int source, int /*value*/)
{
    if (!message || source != MessageSourceCommandLink || SonarMessageCommandType(message) != CommandTypeReply)
        return;
    // Counts every reply from the command link, including those that TakeReply then ignores;
    // replyCount_ rises only for certain stored replies.
    ++answerCount_;
    TakeReply(message);
}

void SonarController::TakeReply(SonarMessage* message)
{
    const SonarMessageHeader header = SonarMessageGetHeader(message);
    const ReplyRule* rule = FindRule(header.messageType);
    if (!rule)
        return;
    // The payload as received: the header's count cut to the block.
    const std::span<const std::uint8_t> payload = SonarMessagePayload(static_cast<const SonarMessage*>(message));
    if (payload.size() < header.payloadBytes)
        MessageDiagnostic("Sonar reply %u announces %u payload bytes but carries %zu; using what arrived",
                          header.messageType, header.payloadBytes, payload.size());
    // This test lets the cases below copy their fixed blocks and read their words without checking
    // sizes again.
    if (payload.size() < rule->minimum) {
        MessageDiagnostic("Sonar reply %u with %zu payload bytes is shorter than its %zu; ignored",
                          header.messageType, payload.size(), rule->minimum);
        return;
    }
    const std::span<const std::uint8_t> whole =
        SonarMessageBytes(static_cast<const SonarMessage*>(message)).first(SonarMessageHeader::Size + payload.size());
    // The zero for a short payload is not mistaken for a value, since each type that uses this
    // word has a minimum of at least four bytes.
    const std::int32_t word = payload.size() >= 4 ? LeReadI32(payload, 0) : 0;

    // The slots whose subsystem the reply is for.
    std::array<bool, Slots> match{};
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Several slots may share a subsystem, and then each receives the reply. Inactive slots
        // are left out because their default record also carries a subsystem number that could
        // match.
        for (std::size_t s = 0; s < Slots; ++s)
            match[s] = active_[s] && live_[s]->SubSystem == header.subsystem;
    }

    switch (header.messageType) {
    case MessageTypeSonarStatus: {
        {
            std::lock_guard<std::mutex> hold(lock_);
            std::memcpy(status40_.data(), payload.data(), Status40Size);
            have40_ = true;
        }
        ++replyCount_;
        PostCopy(whole, Status40Size);
        break;
    }
    case MessageTypePulseTableReply:
    case MessageTypePulseTable: {
        const bool rebuilt = header.messageType == MessageTypePulseTableReply;
        // The table is built before the lock is taken, and all matching slots then share the one
        // object.
        std::shared_ptr<const PulseTable> table =
            rebuilt ? PulseTable::FromShortEntries(payload) : PulseTable::FromEntries(payload);
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (std::size_t s = 0; s < Slots; ++s) {
                if (!match[s])
                    continue;
                (rebuilt ? rebuiltTable_ : receivedTable_)[s] = table;
                ++tableVersion_[s];
            }
        }
        ++replyCount_;
        break;
    }
    case MessageTypePingRate:
        for (std::size_t s = 0; s < Slots; ++s) {
            if (!match[s])
                continue;
            {
                std::lock_guard<std::mutex> hold(lock_);
                pingRate_[s] = word;
            }
            // Raised once per matching slot, unlike the pulse tables, which count once per message
            // even when no slot matches.
            ++replyCount_;
        }
        break;
    case MessageTypeChannelScale:
        // The channel comes from the message and indexes the array directly, so a number of 12 or
        // more is dropped.
        if (header.channel >= Channels)
            break;
        for (std::size_t s = 0; s < Slots; ++s) {
            if (!match[s])
                continue;
            {
                std::lock_guard<std::mutex> hold(lock_);
                channelScale_[s][header.channel] = word;
            }
            ++replyCount_;
        }
        break;
    case MessageTypeAdcRate:
        // Called without holding lock_, since the sender has its own lock and does more than store
        // the rate.
        for (int s = 0; s < Slots; ++s)
            if (match[static_cast<std::size_t>(s)])
                sender_.TakeAdcRate(s, word);
        break;
    case MessageTypeSystemConfiguration:
        systemFlag_ = word == 30;
        // Both side-scan slots are marked whatever subsystem the reply names. EditLive publishes
        // an edited copy and leaves the change count alone, so this does not look like a change
        // made by a user.
        for (int s = 1; s <= 2; ++s)
            EditLive(s, [](SubsystemSettings& r) { r.PulseReselect = 1; });
        break;
    case MessageTypeConfigurationList: {
        // Only whole entries count, and at most ten: 1000 bytes give 2 entries with 272 bytes
        // ignored, and 4004 bytes give 10 rather than 11. An empty payload sets the count to zero.
        const std::size_t n = std::min<std::size_t>(payload.size() / ConfigurationEntrySize, MaxConfigurations);
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (std::size_t i = 0; i < n; ++i)
                std::memcpy(configurations_[i].data(), payload.data() + i * ConfigurationEntrySize,
                            ConfigurationEntrySize);
            configCount_ = static_cast<int>(n);
        }
        ++configVersion_;
        break;
    }
    case MessageTypeDiagnostic: {
        const std::int32_t test = word;
        const int slot = SlotOfDiagnosticSubsystem(header.subsystem);
        // The slot comes from the subsystem number rather than from the match list, so the result
        // is kept even for an inactive slot.
        if (test < 0 || test >= DiagnosticTests || header.channel > 2 || slot < 0)
            break;
        {
            std::lock_guard<std::mutex> hold(lock_);
            diagnostics_[static_cast<std::size_t>(test)][static_cast<std::size_t>(slot)][header.channel] =
                LeReadI32(payload, 4);
        }
        ++replyCount_;
        break;
    }
    case MessageTypeArrayInformation:
        // The host sees everything that arrived, but only an accepted message is passed on, cut to
        // its fixed 128 bytes. Without a host nothing is posted.
        if (SonarControlHost* host = host_.load(); host && host->AcceptArrayInformation(whole))
            PostCopy(whole, ArrayInformationSize);
        break;
    case MessageTypeLinkReset:
        sender_.ForgetLinkCounter();
        break;
    case MessageTypeArrayCalibration:
        // Here the whole payload received is passed on, not just the required minimum.
        if (SonarControlHost* host = host_.load(); host && host->AcceptArrayCalibration(whole))
            PostCopy(whole, payload.size());
        break;
    case MessageTypeReply1205:
        {
            std::lock_guard<std::mutex> hold(lock_);
            std::memcpy(status1205_.data(), payload.data(), Status1205Size);
        }
        ++replyCount_;
        break;
    case MessageTypeReply2042:
        {
            std::lock_guard<std::mutex> hold(lock_);
            std::memcpy(block2042_.data(), payload.data(), Block2042Size);
        }
        ++replyCount_;
        break;
    default:
        break;
    }
}

} // namespace nerivade
