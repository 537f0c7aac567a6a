// Vantu's navigation: the port over a pseudo-terminal, the workers posting
// lines to a data hub, the merge stamping hand-built pings on the test clock,
// and sentences over a pty reaching the pings of a sonar on loopback.
#include "VantuTestSupport.h"

#include "core/LittleEndian.h"
#include "core/tests/FixtureSonar.h"
#include "core/tests/SocketLayer.h"
#include "navigation/tests/SentenceTestSupport.h"
#include "platform/clock/Clock.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/ParallelPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "recording/clock/ClockKeeping.h"
#include "core/acquisition/LinkStatistics.h"
#include "core/acquisition/MessageLog.h"
#include "core/acquisition/MessageProcessor.h"
#include "vantu/NavigationInput.h"
#include "core/acquisition/NetworkIO.h"
#include "vantu/SegyDataProcessor.h"

#include <cmath>

namespace vantu::test {
namespace {

using navtest::WithChecksum;
using nerivade::LeReadI16;
using nerivade::LeReadI32;
using nerivade::SonarMessage;
using nerivade::SonarMessageHeader;
namespace ps = platform::serial;

// Maps a COM number to a pty for the test's lifetime.
struct MappedPort {
    MappedPort(int n, const serialtest::PtyPair& pty) : number(n) { ps::SetComPortDevice(n, pty.SlavePath()); }
    ~MappedPort() { ps::SetComPortDevice(number, ""); }
    int number;
};

// The parallel port's registers, which the machine lacks: every write kept.
struct RegisterLog : ps::PortRegisters {
    struct Shared {
        std::mutex lock;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    };
    explicit RegisterLog(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
    std::uint8_t In(std::uint16_t) override { return 0; }
    void Out(std::uint16_t address, std::uint8_t value) override
    {
        std::lock_guard l(shared->lock);
        shared->writes.emplace_back(address, value);
    }
    std::shared_ptr<Shared> shared;
};

// A line within `attempts` reads of the port's 100 ms each: by default about
// the tests' event bound, a few for a look that nothing comes.
bool ReadLineWithin(nerivade::NavigationPort& port, std::string& line, int attempts = 300)
{
    for (int i = 0; i < attempts; ++i)
        if (port.ReadLine(line))
            return true;
    return false;
}

TEST(VantuNavigationPort, RatesLinesAndOverflowsOverAPty)
{
    serialtest::PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    MappedPort map(201, pty);
    nerivade::NavigationPort port(VantuNavigationPortVariant());
    port.SetBaud(14400);
    port.SetPort(201);
    EXPECT_TRUE(port.IsOpen()) << "ports up to 255";
    EXPECT_EQ(port.Baud(), 2400) << "an unlisted rate becomes 2400 and stays so";

    std::string line;
    pty.Write("\r\nA\r\n");
    EXPECT_FALSE(ReadLineWithin(port, line, 5));
    pty.Write(std::string(1500, 'x') + "\r\n");
    ASSERT_TRUE(ReadLineWithin(port, line));
    EXPECT_EQ(line.size(), 999u);
    EXPECT_EQ(line.substr(0, 998), std::string(998, 'x'));
    EXPECT_EQ(line.back(), '\n');
    EXPECT_FALSE(ReadLineWithin(port, line, 3)) << "the LF of the pair gives nothing";

    // A burst that fills a whole read is dropped with the line it was in.
    pty.Write(std::string(3000, 'y'));
    for (int i = 0; i < 50 && port.Overflows() == 0; ++i)
        port.ReadLine(line);
    EXPECT_EQ(port.Overflows(), 1);
    EXPECT_GE(port.BytesRead(), 2048);

    nerivade::NavigationPort reader(NavigationComReaderVariant());
    reader.SetBaud(14400);
    reader.SetPort(201);
    EXPECT_FALSE(reader.IsOpen()) << "the sub-bottom reader takes ports 1 to 99";
    reader.SetBaud(300);
    EXPECT_EQ(reader.Baud(), 4800);
}

class NavigationHubTest : public ::testing::Test {
protected:
    NavigationHubTest()
    {
        hub.Start(200);
        NavigationInput::Services s;
        s.hub = &hub;
        s.playbackActive = [this] { return playback.load(); };
        s.merge.general = [] { return GeneralSettingsFields{}; };
        input = std::make_unique<NavigationInput>(s);
    }
    ~NavigationHubTest() override
    {
        input.reset();
        hub.Stop();
    }
    std::vector<Seen> Lines()
    {
        std::vector<Seen> out;
        for (const Seen& s : seen.All())
            if (s.source == 4)
                out.push_back(s);
        return out;
    }

    TempProfile profile;
    MessageProcessor hub;
    Recorder seen;
    std::atomic<bool> playback{false};
    std::unique_ptr<NavigationInput> input;
};

TEST_F(NavigationHubTest, LinesArriveOnTheDataHubAndFollowTheSettings)
{
    serialtest::PtyPair first;
    serialtest::PtyPair second;
    ASSERT_TRUE(first.Valid() && second.Valid());
    MappedPort a(202, first);
    MappedPort b(203, second);
    auto registers = std::make_shared<RegisterLog::Shared>();
    ps::InstallPortRegisterFactory([registers](std::uint16_t) { return std::make_unique<RegisterLog>(registers); });
    NavigationSettings s = input->GetSettings();
    s.Ports[1] = {9600, 202, 1};
    s.TSScopeOutEnable = 1;
    s.TSScopeOutPort = 0x378;
    input->SetSettings(s);
    EXPECT_EQ(input->GetSettings().ChangeCount, s.ChangeCount + 1);
    input->Start();
    hub.AddObserver(&seen);
    ASSERT_TRUE(WaitFor([&] { return input->Worker(1)->IsOpen(); }));

    const std::string gll = WithChecksum("GPGLL,4916.45,N,12311.12,W,225444,A");
    first.Write(gll);
    ASSERT_TRUE(WaitFor([&] { return Lines().size() == 1; }));
    {
        // The scope pulse: the control register cleared once, then 0x0F, 0xF0 per line.
        std::lock_guard l(registers->lock);
        const std::vector<std::pair<std::uint16_t, std::uint8_t>> pulse{{0x37A, 0}, {0x378, 0x0F}, {0x378, 0xF0}};
        EXPECT_EQ(registers->writes, pulse);
    }
    Bytes m = Lines()[0].bytes;
    SonarMessageHeader h;
    h.Read(m);
    EXPECT_EQ(h.messageType, 2002);
    EXPECT_EQ(h.commandType, 2);
    EXPECT_EQ(h.subsystem, 100);
    EXPECT_EQ(h.channel, 1) << "the port index";
    const std::string text = gll.substr(0, gll.size() - 2) + "\n";
    EXPECT_EQ(h.payloadBytes, 12 + text.size() + 1);
    EXPECT_EQ(std::string(m.begin() + 28, m.end() - 1), text);
    EXPECT_EQ(m.back(), 0);
    EXPECT_TRUE(WaitFor([&] { return input->GetStatus() == 2; }));
    EXPECT_EQ(input->FormatPortStatus().rfind("[Bytes=", 0), 0u);
    {
        platform::process::MessageBoxRecorder boxes;
        input->GetNavData();
        ASSERT_EQ(boxes.Boxes().size(), 1u) << "read without the lock";
        EXPECT_EQ(boxes.Boxes()[0].text, "Nav Data Lock Error");
    }
    input->Lock();
    EXPECT_EQ(input->GetNavData().latitudeDegrees, 49);
    EXPECT_EQ(input->GetNavData().longitudeHemisphere, 'W');
    input->Unlock();
    ASSERT_TRUE(input->RecentSentence(0).has_value());

    // A new COM number reopens the port.
    s = input->GetSettings();
    s.Ports[1].Port = 203;
    input->SetSettings(s);
    // One sentence every 100 ms until the reopened port reads one: written at
    // every poll they would flood the line, and the reader drops a full block.
    int polls = 0;
    ASSERT_TRUE(WaitFor([&] {
        if (polls++ % 100 == 0)
            second.Write(WithChecksum("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
        return Lines().size() >= 2;
    }));

    // During playback the port is closed and reports so.
    playback = true;
    ASSERT_TRUE(WaitFor([&] { return !input->Worker(1)->IsOpen(); }));
    EXPECT_EQ(input->FormatPortStatus(), "[Playback Mode] ");
    playback = false;
    ASSERT_TRUE(WaitFor([&] { return input->Worker(1)->IsOpen(); }));
    hub.RemoveObserver(&seen);
    input->Stop();
    ps::InstallPortRegisterFactory({});
}

// A disabled port has nothing to read until the settings change: its worker
// reads as soon as they enable it, whether a page sets them or a settings file
// is loaded, and the stop ends a worker still waiting.
TEST_F(NavigationHubTest, AWorkerOfADisabledPortReadsOnceTheSettingsEnableIt)
{
    serialtest::PtyPair first;
    serialtest::PtyPair second;
    ASSERT_TRUE(first.Valid() && second.Valid());
    MappedPort a(204, first);
    MappedPort b(205, second);
    profile.Write("[Nav0]\nPort=204\nEnable=0\n[Nav1]\nPort=205\nEnable=0\n[Nav2]\nEnable=0\n");
    input->LoadSettings();
    input->Start();
    hub.AddObserver(&seen);

    // A page enables port 0.
    NavigationSettings s = input->GetSettings();
    s.Ports[0].Enable = 1;
    input->SetSettings(s);
    ASSERT_TRUE(WaitFor([&] { return input->Worker(0)->IsOpen(); }));
    first.Write(WithChecksum("GPHDT,1.0,T"));
    ASSERT_TRUE(WaitFor([&] { return Lines().size() == 1; }));

    // A settings file enables port 1 as well.
    profile.Write("[Nav0]\nPort=204\nEnable=1\n[Nav1]\nPort=205\nEnable=1\n[Nav2]\nEnable=0\n");
    input->LoadSettings();
    ASSERT_TRUE(WaitFor([&] { return input->Worker(1)->IsOpen(); }));
    second.Write(WithChecksum("GPHDT,2.0,T"));
    ASSERT_TRUE(WaitFor([&] { return Lines().size() == 2; }));
    SonarMessageHeader h;
    h.Read(Lines()[1].bytes);
    EXPECT_EQ(h.channel, 1) << "the port index";

    // Port 2 is still waiting for its settings: the stop ends it too.
    hub.RemoveObserver(&seen);
    input->Stop();
    EXPECT_FALSE(input->Worker(2)->IsOpen());
}

TEST_F(NavigationHubTest, SentencesOverAPtyReachThePingsOfASonarOnLoopback)
{
    nerivade::test::SocketLayer sockets;
    nerivade::FixtureSonar sonar;
    serialtest::PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    MappedPort map(204, pty);
    NavigationSettings s;
    s.Ports[0] = {4800, 204, 1};
    s.LatLonSource = NavigationSettings::PositionGLL;
    input->SetSettings(s);
    input->Start();
    hub.AddObserver(&seen);
    // The link hands every message it receives to the message log.
    MessageLog& log = MessageLog::Instance();
    const LogSettings before = log.GetLogSettings();
    LogSettings dataLines = before;
    dataLines.Flags = LogSettings::LogDataMessages | 0x20;
    log.SetLogSettings(dataLines);
    const int linesBefore = log.GetLineCount();
    {
        LinkEndpoint endpoint;
        endpoint.HostName = "127.0.0.1";
        endpoint.Port = sonar.Port();
        endpoint.XmitSize = endpoint.RecvSize = 100000;
        endpoint.QueueSize = 16;
        vantu::NetworkIO link(1, false, endpoint, &hub, 2);
        ASSERT_EQ(link.Open(&hub), 1);
        ASSERT_TRUE(WaitFor([&] { return sonar.Connected(); }));
        ASSERT_TRUE(WaitFor([&] { return input->Worker(0)->IsOpen(); }));
        pty.Write(WithChecksum("GPGLL,3330.00,S,07015.50,W,120000,A"));
        ASSERT_TRUE(WaitFor([&] { return input->GetStatus() == 2; }));
        sonar.StreamData(5, 1000);
        ASSERT_TRUE(WaitFor([&] { return seen.Count(80, 2) >= 5; }));
        for (const Seen& ping : seen.All()) {
            if (ping.source != 2 || ping.bytes.size() < 16 + 240 || (ping.bytes[4] | ping.bytes[5] << 8) != 80)
                continue;
            const std::span<const std::uint8_t> p(ping.bytes.data() + 16, 240);
            EXPECT_EQ(LeReadI32(p, 84), -(33 * 60 + 30) * 10000);
            EXPECT_EQ(LeReadI32(p, 80), -(70 * 60 + 15) * 10000 - 5000);
            EXPECT_EQ(LeReadI16(p, 88), 2);
        }
        hub.RemoveObserver(&seen);
    }
    log.SetLogSettings(before);
    bool logged = false;
    for (int n = linesBefore + 1; n <= log.GetLineCount(); ++n)
        logged = logged || log.GetLine(n).value_or("").find("SONRDAT : Cmd 80 Dir 0") != std::string::npos;
    EXPECT_TRUE(logged);
}

// --- The merge on hand-built messages -------------------------------------

SonarMessage* Ping(int channel = 0, std::uint32_t interval = 40000)
{
    navtest::Payload p(240 + 20);
    p.U32(116, interval);
    return nerivade::SonarMessageCreate(SonarMessageHeader::Make(80, 0, 20, static_cast<std::uint8_t>(channel), 0),
                                        p.Bytes());
}

SonarMessage* Sensor(std::uint16_t type, navtest::Payload body)
{
    std::vector<std::uint8_t> payload(12, 0);
    payload.insert(payload.end(), body.Bytes().begin(), body.Bytes().end());
    return nerivade::SonarMessageCreate(SonarMessageHeader::Make(type, 0, 20, 0, 0), payload);
}

// A navigation line stamped with the given time.
SonarMessage* Line(const std::string& sentence, nerivade::TimeValue stamp = nerivade::ClockNow())
{
    SonarMessage* m = NavigationPortWorker::BuildLineMessage(sentence.substr(0, sentence.size() - 2) + "\n", 0);
    std::span<std::uint8_t> p = nerivade::SonarMessagePayload(m);
    nerivade::LeWriteI32(p, 0, stamp.seconds);
    nerivade::LeWriteI32(p, 4, stamp.milliseconds);
    return m;
}

class MergeTest : public ::testing::Test {
protected:
    MergeTest()
    {
        nerivade::ClockResynchronise();
        SegyDataProcessor::Options o;
        o.general = [this] { return general; };
        o.clockSetAllowed = [this] { return allowed; };
        o.channelBase = [](int subsystem) { return subsystem == 20 ? std::optional<int>(0) : std::nullopt; };
        merge = std::make_unique<SegyDataProcessor>([this] { return settings; }, o);
    }
    // No clock state (a held reference above all) crosses into the next test.
    ~MergeTest() override { nerivade::ClockResetForTest(); }
    // The data header of a ping after the merge.
    std::vector<std::uint8_t> Merged(SonarMessage* m, int source = 2)
    {
        merge->ProcessMessage(m, source, 0);
        const auto p = nerivade::SonarMessagePayload(m);
        std::vector<std::uint8_t> header(p.begin(), p.begin() + 240);
        nerivade::SonarMessageFree(m);
        return header;
    }
    void Take(SonarMessage* m, int source = 4)
    {
        merge->ProcessMessage(m, source, 0);
        nerivade::SonarMessageFree(m);
    }

    platform::clock::ScopedTestClock clock; // 2020-09-13 12:26:40 UTC
    GeneralSettingsFields general;
    NavigationSettings settings;
    bool allowed = true;
    std::unique_ptr<SegyDataProcessor> merge;
};

TEST_F(MergeTest, AMarkIsStampedOncePerChannel)
{
    EXPECT_EQ(LeReadI16(Merged(Ping(0)), 184), 0);
    general.MarkNumber = 3; // the first mark after a start at 0
    EXPECT_EQ(LeReadI16(Merged(Ping(0)), 184), 3) << "a change after the start";
    EXPECT_EQ(LeReadI16(Merged(Ping(0)), 184), 0);
    EXPECT_EQ(LeReadI16(Merged(Ping(1)), 184), 3);
    EXPECT_EQ(LeReadI16(Merged(Ping(1)), 184), 0);

    SegyDataProcessor::Options o;
    o.general = [] {
        GeneralSettingsFields g;
        g.MarkNumber = 5;
        return g;
    };
    SegyDataProcessor fresh([] { return NavigationSettings{}; }, o);
    SonarMessage* m = Ping(2);
    fresh.ProcessMessage(m, 2, 0);
    EXPECT_EQ(LeReadI16(nerivade::SonarMessagePayload(m), 184), 0) << "a mark present at start is not stamped";
    nerivade::SonarMessageFree(m);
}

TEST_F(MergeTest, AttitudeCountsForFiveSecondsWithTheBiasWrapped)
{
    general.PitchBias = -10;
    general.RollBias = 10;
    general.WaterSoundSpeed = 1500;
    Take(Sensor(2020, navtest::Payload(32).I16(12, 32767).I16(14, -32767).I16(20, 300).U16(22, 4500)), 2);
    clock.AdvanceMs(4999);
    const auto h = Merged(Ping());
    EXPECT_EQ(LeReadI16(h, 174), static_cast<std::int16_t>(std::trunc(-170.0 * 32767 / 180))) << "190 wraps to -170";
    EXPECT_EQ(LeReadI16(h, 176), static_cast<std::int16_t>(std::trunc(170.0 * 32767 / 180)));
    EXPECT_EQ(LeReadI16(h, 172), 4500);
    EXPECT_EQ(nerivade::LeRead16(h, 30) & 0x20, 0x20);
    // 0.3 m / 750 m/s / 40 µs: 10 samples.
    EXPECT_EQ(LeReadI16(h, 180), static_cast<std::int16_t>(std::trunc(0.3 / 750 / 40e-6)));
    clock.AdvanceMs(1);
    const auto old = Merged(Ping());
    EXPECT_EQ(LeReadI16(old, 174), 0) << "older than 5 s: as the sonar sent it";
    EXPECT_EQ(nerivade::LeRead16(old, 30), 0);

    // Blocks shorter than the fields read are not taken.
    Take(Sensor(2020, navtest::Payload(20).I16(12, 1000)), 2);
    EXPECT_EQ(LeReadI16(Merged(Ping()), 174), 0);
}

TEST_F(MergeTest, DatesSignsHeadingAndAntennaOffset)
{
    settings.TimeSource = NavigationSettings::TimeZDA;
    settings.LatLonSource = NavigationSettings::PositionGLL;
    struct Case {
        const char* date;
        int dayOfYear;
    } cases[] = {{"01,03,2024", 61}, {"01,03,2023", 60}, {"29,02,2024", 60}, {"31,12,2024", 366}};
    for (const Case& c : cases) {
        Take(Line(WithChecksum(std::string("GPZDA,101500.00,") + c.date + ",00,00")));
        EXPECT_EQ(LeReadI16(Merged(Ping()), 196), c.dayOfYear) << c.date;
    }
    Take(Line(WithChecksum("GPGLL,3330.00,S,07015.50,W,101500,A")));
    Take(Line(WithChecksum("GPVTG,123.5,T,034.4,M,005.5,N,010.2,K")));
    auto h = Merged(Ping());
    EXPECT_EQ(LeReadI32(h, 84), -20100000);
    EXPECT_EQ(LeReadI32(h, 80), -42155000);
    EXPECT_EQ(LeReadI32(h, 76), -(33 * 3600 + 30 * 60));
    EXPECT_EQ(LeReadI32(h, 72), -(70 * 3600 + 15 * 60 + 30));
    EXPECT_EQ(nerivade::LeRead16(h, 172), 12350) << "100 x degrees";
    EXPECT_EQ(LeReadI16(h, 192), 34);
    EXPECT_EQ(LeReadI16(h, 194), 55);
    EXPECT_EQ(LeReadI16(h, 186), 10);
    EXPECT_EQ(LeReadI16(h, 188), 15);

    // 10 m aft on a northerly course: the ping lies 53/10000 minute south.
    general.GPSFlags = 0x11;
    general.NMEAantennaeR = 1000;
    Take(Line(WithChecksum("GPVTG,000.0,T,000.0,M,005.5,N,010.2,K")));
    h = Merged(Ping());
    EXPECT_EQ(LeReadI16(h, 36), 1000);
    EXPECT_EQ(LeReadI32(h, 76), -20100000 - 53);
    EXPECT_EQ(LeReadI32(h, 72), -42155000);

    clock.AdvanceMs(5000);
    EXPECT_EQ(LeReadI32(Merged(Ping()), 84), 0) << "navigation older than 5 s is not stamped";
}

// Minutes with six decimals give the position exactly as the digits say, in
// 1/10000 minute rounded and in whole seconds of arc, from GLL and RMC alike.
TEST_F(MergeTest, SixDecimalMinutesAreTakenExactly)
{
    struct Case {
        int source;
        const char* sentence;
        std::int32_t groupY, groupX, sourceY, sourceX;
    } cases[] = {
        {NavigationSettings::PositionGLL, "GPGLL,1211.123456,N,00405.999999,E,101500,A", 7311235, 2460000, 43867, 14760},
        {NavigationSettings::PositionRMC, "GPRMC,101500,A,1211.123456,S,00405.999999,W,5.5,54.7,010324",
         -7311235, -2460000, -43867, -14760},
    };
    for (const Case& c : cases) {
        settings.LatLonSource = c.source;
        merge->RequestReload();
        Take(Line(WithChecksum(c.sentence)));
        const auto h = Merged(Ping());
        EXPECT_EQ(LeReadI32(h, 84), c.groupY) << c.sentence;
        EXPECT_EQ(LeReadI32(h, 80), c.groupX) << c.sentence;
        EXPECT_EQ(LeReadI32(h, 76), c.sourceY) << c.sentence;
        EXPECT_EQ(LeReadI32(h, 72), c.sourceX) << c.sentence;
    }
}

TEST_F(MergeTest, DepthFromPressureFollowsTheEos80Density)
{
    // Published EOS-80 check values at salinity 35 and 1000 bar.
    struct Case {
        double temperature, density;
    } cases[] = {{5, 1069.48914}, {25, 1062.53817}, {60, -1}};
    const double psi = 14.7 + 1000 * 14.5;
    for (const Case& c : cases) {
        navtest::Payload h(240);
        h.I32(132, static_cast<std::int32_t>(psi * 1000));
        const std::int32_t depth = DepthFromPressure(h.Bytes(), c.temperature, 0.5f);
        if (c.density < 0) {
            EXPECT_EQ(depth, DepthFromPressure(h.Bytes(), 50, 0.5f)) << "limited to 50 degrees";
            continue;
        }
        const double expected = (psi - 14.7) * 100000 / 14.7 / 9.8 / c.density + 0.5;
        EXPECT_NEAR(depth, expected * 1000, 3) << c.temperature;
    }
    EXPECT_EQ(DepthFromPressure(navtest::Payload(240).Bytes(), 10, 0.5f), 0);

    // Through the merge: the pressure block, gain and offset.
    general.PressureGain = 1;
    general.TemperatureChannel = 8;
    Take(Sensor(2060, navtest::Payload(64).I32(0, 1014700).U32(12, 1)), 2);
    const auto header = Merged(Ping());
    EXPECT_EQ(LeReadI32(header, 132), 1014700);
    navtest::Payload expected(240);
    expected.I32(132, 1014700);
    EXPECT_EQ(LeReadI32(header, 136), DepthFromPressure(expected.Bytes(), 0, 0)) << "at 0 degrees";
    EXPECT_GT(LeReadI32(header, 136), 670000) << "69 bar";
}

TEST_F(MergeTest, TheClockFollowsTheSentenceTime)
{
    settings.TSEnable = 1;
    settings.TimeSource = NavigationSettings::TimeGLL;
    const nerivade::TimeValue now{1600000000, 0}; // 12:26:40.000
    const int setsBefore = clock.SetWallTimeCalls();

    // 300 ms: only the filtered offset moves (0.1 of it), and 1 ms of it is applied.
    Take(Line(WithChecksum("GPGLL,4916.45,N,12311.12,W,122640.30,A"), now));
    EXPECT_EQ(merge->CurrentOffsetMs(), 300);
    EXPECT_FLOAT_EQ(merge->FilteredOffsetMs(), 29.0f);
    EXPECT_EQ(clock.SetWallTimeCalls(), setsBefore);

    // 6 s: the clock is set.
    Take(Line(WithChecksum("GPGLL,4916.45,N,12311.12,W,122646.00,A"), now));
    EXPECT_EQ(merge->CurrentOffsetMs(), 6000);
    EXPECT_EQ(clock.SetWallTimeCalls(), setsBefore + 1);
    EXPECT_FLOAT_EQ(merge->FilteredOffsetMs(), 0.0f);

    // While setting the computer's clock is refused, the program's own
    // clock takes the sentence time instead.
    allowed = false;
    Take(Line(WithChecksum("GPGLL,4916.45,N,12311.12,W,122656.00,A"), now));
    EXPECT_EQ(clock.SetWallTimeCalls(), setsBefore + 1);
    EXPECT_NEAR(nerivade::TimeDifferenceMs(nerivade::ClockNow(), nerivade::TimeValue{now.seconds + 16, 0}), 0, 1000);
    EXPECT_FLOAT_EQ(merge->FilteredOffsetMs(), 0.0f);
    // A settings load realigns the clock with the computer's: the time
    // taken from the sentence stays.
    nerivade::ClockResynchronise();
    EXPECT_NEAR(nerivade::TimeDifferenceMs(nerivade::ClockNow(), nerivade::TimeValue{now.seconds + 16, 0}), 0, 1000);

    // A sentence from just before midnight taken just after it belongs to
    // the day before: 2 s, not a day.
    allowed = true;
    const nerivade::TimeValue afterMidnight{now.seconds - (now.seconds % 86400) + 86400 + 1, 0};
    Take(Line(WithChecksum("GPGLL,4916.45,N,12311.12,W,235959.00,A"), afterMidnight));
    EXPECT_EQ(merge->CurrentOffsetMs(), -2000);
    EXPECT_EQ(clock.SetWallTimeCalls(), setsBefore + 1);
}

} // namespace
} // namespace vantu::test
