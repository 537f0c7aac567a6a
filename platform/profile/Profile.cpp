#include "platform/profile/Profile.h"

#include "platform/profile/WindowsPath.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace platform::profile {

namespace {

// Settings files are small; a huge one is not one of ours and is neither
// parsed nor overwritten.
constexpr std::uintmax_t kMaxFileBytes = 16u * 1024u * 1024u;

std::shared_mutex& FileLock()
{
    static std::shared_mutex mutex;
    return mutex;
}

std::mutex& AppProfileMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& AppProfile()
{
    static std::string name;
    return name;
}

// Files whose last write was refused, so each failure is reported once
// rather than once per key of a whole save.
std::mutex& RefusedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& RefusedFiles()
{
    static std::set<std::string> files;
    return files;
}

std::string_view StripTrailingBlanks(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

enum class LoadResult { Loaded, Missing, Failed };

// Reads the whole file. Missing is an empty document; anything else that is
// not a readable regular file of sane size is Failed.
LoadResult LoadFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        return LoadResult::Missing;
    }
    if (ec || status.type() != fs::file_type::regular) {
        return LoadResult::Failed;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        return LoadResult::Failed;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return LoadResult::Failed;
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // A file that grew while being read is taken as far as its size said.
    return in.bad() ? LoadResult::Failed : LoadResult::Loaded;
}

IniDocument ReadDocument(std::string_view file)
{
    const std::string path = NativePath(file);
    if (path.empty()) {
        return {};
    }
    std::string bytes;
    const std::shared_lock lock(FileLock());
    if (LoadFile(path, bytes) != LoadResult::Loaded) {
        return {};
    }
    return IniDocument::Parse(bytes);
}

bool Refuse(const std::string& path, std::string_view reason)
{
    const std::lock_guard lock(RefusedMutex());
    if (RefusedFiles().insert(path).second) {
        std::cerr << "Settings file \"" << path << "\" not written: " << reason << '\n';
    }
    return false;
}

// Writes bytes to a new file beside the target and renames it over the
// target, keeping the target's permissions.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::optional<fs::perms> keepPerms,
                 std::string& reason)
{
    static std::atomic<unsigned> counter{0};
    const fs::path target(path);
    const std::string base = (target.parent_path() / ("." + target.filename().string())).string();
    const auto threadTag = std::hash<std::thread::id>{}(std::this_thread::get_id()) & 0xFFFFFFu;
    std::string temp;
    std::FILE* out = nullptr;
    for (int attempt = 0; attempt < 8 && out == nullptr; ++attempt) {
        temp = base + ".tmp" + std::to_string(threadTag) + "-" + std::to_string(counter.fetch_add(1));
        out = std::fopen(temp.c_str(), "wbx"); // exclusive: never reuse another writer's file
    }
    if (out == nullptr) {
        reason = "cannot create a file in its folder";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    std::error_code ec;
    if (written && closed && keepPerms) {
        fs::permissions(temp, *keepPerms, fs::perm_options::replace, ec);
    }
    if (!written || !closed || ec) {
        fs::remove(temp, ec);
        reason = "writing failed";
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        reason = ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Loads the file, lets edit change the document, and writes it back when
// anything changed. The edit returns false when it has nothing to do.
template <typename Edit>
bool EditFile(std::string_view file, Edit&& edit)
{
    std::string path = NativePath(file);
    const std::unique_lock lock(FileLock());
    if (path.empty()) {
        return Refuse(path, "no file name");
    }
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        // Write through the link to its target, keeping the link.
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (ec) {
            return Refuse(path, "cannot resolve the link");
        }
        path = resolved.string();
    }
    std::string bytes;
    const LoadResult loaded = LoadFile(path, bytes);
    if (loaded == LoadResult::Failed) {
        return Refuse(path, "not a readable settings file");
    }
    IniDocument doc = IniDocument::Parse(bytes);
    if (!edit(doc)) {
        return true;
    }
    const std::string updated = doc.Serialize();
    if (loaded == LoadResult::Loaded && updated == bytes) {
        return true;
    }
    std::optional<fs::perms> perms;
    if (loaded == LoadResult::Loaded) {
        perms = fs::status(path, ec).permissions();
        if (ec || (*perms & fs::perms::owner_write) == fs::perms::none) {
            return Refuse(path, "the file is read-only");
        }
    }
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        if (!IsUnderDriveRoot(path)) {
            return Refuse(path, "its folder does not exist");
        }
        fs::create_directories(parent, ec);
        if (ec) {
            return Refuse(path, "cannot make its folder: " + ec.message());
        }
    }
    std::string reason;
    if (!ReplaceFile(path, updated, perms, reason)) {
        return Refuse(path, reason);
    }
    const std::lock_guard refusedLock(RefusedMutex());
    RefusedFiles().erase(path);
    return true;
}

} // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string_view file)
{
    if (auto value = ReadDocument(file).Value(section, key)) {
        return std::move(*value);
    }
    return std::string(StripTrailingBlanks(defaultValue));
}

std::vector<ProfileEntry> GetPrivateProfileSection(std::string_view section, std::string_view file)
{
    return ReadDocument(file).Section(section);
}

std::vector<std::string> GetPrivateProfileSectionLines(std::string_view section, std::string_view file,
                                                       std::size_t maxCharacters)
{
    std::vector<std::string> lines = ReadDocument(file).SectionLines(section);
    std::size_t used = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        used += lines[i].size() + 1;
        if (used > maxCharacters) {
            lines.resize(i);
            break;
        }
    }
    return lines;
}

std::vector<std::string> GetPrivateProfileSectionNames(std::string_view file)
{
    return ReadDocument(file).SectionNames();
}

std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section, std::string_view file)
{
    return ReadDocument(file).KeyNames(section);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               std::string_view file)
{
    if (!IsWritableSectionName(section) || !IsWritableKeyName(key) || !IsWritableValue(value)) {
        return Refuse(NativePath(file), "section, key or value cannot be stored in a settings file");
    }
    return EditFile(file, [&](IniDocument& doc) {
        doc.Set(section, key, value);
        return true;
    });
}

bool WritePrivateProfileSection(std::string_view section, const std::vector<ProfileEntry>& entries,
                                std::string_view file)
{
    bool storable = IsWritableSectionName(section);
    for (const auto& entry : entries) {
        storable = storable && IsWritableKeyName(entry.key) && IsWritableValue(entry.value);
    }
    if (!storable) {
        return Refuse(NativePath(file), "section, key or value cannot be stored in a settings file");
    }
    return EditFile(file, [&](IniDocument& doc) {
        doc.ReplaceSection(section, entries);
        return true;
    });
}

bool DeletePrivateProfileKey(std::string_view section, std::string_view key, std::string_view file)
{
    return EditFile(file, [&](IniDocument& doc) { return doc.RemoveKey(section, key); });
}

bool DeletePrivateProfileSection(std::string_view section, std::string_view file)
{
    return EditFile(file, [&](IniDocument& doc) { return doc.RemoveSection(section); });
}

void SetApplicationProfile(std::string_view file)
{
    const std::lock_guard lock(AppProfileMutex());
    AppProfile() = std::string(file);
}

std::string ApplicationProfile()
{
    const std::lock_guard lock(AppProfileMutex());
    return AppProfile();
}

std::string GetProfileString(std::string_view section, std::string_view key, std::string_view defaultValue)
{
    return GetPrivateProfileString(section, key, defaultValue, ApplicationProfile());
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value)
{
    return WritePrivateProfileString(section, key, value, ApplicationProfile());
}

} // namespace platform::profile
