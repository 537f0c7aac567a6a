#pragma once
// A kind of record file: how it is recognised, written message by message
// and read back as sonar messages. The storage manager holds one object of
// each kind for the run; an object keeps only the little state of the file
// it is writing and of the file it is reading.

#include <cstdint>
#include <cstdio>
#include <string>

namespace nerivade {
struct SonarMessage;
}

namespace subbottom {

class RecordFileFormat {
public:
    virtual ~RecordFileFormat() = default;
    // Whether an open file is of this kind; the file is at its start again
    // afterwards, whatever the answer.
    virtual bool Identify(std::FILE* file) = 0;
    virtual void BeginFile(std::FILE*) {}
    virtual void EndFile(std::FILE*) {}
    // Bytes written, 0 for a message this kind does not take, -1 on a fault.
    virtual std::int64_t WriteMessage(std::FILE* file, const nerivade::SonarMessage* message) = 0;
    // The next message (the caller frees it) or null; count is the bytes
    // consumed, 0 at the end of the file and -1 on a fault.
    virtual nerivade::SonarMessage* ReadMessage(std::FILE* file, std::int64_t& count) = 0;
    virtual std::string Extension() const = 0;
    // Asked before each record write: the message must start a new file.
    virtual bool NeedsNewFile(const nerivade::SonarMessage* message) = 0;
    // In words, why Identify refused the last file or ReadMessage failed;
    // empty when this kind has nothing to say.
    virtual std::string Problem() const { return {}; }
};

// Reads up to `bytes` bytes; the number read.
std::size_t ReadUpTo(std::FILE* file, void* buffer, std::size_t bytes);
// Writes all bytes; false on a short or failed write.
bool WriteAll(std::FILE* file, const void* buffer, std::size_t bytes);
bool Rewind(std::FILE* file);

} // namespace subbottom
