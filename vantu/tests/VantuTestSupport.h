#pragma once
// A settings file of the test's own as the application profile, and an
// observer that keeps a copy of every message a hub hands it.

#include "core/MessageObserver.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "platform/profile/Profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantu::test {

using Bytes = std::vector<std::uint8_t>;

class TempProfile {
public:
    TempProfile()
    {
        dir_ = std::filesystem::temp_directory_path()
            / ("vantu-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
        std::filesystem::remove_all(dir_);
    }
    void Write(const std::string& text) { std::ofstream(file_) << text; }
    std::string Read(const std::string& section, const std::string& key, const std::string& file = "")
    {
        return platform::profile::GetPrivateProfileString(section, key, "<missing>", file.empty() ? file_ : file);
    }
    const std::filesystem::path& Dir() const { return dir_; }
    const std::string& File() const { return file_; }

private:
    std::filesystem::path dir_;
    std::string file_;
    std::string savedFile_;
    std::string savedProfile_;
};

struct Seen {
    int source = 0;
    Bytes bytes;
};

// Keeps every message of the pass it observes.
class Recorder : public nerivade::MessageObserver {
public:
    void OnMessage(nerivade::SonarMessage* m, int source, int) override
    {
        if (!m)
            return;
        auto b = nerivade::SonarMessageBytes(m);
        std::lock_guard l(lock_);
        seen_.push_back({source, Bytes(b.begin(), b.end())});
    }
    std::vector<Seen> All()
    {
        std::lock_guard l(lock_);
        return seen_;
    }
    int Count(std::uint16_t type, int source)
    {
        std::lock_guard l(lock_);
        int n = 0;
        for (const Seen& s : seen_)
            if (s.source == source && s.bytes.size() >= 16 && (s.bytes[4] | s.bytes[5] << 8) == type)
                ++n;
        return n;
    }

private:
    std::mutex lock_;
    std::vector<Seen> seen_;
};

// Polls `condition` every millisecond for up to timeoutMs of real time.
template <class F>
bool WaitFor(F condition, int timeoutMs = 5000)
{
    for (int i = 0; i < timeoutMs; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

} // namespace vantu::test
