#pragma once
// Helpers the navigation tests share: a bounded wait, and a settings file of
// the test's own made the current profile for its lifetime.

#include "core/SettingsSection.h"
#include "platform/testing/Wait.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace navtest {

using platform::testing::WaitFor;

// A settings file of the test's own, made the current profile.
class ProfileFile {
public:
    explicit ProfileFile(const std::string& text) {
        path_ = std::filesystem::temp_directory_path() /
                ("navigation-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".ini");
        std::ofstream(path_) << text;
        previous_ = nerivade::SettingsGetProfileFile();
        nerivade::SettingsSetProfileFile(path_.string());
    }
    ~ProfileFile() {
        nerivade::SettingsSetProfileFile(previous_);
        std::filesystem::remove(path_);
    }
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    std::string Read() const {
        std::ifstream in(path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
    std::string previous_;
};

} // namespace navtest
