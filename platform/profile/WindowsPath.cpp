#include "platform/profile/WindowsPath.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace platform::profile {

namespace {

std::mutex& RootMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& RootStorage()
{
    static std::string root = [] {
        if (const char* chosen = std::getenv("NERIVADE_DRIVE_ROOT"); chosen != nullptr && *chosen != '\0') {
            return std::string(chosen);
        }
        const char* home = std::getenv("HOME");
        const std::string base = home != nullptr && *home != '\0' ? std::string(home) + "/" : std::string();
        return base + ".quorvane/drives";
    }();
    return root;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A drive always exists on Windows, so a program may take "C:" itself as its
// folder: the drive's folder is made when missing (its contents never are).
void MakeDriveFolder(const std::string& folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
    }
}

// Joins a path inside a drive folder, keeping ".." from leaving it.
std::string UnderDrive(std::string_view folder, std::string_view rest)
{
    std::filesystem::path inside = std::filesystem::path("/" + std::string(rest)).lexically_normal();
    std::string tail = inside.relative_path().generic_string();
    std::string out = DriveRoot();
    // Without a drive root, drives are never made at the top of the file system.
    const bool rooted = !out.empty() && out != "/";
    if (out.empty() || out.back() != '/') {
        out.push_back('/');
    }
    out.append(folder);
    if (rooted && folder.size() == 1) {
        MakeDriveFolder(out);
    }
    if (!tail.empty()) {
        out.append("/").append(tail);
    }
    return out;
}

} // namespace

std::string NativePath(std::string_view windowsPath)
{
    std::string path(windowsPath);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
        return UnderDrive(std::string(1, Upper(path[0])), std::string_view(path).substr(2));
    }
    if (windowsPath.substr(0, 2) == "\\\\") {
        return UnderDrive("UNC", std::string_view(path).substr(2));
    }
    if (!windowsPath.empty() && windowsPath.front() == '\\') {
        return UnderDrive("C", path);
    }
    return path;
}

void SetDriveRoot(std::string_view root)
{
    std::string value(root);
    while (value.size() > 1 && value.back() == '/') { // "/" stays "/"
        value.pop_back();
    }
    const std::lock_guard lock(RootMutex());
    RootStorage() = std::move(value);
}

std::string DriveRoot()
{
    const std::lock_guard lock(RootMutex());
    return RootStorage();
}

bool IsUnderDriveRoot(std::string_view nativePath)
{
    const std::string root = DriveRoot();
    return !root.empty() && nativePath.size() > root.size() && nativePath.substr(0, root.size()) == root &&
           nativePath[root.size()] == '/';
}

} // namespace platform::profile
