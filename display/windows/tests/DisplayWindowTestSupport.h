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
    void SendDepth2(float) override { ++depth2; }
    void SendAltitude(double) override { ++altitudes; }
    void SendHeading(double) override { ++headings; }

    DisplayRig rig;
    ApplicationState app;
    TargetNavigationOffsets offsets;
    std::string fileName;
    bool forward = false;  // hand targets to the program's target output link
    int loggerChecks = 0, periodic = 0, sonarUpdates = 0, nmea = 0, depth2 = 0, altitudes = 0, headings = 0;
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

// Smooth noise in 0..1 over a grid of random values, interpolated.
inline double SeafloorNoise(double x, double y) {
    auto hash = [](long long ix, long long iy) {
        std::uint64_t h = static_cast<std::uint64_t>(ix) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(iy) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return static_cast<double>(h & 0xFFFF) / 65535.0;
    };
    const long long ix = static_cast<long long>(std::floor(x)), iy = static_cast<long long>(std::floor(y));
    const double fx = x - static_cast<double>(ix), fy = y - static_cast<double>(iy);
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = hash(ix, iy) + (hash(ix + 1, iy) - hash(ix, iy)) * sx;
    const double bottom = hash(ix, iy + 1) + (hash(ix + 1, iy + 1) - hash(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// A ping over a seafloor: dark water column down to the altitude, a bright
// bottom return, speckled seabed with patches and sand ripples fading with
// range, and now and then a target with its acoustic shadow.
inline std::vector<std::uint8_t> SeafloorPing(std::uint32_t ping, int samples, int bottom, std::mt19937& random) {
    std::vector<std::uint8_t> s(static_cast<std::size_t>(samples));
    std::normal_distribution<double> speckle(0.0, 1.0);
    const int b = bottom + static_cast<int>(10 * std::sin(ping / 60.0) + 4 * std::sin(ping / 13.0));
    const int cycle = static_cast<int>(ping % 150);
    const bool target = cycle >= 60 && cycle < 72;
    const int at = samples * (3 + static_cast<int>(ping / 150 % 4)) / 9;
    const double p = ping;
    for (int i = 0; i < samples; ++i) {
        double v = 6 + 3 * std::abs(speckle(random));
        if (i >= b) {
            const double range = (i - b + 1.0) / samples;
            const double patches = 0.55 + 0.6 * SeafloorNoise(i / 90.0, p / 45.0);
            const double ripples = 1.0 + 0.18 * std::sin(i / 7.0 + 3 * SeafloorNoise(i / 200.0, p / 20.0)) *
                                             SeafloorNoise(i / 300.0 + 7, p / 80.0);
            v = (150.0 * std::exp(-1.6 * range) + 30) * patches * ripples * (0.55 + 0.45 * std::abs(speckle(random)));
            if (i < b + 4) v = 245;
        }
        if (target) {
            const int length = samples / 90, shadow = samples / 14;
            if (i >= at && i < at + length) v = 250;
            if (i >= at + length && i < at + length + shadow) v *= 0.12;
        }
        s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return s;
}

} // namespace nerivade::test
