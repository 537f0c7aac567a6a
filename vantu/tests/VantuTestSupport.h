#pragma once
// A settings file of the test's own as the application profile, and an
// observer that keeps a copy of every message a hub hands it.

#include "core/MessageObserver.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "core/tests/TempSettingsProfile.h"
#include "platform/profile/Profile.h"
#include "platform/testing/Wait.h"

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

class TempProfile : public nerivade::test::TempSettingsProfile {
public:
    TempProfile()
        : TempSettingsProfile("vantu-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                              + ::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
    }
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

using platform::testing::WaitFor;

} // namespace vantu::test
