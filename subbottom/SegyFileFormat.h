#pragma once
// SEG-Y record files of the sub-bottom data: the text and binary file
// headers with the first trace, then a 240-byte trace header and the
// samples as 32-bit floats (IEEE or IBM) for every sub-bottom ping.
// Reading takes SEG-Y files of either byte order back as sonar data
// messages (type 80) of 16-bit samples with a weighting factor.
//
// A ping that cannot be a trace (another subsystem, too few samples, a
// payload shorter than its samples) is left out and recording goes on; a
// failed write or a data format without a conversion is a fault.

#include "recording/SegyFileLayout.h"
#include "subbottom/RecordFileFormat.h"

#include <string>
#include <vector>

namespace nerivade {
struct SonarDataHeader;
}

namespace subbottom {

class SegyFileFormat : public RecordFileFormat {
public:
    static constexpr std::uint32_t MinSamples = 50;
    static constexpr std::int32_t MaxTraceSamples = 32766;
    static constexpr std::size_t FileHeaderBytes = 3600;

    struct Options {
        std::int32_t floatOption = 3; // 2 IBM floats, else IEEE
        std::int32_t asciiOption = 1; // 0 EBCDIC text header
        std::int32_t flags = 0;       // bit 0 new file on a length change, bit 1 within 500 bytes
    };
    void SetOptions(const Options& options) { options_ = options; }

    bool Identify(std::FILE* file) override;
    void BeginFile(std::FILE*) override { headerWritten_ = false; }
    std::int64_t WriteMessage(std::FILE* file, const nerivade::SonarMessage* message) override;
    nerivade::SonarMessage* ReadMessage(std::FILE* file, std::int64_t& count) override;
    std::string Extension() const override { return "sgy"; }
    bool NeedsNewFile(const nerivade::SonarMessage* message) override;

    // Whether samples of this data format (low byte) can become a trace.
    static bool HasConversion(unsigned dataFormat);
    // Why the last file was not taken for playback, or its last read failed.
    std::string Problem() const override { return problem_; }

private:
    Options options_;
    bool headerWritten_ = false;
    std::int32_t traceCounter_ = 1;
    std::int64_t lastPayload_ = -1;
    std::vector<float> trace_;
    std::vector<std::uint8_t> out_;
    bool firstRead_ = true;
    bool bigEndian_ = true;
    nerivade::SegyFileLayout layout_;
    std::uint64_t fileBytes_ = 0;
    std::string problem_;
    std::vector<std::uint8_t> raw_;
    std::vector<float> values_;
};

} // namespace subbottom
