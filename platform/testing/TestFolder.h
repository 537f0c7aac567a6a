#pragma once
// Folders of a test's own. Every test program takes, before its first test, a
// fresh folder under the temporary folder for the whole process: the
// temporary folder ($TMPDIR), the current folder, the window-title registry
// and the root of the Windows drive folders all point into it, so test
// programs started side by side (CTest runs each test in a process of its
// own) never share a file, whatever names the tests use. The folder goes when the process ends. A test program that a
// test starts as a child works in its parent's folder.
//
// Inside a process, TestFolder gives a test a further folder of its own,
// WorkingFolder one that is also the current folder while it lasts.

#include <filesystem>
#include <string>

namespace platform::testing {

// The folder of this test process (the temporary folder the tests see).
const std::filesystem::path& ProcessFolder();

// Points the window-title registry back at this process's own, after a test
// that gave it a folder of the test's.
void UseProcessWindowRegistry();

// Makes a new, empty folder "<stem>-XXXXXX" under the temporary folder, the
// suffix chosen so that no other folder has the name; returns it.
std::filesystem::path MakeUniqueFolder(const std::string& stem);

// A new folder of the test's own, removed with its content on destruction.
class TestFolder {
public:
    explicit TestFolder(const std::string& stem = "test") : path_(MakeUniqueFolder(stem)) {}
    ~TestFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A folder of the test's own that is the current folder while it lasts, as
// a program run by the test finds its settings files there; at the end the
// process's folder is current again and this one goes.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& stem = "test") : folder_(stem)
    {
        std::filesystem::current_path(folder_.Path());
    }
    ~WorkingFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(ProcessFolder(), ec);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& Path() const { return folder_.Path(); }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

private:
    TestFolder folder_;
};

} // namespace platform::testing
