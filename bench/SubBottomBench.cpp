// The sub-bottom display processing per ping: a 16,384-sample ping through
// gains, TVG, bottom tracking, the DC and median filters and the record
// queued for the views, against a plain copy of the ping's samples (memcpy).
// Prints pings per second (goal: at least 200 on one core) and the ratio.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/SonarDataHeader.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/SubBottomDisplayProcessor.h"

namespace {

using namespace subbottom;

constexpr int kSamples = 16384;

// Builds the same pseudo-random ping on every run, because the seed is fixed, so figures from
// different runs compare like with like.
std::vector<std::uint8_t> Ping()
{
    std::vector<std::uint8_t> samples(2 * kSamples);
    std::uint32_t seed = 7;
    for (int i = 0; i < kSamples; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top 12 bits of the seed give 0 to 4095, so the noise runs from -2048 to 2047.
        // Samples 6001 to 6019 get 20000 more, at most 22047, which still fits 16 bits and gives
        // the ping one strong echo.
        const auto v = static_cast<std::int16_t>((seed >> 20) - 2048 + (i > 6000 && i < 6020 ? 20000 : 0));
        // Samples are stored low byte first: sample i takes bytes 2i and 2i + 1.
        samples[2 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v & 0xFF);
        samples[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    return samples;
}

void DisplayProcessing(benchmark::State& state)
{
    DisplayParameterStore store;
    store.AddChannel();
    store.Modify(0, [](DisplayProcessingParameters& r) {
        r.Channel = 0;
        r.Gain = 6;
        r.TVG = 40;
        r.TVGLimit = 30;
        r.TrackRange = 2000;
        r.TrackThreshold = 30;
        r.TVGStart = 6000;
        r.DCFilter = 15;
        r.MedianFilter = 5;
        return true;
    });
    GeneralSettings::Instance().SetUserUnits(2);
    SubBottomDisplayProcessor processor(store);
    nerivade::SonarDataHeader header;
    header.SampleIntervalInNS = 40000;
    // Built before the timed loop, so that making the noise is not measured.
    const std::vector<std::uint8_t> samples = Ping();
    for (auto _ : state) {
        processor.ProcessPing(0, header, samples, true);
        // Each pass takes its record out again, so this cost is part of the figure.
        benchmark::DoNotOptimize(store.TakeDisplayRecord());
    }
    state.SetItemsProcessed(state.iterations());
}
// main looks the rate up by this exact name.
BENCHMARK(DisplayProcessing)->Name("DisplayProcessing");

void SampleCopy(benchmark::State& state)
{
    const std::vector<std::uint8_t> samples = Ping();
    std::vector<std::uint8_t> copy(samples.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), samples.data(), samples.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the copied bytes count as used; otherwise the optimiser could drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SampleCopy)->Name("SampleCopy");

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    nerivade::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pings = reporter.rates["DisplayProcessing"];
    const double copies = reporter.rates["SampleCopy"];
    std::printf("display processing: %.0f pings/s of %d samples (goal: at least 200)\n", pings, kSamples);
    // Time per ping is the inverse of the rate, so the rates are divided the other way round:
    // 1,000 pings/s against 500,000 copies/s prints 500.0.
    if (pings > 0 && copies > 0)
        std::printf("ratio DisplayProcessing / SampleCopy, time per ping: %.1f\n", copies / pings);
    benchmark::Shutdown();
    return 0;
}
