#pragma once
// The link table: one LinkEndpoint per named link, and the switches of the
// sonar links. Kept in the current per-system-type settings file: the
// switches in section "Message", each endpoint in "Message" + its name.
// Copies are plain values; the Parts that open links work on copies.

#include "core/LinkEndpoint.h"

#include <array>
#include <string>

namespace nerivade {

class NetworkSettings {
public:
    enum Link {
        SonarCommand, SonarData, TopsideCommand, TopsideData, SituationData, NMEAData,
        SBTopsideCommand, SBTopsideData, OMBUTopsideCommand, OMBUTopsideData, TargetData,
        CoverageMap, DiagnosticIO, BathyCommand, BathyDataOut, BathyDataIn, LinkCount
    };

    static constexpr const char* SectionName = "Message";
    static constexpr const char* ListenAddressKey = "ListenAddress";
    static constexpr const char* LoopbackAddress = "127.0.0.1";

    // The LAN addresses of the sonar electronics by kind (the defaults of
    // the sonar and diagnostic links).
    static constexpr const char* SonarAddressA = "192.168.1.100";
    static constexpr const char* SonarAddressB = "192.168.1.101";
    static constexpr const char* SonarAddressC = "192.168.1.102";
    static constexpr const char* SonarAddressD = "192.168.1.103";

    int enableNetworkIO = 1;
    int enableTimeSync = 1;
    int nerivadeSB = 0;
    std::array<LinkEndpoint, LinkCount> endpoints;

    static const char* LinkName(Link link);
    // LinkCount when the name is not in the table (names compare exactly).
    static Link FindLink(const std::string& name);

    LinkEndpoint& operator[](Link link) { return endpoints[link]; }
    const LinkEndpoint& operator[](Link link) const { return endpoints[link]; }

    // Reads the table with the defaults of the system type. System types
    // without sonar defaults read no sonar section and leave those two links
    // unset (port 0).
    void Load(int systemType);
    void Save() const;

    // True when the system type has sonar link defaults.
    static bool HasSonarDefaults(int systemType);

    // Each listening link binds to the "ListenAddress" of its section, an
    // address of this computer; one that is not ours is reported and
    // loopback taken. Without one, BathyDataIn (the processing program's
    // results) listens on loopback and the others on this process-wide
    // default: "0.0.0.0" (all interfaces) unless changed, which tests do to
    // stay on loopback.
    static void SetListenAddress(const std::string& address);
    static std::string ListenAddress();
    // Reports (to the link log) every port that two server links would share.
    void ReportSharedPorts() const;
    // Reports every client link that connects to a port of this computer on
    // which one of the server links listens (a sonar, or its stand-in, on
    // the same numbers as a server of ours: only one of them can have it).
    void ReportClientServerClashes() const;

    bool operator==(const NetworkSettings&) const = default;
};

} // namespace nerivade
