#pragma once
// The wizard's own system-type table: the settings-file pair and display
// name of each installed system type 0..32. It is not the topside's table of
// system types (that one groups sonars by their electronics).

#include <optional>
#include <string>

namespace setup {

inline constexpr int kMaxSystemType = 32;
inline constexpr const char* kSystemTypeFile = ".\\systemType.ncf";
inline constexpr const char* kTargetSettingsFile = ".\\target.ini";

struct SystemTypeFiles {
    const char* defaultsFile;
    const char* lastUsedFile;
    const char* displayName;
};

// The leading decimal integer of the system-type file; 0 when the file is
// missing, does not begin with a number, or holds a number outside 0..32.
int ReadSystemTypeFile(const std::string& path);

// The files and name of a type; nothing for the unsupported types 6 and 8
// (and for numbers outside the table).
std::optional<SystemTypeFiles> LookUpSystemType(int type);

// Type 11 is set up as 15; every other type as itself.
int EffectiveSystemType(int type);

}  // namespace setup
