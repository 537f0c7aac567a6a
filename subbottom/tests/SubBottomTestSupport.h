#pragma once
// A settings file of the test's own as the application profile, a command
// recorder standing in for the links, and a bounded wait.

#include "core/SettingsSection.h"
#include "core/tests/TempSettingsProfile.h"
#include "platform/profile/Profile.h"
#include "core/SonarDataHeader.h"
#include "subbottom/ModuleSeams.h"
#include "platform/testing/Wait.h"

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

class TempProfile : public nerivade::test::TempSettingsProfile {
public:
    TempProfile() : TempSettingsProfile(FolderName()) {}

private:
    static std::string FolderName()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("subbottom-") +
                           std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                           info->test_suite_name() + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        return name;
    }
};

// A command as the sonar sees it: type, command type, subsystem, channel and
// the first payload word (-1 without one).
using Command = std::array<std::int64_t, 5>;

using platform::testing::WaitFor;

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
    bool WantsXtfPings() const override { return true; }
    void WriteXtfPing(const nerivade::SonarDataHeader& h, std::span<const std::uint8_t>) override
    {
        xtfChannels.push_back(h.ChannelNumber);
    }
    int acquireMode = 0;
    std::vector<int> xtfChannels; // the channel of every ping handed to XTF
    int playbackEnded = 0;
    FileStatus status;
};

} // namespace subbottom::test
