// Vantu's displays per ping: a dual ping (two sides of 16,384 samples)
// through the display pipeline alone, and through the pipeline, the display
// queue, the displays manager's tick and three 900 x 300 waterfall images.
// The baseline is the drawing surface's own work for one ping on the same
// three images (scroll by one column, one palette column each). Prints pings
// per second and the ratio (goals: 200 pings/s for the pipeline, 100 drawn).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "platform/draw/DrawingContext.h"
#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/DisplaysManager.h"
#include "vantu/VantuDisplaysDataProcessor.h"
#include "display/waterfall/WaterfallPlot.h"

namespace {

using namespace vantu;
using namespace nerivade;

constexpr int kSamples = 16384;
constexpr int kWidth = 900;
constexpr int kHeight = 300;

// Makes one side of a ping: a 240-byte data header, zero but for the three fields written here,
// then the 16-bit samples. The caller owns the message and must free it with SonarMessageFree.
SonarMessage* Side(int channel, int ping)
{
    std::vector<std::uint8_t> payload(240 + 2 * kSamples);
    LeWrite32(payload, 8, static_cast<std::uint32_t>(ping));
    LeWrite32(payload, 12, static_cast<std::uint32_t>(channel));
    LeWrite32(payload, 116, 40000);
    std::uint32_t seed = 99;
    for (int i = 0; i < kSamples; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top 12 bits of the seed less 2048 give noise from -2048 to 2047. Both sides start
        // from the same seed, so they carry identical samples.
        LeWriteI16(payload, 240 + 2 * static_cast<std::size_t>(i), static_cast<std::int16_t>((seed >> 20) - 2048));
    }
    return SonarMessageCreate(SonarMessageHeader::Make(MessageTypeSonarData, 0, 0, static_cast<std::uint8_t>(channel), 0),
                              payload);
}

// Holds what both pipeline benchmarks share. The two messages are made once and sent again for
// every ping, so the timed loops build no input. The pipeline is declared after the store it is
// given, so it is destroyed first.
struct Setup {
    DisplayParameterStore store;
    std::unique_ptr<VantuDisplaysDataProcessor> pipeline;
    SonarMessage* first = Side(0, 1);
    SonarMessage* second = Side(1, 1);
    Setup()
    {
        store.Start();
        store.AddDisplay();
        // The reference is used only between the lock and the unlock; the edit ends with
        // MarkChanged while the lock is still held.
        DisplayProcessingParameters& r = store.LockChannelParameters(0);
        r.Channel = 0;
        r.DualChannel = 1;
        r.MarkChanged();
        store.UnlockChannelParameters(0);
        pipeline = std::make_unique<VantuDisplaysDataProcessor>(store, DisplayPipelineSources{});
    }
    ~Setup()
    {
        SonarMessageFree(first);
        SonarMessageFree(second);
    }
    // One ping is two messages, channel 0 and then channel 1, so an iteration counts as one item
    // although OnMessage runs twice. The ping number is 1 every time.
    void Ping()
    {
        pipeline->OnMessage(first, MessageSourceDataLink, 0);
        pipeline->OnMessage(second, MessageSourceDataLink, 0);
    }
};

void PipelineAlone(benchmark::State& state)
{
    Setup s;
    DisplaysManager manager;
    // The manager pulls its lines from the store through this callback during Tick. It captures
    // the setup by reference, so the setup must outlive the manager's use of it.
    manager.SetLineSource([&s] { return s.store.TakeLine(); });
    for (auto _ : state) {
        s.Ping();
        manager.Tick(); // no document: the line is only freed
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PipelineAlone)->Name("PipelineAlone");

void PingsDrawn(benchmark::State& state)
{
    Setup s;
    DisplaysManager manager;
    manager.SetLineSource([&s] { return s.store.TakeLine(); });
    std::vector<WaterfallPlot> plots(3);
    DisplayCacheSet caches(manager);
    // Sized before the loop, so that setting up the images is not timed.
    for (auto& p : plots)
        p.Resize(kWidth, kHeight);
    manager.SetDocument(0, &caches);
    // All three plots draw from the same display cache, number 0, so one ping costs three image
    // updates.
    manager.SetPeriodicUpdate([&] {
        for (auto& p : plots)
            p.Update(*caches.GetDisplayCache(0));
    });
    for (auto _ : state) {
        s.Ping();
        manager.Tick();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PingsDrawn)->Name("PingsDrawn");

void SurfaceBaseline(benchmark::State& state)
{
    std::vector<platform::draw::Bitmap> images(3, platform::draw::Bitmap(kWidth, kHeight));
    const platform::draw::ColourTable table = platform::draw::GreyRamp();
    std::vector<std::uint8_t> column(kHeight);
    // The cast wraps at 256, so the palette indices vary down the column: row 36 gets 252 and row
    // 37 gets 3.
    for (int i = 0; i < kHeight; ++i)
        column[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    for (auto _ : state) {
        for (auto& image : images) {
            platform::draw::DrawingContext dc(image);
            // Shifts the image one column to the left; the next call then fills the rightmost
            // column, 899. Drawing before the scroll would leave the new column at 898.
            dc.ScrollRect(image.Bounds(), -1, 0);
            dc.DrawIndexedColumn(kWidth - 1, 0, column.data(), kHeight, table);
        }
        benchmark::ClobberMemory();
    }
    // All three images together count as one ping, which makes this rate comparable with
    // PingsDrawn.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SurfaceBaseline)->Name("SurfaceBaseline");

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    nerivade::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double alone = reporter.rates["PipelineAlone"];
    const double drawn = reporter.rates["PingsDrawn"];
    const double base = reporter.rates["SurfaceBaseline"];
    std::printf("pipeline alone: %.0f pings/s (goal: at least 200)\n", alone);
    std::printf("pings drawn: %.0f pings/s (goal: at least 100)\n", drawn);
    // Rates are inverse times, so baseline over drawn is drawn time over baseline time: 5,000
    // against 2,000 per second prints 2.50. The test also avoids dividing by zero.
    if (drawn > 0 && base > 0)
        std::printf("ratio PingsDrawn / SurfaceBaseline, time per ping: %.2f\n", base / drawn);
    benchmark::Shutdown();
    return 0;
}
