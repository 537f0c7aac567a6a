#include "core/LinkEndpoint.h"

#include "core/SettingsSection.h"

namespace nerivade {

void LinkEndpoint::Load(const std::string& section, const std::string& defaultHost, int defaultPort,
                        int defaultSendSize, int defaultReceiveSize)
{
    SettingsSection s;
    SettingsOpenSection(s, section);
    hostName = SettingsReadString(s, "HostName", defaultHost.c_str());
    port = SettingsReadInt(s, "Port", defaultPort);
    sendBufferSize = SettingsReadInt(s, "XmitSize", defaultSendSize);
    receiveBufferSize = SettingsReadInt(s, "RecvSize", defaultReceiveSize);
    queueSize = SettingsReadInt(s, "QueueSize", DefaultQueueSize);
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
