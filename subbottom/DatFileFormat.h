#pragma once
// Legacy block files, read only: 8192-byte records of a 240-byte header and
// 3976 16-bit values (1988 complex samples), each record followed by a
// 160-byte trailer when the header's version word is 0. Every record
// becomes a sonar data message (type 80) of protocol version 11.

#include "subbottom/RecordFileFormat.h"

namespace subbottom {

class DatFileFormat : public RecordFileFormat {
public:
    static constexpr std::size_t RecordBytes = 8192;
    static constexpr std::size_t HeaderBytes = 240;
    static constexpr std::size_t TrailerBytes = 160;
    static constexpr std::uint16_t ValueCount = 3976;
    static constexpr int IdentifiedRecords = 4;

    bool Identify(std::FILE* file) override;
    std::int64_t WriteMessage(std::FILE*, const nerivade::SonarMessage*) override { return 0; }
    nerivade::SonarMessage* ReadMessage(std::FILE* file, std::int64_t& count) override;
    std::string Extension() const override { return "dat"; }
    bool NeedsNewFile(const nerivade::SonarMessage*) override { return false; }
};

} // namespace subbottom
