/*
 * Runs each test inside a new, empty folder: SetUp notes the current directory and enters the
 * folder, and TearDown goes back and deletes it, while Write and Read copy text unchanged in
 * binary mode.
 */
#pragma once
// A temporary working folder for the wizard's tests: the wizard names its
// files relative to the working directory, so the fixture moves into the
// folder and back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace setup::test {

class WorkingFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        // The process id separates test programs running at the same time, and the test name
        // separates tests within one program. A folder left over under the same name is removed
        // before use.
        folder_ = std::filesystem::temp_directory_path() /
                  ("nerivade-setup-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
    }
    void TearDown() override
    {
        // Leave the folder first, so that the process does not stand in a directory being deleted.
        std::filesystem::current_path(previous_);
        std::error_code error;
        // Owner rights come back on the folder before its entries, since a test may have removed
        // them and the walk needs to read it.
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, error);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_, error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(folder_, error);
    }

    static void Write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    static std::string Read(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

}  // namespace setup::test
