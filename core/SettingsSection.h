#pragma once

// One section of a settings file, read and written key by key with typed
// values. A handle without a file of its own goes through the application
// profile (platform/profile), which the program switches between its
// settings files; with a file it reads and writes that file.
//
// Numbers are kept as text: integers written "%d" and read "%i" (so "0x1F" is
// 31 and "010" is 8), hexadecimal written and read "%X", floats written "%f".
// Byte arrays are letter pairs, 'a' + low nibble then 'a' + high nibble.
// Every read fills the handle's value buffer (at most 199 characters) and
// string reads return it, so copy a string before the next read on the same
// handle. A handle belongs to the thread that made it.

#include <cstdint>
#include <string>
#include <string_view>

namespace nerivade {

struct SettingsSection {
    char section[100];
    char value[200];
    char file[100]; // empty: the application profile
};

// A default that a caller passes to tell a missing key from an empty one.
inline constexpr const char* kSettingsMissingKey = "EMPTY_STRING_RETURN_TEST_VALUE_2011";

// Names longer than their field are cut to fit. A null file names none.
void SettingsOpenSection(SettingsSection& handle, std::string_view section);
void SettingsOpenSectionInFile(SettingsSection& handle, std::string_view section, const char* file);

// The stored text, or the default (null reads as empty) when the key is missing.
const char* SettingsReadString(SettingsSection& handle, std::string_view key, const char* defaultText);
// As SettingsReadString; a missing key with create set also stores the
// default (when shorter than 2048 characters). A null default stores nothing
// and gives an empty result.
const char* SettingsReadStringOrCreate(SettingsSection& handle, std::string_view key, const char* defaultText,
                                       bool create);

// The default when the key is missing or its text does not begin with a
// number; values beyond the int range clamp to its ends.
int SettingsReadInt(SettingsSection& handle, std::string_view key, int defaultValue);
int SettingsReadIntOrCreate(SettingsSection& handle, std::string_view key, int defaultValue, bool create);
// Negative texts wrap as in C ("-1" is FFFFFFFF); larger values clamp.
unsigned int SettingsReadHex(SettingsSection& handle, std::string_view key, unsigned int defaultValue);
// The default (rounded to six decimals) when the key is missing, 0.0 when its
// text does not begin with a number. Values beyond the float range clamp.
float SettingsReadFloat(SettingsSection& handle, std::string_view key, float defaultValue);
// The default when the key is missing (stored when create is set) or its text
// does not begin with a number.
float SettingsReadFloatOrCreate(SettingsSection& handle, std::string_view key, float defaultValue, bool create);

// The decoded bytes, in the handle's value buffer, and their count (at most
// 99; a trailing single letter is ignored). A missing key gives the default's
// bytes. A default above 98 bytes (or a negative length, or a null default of
// non-zero length) gives null and count 0 without reading. Take the bytes
// only when the count is the length expected.
const std::uint8_t* SettingsReadBytes(SettingsSection& handle, std::string_view key, const void* defaultBytes,
                                      int defaultLength, int& count);

// Writes the results are not checked by the programs; they return whether the
// file took the value, and a refused write is reported once per file by the
// profile layer.
bool SettingsWriteString(SettingsSection& handle, std::string_view key, std::string_view text);
bool SettingsWriteInt(SettingsSection& handle, std::string_view key, int value);
bool SettingsWriteHex(SettingsSection& handle, std::string_view key, unsigned int value);
bool SettingsWriteFloat(SettingsSection& handle, std::string_view key, float value);
// 0 to 98 bytes; a length of 0 stores an empty value, any other length
// stores nothing.
bool SettingsWriteBytes(SettingsSection& handle, std::string_view key, const void* bytes, int length);

// The letter-pair text of a byte array: for each byte `first` + low nibble,
// then `first` + high nibble. Byte arrays of settings sections use 'a'; the
// window placements of the acquisition programs use 'A'.
std::string EncodeLetterPairs(const void* bytes, int length, char first = 'a');
// Fills at most `capacity` bytes, and at most half the text's length, taking
// each nibble as (letter - 1) & 15 (so either alphabet decodes); returns the
// number of bytes filled. Letters outside the alphabet decode as that rule
// says; a caller that needs a well-formed text checks it first.
int DecodeLetterPairs(std::string_view text, void* bytes, int capacity);

// The current profile file of the process, initially "./Defaults.ini"; setting
// a different name (cut to 199 characters) also makes it the application
// profile.
std::string SettingsGetProfileFile();
void SettingsSetProfileFile(std::string_view file);
void SettingsApplyProfileFile();

} // namespace nerivade
