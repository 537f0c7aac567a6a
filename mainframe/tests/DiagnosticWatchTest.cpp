/*
 * Tests the diagnostic watch on its bare state first and then inside a whole frame. The early
 * tests hand tables and status replies built by hand to a DiagnosticWatchState and compare the
 * states and actions that come out; time is an argument there, so they need no clock. The later
 * two drive a CMainFrame: one through its periodic update with a recorded ping, the other against
 * fixture sonars on loopback sockets. NetworkLinks and SonarIF are singletons that outlive a test,
 * so these two put links, settings and subsystems into a known state before making the frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "core/NetworkIO.h"
#include "core/NetworkLinks.h"
#include "core/SettingsSection.h"
#include "core/SonarIF.h"
#include "core/tests/FixtureSonar.h"
#include "core/tests/SocketLayer.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/tests/DisplayWindowTestSupport.h"
#include "core/windows/CColorStatusBar.h"
#include "mainframe/DiagnosticWatch.h"
#include "mainframe/tests/MainFrameTestSupport.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Application.h"
#include "platform/ui/StatusBar.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

// Copies the bytes of the float as they lie in memory, so the offset need not be aligned. There is
// no range check: at + 4 must not pass the end of the table.
void PutF32(AnalogTableBytes& t, std::size_t at, float v) { std::memcpy(t.data() + at, &v, sizeof v); }

// One named channel: valid -100..100, alarms below -10 and above 10,
// warnings below -5 and above 5; scale 1, offset 0.
void Channel(AnalogTableBytes& t, int c, std::uint8_t lowAction, std::uint8_t lowDelay)
{
    const std::size_t e = static_cast<std::size_t>(c) * kAnalogEntryBytes;
    std::memcpy(t.data() + e, "Leak", 5);
    // The action decides the state a low alarm ends in: the cases below use 1 for Warned, 2 for
    // Error and 3 for Critical. The delay in the next byte counts seconds.
    t[e + 148] = lowAction;
    t[e + 149] = lowDelay;
    t[e + 150] = 2;
    PutF32(t, e + 156, 1.0f);
    PutF32(t, e + 160, 0.0f);
    // The four limits run from low alarm over low and high warning to high alarm, 132 bytes apart:
    // 4 for the float and 128 that hold the limit text, of which BadTableEntries reads back 127
    // characters.
    PutF32(t, e + 164, -10.0f);
    PutF32(t, e + 296, -5.0f);
    PutF32(t, e + 428, 5.0f);
    PutF32(t, e + 560, 10.0f);
    PutF32(t, e + 692, -100.0f);
    PutF32(t, e + 696, 100.0f);
}

// A fresh watch for each case keeps states from carrying over. Result and state are judged apart:
// a warning at -10 or a reading of -101 gives result 1 with state Normal, while a delay still
// running gives 0 with state Waiting.
TEST(DiagnosticWatch, AnalogAlarmStates)
{
    struct Case {
        const char* what;
        std::uint8_t action, delay;
        std::int16_t value;
        std::int32_t state;
        std::uint8_t result;
    };
    const Case cases[] = {
        {"inside", 2, 0, 0, DiagnosticWatchState::Normal, 0},
        {"on the low alarm limit: inside it, below the warning", 2, 0, -10, DiagnosticWatchState::Normal, 1},
        {"error at once", 2, 0, -11, DiagnosticWatchState::Error, 1},
        {"warned", 1, 0, -11, DiagnosticWatchState::Warned, 1},
        {"waits for the delay", 2, 5, -11, DiagnosticWatchState::Waiting, 0},
        {"critical", 3, 0, -11, DiagnosticWatchState::Critical, 1},
        {"outside the valid range", 2, 0, -101, DiagnosticWatchState::Normal, 1},
    };
    for (const Case& c : cases) {
        AnalogTableBytes table{};
        Channel(table, 0, c.action, c.delay);
        DiagnosticWatchState watch;
        bool shutdown = false;
        // The 1 on the second channel matters when the case value is 0: a set of all zeros counts
        // as no analog data and would not be judged. That channel has no name in the zeroed table.
        EXPECT_EQ(watch.CheckAnalogAlarms(table, {c.value, 1, 0, 0, 0, 0, 0, 0}, 1000, shutdown), c.result) << c.what;
        EXPECT_EQ(watch.SensorAlarmState[0], c.state) << c.what;
        EXPECT_FALSE(shutdown) << c.what;
    }
}

TEST(DiagnosticWatch, DelayCountsSecondsAndOverrideHoldsUntilTheValueRecovers)
{
    AnalogTableBytes table{};
    Channel(table, 2, 2, 5);
    DiagnosticWatchState watch;
    bool shutdown = false;
    const AnalogRaw low{0, 0, -20, 0, 0, 0, 0, 0};
    // The first low reading starts the 5 s delay at time 0. The check at 4000 ms still falls
    // inside it, and the one at 8000 ms is the first after it.
    EXPECT_EQ(watch.CheckAnalogAlarms(table, low, 0, shutdown), 0);
    EXPECT_EQ(watch.CheckAnalogAlarms(table, low, 4000, shutdown), 0) << "4 s of a 5 s delay";
    EXPECT_EQ(watch.CheckAnalogAlarms(table, low, 8000, shutdown), 1);
    EXPECT_EQ(watch.SensorAlarmState[2], DiagnosticWatchState::Error);
    watch.Override();
    EXPECT_EQ(watch.SensorAlarmState[2], DiagnosticWatchState::Overridden);
    EXPECT_EQ(watch.CheckAnalogAlarms(table, low, 12000, shutdown), 0);
    // A reading of 1 is inside all limits and ends the override. A 0 would not do, because the
    // whole set would then read as no data.
    EXPECT_EQ(watch.CheckAnalogAlarms(table, {0, 0, 1, 0, 0, 0, 0, 0}, 16000, shutdown), 0);
    EXPECT_EQ(watch.SensorAlarmState[2], DiagnosticWatchState::Normal);
    // No analog data: nothing is judged and nothing changes.
    watch.SensorAlarmState[2] = DiagnosticWatchState::Error;
    EXPECT_EQ(watch.CheckAnalogAlarms(table, {}, 20000, shutdown), 0);
    EXPECT_EQ(watch.SensorAlarmState[2], DiagnosticWatchState::Error);
}

TEST(DiagnosticWatch, BadTableEntries)
{
    AnalogTableBytes table{};
    Channel(table, 0, 2, 0);
    PutF32(table, 156, NAN);  // scale
    std::memset(table.data() + kAnalogEntryBytes, 'A', kAnalogEntryBytes);  // a name with no end
    DiagnosticWatchState watch;
    bool shutdown = false;
    EXPECT_EQ(watch.CheckAnalogAlarms(table, {5, 5, 0, 0, 0, 0, 0, 0}, 0, shutdown), 1);
    EXPECT_EQ(watch.SensorAlarmState[0], DiagnosticWatchState::Normal);
    // The name field has 148 bytes, up to the action byte, so a name with no end is cut at 147
    // characters.
    EXPECT_EQ(AnalogChannelName(table, 1), std::string(147, 'A'));
    EXPECT_EQ(AnalogLimitText(table, 1, 3), std::string(127, 'A'));
    EXPECT_EQ(AnalogChannelName(table, 8), "");
}

TEST(DiagnosticWatch, OverflowChangesHighlightOnlyAfterTheFirstCount)
{
    DiagnosticWatchState watch;
    WatchInputs in;
    in.linkUp = true;
    // Puts the count into the first four bytes of the reply and runs the watch. Both are captured
    // by reference, so the watch can compare counts across calls and the hold set further down
    // takes effect.
    auto overflow = [&](std::int32_t n) {
        std::memcpy(in.reply.data(), &n, 4);
        return watch.Run(20, in);
    };
    const WatchActions first = overflow(5);
    EXPECT_FALSE(first.show);
    EXPECT_FALSE(first.overflowHighlight);
    EXPECT_TRUE(first.hide);
    const WatchActions second = overflow(9);
    EXPECT_TRUE(second.show);
    EXPECT_TRUE(second.overflowHighlight);
    EXPECT_TRUE(second.setHold);
    EXPECT_EQ(second.page, DiagnosticPageKind::Jorv);
    in.hold = true;
    const WatchActions held = overflow(9);
    EXPECT_FALSE(held.show);
    EXPECT_FALSE(held.hide) << "the hold keeps the page up until Done";
}

// Each case writes one field into a new reply for a new watch. The type decides what an offset
// means: 64 at offset 76 opens the depth warning on types 4 and 27, but brings up the page on 27
// alone.
TEST(DiagnosticWatch, StatusReplyJudgement)
{
    struct Case {
        const char* what;
        int type;
        int at;
        std::uint32_t value;
        bool show, openWarning;
    };
    const Case cases[] = {
        {"ambient 70.001 C", 4, 48, 70001, true, false},
        {"ambient 70 C", 4, 48, 70000, false, false},
        {"service flag 2", 4, 40, 1, true, false},
        {"time sync failed", 4, 41, 0x70, true, false},
        {"towfish above minimum depth", 4, 76, 64, false, true},
        {"bathymetric flag word", 27, 76, 64, true, true},
        {"bathymetric port 3 in error", 27, 69, 0x30, true, false},
        {"bathymetric port disabled", 27, 68, 0xC1, false, false},
    };
    for (const Case& c : cases) {
        DiagnosticWatchState watch;
        WatchInputs in;
        in.linkUp = true;
        // Low byte first: 70001 is 0x011171 and goes in as 0x71, 0x11, 0x01. With two bytes the
        // top one would be lost and 4465 left.
        in.reply[static_cast<std::size_t>(c.at)] = static_cast<std::uint8_t>(c.value & 0xFF);
        in.reply[static_cast<std::size_t>(c.at) + 1] = static_cast<std::uint8_t>((c.value >> 8) & 0xFF);
        in.reply[static_cast<std::size_t>(c.at) + 2] = static_cast<std::uint8_t>((c.value >> 16) & 0xFF);
        const WatchActions a = watch.Run(c.type, in);
        EXPECT_EQ(a.show, c.show) << c.what;
        EXPECT_EQ(a.openDepthWarning, c.openWarning) << c.what;
        in.depthWarningAcknowledged = true;
        EXPECT_FALSE(watch.Run(c.type, in).openDepthWarning) << c.what;
    }
    DiagnosticWatchState none;
    EXPECT_FALSE(none.Run(48, WatchInputs{}).ping) << "dual-frequency sub-bottom types run no watch";
    EXPECT_TRUE(none.Run(19, WatchInputs{}).ping);
}

// Points the settings file at a fresh one for the test's life.
class TempProfile {
public:
    TempProfile()
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("watch-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        saved_ = SettingsGetProfileFile();
        SettingsSetProfileFile((dir_ / "settings.ini").string());
    }
    ~TempProfile()
    {
        // The old name goes back first, so that the settings never point into a directory that is
        // already gone.
        SettingsSetProfileFile(saved_);
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path dir_;
    std::string saved_;
};

// A frame with its display window, so that the periodic update runs the
// status lines and the status cycle.
struct StatusFrame {
    // Members are made in declaration order, and window takes display by reference, so display
    // must stand before it. The type goes into the host before the frame is made from it. The
    // checks are EXPECT because a gtest ASSERT returns from the function, which a constructor does
    // not allow.
    explicit StatusFrame(int type) : display(type)
    {
        host.state.SystemType = type;
        MainFrameRegisterResources();
        frame = std::make_unique<CMainFrame>(host);
        EXPECT_TRUE(frame->LoadFrame(170));
        test::RegisterFakes(*frame);
        frame->SetDisplayWindow(&window);
        EXPECT_TRUE(window.Create(frame.get()));
        frame->MoveWindow({0, 0, 1800, 700});
        frame->ShowWindow(platform::ui::SW_SHOW);
        frame->SetPinger([this](const std::string& address) {
            pinged.push_back(address);
            return -10060;
        });
    }
    ~StatusFrame()
    {
        // The window is declared after the frame and is therefore destroyed before it. The frame
        // has to exit and drop its pointer while both still exist.
        frame->OnExitNoSave();
        frame->SetDisplayWindow(nullptr);
    }
    test::StoreHost host;
    test::WindowHost display;
    std::unique_ptr<CMainFrame> frame;
    CSubBottomWindow window{display};
    std::vector<std::string> pinged;
};

TEST(DiagnosticWatch, LinkDownBringsUpThePageAndStoresThePingWithinFourSeconds)
{
    TempProfile profile;
    NetworkLinks& links = NetworkLinks::Instance();
    links.SetSystemType(20);
    links.LoadSettings();
    NetworkSettings s = links.GetSettings();
    s.enableNetworkIO = 0;  // no sonar links: the command link stays down
    links.SetSettings(s);
    links.Start();
    const std::string sonarHost = s[NetworkSettings::SonarCommand].hostName;
    platform::clock::ScopedTestClock clock;
    for (int i = 0; i < 3; ++i)
        test::ChangeSettings(i, [](SubsystemSettings& s) { s.SonarOn = 0; });
    test::ChangeSettings(1, [](SubsystemSettings& s) { s.SonarOn = 1; });
    StatusFrame f(20);
    // A starting value the ping has to replace, so that finding -10060 later proves the result was
    // stored.
    NetworkLinks::Instance().SetTowfishReachable(1);
    f.frame->PeriodicUpdate();
    EXPECT_EQ(f.frame->StatusCycle(), 1);
    EXPECT_EQ(f.frame->MainStatusBar()->GetPaneText(4), "NET: OFF ") << "panes filled on the first call";
    EXPECT_EQ(f.host.general.SonarNetworkConnected, 0);
    EXPECT_EQ(f.frame->SecondStatusBar()->GetPaneText(0).rfind(" SSL: 0  SSH: 0   Lat:", 0), 0u);
    // Nineteen more updates make 20, with 3.8 s on the clock, and bring exactly one ping.
    for (int i = 1; i < 20; ++i) {
        clock.AdvanceMs(200);
        f.frame->PeriodicUpdate();
    }
    ASSERT_EQ(f.pinged.size(), 1u);
    EXPECT_EQ(f.pinged[0], sonarHost);
    NetworkStatus status;
    links.GetLinkState(status);
    EXPECT_EQ(status.towfishReachable, -10060);
    test::FakeDialog* page = test::Fake(*f.frame, "diagnosticInfoJorv");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsWindowVisible());

    // Switched off: the next watch pings again and hides the page.
    test::ChangeSettings(1, [](SubsystemSettings& s) { s.SonarOn = 0; });
    // The clock is not advanced here, so the second ping comes from the number of updates: 20 of
    // them make one cycle.
    for (int i = 0; i < 20; ++i)
        f.frame->PeriodicUpdate();
    EXPECT_EQ(f.pinged.size(), 2u);
    EXPECT_FALSE(page->IsWindowVisible());
    EXPECT_EQ(test::Fake(*f.frame, "diagnosticInfoJorv"), page) << "the page stays for the next time";
}

// Feeds the frame's analog inputs from block, which starts as zeros. The test writes the reading
// of channel 0 into its first two bytes.
class AnalogHost : public test::StoreHost {
public:
    std::array<std::uint8_t, 24> block{};
    bool AnalogInputs(std::array<std::uint8_t, 24>& out) override
    {
        out = block;
        return true;
    }
};

// Runs a critical alarm from end to end: the limits come from the fixture sonar as message 2042,
// the reading comes from the host, and the shutdown goes back to the sonar as message 1005.
TEST(DiagnosticWatch, CriticalSensorShutsTheSonarDownOnceAfterFiveMinutes)
{
    TempProfile profile;
    test::SocketLayer sockets;
    FixtureSonar commandSonar, dataSonar;
    {
        // The test clock jumps minutes ahead: the links must not take that
        // for a silent sonar.
        SettingsSection network;
        SettingsOpenSection(network, "Network");
        SettingsWriteInt(network, "AliveTimeout", 2000000000);
    }
    NetworkLinks& links = NetworkLinks::Instance();
    links.SetSystemType(17);
    links.LoadSettings();
    NetworkSettings s = links.GetSettings();
    s[NetworkSettings::SonarCommand].hostName = "127.0.0.1";
    s[NetworkSettings::SonarData].hostName = "127.0.0.1";
    s[NetworkSettings::SonarCommand].port = commandSonar.Port();
    s[NetworkSettings::SonarData].port = dataSonar.Port();
    s.enableNetworkIO = 1;
    s.enableTimeSync = 0;
    links.SetSettings(s);
    links.Start();
    // The links are the program's own and live on: they let go of the
    // test's sockets before those go, however the test ends.
    struct LinksOff {
        NetworkLinks& links;
        NetworkSettings settings;
        ~LinksOff()
        {
            settings.enableNetworkIO = 0;
            links.SetSettings(settings);
        }
    } linksOff{links, s};
    {
        SonarIF& sonar = SonarIF::Instance();
        sonar.SetNumSonars(1);
        test::ChangeSettings(0, [](SubsystemSettings& x) {
            x.SonarOn = 1;
            x.EnableControl = 1;
        });
        ASSERT_TRUE(platform::testing::WaitFor([&] {
            NetworkStatus status;
            links.GetLinkState(status);
            // An odd connectionCounter is taken as connected. The sonar is asked too, since the
            // two ends need not notice the connection at the same moment.
            return (status.command.connectionCounter & 1) != 0 && commandSonar.Connected();
        }));
        sonar.Update();  // the first send after connecting
        // The sonar has it once it has the query for the table: its answer
        // then goes on the connection the link reads. Start() above replaced
        // the links SetSettings made, and the sonar may still hold the first
        // connection (and drop what is queued for it) when the new one is up.
        ASSERT_TRUE(platform::testing::WaitFor([&] { return commandSonar.CountReceived(2042, 1) >= 1; }));
        AnalogTableBytes table{};
        Channel(table, 0, 3, 0);
        commandSonar.SendMessage(2042, 2, std::vector<std::uint8_t>(table.begin(), table.end()));
        // The L is the first letter of the channel name Leak. Once it shows, the table has reached
        // SonarIF and the watch can judge by it.
        ASSERT_TRUE(platform::testing::WaitFor([&] { return sonar.GetLastType2042Reply()[0] == 'L'; }));

        platform::clock::ScopedTestClock clock;
        AnalogHost host;
        host.state.SystemType = 17;
        MainFrameRegisterResources();
        CMainFrame frame(host);
        ASSERT_TRUE(frame.LoadFrame(170));
        test::RegisterFakes(frame);
        const std::int16_t low = -50;
        std::memcpy(host.block.data(), &low, 2);
        const int before = commandSonar.CountReceived(1005, 0);
        frame.DiagnosticWatch();
        EXPECT_EQ(frame.Watch().SensorAlarmState[0], DiagnosticWatchState::Critical);
        ASSERT_NE(test::Fake(frame, "diagnosticInfoLask"), nullptr);
        EXPECT_TRUE(test::Fake(frame, "diagnosticInfoLask")->IsWindowVisible());
        for (int i = 0; i < 75; ++i) {  // 300 s of checks, 4 s apart
            clock.AdvanceMs(4000);
            frame.DiagnosticWatch();
        }
        EXPECT_EQ(frame.Watch().SensorAlarmState[0], DiagnosticWatchState::Critical) << "300 s is not yet more";
        // Now 304 s have passed, which is more than 300, so the shutdown goes out and the state
        // returns to Normal.
        clock.AdvanceMs(4000);
        frame.DiagnosticWatch();
        EXPECT_EQ(frame.Watch().SensorAlarmState[0], DiagnosticWatchState::Normal);
        EXPECT_TRUE(platform::testing::WaitFor([&] { return commandSonar.CountReceived(1005, 0) == before + 1; }));
        // Still low: a new cycle starts, with no second message yet.
        clock.AdvanceMs(4000);
        frame.DiagnosticWatch();
        EXPECT_EQ(frame.Watch().SensorAlarmState[0], DiagnosticWatchState::Critical);
        // Waits 100 ms for a message that must not come, as an immediate check would miss one
        // still on its way.
        EXPECT_FALSE(platform::testing::WaitFor([&] { return commandSonar.CountReceived(1005, 0) > before + 1; },
                                                std::chrono::milliseconds(100)));
        EXPECT_EQ(commandSonar.CountReceived(1005, 0), before + 1);
        frame.OnExitNoSave();
    }
}

}  // namespace
}  // namespace nerivade
