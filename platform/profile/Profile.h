#pragma once

// Private-profile (INI) settings files with the semantics of the Windows
// functions of the same names, and the application profile: the one
// process-wide file that the application object names as its profile and
// that GetProfileString / WriteProfileString read and write.
//
// File and value rules are those of IniDocument (case-blind names, trimmed
// values, one pair of quotes removed on read, order and comments kept). File
// names go through NativePath first, so Windows names work as they are.
//
// Reads never fail: a missing or unreadable file, section or key gives the
// default. The default loses its trailing blanks, as on Windows.
//
// Writes return false instead of throwing when refused: an empty file name,
// a file marked read-only (no owner write permission), a missing folder
// (except under the drive root, where folders are made), a path that is not
// a regular file, a file above 16 MiB, names or values that would change how
// the file reads (line breaks, NUL, ']' in a section, '=' in a key), or any
// error of the file system. The first refusal per file is also reported on
// the standard error stream. A write replaces the file through a temporary
// file in the same folder and a rename, so readers and a crash see either
// the old or the new file, never a part of one; the file keeps its
// permissions. A write that changes nothing leaves the file untouched.
//
// All functions may be called from any thread: reads share one process-wide
// lock, writes take it alone, so a read sees each write whole.

#include "platform/profile/IniDocument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::profile {

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string_view file);
// The keys of a section with their values, in file order.
std::vector<ProfileEntry> GetPrivateProfileSection(std::string_view section, std::string_view file);
// The section's raw lines (IniDocument::SectionLines), at most maxCharacters
// in all counting one separator per line; a line that would pass it is left out.
std::vector<std::string> GetPrivateProfileSectionLines(std::string_view section, std::string_view file,
                                                       std::size_t maxCharacters);
std::vector<std::string> GetPrivateProfileSectionNames(std::string_view file);
std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section, std::string_view file);

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               std::string_view file);
// Replaces every key of the section by the entries (an empty list leaves an
// empty section).
bool WritePrivateProfileSection(std::string_view section, const std::vector<ProfileEntry>& entries,
                                std::string_view file);
// True when the key or section is absent afterwards.
bool DeletePrivateProfileKey(std::string_view section, std::string_view key, std::string_view file);
bool DeletePrivateProfileSection(std::string_view section, std::string_view file);

// While an object lives (any thread, the whole process), the writes to a
// settings file are held back and the file is written once as the last
// object goes, rather than once per key of a save; reads see what was
// written meanwhile. Checks that need no writing (a read-only file, a missing
// folder) still refuse at once; a refusal of the writing itself (a full
// disk) is reported as the file is written.
class HeldWrites {
public:
    HeldWrites();
    ~HeldWrites();
    HeldWrites(const HeldWrites&) = delete;
    HeldWrites& operator=(const HeldWrites&) = delete;
};

// Writes the file system refused (read-only file, full disk, a folder in the
// file's place...), kept so that a program can tell the operator which of
// its files kept its old content and why: one entry per file, its last
// reason, for the files refused since a mark and not written since.
struct RefusedWrite {
    std::string file;   // as the file system names it
    std::string reason;
};
std::uint64_t RefusalMark();
std::vector<RefusedWrite> RefusedWritesSince(std::uint64_t mark);

// Why a settings file that is there cannot be read ("it is a folder", ...);
// empty when it reads (or is missing, which reads as empty).
std::string UnreadableReason(std::string_view file);

// The application profile; empty until a program names one, and while it is
// empty reads give their defaults and writes are refused.
void SetApplicationProfile(std::string_view file);
std::string ApplicationProfile();

std::string GetProfileString(std::string_view section, std::string_view key, std::string_view defaultValue);
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

} // namespace platform::profile
