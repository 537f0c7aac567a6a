/*
 * Owns the two hubs, the settings table and the sonar links built from it. Start and SetSettings,
 * and LoadSettings once started, end in the same rebuild: the old links go, new ones are made from
 * the table and swapped into the array. A command runs from SendCommand through the command hub to
 * the command link, which queues it for the socket. lock_ covers table and start-up and may be
 * held when linksLock_ is taken, which covers just the array.
 */
#include "core/NetworkLinks.h"

#include "core/NetworkIO.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarSocketMessageHandler.h"

#include <cstring>

namespace nerivade {

NetworkLinks::NetworkLinks() = default;

NetworkLinks::~NetworkLinks()
{
    // The links work with both hubs, so they must be gone before the hubs stop.
    DeleteLinks();
    commandHub_.Stop();
    dataHub_.Stop();
}

NetworkLinks& NetworkLinks::Instance()
{
    static NetworkLinks links;
    return links;
}

void NetworkLinks::SetSystemType(int systemType)
{
    std::lock_guard lock(lock_);
    systemType_ = systemType;
}

void NetworkLinks::DeleteLinks()
{
    // Deleting a link waits for the hub and the select thread to let go of
    // it, so readers of the link array are not held up meanwhile.
    std::array<std::unique_ptr<NetworkIO>, 2> old;
    {
        std::lock_guard links(linksLock_);
        old.swap(links_);
    }
    for (auto& link : old)
        link.reset();
}

void NetworkLinks::Start()
{
    // LoadSettings and SetSettings call this while holding lock_, which is why the mutex is
    // recursive.
    std::lock_guard lock(lock_);
    if (!(state_ & Started)) {
        state_ |= Started;
        if (!(state_ & SettingsLoaded)) {
            state_ |= SettingsLoaded;
            settings_.Load(systemType_);
            ++changeCount_;
        }
        commandHub_.Start();
        dataHub_.Start();
        // Set even when the network is switched off, so that GetLinkState then reports zeros
        // instead of leaving the caller's values.
        linkArrayMade_ = true;
    }
    // Old links go before new ones are made, because both generations use statistics slots 0 and
    // 1, which the constructor resets.
    DeleteLinks();
    if (settings_.enableNetworkIO == 0)
        return;
    SonarSocketMessageHandler::SetSideScanSubsystemSwap(systemType_ == 34);

    // A system type without sonar defaults has no sonar to reach.
    const LinkEndpoint& command = settings_[NetworkSettings::SonarCommand];
    const LinkEndpoint& data = settings_[NetworkSettings::SonarData];
    // Built outside the array and swapped in complete, so GetLink returns null during the rebuild
    // rather than a half-started link.
    std::array<std::unique_ptr<NetworkIO>, 2> made;
    if (command.port != 0) {
        made[0] = std::make_unique<NetworkIO>(0, settings_.enableTimeSync != 0, command, &commandHub_,
                                              CommandLinkId);
        made[0]->Start(&commandHub_);
    }
    if (data.port != 0) {
        made[1] = std::make_unique<NetworkIO>(1, false, data, &dataHub_, DataLinkId);
        made[1]->Start(nullptr);
    }
    std::lock_guard links(linksLock_);
    links_.swap(made);
}

void NetworkLinks::LoadSettings()
{
    std::lock_guard lock(lock_);
    state_ |= SettingsLoaded;
    settings_.Load(systemType_);
    ++changeCount_;
    if (state_ & Started)
        Start();
}

void NetworkLinks::SaveSettings()
{
    std::lock_guard lock(lock_);
    // A table never loaded or set is not written, as its initial values would overwrite the stored
    // settings.
    if (state_ & SettingsLoaded)
        settings_.Save();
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
    // Marks the given table as loaded, or a first Start would replace it with the stored settings.
    state_ |= SettingsLoaded;
    ++changeCount_;
    Start();
}

// The link stays owned here; the pointer is good only until the next rebuild or the manager's end.
NetworkIO* NetworkLinks::GetLink(int linkId) const
{
    std::lock_guard links(linksLock_);
    if (linkId == CommandLinkId)
        return links_[0].get();
    if (linkId == DataLinkId)
        return links_[1].get();
    return nullptr;
}

void NetworkLinks::GetLinkState(NetworkStatus& status) const
{
    if (!linkArrayMade_)
        return;
    std::lock_guard links(linksLock_);
    status.command = links_[0] ? links_[0]->GetStatistics().Snapshot() : LinkStatistics::Values{};
    status.data = links_[1] ? links_[1]->GetStatistics().Snapshot() : LinkStatistics::Values{};
    status.towfishReachable = towfishReachable_.load();
}

int NetworkLinks::SendCommand(const void* payload, int length, int messageType, int channel, int commandType,
                              int subsystem, int source)
{
    if (length < 0 || (length > 0 && !payload))
        return 1;
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    SonarMessage* message = nullptr;
    if (messageType >= 1) {
        // Values other than 1 and 2 count as a set, so 0 and 7 both give CommandTypeSet.
        const std::uint8_t command = commandType == 1 ? CommandTypeQuery : commandType == 2 ? CommandTypeReply : CommandTypeSet;
        SonarMessageHeader header = SonarMessageHeader::Make(
            static_cast<std::uint16_t>(messageType), command, static_cast<std::uint8_t>(subsystem),
            static_cast<std::uint8_t>(channel), static_cast<std::uint32_t>(length));
        message = SonarMessageCreate(header, std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length)));
    } else {
        // A whole message given by the caller: its header must announce
        // exactly the bytes given, or the sonar would read past it.
        SonarMessageHeader header;
        std::span<const std::uint8_t> whole(bytes, static_cast<std::size_t>(length));
        // The sum is made in 64 bits so that a very large announced payload cannot wrap round to
        // the length given.
        if (!header.Read(whole) || SonarMessageHeader::Size + std::uint64_t{header.payloadBytes} != whole.size())
            return 1;
        message = SonarMessageAllocate(whole.size());
        if (message)
            std::memcpy(SonarMessageBytes(message).data(), whole.data(), whole.size());
    }
    if (!message)
        return 1;
    // A result of 0 hands the message to the hub; otherwise it is still owned here and freed.
    int result = commandHub_.Post(message, source, 0);
    if (result != 0)
        SonarMessageFree(message);
    return result;
}

} // namespace nerivade
