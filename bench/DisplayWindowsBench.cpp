// One ping of a two-sided side-scan sonar at 16,384 samples a side: both
// display lines are put into the display line queue, taken out as the display
// window's timer does and drawn by the port and starboard waterfall views at
// their default size (the pane of a full-HD main window), the zoom fitted to
// the line. WaterfallTick does the same with the three pings one 100 ms tick
// takes in at 30 pings per second, timed per ping. The baseline is the drawing surface alone doing the same two
// rows: scroll each bitmap down one line and draw one palette row. Prints the
// pings per second and the ratio (goal: at least 100 pings per second).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/MessageQueue.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CWaterFallView.h"
#include "display/windows/DisplayWindowHost.h"
#include "platform/draw/DrawingContext.h"
#include "platform/ui/Application.h"

namespace {

using namespace nerivade;
using namespace platform::draw;

constexpr int kSamples = 16384;
constexpr int kWidth = 950;   // a waterfall pane of a 1920 x 1080 main window
constexpr int kHeight = 760;

struct BenchHost : DisplayWindowHost {
    BenchHost() : store(general, configuration) {
        app.SystemType = 1;
        store.Start(nullptr);
    }
    ~BenchHost() override { store.Stop(); }
    ApplicationState& App() override { return app; }
    DisplayParameterStore& Store() override { return store; }
    ApplicationState app;
    GeneralSettings general;
    SystemConfiguration configuration;
    DisplayParameterStore store;
};

std::vector<std::uint8_t> Ping(std::mt19937& random) {
    std::vector<std::uint8_t> s(kSamples);
    std::uniform_int_distribution<int> speckle(0, 60);
    for (int i = 0; i < kSamples; ++i) s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i < 2000 ? 8 : 90 + speckle(random));
    return s;
}

DisplayMessage* Line(int key, std::uint32_t ping, const std::vector<std::uint8_t>& bytes) {
    auto* m = new DisplayMessage(kSamples);
    m->source = 0;
    m->header.ChannelNumber = key;
    m->header.PingNumber = ping;
    m->header.SetSampleCount(kSamples);
    m->header.SampleIntervalInNS = 40000;
    m->displayBytes = bytes;
    m->rawDisplayBytes = bytes;
    return m;
}

// `pings` pings per tick of the display window; the time is per ping.
void Waterfall(benchmark::State& state, int pings) {
    BenchHost host;
    CSubBottomData doc(host);
    CWaterFallView unusedHighPort, unusedHighStarboard, port, starboard;  // creation order fills high first
    for (CWaterFallView* v : {&unusedHighPort, &unusedHighStarboard, &port, &starboard}) v->AttachDocument(&doc);
    port.OnSize(0, kWidth, kHeight);
    starboard.OnSize(0, kWidth, kHeight);
    std::mt19937 random(3);
    const std::vector<std::uint8_t> a = Ping(random), b = Ping(random);
    MessageQueue* queue = host.store.LineQueue();
    std::uint32_t ping = 0;
    for (auto _ : state) {
        for (int k = 0; k < pings; ++k) {
            ++ping;
            host.store.PostDisplayLine(Line(2, ping, a));
            host.store.PostDisplayLine(Line(3, ping, b));
        }
        doc.BeginLines();
        while (MessageQueueEntry* e = MessageQueuePeek(queue)) {
            auto* line = static_cast<DisplayMessage*>(e->data);
            MessageQueuePop(queue, 0);
            doc.AddDisplayMessage(line);
        }
        doc.AddDisplayMessage(nullptr);
        benchmark::DoNotOptimize(starboard.Picture());  // what the window shows each tick
    }
    state.counters["zoom"] = starboard.Zoom();
}
void WaterfallPing(benchmark::State& state) { Waterfall(state, 1); }
void WaterfallTick(benchmark::State& state) { Waterfall(state, 3); }
BENCHMARK(WaterfallPing)->Name("WaterfallPing");
BENCHMARK(WaterfallTick)->Name("WaterfallTick");

void SurfaceBaseline(benchmark::State& state) {
    Bitmap portImage(kWidth, kHeight), starboardImage(kWidth, kHeight);
    DrawingContext p(portImage), s(starboardImage);
    const ColourTable table = GreyRamp();
    std::vector<std::uint8_t> row(kWidth);
    for (int i = 0; i < kWidth; ++i) row[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    const Rect area{0, CWaterFallView::kStrip, kWidth, kHeight};
    for (auto _ : state) {
        p.ScrollRect(area, 0, 1);
        p.DrawIndexedRow(kWidth - 1, CWaterFallView::kStrip, row.data(), kWidth, table, true);
        s.ScrollRect(area, 0, 1);
        s.DrawIndexedRow(0, CWaterFallView::kStrip, row.data(), kWidth, table);
        benchmark::DoNotOptimize(starboardImage.Bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(SurfaceBaseline)->Name("SurfaceBaseline");

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::Application app(argc, argv, "bench");  // the annotation's fonts need it
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.seconds["WaterfallPing"];
    const double tick = reporter.seconds["WaterfallTick"] / 3;  // per ping
    const double plain = reporter.seconds["SurfaceBaseline"];
    if (ours > 0 && plain > 0)
        std::printf("pings per second: %.0f (goal: at least 100); surface alone: %.0f; ratio WaterfallPing / "
                    "SurfaceBaseline: %.2f\n",
                    1.0 / ours, 1.0 / plain, ours / plain);
    if (tick > 0 && plain > 0)
        std::printf("three pings a tick: %.0f pings per second; ratio per ping WaterfallTick / SurfaceBaseline: %.2f\n",
                    1.0 / tick, tick / plain);
    benchmark::Shutdown();
    return 0;
}
