/*
 * Collects whole messages in memory and hands them to the file in blocks. Add, WriteIfDue and
 * Write all end in WriteOut, which works out from the end offsets how many messages arrived whole.
 * Start empties the gathering and sets the file length that later writes add to.
 */
#include "recording/GatheredWrites.h"

#include <cerrno>

#include "core/PingCounts.h"

namespace nerivade {

GatheredWrites::GatheredWrites(std::size_t blockBytes, std::uint32_t blockMs)
    : blockBytes_(blockBytes), blockMs_(blockMs)
{
}

void GatheredWrites::Start(std::uint64_t bytesInFile)
{
    gathered_.clear();
    messages_.clear();
    gathered_.reserve(blockBytes_);
    bytesInFile_ = bytesInFile;
}

bool GatheredWrites::Add(std::FILE* file, std::span<const std::uint8_t> message, int pingKey, std::uint32_t nowMs)
{
    // Earlier messages go first to keep the order; if that write fails, this message is not taken
    // either. With 262000 bytes gathered and a block of 262144, 200 more bytes force the write.
    if (gathered_.size() + message.size() > blockBytes_ && !Write(file))
        return false;
    if (message.size() >= blockBytes_) {
        const Gathered alone{message.size(), pingKey};
        return WriteOut(file, message, std::span(&alone, 1));
    }
    if (gathered_.empty())
        sinceMs_ = nowMs;
    gathered_.insert(gathered_.end(), message.begin(), message.end());
    messages_.push_back({gathered_.size(), pingKey});
    return WriteIfDue(file, nowMs);
}

bool GatheredWrites::WriteIfDue(std::FILE* file, std::uint32_t nowMs)
{
    // Unsigned subtraction keeps the age right when the tick counter wraps.
    if (gathered_.empty() || nowMs - sinceMs_ < blockMs_)
        return true;
    return Write(file);
}

bool GatheredWrites::Write(std::FILE* file)
{
    if (gathered_.empty())
        return true;
    const bool written = WriteOut(file, gathered_, messages_);
    gathered_.clear();
    messages_.clear();
    return written;
}

bool GatheredWrites::WriteOut(std::FILE* file, std::span<const std::uint8_t> bytes, std::span<const Gathered> ends)
{
    std::size_t done = 0;
    bool whole = false;
    errno = 0;
    if (file) {
        done = std::fwrite(bytes.data(), 1, bytes.size(), file);
        whole = done == bytes.size() && std::fflush(file) == 0;
    }
    if (!whole)
        error_ = errno;
    // The messages that reached the file whole.
    std::size_t kept = 0;
    // With ends 100, 250 and 400 and 300 bytes done, two messages count and kept is 250.
    for (const Gathered& g : ends) {
        if (g.end > done)
            break;
        kept = g.end;
        if (g.pingKey >= 0)
            CountPing(PingStage::Recorded, g.pingKey);
    }
    bytesInFile_ += whole ? bytes.size() : kept;
    return whole;
}

} // namespace nerivade
