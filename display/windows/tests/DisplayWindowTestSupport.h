#pragma once
// A display set-up for the display window tests: the display rig of the
// display processing tests, the application's shared fields, and a host that
// keeps the target messages it is given.

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/SonarMessageHeader.h"
#include "display/DisplayMessage.h"
#include "display/tests/DisplayTestSupport.h"
#include "display/windows/DisplayWindowHost.h"

namespace nerivade::test {

struct WindowHost : DisplayWindowHost {
    explicit WindowHost(int systemType) : rig(systemType) { app.SystemType = systemType; }
    ~WindowHost() override {
        for (SonarMessage* m : targets) SonarMessageFree(m);
    }
    ApplicationState& App() override { return app; }
    DisplayParameterStore& Store() override { return rig.store; }
    TargetNavigationOffsets NavigationOffsets() const override { return offsets; }
    std::string DataFileName() const override { return fileName; }
    void EnsureTargetLogger() override { ++loggerChecks; }
    int PostTarget(SonarMessage* message) override {
        if (forward) return DisplayWindowHost::PostTarget(message);
        targets.push_back(message);
        return 0;
    }
    void PeriodicUpdate() override { ++periodic; }
    void SonarUpdate() override { ++sonarUpdates; }
    void SendDepth(float) override { ++nmea; }

    DisplayRig rig;
    ApplicationState app;
    TargetNavigationOffsets offsets;
    std::string fileName;
    bool forward = false;  // hand targets to the program's target output link
    int loggerChecks = 0, periodic = 0, sonarUpdates = 0, nmea = 0;
    std::vector<SonarMessage*> targets;
};

// One display line of a side-scan key with the given display bytes.
inline DisplayMessage* SideLine(int key, std::uint32_t ping, const std::vector<std::uint8_t>& bytes) {
    auto* m = new DisplayMessage(static_cast<int>(bytes.size()));
    m->source = 0;
    m->header.PingNumber = ping;
    m->header.ChannelNumber = key;
    m->header.SetSampleCount(static_cast<std::uint32_t>(bytes.size()));
    m->header.SampleIntervalInNS = 40000;
    m->header.MillisecondsToday = ping * 100;
    m->displayBytes = bytes;
    m->rawDisplayBytes = bytes;
    return m;
}

// A ping over a seafloor: dark water column down to the altitude, a bright
// bottom return, speckled seabed fading with range, and now and then a target
// with its acoustic shadow.
inline std::vector<std::uint8_t> SeafloorPing(std::uint32_t ping, int samples, int bottom, std::mt19937& random) {
    std::vector<std::uint8_t> s(static_cast<std::size_t>(samples));
    std::normal_distribution<double> speckle(0.0, 1.0);
    const int wobble = static_cast<int>(6 * std::sin(ping / 25.0));
    const int b = bottom + wobble;
    const bool target = (ping / 40) % 3 == 1 && ping % 40 < 8;
    const int at = samples * (3 + static_cast<int>(ping / 120 % 4)) / 8;
    for (int i = 0; i < samples; ++i) {
        double v = 8 + 4 * std::abs(speckle(random));
        if (i >= b) {
            const double range = (i - b + 1.0) / samples;
            const double texture = 0.75 + 0.25 * std::sin(i / 37.0 + ping / 11.0) * std::sin(i / 11.0);
            v = (175.0 * std::exp(-2.2 * range) + 25) * texture * (0.6 + 0.4 * std::abs(speckle(random)));
            if (i < b + samples / 200 + 3) v = 240;
        }
        if (target && i >= at && i < at + samples / 120) v = 255;
        if (target && i >= at + samples / 120 && i < at + samples / 18) v *= 0.15;
        s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return s;
}

} // namespace nerivade::test
