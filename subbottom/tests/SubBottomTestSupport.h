#pragma once
// A settings file of the test's own as the application profile, a command
// recorder standing in for the links, and a bounded wait.

#include "core/SettingsSection.h"
#include "platform/profile/Profile.h"
#include "subbottom/ModuleSeams.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace subbottom::test {

class TempProfile {
public:
    TempProfile()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("subbottom-") +
                           std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                           info->test_suite_name() + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(dir_);
        file_ = (dir_ / "settings.ini").string();
        savedFile_ = nerivade::SettingsGetProfileFile();
        savedProfile_ = platform::profile::ApplicationProfile();
        nerivade::SettingsSetProfileFile(file_);
    }
    ~TempProfile()
    {
        nerivade::SettingsSetProfileFile(savedFile_);
        platform::profile::SetApplicationProfile(savedProfile_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void Write(const std::string& text) { std::ofstream(file_) << text; }
    std::string Read(const std::string& section, const std::string& key)
    {
        return platform::profile::GetPrivateProfileString(section, key, "<missing>", file_);
    }
    const std::filesystem::path& Dir() const { return dir_; }
    const std::string& File() const { return file_; }

private:
    std::filesystem::path dir_;
    std::string file_;
    std::string savedFile_;
    std::string savedProfile_;
};

// A command as the sonar sees it: type, command type, subsystem, channel and
// the first payload word (-1 without one).
using Command = std::array<std::int64_t, 5>;

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// True when `expected` appears in `got` in order, other commands between.
inline bool InOrder(const std::vector<Command>& got, const std::vector<Command>& expected)
{
    std::size_t at = 0;
    for (const Command& c : got)
        if (at < expected.size() && c == expected[at])
            ++at;
    return at == expected.size();
}

// A storage manager that is in playback when asked to be.
class FakeStorage : public StorageState {
public:
    FakeStorage() { RegisterStorage(this); }
    ~FakeStorage() override { RegisterStorage(nullptr); }
    int GetAcquireMode() const override { return acquireMode; }
    void EndPlayback() override { acquireMode = 0; ++playbackEnded; }
    bool IsPlaybackActive() const override { return acquireMode == 1; }
    FileStatus GetFileStatus() const override { return status; }
    int acquireMode = 0;
    int playbackEnded = 0;
    FileStatus status;
};

} // namespace subbottom::test
