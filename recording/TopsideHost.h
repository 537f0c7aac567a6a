#pragma once
// What the topside data server, its command links and the auxiliary links
// use of the rest of the program: the system type, the link table, the
// general settings, the two hubs, the live sonar settings and the bathymetric
// output parameters. The program implements it over those modules and hands
// it to the links at start-up; every optional operation has a neutral answer,
// so a module that is absent simply contributes nothing.

#include <cstdint>
#include <span>

namespace nerivade {

class GeneralSettings;
class MessageProcessor;
class NetworkSettings;
struct SubsystemSettings;

// The parts of the bathymetric parameters that decide what a topside client
// receives.
struct TopsideBathyOutput {
    std::int32_t Processing = 0;      // non-zero: results are computed again from playback
    std::uint8_t OutputFilters = 0;   // entries whose flag byte shares a bit are not sent
    std::int32_t ProcessingFlags = 0; // bit value 8: position sentences get the message time
};

class TopsideHost {
public:
    virtual ~TopsideHost() = default;

    virtual int SystemType() const = 0;
    // A copy of the link table.
    virtual NetworkSettings LinkTable() const = 0;
    virtual GeneralSettings& General() = 0;
    // Null when the hub does not exist (nothing is posted then).
    virtual MessageProcessor* CommandHub() = 0;
    virtual MessageProcessor* DataHub() = 0;

    // The sonar command link's connection counter (odd while connected).
    virtual int SonarCommandLinkCounter() const { return 0; }

    // The live sonar settings (slot 0, 1 or 2): take a copy, change it, store
    // it, then Update sends what differs from the copy last sent.
    virtual bool GetSonarSettings(int /*slot*/, SubsystemSettings& /*out*/) { return false; }
    virtual void SetSonarSettings(int /*slot*/, const SubsystemSettings& /*settings*/) {}
    virtual void UpdateSonar() {}
    // The application's transmit word: bit value 1 subsystem 20, 2 subsystem 21.
    virtual void SetTransmitBits(int /*bits*/, bool /*on*/) {}
    // The first word (kind) of the system configuration in force; false when none.
    virtual bool ConfigurationKind(int& /*kind*/) const { return false; }

    // Bathymetric output.
    virtual TopsideBathyOutput BathyOutput() const { return {}; }
    // The first word of the binning record.
    virtual std::int32_t BinningFirstWord() const { return 0; }
    virtual void SetClientBlock3030(std::span<const std::uint8_t> /*block*/) {}
    virtual void SetClientBlock3032(std::span<const std::uint8_t> /*block*/) {}
};

} // namespace nerivade
