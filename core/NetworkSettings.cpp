/*
 * Fills the link table from built-in defaults and the stored settings, and writes it back. Load
 * takes the general switches first, then the two sonar links, whose defaults depend on the system
 * type, then the other links from a fixed table; server entries get a listen address in place of a
 * host name. Once all entries are final, two checks log ports that would collide, without changing
 * the table. The default listen address is shared by all tables and must be set before Load to
 * affect it.
 */
#include "core/NetworkSettings.h"

#include "core/LinkLog.h"
#include "core/SettingsSection.h"
#include "platform/net/Socket.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace nerivade {

namespace {

struct SonarDefaults {
    std::initializer_list<int> systemTypes;
    const char* host;
    int commandPort;
    int dataPort;
    int dataReceiveSize;
};

constexpr const char* Loopback = "127.0.0.1";
constexpr const char* AllInterfaces = "0.0.0.0";

// Guards the string below, whose accessor takes no lock of its own; callers hold this while they
// use the reference.
std::mutex listenLock;
std::string& ListenAddressValue()
{
    static std::string address = AllInterfaces;
    return address;
}

// Returns the first row that lists the type, or null for a type in none of them, such as 2. The
// rows are static, so the pointer stays valid.
const SonarDefaults* SonarDefaultsFor(int systemType)
{
    static const SonarDefaults table[] = {
        {{0}, Loopback, 1500, 1501, 1000},
        {{1, 10, 13, 20, 22, 26, 27, 28, 29, 30, 32, 33, 34, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 50, 51},
         NetworkSettings::SonarAddressA, 1700, 1701, 500000},
        {{4, 6, 12, 14, 15, 16, 18}, NetworkSettings::SonarAddressB, 1600, 1601, 50000},
        {{5, 48}, Loopback, 1600, 1601, 50000},
        {{17, 19}, NetworkSettings::SonarAddressC, 1620, 1621, 10000},
        {{49}, Loopback, 1630, 1631, 50000},
    };
    for (const SonarDefaults& row : table)
        if (std::find(row.systemTypes.begin(), row.systemTypes.end(), systemType) != row.systemTypes.end())
            return &row;
    return nullptr;
}

// The other links, in the order they are read.
struct LinkDefaults {
    NetworkSettings::Link link;
    const char* host;
    int port;
    int sendSize;
    int receiveSize;
    bool server;
    bool noDelay;
};

// The sonar links are left out because their defaults hang on the system type. DiagnosticIO is the
// one client here.
constexpr LinkDefaults otherLinks[] = {
    {NetworkSettings::TopsideCommand, AllInterfaces, 1900, 1000, 4000, true, false},
    {NetworkSettings::TopsideData, AllInterfaces, 1901, 500000, 1000, true, false},
    {NetworkSettings::SituationData, AllInterfaces, 1902, 8000, 1000, true, false},
    {NetworkSettings::NMEAData, AllInterfaces, 1904, 8000, 1000, true, false},
    {NetworkSettings::SBTopsideCommand, AllInterfaces, 1600, 8000, 4000, true, false},
    {NetworkSettings::SBTopsideData, AllInterfaces, 1601, 100000, 1000, true, false},
    {NetworkSettings::OMBUTopsideCommand, AllInterfaces, 1602, 10000, 4000, true, false},
    {NetworkSettings::OMBUTopsideData, AllInterfaces, 1603, 250000, 1000, true, false},
    {NetworkSettings::TargetData, AllInterfaces, 1671, 100000, 1000, true, false},
    {NetworkSettings::CoverageMap, AllInterfaces, 1660, 100000, 1000, true, false},
    {NetworkSettings::DiagnosticIO, NetworkSettings::SonarAddressD, 1700, 1000, 2500, false, true},
    {NetworkSettings::BathyCommand, AllInterfaces, 2050, 8000, 8000, true, true},
    {NetworkSettings::BathyDataOut, AllInterfaces, 2051, 500000, 1000, true, false},
    {NetworkSettings::BathyDataIn, AllInterfaces, 2052, 1000, 500000, true, false},
};

// Indexed by Link, so the order must follow the enumeration. The names also form the section
// names: renaming one makes Load miss the settings stored under the old name.
constexpr const char* linkNames[NetworkSettings::LinkCount] = {
    "SonarCommand", "SonarData", "TopsideCommand", "TopsideData", "SituationData", "NMEAData",
    "SBTopsideCommand", "SBTopsideData", "OMBUTopsideCommand", "OMBUTopsideData", "TargetData",
    "CoverageMap", "DiagnosticIO", "BathyCommand", "BathyDataOut", "BathyDataIn",
};

std::string SectionOf(NetworkSettings::Link link)
{
    return std::string(NetworkSettings::SectionName) + linkNames[link];
}

// The address a server link listens on: its section's "ListenAddress" when
// that is an address of this computer, else (reported) loopback, so that a
// mistyped address never opens the link to every network; without the key
// the given default.
std::string ReadListenAddress(const std::string& section, const std::string& fallback)
{
    SettingsSection s;
    SettingsOpenSection(s, section);
    const std::string wanted = SettingsReadString(s, NetworkSettings::ListenAddressKey, fallback.c_str());
    std::uint32_t ip = 0;
    // The default is accepted without a check, since it may be the all-interfaces address, which
    // belongs to no single interface.
    if (wanted == fallback)
        return fallback;
    // A name such as localhost is no dotted quad, so it too is reported and replaced by
    // LoopbackAddress.
    if (!platform::net::ParseDottedQuad(wanted, &ip) || !platform::net::IsLocalAddress(ip)) {
        LinkLogReport(section + ": ListenAddress " + wanted + " is not an address of this computer; "
                      + NetworkSettings::LoopbackAddress + " used");
        return NetworkSettings::LoopbackAddress;
    }
    return wanted;
}

// Every port a server link takes (the interface links take the entry's port
// and the two after it in steps of two).
std::vector<int> PortsOf(NetworkSettings::Link link, const LinkEndpoint& e)
{
    // With the default ports, the command entry takes 1602, 1604 and 1606 and the data entry 1603,
    // 1605 and 1607, so the two interleave without meeting.
    if (link == NetworkSettings::OMBUTopsideCommand || link == NetworkSettings::OMBUTopsideData)
        return {e.port, e.port + 2, e.port + 4};
    return {e.port};
}

} // namespace

const char* NetworkSettings::LinkName(Link link)
{
    return link >= 0 && link < LinkCount ? linkNames[link] : "";
}

NetworkSettings::Link NetworkSettings::FindLink(const std::string& name)
{
    // The comparison is exact, case included. LinkCount stands for not found and must not be used
    // as an index.
    for (int i = 0; i < LinkCount; ++i)
        if (name == linkNames[i])
            return static_cast<Link>(i);
    return LinkCount;
}

bool NetworkSettings::HasSonarDefaults(int systemType)
{
    return SonarDefaultsFor(systemType) != nullptr;
}

void NetworkSettings::Load(int systemType)
{
    SettingsSection s;
    SettingsOpenSection(s, SectionName);
    enableNetworkIO = SettingsReadInt(s, "EnableNetworkIO", 1);
    enableTimeSync = SettingsReadInt(s, "EnableTimeSync", 1);

    // A type without a row leaves both sonar endpoints as they were.
    if (const SonarDefaults* d = SonarDefaultsFor(systemType)) {
        const bool playback = systemType == 0;
        LinkEndpoint& command = endpoints[SonarCommand];
        command.Load(SectionOf(SonarCommand), d->host, d->commandPort, playback ? 1000 : 2000,
                     playback ? 1000 : 4000);
        // Set after the section is loaded, so these two flags do not depend on it.
        command.server = false;
        command.noDelay = true;
        LinkEndpoint& data = endpoints[SonarData];
        data.Load(SectionOf(SonarData), d->host, d->dataPort, 1000, d->dataReceiveSize);
        data.server = false;
        data.noDelay = false;
        // Overrides the two switches read above, whatever the settings say; NetworkLinks::Start
        // then returns before it makes a link.
        if (playback) { // playback opens no sonar link
            enableNetworkIO = 0;
            enableTimeSync = 0;
        }
    }

    for (const LinkDefaults& d : otherLinks) {
        // System type 49 shifts two of the defaults by one: TargetData from 1671 to 1672 and
        // CoverageMap from 1660 to 1661.
        int port = d.port;
        if (systemType == 49 && d.link == TargetData)
            port = 1672;
        if (systemType == 49 && d.link == CoverageMap)
            port = 1661;
        LinkEndpoint& e = endpoints[d.link];
        // For a server entry the host name from this call is replaced below by the listen address.
        e.Load(SectionOf(d.link), d.host, port, d.sendSize, d.receiveSize);
        e.server = d.server;
        e.noDelay = d.noDelay;
        // The processing program's results come from this computer unless
        // the link is given an address of its own.
        if (d.server)
            e.hostName = ReadListenAddress(SectionOf(d.link), d.link == BathyDataIn ? NetworkSettings::LoopbackAddress
                                                                                     : NetworkSettings::ListenAddress());
        if (d.link == SBTopsideData) {
            SettingsSection m;
            SettingsOpenSection(m, SectionName);
            nerivadeSB = SettingsReadInt(m, "NerivadeSB", 0);
        }
    }
    ReportSharedPorts();
    ReportClientServerClashes();
}

// Looks for a client link that connects to this computer on a port one of the server links takes
// there. With all settings at their defaults, system type 5 connects to loopback ports 1600 and
// 1601, where SBTopsideCommand and SBTopsideData listen on all interfaces, so two lines are
// logged.
void NetworkSettings::ReportClientServerClashes() const
{
    for (int c = 0; c < LinkCount; ++c) {
        const LinkEndpoint& client = endpoints[c];
        std::uint32_t ip = 0;
        if (client.server || client.port <= 0)
            continue;
        // Host names other than localhost are not resolved; such a client is skipped.
        if (client.hostName == "localhost")
            ip = platform::net::LoopbackIp;
        else if (!platform::net::ParseDottedQuad(client.hostName, &ip))
            continue;
        // The first octet sits in the top byte, so the shift gives 127 for any loopback address,
        // not just LoopbackIp.
        const bool loopback = (ip >> 24) == 127;
        if (!loopback && !platform::net::IsLocalAddress(ip))
            continue;
        for (int s = 0; s < LinkCount; ++s) {
            const LinkEndpoint& server = endpoints[s];
            if (!server.server)
                continue;
            std::uint32_t listen = 0;
            // Zero is the all-interfaces address, and a server host that does not parse is treated
            // the same way; otherwise the two addresses must be equal to clash.
            const bool everywhere = !platform::net::ParseDottedQuad(server.hostName, &listen) || listen == 0;
            if (!everywhere && listen != ip)
                continue;
            for (int p : PortsOf(static_cast<Link>(s), server))
                if (p == client.port)
                    LinkLogReport(std::string(LinkName(static_cast<Link>(c))) + " connects to " + client.hostName + ":"
                                  + std::to_string(p) + " on this computer, where " + LinkName(static_cast<Link>(s))
                                  + " listens: whichever starts first keeps the port; give one of them another port");
        }
    }
}

void NetworkSettings::ReportSharedPorts() const
{
    for (int a = 0; a < LinkCount; ++a) {
        const auto la = static_cast<Link>(a);
        if (!endpoints[a].server)
            continue;
        for (int b = a + 1; b < LinkCount; ++b) {
            const auto lb = static_cast<Link>(b);
            if (!endpoints[b].server)
                continue;
            // All ports of both links are compared: TopsideCommand moved to 1604 would meet the
            // second port of OMBUTopsideCommand, 1602 + 2.
            for (int pa : PortsOf(la, endpoints[a]))
                for (int pb : PortsOf(lb, endpoints[b]))
                    if (pa == pb)
                        LinkLogReport(std::string(LinkName(la)) + " and " + LinkName(lb) + " both listen on port "
                                      + std::to_string(pa) + "; only the first to start gets it");
        }
    }
}

void NetworkSettings::SetListenAddress(const std::string& address)
{
    std::lock_guard<std::mutex> hold(listenLock);
    // A table already loaded keeps its addresses; the new default counts from the next Load.
    ListenAddressValue() = address;
}

std::string NetworkSettings::ListenAddress()
{
    std::lock_guard<std::mutex> hold(listenLock);
    return ListenAddressValue();
}

void NetworkSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, SectionName);
    SettingsWriteInt(s, "EnableNetworkIO", enableNetworkIO);
    SettingsWriteInt(s, "EnableTimeSync", enableTimeSync);
    for (int i = 0; i < LinkCount; ++i) {
        const LinkEndpoint& e = endpoints[static_cast<std::size_t>(i)];
        // Sonar links of a system type without sonar defaults were never read.
        if ((i == SonarCommand || i == SonarData) && e.port == 0 && e.hostName.empty())
            continue;
        e.Save(SectionOf(static_cast<Link>(i)));
        // The address in use is stored, so after a mistyped ListenAddress the loopback replacement
        // is what gets written.
        if (e.server) {
            SettingsSection l;
            SettingsOpenSection(l, SectionOf(static_cast<Link>(i)));
            SettingsWriteString(l, ListenAddressKey, e.hostName);
        }
    }
    SettingsWriteInt(s, "NerivadeSB", nerivadeSB);
}

} // namespace nerivade
