#pragma once
// Observer of the data hub: copies data messages to every topside client that
// subscribed to their subsystem and channel, and on bathymetric installations
// forwards the bathymetric results, the situation messages and the position
// sentences to the admitted client and the output-only links.

#include "core/MessageObserver.h"
#include "recording/TopsideHost.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nerivade {

class TopsideServer;

class TopsideDataProcessor : public MessageObserver {
public:
    // Starts the server (not on the system types without one) and registers
    // with the data hub only when the server started.
    explicit TopsideDataProcessor(TopsideServer& server);
    // Unregisters, then stops the server.
    ~TopsideDataProcessor() override;
    TopsideDataProcessor(const TopsideDataProcessor&) = delete;
    TopsideDataProcessor& operator=(const TopsideDataProcessor&) = delete;

    bool IsRegistered() const { return registered_; }

    void OnMessage(SonarMessage* message, int source, int value) override;

    // A bathymetric results message (type 3000) without the entries whose
    // flag byte shares a bit with `filters`; nothing when the message is
    // shorter than its entry count says.
    static std::optional<std::vector<std::uint8_t>> FilterEntries(std::span<const std::uint8_t> message,
                                                                  std::uint8_t filters);
    // The text of a position sentence message (type 2002) as it goes to the
    // NMEA link: nothing for sentences other than GGK and GGA; the time field
    // replaced from the message time when `stampTime`; the checksum rewritten.
    static std::optional<std::vector<std::uint8_t>> RewritePosition(std::span<const std::uint8_t> payload,
                                                                    bool stampTime);

private:
    void ForwardBathymetry(SonarMessage* message, int source, int kind);
    void ForwardResults(SonarMessage* message, int source, const TopsideBathyOutput& p);
    void ToClient0(const SonarMessage* message);
    void ToSituation(const SonarMessage* message);

    TopsideServer& server_;
    bool registered_ = false;
};

} // namespace nerivade
