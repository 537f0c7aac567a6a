#pragma once
// Whole messages on their way to a record file, written in blocks instead of
// one write each: when the next message would not fit, at the first call
// a set time after the first gathered message came, and whenever the owner
// writes them out (before it closes, reopens or splits the file). A message
// at least a block large is written on its own, without a copy. Each message
// may carry a ping count key: it is counted as recorded once its bytes are in
// the file.
//
// A failed or short write drops what was gathered; the messages that went
// into the file whole before it failed stay (and count). The file then holds
// BytesInFile() bytes of whole messages, and the owner cuts it back to that
// length. Belongs to the thread that writes the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace nerivade {

class GatheredWrites {
public:
    static constexpr std::size_t DefaultBlockBytes = 262144;
    static constexpr std::uint32_t DefaultBlockMs = 250;

    explicit GatheredWrites(std::size_t blockBytes = DefaultBlockBytes, std::uint32_t blockMs = DefaultBlockMs);

    // A new file, empty or holding `bytesInFile` bytes; nothing is gathered.
    void Start(std::uint64_t bytesInFile = 0);
    // Gathers one message for `file` (or writes it, see above); pingKey -1
    // counts nothing. False when a write failed.
    bool Add(std::FILE* file, std::span<const std::uint8_t> message, int pingKey, std::uint32_t nowMs);
    // Writes what is gathered when the first of it came blockMs or more ago.
    bool WriteIfDue(std::FILE* file, std::uint32_t nowMs);
    // Writes what is gathered.
    bool Write(std::FILE* file);

    bool Empty() const { return gathered_.empty(); }
    // The bytes that reached the file since Start (plus those it started with).
    std::uint64_t BytesInFile() const { return bytesInFile_; }
    // The system's error number of the last failed write (0 when it gave none).
    int Error() const { return error_; }

private:
    struct Gathered {
        std::size_t end; // of the message in gathered_
        int pingKey;
    };
    // Writes bytes holding whole messages that end at `ends`; true when all went.
    bool WriteOut(std::FILE* file, std::span<const std::uint8_t> bytes, std::span<const Gathered> ends);

    std::size_t blockBytes_;
    std::uint32_t blockMs_;
    std::vector<std::uint8_t> gathered_;
    std::vector<Gathered> messages_;
    std::uint32_t sinceMs_ = 0;
    std::uint64_t bytesInFile_ = 0;
    int error_ = 0;
};

} // namespace nerivade
