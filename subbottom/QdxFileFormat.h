#pragma once
// QDX record files: sonar messages back to back, each its 16-byte header and
// its payload, nothing in between. A damaged header ends the reading.

#include "subbottom/RecordFileFormat.h"

#include <span>

namespace subbottom {

class QdxFileFormat : public RecordFileFormat {
public:
    static constexpr std::uint32_t MaxPayloadBytes = 1000000;
    static constexpr std::uint8_t MaxVersion = 20;

    // The message's header and the payload it announces, or nothing when the
    // message holds less than it announces (such a message is not recorded).
    static std::span<const std::uint8_t> WholeMessage(const nerivade::SonarMessage* message);

    bool Identify(std::FILE* file) override;
    std::int64_t WriteMessage(std::FILE* file, const nerivade::SonarMessage* message) override;
    nerivade::SonarMessage* ReadMessage(std::FILE* file, std::int64_t& count) override;
    std::string Extension() const override { return "qdx"; }
    bool NeedsNewFile(const nerivade::SonarMessage*) override { return false; }
};

} // namespace subbottom
