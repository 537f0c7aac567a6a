/*
 * Runs two message hubs and the two sonar links that post into them. Start, SetSettings and, once
 * started, LoadSettings end in RestartLinks, which drops both links and builds new ones from
 * settings_. SendCommand works the other way: it wraps bytes in a block and posts it to the
 * command hub, which the command link observes. lock_ covers flags and settings and is held across
 * a whole restart, linksLock_ covers the link pointers, and filterLock_ the filter with its count.
 * Where locks nest, lock_ is taken first.
 */
#include "core/acquisition/NetworkLinks.h"

#include "core/MessageDiagnostics.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"

#include <cstring>

namespace vantu {

using namespace nerivade;

namespace {

// The largest command payload the program builds.
constexpr int MaxCommandPayload = 1000000;

} // namespace

NetworkLinks::NetworkLinks() : NetworkLinks(Variant{}) {}

NetworkLinks::NetworkLinks(const Variant& variant)
    : variant_(variant), commandHub_(variant.queueSizeDefault), dataHub_(variant.queueSizeDefault)
{
    // RestartLinks hands this factory to both links explicitly, so the default argument of the
    // NetworkIO constructor never applies and an empty one has to be filled here.
    if (!variant_.makeHandler)
        variant_.makeHandler = NetworkIO::VantuHandler(variant_.protocolVersion);
    commandHub_.SetIdleInterval(variant_.idleIntervalMs);
    dataHub_.SetIdleInterval(variant_.idleIntervalMs);
    // The data hub pulls the filter through this callback. It captures this, which holds because
    // the class cannot be copied and the hub is its own member.
    if (variant_.filter)
        dataHub_.SetFilterSource([this](MessageProcessor::FilterPair& pair) { return GetFilterIfChanged(pair); });
}

NetworkLinks::~NetworkLinks()
{
    // The links were given the addresses of the hubs, so they have to go first.
    DeleteLinks();
    commandHub_.Stop();
    dataHub_.Stop();
}

NetworkLinks& NetworkLinks::Instance()
{
    // The socket layer is made first so that it outlives the links that
    // release their connections into it at the program's end.
    (void)nerivade::NetworkIO::SocketManager();
    static NetworkLinks links;
    return links;
}

void NetworkLinks::Stop()
{
    std::lock_guard lock(lock_);
    DeleteLinks();
    commandHub_.Stop();
    dataHub_.Stop();
}

void NetworkLinks::Start()
{
    std::lock_guard lock(lock_);
    // The hubs start once; a later call only remakes the links. Settings already read by
    // LoadSettings are kept.
    if (!(flags_ & Started)) {
        flags_ |= Started;
        if (!(flags_ & Loaded))
            ReadSettings();
        commandHub_.Start();
        dataHub_.Start();
        // Set even when EnableNetworkIO is off, so GetLinkState then reports zeros and no longer
        // leaves the record alone.
        linkArrayMade_ = true;
    }
    RestartLinks();
}

// The callers hold lock_. The new links are built in locals and stored together at the end, so
// GetLink returns null while they are being opened.
void NetworkLinks::RestartLinks()
{
    DeleteLinks();
    if (!settings_.EnableNetworkIO)
        return;
    // The first argument is the statistics slot (0 and 1), which is not the link id (1 and 2).
    auto command = std::make_unique<NetworkIO>(0, settings_.EnableTimeSync != 0, settings_.SonarCommand,
                                               &commandHub_, CommandLinkId, variant_.makeHandler);
    // The link observes the hub it also posts to; that is how a block from SendCommand reaches it.
    // A failed Open is only reported: the link is stored all the same, so a non-null GetLink does
    // not mean connected.
    if (!command->Open(&commandHub_))
        MessageDiagnostic("Sonar command link to %s:%d cannot be made\n", settings_.SonarCommand.HostName.c_str(),
                          settings_.SonarCommand.Port);
    // Time sync is off here whatever EnableTimeSync says; only the command link takes that
    // setting.
    auto data = std::make_unique<NetworkIO>(1, false, settings_.SonarData, &dataHub_, DataLinkId,
                                            variant_.makeHandler);
    if (!data->Open(nullptr))
        MessageDiagnostic("Sonar data link to %s:%d cannot be made\n", settings_.SonarData.HostName.c_str(),
                          settings_.SonarData.Port);
    std::lock_guard links(linksLock_);
    links_[0] = std::move(command);
    links_[1] = std::move(data);
}

void NetworkLinks::DeleteLinks()
{
    std::array<std::unique_ptr<NetworkIO>, 2> old;
    {
        std::lock_guard links(linksLock_);
        // From here on GetLink and GetLinkState see no links, while the old ones are still being
        // taken down.
        old.swap(links_);
    }
    // Deleted outside the links lock: a link leaves the command hub, which
    // may be dispatching to it.
    old[0].reset();
    old[1].reset();
}

void NetworkLinks::ReadSettings()
{
    flags_ |= Loaded;
    SettingsSection message;
    SettingsOpenSection(message, "Message");
    settings_.EnableNetworkIO = SettingsReadInt(message, "EnableNetworkIO", 1);
    settings_.EnableTimeSync = SettingsReadInt(message, variant_.timeSyncKey, 0);
    const int size = variant_.bufferSizeDefault;
    settings_.SonarCommand.Load("MessageSonarCommand", variant_.sonarHost, 1600, 0, 1, size, 200);
    settings_.SonarData.Load("MessageSonarData", variant_.sonarHost, 1601, 0, 0, size, 200);
    settings_.TopsideCommand.Load("MessageTopsideCommand", variant_.topsideHost, 1800, 1, 0, size, 200);
    settings_.TopsideData.Load("MessageTopsideData", variant_.topsideHost, 1801, 1, 0, size, 200);
    if (variant_.filter) {
        // The stored Filter is not honoured: every load starts unfiltered.
        SettingsSection processor;
        SettingsOpenSection(processor, "MessageProcessor");
        (void)SettingsReadInt(processor, "Filter", 0);
        // Goes through SetFilter so that the count rises too and the data hub notices the reset.
        SetFilter(0);
    }
    // Raised once the values are in place and lock_ is still held, so a page that sees the new
    // count and calls GetSettings gets the new set.
    ++settingsChangeCount_;
}

void NetworkLinks::LoadSettings()
{
    std::lock_guard lock(lock_);
    ReadSettings();
    if (flags_ & Started)
        RestartLinks();
}

void NetworkLinks::SaveSettings()
{
    std::lock_guard lock(lock_);
    // Before a load the fields hold only defaults, which would overwrite the stored values.
    if (!(flags_ & Loaded))
        return;
    SettingsSection message;
    SettingsOpenSection(message, "Message");
    SettingsWriteInt(message, "EnableNetworkIO", settings_.EnableNetworkIO);
    SettingsWriteInt(message, variant_.timeSyncKey, settings_.EnableTimeSync);
    settings_.SonarCommand.Save("MessageSonarCommand");
    settings_.SonarData.Save("MessageSonarData");
    settings_.TopsideCommand.Save("MessageTopsideCommand");
    settings_.TopsideData.Save("MessageTopsideData");
    if (variant_.filter) {
        SettingsSection processor;
        SettingsOpenSection(processor, "MessageProcessor");
        std::lock_guard f(filterLock_);
        // The cast turns a filter with its top bit set into a negative number: 0xFFFFFFFF is
        // written as -1.
        SettingsWriteInt(processor, "Filter", static_cast<int>(filter_));
    }
}

NetworkSettings NetworkLinks::GetSettings() const
{
    std::lock_guard lock(lock_);
    return settings_;
}

void NetworkLinks::SetSettings(const NetworkSettings& settings)
{
    std::lock_guard lock(lock_);
    settings_ = settings;
    ++settingsChangeCount_;
    if (flags_ & Started)
        RestartLinks();
}

// Value and count change under one lock, so a reader cannot pair a new filter with an old count.
// The count starts at -1: the first call returns 0, the second 1.
int NetworkLinks::SetFilter(std::uint32_t filter)
{
    std::lock_guard f(filterLock_);
    filter_ = filter;
    return ++filterChangeCount_;
}

int NetworkLinks::GetFilterIfChanged(MessageProcessor::FilterPair& pair) const
{
    std::lock_guard f(filterLock_);
    // Tests for a different count, not the next one. A pair at 0 that missed two changes gets the
    // latest filter with count 2, and the call after that returns 0.
    if (pair.changeCount == filterChangeCount_)
        return 0;
    pair.filter = filter_;
    pair.changeCount = filterChangeCount_;
    return 1;
}

void NetworkLinks::GetLinkState(NetworkStatus& status) const
{
    if (!linkArrayMade_)
        return;
    // Held across the null tests and the copies, so a restart cannot delete a link in between.
    std::lock_guard links(linksLock_);
    status.command = links_[0] ? links_[0]->GetVantuStatistics().GetWords() : LinkStatistics::Words{};
    status.data = links_[1] ? links_[1]->GetVantuStatistics().GetWords() : LinkStatistics::Words{};
}

// The pointer is borrowed. The next restart or Stop deletes the link, so callers must not keep it.
NetworkIO* NetworkLinks::GetLink(int linkId) const
{
    std::lock_guard links(linksLock_);
    if (linkId == CommandLinkId)
        return links_[0].get();
    if (linkId == DataLinkId)
        return links_[1].get();
    return nullptr;
}

int NetworkLinks::SendCommand(const void* payload, int size, int messageType, int channel, int commandType,
                              int subsystem, int source)
{
    // A null payload is accepted only with size 0, which gives a message of a header alone when
    // the type is above 0.
    if (size < 0 || size > MaxCommandPayload || (size > 0 && !payload))
        return 1;
    SonarMessage* block = nullptr;
    if (messageType > 0) {
        SonarMessageHeader h;
        h.protocolVersion = variant_.protocolVersion;
        h.sequence = 0;
        h.messageType = static_cast<std::uint16_t>(messageType);
        // Only 1 and 2 pass as command types; a 3, for instance, is sent as 0.
        h.commandType = static_cast<std::uint8_t>(commandType == 1 || commandType == 2 ? commandType : 0);
        h.subsystem = static_cast<std::uint8_t>(subsystem);
        h.channel = static_cast<std::uint8_t>(channel);
        block = SonarMessageCreate(
            h, std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(payload), static_cast<std::size_t>(size)));
    } else {
        // Without a type the payload must bring its own header. Only its length is checked here,
        // and the bytes are copied as they are.
        if (size < static_cast<int>(SonarMessageHeader::Size))
            return 1;
        block = SonarMessageAllocateUnfilled(static_cast<std::size_t>(size));
        if (block)
            std::memcpy(SonarMessageBytes(block).data(), payload, static_cast<std::size_t>(size));
    }
    if (!block)
        return 1;
    // A result of 0 hands the block to the hub; after any other result it still belongs to this
    // method and has to be freed.
    if (commandHub_.Post(block, source, 0) != 0) {
        SonarMessageFree(block);
        return 1;
    }
    return 0;
}

} // namespace vantu
