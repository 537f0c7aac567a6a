#pragma once
// A pulse table of one sonar subsystem: the transmit pulses the sonar offers,
// as 616-byte entries. The sonar sends it in two forms: reply 122 with
// 360-byte entries that are rebuilt into the long form, and reply 132 with
// entries in the long form already. A table is immutable once made and is
// shared by pointer, so a reader keeps it alive for as long as it walks it,
// however soon the next reply replaces it.
//
// Entry layout (little-endian):
//     0 char[80]  pulse name (NUL-terminated unless all 80 bytes are used)
//    80 uint16    pulse code; code >> 4 is the pulse class
//    82 uint16    1
//    84 float32   rate (from the short entry's byte 82)
//    88 float32   from the short entry's byte 83
//    92 16 x f32  from the short entry's word 84
//   156 16 x f32  from the short entry's word 88
//   220 16 x f32  pulse length (from the short entry's word 92)
//   284 uint16    from the short entry's offset 96
//   288 char[256] text (from the short entry's offsets 100 … 355)
//   544 uint32    from the short entry's offset 356
//   548 uint32    0
//   552 64 zero bytes

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nerivade {

class PulseTable {
public:
    static constexpr std::size_t EntrySize = 616;
    static constexpr std::size_t ShortEntrySize = 360;
    static constexpr std::size_t NameSize = 80;

    // Reply 122: payload / 360 entries (a remainder is dropped), rebuilt,
    // followed by 16 zero bytes.
    static std::shared_ptr<const PulseTable> FromShortEntries(std::span<const std::uint8_t> payload);
    // Reply 132: the whole entries of the payload as received; a partial
    // entry at the end is dropped with a diagnostic.
    static std::shared_ptr<const PulseTable> FromEntries(std::span<const std::uint8_t> payload);

    // All bytes of the table.
    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    // Entries before the first one whose name starts with a zero byte.
    std::size_t EntryCount() const;
    std::span<const std::uint8_t> Entry(std::size_t index) const;

    // Fields of an entry (a span of EntrySize bytes).
    static std::string Name(std::span<const std::uint8_t> entry);
    static int PulseClass(std::span<const std::uint8_t> entry);
    static float Rate(std::span<const std::uint8_t> entry);
    static float Length(std::span<const std::uint8_t> entry);

    // The automatic pulse choice for a range `range` (m) under the class
    // ceiling: the entry of the highest class (then the longest pulse) whose
    // reach is below the range, else the entry of the shortest reach; none
    // when no entry qualifies.
    std::optional<std::size_t> Choose(float range, int classCeiling) const;
    // The class ceiling of the two pulse class limits.
    static int ClassCeiling(int limitA, int limitB);

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace nerivade
