/*
 * Moves one link's values between a settings section and this object. Load checks the port and the
 * queue size and tells the link log what it refused, while Save writes the fields as they stand,
 * without checks. The fields server and noDelay pass through neither.
 */
#include "core/LinkEndpoint.h"

#include "core/LinkLog.h"
#include "core/SettingsSection.h"

namespace nerivade {

void LinkEndpoint::Load(const std::string& section, const std::string& defaultHost, int defaultPort,
                        int defaultSendSize, int defaultReceiveSize, int defaultQueueSize)
{
    SettingsSection s;
    SettingsOpenSection(s, section);
    hostName = SettingsReadString(s, "HostName", defaultHost.c_str());
    port = SettingsReadInt(s, "Port", defaultPort);
    if (!IsLinkPort(port)) {
        LinkLogReport(section + ": Port " + std::to_string(port) + " is not a link port ("
                      + std::to_string(MinPort) + " to " + std::to_string(MaxPort) + "); "
                      + std::to_string(defaultPort) + " kept");
        port = defaultPort;
    }
    sendBufferSize = SettingsReadInt(s, "XmitSize", defaultSendSize);
    receiveBufferSize = SettingsReadInt(s, "RecvSize", defaultReceiveSize);
    // The fallback is put in range first, because it may replace a bad stored value below.
    if (defaultQueueSize < 1 || defaultQueueSize > MaxQueueSize)
        defaultQueueSize = DefaultQueueSize;
    queueSize = SettingsReadInt(s, "QueueSize", defaultQueueSize);
    if (queueSize < 1 || queueSize > MaxQueueSize) {
        // With a default of 200, a stored 0 gives 200, while a stored 20000 is cut to 10000.
        const int used = queueSize < 1 ? defaultQueueSize : MaxQueueSize;
        LinkLogReport(section + ": QueueSize " + std::to_string(queueSize) + " out of range (1 to "
                      + std::to_string(MaxQueueSize) + "); " + std::to_string(used) + " used");
        queueSize = used;
    }
    timeout = SettingsReadInt(s, "Timeout", -1);
}

void LinkEndpoint::Save(const std::string& section) const
{
    SettingsSection s;
    SettingsOpenSection(s, section);
    SettingsWriteString(s, "HostName", hostName);
    SettingsWriteInt(s, "Port", port);
    SettingsWriteInt(s, "XmitSize", sendBufferSize);
    SettingsWriteInt(s, "RecvSize", receiveBufferSize);
    SettingsWriteInt(s, "QueueSize", queueSize);
    SettingsWriteInt(s, "Timeout", timeout);
}

} // namespace nerivade
