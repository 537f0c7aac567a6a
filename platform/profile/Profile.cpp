#include "platform/profile/Profile.h"

#include "platform/profile/WindowsPath.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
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

#include <sys/stat.h>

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

// What identifies one version of a file on disk. A write in place changes
// the modification time (and mostly the size), a replacement the inode.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

std::int64_t Nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// File times come from a coarse clock (a tick of a few milliseconds here,
// two seconds on some file systems): a file changed again within the tick of
// its last change can keep its stamp. A stamp is trusted on its own only once
// the file's last change lies further back than this when the stamp is taken.
constexpr std::int64_t kSettledNs = 2'000'000'000;

// Parsed settings files, so that a large file read key by key is read from
// disk and parsed once rather than once per key. Every read still looks at
// the file: a changed stamp, or one too recent to be trusted, makes it read
// the bytes again (and parse them again only when they differ), so each read
// returns what the file holds at that moment, as it would without the cache.
struct CachedFile {
    std::string path;
    FileStamp stamp;
    bool settled = false;
    std::string bytes;
    IniDocument document; // indexed
    std::uint64_t lastUse = 0;
    // Held back by HeldWrites: the document is newer than the file, and is
    // written (with these permissions, none for a new file) as they end.
    bool held = false;
    std::optional<fs::perms> heldPerms;
};

constexpr std::size_t kCachedFiles = 8;

struct DocumentCache {
    std::mutex mutex;
    std::vector<CachedFile> files; // at most kCachedFiles, held ones aside; the least used goes
    std::uint64_t uses = 0;
    int holding = 0;               // HeldWrites alive
};

DocumentCache& Cache()
{
    static DocumentCache cache;
    return cache;
}

std::int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now); // the clock file times are taken from
    return Nanoseconds(now);
}

// The stamp of a readable regular file of sane size; Missing or Failed else.
LoadResult StampFile(const std::string& path, FileStamp& stamp)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? LoadResult::Missing : LoadResult::Failed;
    }
    if (!S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes) {
        return LoadResult::Failed;
    }
    stamp = {st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
    return LoadResult::Loaded;
}

void Forget(DocumentCache& cache, const std::string& path)
{
    std::erase_if(cache.files, [&](const CachedFile& f) { return f.path == path; });
}

// The cached file for path, brought up to date with the disk; null when the
// file is missing or unreadable. Caller holds the cache's mutex and the file
// lock (shared or alone).
CachedFile* HeldFile(DocumentCache& cache, const std::string& path)
{
    auto it = std::find_if(cache.files.begin(), cache.files.end(),
                           [&](const CachedFile& f) { return f.held && f.path == path; });
    return it != cache.files.end() ? &*it : nullptr;
}

// A new entry, the least used one that is not held going first when full.
CachedFile& AddFile(DocumentCache& cache, const std::string& path)
{
    if (cache.files.size() >= kCachedFiles) {
        auto least = cache.files.end();
        for (auto it = cache.files.begin(); it != cache.files.end(); ++it) {
            if (!it->held && (least == cache.files.end() || it->lastUse < least->lastUse)) {
                least = it;
            }
        }
        if (least != cache.files.end()) {
            cache.files.erase(least);
        }
    }
    cache.files.emplace_back();
    cache.files.back().path = path;
    return cache.files.back();
}

CachedFile* FreshFile(DocumentCache& cache, const std::string& path)
{
    if (CachedFile* held = HeldFile(cache, path)) {
        // Newer than the file: what the reader gets until it is written.
        if (!held->document.Indexed()) {
            held->document.BuildIndex();
        }
        held->lastUse = ++cache.uses;
        return held;
    }
    const std::int64_t now = NowNs();
    FileStamp stamp;
    if (StampFile(path, stamp) != LoadResult::Loaded) {
        Forget(cache, path);
        return nullptr;
    }
    auto it = std::find_if(cache.files.begin(), cache.files.end(), [&](const CachedFile& f) { return f.path == path; });
    CachedFile* entry = it != cache.files.end() ? &*it : nullptr;
    const bool settled = now - std::max(stamp.modifiedNs, stamp.changedNs) > kSettledNs;
    if (entry && entry->settled && entry->stamp == stamp && entry->document.Indexed()) {
        entry->lastUse = ++cache.uses;
        return entry;
    }
    std::string bytes;
    if (LoadFile(path, bytes) != LoadResult::Loaded) {
        Forget(cache, path);
        return nullptr;
    }
    const bool added = !entry;
    if (added) {
        entry = &AddFile(cache, path);
    }
    if (added || entry->bytes != bytes) {
        entry->document = IniDocument::Parse(bytes);
        entry->document.BuildIndex();
        entry->bytes = std::move(bytes);
    }
    if (!entry->document.Indexed()) {
        entry->document.BuildIndex(); // dropped by an edit
    }
    // The stamp was taken before the bytes were read: a change in between
    // shows as a changed stamp at the next read.
    entry->stamp = stamp;
    entry->settled = settled;
    entry->lastUse = ++cache.uses;
    return entry;
}

// Runs use on the file's document as it is on disk now (an empty document
// for a missing or unreadable file).
template <typename Use>
auto WithDocument(std::string_view file, Use&& use)
{
    static const IniDocument empty;
    const std::string path = NativePath(file);
    if (path.empty()) {
        return use(empty);
    }
    const std::shared_lock lock(FileLock());
    DocumentCache& cache = Cache();
    const std::lock_guard cacheLock(cache.mutex);
    const CachedFile* entry = FreshFile(cache, path);
    return use(entry ? entry->document : empty);
}

// The refusals a program may tell the operator of, one per file, the oldest
// going first beyond a few dozen files. Guarded by RefusedMutex.
struct RefusalRecord {
    RefusedWrite write;
    std::uint64_t at = 0;
};
constexpr std::size_t kRefusalRecords = 32;
std::uint64_t refusalSequence = 0;

std::vector<RefusalRecord>& RefusalRecords()
{
    static std::vector<RefusalRecord> records;
    return records;
}

// `told`: a refusal of the file system, which the program may tell the
// operator of (not a value that no settings file can hold).
bool Refuse(const std::string& path, std::string_view reason, bool told = true)
{
    const std::lock_guard lock(RefusedMutex());
    if (RefusedFiles().insert(path).second) {
        std::cerr << "Settings file \"" << path << "\" not written: " << reason << '\n';
    }
    if (told && !path.empty()) {
        std::vector<RefusalRecord>& records = RefusalRecords();
        std::erase_if(records, [&](const RefusalRecord& r) { return r.write.file == path; });
        if (records.size() >= kRefusalRecords) {
            records.erase(records.begin());
        }
        records.push_back({{path, std::string(reason)}, ++refusalSequence});
    }
    return false;
}

// Why the file at path cannot be read, or empty.
std::string ReadProblem(const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        return {};
    }
    if (status.type() == fs::file_type::directory) {
        return "a folder is in its place";
    }
    if (ec || status.type() != fs::file_type::regular) {
        return "it is not a file";
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > kMaxFileBytes) {
        return "it is larger than any settings file";
    }
    if (std::ifstream in(path, std::ios::binary); !in) {
        return "it cannot be read";
    }
    return {};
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
    int error = 0;
    // The system's word for a failure, for the operator to read.
    auto because = [&error](const char* what) {
        return error != 0 ? std::string(what) + ": " + std::strerror(error) : std::string(what);
    };
    for (int attempt = 0; attempt < 8 && out == nullptr; ++attempt) {
        temp = base + ".tmp" + std::to_string(threadTag) + "-" + std::to_string(counter.fetch_add(1));
        out = std::fopen(temp.c_str(), "wbx"); // exclusive: never reuse another writer's file
        error = out == nullptr ? errno : 0;
    }
    if (out == nullptr) {
        reason = because("cannot create a file in its folder");
        return false;
    }
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    error = written ? 0 : errno;
    const bool closed = std::fclose(out) == 0;
    if (!closed && error == 0) {
        error = errno;
    }
    std::error_code ec;
    if (written && closed && keepPerms) {
        fs::permissions(temp, *keepPerms, fs::perm_options::replace, ec);
    }
    if (!written || !closed || ec) {
        fs::remove(temp, ec);
        reason = because("writing failed");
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
        return Refuse(path, "no file name", false);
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
    DocumentCache& cache = Cache();
    const std::lock_guard cacheLock(cache.mutex);
    if (CachedFile* held = HeldFile(cache, path)) {
        edit(held->document);  // written as the HeldWrites end
        return true;
    }
    FileStamp ignored;
    const LoadResult loaded = StampFile(path, ignored);
    if (loaded == LoadResult::Failed) {
        Forget(cache, path);
        const std::string problem = ReadProblem(path);
        return Refuse(path, problem.empty() ? "not a readable settings file" : problem);
    }
    // The cached document is edited in place; whatever stops the write from
    // here on forgets it, so that the next read takes the file as it is.
    CachedFile* entry = loaded == LoadResult::Loaded ? FreshFile(cache, path) : nullptr;
    if (loaded == LoadResult::Loaded && !entry) {
        return Refuse(path, "not a readable settings file");
    }
    static const std::string none;
    IniDocument created;
    IniDocument& doc = entry ? entry->document : created;
    const std::string& bytes = entry ? entry->bytes : none;
    if (!edit(doc)) {
        return true;
    }
    std::string updated = doc.Serialize();
    if (loaded == LoadResult::Loaded && updated == bytes) {
        return true;
    }
    auto refuse = [&](std::string_view reason) {
        Forget(cache, path);
        return Refuse(path, reason);
    };
    std::optional<fs::perms> perms;
    if (loaded == LoadResult::Loaded) {
        perms = fs::status(path, ec).permissions();
        if (ec || (*perms & fs::perms::owner_write) == fs::perms::none) {
            return refuse("the file is read-only");
        }
    }
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        if (!IsUnderDriveRoot(path)) {
            return refuse("its folder does not exist");
        }
        fs::create_directories(parent, ec);
        if (ec) {
            return refuse("cannot make its folder: " + ec.message());
        }
    }
    if (cache.holding > 0) {
        CachedFile& held = entry ? *entry : AddFile(cache, path);
        if (!entry) {
            held.document = std::move(created);
        }
        held.held = true;
        held.heldPerms = perms;
        held.lastUse = ++cache.uses;
        return true;
    }
    std::string reason;
    if (!ReplaceFile(path, updated, perms, reason)) {
        return refuse(reason);
    }
    if (entry) {
        // The document already holds the new content; the next read compares
        // the file with these bytes instead of parsing it again.
        entry->bytes = std::move(updated);
        entry->settled = false;
    }
    const std::lock_guard refusedLock(RefusedMutex());
    RefusedFiles().erase(path);
    std::erase_if(RefusalRecords(), [&](const RefusalRecord& r) { return r.write.file == path; });
    return true;
}

} // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string_view file)
{
    if (auto value = WithDocument(file, [&](const IniDocument& doc) { return doc.Value(section, key); })) {
        return std::move(*value);
    }
    return std::string(StripTrailingBlanks(defaultValue));
}

std::vector<ProfileEntry> GetPrivateProfileSection(std::string_view section, std::string_view file)
{
    return WithDocument(file, [&](const IniDocument& doc) { return doc.Section(section); });
}

std::vector<std::string> GetPrivateProfileSectionLines(std::string_view section, std::string_view file,
                                                       std::size_t maxCharacters)
{
    std::vector<std::string> lines = WithDocument(file, [&](const IniDocument& doc) { return doc.SectionLines(section); });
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
    return WithDocument(file, [](const IniDocument& doc) { return doc.SectionNames(); });
}

std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section, std::string_view file)
{
    return WithDocument(file, [&](const IniDocument& doc) { return doc.KeyNames(section); });
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               std::string_view file)
{
    if (!IsWritableSectionName(section) || !IsWritableKeyName(key) || !IsWritableValue(value)) {
        return Refuse(NativePath(file), "section, key or value cannot be stored in a settings file", false);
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
        return Refuse(NativePath(file), "section, key or value cannot be stored in a settings file", false);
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

HeldWrites::HeldWrites()
{
    const std::unique_lock lock(FileLock());
    DocumentCache& cache = Cache();
    const std::lock_guard cacheLock(cache.mutex);
    ++cache.holding;
}

HeldWrites::~HeldWrites()
{
    const std::unique_lock lock(FileLock());
    DocumentCache& cache = Cache();
    const std::lock_guard cacheLock(cache.mutex);
    if (--cache.holding > 0) {
        return;
    }
    std::vector<std::string> refused;
    std::vector<std::pair<std::string, std::string>> failures;
    for (CachedFile& f : cache.files) {
        if (!f.held) {
            continue;
        }
        f.held = false;
        std::string updated = f.document.Serialize();
        const bool existed = f.heldPerms.has_value();
        if (existed && updated == f.bytes) {
            continue;
        }
        std::string reason;
        if (!ReplaceFile(f.path, updated, f.heldPerms, reason)) {
            failures.emplace_back(f.path, reason);
            continue;
        }
        f.bytes = std::move(updated);
        f.settled = false;
        const std::lock_guard refusedLock(RefusedMutex());
        RefusedFiles().erase(f.path);
        std::erase_if(RefusalRecords(), [&](const RefusalRecord& r) { return r.write.file == f.path; });
    }
    // A file not written is read again as it is on disk.
    for (const auto& [path, reason] : failures) {
        Forget(cache, path);
        Refuse(path, reason);
    }
}

std::uint64_t RefusalMark()
{
    const std::lock_guard lock(RefusedMutex());
    return refusalSequence;
}

std::vector<RefusedWrite> RefusedWritesSince(std::uint64_t mark)
{
    const std::lock_guard lock(RefusedMutex());
    std::vector<RefusedWrite> since;
    for (const RefusalRecord& r : RefusalRecords()) {
        if (r.at > mark) {
            since.push_back(r.write);
        }
    }
    return since;
}

std::string UnreadableReason(std::string_view file)
{
    const std::string path = NativePath(file);
    return path.empty() ? std::string() : ReadProblem(path);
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
