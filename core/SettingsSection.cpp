/*
 * Reads and writes typed values of one settings section as text. Reads pass through ReadKey, which
 * fills the handle's value buffer, and the scan helpers then turn that buffer into a number or
 * bytes; writes format the value and pass through WriteKey. Both helpers choose between the
 * handle's own file and the application profile by whether the file field is empty. Because the
 * value buffer is shared by all reads on a handle, a returned pointer holds its text only until
 * the next read. The name of the process-wide profile file is kept apart, behind a mutex.
 */
#include "core/SettingsSection.h"

#include "platform/profile/CScan.h"
#include "platform/profile/Profile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>

namespace nerivade {

namespace {

namespace profile = platform::profile;

constexpr std::size_t kValueChars = sizeof(SettingsSection::value) - 1; // 199
// 98 bytes become 196 letters, which fit the 199 characters of the value buffer without being cut.
constexpr int kMaxBytes = 98;
constexpr std::size_t kMaxCreatedString = 2048;

// N comes from the array itself, so the limit follows the field's size. The result is terminated
// even when the text is cut or empty.
template <std::size_t N>
void CopyCut(char (&field)[N], std::string_view text)
{
    const std::size_t n = std::min(text.size(), N - 1);
    // An empty view may have a null data pointer, which memcpy must not be given.
    if (n > 0) {
        std::memcpy(field, text.data(), n);
    }
    field[n] = '\0';
}

// The common step of every read: the key's text, or the default, into the
// value buffer, cut to 199 characters.
const char* ReadKey(SettingsSection& handle, std::string_view key, std::string_view defaultText)
{
    const std::string text = handle.file[0] != '\0'
                                 ? profile::GetPrivateProfileString(handle.section, key, defaultText, handle.file)
                                 : profile::GetProfileString(handle.section, key, defaultText);
    CopyCut(handle.value, text);
    return handle.value;
}

bool WriteKey(SettingsSection& handle, std::string_view key, std::string_view text)
{
    return handle.file[0] != '\0' ? profile::WritePrivateProfileString(handle.section, key, text, handle.file)
                                  : profile::WriteProfileString(handle.section, key, text);
}

// The sentinel has 35 characters, so it comes through the value buffer uncut and can be compared
// whole. A key that really stores this text counts as missing.
bool IsMissing(const SettingsSection& handle)
{
    return std::strcmp(handle.value, kSettingsMissingKey) == 0;
}

// Number texts are built with to_chars, which is what "%d", "%X" and "%f"
// print in the C locale whatever locale the user interface has set.
std::string FormatInt(int value)
{
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, result.ptr};
}

std::string FormatHex(unsigned int value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    std::string text(buffer, result.ptr);
    // to_chars gives lower-case digits: 255 comes out as "ff" and is stored as "FF".
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

std::string FormatFloat(float value)
{
    // Room for the widest float with six decimals ("%f" of the largest
    // float is 46 characters).
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
    return {buffer, result.ptr};
}

std::optional<int> ScanInt(const char* text)
{
    const auto value = profile::ScanInt(text);
    if (!value) {
        return std::nullopt;
    }
    // The scan works in a wider type, so 3000000000 arrives whole and becomes 2147483647 instead
    // of wrapping to a negative number.
    return static_cast<int>(std::clamp<long long>(*value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

std::optional<unsigned int> ScanHex(const char* text)
{
    const auto value = profile::ScanHex(text);
    if (!value) {
        return std::nullopt;
    }
    constexpr unsigned long long kMax = std::numeric_limits<unsigned int>::max();
    // A negative text came back modulo 2^64; keep its low bits as C does.
    const bool negativeWrap = *value > std::numeric_limits<unsigned long long>::max() - kMax;
    // "-2" arrives as FFFFFFFFFFFFFFFE, lies in the top 2^32 values and keeps its low half,
    // FFFFFFFE. "100000000" lies below them and clamps to FFFFFFFF, where its low half would have
    // given 0.
    return static_cast<unsigned int>(negativeWrap ? (*value & kMax) : std::min(*value, kMax));
}

std::optional<float> ScanFloat(const char* text)
{
    const auto value = profile::ScanFloat(text);
    if (!value) {
        return std::nullopt;
    }
    constexpr double kMax = std::numeric_limits<float>::max();
    // Clamped while still a double, since converting a value outside the float range is undefined.
    return static_cast<float>(std::clamp(*value, -kMax, kMax));
}

// The create variants: a missing key (the sentinel came back) gives the
// default, stored when asked; an unreadable text also gives the default.
template <typename T, typename Format, typename Scan>
T ReadNumberOrCreate(SettingsSection& handle, std::string_view key, T defaultValue, bool create, Format format,
                     Scan scan)
{
    ReadKey(handle, key, kSettingsMissingKey);
    if (IsMissing(handle)) {
        if (create) {
            WriteKey(handle, key, format(defaultValue));
        }
        return defaultValue;
    }
    // A text that is present but unreadable stays in the file as it is; only a missing key is ever
    // written here.
    return scan(handle.value).value_or(defaultValue);
}

// Guards the string behind ProfileFile(). That accessor hands out a reference, so the lock must be
// held until the caller has finished with it.
std::mutex& ProfileFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& ProfileFile()
{
    static std::string file = "./Defaults.ini";
    return file;
}

} // namespace

void SettingsOpenSection(SettingsSection& handle, std::string_view section)
{
    SettingsOpenSectionInFile(handle, section, nullptr);
}

void SettingsOpenSectionInFile(SettingsSection& handle, std::string_view section, const char* file)
{
    CopyCut(handle.section, section);
    handle.value[0] = '\0';
    const std::string_view name = file != nullptr ? std::string_view(file) : std::string_view();
    // The terminator takes one place, so a name of exactly 100 characters is already too long and
    // loses its last one.
    if (name.size() >= sizeof handle.file) {
        // The handle holds 99 characters; a longer path would read and write
        // another file, so say which.
        std::cerr << "Settings file name cut to " << sizeof handle.file - 1 << " characters: " << name << '\n';
    }
    CopyCut(handle.file, name);
}

const char* SettingsReadString(SettingsSection& handle, std::string_view key, const char* defaultText)
{
    return ReadKey(handle, key, defaultText != nullptr ? defaultText : "");
}

const char* SettingsReadStringOrCreate(SettingsSection& handle, std::string_view key, const char* defaultText,
                                       bool create)
{
    // Read with the sentinel rather than the caller's default, so that a key stored empty is
    // returned as empty and not replaced.
    ReadKey(handle, key, kSettingsMissingKey);
    if (!IsMissing(handle)) {
        return handle.value;
    }
    if (defaultText == nullptr) {
        handle.value[0] = '\0';
        return handle.value;
    }
    const std::string_view text(defaultText);
    // The file can receive up to 2047 characters here, while the caller gets back at most the 199
    // that fit the value buffer.
    if (create && text.size() < kMaxCreatedString) {
        WriteKey(handle, key, text);
    }
    CopyCut(handle.value, text);
    return handle.value;
}

int SettingsReadInt(SettingsSection& handle, std::string_view key, int defaultValue)
{
    // The default goes in as text, so a missing key is scanned like a stored one; value_or covers
    // a stored text that is no number.
    return ScanInt(ReadKey(handle, key, FormatInt(defaultValue))).value_or(defaultValue);
}

int SettingsReadIntOrCreate(SettingsSection& handle, std::string_view key, int defaultValue, bool create)
{
    return ReadNumberOrCreate(handle, key, defaultValue, create, FormatInt, ScanInt);
}

unsigned int SettingsReadHex(SettingsSection& handle, std::string_view key, unsigned int defaultValue)
{
    return ScanHex(ReadKey(handle, key, FormatHex(defaultValue))).value_or(defaultValue);
}

float SettingsReadFloat(SettingsSection& handle, std::string_view key, float defaultValue)
{
    // A missing key returns the default after a trip through six decimals: 0.0000001 becomes
    // "0.000000" and reads as 0. The create variant returns its default unrounded.
    return ScanFloat(ReadKey(handle, key, FormatFloat(defaultValue))).value_or(0.0f);
}

float SettingsReadFloatOrCreate(SettingsSection& handle, std::string_view key, float defaultValue, bool create)
{
    return ReadNumberOrCreate(handle, key, defaultValue, create, FormatFloat, ScanFloat);
}

namespace {

// A null pointer is accepted only with length 0, which stands for an empty array.
bool IsByteLength(const void* bytes, int length)
{
    return length >= 0 && length <= kMaxBytes && (bytes != nullptr || length == 0);
}

} // namespace

const std::uint8_t* SettingsReadBytes(SettingsSection& handle, std::string_view key, const void* defaultBytes,
                                      int defaultLength, int& count)
{
    count = 0;
    if (!IsByteLength(defaultBytes, defaultLength)) {
        return nullptr;
    }
    // The default is encoded first, so stored and default bytes take the same decoding path.
    ReadKey(handle, key, EncodeLetterPairs(defaultBytes, defaultLength));
    // Decoded in place: byte j only overwrites letters already read.
    auto* out = reinterpret_cast<std::uint8_t*>(handle.value);
    // From here on the value buffer holds raw bytes, with leftover letters behind them and no
    // terminator after the last byte; only the first count bytes have meaning.
    count = DecodeLetterPairs(handle.value, out, static_cast<int>(sizeof handle.value));
    return out;
}

std::string EncodeLetterPairs(const void* bytes, int length, char first)
{
    std::string letters;
    if (length <= 0 || !bytes)
        return letters;
    letters.reserve(static_cast<std::size_t>(length) * 2);
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (int i = 0; i < length; ++i) {
        // The low nibble goes first: with 'a', the byte 0x3A becomes 'k' (10) and then 'd' (3).
        letters.push_back(static_cast<char>(first + (p[i] & 0x0F)));
        letters.push_back(static_cast<char>(first + (p[i] >> 4)));
    }
    return letters;
}

int DecodeLetterPairs(std::string_view text, void* bytes, int capacity)
{
    if (!bytes || capacity <= 0)
        return 0;
    const std::size_t n = std::min(text.size() / 2, static_cast<std::size_t>(capacity));
    auto* out = static_cast<std::uint8_t*>(bytes);
    for (std::size_t j = 0; j < n; ++j) {
        // Both letters are read before the byte is written: the text may be
        // the buffer itself.
        const auto low = static_cast<std::uint8_t>(text[2 * j]);
        const auto high = static_cast<std::uint8_t>(text[2 * j + 1]);
        // The codes of 'a' and 'A' both end in the nibble 1, so taking off one and masking serves
        // both alphabets. For "kd", 0x6B gives 10 and 0x64 gives 3, which join to 0x3A.
        out[j] = static_cast<std::uint8_t>((((high - 1) & 0x0F) << 4) | ((low - 1) & 0x0F));
    }
    return static_cast<int>(n);
}

bool SettingsWriteString(SettingsSection& handle, std::string_view key, std::string_view text)
{
    return WriteKey(handle, key, text);
}

bool SettingsWriteInt(SettingsSection& handle, std::string_view key, int value)
{
    return WriteKey(handle, key, FormatInt(value));
}

bool SettingsWriteHex(SettingsSection& handle, std::string_view key, unsigned int value)
{
    return WriteKey(handle, key, FormatHex(value));
}

bool SettingsWriteFloat(SettingsSection& handle, std::string_view key, float value)
{
    return WriteKey(handle, key, FormatFloat(value));
}

bool SettingsWriteBytes(SettingsSection& handle, std::string_view key, const void* bytes, int length)
{
    if (!IsByteLength(bytes, length)) {
        return false;
    }
    return WriteKey(handle, key, EncodeLetterPairs(bytes, length));
}

std::string SettingsGetProfileFile()
{
    const std::lock_guard lock(ProfileFileMutex());
    return ProfileFile();
}

void SettingsSetProfileFile(std::string_view file)
{
    // Cut before the comparison, so an overlong name given twice matches its stored form and is
    // not applied again.
    file = file.substr(0, kValueChars);
    {
        const std::lock_guard lock(ProfileFileMutex());
        if (ProfileFile() == file) {
            return;
        }
        ProfileFile() = std::string(file);
    }
    // Called after the inner block has released the mutex: applying reads the name under the same
    // mutex, which is not recursive, and would lock up inside it.
    SettingsApplyProfileFile();
}

// Also the way to put the initial name into effect, since setting a name equal to the current one
// returns before applying it.
void SettingsApplyProfileFile()
{
    profile::SetApplicationProfile(SettingsGetProfileFile());
}

} // namespace nerivade
