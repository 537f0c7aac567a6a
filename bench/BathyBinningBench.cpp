// Binning of ping pairs of 2 x 4,000 soundings into 2 x 400 bins, by angle
// and by distance, against a plain pass in the same run that only computes
// each sounding's bin index. Prints ping pairs per second and the ratios.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bathymetry/BathyBinning.h"
#include "bench/BenchSupport.h"
#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"

namespace {

using namespace nerivade;

// Times the binning of two synthetic records, port and starboard. Each benchmark builds its own
// Pair before the timed loop and reuses the records on every iteration, so filling them is not
// measured. One iteration counts as one item, which turns the items_per_second kept by
// RateReporter into ping pairs per second. main looks the rates up by function name after the run,
// so renaming a benchmark means changing the strings there too.
constexpr int kSoundings = 4000;
constexpr int kBins = 400;

std::vector<std::uint8_t> Record(int side)
{
    // 16 header bytes, 80 fixed bytes and 8 per sounding give 16 + 80 + 8 * 4000 = 32096. The
    // offsets below count from p, which starts after the first 16.
    std::vector<std::uint8_t> m(16 + 80 + 8 * kSoundings, 0);
    SonarMessageHeader::Make(3000, 0, 20, static_cast<std::uint8_t>(side), static_cast<std::uint32_t>(m.size() - 16)).Write(m);
    std::span<std::uint8_t> p(m.data() + 16, m.size() - 16);
    LeWrite16(p, 12, kSoundings);
    LeWriteFloat(p, 48, 1.0e-5f);
    LeWriteFloat(p, 56, 0.01f);
    for (int i = 0; i < kSoundings; ++i) {
        const std::size_t at = 80 + 8 * static_cast<std::size_t>(i);
        LeWrite16(p, at, static_cast<std::uint16_t>(2000 + i));
        LeWriteI16(p, at + 2, static_cast<std::int16_t>(i * 2 - 200));  // -2 .. 78 degrees
        p[at + 4] = static_cast<std::uint8_t>(i);
    }
    return m;
}

struct Pair {
    std::vector<std::uint8_t> port = Record(0), stbd = Record(1);
    // stbdOut is initialised as a copy of portOut, so portOut must stay declared before it. Each
    // holds 16 + 80 + 8 * 400 = 3296 bytes.
    std::vector<std::uint8_t> portOut = std::vector<std::uint8_t>(16 + 80 + 8 * kBins), stbdOut = portOut;
    BathyBinningParameters params = [] {
        BathyBinningParameters b;
        b.numberOfBins = kBins;
        b.angleBinSize = 0.25f;
        b.distanceBinSize = 0.1f;
        return b;
    }();
};

void BM_BinByAngle(benchmark::State& state)
{
    Pair pair;
    BathyBinning binning;
    for (auto _ : state) {
        benchmark::DoNotOptimize(binning.BinByAngle(pair.params, pair.port, pair.stbd, pair.portOut, pair.stbdOut));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BinByDistance(benchmark::State& state)
{
    Pair pair;
    BathyBinning binning;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            binning.BinByDistance(pair.params, pair.port, pair.stbd, pair.portOut, pair.stbdOut, 1500.0f, 30.0f));
    }
    state.SetItemsProcessed(state.iterations());
}

// The baseline: read each sounding and compute its bin, nothing more.
void BM_PlainBinIndex(benchmark::State& state)
{
    Pair pair;
    std::vector<int> counts(2 * kBins);
    for (auto _ : state) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const auto* r : {&pair.port, &pair.stbd}) {
            const std::span<const std::uint8_t> p(r->data() + 16, r->size() - 16);
            for (int i = 0; i < kSoundings; ++i) {
                // The cast cuts toward zero: 7798 gives 311.92 and so bin 311, and -200 gives -8
                // and is dropped, but -24 gives -0.96 and still counts in bin 0.
                const int index = static_cast<int>(LeReadI16(p, 82 + 8 * static_cast<std::size_t>(i)) * 0.01 / 0.25);
                if (index >= 0 && index < kBins) ++counts[static_cast<std::size_t>(index)];
            }
        }
        benchmark::DoNotOptimize(counts.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BinByAngle);
BENCHMARK(BM_BinByDistance);
BENCHMARK(BM_PlainBinIndex);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    nerivade::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.rates["BM_PlainBinIndex"];
    for (const char* name : {"BM_BinByAngle", "BM_BinByDistance"}) {
        // A benchmark left out by a command-line filter reads as 0 here, hence the guard below.
        // Dividing the rates gives our time over the plain time: 50000/s against 10000/s prints
        // 5.00.
        const double rate = reporter.rates[name];
        std::printf("%s: %.0f ping pairs/s, plain pass %.0f/s, plain / ours = %.2f (goal: 2000/s, within 10x)\n", name,
                    rate, plain, rate > 0 ? plain / rate : 0.0);
    }
    return 0;
}
