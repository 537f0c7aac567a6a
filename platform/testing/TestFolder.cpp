#include "platform/testing/TestFolder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace platform::testing {
namespace {

std::filesystem::path MakeFolderUnder(const std::filesystem::path& parent, const std::string& stem)
{
    std::string pattern = (parent / (stem + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a test folder under " + parent.string());
    }
    return std::filesystem::path(name.data());
}

// Made before main: the temporary folder, the current folder and the window
// registry of this process.
class ProcessState {
public:
    ProcessState()
    {
        // A test program started by a test (a child run of the same or another
        // test program) works in its parent's folder, as it would without it.
        if (const char* parent = std::getenv("NERIVADE_TEST_FOLDER"); parent != nullptr && *parent != '\0') {
            folder_ = parent;
            return;
        }
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        folder_ = MakeFolderUnder(base, "nvt");
        std::filesystem::create_directories(folder_ / "registry", ec);
        ::setenv("NERIVADE_TEST_FOLDER", folder_.c_str(), 1);
        ::setenv("TMPDIR", folder_.c_str(), 1);
        ::setenv("NERIVADE_WINDOW_REGISTRY", (folder_ / "registry").c_str(), 1);
        ::setenv("NERIVADE_DRIVE_ROOT", (folder_ / "drives").c_str(), 1);
        std::filesystem::current_path(folder_, ec);
        owner_ = ::getpid();
    }
    ~ProcessState()
    {
        // Only the process that made the folder removes it (not a child run,
        // nor a forked child that leaves through exit()).
        if (owner_ == 0 || ::getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::current_path(folder_.parent_path(), ec);
        std::filesystem::remove_all(folder_, ec);
    }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    pid_t owner_ = 0;
};

ProcessState& State()
{
    static ProcessState state;
    return state;
}

// Takes the folder before any test (or other static object) runs.
[[maybe_unused]] const bool taken = (State(), true);

} // namespace

const std::filesystem::path& ProcessFolder() { return State().Folder(); }

void UseProcessWindowRegistry()
{
    ::setenv("NERIVADE_WINDOW_REGISTRY", (ProcessFolder() / "registry").c_str(), 1);
}

std::filesystem::path MakeUniqueFolder(const std::string& stem)
{
    return MakeFolderUnder(std::filesystem::temp_directory_path(), stem);
}

} // namespace platform::testing
