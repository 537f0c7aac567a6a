/*
 * Moves one link's settings between a profile section, this struct and the socket layer's own
 * endpoint type. Load lets the shared reader fetch the host, port and sizes and then reads
 * HandlerType and NagleState from the same section itself. Save writes all seven values back under
 * the same keys, and ToCore builds the endpoint that a connection is opened with.
 */
#include "core/acquisition/LinkEndpoint.h"

#include "core/SettingsSection.h"

namespace vantu {

void LinkEndpoint::Load(const std::string& section, const std::string& host, int port, int handlerType,
                        int nagle, int bufferSize, int queueSize)
{
    // The port and queue size are checked (and reported) by the reader
    // every program shares.
    nerivade::LinkEndpoint checked;
    // bufferSize goes in twice because one default serves both the send and the receive buffer.
    checked.Load(section, host, port, bufferSize, bufferSize, queueSize);
    HostName = checked.hostName;
    Port = checked.port;
    XmitSize = checked.sendBufferSize;
    RecvSize = checked.receiveBufferSize;
    QueueSize = checked.queueSize;
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, section);
    HandlerType = nerivade::SettingsReadInt(s, "HandlerType", handlerType);
    NagleState = nerivade::SettingsReadInt(s, "NagleState", nagle);
}

void LinkEndpoint::Save(const std::string& section) const
{
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, section);
    nerivade::SettingsWriteString(s, "HostName", HostName);
    nerivade::SettingsWriteInt(s, "Port", Port);
    nerivade::SettingsWriteInt(s, "HandlerType", HandlerType);
    nerivade::SettingsWriteInt(s, "NagleState", NagleState);
    nerivade::SettingsWriteInt(s, "XmitSize", XmitSize);
    nerivade::SettingsWriteInt(s, "RecvSize", RecvSize);
    nerivade::SettingsWriteInt(s, "QueueSize", QueueSize);
}

nerivade::LinkEndpoint LinkEndpoint::ToCore() const
{
    nerivade::LinkEndpoint e;
    e.hostName = HostName;
    e.port = Port;
    // This side connects out. HandlerType is not carried over.
    e.server = false;
    e.sendBufferSize = XmitSize;
    e.receiveBufferSize = RecvSize;
    e.noDelay = NagleState != 0;
    e.queueSize = QueueSize;
    return e;
}

} // namespace vantu
