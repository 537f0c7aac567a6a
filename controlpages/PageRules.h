#pragma once
// The rules of the display and set-up pages of the display window's strip:
// whole numbers typed into their fields, the gain, compression and grid
// steps, the Disk page's playback speeds, progress and record file names.
// Pure functions; the pages apply them under the records' locks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nerivade {

// A whole number typed into a field, read as "%i" reads it (0x10 is 16, 010
// is 8, 08 is 0); nothing when the text holds none.
std::optional<long long> ReadWholeNumber(std::string_view text);

int ClampWhole(long long value, int low, int high);

// The gain the record keeps for a typed effective gain: the typed value
// within -699..699, less the reference gain in single precision, cut toward
// zero.
std::int32_t GainFromEffective(long long typed, float refGain);

// Compression: below 0 is 0, above 30 is 30, else down to a multiple of 5.
std::int32_t CompressionRule(long long value);

// A grid interval spin: up (+1) adds 25, rounds down to a multiple of 25 and
// stops at 500; down (-1) takes 25 off, rounds toward zero to a multiple of
// 25 and stays at least 25; 0 leaves it.
std::int32_t GridIntervalStep(std::int32_t interval, int direction);

// The system types whose playback runs at 100 messages a second and steps by
// 100, and whose file choice takes several files.
bool BathymetricType(int systemType);
// The SEG-Y sub-bottom types, which record and play ".sgy".
bool SegyType(int systemType);
// Speed of a fresh playback.
std::int32_t StartSpeed(int systemType);
// PLAY while playing: one speed step slower.
std::int32_t SlowerSpeed(std::int32_t speed, int systemType);
// FASTFORWARD while playing: one step faster from the stored speed.
std::int32_t FasterSpeed(std::int32_t storedSpeed, int systemType);

// Whole percent of the file played; 0 for an empty (or unknown) file size,
// at most 100.
int PlaybackPercent(std::uint64_t position, std::uint64_t fileSize);

// The record file name filter: the characters a record name may not hold
// are removed from `name`; `removed` counts the characters taken out and
// `list` holds " %c " for each kind that was found, in the filter's order.
struct FilteredName {
    int removed = 0;
    std::string list;
};
FilteredName FilterRecordName(std::string& name);
// The message box text for a filter that removed something.
std::string IllegalCharacterMessage(const FilteredName& f);

// A record file name is refused when it would leave the record folder.
bool RecordNameAcceptable(std::string_view name);

}  // namespace nerivade
