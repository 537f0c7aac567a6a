// Status processing: channel statistics of the sonar data, the alert check
// against the status warning settings, their settings file rules, and the
// beep thread of the audible alarm on the test clock.

#include "core/Alerter.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/StatusHost.h"
#include "core/StatusSettingsStore.h"
#include "core/tests/SonarTestSupport.h"
#include "platform/clock/Clock.h"
#include "platform/process/Beep.h"
#include "platform/testing/Wait.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

namespace nerivade::test {
namespace {

struct FakeStatusHost : StatusHost {
    bool playback = false;
    std::uint64_t freeBytes = 1ull << 40;
    int navigation = 2;
    bool PlaybackActive() const override { return playback; }
    std::uint64_t FreeDiskBytes() const override { return freeBytes; }
    int NavigationState() const override { return navigation; }
};

SonarMessage* Data(int subsystem, int channel, const SonarDataHeader& h, std::size_t payloadBytes = 240)
{
    std::vector<std::uint8_t> payload(std::max<std::size_t>(payloadBytes, 240));
    h.Write(payload);
    payload.resize(payloadBytes);
    return Reply(MessageTypeSonarData, subsystem, payload, channel, 0);
}

// A store and its processor over a facade with the default slots (subsystem
// 20 on channels from 2, 21 from 4), with the alarm recorded.
struct StatusRig {
    explicit StatusRig(const std::string& text = "", bool load = true) : settings(7, text), store(&settings.sonar)
    {
        settings.sonar.LoadSettings();
        if (load)
            store.LoadAlertSettings(); // disk and navigation checks on
        store.SetHost(&host);
        store.Processor().SetAlarmSink([this](bool on) { alarm = on ? 1 : 0; });
    }
    void Feed(SonarMessage* m)
    {
        store.Processor().OnMessage(m, 2, 0);
        SonarMessageFree(m);
    }
    // Asks for a check and feeds the message it runs on.
    int CheckWith(const SonarDataHeader& h, int subsystem = 20)
    {
        store.GetChannelStatus();
        Feed(Data(subsystem, 0, h));
        return store.Processor().GetAlertFlags();
    }
    void Configure(void (*edit)(AlertSettings&))
    {
        AlertSettings a = store.GetAlertSettings();
        edit(a);
        store.SetAlertSettings(a);
    }

    SonarRig settings;
    FakeStatusHost host;
    StatusSettingsStore store;
    int alarm = -1;
};

TEST(StatusProcessing, ChannelStatistics)
{
    StatusRig rig;
    SonarDataHeader h;
    h.SampleIntervalInNS = 40000;
    h.ADCMax = 1234;
    const std::uint32_t pings[] = {10, 11, 13};
    std::uint32_t ms = 1000;
    for (std::uint32_t ping : pings) {
        h.PingNumber = ping;
        h.MillisecondsToday = ms;
        ms += 100;
        rig.Feed(Data(21, 1, h)); // input channel 4 + 1
    }
    h.PingNumber = 1; // the first ping of a channel is no gap
    rig.Feed(Data(20, 0, h));
    rig.Feed(Data(99, 0, h)); // no such subsystem: no statistics

    ChannelStatus s = rig.store.GetChannelStatus();
    EXPECT_EQ(s.GapCount, 2);
    EXPECT_EQ(s.PingNumber[5], 13u);
    EXPECT_EQ(s.PingNumber[2], 1u);
    EXPECT_EQ(s.ADCMax[5], 1234);
    EXPECT_FLOAT_EQ(rig.store.GetChannelSampleRate(5), 25000.0f);
    EXPECT_EQ(rig.store.GetChannelSampleRate(64), rig.store.GetChannelSampleRate(0));
    EXPECT_FLOAT_EQ(s.PingInterval[5], 100.0f);

    // Close to the interval: smoothed by 1 %; farther: replaced.
    h.PingNumber = 14;
    h.MillisecondsToday = ms - 100 + 103;
    rig.Feed(Data(21, 1, h));
    EXPECT_FLOAT_EQ(rig.store.GetChannelStatus().PingInterval[5], 100.03f);
    h.PingNumber = 15;
    h.MillisecondsToday += 106;
    rig.Feed(Data(21, 1, h));
    EXPECT_FLOAT_EQ(rig.store.GetChannelStatus().PingInterval[5], 106.0f);

    // An interval of 0 names no rate.
    h.SampleIntervalInNS = 0;
    rig.Feed(Data(21, 1, h));
    EXPECT_EQ(rig.store.GetChannelSampleRate(5), 0.0f);
}

TEST(StatusProcessing, AlertCheck)
{
    struct Case {
        const char* name;
        void (*configure)(AlertSettings&);
        void (*header)(SonarDataHeader&);
        void (*host)(FakeStatusHost&);
        int flags;
        int alarm;
    } cases[] = {
        {"roll beyond the level", [](AlertSettings& a) { a.RollWarningEnable = 1; a.RollWarningLevel = 10; },
         [](SonarDataHeader& h) { h.Roll = -1911; }, nullptr, AlertRoll, 0}, // -10.5 degrees
        {"roll within the level", [](AlertSettings& a) { a.RollWarningEnable = 1; a.RollWarningLevel = 10; },
         [](SonarDataHeader& h) { h.Roll = 1820; }, nullptr, 0, 0},
        {"audible pitch", [](AlertSettings& a) { a.PitchWarningEnable = 1; a.PitchWarningLevel = 5; a.PitchWarningAudibleEnable = 1; },
         [](SonarDataHeader& h) { h.Pitch = 1000; }, nullptr, AlertPitch, 1},
        {"depth", [](AlertSettings& a) { a.DepthWarningEnable = 1; a.DepthWarningLevel = 50; },
         [](SonarDataHeader& h) { h.DepthmM = 50001; }, nullptr, AlertDepth, 0},
        {"depth at the level", [](AlertSettings& a) { a.DepthWarningEnable = 1; a.DepthWarningLevel = 50; },
         [](SonarDataHeader& h) { h.DepthmM = 50000; }, nullptr, 0, 0},
        {"temperature", [](AlertSettings& a) { a.TemperatureWarningEnable = 1; a.TemperatureWarningLevel = 20; a.TemperatureWarningAudibleEnable = 1; },
         [](SonarDataHeader& h) { h.Temperature10DegC = 201; }, nullptr, AlertTemperature, 1},
        {"disk at the minimum", [](AlertSettings& a) { a.MinDiskFree = 100; },
         nullptr, [](FakeStatusHost& h) { h.freeBytes = 100ull << 20; }, AlertDiskSpace, 0},
        {"disk above the minimum", [](AlertSettings& a) { a.MinDiskFree = 100; },
         nullptr, [](FakeStatusHost& h) { h.freeBytes = 101ull << 20; }, 0, 0},
        {"disk check off for a negative minimum", [](AlertSettings& a) { a.MinDiskFree = -1; },
         nullptr, [](FakeStatusHost& h) { h.freeBytes = 0; }, 0, 0},
        {"stale navigation", [](AlertSettings& a) { a.NavigationWarningAudibleEnable = 1; },
         nullptr, [](FakeStatusHost& h) { h.navigation = 1; }, AlertNavigation, 1},
        {"stale navigation during playback", nullptr, nullptr,
         [](FakeStatusHost& h) { h.navigation = 0; h.playback = true; }, 0, 0},
    };
    for (const Case& c : cases) {
        StatusRig rig;
        if (c.configure)
            rig.Configure(c.configure);
        if (c.host)
            c.host(rig.host);
        SonarDataHeader h;
        if (c.header)
            c.header(h);
        EXPECT_EQ(rig.CheckWith(h), c.flags) << c.name;
        EXPECT_EQ(rig.alarm, c.alarm) << c.name;
    }
}

TEST(StatusProcessing, ChecksRunOnlyWhenAskedAndOnSonarData)
{
    StatusRig rig;
    rig.Configure([](AlertSettings& a) { a.RollWarningEnable = 1; a.RollWarningLevel = 1; });
    SonarDataHeader h;
    h.Roll = 5000;
    rig.Feed(Data(20, 0, h)); // nobody asked
    EXPECT_EQ(rig.store.Processor().GetAlertFlags(), 0);
    EXPECT_EQ(rig.alarm, -1);

    rig.store.GetChannelStatus();
    rig.Feed(Reply(40, 20, std::vector<std::uint8_t>(240), 0, 0)); // not sonar data
    rig.Feed(Data(20, 0, h, 239));                                  // too short to read
    EXPECT_EQ(rig.store.Processor().GetAlertFlags(), 0);
    rig.Feed(Data(77, 0, h)); // unknown subsystem: no statistics, but the check
    EXPECT_EQ(rig.store.Processor().GetAlertFlags(), AlertRoll);

    // The main frame's altitude alarm sounds through the check.
    rig.store.SetExternalAlarm(1);
    h.Roll = 0;
    EXPECT_EQ(rig.CheckWith(h), 0);
    EXPECT_EQ(rig.alarm, 1);

    // New settings clear the flags at once.
    h.Roll = 5000;
    EXPECT_EQ(rig.CheckWith(h), AlertRoll);
    rig.Configure([](AlertSettings& a) { a.RollWarningLevel = 90; });
    rig.Feed(Data(20, 0, h));
    EXPECT_EQ(rig.store.Processor().GetAlertFlags(), 0);
}

TEST(StatusProcessing, SettingsFile)
{
    StatusRig rig("[Status]\nTemperatureWarningEnable=1\nTemperatureWarningLevel=5\nrollwarninglevel=7.5\n", false);
    rig.store.SaveAlertSettings(); // never loaded: nothing written
    EXPECT_EQ(rig.settings.Text().find("MinDiskFree"), std::string::npos);

    rig.store.LoadAlertSettings();
    AlertSettings a = rig.store.GetAlertSettings();
    EXPECT_EQ(a.TemperatureWarningEnable, 0);
    EXPECT_EQ(a.TemperatureWarningLevel, 5.0f);
    EXPECT_EQ(a.RollWarningLevel, 7.5f);
    EXPECT_EQ(a.AltitudeWarningLevel, 10.0f);
    EXPECT_EQ(a.MinDiskFree, 100);
    EXPECT_EQ(a.DiskWarningEnable, 1);
    EXPECT_EQ(a.NavigationWarningEnable, 1);
    EXPECT_EQ(a.ChangeCounter, 1);

    // The stored temperature switch does not warn until it is set again.
    SonarDataHeader h;
    h.Temperature10DegC = 300;
    EXPECT_EQ(rig.CheckWith(h) & AlertTemperature, 0);
    a.TemperatureWarningEnable = 1;
    a.PitchWarningAudibleEnable = 1;
    rig.store.SetAlertSettings(a);
    EXPECT_EQ(rig.store.GetAlertSettings().ChangeCounter, 2);
    EXPECT_EQ(rig.CheckWith(h) & AlertTemperature, AlertTemperature);

    rig.store.SaveAlertSettings();
    const std::string text = rig.settings.Text();
    EXPECT_NE(text.find("pitchWarningAudibleEnable=1"), std::string::npos);
    EXPECT_NE(text.find("TemperatureWarningEnable=1"), std::string::npos);
    EXPECT_NE(text.find("MinDiskFree=100"), std::string::npos);
    EXPECT_EQ(text.find("DiskWarningEnable"), std::string::npos);
}

TEST(StatusProcessing, StartRegistersOnTheDataHub)
{
    StatusRig rig("", false);
    MessageProcessor hub;
    hub.Start(16);
    rig.store.SetDataHub(&hub);
    rig.store.GetChannelStatus(); // the first request starts the store
    SonarDataHeader h;
    h.PingNumber = 1;
    SonarMessage* m = Data(20, 1, h);
    ASSERT_EQ(hub.Post(m, 2, 0), 0);
    EXPECT_TRUE(platform::testing::WaitFor([&] { return rig.store.GetChannelStatus().PingNumber[3] == 1; }));
    rig.store.SetDataHub(nullptr);
    hub.Stop();
}

// The store moved from hub to hub while both deliver sonar data: each hub's
// thread reads the store's settings inside its dispatch, under its observer
// lock, while the store adds and removes its processor. No order of the two
// may leave either waiting for the other.
TEST(StatusProcessing, DataHubChangesWhileHubsDeliver)
{
    StatusRig rig;
    rig.store.Start();
    MessageProcessor a, b;
    a.Start(64);
    b.Start(64);
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        SonarDataHeader h;
        while (!stop.load()) {
            for (MessageProcessor* hub : {&a, &b}) {
                ++h.PingNumber;
                SonarMessage* m = Data(20, 0, h);
                if (hub->Post(m, 2, 0) != 0)
                    SonarMessageFree(m);
            }
            std::this_thread::yield();
        }
    });
    std::atomic<bool> done{false};
    std::thread mover([&] {
        MessageProcessor* order[] = {&a, &b, nullptr, &b, &a};
        for (int i = 0; i < 20000; ++i)
            rig.store.SetDataHub(order[i % 5]);
        rig.store.SetDataHub(nullptr);
        done = true;
    });
    // A deadlock cannot be undone: report it and end the test program.
    if (!platform::testing::WaitFor([&] { return done.load(); }, std::chrono::seconds(60), std::chrono::milliseconds(50))) {
        std::fprintf(stderr, "The store and a data hub wait for each other\n");
        std::_Exit(1);
    }
    mover.join();
    // Left on one hub, the processor still takes its data.
    rig.store.SetDataHub(&a);
    EXPECT_TRUE(platform::testing::WaitFor([&] { return rig.store.GetChannelStatus().PingNumber[2] > 0; }));
    rig.store.SetDataHub(nullptr);
    stop = true;
    feeder.join();
    a.Stop();
    b.Stop();
}

// The beep thread on the test clock: tones in pairs while the alarm is on,
// silence while it is off, however far the clock moves.
TEST(StatusProcessing, AlerterBeepsInPairsWhileTheAlarmIsOn)
{
    platform::clock::ScopedTestClock clock;
    std::mutex lock;
    std::vector<std::pair<int, int>> tones;
    auto previous = platform::process::SetBeepHandler([&](int hz, int ms) {
        {
            std::lock_guard<std::mutex> hold(lock);
            tones.emplace_back(hz, ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a tone takes a while
    });
    auto count = [&] {
        std::lock_guard<std::mutex> hold(lock);
        return tones.size();
    };
    using platform::testing::WaitFor;
    {
        Alerter alerter;
        clock.AdvanceMs(5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(count(), 0u);

        alerter.SetAlarm(true);
        EXPECT_TRUE(WaitFor([&] { return count() >= 4; }));
        alerter.SetAlarm(false);
        // At most the pair in progress finishes.
        const std::size_t atOff = count();
        EXPECT_TRUE(WaitFor([&] { return count() % 2 == 0; }));
        for (int i = 0; i < 10; ++i) {
            clock.AdvanceMs(500);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_LE(count(), atOff + 2);
    }
    std::lock_guard<std::mutex> hold(lock);
    for (std::size_t i = 0; i < tones.size(); ++i)
        EXPECT_EQ(tones[i], (std::pair<int, int>{i % 2 ? 1000 : 253, 400})) << i;
    platform::process::SetBeepHandler(previous);

    // The program's alerter keeps the alarm state across create and delete.
    Alerter::Create();
    Alerter::SetCurrentAlarm(false);
    EXPECT_FALSE(Alerter::CurrentAlarm());
    Alerter::Delete();
}

} // namespace
} // namespace nerivade::test
