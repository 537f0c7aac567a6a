/*
 * Answers the navigation code from values a test can change at any moment, and counts the calls
 * that come back. Simple values are public atomics, set and read directly; the installation is a
 * larger struct, so it is copied in and out under a mutex. Posts go on to a hub only if one was
 * given.
 */
#pragma once
// A navigation host for tests: a real data hub, live subsystems, installation
// values set by the test, and records of what the navigation code asked for.

#include "core/MessageProcessor.h"
#include "core/SonarMessageHeader.h"
#include "navigation/NavigationHost.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace navtest {

class TestHost : public nerivade::NavigationHost {
public:
    explicit TestHost(nerivade::MessageProcessor* hub = nullptr) : hub_(hub) {}

    int SystemType() const override { return systemType.load(); }
    // Index 1, for example, gives subsystem 20 with channel offset 2. An index outside 0 to 2
    // returns false and leaves both outputs untouched.
    bool GetSubsystem(int index, int& subSystem, int& channelOffset) const override {
        static constexpr int kSubsystems[3] = {0, 20, 21};
        if (index < 0 || index > 2) return false;
        subSystem = kSubsystems[index];
        channelOffset = index * 2;
        return true;
    }
    nerivade::NavigationInstallation Installation() const override {
        std::lock_guard lock(mutex_);
        return installation;
    }
    void SetInstallation(const nerivade::NavigationInstallation& i) {
        std::lock_guard lock(mutex_);
        installation = i;
    }
    // Changes the mark alone and counts it, whereas SetInstallation replaces every value and
    // counts nothing.
    void SetMarkNumber(std::int32_t mark) override {
        std::lock_guard lock(mutex_);
        installation.markNumber = mark;
        ++markChanges;
    }
    float CableOut() const override { return cableOut.load(); }
    void SetCableOut(float metres) override { cableOut.store(metres); }
    void SetCableSpeed(float speed) override { cableSpeed.store(speed); }
    void MarkChanged() override { ++markChanges; }
    nerivade::CableCounterConfiguration CableCounterSettings() const override {
        return {cablePort.load(), cableBaud.load(), cableParser.load()};
    }
    int PallantPort() const override { return pallantPort.load(); }
    // Reading clears the count, so several pending marks yield true once.
    bool TakeEventMark() override { return eventMarks.exchange(0) > 0; }
    bool PlaybackActive() const override { return playback.load(); }
    void CheckGpsTime(bool fromLocalSerial, const nerivade::NavigationRecord&,
                      std::span<const std::uint8_t>) override {
        // Keeps both kinds in one number: two local checks and one other give 1002.
        gpsTimeChecks.fetch_add(fromLocalSerial ? 1 : 1000);
    }
    bool PostToDataHub(nerivade::SonarMessage* message, int source) override {
        // Counted before the refusal test, so refused posts are included.
        posted.fetch_add(1);
        if (!hub_ || refusePosts.load()) return false;
        return hub_->Post(message, source, 0) == 0;
    }

    std::atomic<int> systemType {4};
    std::atomic<float> cableOut {0}, cableSpeed {0};
    std::atomic<int> markChanges {0}, eventMarks {0}, gpsTimeChecks {0}, posted {0};
    std::atomic<bool> playback {false}, refusePosts {false};
    std::atomic<int> cablePort {0}, cableBaud {9600}, cableParser {0}, pallantPort {0};

private:
    // Not owned: the hub must outlive its use here, and may be null.
    nerivade::MessageProcessor* hub_;
    mutable std::mutex mutex_;
    nerivade::NavigationInstallation installation;
};

}  // namespace navtest
