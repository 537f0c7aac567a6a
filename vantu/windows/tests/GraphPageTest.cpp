// The graph page on a sheet of its own, fed data messages through the data
// hub's dispatch: the hand-over of captures, channel keys of data and
// quality-control messages, the graphs it draws, "Save To", the channel spin
// and its stored settings.
#include "core/LittleEndian.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "vantu/windows/CPlotWnd.h"
#include "vantu/windows/CfgGraph.h"
#include "vantu/windows/tests/GraphPageTestSupport.h"
#include "vantu/windows/tests/PageStandSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using namespace platform::ui;

// The page shown alone on a sheet, over links and a sonar interface of the
// test's own (subsystems 0, 20 and 21 at channel bases 0, 2 and 4).
struct GraphStand : SonarStand {
    void Deliver(const std::vector<std::uint8_t>& payload, int subsystem, int channel, int commandType = 0)
    {
        DispatchData(links.DataHub(), payload, subsystem, channel, commandType);
    }
    CfgGraph page{sonar, links.DataHub()};
    ShownAlone shown{page};
};

TEST(GraphPage, ACaptureWaitsUntilTakenAndPauseStopsCapturing)
{
    GraphStand s;
    s.Deliver(TonePayload(600, 0.1, 0), 20, 0); // key 2, not chosen
    EXPECT_EQ(s.page.Captured(0), 0);
    s.Deliver(TonePayload(600, 0.1, 0), 0, 0);
    EXPECT_EQ(s.page.Captured(0), 1);
    // The capture is not taken yet: the next ping is ignored.
    s.Deliver(TonePayload(700, 0.1, 0), 0, 0);
    EXPECT_EQ(s.page.Captured(0), 1);
    s.page.TakeCaptures();
    EXPECT_EQ(s.page.Consumed(0), 1);
    EXPECT_EQ(s.page.Shown(0).Count(), 600);
    EXPECT_EQ(s.page.Shown(0).values[0], 1000.0f) << "sample 0 is kept";
    // Paused: nothing is captured.
    DialogDriver(s.page).Click(CfgGraph::IdPause);
    EXPECT_EQ(s.page.Pause, 1);
    s.Deliver(TonePayload(700, 0.1, 0), 0, 0);
    EXPECT_EQ(s.page.Captured(0), 1);
    DialogDriver(s.page).Click(CfgGraph::IdPause);
    s.Deliver(TonePayload(700, 0.1, 0), 0, 0);
    EXPECT_EQ(s.page.Captured(0), 2);
    // Bad messages are skipped: a payload without whole samples, another type.
    s.page.TakeCaptures();
    s.Deliver(std::vector<std::uint8_t>(241), 0, 0);
    s.Deliver(std::vector<std::uint8_t>(100), 0, 0);
    EXPECT_EQ(s.page.Captured(0), 2);
    DispatchData(s.links.DataHub(), TonePayload(10, 0.1, 0), 0, 0, 0, 81);
    EXPECT_EQ(s.page.Captured(0), 2);
}

TEST(GraphPage, CapturesFromTheRunningHubArriveWhole)
{
    // The hub's own thread fills captures while this thread takes them: each
    // ping holds one value throughout, so a torn hand-over would show two.
    GraphStand s;
    vantu::MessageProcessor& hub = s.links.DataHub();
    hub.Start(16);
    int posted = 0, checked = 0;
    bool whole = true;
    const auto post = [&](int value) {
        std::vector<std::uint8_t> p = TonePayload(4000, 0, 0);
        for (int i = 0; i < 4000; ++i)
            nerivade::LeWriteI16(p, 240 + 2 * std::size_t(i), std::int16_t(value));
        const auto header = nerivade::SonarMessageHeader::Make(80, 0, 0, 0, std::uint32_t(p.size()));
        nerivade::SonarMessage* m = nerivade::SonarMessageCreate(header, p);
        if (hub.Post(m, 2, 0) != 0)
            nerivade::SonarMessageFree(m);
    };
    // Pings go on until 20 captures were taken, however the two threads
    // share the machine (a capture is filled only while the last was taken).
    EXPECT_TRUE(Application::PumpUntil([&] {
        if (hub.GetQueueCount() < 8)
            post(++posted);
        if (s.page.Captured(0) != s.page.Consumed(0)) {
            s.page.TakeCaptures();
            const std::vector<float>& v = s.page.Shown(0).values;
            whole = whole && !v.empty() && std::all_of(v.begin(), v.end(), [&](float x) { return x == v[0]; });
            ++checked;
        }
        return checked >= 20;
    }, std::chrono::seconds(120))) << checked << " captures taken of " << posted << " pings";
    EXPECT_TRUE(whole);
    hub.Stop();
}

TEST(GraphPage, ChannelKeysOfDataAndQualityControlMessages)
{
    GraphStand s;
    struct Row {
        int key, subsystem, channel, commandType;
        bool taken;
    } rows[] = {
        {3, 20, 1, 0, true},   // subsystem 20 at base 2
        {5, 21, 1, 0, true},   // subsystem 21 at base 4
        {3, 21, 1, 0, false},
        {55, 20, 1, 5, true},  // QC of the second subsystem, channel 1: 52 + 2 + 1
        {54, 20, 0, 5, true},
        {56, 20, 2, 5, false}, // QC data has channels 0 and 1 only
        {2, 99, 0, 0, false},  // no such subsystem
    };
    for (const Row& r : rows) {
        s.page.Channel = r.key;
        s.page.DoIO(1);
        s.page.DoIO(0);
        const int before = s.page.Captured(0);
        s.Deliver(TonePayload(64, 0.1, 0), r.subsystem, r.channel, r.commandType);
        EXPECT_EQ(s.page.Captured(0) - before, r.taken ? 1 : 0) << "key " << r.key;
        s.page.TakeCaptures();
    }
    // One message fills both traces when both keys match it.
    s.page.Channel = 2;
    s.page.Channel2 = 2;
    s.page.DoIO(1);
    s.page.DoIO(0);
    const int before0 = s.page.Captured(0), before1 = s.page.Captured(1);
    s.Deliver(TonePayload(64, 0.1, 0), 20, 0);
    EXPECT_EQ(s.page.Captured(0), before0 + 1);
    EXPECT_EQ(s.page.Captured(1), before1 + 1);
}

TEST(GraphPage, ThePollDrawsTheTimeGraphAndTheSpectrum)
{
    GraphStand s;
    platform::clock::ScopedTestClock clock;
    // 1000 samples of a tone at 1/8 of the sample rate (1 µs samples).
    s.Deliver(TonePayload(1000, 0.125, 0), 0, 0);
    s.page.lastUpdateTick = platform::clock::TickCount();
    s.page.Poll();
    EXPECT_EQ(s.page.Consumed(0), 0) << "throttled";
    clock.AdvanceMs(5001);
    s.page.Poll();
    ASSERT_EQ(s.page.Consumed(0), 1);
    int count = 0;
    const float* time = s.page.TimeGraph()->GetTraceData(0, count);
    ASSERT_EQ(count, 1000);
    EXPECT_EQ(time[0], 1000.0f);
    // The spectrum covers what the time graph shows: 1000 samples, 1024 points.
    clock.AdvanceMs(5001);
    s.page.Poll();
    EXPECT_NEAR(s.page.windowEnd - s.page.windowStart, 999, 2) << "through metres and back, truncated";
    const float* spectrum = s.page.FrequencyGraph()->GetTraceData(0, count);
    ASSERT_EQ(count, 1024);
    EXPECT_EQ(std::max_element(spectrum, spectrum + 512) - spectrum, 128);
    EXPECT_FLOAT_EQ(s.page.FrequencyGraph()->XAxisMax(), 1e6f);
}

TEST(GraphPage, XCorrelateShowsTheLagOfTwoChannelsOfOneLength)
{
    GraphStand s;
    DialogDriver(s.page).Click(CfgGraph::IdXCorrelate);
    // One channel only: the frequency graph stays as it was.
    s.Deliver(TonePayload(600, 0.01, 0), 0, 0);
    s.page.TakeCaptures();
    int count = 0;
    s.page.FrequencyGraph()->GetTraceData(0, count);
    EXPECT_EQ(count, 0) << "no cross-correlation without a second channel";
    // Channel 2 (subsystem 20, channel 0) lags channel 0 by 9 samples of a chirp.
    s.page.Channel2 = 2;
    s.page.DoIO(1);
    s.page.DoIO(0);
    std::vector<std::uint8_t> a = TonePayload(600, 0, 0), b = a;
    for (int i = 0; i < 600; ++i) {
        const double x = std::cos(0.0005 * i * i) * 1000;
        nerivade::LeWriteI16(a, 240 + 2 * std::size_t(i), std::int16_t(x));
        nerivade::LeWriteI16(b, 240 + 2 * std::size_t(std::min(599, i + 9)), std::int16_t(x));
    }
    s.Deliver(a, 0, 0);
    s.Deliver(b, 20, 0);
    s.page.TakeCaptures();
    const float* lags = s.page.FrequencyGraph()->GetTraceData(0, count);
    ASSERT_EQ(count, 1024);
    EXPECT_EQ(std::max_element(lags, lags + count) - lags, 9);
    EXPECT_EQ(s.page.FrequencyGraph()->TraceCount(), 1);
    // Different lengths: not updated.
    s.Deliver(TonePayload(500, 0.01, 0), 20, 0);
    s.page.TakeCaptures();
    EXPECT_EQ(s.page.FrequencyGraph()->GetTraceData(0, count), lags);
    EXPECT_EQ(std::max_element(lags, lags + count) - lags, 9);
}

TEST(GraphPage, SaveToNumbersCapturesOrOverwritesANamedFile)
{
    GraphStand s;
    const fs::path previous = fs::current_path();
    fs::current_path(s.profile.Dir());
    s.Deliver(TonePayload(100, 0.1, 0), 0, 0);
    s.page.TakeCaptures();
    DialogDriver d(s.page);
    d.Retype(CfgGraph::IdSaveFile, "run");
    d.Focus(CfgGraph::IdRed);
    ASSERT_EQ(s.page.SaveFile, "run");
    d.Click(CfgGraph::IdSaveTo);
    EXPECT_TRUE(fs::exists("run000.dat"));
    EXPECT_EQ(s.page.SaveFile, "run");
    d.Click(CfgGraph::IdSaveTo);
    EXPECT_TRUE(fs::exists("run001.dat"));
    EXPECT_EQ(s.page.GetDlgItemText(CfgGraph::IdSaveFile), "run001");
    d.Click(CfgGraph::IdSaveTo);
    EXPECT_TRUE(fs::exists("run002.dat"));
    EXPECT_EQ(fs::file_size("run000.dat"), 12u + 400u);
    // A name with a dot is written over; gated, only the visible part.
    d.Retype(CfgGraph::IdSaveFile, "ping.bin");
    d.Focus(CfgGraph::IdRed);
    d.Click(CfgGraph::IdSaveTo);
    EXPECT_EQ(fs::file_size("ping.bin"), 12u + 400u);
    s.page.PlotTime.xZoomMin = 0.5f;
    s.page.PlotTime.xZoomMax = 0.75f;
    d.Click(CfgGraph::IdGatedOnly);
    d.Click(CfgGraph::IdSaveTo);
    EXPECT_EQ(fs::file_size("ping.bin"), 12u + 100u);
    EXPECT_FALSE(fs::exists("run003.dat"));
    // An unwritable folder: nothing, no box, the name stays.
    d.Retype(CfgGraph::IdSaveFile, "no-such/x.dat");
    d.Focus(CfgGraph::IdRed);
    d.Click(CfgGraph::IdSaveTo);
    EXPECT_EQ(s.page.SaveFile, "no-such/x.dat");
    fs::current_path(previous);
}

TEST(GraphPage, TheSpinStepsTheRedChannelWithinItsKeys)
{
    GraphStand s;
    s.page.StepChannel(1);
    EXPECT_EQ(s.page.Channel, 0);
    s.page.Channel = 62;
    s.page.StepChannel(-1);
    s.page.StepChannel(-1);
    EXPECT_EQ(s.page.Channel, 63);
    DialogDriver(s.page).ClickSpin(CfgGraph::IdRedSpin, false);
    EXPECT_EQ(s.page.Channel, 62);
}

TEST(GraphPage, SettingsRoundTripAndRefuseRecordsOfTheWrongLength)
{
    GraphStand s;
    s.page.Channel = 5;
    s.page.Channel2 = 3;
    s.page.Window = 2;
    s.page.SaveFile = "cap";
    s.page.PlotTime.yMax = 77.0f;
    s.page.SaveSettings(CfgGraph::Section);
    EXPECT_EQ(s.profile.Read("Graph0", "Channel2"), "3");
    s.page.Channel = 0;
    s.page.PlotTime.yMax = 1.0f;
    s.page.LoadSettings(CfgGraph::Section);
    EXPECT_EQ(s.page.Channel, 5);
    EXPECT_EQ(s.page.Window, 2);
    EXPECT_EQ(s.page.SaveFile, "cap");
    EXPECT_EQ(s.page.PlotTime.yMax, 77.0f);
    // A stored record of ten bytes, out-of-range choices, an overlong name.
    s.profile.Write("[Graph0]\nPlotTime=abcdefghijabcdefghij\nChannel=900\nWindow=-4\nSaveFile=" + std::string(150, 'n')
                    + "\n");
    s.page.LoadSettings(CfgGraph::Section);
    EXPECT_EQ(s.page.PlotTime.yMax, 77.0f);
    EXPECT_EQ(s.page.Channel, CfgGraph::MaxChannelKey);
    EXPECT_EQ(s.page.Window, 0);
    EXPECT_EQ(s.page.SaveFile.size(), 98u) << "what the edit holds";
}

} // namespace
} // namespace vantu::test
